// A fresh board for store tests: the throwing fatal sink, one initialised
// database context, and every context closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "boarddb/database.h"
#include "boarddb/db.h"
#include "boarddb/error.h"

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
    previous_ = kv::SetFatalSink(&kv::ThrowingFatalSink);
    closeAllBoards();
    CreateDatabase("test.vek");
  }
  void TearDown() override {
    closeAllBoards();
    kv::SetFatalSink(previous_);
  }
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
  kv::FatalSink previous_ = nullptr;
};
