// Database contexts: every board in memory is one context, and exactly one
// is current. This module owns the list of contexts, the current one, and
// the Database struct that holds each board's header, bulk-mode flag and
// the state of every record store.
//
// Each store keeps its state in a struct of its own (boarddb/*_state.h)
// embedded here, so stores built apart rarely touch the same lines. Closing
// a context destroys its Database, which releases everything the board used
// in one step.
#pragma once

#include <cstdint>
#include <string>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

#ifdef KORVEL_BOARDDB_INTERNAL
#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/name_state.h"
#include "boarddb/stores/attr_state.h"
#include "boarddb/stores/color_state.h"
#include "boarddb/stores/comp_state.h"
#include "boarddb/stores/conn_state.h"
#include "boarddb/stores/lev_state.h"
#include "boarddb/stores/marker_state.h"
#include "boarddb/stores/net_state.h"
#include "boarddb/stores/note_state.h"
#include "boarddb/stores/obs_state.h"
#include "boarddb/stores/pack_state.h"
#include "boarddb/stores/strat_state.h"
#include "boarddb/stores/sym_state.h"
#include "boarddb/stores/text_state.h"
#include "boarddb/stores/thru_state.h"

namespace kv {

struct Database {
  int16_t id = 0;   // the number of the context's heap; names it for DbSelect
  std::string name; // as given to CreateDatabase
  Db hdr{};         // the board header
  // While set, the stores' Put functions store records as given, without
  // their per-record checks and derived values.
  bool bulk = false;
  int64_t created = 0; // seconds
  // Unique in the process: unlike the id (a heap number) and the address,
  // never given to a later context, so state kept for one board can tell
  // that it belongs to no board that is open.
  uint64_t serial = 0;
  AltState alt;

  // The record stores, in the order DbInit builds them.
  NameStore names;
  AttrStore attrs;
  StratStore strat;
  NoteStore notes;
  LevStore lev;
  ThruStore thru;
  PackStore pack;
  SymStore sym;
  CompStore comp;
  NetStore net;
  ConnStore conn;
  ObsStore obs;
  TextStore text;
  ColorStore color;
  MarkerStore markers;
};

// The current context, or null. Every store call asks for it, so it is
// read inline; only CreateDatabase, DbSelect and DbClose change it.
extern Database *g_currentDb;
inline Database *CurrentDb() { return g_currentDb; }

// The fatal error code (no detail) of a call that needs a current context.
[[noreturn]] void NoCurrentDb(int32_t code);

// The current context; without one, fatal error code (no detail).
inline Database &RequireDb(int32_t code) {
  if (!g_currentDb) NoCurrentDb(code);
  return *g_currentDb;
}

// Bulk mode of the current context (off without one).
bool DbBulk();
void DbSetBulk(bool on);

// Closes the current context: frees its tables, releases its heap, unlinks
// it and makes the newest remaining context current. Nothing happens
// without a current context.
void DbClose();
inline void DbDiscard() { DbClose(); }

// The id of the current context; fatal 5200303 without one.
int16_t DbCurrent();

// Makes the context with id current; fatal 5200306 when none has it.
void DbSelect(int16_t id);

// The id of the newest context whose name equals name ignoring case; 0 when
// none.
int16_t DbFindByName(const char *name);

// Clears the initialised flag and forgets every store's tables.
void DbFreeTables();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL

extern "C" {
// Creates a context with the default header, makes it current and puts it
// at the head of the list; its tables exist after DbInit. Returns 1.
KV_API int16_t CreateDatabase(const char *name);
}
