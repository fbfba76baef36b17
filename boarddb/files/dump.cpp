// The board-file dump.
#include "boarddb/files/dump.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/files/board_get.h"
#include "boarddb/files/board_order.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/piece_writer.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/pinmap.h"

namespace kv {
namespace {

// Each kind's tag, empty for a number that is no record kind.
constexpr std::string_view kTags[] = {{},     "header", "db",    "sf",   "ps",    "name",  "lev",
                                      "thru", "sym",    "pack",  "comp", "net",   "conn",  "obs",
                                      "text", "note",   "color", "attr", "rpt",   "error", "eof",
                                      {},     {},       {},      "app",  "pinmap"};

// Whether a kind's records are numbered (from BoardKindFirst).
bool numbered(int16_t kind) { return kind != KIND_HEADER && kind != KIND_EOF && kind != KIND_DB; }

// Makes a context of its own current for the time of a dump, and gives the
// one that was current back.
struct DumpContext {
  int16_t previous = 0;
  DumpContext() {
    if (CurrentDb()) previous = DbCurrent();
    CreateDatabase("vekdump");
    DbInit();
  }
  ~DumpContext() {
    DbClose();
    if (previous) DbSelect(previous);
  }
};

} // namespace

std::string KindTag(int16_t kind) {
  if (kind > 0 && kind < int16_t(std::size(kTags)) && !kTags[kind].empty())
    return std::string(kTags[kind]);
  return "kind" + std::to_string(kind);
}

std::string_view DumpNameOf(uint32_t h) {
  const Database *db = CurrentDb();
  if (h >= NAME_STORED_FIRST && h < NAME_STORED_END) {
    if (!db || h - NAME_STORED_FIRST >= db->names.strings.size()) return {};
    // The table's texts hold no NUL and never move while it lives.
    return db->names.strings[h - NAME_STORED_FIRST];
  }
  // A text coded in its handle is made here, for the one use the dump
  // makes of it before it asks again; an empty one is a text all the same.
  thread_local char shown[16];
  const std::string_view text = NameText(h, shown);
  return text.data() ? text : std::string_view(shown, 0);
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
    size_t used = 0;
    for (; used < pending.size() && int(used) < slots && pending[used].size() < NAME_MAX_SIZE;
         ++used)
      *fields[used] = NameCreate(pending[used].c_str());
    std::string line = KindTag(kind);
    if (numbered(kind)) {
      int &n = count[kind & 31];
      line += " " + std::to_string(BoardKindFirst(kind) + n++);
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
    ended = kind == KIND_EOF;
    if (ended) break;
  }
  DbCloseFile("r");
  return ended;
}

void DumpBoard(std::string &out, FILE *stream) {
  Database &db = RequireDb(21901);
  RecordBuffer buf;
  // The lines are made in place in text and handed on a piece at a time:
  // to the stream's writer, after what out held before, or else onto out.
  RecordText text;
  // A piece has its room from the start, for its lines and the record that
  // crosses the flush mark: only a longer record moves it.
  constexpr size_t kFlushAt = 1 << 20, kPieceRoom = kFlushAt + (1 << 16);
  text.Room(kPieceRoom);
  // One piece is written while the next is made.
  PieceWriter writer;
  writer.Begin(stream);
  auto flush = [&] {
    if (stream) {
      if (!out.empty()) writer.Hand(out.data(), out.size());
      out.clear();
      writer.Hand(text);
      text.Room(kPieceRoom);
    } else {
      out.append(text.data.get(), text.used);
      text.used = 0;
    }
  };
  auto line = [&](int16_t kind, int number, const void *rec) {
    if (text.used >= kFlushAt) flush();
    const std::string_view tag = kTags[kind];
    char *p = text.Room(tag.size() + 20);
    std::memcpy(p, tag.data(), tag.size());
    p += tag.size();
    if (number >= 0) {
      *p++ = ' ';
      p = PutDecimal(p, number);
    }
    *p++ = ':';
    *p++ = ' ';
    text.used = size_t(p - text.data.get());
    AppendRecordFieldsText(text, kind, rec, &DumpNameOf);
    *text.Room(1) = '\n';
    ++text.used;
  };
  line(KIND_DB, -1, &db.hdr);
  for (const BoardKind &k : kBoardKinds) {
    int n = 0;
    switch (k.walk) {
    case KindWalk::Single:
      BoardRecordGet(k.kind, 0, buf.get());
      line(k.kind, -1, buf.get());
      break;
    case KindWalk::Indexed:
      // Every slot, also one never stored: the dump shows the board as it
      // is in memory.
      for (int i = BoardKindFirst(k.kind);
           i < BoardKindFirst(k.kind) + BoardKindCount(db.hdr, k.kind); ++i) {
        BoardRecordGet(k.kind, i, buf.get());
        line(k.kind, i, buf.get());
      }
      break;
    case KindWalk::SetAttributes:
      for (const Attr &a : db.attrs.list)
        if (a.string != 0 || a.value != 0) line(KIND_ATTR, ++n, &a);
      break;
    case KindWalk::PinMaps:
      PinMapEach([&](const PinMap &m) { line(KIND_PINMAP, ++n, &m); });
      break;
    }
  }
  // The end is left to the caller, once every piece before it is out.
  writer.Finish();
  out.append(text.data.get(), text.used);
}

namespace {

// A netlist file's board header is written from zeros: it has no layers.
bool isNetlistFile(const char *path) {
  if (!DbOpenFile(path, "r")) return false;
  RecordBuffer buf;
  bool netlist = false;
  for (int i = 0; i < 2; ++i) {
    int16_t kind = 0;
    DbRead(&kind, buf.get());
    if (kind == KIND_DB) netlist = static_cast<const Db *>(buf.get())->layerCount == 0;
    if (kind != KIND_HEADER) break;
  }
  DbCloseFile("r");
  return netlist;
}

} // namespace

bool DumpFile(const char *path, std::string &out, FILE *stream) {
  if (isNetlistFile(path)) return DumpRecordFile(path, out);
  const int16_t previous = CurrentDb() ? DbCurrent() : 0;
  bool ok = DbLoad(path, 1) != 0;
  if (ok)
    DumpBoard(out, stream);
  else
    out += "error " + std::to_string(DbLoadError()) + "\n";
  if (CurrentDb() && (!previous || CurrentDb()->id != previous)) DbClose();
  if (previous) DbSelect(previous);
  return ok;
}

} // namespace kv
