// The board layers of the side roles that a footprint changes when it goes
// to the other side of the board: the copper (TOP and BOT), the solder mask
// (SMT, SMB), the paste (SPT, SPB), the silkscreen (SST, SSB) and the
// assembly drawing (AST, ASB). Each format finds the layer of a role word
// its own way (through its layer map, or by name); the pairs are the same.
#pragma once

#include <functional>
#include <string_view>

namespace tr {

// The top-side role words, in the order in which a mirror walks them.
inline constexpr std::string_view kTopRoles[] = {"TOP", "SMT", "SPT", "SST", "AST"};

// The bottom-side partner of a top-side role word; empty for any other word.
std::string_view BottomRole(std::string_view topRole);

// For a top-side role word: top is the layer of the role and bottom the
// layer of its partner, each as layerOf gives it. Any other word: 0 and 0.
void MirrorLayerPair(std::string_view role, const std::function<int(std::string_view)> &layerOf,
                     int &top, int &bottom);

} // namespace tr
