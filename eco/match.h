// The pairing of file-B objects with file-A objects before anything is
// merged: a paired file-B object updates its partner, an unpaired one is
// added, an unpaired file-A object is deleted at the end.
//
// Each kind has two tables of 16-bit indexes, file A to file B and file B
// to file A, 0 meaning unpaired. A pair is always written into both, so
// they mirror each other, and a file-A object is never paired twice.
#pragma once

#include <cstdint>
#include <vector>

namespace eco {

struct CrossTable {
  std::vector<int16_t> aToB; // file A's count + 1 entries
  std::vector<int16_t> bToA; // file B's count + 1 entries

  void size(int16_t countA, int16_t countB);
  int16_t partnerOfA(int16_t a) const { return a > 0 && a < int16_t(aToB.size()) ? aToB[a] : 0; }
  int16_t partnerOfB(int16_t b) const { return b > 0 && b < int16_t(bToA.size()) ? bToA[b] : 0; }
  bool freeA(int16_t a) const { return a > 0 && a < int16_t(aToB.size()) && aToB[a] == 0; }
  void pair(int16_t a, int16_t b);
  // Room for file-A objects created by the merge.
  void growA(int16_t countA);
};

struct CrossTables {
  CrossTable lev, thru, sym, pack, comp, net, obs, text;
};

CrossTables &Cross();

// Pairs layers always, and unless in board-to-board mode vias, padstacks,
// footprints, packages and components. 1.
int EcoMatch();
// The component passes alone.
void EcoMatchComps();

} // namespace eco
