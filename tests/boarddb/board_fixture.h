// A fresh board for store tests: the throwing fatal sink, one initialised
// database context, and every context closed afterwards; and what many of
// them build on it: a corner's info word and a placed component.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"
#include "tests/testutil.h"

// Closes every open context.
inline void closeAllBoards() {
  while (kv::CurrentDb())
    kv::DbClose();
}

// The fatal code that f ends in, or 0 when it returns.
template <class F> int32_t fatalCode(F &&f) {
  try {
    f();
  } catch (const kv::FatalException &e) {
    return e.code;
  }
  return 0;
}

// A corner's info word: the layer and width of the piece that leaves the
// corner, the via at it, and further bits (CORNER_LOCKED, ...).
inline uint32_t cornerInfo(int layer, int via, int width, uint32_t bits = 0) {
  return uint32_t(layer) << CORNER_LAYER_SHIFT | uint32_t(via) << CORNER_VIA_SHIFT |
         uint32_t(width) | bits;
}

// The address of a temporary, for calls that take a record pointer:
// DbColorFind(ptrOf(color(...))).
template <class T> const T *ptrOf(const T &v) { return &v; }

class Board : public ::testing::Test {
protected:
  void SetUp() override {
    closeAllBoards();
    CreateDatabase("test.vek");
  }
  void TearDown() override { closeAllBoards(); }
  // Sets header counts before DbInit, then builds the tables.
  void init(int16_t layers = 26, int16_t vias = 1) {
    Db h;
    DbGet(&h);
    h.layerCount = layers;
    h.viaCount = vias;
    DbPut(&h);
    DbInit();
  }
  Db header() {
    Db h;
    DbGet(&h);
    return h;
  }
  // A new component of footprint sym (0 for none) placed at (x, y) and
  // turned by rotation; unnamed when name is empty.
  int16_t component(int16_t sym, int32_t x, int32_t y, int16_t rotation = 0,
                    const char *name = "") {
    int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    if (*name) comp.name = NameCreate(name);
    comp.footprint = sym;
    comp.x = x, comp.y = y, comp.rotation = rotation;
    CompPut(c, &comp);
    return c;
  }
  testutil::SinkGuard sink_;
};
