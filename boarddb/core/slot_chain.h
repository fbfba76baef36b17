// Chains of records linked both ways through the next and prev fields of
// their slots (0 at the ends), each begun by a head entry that its store
// keeps: a record joins a chain at its head and leaves it without a walk.
// Connections are chained by net; obstacles and texts by owner, a
// footprint (0 and up, 0 the board) or a component (minus its index).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

#include "boarddb/core/records.h"
#include "boarddb/services/error.h"

namespace kv {

// The first record of the chain headed at heads[i]; 0 for an owner whose
// head entry has not been made yet (the table grows as owners are linked).
inline int16_t ChainFirst(const std::vector<int16_t> &heads, int16_t i) {
  return size_t(i) < heads.size() ? heads[size_t(i)] : 0;
}

// Puts record i at the head of the chain whose head entry is head.
template <class Slot> void ChainPush(std::vector<Slot> &slots, int16_t &head, int16_t i) {
  Slot &s = slots[size_t(i)];
  s.prev = 0;
  s.next = head;
  if (head != 0) slots[size_t(head)].prev = i;
  head = i;
}

// Takes record i out of its chain. headOf() gives the chain's head entry:
// it is asked for only when nothing comes before i, and must then hold i
// (fatal code with i otherwise).
template <class Slot, class HeadOf>
void ChainUnlink(std::vector<Slot> &slots, int16_t i, HeadOf headOf, int32_t code) {
  Slot &s = slots[size_t(i)];
  if (s.prev != 0) {
    slots[size_t(s.prev)].next = s.next;
  } else {
    int16_t &head = headOf();
    if (head != i) ComErrInt(code, i);
    head = s.next;
  }
  if (s.next != 0) slots[size_t(s.next)].prev = s.prev;
  s.next = s.prev = 0;
}

// The fatal codes of a store chained by owner: an owner beyond the board's
// components or footprints, and a record that begins no chain though
// nothing comes before it.
struct OwnerChainCodes {
  int32_t comp, sym, head;
};

// The head entry of owner's chain in store s (its symHeads and compHeads),
// which grow as footprints and components are added.
template <class Store>
int16_t &OwnerChainHead(Store &s, const Db &hdr, int16_t owner, const OwnerChainCodes &codes) {
  if (owner < 0) {
    const int16_t comp = int16_t(-owner);
    if (comp > hdr.compCount) ComErrInt(codes.comp, owner);
    if (size_t(comp) >= s.compHeads.size()) s.compHeads.resize(size_t(hdr.compCount) + 11);
    return s.compHeads[size_t(comp)];
  }
  if (owner > hdr.symCount) ComErrInt(codes.sym, owner);
  if (size_t(owner) >= s.symHeads.size()) s.symHeads.resize(size_t(hdr.symCount) + 11);
  return s.symHeads[size_t(owner)];
}

// Puts record i of store s at the head of the chain of owner.
template <class Store>
void OwnerChainLink(Store &s, const Db &hdr, int16_t i, int16_t owner,
                    const OwnerChainCodes &codes) {
  ChainPush(s.slots, OwnerChainHead(s, hdr, owner, codes), i);
}

// Takes record i of store s out of the chain of owner, which holds it.
template <class Store>
void OwnerChainUnlink(Store &s, const Db &hdr, int16_t i, int16_t owner,
                      const OwnerChainCodes &codes) {
  ChainUnlink(
      s.slots, i, [&]() -> int16_t & { return OwnerChainHead(s, hdr, owner, codes); }, codes.head);
}

} // namespace kv
