// The Tango back-annotator's run: the board's set-up and layer map, the
// record loop over the Tango file with this program's handlers, the records
// copied or dropped as they are, and the board's routes and outlines
// appended at the end.
#include "translators/tango/tangoback.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <utility>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/text.h"
#include "frame/layermap.h"
#include "frame/status.h"
#include "translators/common/back_run.h"
#include "translators/common/keyword_table.h"
#include "translators/common/source_file.h"
#include "translators/tango/tango_state.h"
#include "translators/tango/tback.h"

namespace tangoback {
namespace {

// Each record goes from the reader through the keyword table to a handler, which writes its new
// form and leaves the next record's keyword as the current token. The handlers share one Back,
// reached through B(): reader, output file, layer map and component tables. COMP records fill the
// tables that PAD, ARC, POLY and text records look up, so a component is found only by records
// that follow its COMP record. prepare must have reset the state and sized those tables before
// copy runs the loop.
constexpr tr::PtVariant kVariant = {.lineMessage = 40110,
                                    .debugFormat = nullptr,
                                    .debugBeforeSkip = false,
                                    .reportSize = 256,
                                    .countErrors = false,
                                    .firstErrorLine = 7};

Back g_back;

// Written from the raw line, so spacing and unparsed fields survive. One call takes the whole run
// of equal keywords.
void CopyRecord() {
  Back &b = B();
  do {
    Write("%s\n", b.reader.line.c_str());
    NextRecord();
  } while (SameKeyword());
}

void CopyNetfile() {
  Back &b = B();
  // The line goes out whole before the reads below, which only pick the two plane names out of it;
  // the ReadInt calls step over the numbers between.
  Write("%s\n", b.reader.line.c_str());
  ReadString();
  b.planeName1 = ReadString();
  ReadInt();
  b.planeName2 = ReadString();
  ReadInt();
  NextRecord();
}

// The file's vias stand for the board's, which are written at the end.
void DropVia() {
  do
    NextRecord();
  while (!B().reader.endOfInput && B().reader.tokenText == "VIA");
}

// A handler must advance the reader past its record, or KeywordLoop would dispatch the same token
// for ever.
struct Keyword {
  const char *word;
  void (*handle)();
};

// Sorted by byte value: searched by halving.
const Keyword kKeywords[] = {
    {";", &CopyRecord},      {"ARC", &ParseArc},        {"BOARD", &CopyRecord},
    {"COMP", &BuildCompMap}, {"FILL", &CopyRecord},     {"LINE", &RewriteLine},
    {"NET", &RewriteNet},    {"NETFILE", &CopyNetfile}, {"PAD", &RewritePads},
    {"PNT", &CopyRecord},    {"POLY", &RewritePoly},    {"STR", &parseText},
    {"TEXT", &parseText},    {"TR", &RewriteLine},      {"VERSION", &CopyRecord},
    {"VIA", &DropVia},
};

// The records in file order, then what the board holds that they no longer
// carry. A file that is no Tango file, or a run broken off by the user,
// leaves the copy unfinished: it is not kept.
void KeywordLoop() {
  Back &b = B();
  // This token stays current after the check, so the first record is dispatched by the loop like
  // the others.
  tr::NextToken(b.reader, tr::kTokAny, kBadToken);
  const std::string first = b.reader.tokenText;
  if (first != "VERSION" && first != ";") {
    tr::LogLineError(b.reader, "%s", LangStr(49031));
    tr::CloseInput(b.reader.src);
    b.broken = true;
    return;
  }
  // Set before any handler runs: it selects TR and STR (17) or LINE and TEXT (20) and the ending
  // of NET records.
  b.variant = first == ";" ? 20 : 17;
  while (!b.reader.endOfInput) {
    // Asked between handler calls, so a run of equal records taken by one handler is finished
    // first.
    if (frame::AskInterrupt()) {
      tr::CloseInput(b.reader.src);
      b.broken = true;
      return;
    }
    if (const Keyword *k = tr::FindKeyword(kKeywords, b.reader.tokenText)) {
      // SameKeyword compares against this, so it has to be set before the handler is called.
      b.keyword = k->word;
      k->handle();
    } else {
      // An unknown record is logged and left out of the output.
      tr::LogLineError(b.reader, "%s", LangCache(40010));
      NextRecord();
    }
  }
  tr::CloseInput(b.reader.src);
  if (DebugMode) OutFormat("obstacles %d", int(b.hdr.obsCount));
  // Runs after the last record, when obsUsed and tangoOfNet hold all that the handlers recorded.
  writeTrace();
  if (DebugMode) OutFormat("obstacles %d", int(b.hdr.obsCount));
  writeOutlineobs();
}

int keySlot(const char *key, void *) {
  const int n = tango::TangoLayerIndex(key);
  if (n < 0) tr::LogLineError(B().reader, LangStr(40031), key);
  return n;
}

// The slot indexes layerMap directly, so it must be a valid Tango layer index.
void storeLine(int slot, const frame::LayerMapLine &line, void *) {
  B().layerMap[slot] = line.mask;
}

int16_t lookupLayer(const char *word) {
  const int16_t l = LevFind(word);
  return l > 0 ? l : 0;
}

int prepare(const tr::BackNames &, void *) {
  ResetBack();
  Back &b = B();
  DbGet(&b.hdr);
  DbRepair();
  // Read again because the repair may change the header, and the table sizes below come from its
  // counts.
  DbGet(&b.hdr);
  // TangoX, TangoY and TangoSize divide by this, so it must not be 0.
  b.div = b.hdr.UserDiv > 0 ? b.hdr.UserDiv : 1;
  b.refX = b.hdr.refPoint[0];
  b.refY = b.hdr.refPoint[1];
  BuildLayermap();
  if (DebugMode) {
    OutFormat("obstacles %d", int(b.hdr.obsCount));
    for (int i = 0; i < kTangoLayers; ++i)
      OutFormat("layer %d %ld", i, long(b.layerMap[i]));
  }
  // Components count from 1 and index the tables directly, hence the extra slot; 0 means no
  // component.
  const size_t comps = size_t(std::max<int16_t>(b.hdr.compCount, 0)) + 1;
  b.tangoOfComp.assign(comps, 0);
  b.hasTango.assign(comps, false);
  b.xShift.assign(comps, 0);
  b.yShift.assign(comps, 0);
  b.tangoOfNet.assign(size_t(std::max<int16_t>(b.hdr.netCount, 0)) + 1, 0);
  IndexBoardObjects();
  return 1;
}

// The reader of this program reads the source that the run opened: its
// checksum is the one the run compares.
void copy(tr::TextSource &source, FILE *out, void *) {
  Back &b = B();
  b.out = out;
  // KeywordLoop closes the source through the reader; the second swap hands it back to the caller
  // in that state.
  std::swap(b.reader.src, source);
  tr::ReadNextLine(b.reader);
  CollectBoardPieces();
  KeywordLoop();
  std::swap(b.reader.src, source);
  // From here on Write does nothing, and no pointer to the caller's file is kept.
  b.out = nullptr;
}

bool copied(void *) {
  if (B().broken) frame::StatusPrintf(7, "%s", LangStr(40038));
  return !B().broken;
}

const tr::BackSetup kSetup = {
    .board = {.title = 40016,
              .filter = "Board|*.vek",
              .extension = ".VEK",
              .append = ".VEK",
              .pattern = "*.VEK"},
    .source = {.title = 40018,
               .filter = "PCB|*.pcb",
               .extension = ".pcb",
               .append = ".PCB",
               .pattern = nullptr},
    .output = {.title = 40020,
               .filter = "Routes|*.rou",
               .extension = ".ROU",
               .append = ".ROU",
               .pattern = nullptr},
    .checksum = tr::kSumTrimmedLine,
    .checksumNote = tr::NoteOrder::First,
    .warnWithoutNote = true,
    .loadFailed = 40023,
    .boardStatus = &kv::MsgFormat<40022, const char *>,
    .sourceStatus = &kv::MsgFormat<40026, const char *>,
    .outputStatus = &kv::MsgFormat<40030, const char *>,
    .sourceFailed = &kv::MsgFormat<40024, const char *>,
    .outputFailed = &kv::MsgFormat<40028, const char *>,
    .closeFailed = &kv::MsgFormat<40034, const char *>,
    .changed = &kv::MsgFormat<40032, const char *>,
    .nameTooLong = &kv::MsgFormat<40039, const char *>,
};

} // namespace

Back &B() { return g_back; }

// The input is closed before the old state is overwritten, and the reader is set up last because
// the assignment replaces it too.
void ResetBack() {
  tr::CloseInput(g_back.reader.src);
  g_back = Back();
  tr::PtReset(g_back.reader, kVariant);
}

// Reads move along the current record, so callers must make them in field order.
int32_t ReadInt() {
  tr::NextToken(B().reader, tr::kTokInt, kBadToken);
  return B().reader.tokenInt;
}

std::string ReadString() {
  tr::NextToken(B().reader, tr::kTokString, kBadToken);
  return B().reader.tokenText;
}

std::string ReadWord() {
  tr::NextToken(B().reader, tr::kTokName, kBadToken);
  return B().reader.tokenText;
}

void NextRecord() {
  tr::PtReader &r = B().reader;
  tr::PtDiscardRest(r);
  // At end of input the function returns without a new token; clearing keeps the old keyword from
  // passing for another record.
  r.tokenText.clear();
  r.tokenKind = tr::kTokChar;
  // Passes over lines that hold nothing to read.
  while (tr::PtAtEnd(r))
    if (!tr::ReadNextLine(r)) return;
  tr::NextToken(r, tr::kTokAny, kBadToken);
}

bool SameKeyword() {
  const Back &b = B();
  return !b.reader.endOfInput && b.reader.tokenText == b.keyword;
}

void Write(const char *format, ...) {
  Back &b = B();
  if (!b.out) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(b.out, format, args);
  va_end(args);
}

const char *LineKeyword() { return B().variant == 17 ? "TR" : "LINE"; }
const char *TextKeyword() { return B().variant == 17 ? "STR" : "TEXT"; }

// With refX 1000 and div 10, x 1250 gives 25, while 995 gives 0: division truncates toward zero.
// The subtraction is done in 64 bits so that it cannot overflow.
int32_t TangoX(int32_t x) { return int32_t((int64_t(x) - B().refX) / B().div); }
int32_t TangoY(int32_t y) { return int32_t((int64_t(y) - B().refY) / B().div); }
// For lengths and offsets, which must not have the reference point subtracted.
int32_t TangoSize(int64_t v) { return int32_t(v / B().div); }

int BuildLayermap() {
  // Tango layers that the section doesn't name stay 0, which TangoLayerOfMask never matches.
  for (auto &m : B().layerMap)
    m = 0;
  frame::LayerMapOptions o;
  o.section = "TANGOBMAPPING";
  o.skipEmptyValue = true;
  o.upperCaseValue = true;
  o.routingWords = false;
  o.lastMaskLayer = kMaskLayers;
  o.lookup = &lookupLayer;
  o.keySlot = &keySlot;
  o.store = &storeLine;
  o.countNickWords = false;
  o.entryDebugFormat = "BuildLayermap: layer %s = %ld";
  return frame::ReadLayerMap(o);
}

int TangoLayerOfMask(uint32_t mask) {
  // No board layer is no Tango layer, though unmapped entries hold 0.
  if (mask == 0) return -1;
  // The whole mask must be equal: 0x3 does not match an entry of 0x1. The lowest index wins among
  // equal entries.
  for (int i = 0; i < kTangoLayers; ++i)
    if (B().layerMap[i] == mask) return i;
  return -1;
}

// Layers swap in pairs, so applying it twice gives the first index back; layers without a partner
// stay as they are.
int MirrorTangoLayer(int index) {
  switch (index) {
  case 0:
    return 1;
  case 1:
    return 0;
  case 8:
    return 9;
  case 9:
    return 8;
  case 10:
    return 11;
  case 11:
    return 10;
  case 12:
    return 13;
  case 13:
    return 12;
  default:
    return index;
  }
}

// Layer 1 gives 0x1 and layer 4 gives 0x8. A layer out of range gives 0, which also avoids an
// invalid shift.
uint32_t LayerBit(int layer) { return layer >= 1 && layer <= kMaskLayers ? 1u << (layer - 1) : 0; }

// When several COMP records carry the same number, the first one read that the board knows is
// returned.
int16_t CompOfTango(int32_t number) {
  auto it = B().compsOfTango.find(number);
  return it == B().compsOfTango.end() || it->second.empty() ? 0 : it->second.front();
}

// Numbers are added in ascending order, so the take functions hand objects out in board order.
// Owner keys are signed: a component's own objects are looked up under its negated number, a
// footprint's under its positive one.
void IndexBoardObjects() {
  Back &b = B();
  b.obsUsed.assign(size_t(std::max<int16_t>(b.hdr.obsCount, 0)) + 1, false);
  b.textUsed.assign(size_t(std::max<int16_t>(b.hdr.textCount, 0)) + 1, false);
  auto o = std::make_unique<Obs>();
  for (int16_t i = 1; i <= b.hdr.obsCount; ++i) {
    ObsGet(i, o.get());
    b.obsOfOwner[o->owner].push_back(i);
  }
  Text t;
  for (int16_t i = 1; i <= b.hdr.textCount; ++i) {
    TextGet(i, &t);
    b.textsOfOwner[t.owner].push_back(i);
  }
}

int RunTangoBack() {
  const tr::BackFormat format = {
      .prepare = &prepare, .copy = &copy, .context = nullptr, .copied = &copied};
  if (tr::RunBackAnnotation(kSetup, format) != 1) return 0;
  frame::StatusPrintf(0, "%s", LangStr(40036));
  return 1;
}

} // namespace tangoback
