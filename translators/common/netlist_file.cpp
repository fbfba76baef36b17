// The netlist file writer of the translators.
#include "translators/common/netlist_file.h"

#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/records.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/log.h"
#include "boarddb/services/mem.h"

namespace tr {
namespace {

void *g_record = nullptr; // the scratch record every other record passes through
// The pin reference: its fields but three are the same for every pin, so it
// is set up once per file instead of clearing a whole connection per pin.
std::unique_ptr<Conn> g_pin;

} // namespace

bool BeginNetlist(const char *name) {
  g_record = MemAllocUnion();
  if (DbOpenFile(name, "w") != 1) {
    LogStrStr("Error Opening file:", name);
    MemFreeUnion(g_record);
    g_record = nullptr;
    return false;
  }
  DbWrite(KIND_HEADER, g_record);
  std::memset(g_record, 0, kv::kScratchRecordSize);
  DbWrite(KIND_DB, g_record);
  if (!g_pin) g_pin = std::make_unique<Conn>();
  DbDefault(KIND_CONN, g_pin.get(), 0);
  g_pin->pinA = PIN_BY_NAME;
  g_pin->corners = 0;
  return true;
}

// The writer only reads a name record; its interface takes every record alike.
void WriteName(const char *text) { DbWrite(KIND_NAME, const_cast<char *>(text)); }

void WriteName(std::string_view text) { DbWriteText(KIND_NAME, text.data(), text.size()); }

void WriteNameUpper(std::string_view text) {
  DbWriteTextUpper(KIND_NAME, text.data(), text.size());
}

void WriteComponent(int n) {
  DbDefault(KIND_COMP, g_record, int16_t(n));
  DbWrite(KIND_COMP, g_record);
}

void WriteNet(int n) {
  DbDefault(KIND_NET, g_record, int16_t(n));
  Net *net = static_cast<Net *>(g_record);
  net->minWidth = net->W = net->maxWidth = 0;
  DbWrite(KIND_NET, g_record);
}

void WritePinRef(int comp, int net) {
  g_pin->compA = int16_t(comp);
  g_pin->net = int16_t(net);
  DbWrite(KIND_CONN, g_pin.get());
}

void *NetlistRecord() { return g_record; }

void WriteRecord(int16_t kind, const void *record) { DbWrite(kind, const_cast<void *>(record)); }

bool EndNetlist(const char *name) {
  DbWrite(KIND_EOF, g_record);
  MemFreeUnion(g_record);
  g_record = nullptr;
  if (DbCloseFile("w") == 1) return true;
  LogStrStr("Error writing to file:", name);
  return false;
}

} // namespace tr
