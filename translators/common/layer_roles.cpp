/*
 * Finds the bottom-side partner of a top-side role word by its position in two parallel lists,
 * then asks the caller's layerOf for both layers.
 */
#include "translators/common/layer_roles.h"

namespace tr {

std::string_view BottomRole(std::string_view topRole) {
  // Same order as kTopRoles: SST at index 3 gives SSB.
  constexpr std::string_view bottoms[] = {"BOT", "SMB", "SPB", "SSB", "ASB"};
  for (size_t i = 0; i < std::size(kTopRoles); ++i)
    if (kTopRoles[i] == topRole) return bottoms[i];
  return {};
}

void MirrorLayerPair(std::string_view role, const std::function<int(std::string_view)> &layerOf,
                     int &top, int &bottom) {
  const std::string_view partner = BottomRole(role);
  if (partner.empty()) {
    top = bottom = 0;
    return;
  }
  top = layerOf(role);
  bottom = layerOf(partner);
}

} // namespace tr
