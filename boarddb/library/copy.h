// Footprint copy between databases: one footprint of a source board, with
// its padstacks, pads, obstacles and texts, made part of a destination
// board. Lengths are converted between the two boards' units and snapped
// onto the destination's user grid; layers are paired by name.
//
// This module owns the conversion state that DbCopyUnits sets for each copy
// step and DbCopyConvert reads. Every step remembers the current database
// and makes it current again before it returns.
//
// Padstacks are reused where the destination holds an equal one: one copy
// maps each source padstack to one destination padstack, however many pads
// use it, and a padstack whose name the destination already gives to a
// different one is matched against, or created as, "name_1", "name_2", ...
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

#include "boarddb/core/records.h"

namespace kv {

// Sets the conversion from src's units to dst's: by the ratio of the user
// divisors when the two user units agree within one per cent, else by the
// ratio of the inch factors (and the log says so, each time).
void DbCopyUnits(int16_t src, int16_t dst);

// A source length in destination units, snapped onto a multiple of the
// destination's user divisor when it lies within one unit of one. The unset
// coordinate stays unset.
int32_t DbCopyConvert(int32_t v);

// The first layer of b (1 to its layer count) that layer `layer` of a
// matches, ignoring case: by name, else by nickname, else by library name,
// each compared with its counterpart; empty names never match. 0 when none.
int16_t LevMatch(int16_t a, int16_t layer, int16_t b);

// The destination padstack for source padstack p (read from src): an equal
// padstack of its name (or of its name with a suffix "_1", "_2", ...) is
// reused; otherwise, unless createIfDiffers is 0 and the name is taken, a
// new one is created under the first free of those names. Destination
// layers without a counterpart in the source get no pad. 0 when nothing was
// reused or made.
int16_t ThruCopyTo(int16_t src, const Thru &p, int16_t dst, int createIfDiffers);

// A new destination footprint made from footprint record f of src, whose
// pads already name destination padstacks; its index.
int16_t SymCopyTo(int16_t src, const Sym &f, int16_t dst);

// Copies obstacle o of src into dst: once for an obstacle on all layers,
// else once on every destination layer paired with its layer (none when no
// layer is).
void ObsCopyTo(int16_t src, const Obs &o, int16_t dst);

// Copies text t of src into dst, on the layers as ObsCopyTo does.
void TextCopyTo(int16_t src, const Text &t, int16_t dst);

// Copies footprint sym of database src into database dst and returns its
// index there. Mode 1 also takes src's board obstacles and texts as the
// footprint's, moved by minus the position of the first component that
// uses the footprint (none when no component does); mode 0 takes only what
// the footprint owns. Matrices and drill-chart items are never copied.
int16_t DbCopySym(int16_t src, int16_t sym, int16_t dst, int mode);

} // namespace kv
