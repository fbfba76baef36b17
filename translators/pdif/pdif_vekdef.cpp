// VEK_DEF, its PT blocks, and the undefined pad types.
#include "translators/pdif/pdif_vekdef.h"

#include <algorithm>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/thru.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_padstack.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// Completes stored padstacks from the pad-definition file. Each PT block collects its pads in a
// scratch padstack, and pads for a mapped layer also go straight into the stored one. At the end
// of the block the finishing step for via or other types fills layers that are still empty, then
// an existing mirrored padstack is brought in line. The pad type table, layer map and mirror pairs
// must be filled beforehand, as everything here looks them up. Padstacks are edited as fetched
// copies, so a change counts only once it is put back.
constexpr const char *kOutOfRange = "padType out of range";

struct Header {
  int16_t layers = 0, vias = 0;
};

Header header() {
  Db h;
  DbGet(&h);
  return {h.layerCount, h.viaCount};
}

uint16_t levFlags(int layer) {
  Lev lev;
  LevGet(int16_t(layer), &lev);
  return lev.flags;
}

// The pad of one shape item: width, height and the centre's offset.
PadShape readShape(int kw, int t) {
  int32_t v[4] = {};
  // UNDEF has no values, ROUND and SQUARE have one, the others four. Values missing from the block
  // stay 0.
  const int wanted = kw == 1 ? 0 : kw <= 3 ? 1 : 4;
  for (int i = 0; i < wanted && MoreInBlock(); ++i)
    v[i] = ReadCoord();
  static const uint8_t shapes[] = {PAD_UNDEF,  PAD_ROUND, PAD_SQUARE,
                                   PAD_OBLONG, PAD_RECT,  PAD_OVAL};
  uint8_t shape = shapes[kw - 1];
  int32_t w = v[0], h = wanted == 1 ? v[0] : v[1], dx = v[2], dy = v[3];
  // A via pad must be symmetrical here, so a shape with four values becomes a centred square of
  // its larger side: 40 by 20 turns into 40 by 40.
  if (wanted == 4 && IsViaPadType(t)) {
    shape = PAD_SQUARE;
    w = h = std::max(w, h);
    dx = dy = 0;
    LogPadTypeChanged(t);
  }
  PadShape p{};
  p.shape = shape;
  // The extents run from the pin to the pad's edges: width 40, height 20 and offset 5, 0 give 15,
  // 10, 25, 10.
  p.extent[0] = w / 2 - dx;
  p.extent[1] = h / 2 - dy;
  p.extent[2] = w / 2 + dx;
  p.extent[3] = h / 2 + dy;
  // An offset larger than half the size would put the pin outside the pad, such as 40 / 2 - 25 =
  // -5. All four extents are then zeroed and the line is reported.
  if (std::any_of(p.extent, p.extent + 4, [](int32_t e) { return e < 0; })) {
    PdifLineErrorMsg(45705);
    std::fill(p.extent, p.extent + 4, 0);
  }
  return p;
}

void applyToPadstack(int t, int32_t m, const PadShape &pad) {
  if (t > 999) {
    PdifLineError(kOutOfRange);
    t = 999;
  }
  if (t < 0) return;
  const int16_t p = Run().padTypes[size_t(t)].thru;
  if (!p) return;
  Thru rec;
  ThruGet(p, &rec);
  const std::string &l = TheReader().attr.layerName;
  // On COMP and SOLDER a pad the padstack already has stays, and only an empty one is filled; on
  // other named layers the new pad replaces it.
  const bool fillOnly = l == "COMP" || l == "SOLDER";
  for (int i : MaskLayers(m))
    if (!fillOnly || EmptyPad(rec.pad[i])) CopyPad(rec.pad[i], pad);
  PutThru(p, rec);
}

void finishViaType(int t, const Thru &d) {
  const Header h = header();
  // A via type whose slot the template lacks was given a padstack of its own.
  int16_t p = int16_t(t == 0 ? 1 : t - 49);
  if (p > h.vias) p = Run().padTypes[size_t(t)].thru;
  if (p == 0) return;
  Thru rec;
  ThruGet(p, &rec);
  // Only etch, plane and unused layers are filled, and only where no pad exists yet.
  for (int i = 1; i <= h.layers; ++i)
    if ((levFlags(i) & (LEV_FLAG_ETCH | LEV_FLAG_PLANE | LEV_FLAG_UNUSED)) && EmptyPad(rec.pad[i]))
      CopyPad(rec.pad[i], d.pad[i]);
  rec.name = NameCreate(std::to_string(t).c_str());
  PutThru(p, rec);
  char text[256];
  kv::MsgFormat<45701>(text, sizeof text, int(p));
  tr::Status(6, text);
}

void finishOtherType(int t, const Thru &d, const PadShape &last) {
  const RunState &run = Run();
  const int16_t p = run.padTypes[size_t(t)].thru;
  if (!p) return;
  const Header h = header();
  Thru rec;
  ThruGet(p, &rec);
  const uint32_t smdMask = run.padMasks[size_t(t)];
  // This is the mask the reader still holds after the PT block.
  const int32_t m = TheReader().attr.layerMask;
  for (int i = 1; i <= h.layers; ++i) {
    // A type without SMD layers is filled on every empty layer from the scratch pads. An SMD type
    // takes the last shape read, and only on layers found in both masks; its other layers up to 16
    // are cleared and those above stay. With the mask for all layers its pads are left as they
    // are.
    if (smdMask == 0) {
      if (EmptyPad(rec.pad[i])) CopyPad(rec.pad[i], d.pad[i]);
    } else if (m != kAllLayers) {
      const uint32_t bit = frame::LayerBit(i);
      if ((smdMask & bit) && (uint32_t(m) & bit)) {
        if (EmptyPad(rec.pad[i])) CopyPad(rec.pad[i], last);
      } else if (i <= 16) {
        rec.pad[i] = PadShape{};
      }
    }
  }
  rec.name = NameCreate(std::to_string(t).c_str());
  PutThru(p, rec);
  char text[256];
  kv::MsgFormat<45701>(text, sizeof text, int(p));
  tr::Status(6, text);
}

// The pad of layer i moves to the layer on the other side.
int PartnerLayerOf(int i) {
  static const char *const pairs[][2] = {{"MSKGTP", "MSKGBT"},
                                         {"PSTGTP", "PSTGBT"},
                                         {"SLKTOP", "SLKBOT"},
                                         {"COMP", "SOLDER"},
                                         {"PADCOM", "PADSLD"}};
  const LayerState &ls = Layers();
  for (size_t e = 0; e < ls.map.size(); ++e) {
    // The first map entry that contains the layer decides. If its key belongs to no pair the
    // answer is 0, and later entries are not tried.
    if (!(ls.map[e].mask & frame::LayerBit(i))) continue;
    for (const auto &pair : pairs)
      for (int side = 0; side < 2; ++side)
        if (ls.keys[e] == pair[side]) {
          const uint32_t m = uint32_t(Ext2IntLev(pair[1 - side]));
          // When the partner key maps to several board layers, the lowest one is taken.
          for (int l = 1; l <= 30; ++l)
            if (m & frame::LayerBit(l)) return l;
          return 0;
        }
    return 0;
  }
  return 0;
}

void updateMirroredSmd(int t, int16_t m, const Thru &d) {
  Thru rec;
  ThruGet(m, &rec);
  const uint32_t mask = Run().padMasks[size_t(t)];
  for (int i = 1; i <= 30; ++i) {
    if (!(mask & frame::LayerBit(i))) continue;
    const int j = PartnerLayerOf(i);
    // A layer without a partner keeps its pad, since there is nowhere to move it.
    if (!j) continue;
    // The pad comes from the scratch padstack, not from the stored original, and never replaces
    // one already on the partner layer.
    if (EmptyPad(rec.pad[j])) CopyPad(rec.pad[j], d.pad[i]);
    rec.pad[i] = PadShape{};
  }
  PutThru(m, rec);
}

// Bottom layers keep their pads and get missing ones from the scratch padstack; the remaining
// board layers are emptied.
void updateMirroredBottom(int16_t m, const Thru &d) {
  Thru rec;
  ThruGet(m, &rec);
  const uint32_t bottom = Layers().bottomMask;
  const int16_t layers = header().layers;
  for (int i = 1; i <= layers; ++i) {
    if (bottom & frame::LayerBit(i)) {
      if (EmptyPad(rec.pad[i])) CopyPad(rec.pad[i], d.pad[i]);
    } else {
      rec.pad[i] = PadShape{};
    }
  }
  PutThru(m, rec);
}

// A mirrored padstack of the pad type made before the file was read is
// brought up to date with the pads the file gave.
void updateMirrored(int t, const Thru &d) {
  const RunState &run = Run();
  const int16_t m = run.mirroredThru[size_t(t)], p = run.padTypes[size_t(t)].thru;
  if (!m || !p) return;
  if (run.padMasks[size_t(t)] != 0) {
    updateMirroredSmd(t, m, d);
  } else {
    Thru mirror;
    ThruGet(m, &mirror);
    // The name tells how the copy was made: "-B" holds bottom pads only, "-M" is a full mirror
    // image and is rebuilt from the original.
    const std::string name = ThruName(mirror);
    if (name.find("-B") != std::string::npos) updateMirroredBottom(m, d);
    if (name.find("-M") != std::string::npos) {
      Thru rec;
      ThruGet(p, &rec);
      const int16_t(&pairs)[31] = Layers().mirror;
      // Each pair must be listed from one end only, because a second swap of the same two layers
      // would undo the first.
      for (int i = 1; i <= 30; ++i)
        if (pairs[i] > 0 && pairs[i] <= 30) std::swap(rec.pad[i], rec.pad[pairs[i]]);
      for (PadShape &pad : rec.pad)
        std::swap(pad.extent[0], pad.extent[2]);
      // The copy keeps its own pad 0, name and id, so rebuilding it does not give it the identity
      // of the original.
      rec.pad[0] = mirror.pad[0];
      rec.name = mirror.name;
      rec.id = mirror.id;
      PutThru(m, rec);
    }
  }
  char text[256];
  kv::MsgFormat<45701>(text, sizeof text, int(m));
  tr::Status(6, text);
}

} // namespace

int PartnerLayer(int layer) { return PartnerLayerOf(layer); }

// Without VEK_DEF or its PAD_STACK the program ends with an error; a PAD_STACK without PT blocks
// changes nothing.
void ParseVekDef() {
  Reader &r = TheReader();
  if (DebugMode) {
    Thru one;
    ThruGet(1, &one);
    OutFormat("ParseVekDef: pad 1 %s", ThruName(one).c_str());
  }
  r.section = "VEK_DEF";
  if (FindKeyword("VEK_DEF") != 1) SwError("%s", LangStr(45702));
  r.section = "VEK_DEF/PAD_STACK";
  if (FindKeyword("PAD_STACK") != 1) SwError("%s", LangStr(45703));
  while (FindKeyword("PT") == 1)
    parsePt();
  if (DebugMode) OutFormat("ParseVekDef:EndOfFile %s", r.section.c_str());
}

void parsePt() {
  Reader &r = TheReader();
  r.section = "VEK_DEF/PT";
  const int32_t t = ReadInt();
  if (DebugMode) OutFormat("parsePt: %d", int(t));
  // d gathers pads by board layer over the whole block, while last keeps just the latest shape,
  // which SMD types need.
  Thru d{};
  PadShape last{};
  const Header h = header();
  for (;;) {
    r.section = "VEK_DEF/PT";
    const int kw = FindKeyword("UNDEF,ROUND,SQUARE,OBLONG,RECT,OVAL");
    if (kw == 0) break;
    static const char *const names[] = {"UNDEF", "ROUND", "SQUARE", "OBLONG", "RECT", "OVAL"};
    r.section = std::string("VEK_DEF/PT/") + names[kw - 1];
    last = readShape(kw, int(t));
    const int32_t m = r.attr.layerMask;
    if (m > 0) {
      for (int i : MaskLayers(m))
        CopyPad(d.pad[i], last);
      // Named layers are stored at once, so their pads are already in place when the finishing
      // step looks for empty layers.
      applyToPadstack(int(t), m, last);
    } else if (r.attr.layerName == "*") {
      r.attr.layerMask = kAllLayers;
      const LayerState &ls = Layers();
      for (int i = 1; i <= h.layers; ++i)
        if (!((ls.docMask | ls.planeMask) & frame::LayerBit(i))) CopyPad(d.pad[i], last);
    }
    // Values beyond those the shape takes are reported and then skipped.
    if (MoreInBlock()) PdifLineErrorMsg(45704);
    SkipBlock();
  }
  // A pad type outside the table has no padstack to complete.
  if (t < 0 || t > 999) {
    PdifLineError(kOutOfRange);
    return;
  }
  if (IsViaPadType(int(t)))
    finishViaType(int(t), d);
  else
    finishOtherType(int(t), d, last);
  updateMirrored(int(t), d);
}

void CheckPadType() {
  const RunState &run = Run();
  const Header h = header();
  for (int t = 0; t < kPadTypes; ++t) {
    const int16_t p = run.padTypes[size_t(t)].thru;
    if (!p) continue;
    if (DebugMode) OutFormat("CheckPadType: %d", t);
    bool copper = false;
    // One pad on any etch layer is enough, so the search stops at the first. A type without one
    // gets a log line, and its padstack is not changed.
    for (int i = 1; i <= h.layers && !copper; ++i) {
      if (!(levFlags(i) & LEV_FLAG_ETCH)) continue;
      PadShape pad;
      ThruGetLev(p, int16_t(i), &pad);
      copper = !EmptyPad(pad);
    }
    if (!copper) LogStr(("WARNING!! pad type " + std::to_string(t) + " is undefined").c_str());
  }
}

} // namespace pdif
