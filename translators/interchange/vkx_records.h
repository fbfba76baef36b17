// The elements of the VKX records: one table per record kind that the
// interchange reader and writer both walk, so the two cannot disagree on an
// element's keyword, the field it carries, when it is written or what values
// are taken back.
//
// A table covers the elements that map a value onto a field: numbers with
// their value rules, booleans and presence flags, names, coordinates, the
// words of a type. What needs the board itself is the programs' own: how a
// record opens (its number and name), lookups of references by name, pads,
// pins and corners. Where such an element stands in a record, the table has
// a placeholder (a Custom element) so the order of the elements stays here.
//
// The writer writes a record's elements in table order through the
// library's output primitives; the reader hands each element it meets to
// ReadElement, which finds it in the table by keyword. Both leave the
// record's opening and its closing parenthesis to the caller.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace xchg {

// The unset value of a coordinate or size.
inline constexpr int32_t kUnset = 2147483647;

// Elements whose reading and writing the programs do themselves.
enum class Custom : int {
  None = 0,
  DrillSizes,  // Header: one DrillSize element per drill size
  LayerMirror, // L: the mirror layer, by number (or by name under n)
  SymPads,     // SYM: the pad elements
  PackPins,    // Package: the pin elements
  CompSym,     // COMP: the footprint, by number or name
  CompCluster, // COMP: the cluster component
  CompPackage, // COMP: the package
  NetLayers,   // Net: the L elements of the layer mask
  Owner,       // Obs, Text: Sym or Comp
  ObsNet,      // Obs: NoNet, AnyNet, P or Net
  ObsCorners,  // Obs: the corner list
  ErrObject,   // Err: the two object kinds
};

// How the writer writes and what it counts.
struct WriteOptions {
  bool v = false;             // defaults too, and true booleans as On
  int32_t refX = 0, refY = 0; // board coordinates are written minus these
  int errors = 0;             // values written as the word Error
  bool clearances = true;     // a layer's clearances (the global layer has none)
  // Writes a custom element of rec; none writes nothing.
  void (*custom)(Custom what, const void *rec, WriteOptions &opt) = nullptr;
};

// What the reader's value rules depend on.
struct ReadContext {
  int16_t version = 0; // the file's Version: below 3300 rotations are degrees
  int16_t layerCount = 0;
};

// What ReadElement made of the current element.
enum class ReadResult {
  Unknown, // the table has no element of this keyword
  Read,    // read (values that broke their rules were warned about)
  Custom,  // a custom element's keyword: the caller reads it (custom says which)
};

// Writes the table's elements of a record. Every kind of the table has its
// overload.
void WriteElements(const Db &rec, WriteOptions &opt);
void WriteElements(const Lev &rec, WriteOptions &opt);
void WriteElements(const Thru &rec, WriteOptions &opt);
void WriteElements(const SymHeader &rec, WriteOptions &opt);
void WriteElements(const PackHeader &rec, WriteOptions &opt);
void WriteElements(const Comp &rec, WriteOptions &opt);
void WriteElements(const Net &rec, WriteOptions &opt);
void WriteElements(const Obs &rec, WriteOptions &opt);
void WriteElements(const Text &rec, WriteOptions &opt);
void WriteElements(const Error &rec, WriteOptions &opt);
void WriteElements(const Rpt &rec, WriteOptions &opt);
void WriteElements(const PinMap &rec, WriteOptions &opt);
void WriteElements(const Ps &rec, WriteOptions &opt);
void WriteElements(const App &rec, WriteOptions &opt);
// The inside of a colour record's class element (the class word is the
// caller's: ColorClassWord).
void WriteElements(const Color &rec, WriteOptions &opt);
// The inside of a padstack's pad element (its layer number is the caller's).
void WriteElements(const PadShape &rec, WriteOptions &opt);

// The elements inside a pass or a layer element of a strategy (the element's
// keyword and number are the caller's).
struct SfPass {
  Sf &rec;
  int index; // 0 to 4
};
struct SfLayer {
  Sf &rec;
  int index; // 1 to 30
};
struct PsPass {
  Ps &rec;
  int index; // 0 to 11
};
void WriteElements(const SfPass &part, WriteOptions &opt);
void WriteElements(const SfLayer &part, WriteOptions &opt);
void WriteElements(const PsPass &part, WriteOptions &opt);

// The current token opens an element of a record (a keyword, or a
// coordinate for a record that has a position). Reads it into rec when the
// table has it. Read and Unknown leave the current token inside the element
// or at its closing parenthesis, so the caller skips the rest with LexSkip.
// Custom leaves the element's opening token current, for the caller to read
// the element as its own; custom, when given, says which one it is.
ReadResult ReadElement(Db &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Lev &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Thru &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(SymHeader &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(PackHeader &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Comp &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Net &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Obs &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Text &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Error &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Rpt &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(PinMap &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Ps &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(App &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(Color &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(PadShape &rec, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(SfPass part, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(SfLayer part, const ReadContext &ctx, Custom *custom = nullptr);
ReadResult ReadElement(PsPass part, const ReadContext &ctx, Custom *custom = nullptr);

// The colour class of a class element's keyword code, -1 for none; the
// word the writer opens a class element with (lower case, a blank after),
// null for a class it cannot name.
int ColorClassOf(int code);
const char *ColorClassWord(int cls);

// One element of a table, for the tests that check the tables themselves.
struct ElementInfo {
  int code;         // keyword code; -1 for a position (a bare coordinate)
  const char *word; // as the writer writes it
};
// Calls each for every element of the table of rec's kind, in order.
template <class R> void ListElements(void (*each)(const ElementInfo &, void *), void *data);

} // namespace xchg
