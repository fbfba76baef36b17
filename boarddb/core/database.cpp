// The list of database contexts and the current one.
#include <algorithm>
#include <ctime>
#include <list>
#include <memory>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/first_index.h"
#include "boarddb/reconnect/chain.h"
#include "boarddb/services/error.h"
#include "boarddb/services/heap.h"
#include "platform/clock.h"
#include "platform/memory.h"

namespace kv {
namespace {

// Newest first.
std::list<std::unique_ptr<Database>> g_contexts;
uint64_t g_lastSerial = 0;

} // namespace

Database *g_currentDb = nullptr;

void NoCurrentDb(int32_t code) { ComErrVoid(code); }

bool DbBulk() { return g_currentDb && g_currentDb->bulk; }
void DbSetBulk(bool on) {
  if (g_currentDb) g_currentDb->bulk = on;
}

void DbFreeTables() {
  Database &db = RequireDb(5200024);
  db.hdr.initialised = 0;
  db.names = NameStore{};
  db.notes = NoteStore{};
  db.lev = LevStore{};
  db.thru = ThruStore{};
  db.pack = PackStore{};
  db.sym = SymStore{};
  db.comp = CompStore{};
  db.net = NetStore{};
  db.conn = ConnStore{};
  db.obs = ObsStore{};
  db.text = TextStore{};
  db.color = ColorStore{};
  db.markers = MarkerStore{};
  db.strat = StratStore{};
}

void DbClose() {
  auto it = std::find_if(g_contexts.begin(), g_contexts.end(),
                         [](const auto &c) { return c.get() == g_currentDb; });
  if (!g_currentDb || it == g_contexts.end()) return;
  DbFreeTables();
  // Pieces collected from this board and never rebuilt would otherwise be
  // handed to the next board's rebuild.
  ReconnForget(g_currentDb->serial);
  HeapDeassign(g_currentDb->id);
  g_contexts.erase(it);
  g_currentDb = g_contexts.empty() ? nullptr : g_contexts.front().get();
}

int16_t DbCurrent() { return RequireDb(5200303).id; }

void DbSelect(int16_t id) {
  for (auto &c : g_contexts)
    if (c->id == id) {
      g_currentDb = c.get();
      return;
    }
  ComErrInt(5200306, id);
}

int16_t DbFindByName(const char *name) {
  std::string want = FoldCase(name ? name : "");
  for (auto &c : g_contexts)
    if (FoldCase(c->name) == want) return c->id;
  return 0;
}

} // namespace kv

extern "C" int16_t CreateDatabase(const char *name) {
  using namespace kv;
  // A board's tables are large and short-lived: what one board frees is
  // what the next one takes.
  platform::KeepFreedMemory();
  auto db = std::make_unique<Database>();
  // The context is named by its own heap, which it holds until it closes.
  db->id = int16_t(HeapAssignAny(5200005));
  db->name = std::string(name ? name : "").substr(0, 512);
  DefaultDb(db->hdr);
  db->created = int64_t(platform::Now());
  db->serial = ++g_lastSerial;
  g_currentDb = db.get();
  g_contexts.push_front(std::move(db));
  return 1;
}
