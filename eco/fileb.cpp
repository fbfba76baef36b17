// Reading file B into the file-B store, the units check against file A,
// the join of multi-part components and the footprints that file B names.
#include "eco/fileb.h"

#include <cstring>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/files/recfile.h"
#include "boarddb/library/libsym.h"
#include "boarddb/library/partfile.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/sym.h"
#include "boarddb/transform/scale.h"
#include "eco/fpindex.h"
#include "eco/run.h"
#include "frame/status.h"

namespace eco {
using frame::StatusLine;
using frame::StatusPrintf;
using frame::WaitCursor;
namespace {

// ResetFileB replaces this object as a whole, so a reference taken from FileB() must not be held
// across a reset.
FileBStore *g_fileB = new FileBStore;

// A package needs two names per pin and one for itself, so this limit holds one of 2000 pins,
// which takes 4001 names.
constexpr int kPendingNamesMax = 4002;

void spin(int16_t line, uint16_t message) {
  char text[80];
  EcoSpinner(text);
  StatusPrintf(line, LangStr(message), text);
}

// Entry 0 is already in the table when the first record arrives, so that record lands at index 1
// and count stays equal to the last index. EcoSizeTables must have run before.
template <class T> void keep(std::vector<std::optional<T>> &table, const T &rec, int16_t &count) {
  table.push_back(rec);
  ++count;
}

// A layer record carries no slot number here: its slot is the number of layer records read before
// it. One to three names come with it, and the second and third replace the record's own fields
// only when present.
void keepLayer(const Lev &rec, const std::vector<uint32_t> &names) {
  FileBStore &b = FileB();
  if (names.empty() || names.size() > 3) ComErrInt(39230, int16_t(names.size()));
  Lev lev = rec;
  lev.name = names[0];
  if (names.size() >= 2) lev.nickname = names[1];
  if (names.size() >= 3) lev.libName = names[2];
  // Layer records beyond the header's layer count have no slot.
  int slot = b.levRecords++;
  // The table has the layer count plus one slots: with a count of 4, the first five records are
  // kept and a sixth is only counted.
  if (slot < int(b.lev.size())) b.lev[slot] = lev;
}

// The footprint's own name comes first, then one per pad, so 3 pads need 4 names. The record
// numbers its pads from 1 and the vector from 0, hence the offsets of one in the copy.
void keepSym(const Sym &rec, const std::vector<uint32_t> &names) {
  FileBStore &b = FileB();
  if (rec.hdr.pads < 0 || int(names.size()) != rec.hdr.pads + 1) ComErrVoid(39245);
  SymB sym;
  sym.hdr = rec.hdr;
  sym.hdr.name = names[0];
  sym.pads.assign(rec.pad + 1, rec.pad + 1 + rec.hdr.pads);
  for (int i = 0; i < rec.hdr.pads; ++i)
    sym.pads[i].name = names[i + 1];
  b.sym.push_back(std::move(sym));
  ++b.header.symCount;
}

// After the package's name each pin brings two, its gate and then its own name. For 2 pins that
// makes 5 names, and pin 2 takes names[3] and names[4].
void keepPack(const Pack &rec, const std::vector<uint32_t> &names) {
  FileBStore &b = FileB();
  if (rec.hdr.pins < 0 || int(names.size()) != 2 * rec.hdr.pins + 1) ComErrVoid(39248);
  PackB pack;
  pack.hdr = rec.hdr;
  pack.hdr.name = names[0];
  pack.pins.assign(rec.pin + 1, rec.pin + 1 + rec.hdr.pins);
  for (int i = 1; i <= rec.hdr.pins; ++i) {
    pack.pins[i - 1].gate = names[2 * i - 1];
    pack.pins[i - 1].name = names[2 * i];
  }
  b.pack.push_back(std::move(pack));
  ++b.header.packCount;
}

// A netlist's component names its footprint third and its value fourth; a
// board's component has its footprint by index, and its third name is the
// value.
void keepComp(const Comp &rec, const std::vector<uint32_t> &names) {
  FileBStore &b = FileB();
  if (names.empty()) ComErrVoid(39250);
  Comp comp = rec;
  comp.name = names[0];
  comp.partName = names.size() >= 2 ? names[1] : 0;
  uint32_t footprintName = 0;
  if (b.isBoard) {
    comp.Value = names.size() >= 3 ? names[2] : 0;
  } else {
    footprintName = names.size() >= 3 ? names[2] : 0;
    comp.Value = names.size() >= 4 ? names[3] : 0;
  }
  // Both tables grow by one entry for each component, 0 standing for no footprint name, so one
  // index serves both.
  keep(b.comp, comp, b.header.compCount);
  b.compFootprintName.push_back(footprintName);
}

// A connection with a name becomes a pin reference of component, net and pin name. Without one,
// the record is encoded into size bytes, the length the reader gave, and the node's other fields
// stay 0.
void keepConn(const Conn &rec, size_t size, const std::vector<uint32_t> &names) {
  FileBStore &b = FileB();
  if (names.size() > 1) ComErrInt(39260, int16_t(names.size()));
  PinNode node;
  if (names.size() == 1) {
    node.comp = rec.compA;
    node.net = rec.net;
    node.pin = PIN_BY_NAME;
    node.pinName = names[0];
  } else {
    node.full.resize(size);
    kv::EncodeRecord(KIND_CONN, &rec, node.full.data());
  }
  b.pins.push_back(std::move(node));
  ++b.header.connCount;
}

void keepAttr(const Attr &rec, const std::vector<uint32_t> &names) {
  FileBStore &b = FileB();
  if (names.size() != 1) ComErrVoid(39276);
  Attr attr = rec;
  attr.string = names[0];
  // This attribute is what tells file B's units: a value of 101 means metric, 100 does not.
  // Without it unitMarker stays false and checkUnits accepts the file without comparing.
  if (attr.kind == ATTR_SOURCE_MODE) {
    b.unitMarker = true;
    b.metric = attr.value > 100;
  }
  b.attrs.push_back(attr);
}

void keepPinMap(const PinMap &rec, const std::vector<uint32_t> &names) {
  if (names.size() != 3) ComErrVoid(39278);
  PinMap map = rec;
  map.DbPin = names[0];
  map.OriginUID = names[1];
  map.OriginPin = names[2];
  FileB().pinMaps.push_back(map);
}

// Changes the text in place, so the record buffer no longer holds the original spelling. Only a to
// z are changed; other bytes pass as they are.
uint32_t upperName(char *text) {
  for (char *p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  return NameCreate(text);
}

// Names come ahead of the record they belong to. They gather in pending until a record of another
// kind arrives, which takes them all; the list is then cleared so that none reaches the next
// record.
void readRecords() {
  kv::RecordBuffer buf;
  std::vector<uint32_t> pending;
  for (;;) {
    spin(5, 39259);
    int16_t kind = 0;
    int32_t size = kv::DbRead(&kind, buf.get());
    switch (kind) {
    case 0:
      kv::RaiseFatal(39195, LangStr(39195));
    case KIND_HEADER:
      continue;
    case KIND_DB:
      std::memcpy(&FileB().header, buf.get(), sizeof(Db));
      // The counts just copied give the table sizes and are then zeroed, so the copy must come
      // first.
      EcoSizeTables();
      continue;
    case KIND_NAME:
      if (pending.size() >= kPendingNamesMax) ComErrVoid(39291);
      pending.push_back(upperName(static_cast<char *>(buf.get())));
      continue;
    case KIND_EOF:
      return;
    default:
      EcoKeepRecord(kind, buf.get(), size_t(size), pending);
      pending.clear();
    }
  }
}

// A units error leaves file A as it was: the run goes to its failure path.
bool unitsError(const char *text) {
  BothLines("%s", text);
  CountError();
  return false;
}

// All refusals come before the scaling, since DbScale changes file A itself. The unit flags must
// agree and UserDiv must be a multiple of the base: 6000 over 60 gives a scale of 1 to 100, while
// 6050 is refused.
bool checkUnits() {
  const FileBStore &b = FileB();
  if (!b.unitMarker) return true;
  Db a;
  DbGet(&a);
  bool metricA = (a.flags & DB_FLAG_METRIC) != 0;
  if (b.metric && !metricA)
    return unitsError("Cannot load a metric netlist on top of an english board or "
                      "template.\nPlease convert.\n");
  if (!b.metric && metricA)
    return unitsError("Cannot load an english netlist on top of a metric board or "
                      "template.\nPlease convert.\n");
  int32_t base = b.metric ? 100 : 60;
  if (a.UserDiv % base != 0)
    return unitsError(b.metric ? "Cannot scale file A. Please load into Korvel and convert "
                                 "units to metric.\n"
                               : "Cannot scale file A. Please load into Korvel and convert "
                                 "units to inches.\n");
  if (a.UserDiv / base != 1) kv::DbScale(1, a.UserDiv / base, 0, 0);
  // Read again after the scaling, so the run's copy of the header matches file A as it now stands.
  DbGet(&Run().headerA);
  return true;
}

} // namespace

FileBStore &FileB() { return *g_fileB; }

void ResetFileB() {
  delete g_fileB;
  g_fileB = new FileBStore;
}

// Also run by EcoKeepRecord when a record comes before any board header. isBoard is only ever set
// here, never cleared, so a value set earlier survives.
void EcoSizeTables() {
  FileBStore &b = FileB();
  b.haveHeader = true;
  b.isBoard = b.isBoard || b.header.InchFactor != 0;
  Db &h = b.header;
  int layers = h.layerCount < 0 ? 0 : h.layerCount > LEV_MAX ? LEV_MAX : h.layerCount;
  b.lev.assign(size_t(layers) + 1, std::nullopt);
  // The count only reserves room and the tables can grow past it; a negative one is taken as 0.
  // The empty element added last is the unused entry 0.
  auto size = [](auto &table, int16_t count, int extra) {
    table.clear();
    table.reserve(size_t(count > 0 ? count : 0) + size_t(extra) + 1);
    table.emplace_back();
  };
  size(b.thru, h.thruCount, 10);
  size(b.sym, h.symCount, 10);
  size(b.pack, h.packCount, 10);
  size(b.comp, 0, 100);
  b.compFootprintName.assign(1, 0);
  size(b.net, h.netCount, 100);
  size(b.obs, h.obsCount, 100);
  size(b.text, h.textCount, 100);
  // The keepers count upwards from here, so the header ends with the number of records kept. The
  // zeroing must follow the size calls, which still read the file's counts.
  h.thruCount = h.symCount = h.packCount = h.compCount = h.netCount = h.connCount = h.obsCount =
      h.textCount = 0;
}

void EcoKeepRecord(int16_t kind, const void *rec, size_t size, const std::vector<uint32_t> &names) {
  FileBStore &b = FileB();
  if (!b.haveHeader) EcoSizeTables(); // a file without a board header: all tables empty
  // For the kinds that need exactly one name; none or several is an error with the caller's code.
  auto one = [&](int32_t code) {
    if (names.size() != 1) ComErrVoid(code);
    return names[0];
  };
  switch (kind) {
  case KIND_LEV:
    keepLayer(*static_cast<const Lev *>(rec), names);
    break;
  case KIND_THRU: {
    Thru thru = *static_cast<const Thru *>(rec);
    thru.name = one(39241);
    keep(b.thru, thru, b.header.thruCount);
    break;
  }
  case KIND_SYM:
    keepSym(*static_cast<const Sym *>(rec), names);
    break;
  case KIND_PACK:
    keepPack(*static_cast<const Pack *>(rec), names);
    break;
  case KIND_COMP:
    keepComp(*static_cast<const Comp *>(rec), names);
    break;
  case KIND_NET: {
    Net net = *static_cast<const Net *>(rec);
    net.name = one(39255);
    keep(b.net, net, b.header.netCount);
    break;
  }
  case KIND_CONN:
    keepConn(*static_cast<const Conn *>(rec), size, names);
    break;
  case KIND_OBS: {
    const Obs &in = *static_cast<const Obs *>(rec);
    uint32_t name = one(39270);
    // An obstacle's size varies, so it is kept as encoded bytes. The name handle then goes over
    // the first four, low byte first: 0x0102 is stored as 02 01 00 00.
    std::vector<uint8_t> bytes(kv::RecordSize(KIND_OBS, &in));
    kv::EncodeRecord(KIND_OBS, &in, bytes.data());
    // The name field sits at the head of the stored form.
    bytes[0] = uint8_t(name), bytes[1] = uint8_t(name >> 8), bytes[2] = uint8_t(name >> 16),
    bytes[3] = uint8_t(name >> 24);
    b.obs.push_back(std::move(bytes));
    ++b.header.obsCount;
    break;
  }
  case KIND_TEXT: {
    Text text = *static_cast<const Text *>(rec);
    text.name = one(39273);
    keep(b.text, text, b.header.textCount);
    break;
  }
  case KIND_ATTR:
    keepAttr(*static_cast<const Attr *>(rec), names);
    break;
  case KIND_PINMAP:
    keepPinMap(*static_cast<const PinMap *>(rec), names);
    break;
  default: // strategies, notes, colours, reports, error markers, apertures
    break;
  }
}

int EcoReadFileB() {
  readRecords();
  // Closed before the units check, so the file is shut on the failure path too.
  DbCloseFile("r");
  if (!checkUnits()) return 0;
  // The join must come before the footprints are resolved, so that parts it has emptied are no
  // longer looked up.
  EcoMergeMultiPart();
  StatusLine(5, LangStr(39283));
  spin(6, 39284);
  if (EcoResolveFootprints() != 1) return 0;
  StatusLine(6, LangStr(39289));
  return 1;
}

} // namespace eco
