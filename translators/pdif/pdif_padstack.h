// The PAD_STACK section: PDIF pad types bound to named pad stacks (PAD) and
// the pad stacks' pads drawn layer by layer (PAD_DEF), made into the
// board's padstacks; then the passes that name the padstacks after their
// pad types, give plane layers the inner-layer pad and fill empty solder
// mask pads. Pad types 0 and 51 to 63 are the template's via padstacks.
#pragma once

#include <cstdint>
#include <string>

#include "boarddb/core/records.h"

namespace pdif {

void ParsePadStack();
void parsePadDef();
void parsePadPic(int16_t thru, int padType);
void NotePadTypeSide(int padType);

struct PadValues {
  bool ok = false;
  uint8_t shape = 0;
  int32_t hx = 0, hy = 0;
};
PadValues PadOutline();

void MaskPadsFromCopper(int16_t thru, Thru &rec);
void ChangeThruName();
void CopyInnerPadDefs();
void FillSmtPadDefs();
int FirstInnerLayer();
int IsSingleLayerThru(int16_t thru);
void CopyTopToSmt(Thru &rec);
void CopyBotToSmb(Thru &rec);

// Helpers the other parsing steps share.
bool IsViaPadType(int padType);
// The first pad type (0 to 999) whose padstack is thru; -1 when none.
int PadTypeOf(int16_t thru);
// Stores rec as padstack thru, its pads made storable first: a shape of one
// size gets the larger of its extents on every side, a negative extent
// becomes 0 (no pad).
void PutThru(int16_t thru, Thru &rec);
// Copies a pad's shape and four extents.
void CopyPad(PadShape &to, const PadShape &from);
// The pad is absent, or the placeholder Round of size 0.
bool EmptyPad(const PadShape &pad);
std::string ThruName(const Thru &rec);
// The first padstack from..to named exactly name; 0 when none.
int16_t FindThruNamed(const std::string &name, int16_t from, int16_t to);
// The line "WARNING!! pad type %d changed".
void LogPadTypeChanged(int padType);

} // namespace pdif
