// Plimo netlists of many records, for the runs near what a netlist file
// holds.
#pragma once

#include <string>

namespace e2e {

// One connector whose pins are on n nets, one each.
inline std::string PlimoNetsOfOnePart(int nets) {
  std::string text = "( {}\n(1 X J1 CONN";
  for (int i = 1; i <= nets; ++i)
    text += " (" + std::to_string(i) + " N" + std::to_string(i) + ")";
  return text + ")\n)\n";
}

// comps resistors of two pins each, on nets shared by many of them.
inline std::string PlimoCompsWithPins(int comps) {
  std::string text = "( {}\n";
  for (int i = 1; i <= comps; ++i)
    text += "(" + std::to_string(i) + " X R" + std::to_string(i) + " 1K (1 N" +
            std::to_string(i % 5000) + ") (2 M" + std::to_string(i % 3000) + "))\n";
  return text + ")\n";
}

} // namespace e2e
