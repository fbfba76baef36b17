// The padstack store: the pads a pin or via has on each layer slot. The
// first padstacks, as many as the header's via count, are the via
// padstacks. Put validates and normalises the pads; pads on etch layers
// grow to the drill-layer pad when read; padstacks are found by name.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends a padstack named by its index; fatal 5225029 when the board
// already holds the most padstacks it can. Leaves the changed flag alone.
KV_API int16_t ThruCreate();
// The first padstack named exactly name, else the first whose name equals
// name ignoring case; 0 when none.
KV_API int16_t ThruFind(const char *name);
KV_API void ThruGet(int16_t thru, Thru *out);
// Validates and normalises rec (in place), gives it an id when it has none
// and stores it.
KV_API void ThruPut(int16_t thru, Thru *rec);
// The pad of slot lev (0 to the layer count), grown to the drill-layer pad
// when its grow flag asks for it.
KV_API void ThruGetLev(int16_t thru, int16_t lev, PadShape *out);
// 1 when the stored pad of slot lev (1 to the layer count) has a shape and
// no NoConnect flag.
KV_API int16_t ThruIsDefined(int16_t thru, int16_t lev);
// 1 when the padstack of component comp's pad pin has a pad on exactly one
// layer that is not a documentation layer; 0 for comp 0.
KV_API int16_t ThruIsSMT(int16_t comp, int16_t pin);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Makes lev (1 to 30) the drill layer (LevPut, when a layer newly gets the
// Drill flag).
void ThruSetBaseLev(int16_t lev);

// 1 when rec equals padstack thru on flags and every pad of slots 1 to the
// layer count (names, ids and slot 0 are not compared).
int16_t ThruSame(int16_t thru, const Thru *rec);
// The first padstack after the via padstacks that ThruSame finds equal to
// rec, else 0.
int16_t ThruFindSame(const Thru *rec);

// Direct readers for the library's own code.
const Thru &ThruGetRef(int16_t thru);
const PadShape &ThruGetLevRef(int16_t thru, int16_t lev);
void ThruGetLevRaw(int16_t thru, int16_t lev, PadShape *out); // without growth

// The distinct pads of padstack thru on layers 1 to the layer count, as
// ThruGetLev gives them, without the undefined ones, into out (room for
// LEV_SLOTS): how many. A box over a padstack's pads takes each one once.
int ThruDistinctPads(int16_t thru, PadShape *out);

// ThruDistinctPads for the many pins of one footprint: what does not
// depend on the padstack (the board, the layers in use, the drill layer)
// is looked up once, when made, and each padstack is still checked as
// ThruDistinctPads checks it. Good while no padstack or layer changes.
struct ThruPadReader {
  ThruPadReader();
  int DistinctPads(int16_t thru, PadShape *out) const;

  const Thru *recs;          // the store's table, recs[0] unused
  size_t recCount;           // entries of recs
  const uint32_t *padLayers; // ThruPadLayers of each padstack
  size_t padLayerCount;      // entries of padLayers
  uint32_t layerMask;        // bits 1 to the layer count
  int16_t thruCount, viaCount, drillLev;
};

// The layers of t with a pad that is defined or marked to grow, bit lev
// for layer lev: what the store keeps of each padstack beside its indexes.
uint32_t ThruPadLayers(const Thru &t);

// The drill layer, 0 = none.
int16_t ThruDrillLev();

// Rebuilds the name indexes from the records, for a delete that renumbered
// them.
void ThruReindex();

// Deletes padstack thru, which must not be a via padstack (fatal 5225047)
// nor used by a footprint pad (fatal 5225111). Footprint pads that name a
// later padstack are renumbered; attributes owned by padstacks follow.
void ThruDelete(int16_t thru);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
