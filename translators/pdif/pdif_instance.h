// I blocks: the instances of a COMP_DEF placed as board components, with
// their pins' nets, position, angle, side and reference text.
#pragma once

#include <cstdint>

namespace pdif {

void ParseInstance();
void InstanceRefText(int16_t owner, uint32_t name, int32_t rotation);
// Netlist mode: the number of the component of that name, its records
// written on its first use.
int NetlistComp(uint32_t name);

} // namespace pdif
