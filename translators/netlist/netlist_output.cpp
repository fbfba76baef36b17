// The netlist file of a netlist extractor.
#include "translators/netlist/netlist_output.h"

#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/services/log.h"
#include "boarddb/services/mem.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/files/recfile.h"
#include "boarddb/core/records.h"
#include "translators/netlist/netlist_lexer.h"

namespace netlist {
namespace {

void *g_record = nullptr; // the scratch record every record passes through

// The limit is tested before the count grows: from kNumberMax - 1 the call returns kNumberMax, the
// last number given, and the next call is fatal with message TooMany.
template <uint16_t TooMany> int nextNumber(int &count) {
  if (count >= kNumberMax) {
    char text[512];
    kv::MsgFormat<TooMany>(text, sizeof text, kNumberMax);
    NetlistFatal(text);
  }
  return ++count;
}

} // namespace

// Allocates the record that the other writers fill, so it comes before them; a failed open frees
// it again, and EndNetlist belongs only after a true return.
bool BeginNetlist(const char *name) {
  g_record = MemAllocUnion();
  if (DbOpenFile(name, "w") != 1) {
    LogStrStr("Error Opening file:", name);
    MemFreeUnion(g_record);
    g_record = nullptr;
    return false;
  }
  DbWrite(KIND_HEADER, g_record);
  // Clears whatever the header left in the shared record, so that the KIND_DB record goes out as
  // zeros.
  std::memset(g_record, 0, kv::kScratchRecordSize);
  DbWrite(KIND_DB, g_record);
  return true;
}

// The writer only reads a name record; its interface takes every record alike.
void WriteName(const char *text) { DbWrite(KIND_NAME, const_cast<char *>(text)); }

void WriteComponent(int n) {
  DbDefault(KIND_COMP, g_record, int16_t(n));
  DbWrite(KIND_COMP, g_record);
}

int NextCompNumber(int &count) { return nextNumber<10251>(count); }
int NextNetNumber(int &count) { return nextNumber<10252>(count); }

void WriteNet(int n) {
  DbDefault(KIND_NET, g_record, int16_t(n));
  Net *net = static_cast<Net *>(g_record);
  // Set after DbDefault, so that these zeros replace any widths it filled in.
  net->minWidth = net->W = net->maxWidth = 0;
  DbWrite(KIND_NET, g_record);
}

void WritePinRef(int comp, int net) {
  DbDefault(KIND_CONN, g_record, 0);
  Conn *pin = static_cast<Conn *>(g_record);
  pin->compA = int16_t(comp);
  // The record carries this mark and no pin name of its own.
  pin->pinA = PIN_BY_NAME;
  pin->net = int16_t(net);
  pin->corners = 0;
  DbWrite(KIND_CONN, g_record);
}

bool EndNetlist(const char *name) {
  DbWrite(KIND_EOF, g_record);
  // Freed before the close is checked, so a failed close leaks nothing.
  MemFreeUnion(g_record);
  g_record = nullptr;
  if (DbCloseFile("w") == 1) return true;
  LogStrStr("Error writing to file:", name);
  return false;
}

} // namespace netlist
