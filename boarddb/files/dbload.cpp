// The board file loader.
//
// A load reads the records in file order. Name records collect as pending
// names until the record they name; that record's reader takes them as its
// kind's name fields (boarddb/recfile.h) and stores the record through its
// store's Create and Put, at the end of its kind's table. The load's state lives in one LoadState,
// released on every way out, also when a fatal error unwinds through the load.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/core/name_state.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/repair/comp_repair.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/side_by_side.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/net_state.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "platform/processors.h"

namespace kv {
namespace {

enum class Mode { Full, Merge, Library };

constexpr size_t kPendingMax = 6000;
// Obstacle types of older files that the load brings up to date.
constexpr uint8_t kObsAvoid = 2, kObsNull = 6, kObsDetail = 7;
// The longest connection record the loader takes.
constexpr int32_t kConnMaxLength = 12048;

int32_t g_loadError = 0;

// The indexes that settle while the reading goes on, in the batch of
// their stage (settleEarly).
constexpr int kEarlyStages = 2;
SideBatch g_settling[kEarlyStages];

struct LoadState {
  Mode mode = Mode::Full;
  bool deferring = false; // the indexes' Adds wait for the end of the reading
  RecordBuffer rec;
  // The name records of a run, where the read channel holds them.
  static constexpr size_t kRun = 64;
  NameRecord run[kRun];
  // Pending names: as handles once the name table exists, else as texts
  // (the drill names in front of the board header).
  std::vector<uint32_t> pending;
  std::vector<std::string> early;
  int16_t levSlot = -1;
  int16_t sfSlot = 0; // where the next routing strategy goes
  int16_t thruRead = 0;
  int16_t fileVias = 0;
  bool haveHeader = false;
  bool fileBulk = false;          // the file carries the save marker
  uint16_t wasFlag = 0;           // header flag 0x0004 of the loaded header
  bool ended = false;             // the reading ends here as a success
  uint8_t levMap[LEV_SLOTS] = {}; // a merge's file layer -> board slot + 1
  bool holdingConnFlags = false;  // net flags reach the connections at the end
  int earlyStages = 0;            // the stages of g_settling begun by this load
  ~LoadState() {
    // A load left by a fatal error hands nothing on, and leaves no index
    // settling: the board may be closed next.
    for (int i = 0; i < earlyStages; ++i)
      g_settling[i].Wait(false);
    if (holdingConnFlags) NetReleaseConnFlags(false);
  }
  void *get() { return rec.get(); }
  size_t pendingCount() const { return pending.size() + early.size(); }
  void clearPending() {
    pending.clear();
    early.clear();
  }
};

// The read channel of a load is closed on every way out.
struct ReadGuard {
  bool open = false;
  ~ReadGuard() {
    if (open) DbCloseFile("r");
  }
};

// Asked for every name record: the board is looked up once.
bool initialised() {
  const Database *db = CurrentDb();
  return db && db->hdr.initialised;
}

// Records that live in the board's tables need them: a file without a board
// header (a strategy file) gets the default board.
void ensureTables() {
  if (!initialised()) DbInit();
}

// Names read before the name table existed go first.
[[gnu::noinline]] void takeEarly(LoadState &s) {
  std::vector<uint32_t> handles;
  for (const std::string &t : s.early)
    handles.push_back(NameCreate(t.c_str()));
  s.pending.insert(s.pending.begin(), handles.begin(), handles.end());
  s.early.clear();
}

// Gives the pending names to the name fields of rec in order: missing ones
// become 0. Returns how many names were pending.
size_t takeNames(LoadState &s, int16_t kind, void *rec) {
  if (!s.early.empty()) takeEarly(s);
  const size_t have = s.pending.size();
  const uint32_t *names = s.pending.data();
  size_t next = 0;
  ForEachNameField(kind, rec, [&](uint32_t &field) {
    field = next < have ? names[next] : 0u;
    ++next;
  });
  s.clearPending();
  return have;
}

// Refuses a name record of size bytes as framed that no record could take,
// or one more than a record can be given.
inline void checkName(const LoadState &s, int32_t size) {
  if (size > int32_t(NAME_MAX_SIZE)) ComErrLong(21838, size);
  if (s.pendingCount() >= kPendingMax) ComErrLong(21837, int32_t(s.pendingCount()));
}

// A name record of size bytes as framed, whose text the reader has checked
// to end at the record's one NUL.
void readName(LoadState &s, int32_t size, std::string_view text) {
  checkName(s, size);
  if (initialised())
    s.pending.push_back(NameCreateText(text));
  else
    s.early.emplace_back(text);
}

// The board header: the load fails (false) for a bad length or layer count.
bool readHeader(LoadState &s, int32_t size) {
  if (s.haveHeader || initialised()) ComErrVoid(21814);
  Db &h = *static_cast<Db *>(s.get());
  if (size != int32_t(DB_SIZE) || h.layerCount < 1 || h.layerCount > LEV_MAX) {
    g_loadError = LOAD_BAD_HEADER;
    return false;
  }
  if (h.DisplayGrid < 0) ComErrLong(21864, h.DisplayGrid);
  if (h.Grid < 0) ComErrLong(21865, h.Grid);
  if (h.ViaGrid < 0) ComErrLong(21866, h.ViaGrid);
  h.extent[0] = h.extent[1] = COORD_UNSET;
  h.extent[2] = h.extent[3] = -COORD_UNSET;
  if (h.rescaleMark != 0) {
    // The older header format: its clearances lie one place later.
    for (int i = 0; i < 5; ++i)
      h.clearance[i] = h.clearance[i + 1];
    h.clearance[5] = h.rescaleMark;
    h.rescaleMark = 0;
  }
  h.initialised = 0;
  h.curSf = 0;
  h.state &= ~(DB_STATE_RESCALE_4 | DB_STATE_RESCALE_8);
  // The marker tells how the file was written, not what the board is.
  s.fileBulk = h.saveMarker == DB_SAVE_MARKER;
  h.saveMarker = 0;
  s.wasFlag = h.flags & DB_FLAG_WAS;
  s.fileVias = h.viaCount;
  s.haveHeader = true;
  DbPut(&h);
  DbInit();
  // The drill names: two per drill size, or none of them mean anything in
  // this board.
  Db &stored = CurrentDb()->hdr;
  const size_t n = stored.drillCount;
  const bool named = n != 0 && s.early.size() == 2 * n && n <= DRILL_SIZES;
  for (size_t i = 0; i < DRILL_SIZES; ++i) {
    stored.drill[i].DrlNote = named && i < n ? NameCreate(s.early[2 * i].c_str()) : 0;
    stored.drill[i].DrlTol = named && i < n ? NameCreate(s.early[2 * i + 1].c_str()) : 0;
  }
  s.clearPending();
  if (s.fileBulk) DbSetBulk(true);
  return true;
}

void readLayer(LoadState &s, int32_t size) {
  if (size != int32_t(LEV_SIZE)) ComErrLong(21854, size);
  ensureTables();
  Lev &l = *static_cast<Lev *>(s.get());
  size_t names = takeNames(s, KIND_LEV, &l);
  if (names < 1 || names > 3) ComErrLong(21853, int32_t(names));
  LevPut(++s.levSlot, &l);
}

void readThru(LoadState &s, int32_t size) {
  if (size != int32_t(THRU_SIZE)) ComErrLong(21856, size);
  ensureTables();
  Thru &t = *static_cast<Thru *>(s.get());
  if (takeNames(s, KIND_THRU, &t) != 1) ComErrExpect(21857);
  // The first padstacks of the file are the via padstacks the board has.
  int16_t index = ++s.thruRead <= s.fileVias ? s.thruRead : ThruCreate();
  ThruPut(index, &t);
}

void readSym(LoadState &s) {
  ensureTables();
  Sym &r = *static_cast<Sym *>(s.get());
  if (takeNames(s, KIND_SYM, &r) != size_t(r.hdr.pads) + 1) ComErrInt(21851, r.hdr.pads);
  SymPut(SymCreate(), &r);
}

void readPack(LoadState &s) {
  ensureTables();
  Pack &r = *static_cast<Pack *>(s.get());
  if (takeNames(s, KIND_PACK, &r) != 2 * size_t(r.hdr.pins) + 1) ComErrInt(21855, r.hdr.pins);
  PackPut(PackCreate(), &r);
}

void readComp(LoadState &s) {
  ensureTables();
  Comp &c = *static_cast<Comp *>(s.get());
  size_t names = takeNames(s, KIND_COMP, &c);
  if (names < 1 || names > 3) ComErrLong(21839, int32_t(names));
  c.flags &= uint16_t(~COMP_FLAG_LOADED);
  CompPut(CompCreate(), &c);
}

void readNet(LoadState &s) {
  ensureTables();
  Net &n = *static_cast<Net *>(s.get());
  if (takeNames(s, KIND_NET, &n) != 1) ComErrExpect(21830);
  NetPut(NetCreate(), &n);
}

// A connection is never latched when it is loaded.
void readConn(LoadState &s, int32_t size) {
  if (size < 2 || size > kConnMaxLength) ComErrLong(21817, size);
  ensureTables();
  s.clearPending();
  Conn &c = *static_cast<Conn *>(s.get());
  for (int16_t i = 0; i < c.corners && i <= CONN_MAX_CORNERS; ++i)
    c.corner[i].info &= ~CORNER_LATCHED;
  ConnPut(ConnCreate(), &c);
}

// An obstacle whose flag byte has 0x40 was poured: it becomes a poured area.
void readObs(LoadState &s) {
  ensureTables();
  Obs &o = *static_cast<Obs *>(s.get());
  if (takeNames(s, KIND_OBS, &o) != 1) ComErrExpect(21858);
  if (o.flags & 0x40) o.type = OBS_POURED;
  ObsPut(ObsCreate(), &o);
}

void readText(LoadState &s) {
  ensureTables();
  Text &t = *static_cast<Text *>(s.get());
  if (takeNames(s, KIND_TEXT, &t) != 1) ComErrExpect(21861);
  TextPut(TextCreate(), &t);
}

// The file's routing strategies fill slots 0 to 8 in order.
void readSf(LoadState &s, Sf &rec) {
  ensureTables();
  SfPutNumber(s.sfSlot, &rec);
  if (s.sfSlot < SF_COUNT - 1) ++s.sfSlot;
}

// A colour replaces the board's colour of the same key, or is added; a
// colour of a layer the board does not have is passed over.
void readColor(Color &c) {
  ensureTables();
  if (c.L != 255 && c.L > CurrentDb()->hdr.layerCount) return;
  int16_t index = DbColorFind(&c);
  if (!index) index = DbColorCreate();
  DbColorPut(index, &c);
}

void readNote(LoadState &s, int32_t size) {
  // A note of 255 characters is as long as the writer writes.
  if (size > int32_t(NOTE_MAX_SIZE)) ComErrLong(21811, size);
  ensureTables();
  NoteCreate(static_cast<const char *>(s.get()));
}

void readRpt(LoadState &s) {
  ensureTables();
  Rpt &r = *static_cast<Rpt *>(s.get());
  size_t names = takeNames(s, KIND_RPT, &r);
  if (names < 1 || names > 4) ComErrLong(21887, int32_t(names));
  RptPut(RptCreate(), &r);
}

void readMarker(LoadState &s) {
  ensureTables();
  DbErrorPut(DbErrorCreate(), static_cast<const Error *>(s.get()));
}

void readApp(LoadState &s) {
  ensureTables();
  if (s.pendingCount() != 0) ComErrExpect(21889);
  s.clearPending();
  DbAppPut(DbAppCreate(), static_cast<const App *>(s.get()));
}

void readPinMap(LoadState &s) {
  ensureTables();
  PinMap &m = *static_cast<PinMap *>(s.get());
  if (takeNames(s, KIND_PINMAP, &m) != 3) ComErrExpect(21894);
  PinMapPut(&m);
}

// An attribute of a net stores the net again; what the net's flags become
// reaches its connections once, when the reading ends.
void readAttr(LoadState &s) {
  ensureTables();
  if (!s.holdingConnFlags) {
    NetHoldConnFlags();
    s.holdingConnFlags = true;
  }
  Attr &a = *static_cast<Attr *>(s.get());
  if (takeNames(s, KIND_ATTR, &a) != 1) ComErrExpect(21846);
  AttrPut(&a);
}

// A merge takes the file's via count from its header and pairs each file
// layer with the board layer of the same name or nickname (the board slot
// + 1; 0 for none); the matched board layer is stored again unchanged.
void mergeRecord(LoadState &s, int16_t kind, int32_t size) {
  if (kind == KIND_DB) {
    s.fileVias = static_cast<const Db *>(s.get())->viaCount;
  } else if (kind == KIND_LEV) {
    if (size != int32_t(LEV_SIZE)) ComErrLong(21854, size);
    Lev &l = *static_cast<Lev *>(s.get());
    size_t names = takeNames(s, KIND_LEV, &l);
    if (names < 1 || names > 3) ComErrLong(21853, int32_t(names));
    const int16_t slot = ++s.levSlot;
    if (slot >= LEV_SLOTS) ComErrInt(21342, slot);
    int16_t board = 0;
    if (slot == 0) {
      board = 0;
    } else {
      std::string name = NameStr(l.name), nick = NameStr(l.nickname);
      board = LevFind(name.c_str());
      if (!board) board = LevNickFind(nick.c_str());
      if (!board) {
        s.levMap[slot] = 0;
        s.clearPending();
        return;
      }
    }
    s.levMap[slot] = uint8_t(board + 1);
    Lev same;
    LevGet(board, &same);
    LevPut(board, &same);
  } else if (kind == KIND_SF) {
    // The per-layer settings move from each matched file layer to its
    // board layer.
    const Sf &file = *static_cast<const Sf *>(s.get());
    Sf rec = file;
    for (int f = 0; f < LEV_SLOTS; ++f) {
      if (!s.levMap[f]) continue;
      const int b = s.levMap[f] - 1;
      rec.Enabled[b] = file.Enabled[f];
      rec.Dir[b] = file.Dir[f];
      rec.Cost[b] = file.Cost[f];
      rec.BottleNeck[b] = file.BottleNeck[f];
    }
    readSf(s, rec);
  } else if (kind == KIND_PS) {
    PsPut(static_cast<const Ps *>(s.get()));
  } else if (kind == KIND_COLOR) {
    Color &c = *static_cast<Color *>(s.get());
    if (c.L != 0 && c.L != 255) {
      if (c.L >= LEV_SLOTS || !s.levMap[c.L]) {
        s.clearPending();
        return;
      }
      c.L = uint8_t(s.levMap[c.L] - 1);
    }
    readColor(c);
  }
  s.clearPending();
}

// Which kinds each mode reads; the rest are passed over, their names with
// them. A library's reading ends at the first record of the board's
// routing.
bool readsKind(Mode m, int16_t kind, bool &endsReading) {
  endsReading = false;
  if (m == Mode::Full) return true;
  if (m == Mode::Library) {
    if (kind >= KIND_NET && kind <= KIND_TEXT) endsReading = true;
    return kind == KIND_DB || kind == KIND_THRU || kind == KIND_SYM || kind == KIND_COMP;
  }
  return kind == KIND_DB || kind == KIND_SF || kind == KIND_PS || kind == KIND_LEV ||
         kind == KIND_COLOR;
}

// Hands one record to its reader. Returns false when the load fails. size
// is the record's length as framed in the file, before the reader
// completed or cut it.
bool readRecord(LoadState &s, int16_t kind, int32_t size) {
  if (kind == KIND_NAME) {
    readName(s, size, std::string_view(static_cast<const char *>(s.get()), size_t(size - 1)));
    return true;
  }
  if (kind == KIND_HEADER || (kind > KIND_EOF && kind != KIND_APP && kind != KIND_PINMAP))
    ComErrInt(21898, kind);
  bool ends = false;
  if (!readsKind(s.mode, kind, ends)) {
    s.ended = ends;
    s.clearPending();
    return true;
  }
  if (s.mode == Mode::Merge) {
    mergeRecord(s, kind, size);
    return true;
  }
  switch (kind) {
  case KIND_DB:
    return readHeader(s, size);
  case KIND_LEV:
    readLayer(s, size);
    break;
  case KIND_THRU:
    readThru(s, size);
    break;
  case KIND_SYM:
    readSym(s);
    break;
  case KIND_PACK:
    readPack(s);
    break;
  case KIND_COMP:
    readComp(s);
    break;
  case KIND_NET:
    readNet(s);
    break;
  case KIND_CONN:
    readConn(s, size);
    break;
  case KIND_OBS:
    readObs(s);
    break;
  case KIND_TEXT:
    readText(s);
    break;
  case KIND_SF:
    s.clearPending();
    readSf(s, *static_cast<Sf *>(s.get()));
    break;
  case KIND_PS:
    s.clearPending();
    ensureTables();
    PsPut(static_cast<const Ps *>(s.get()));
    break;
  case KIND_NOTE:
    s.clearPending();
    readNote(s, size); // a library's reading passes notes over
    break;
  case KIND_COLOR:
    s.clearPending();
    readColor(*static_cast<Color *>(s.get()));
    break;
  case KIND_ATTR:
    readAttr(s);
    break;
  case KIND_RPT:
    readRpt(s);
    break;
  case KIND_ERROR:
    s.clearPending();
    readMarker(s);
    break;
  case KIND_APP:
    readApp(s);
    break;
  case KIND_PINMAP:
    readPinMap(s);
    break;
  default:
    s.clearPending();
    break;
  }
  return true;
}

// A board file holds its footprints, components, nets and connections,
// then its obstacles, then its texts: at the first obstacle or text (stage
// 0), the indexes of the kinds before them settle on threads while the
// reading goes on, and at the first text (stage 1) the obstacles' do. A
// record that reaches one of them meanwhile (a file in another order)
// waits for them (FirstIndex::SettleAway); the end of the reading waits
// for them all.
template <class F> void eachOfStage(Database &db, int stage, F f) {
  if (stage == 0) {
    f(db.sym.byFold);
    f(db.comp.byName);
    f(db.comp.bySym);
    f(db.net.byName);
    f(db.conn.byComp);
    f(db.conn.byPin);
  } else {
    f(db.obs.byName);
    f(db.obs.byId);
  }
}

// Calls f with each index that a load defers: those of both stages, then
// the texts'.
template <class F> void eachDeferred(Database &db, F f) {
  eachOfStage(db, 0, f);
  eachOfStage(db, 1, f);
  f(db.text.byName);
}

// Fewer Adds than this settle in less time than threads take to start.
constexpr size_t kSettleAlone = 4096;

// Each index's settle reads and writes that index alone (its keys carry
// their hashes or are numbers), so they settle side by side; nothing reads
// an index before all have ended.
// Jobs that settle the indexes each(f) calls f with, into jobs: their
// weight in all. Taking an index's weight waits for a batch it settles in.
template <class Each> size_t settleJobs(Each each, std::vector<SideJob> &jobs) {
  size_t weight = 0;
  each([&](auto &index) {
    using Index = std::remove_reference_t<decltype(index)>;
    jobs.push_back({.run = [](void *i) { static_cast<Index *>(i)->SettleHere(); },
                    .arg = &index,
                    .weight = index.Noted()});
    weight += jobs.back().weight;
  });
  return weight;
}

void settleTogether(Database &db) {
  std::vector<SideJob> jobs;
  settleJobs([&](auto f) { eachDeferred(db, f); }, jobs);
  RunSideBySide(jobs, kSettleAlone);
}

// The stage that a record of kind begins, or -1: each begins once, in
// their order.
int stageAt(const LoadState &s, int16_t kind) {
  if (!s.deferring || s.mode != Mode::Full || s.earlyStages == kEarlyStages) return -1;
  if (s.earlyStages == 0 && (kind == KIND_OBS || kind == KIND_TEXT)) return 0;
  if (s.earlyStages == 1 && kind == KIND_TEXT) return 1;
  return -1;
}

void settleEarly(LoadState &s, Database &db, int stage) {
  s.earlyStages = stage + 1;
  std::vector<SideJob> jobs;
  const size_t weight = settleJobs([&](auto f) { eachOfStage(db, stage, f); }, jobs);
  // So few settle with the rest at the end, in less time than threads
  // take to start. With two processors the second is the block reader's
  // (boarddb/files/block_reader.h), and the end's settle takes both: a
  // thread more while the reading goes on was measured slower there.
  if (weight < kSettleAlone || platform::UsableProcessors() < 3) return;
  SideBatch &batch = g_settling[stage];
  eachOfStage(db, stage, [&](auto &index) { index.SettleAway(&batch); });
  batch.Start(jobs);
}

// The indexes a load adds a key to for nearly every record: while it reads,
// their Adds wait, and they are entered together when the reading ends.
void deferIndexes(Database &db, bool on) {
  if (on) {
    // The stores were sized from the header's counts: so many records come,
    // a connection with two ends.
    const size_t comps = db.comp.recs.capacity(), nets = db.net.recs.capacity(),
                 conns = size_t(std::max<int32_t>(db.conn.capacity, 0)) + 1,
                 obstacles = db.obs.slots.capacity(), texts = db.text.slots.capacity();
    db.sym.byFold.ReserveDeferred(db.sym.recs.capacity());
    db.comp.byName.ReserveDeferred(comps);
    db.comp.bySym.ReserveDeferred(comps);
    db.net.byName.ReserveDeferred(nets);
    db.conn.byComp.ReserveDeferred(2 * conns);
    db.conn.byPin.ReserveDeferred(2 * conns);
    db.obs.byName.ReserveDeferred(obstacles);
    db.obs.byId.ReserveDeferred(obstacles);
    db.text.byName.ReserveDeferred(texts);
  }
  if (!on) settleTogether(db);
  eachDeferred(db, [on](auto &index) { index.Defer(on); });
}

// The name records that come next, each read as readRecord reads one, for
// a board whose name table takes them (its tables exist): taken in runs,
// where the channel holds them.
void readNameRuns(LoadState &s, NameStore &names) {
  for (;;) {
    const size_t n = DbReadNameRun(s.run, LoadState::kRun);
    // As readName, for a board whose tables exist.
    for (size_t i = 0; i < n; ++i) {
      checkName(s, s.run[i].length);
      s.pending.push_back(NameCreateHashed(names, s.run[i].text, s.run[i].hash));
    }
    if (n < LoadState::kRun) return;
  }
}

// Reads the records of the open file up to its end record.
bool readRecords(LoadState &s) {
  int16_t kind = 0;
  int32_t size = DbRead(&kind, s.get());
  if (kind != KIND_HEADER) {
    g_loadError = kind == 0 ? size : LOAD_NO_FILE_HEADER;
    return false;
  }
  // The board whose tables exist stays the current one and keeps them to
  // the end of the reading.
  NameStore *names = nullptr;
  for (;;) {
    if (!names && initialised()) names = &CurrentDb()->names;
    if (names) readNameRuns(s, *names);
    size = DbRead(&kind, s.get());
    if (kind == 0) {
      g_loadError = size;
      return false;
    }
    if (kind == KIND_EOF) return true;
    for (int stage; (stage = stageAt(s, kind)) >= 0;)
      settleEarly(s, *CurrentDb(), stage);
    if (!readRecord(s, kind, DbLastFrame().length)) return false;
    if (!s.deferring && s.mode != Mode::Merge && (names || initialised())) {
      deferIndexes(*CurrentDb(), true);
      s.deferring = true;
    }
    if (s.ended) return true;
  }
}

// Each component whose footprint is a source footprint gets a copy of its
// own, named after both, that records which footprint it was copied from.
void copyFootprints() {
  Db h;
  DbGet(&h);
  std::unique_ptr<Sym> sym(new Sym);
  for (int c = 1; c <= h.compCount; ++c) {
    Comp comp;
    CompGet(c, &comp);
    if (comp.footprint == 0) continue;
    SymHeader src;
    SymGetHeader(comp.footprint, &src);
    if (src.Derived != 0) continue;
    SymGet(comp.footprint, sym.get());
    std::string fp = NameStr(sym->hdr.name), name = NameStr(comp.name);
    sym->hdr.name = NameCreate(FootprintCopyName(fp.c_str(), name.c_str(), c).c_str());
    sym->hdr.Derived = comp.footprint;
    sym->hdr.id = 0;
    int16_t copy = SymCreate();
    SymPut(copy, sym.get());
    comp.footprint = copy;
    CompPut(c, &comp);
  }
}

// A copy of an item a footprint owns, for one component that uses it: the
// component owns it, and it gets a new id and a name of its id.
template <class T> void ownedBy(T &item, int16_t comp) {
  item.owner = int16_t(-comp);
  item.id = 0;
  item.name = 0xFFFFFFFFu;
}

// True for a footprint whose components take copies of what it owns: a
// source footprint. A footprint copy was made by an earlier load for the
// one component that uses it, which took its copies then; what the copy
// owns (an outline the component repair gave it) stays with the copy, or
// every load would add it to the component once more.
bool sharesItsItems(int16_t sym) {
  if (sym <= 0 || sym > CurrentDb()->hdr.symCount) return false;
  SymHeader h;
  SymGetHeader(sym, &h);
  return h.Derived == 0;
}

// Obstacles of the older kinds Avoid and Null become detail drawing when
// something owns them and outlines when the board does; each obstacle a
// source footprint owns is copied to every component that uses the
// footprint.
// Most obstacles are neither of the older kinds nor owned by a source
// footprint: they are looked at where they are stored, and copied out only
// to be stored again or copied.
void copyObstacles() {
  std::unique_ptr<Obs> o(new Obs);
  for (int i = 1; i <= CurrentDb()->hdr.obsCount; ++i) {
    const ObsSlot &stored = ObsGetRef(int16_t(i));
    if (!stored.stored) continue;
    // Storing it again keeps its owner.
    const int16_t sym = stored.head.owner;
    if (stored.head.type == kObsAvoid || stored.head.type == kObsNull) {
      ObsGet(i, o.get());
      o->type = o->owner != 0 ? kObsDetail : OBS_OUTLINE;
      ObsPut(i, o.get());
    }
    if (!sharesItsItems(sym)) continue;
    for (int16_t c = CompSymNext(0, sym); c != 0; c = CompSymNext(c, sym)) {
      ObsGet(i, o.get());
      ownedBy(*o, c);
      ObsPut(ObsCreate(), o.get());
    }
  }
}

// Texts a source footprint owns, other than those that stand for the
// reference designator, footprint name and package, are copied to every
// component that uses the footprint.
// A text is copied out, its string resolved, only for a copy.
void copyTexts() {
  Text t;
  for (int i = 1; i <= CurrentDb()->hdr.textCount; ++i) {
    const Text *stored = TextRef(i);
    if (!stored) continue;
    const int16_t sym = stored->owner;
    const uint8_t type = stored->type;
    if (!sharesItsItems(sym)) continue;
    if (type == TEXT_REFDES || type == TEXT_SYMNAME || type == TEXT_PACKAGE) continue;
    for (int16_t c = CompSymNext(0, sym); c != 0; c = CompSymNext(c, sym)) {
      TextGet(i, &t);
      ownedBy(t, c);
      TextPut(TextCreate(), &t);
    }
  }
}

// Files of the older sub-version kept a component's texts with its
// footprint only: each component gets its footprint's texts, other than
// the footprint's own detail texts.
void copySymTextsToComponents() {
  const int16_t comps = CurrentDb()->hdr.compCount;
  SymTextCopies known;
  for (int16_t c = 1; c <= comps; ++c)
    CompCopySymTexts(c, &known);
}

// Whether s is lower once A to Z are lowered, as FoldCase lowers them;
// lower holds no upper-case letter.
bool foldsTo(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// Component detail texts that show the value are value texts.
void valueTexts() {
  Text t;
  for (int i = 1; i <= CurrentDb()->hdr.textCount; ++i) {
    const Text *stored = TextRef(i);
    if (!stored || stored->type != TEXT_COMPDETAIL) continue;
    const std::string_view text(stored->string, strnlen(stored->string, sizeof stored->string));
    if (!foldsTo(text, "&value") && !foldsTo(text, "value")) continue;
    t = *stored;
    t.type = TEXT_COMPVALUE;
    TextPut(i, &t);
  }
}

// A component's value once travelled as its Named attribute of sub-index 3.
void valuesFromAttributes() {
  Db h;
  DbGet(&h);
  for (int c = 1; c <= h.compCount; ++c) {
    Attr a;
    if (!AttrGet(ATTR_NAMED, KIND_COMP, c, 3, &a) || a.string == 0) continue;
    Comp comp;
    CompGet(c, &comp);
    comp.Value = a.string;
    CompPut(c, &comp);
  }
}

void afterLoad(const LoadState &s) {
  copyObstacles();
  copyTexts();
  copyFootprints();
  if (s.fileBulk) {
    DbSetBulk(true);
    valuesFromAttributes();
    DbSetBulk(false);
  }
  valueTexts();
  Db &h = CurrentDb()->hdr;
  h.MajorRev = 7;
  h.MinorRev = 0;
  DbFixIds();
}

// The end of every load: the read state is settled and the context that
// is to be current is made so. Returns the load's result.
int16_t finishLoad(const LoadState &s, bool ok, int16_t previous, const char *name) {
  if (s.deferring && CurrentDb()) deferIndexes(*CurrentDb(), false);
  // A file of nothing but its header and end record is the default board.
  if (ok && s.mode != Mode::Merge) ensureTables();
  Database *db = CurrentDb();
  if (db && initialised()) {
    db->hdr.changed = 0;
    db->hdr.curSf = 0;
    if (s.mode != Mode::Merge) db->hdr.flags = uint16_t((db->hdr.flags & ~DB_FLAG_WAS) | s.wasFlag);
  }
  if (!ok) {
    if (db) {
      db->hdr.initialised = 0;
      db->bulk = false;
    }
    if (s.mode != Mode::Merge && previous) {
      if (db && db->id != previous) DbClose();
      DbSelect(previous);
    }
    return 0;
  }
  g_loadError = 0;
  if (s.mode != Mode::Merge && DbFileVersion() == FILE_SUBVERSION_OLD_TEXTS)
    copySymTextsToComponents();
  db->hdr.initialised = 1;
  LogStrStr(LangStr(21857), name);
  db->bulk = false;
  if (s.mode != Mode::Library) afterLoad(s);
  DbRepair();
  CurrentDb()->hdr.changed = 0; // a board just loaded is unchanged
  return 1;
}

int16_t load(const char *name, Mode mode) {
  int16_t previous = CurrentDb() ? DbCurrent() : 0;
  LoadState s;
  s.mode = mode;
  g_loadError = 0;
  if (mode != Mode::Merge) {
    CreateDatabase(name);
  } else {
    // The file's colours replace the board's: all but one go first.
    while (CurrentDb()->hdr.colorCount > 1)
      DbColorDelete(1);
    // The file's strategies go to the board's current slot and on.
    s.sfSlot = CurrentDb()->hdr.curSf;
  }
  bool ok = false;
  {
    ReadGuard guard;
    guard.open = DbOpenFile(name, "r") != 0;
    if (!guard.open)
      g_loadError = LOAD_NOT_OPENED;
    else
      ok = readRecords(s);
  }
  if (s.holdingConnFlags) {
    s.holdingConnFlags = false;
    NetReleaseConnFlags(true);
  }
  return finishLoad(s, ok, previous, name);
}

} // namespace

int32_t DbLoadError() { return g_loadError; }

int16_t DbLoadLib(const char *name) { return load(name, Mode::Library); }

std::string FootprintCopyName(const char *footprint, const char *component, int16_t comp) {
  std::string name = std::string(footprint) + "_" + component;
  if (name.size() <= 255) return name;
  const std::string tail = "~" + std::to_string(comp);
  name.resize(255 - tail.size());
  return name + tail;
}

} // namespace kv

extern "C" int16_t DbLoad(const char *name, int16_t full) {
  using namespace kv;
  if (!full) RequireDb(21801);
  return load(name, full ? Mode::Full : Mode::Merge);
}
