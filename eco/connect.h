// Connecting: file A's connectivity made to follow file B. File B's pin
// names become pad numbers, every file-A net learns which pins it must
// connect and which it connects now, ends on pins a net no longer has are
// cut, and every net whose pins changed is rebuilt by the library's net
// reconnection. With unmatched objects kept (switch n) file B's pins are
// only added.
#pragma once

#include <cstdint>

namespace eco {

// 1.
int EcoConnect();

} // namespace eco
