// The footprint store: a header and up to 2000 pads per footprint, each pad
// with a name, a position relative to the component origin and a padstack.
// Put validates the pads; the pad functions give where a pad of a placed
// component lies on the board; footprints are found by name ignoring case.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends a footprint with a zeroed header (name 0) and no pads; fatal
// 5226015 when the board already holds the most footprints it can.
KV_API int16_t SymCreate();
// The first footprint whose name equals name ignoring case; 0 when none.
KV_API int16_t SymFind(const char *name);
// The header and pads 1..n into out; a footprint whose pads were never
// stored reads as the default record of its index.
KV_API void SymGet(int16_t sym, Sym *out);
// The stored 32-byte header.
KV_API void SymGetHeader(int16_t sym, SymHeader *out);
// Stores the header part of a footprint (its pads and pad count stay).
KV_API void SymPutHeader(int16_t sym, const SymHeader *hdr);
// Validates (not in bulk mode) and stores rec; gives it an id when it has
// none.
KV_API void SymPut(int16_t sym, Sym *rec);
// The stored pad count.
KV_API int16_t SymPads(int16_t sym);
// Pad pin of comp's footprint with its board position for comp's position
// and rotation. Mirroring is not applied: a mirrored component uses a
// mirrored footprint.
KV_API void SymGetPad(const Comp *comp, int16_t pin, SymPad *out);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// As SymGetPad, reading the footprint through the open alternates.
void SymGetPadAlt(const Comp *comp, int16_t pin, SymPad *out);
// As SymGetPad for a component given by index.
void SymGetPadComp(int16_t comp, int16_t pin, SymPad *out);
// The board positions of all pads of comp into out's pads (header untouched).
void SymCompPads(const Comp *comp, Sym *out);
// Moves the pads of the caller's footprint record onto comp's placement.
void SymPlacePads(const Comp *comp, Sym *sym);
// The first pad of sym named by handle; 0 when none.
int16_t SymPadFind(int16_t sym, uint32_t handle);
// The padstack of pad pin of sym.
int16_t SymPadThru(int16_t sym, int16_t pin);
// The stored pad itself.
const SymPad &SymPadRef(int16_t sym, int16_t pin);

// (px, py) of a footprint turned and moved onto comp's placement.
void SymPlacePoint(const Comp &comp, int32_t px, int32_t py, int32_t *x, int32_t *y);

// SymPlacePoint for many points of one component: the sine and cosine of
// its angle are taken once.
struct SymPlacer {
  explicit SymPlacer(const Comp &comp);
  // Inline: a footprint's every pad is placed, each in a few instructions.
  void Place(int32_t px, int32_t py, int32_t *x, int32_t *y) const {
    // The sum wraps to 32 bits as a stored coordinate does.
    auto wrap = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
    switch (quarter) {
    case 0:
      *x = wrap(X + px), *y = wrap(Y + py);
      return;
    case 1:
      *x = wrap(X - py), *y = wrap(Y + px);
      return;
    case 2:
      *x = wrap(X - px), *y = wrap(Y - py);
      return;
    case 3:
      *x = wrap(X + py), *y = wrap(Y - px);
      return;
    default:
      *x = wrap(X + int64_t(std::trunc(px * cosA - py * sinA)));
      *y = wrap(Y + int64_t(std::trunc(px * sinA + py * cosA)));
    }
  }
  int64_t X, Y;
  int rotation;
  int quarter; // the quarter turns of a rotation that is a whole number of them, else -1
  double cosA = 1, sinA = 0;
};

// SymGetPad with comp's placement taken from placer, made for comp.
void SymGetPadWith(const SymPlacer &placer, const Comp *comp, int16_t pin, SymPad *out);

// The stored pads of comp's footprint, unplaced, checked as SymGetPadWith
// checks its footprint: a pin beyond them is SymGetPadWith's fatal 5226074.
std::span<const SymPad> SymPadsOf(const Comp *comp);

// Rebuilds the name index from the records, for a delete that renumbered
// them.
void SymReindex();

// Deletes footprint sym with the components placed with it and its own
// obstacles and texts; later footprints move down by one, and every
// reference follows.
void SymDelete(int16_t sym);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
