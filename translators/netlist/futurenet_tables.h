// What the FutureNet extractor keeps between the symbol lists that define
// components and the signal lists that connect their pins: the components
// by reference designator, the gates of one package merged into one
// component, the parts with the numbers of their named pins, and the pins
// already written for each merged component. It also writes the component
// records.
//
// Gates: U1A and U1B of one part are two gates of the package U1. The first
// gate to be defined takes a component number of its own; every later
// designator of the same length, the same part and the same text up to a
// final letter joins it, and the component is written under that common
// base name (U1). Designators of one character, or ending in anything but a
// letter, never merge; U12A never joins U1A. Every written name stays one
// component's: a gate whose base name is a component already (U1 beside
// U1A, or a package of another part merged under that name) does not merge,
// nor does one whose first gate was written under its own name before it
// came; a designator defined after its package merged under it (U1 after
// U1A and U1B) is a second definition of that component.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "translators/netlist/netlist_input.h"

namespace futurenet {

// Forgets every table: the state at the start of a run.
void TablesReset();
// Looks up now every message text that defining components may report:
// true when each is plain (NameText::Load), so that from then on defining
// components reads no message of its own, as on a thread other than the
// one that looked them up.
bool LoadTableTexts();
// Makes room in the component tables for the components a netlist of
// bytes bytes can define, so that they are not moved as it is read.
void TablesReserve(uint64_t bytes);

// The component defined with reference designator name. Without create: its
// number, 0 when it is not defined. With create: a name defined before is
// reported as a second definition (a counted error) and keeps its first
// part; a new name joins its package's component (checkCompGate) or takes
// the next number. Gives the component's number.
int CompFindCreate(const char *name, const char *part, bool create);
// CompFindCreate with create, from one lookup of the name: known tells
// whether name was defined before; a new component is given the part entry
// symbol (when not 0), as CompSetSymbol would.
int CompDefine(const char *name, const char *part, int symbol, bool &known);
// CompDefine of name, whose key (NameIndex::Key of it) was worked out before.
int CompDefine(const char *name, const netlist::NameKey &key, const char *part, int symbol,
               bool &known);
// Components handed out so far.
int ComponentCount();

// What a pin of the component name needs, from one lookup of the name: the
// component's number (0 when it is not defined), the part entry of its pin
// names (0 none) and the gate entry of its merged package (-1 none), which
// GatePinAdd would find by the number: every pin asks, and so it is kept
// with what the lookup reads anyway.
struct CompPins {
  int number = 0;
  int symbol = 0;
  int gate = -1;
};
// name's key: NameIndex::Key of it.
CompPins CompPinsOf(const netlist::NameKey &name);
// Starts moving where CompPinsOf looks name up into the cache, for a lookup
// a little later: a hint that changes nothing.
void PrefetchComp(const netlist::NameKey &name);
// The table CompPinsOf looks names up in, for a caller that prefetches for
// every pin and keeps it at hand (it stays where it is for the run).
const netlist::NameIndex &ComponentNames();
// CompPinsOf for a pin carried out a little later: where name's numbers
// are kept (null when it is not defined), on their way into the cache. Good
// while no component is defined.
const CompPins *CompPinsFor(const netlist::NameKey &name);
// The number of pinName among the pins of part entry symbol (as by
// FindSymPin without create on that entry's part); 0 when unknown.
int SymPinNumber(int symbol, const char *pinName);

// Gives the component of reference designator name the part entry symbol
// (nothing when there is no such component).
void CompSetSymbol(const char *name, int symbol);
// The part whose pin names serve the component name; empty when the
// component is not defined or has none.
std::string CompSymbol(const char *name);
// Pin names of parts, numbered 1, 2, ... per part in the order they first
// appear. With create: registers pinName for part and gives the part's
// entry number. Without: the pin's number, 0 when the part or the pin is
// unknown. counter goes to the debug trace alone.
int FindSymPin(const char *part, const char *pinName, int counter, bool create);

// 1 when the pin of component comp is to be written, 0 when it was written
// before for this merged component. A pin is named by pinName, or, when
// that is null, by its number; named and numbered pins never stand for one
// another.
int GatePinAdd(int comp, int32_t pinNumber, const char *pinName);
// GatePinAdd of the component comp, as a lookup of its name gave it: a
// component of no merged package, as most are, takes every pin, without a
// call.
int GatePinAddToGate(int gate, int32_t pinNumber, const char *pinName);
inline int GatePinAdd(const CompPins &comp, int32_t pinNumber, const char *pinName) {
  return comp.gate < 0 ? 1 : GatePinAddToGate(comp.gate, pinNumber, pinName);
}

// The names under which components 1 to ComponentCount() are written:
// element n-1 holds component n's name and part.
std::vector<std::pair<std::string, std::string>> ComponentList();
// Writes every component record, each after its two name records.
void writeComps();

} // namespace futurenet
