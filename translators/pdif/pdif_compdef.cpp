// COMP_DEF: PIN_DEF, SPKG, PIC, ATR and PKG, board mode.
//
// A footprint and a package hold at most 2000 pins, and a gate list 2000
// names: a pin or name past that is a line error and is dropped, so that
// nothing is written past a record.
#include "translators/pdif/pdif_compdef.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_padstack.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_shapes.h"
#include "translators/pdif/pdif_smdpads.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// Turns one COMP_DEF block into a footprint and a package, gathered in this record while the block
// is read and stored once it closes. ParseComp hands each sub-block to its own reader. PIN_DEF
// numbers the pins from 1, and SPKG, PKG and PIC refer to those pins, so it has to come before
// them. In board mode finish puts both records into the board; in netlist mode finishNetlist
// writes them to the netlist file, and SPKG and PIC are skipped. Counters, pad types and padstacks
// are shared with the rest of the run through Run().
struct CompDef {
  std::string name;
  uint32_t nameHandle = 0;
  int16_t footprint = 0, package = 0;
  std::unique_ptr<Sym> sym = std::make_unique<Sym>();
  std::unique_ptr<Pack> pack = std::make_unique<Pack>();
  // k is the number of the last pin made by PIN_DEF, sdPins that of the last pin listed by PKG.
  // They count separately, and comparing them shows a PKG that lists too many pins.
  int k = 0, sdPins = 0, lastPadType = 0;
  bool smdPins = false, smdPart = false, warned = false;
  uint32_t layerUnion = 0;
  std::vector<uint32_t> gates;
  int gateCount = 0;
};

void section(const char *path) { TheReader().section = path; }

void noteLayer(CompDef &c) { c.layerUnion |= uint32_t(CurrentMask()); }

int16_t padstackOfPadType(int t) {
  RunState &run = Run();
  PadType &pt = run.padTypes[size_t(t)];
  const int16_t p = pt.thru;
  if (p >= 1 && p <= ViaCount() && p < kViaSubstitutes) {
    // Pins never stand on a via padstack: they share a substitute.
    int16_t &sub = run.viaSubstitute[size_t(p)];
    // The substitute is kept per via padstack, not per pad type, so it is created once and two pad
    // types on the same via share it.
    if (!sub) {
      sub = ThruCreate();
      Thru rec;
      DbDefault(KIND_THRU, &rec, sub);
      PutThru(sub, rec);
    }
    return sub;
  }
  if (p == 0) {
    const int16_t t2 = ThruCreate();
    Thru rec;
    DbDefault(KIND_THRU, &rec, t2);
    rec.name = NameCreate(std::to_string(t).c_str());
    rec.pad[1].shape = PAD_ROUND;
    PutThru(t2, rec);
    // Remembering the new padstack lets the next pin of this type reuse it; otherwise each such
    // pin would create another one with the same name.
    pt.thru = t2;
    return t2;
  }
  return p;
}

// A pin of a netlist package: its name, its direction and its value.
void readNetlistPin(CompDef &c, int k) {
  Reader &r = TheReader();
  PackPin &pin = c.pack->pin[k];
  pin.name = NameCreate(r.token.c_str());
  c.pack->hdr.pins = int16_t(k);
  for (;;) {
    // Here PT carries a direction word, whereas readPin takes it in board mode as a pad type
    // number.
    const int kw = FindKeyword("PT,LQ");
    if (kw == 0) break;
    if (kw == 1) {
      NextToken();
      if (r.token == "OUTPUT") pin.pinClass |= 1;
      if (r.token == "INPUT") pin.pinClass |= 2;
    } else {
      pin.value = int16_t(ReadInt());
    }
    SkipBlock();
  }
}

void readPin(CompDef &c) {
  Reader &r = TheReader();
  noteLayer(c);
  // The limit is tested before the count goes up, so k cannot pass kPinMax and stays usable as an
  // index. The refused block is skipped so that the search for the next pin starts after it.
  if (c.k >= kPinMax) {
    PdifLineErrorMsg(45961);
    SkipBlock();
    return;
  }
  const int k = ++c.k;
  NextToken();
  if (Run().netlist) {
    readNetlistPin(c, k);
    return;
  }
  SymPad &pad = c.sym->pad[k];
  pad = SymPad{};
  pad.name = NameCreate(r.token.empty() ? std::to_string(k).c_str() : r.token.c_str());
  c.pack->pin[k] = PackPin{};
  for (;;) {
    int kw = FindKeyword("PT,LQ,PLOC");
    if (kw == 0) break;
    if (kw == 1) {
      int32_t t = ReadInt();
      // The number indexes the pad type table. One outside 0 to 999 is reported and read as type
      // 0, which still gets a padstack.
      if (t < 0 || t > 999) {
        PdifLineErrorMsg(45619);
        t = 0;
      }
      c.lastPadType = int(t);
      if (t != 0 && Run().padTypes[size_t(t)].smd) c.smdPins = true;
      pad.thru = padstackOfPadType(int(t));
    } else if (kw == 2) {
      c.pack->pin[k].value = int16_t(ReadInt());
    } else {
      pad.x = ReadCoord();
      pad.y = ReadCoord();
    }
    SkipBlock();
  }
  if (DebugMode) OutFormat("pin %d", k);
  // This is the case of a pin without a PT block; it is reported and falls back to padstack 1.
  if (pad.thru == 0) {
    char text[512];
    kv::MsgFormat<45620>(text, sizeof text, k, c.name.c_str());
    PdifReport(text);
    pad.thru = 1;
  }
}

void readPinDef(CompDef &c) {
  section("DETAIL/SUBCOMP/COMP_DEF/PIN_DEF");
  // The footprint is created at the first PIN_DEF. A COMP_DEF without one keeps footprint 0, and
  // finish then stores only the package.
  if (!c.footprint && !Run().netlist) {
    c.footprint = SymCreate();
    SymGet(c.footprint, c.sym.get());
  }
  ++Run().footprints;
  c.k = 0;
  while (FindKeyword("P") == 1)
    readPin(c);
}

void readSpkg(CompDef &c) {
  section("DETAIL/SUBCOMP/COMP_DEF/SPKG");
  Reader &r = TheReader();
  size_t position = 0;
  for (;;) {
    int kw = FindKeyword("APN,SNA,SP");
    if (kw == 0) return;
    if (kw == 2) {
      while (MoreInBlock()) {
        NextToken();
        if (position >= size_t(kPinMax)) {
          PdifLineErrorMsg(45662);
          position = 0;
        }
        if (c.gates.size() <= position) c.gates.resize(position + 1, 0);
        c.gates[position++] = NameCreate(r.token.c_str());
      }
      ++c.gateCount;
    } else if (kw == 3) {
      NextToken();
      const uint32_t pinName = NameCreate(r.token.c_str());
      // q steps through the gate names alongside the pin numbers. With the SNA names A and B and
      // an SP named IN that lists 1 and 4, pin 1 gets the name IN and gate A, pin 4 the name IN
      // and gate B. Pins beyond the gate names get gate 0.
      size_t q = 0;
      while (MoreInBlock()) {
        const int32_t j = ReadInt();
        if (j < 1 || j > c.k || q >= size_t(kPinMax)) {
          PdifLineErrorMsg(45625);
          continue;
        }
        PackPin &pin = c.pack->pin[j];
        pin.name = pinName;
        pin.gate = q < c.gates.size() ? c.gates[q] : 0;
        pin.gateNum = uint8_t(c.gateCount);
        ++q;
      }
    }
    SkipBlock();
  }
}

void warnLinePad(CompDef &c, uint32_t startLine, const std::string &startText) {
  // The headline goes out once for each PIC block, since readPic clears the flag; further pads
  // drawn as lines add only their own line.
  if (!c.warned) {
    std::string w =
        "Warning:COMP_DEF\"" + c.name + "\",some pad stack data may not have been imported!";
    OutStr(w.c_str());
    LogStr(w.c_str());
    c.warned = true;
  }
  std::string l = "Line " + std::to_string(startLine) + ": " + startText;
  OutStr(l.c_str());
  LogStr(l.c_str());
}

void picItem(CompDef &c, int kw) {
  Reader &r = TheReader();
  const PicLayerClass cls = ClassifyPicLayer(r.attr.layerName);
  noteLayer(c);
  // Once a pin has a pad type marked smd, drawings no longer define pads. A layer that is in both
  // classes, such as SLKTOP, is then treated as outline.
  const bool pad = cls.pad && !c.smdPins;
  Obs obs;
  DbDefault(KIND_OBS, &obs, 0);
  obs.owner = c.footprint;
  obs.net = kNoNet;
  auto setPin = [&](const PadHit &h) {
    // A miss leaves the pin with the padstack it got from PIN_DEF.
    if (h.pin > 0 && h.thru > 0) c.sym->pad[h.pin].thru = h.thru;
  };
  switch (kw) {
  case 1: // FR
  case 3: // R
    if (pad) {
      PadHit h = ParseSmdPad(c.footprint, *c.sym, c.k, c.lastPadType, kw == 1 ? 1 : 3);
      if (DebugMode) OutFormat("ParseComp: pin %d thruId %d", h.pin, int(h.thru));
      setPin(h);
    } else if (cls.outline) {
      ReadRectCorners(obs);
      PicOutlineObstacle(obs, kw == 1 ? 1 : 0);
    } else {
      SkipBlock();
    }
    return;
  case 2: // L
    if (pad) {
      // The line number and text are saved first because parsing moves the reader on, and the
      // warning has to name the line where the item began.
      const uint32_t line = r.lineNumber;
      const std::string text = r.line;
      PadHit h = ParseSmdRect(c.footprint, *c.sym, c.k, c.lastPadType);
      if (DebugMode) OutFormat("ParseComp: Pin %d", h.pin);
      setPin(h);
      warnLinePad(c, line, text);
    } else if (cls.outline) {
      ReadLineCorners(obs);
      PicOutlineObstacle(obs, 0);
    } else {
      SkipBlock();
    }
    return;
  case 4: // POLY
    if (pad) {
      setPin(ParseSmdPoly(*c.sym, c.k, c.lastPadType));
    } else if (cls.outline) {
      ReadPolyCorners(obs);
      PicOutlineObstacle(obs, 0);
    } else {
      SkipBlock();
    }
    return;
  case 5: // ARC
    if (cls.outline)
      ArcObstacle(c.footprint, 0);
    else
      SkipBlock();
    return;
  case 6: // C
    // The outline test comes before the pad test here, the reverse of the rectangle, line and
    // polygon cases. A circle on SLKTOP is therefore an outline even while pads are being taken
    // from drawings.
    if (cls.outline)
      CircleObstacle(c.footprint, 0, 7);
    else if (pad)
      ParseSmdCircle(*c.sym, c.k, c.lastPadType);
    else
      SkipBlock();
    return;
  default: // T
    if (cls.text) CreateText(c.footprint, c.nameHandle, 0, 0);
    SkipBlock();
    return;
  }
}

void readPic(CompDef &c) {
  section("DETAIL/SUBCOMP/COMP_DEF/PIC");
  c.warned = false;
  for (;;) {
    int kw = FindKeyword("FR,L,R,POLY,ARC,C,T");
    if (kw == 0) return;
    picItem(c, kw);
  }
}

void readAtr(CompDef &c) {
  section("DETAIL/SUBCOMP/COMP_DEF/ATR");
  // Without an IN block the search has already consumed the end of ATR, so a further skip would
  // run into the enclosing COMP_DEF.
  if (FindKeyword("IN") != 1) return;
  for (;;) {
    int kw = FindKeyword("SMD,ORG,TY");
    if (kw == 0) break;
    if (kw == 1) {
      NextToken();
      if (TheReader().token == "Y") c.smdPart = true;
    }
    SkipBlock();
  }
  // The loop ended with the close of IN; this passes over what is left of ATR around it.
  SkipBlock();
}

void readPkg(CompDef &c) {
  section("DETAIL/SUBCOMP/COMP_DEF/PKG");
  Reader &r = TheReader();
  int g = 0;
  for (;;) {
    int kw = FindKeyword("PID,SD");
    if (kw == 0) return;
    if (kw == 1) {
      NextToken();
      Run().packageId = r.token;
      SkipBlock();
      continue;
    }
    if (++g >= kPinMax) {
      PdifLineErrorMsg(45662);
      g = 0;
    }
    NextToken();
    const uint32_t gate = NameCreate(r.token.c_str());
    const bool netlist = Run().netlist;
    while (MoreInBlock()) {
      NextToken();
      if (c.sdPins >= kPinMax) {
        PdifLineErrorMsg(45961);
        continue;
      }
      // The count runs on across SD blocks: with three pins in each of two blocks, the second
      // block's names go to pins 4 to 6.
      const int n = ++c.sdPins;
      // Only the pins that PIN_DEF made have a pad to name.
      if (n > c.k) {
        PdifLineErrorMsg(45678);
        // Board mode drops the surplus name. Netlist mode keeps it, because there the footprint
        // takes its pad count from sdPins.
        if (!netlist) continue;
      }
      c.sym->pad[n].name = NameCreate(r.token.c_str());
      if (netlist) {
        c.pack->pin[n].gate = gate;
        c.pack->pin[n].gateNum = uint8_t(g);
      }
    }
    SkipBlock();
  }
}

const char *nameText(uint32_t h) {
  const char *s = h ? NameStr(h) : nullptr;
  return s ? s : "";
}

// The package and the footprint as records of the netlist file, each after
// the names it holds; the footprint is kept for the instances.
void finishNetlist(CompDef &c) {
  RunState &run = Run();
  Pack &pack = *c.pack;
  tr::WriteName(c.name.c_str());
  for (int i = 1; i <= pack.hdr.pins; ++i) {
    tr::WriteName(nameText(pack.pin[i].gate));
    tr::WriteName(nameText(pack.pin[i].name));
  }
  tr::WriteRecord(KIND_PACK, &pack);
  char text[256];
  kv::MsgFormat<45622>(text, sizeof text, ++run.packages);
  tr::Status(11, text);
  Sym &sym = *c.sym;
  sym.hdr.name = c.nameHandle;
  sym.hdr.reserved10 = int16_t(sym.hdr.reserved10 | 0x10);
  sym.hdr.pads = int16_t(c.sdPins);
  tr::WriteName(c.name.c_str());
  for (int i = 1; i <= sym.hdr.pads; ++i)
    tr::WriteName(nameText(sym.pad[i].name));
  tr::WriteRecord(KIND_SYM, &sym);
  *run.footprintCopy = sym;
  kv::MsgFormat<45623>(text, sizeof text, run.footprints);
  tr::Status(10, text);
}

void finish(CompDef &c) {
  RunState &run = Run();
  if (run.netlist) {
    finishNetlist(c);
    return;
  }
  Pack &pack = *c.pack;
  pack.hdr.pins = int16_t(c.k);
  // A package pin needs a name: one that no SP named takes its pad's.
  for (int i = 1; i <= c.k; ++i)
    if (!pack.pin[i].name) pack.pin[i].name = c.sym->pad[i].name;
  PackPut(c.package, &pack);
  // A later COMP_DEF with the same name takes over this entry.
  run.packageOf[c.name] = c.package;
  char text[256];
  kv::MsgFormat<45622>(text, sizeof text, ++run.packages);
  tr::Status(11, text);
  if (c.footprint) {
    Sym &sym = *c.sym;
    sym.hdr.name = c.nameHandle;
    sym.hdr.pads = int16_t(c.k);
    SymPut(c.footprint, &sym);
    if (c.smdPart)
      for (int i = 1; i <= c.k; ++i) {
        int t = PadTypeOf(sym.pad[i].thru);
        if (t < 0) continue;
        // The mask is replaced, not merged. For a part flagged SMD, the pad type ends up with the
        // layers seen on this part's pins and drawings, and a later such part using the same type
        // overwrites them.
        run.padMasks[size_t(t)] = c.layerUnion;
        if (DebugMode) OutFormat("ParseComp: padType %d flag %ld", t, long(c.layerUnion));
      }
  }
  if (DebugMode) OutFormat("parseComp: completed symbol %s", c.name.c_str());
  kv::MsgFormat<45623>(text, sizeof text, run.footprints);
  tr::Status(10, text);
}

} // namespace

PicLayerClass ClassifyPicLayer(const std::string &l) {
  PicLayerClass c;
  for (const char *n : {"PINTOP", "PINBOT", "PSTGTP", "PSTGBT", "PADCOM", "PADSLD", "MSKGTP",
                        "MSKGBT", "SLKTOP", "SLKBOT"})
    c.pad = c.pad || l == n;
  // The length limit keeps longer names out: BARCMP with six characters passes, BARCOMP with seven
  // does not.
  const bool bar = l.size() <= 6 && (l.compare(0, 4, "BARC") == 0 || l.compare(0, 4, "BARS") == 0);
  c.outline = bar;
  for (const char *n : {"BARALL", "BARVIA", "INSRTN", "INSRTP", "INSRBT", "COMP", "SOLDER",
                        "SLKSCR", "SLKTOP", "SLKBOT", "ASSY"})
    c.outline = c.outline || l == n;
  c.text = l == "DEVICE" || l == "DVCTOP" || l == "DVCBOT";
  return c;
}

void ParseComp() {
  Reader &r = TheReader();
  CompDef c;
  NextToken();
  c.name = r.token;
  DbDefault(KIND_SYM, c.sym.get(), 0);
  c.nameHandle = NameCreate(c.name.c_str());
  if (Run().netlist) {
    // Netlist mode creates no package in the board, so the record starts from zeros.
    // readNetlistPin relies on that when it adds direction bits to a pin.
    std::memset(c.pack.get(), 0, sizeof(Pack));
    Run().packageId.clear();
  } else {
    DbDefault(KIND_PACK, c.pack.get(), 0);
    c.package = PackCreate();
    PackGet(c.package, c.pack.get());
  }
  // The name is set after the branches because each of them overwrites the whole record.
  c.pack->hdr.name = c.nameHandle;
  ++Run().compDefs;
  for (;;) {
    section("DETAIL/SUBCOMP/COMP_DEF");
    int kw = FindKeyword("PIN_DEF,SPKG,PIC,ATR,PKG");
    if (kw == 0) break;
    switch (kw) {
    case 1:
      readPinDef(c);
      break;
    case 2:
      if (Run().netlist)
        SkipBlock(); // the netlist keeps no gates of SPKG
      else
        readSpkg(c);
      break;
    case 3:
      if (Run().netlist)
        SkipBlock();
      else
        readPic(c);
      break;
    case 4:
      readAtr(c);
      break;
    default:
      readPkg(c);
      break;
    }
  }
  finish(c);
}

} // namespace pdif
