// The board-file dump.
#include "boarddb/dump.h"

#include <memory>
#include <string>
#include <vector>

#include "boarddb/database.h"
#include "boarddb/db.h"
#include "boarddb/name.h"
#include "boarddb/recfile.h"
#include "boarddb/record_codec.h"

namespace kv {
namespace {

// Turns a record file into text, one line per record, in two ways. The raw walk prints each
// frame's offset and length and needs no board, while the record walk opens a scratch database,
// gathers name records, and gives them to the next record's name fields before printing it. Both
// read through the one "r" channel, append to the caller's string, and return false if the file
// cannot be opened or a read fails before the end.
const char *const kTags[] = {nullptr, "header", "db",    "sf",   "ps",    "name",  "lev",
                             "thru",  "sym",    "pack",  "comp", "net",   "conn",  "obs",
                             "text",  "note",   "color", "attr", "rpt",   "error", "eof",
                             nullptr, nullptr,  nullptr, "app",  "pinmap"};

// A scratch record that frees itself.
struct RecordBuffer {
  // 64-bit words align the buffer for the records read into it, and the extra word covers a size
  // that is no multiple of 8.
  std::unique_ptr<uint64_t[]> mem{new uint64_t[RECORD_MAX_SIZE / 8 + 1]};
  void *get() { return mem.get(); }
};

// Whether a kind's records are numbered, and from where.
bool numbered(int16_t kind) { return kind != KIND_HEADER && kind != KIND_EOF && kind != KIND_DB; }
int firstNumber(int16_t kind) { return kind == KIND_LEV || kind == KIND_SF ? 0 : 1; }

// Makes a context of its own current for the time of a dump, and gives the
// one that was current back.
struct DumpContext {
  // 0 means that no context was current, and then none is selected afterwards.
  int16_t previous = 0;
  DumpContext() {
    if (CurrentDb()) previous = DbCurrent();
    CreateDatabase("vekdump");
    DbInit();
  }
  // DbClose takes no context, so it must run while the scratch one is still current, before the
  // previous one is selected.
  ~DumpContext() {
    DbClose();
    if (previous) DbSelect(previous);
  }
};

} // namespace

// A number outside the table or at one of its null entries still gets a tag, such as "kind21" for
// 21.
std::string KindTag(int16_t kind) {
  if (kind > 0 && kind < int16_t(std::size(kTags)) && kTags[kind]) return kTags[kind];
  return "kind" + std::to_string(kind);
}

// A stored-name handle past the end of the current table, or with no database at all, gives null
// and never reaches NameStr.
const char *DumpNameOf(uint32_t h) {
  const Database *db = CurrentDb();
  if (h >= NAME_STORED_FIRST && h < NAME_STORED_END &&
      (!db || h - NAME_STORED_FIRST >= db->names.strings.size()))
    return nullptr;
  return NameStr(h);
}

bool DumpRawFile(const char *path, std::string &out) {
  if (!DbOpenFile(path, "r")) {
    out += "error: cannot open file\n";
    return false;
  }
  RecordBuffer buf;
  bool clean = true;
  for (;;) {
    int16_t kind = 0;
    int32_t r = DbRead(&kind, buf.get());
    const RecordFrame &f = DbLastFrame();
    if (kind == 0) {
      // Only a missing frame with no bytes read ends the file normally; a partial frame is
      // reported as an error. An end record does not stop this walk.
      if (r == ERR_READ_NO_FRAME && f.frameBytes == 0) break; // the end of the file
      out += "@" + std::to_string(f.offset) + " error " + std::to_string(r) + ": kind " +
             std::to_string(f.kind) + " length " + std::to_string(f.length) + "\n";
      clean = false;
      break;
    }
    out += "@" + std::to_string(f.offset) + " " + KindTag(kind) + "(" + std::to_string(kind) +
           ") " + std::to_string(f.length) + ": " + RecordFieldsText(kind, buf.get(), nullptr) +
           "\n";
  }
  DbCloseFile("r");
  return clean;
}

bool DumpRecordFile(const char *path, std::string &out) {
  if (!DbOpenFile(path, "r")) {
    out += "error: cannot open file\n";
    return false;
  }
  // NameCreate below adds names to the current database, so the scratch context keeps them out of
  // the caller's board.
  DumpContext context;
  RecordBuffer buf;
  std::vector<std::string> pending;
  std::vector<uint32_t *> fields(NAME_FIELDS_MAX);
  int count[32] = {};
  bool ended = false;
  for (;;) {
    int16_t kind = 0;
    int32_t r = DbRead(&kind, buf.get());
    if (kind == 0) {
      out += "error " + std::to_string(r) + "\n";
      break;
    }
    if (kind == KIND_NAME) {
      pending.emplace_back(static_cast<const char *>(buf.get()));
      continue;
    }
    // The names fill the record's fields in order; a name too long for the
    // table stays a listed name.
    int slots = NameFields(kind, buf.get(), fields.data());
    // Filling stops at the first name that is too long, so later names never slip into the wrong
    // field. With 3 pending names and 2 fields, used ends at 2 and the third is listed.
    size_t used = 0;
    for (; used < pending.size() && int(used) < slots && pending[used].size() < NAME_MAX_SIZE;
         ++used)
      *fields[used] = NameCreate(pending[used].c_str());
    std::string line = KindTag(kind);
    if (numbered(kind)) {
      // The mask keeps any kind within the 32 counters.
      int &n = count[kind & 31];
      line += " " + std::to_string(firstNumber(kind) + n++);
    }
    line += ": " + RecordFieldsText(kind, buf.get(), &DumpNameOf);
    if (used < pending.size()) {
      line += " names=[";
      for (size_t i = used; i < pending.size(); ++i) {
        if (i > used) line += ',';
        AppendQuoted(line, pending[i]);
      }
      line += ']';
    }
    out += line + "\n";
    pending.clear();
    // Success means that the end record was reached; a read error leaves this false.
    ended = kind == KIND_EOF;
    if (ended) break;
  }
  DbCloseFile("r");
  return ended;
}

bool DumpFile(const char *path, std::string &out) { return DumpRecordFile(path, out); }

} // namespace kv
