// The board-file dump.
#include "boarddb/files/dump.h"

#include <charconv>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

const char *const kTags[] = {nullptr, "header", "db",    "sf",   "ps",    "name",  "lev",
                             "thru",  "sym",    "pack",  "comp", "net",   "conn",  "obs",
                             "text",  "note",   "color", "attr", "rpt",   "error", "eof",
                             nullptr, nullptr,  nullptr, "app",  "pinmap"};

// Whether a kind's records are numbered, and from where.
bool numbered(int16_t kind) { return kind != KIND_HEADER && kind != KIND_EOF && kind != KIND_DB; }
int firstNumber(int16_t kind) { return kind == KIND_LEV || kind == KIND_SF ? 0 : 1; }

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
  if (kind > 0 && kind < int16_t(std::size(kTags)) && kTags[kind]) return kTags[kind];
  return "kind" + std::to_string(kind);
}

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
    ended = kind == KIND_EOF;
    if (ended) break;
  }
  DbCloseFile("r");
  return ended;
}

void DumpBoard(std::string &out, FILE *stream) {
  Database &db = RequireDb(21901);
  RecordBuffer buf;
  constexpr size_t kFlushAt = 1 << 20;
  auto line = [&](int16_t kind, int number, const void *rec) {
    if (stream && out.size() >= kFlushAt) {
      std::fwrite(out.data(), 1, out.size(), stream);
      out.clear();
    }
    out += kTags[kind];
    if (number >= 0) {
      out += ' ';
      char digits[8];
      out.append(digits,
                 size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
    }
    out += ": ";
    AppendRecordFieldsText(out, kind, rec, &DumpNameOf);
    out += '\n';
  };
  line(KIND_DB, -1, &db.hdr);
  for (int16_t n = 0; n < SF_COUNT; ++n) {
    SfGetNumber(n, static_cast<Sf *>(buf.get()));
    line(KIND_SF, n, buf.get());
  }
  PsGet(static_cast<Ps *>(buf.get()));
  line(KIND_PS, -1, buf.get());
  for (int16_t s = 0; s < LEV_SLOTS; ++s) {
    LevGet(s, static_cast<Lev *>(buf.get()));
    line(KIND_LEV, s, buf.get());
  }
  const Db &h = db.hdr;
  for (int i = 1; i <= h.thruCount; ++i) {
    ThruGet(i, static_cast<Thru *>(buf.get()));
    line(KIND_THRU, i, buf.get());
  }
  for (int i = 1; i <= h.symCount; ++i) {
    SymGet(i, static_cast<Sym *>(buf.get()));
    line(KIND_SYM, i, buf.get());
  }
  for (int i = 1; i <= h.packCount; ++i) {
    PackGet(i, static_cast<Pack *>(buf.get()));
    line(KIND_PACK, i, buf.get());
  }
  for (int i = 1; i <= h.compCount; ++i) {
    CompGet(i, static_cast<Comp *>(buf.get()));
    line(KIND_COMP, i, buf.get());
  }
  for (int i = 1; i <= h.netCount; ++i) {
    NetGet(i, static_cast<Net *>(buf.get()));
    line(KIND_NET, i, buf.get());
  }
  for (int i = 1; i <= h.connCount; ++i) {
    ConnGet(i, static_cast<Conn *>(buf.get()));
    line(KIND_CONN, i, buf.get());
  }
  for (int i = 1; i <= h.obsCount; ++i) {
    ObsGet(i, static_cast<Obs *>(buf.get()));
    line(KIND_OBS, i, buf.get());
  }
  for (int i = 1; i <= h.textCount; ++i) {
    TextGet(i, static_cast<Text *>(buf.get()));
    line(KIND_TEXT, i, buf.get());
  }
  for (int i = 1; i <= h.noteCount; ++i) {
    NoteGet(i, static_cast<char *>(buf.get()));
    line(KIND_NOTE, i, buf.get());
  }
  for (int i = 1; i <= h.colorCount; ++i) {
    DbColorGet(i, static_cast<Color *>(buf.get()));
    line(KIND_COLOR, i, buf.get());
  }
  for (int i = 1; i <= h.rptCount; ++i) {
    RptGet(i, static_cast<Rpt *>(buf.get()));
    line(KIND_RPT, i, buf.get());
  }
  for (int i = 1; i <= h.appCount; ++i) {
    DbAppGet(i, static_cast<App *>(buf.get()));
    line(KIND_APP, i, buf.get());
  }
  int n = 0;
  for (const Attr &a : db.attrs.list)
    if (a.string != 0 || a.value != 0) line(KIND_ATTR, ++n, &a);
  for (int i = 1; i <= h.errorCount; ++i) {
    DbErrorGet(i, static_cast<Error *>(buf.get()));
    line(KIND_ERROR, i, buf.get());
  }
  n = 0;
  PinMapEach([&](const PinMap &m) { line(KIND_PINMAP, ++n, &m); });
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
