// The report-definition store: the board's output reports, each with an
// output, colour-set, device and fourth name, flags and up to 64 layer
// entries whose byte 10 is a layer slot. Report definitions are indexed 1
// to the count; a delete moves the later ones down by one. The store is not
// exported: the interchange translators reach it through the kind dispatch.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

#include "boarddb/core/records.h"

namespace kv {

// Byte of a layer entry that holds its layer slot.
constexpr int RPT_ENTRY_LAYER = 10;

// Appends the default record of the new index (named by its number).
int16_t RptCreate();
void RptGet(int16_t index, Rpt *rec);
void RptPut(int16_t index, const Rpt *rec);
// The later report definitions move down by one; attributes follow them.
void RptDelete(int16_t index);

// The number of layer entries of rec that the record holds (its count,
// bounded to 0..64).
int RptEntryCount(const Rpt &rec);

} // namespace kv
