// Colours (find, delete, sort, defaults) and notes.
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boarddb/services/args.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/note.h"

namespace {

// Tests the colour table and the list of notes through their public calls, with records built by
// small helpers. A colour is found by its class, sub-kind and layer together, and its value serves
// as a label that shows where each record went after a delete or a sort. Both stores number their
// records from 1 and keep the count in the board header, so the tests read the header to see what
// was added or removed. Calls that must fail run inside fatalCode, which yields the error code to
// compare.
Color color(uint8_t cls, uint8_t sub, uint8_t layer, uint32_t value = 0) {
  Color c{};
  c.cls = cls, c.subKind = sub, c.L = layer, c.Value = value;
  return c;
}

class Colours : public Board {
protected:
  int16_t add(const Color &c) {
    int16_t i = DbColorCreate();
    DbColorPut(i, &c);
    return i;
  }
  Color at(int16_t i) {
    Color c;
    DbColorGet(i, &c);
    return c;
  }
  // Sets the colour count DbInit sizes the table from.
  void initWithRoom(int16_t colours) {
    // The count serves here as a size request: after DbInit the table is empty again, and the
    // first add() gets index 1.
    Db h = header();
    h.colorCount = colours;
    DbPut(&h);
    DbInit();
  }
};

// The key 6/2/3 is stored at 2 and at 5, and the higher index wins. Once record 5 is given the key
// 7/0/1, the same search falls back to 2, which shows that a put takes the record out of its old
// key as well as adding it to the new one.
TEST_F(Colours, FindGivesTheHighestIndexOfTheKey) {
  initWithRoom(10);
  add(color(4, 0, 1, 10));
  add(color(6, 2, 3, 20)); // 2
  add(color(6, 2, 4, 30));
  add(color(6, 3, 3, 40));
  add(color(6, 2, 3, 50)); // 5
  EXPECT_EQ(DbColorFind(ptrOf(color(6, 2, 3))), 5);
  EXPECT_EQ(DbColorFind(ptrOf(color(4, 0, 1, 999))), 1) << "the value is no key";
  EXPECT_EQ(DbColorFind(ptrOf(color(7, 0, 1))), 0);
  // A Put that changes the key moves the colour between keys.
  Color c = color(7, 0, 1);
  DbColorPut(5, &c);
  EXPECT_EQ(DbColorFind(ptrOf(color(6, 2, 3))), 2);
  EXPECT_EQ(DbColorFind(&c), 5);
}

TEST_F(Colours, DeleteMovesTheLastIntoTheGap) {
  initWithRoom(10);
  for (uint8_t i = 1; i <= 5; ++i)
    add(color(1, 0, i, i));
  // Record 5 moves into slot 2, so the values read 1, 5, 3, 4. Indexes held by a caller across a
  // delete may thus name another colour. Deleting the last record, as done further down with 4,
  // moves nothing.
  kv::DbColorDelete(2);
  EXPECT_EQ(header().colorCount, 4);
  const uint32_t values[] = {1, 5, 3, 4};
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(at(i).Value, values[i - 1]) << i;
  EXPECT_EQ(DbColorFind(ptrOf(color(1, 0, 5))), 2);
  EXPECT_EQ(DbColorFind(ptrOf(color(1, 0, 2))), 0);
  kv::DbColorDelete(4);
  EXPECT_EQ(header().colorCount, 3);
  EXPECT_EQ(DbColorFind(ptrOf(color(1, 0, 4))), 0);
}

// The order is class, then sub-kind, then layer with 255 before 0. Of the class 6 records, 6/0/30
// comes first, then both 6/1/255, then 6/1/0 and 6/1/3.
TEST_F(Colours, SortPutsLayer255FirstAndKeepsEqualKeysInOrder) {
  initWithRoom(10);
  const Color given[] = {color(6, 1, 3, 1),   color(6, 1, 255, 2), color(2, 0, 0, 3),
                         color(6, 0, 30, 4),  color(6, 1, 0, 5),   color(1, 0, 255, 6),
                         color(6, 1, 255, 7), color(1, 0, 2, 8)};
  for (const Color &c : given)
    add(c);
  kv::DbColorSort();
  // 6/1/255 twice: equal keys stay in the order they had.
  const uint32_t order[] = {6, 8, 3, 4, 2, 7, 5, 1};
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(at(i).Value, order[i - 1]) << i;
  EXPECT_EQ(DbColorFind(ptrOf(color(6, 1, 255))), 6) << "the index follows the sort";
  EXPECT_EQ(DbColorFind(ptrOf(color(6, 1, 3))), 8);
  // Equal keys are an expectation failure: fatal only in debug mode.
  uint8_t debug = DebugEnabled;
  // The two 6/1/255 records are still in the table, so sorting again meets equal keys. The old
  // debug setting is put back because it is global and would reach later tests.
  DebugEnabled = 1;
  EXPECT_EQ(fatalCode([] { kv::DbColorSort(); }), 5232071);
  DebugEnabled = debug;
}

TEST_F(Colours, SortOfAManyColourTableIsQuick) {
  initWithRoom(0);
  // Reverse order, distinct keys: a quadratic sort would take long here.
  for (int cls = 11; cls >= 0; --cls)
    for (int sub = 99; sub >= 0; --sub)
      for (int l = 24; l >= 0; --l)
        add(color(uint8_t(cls), uint8_t(sub), uint8_t(l == 24 ? 255 : l)));
  const int16_t n = header().colorCount;
  // 12 classes of 100 sub-kinds with 25 layers each make 30000, which still fits the 16-bit index.
  ASSERT_EQ(n, 30000);
  kv::DbColorSort();
  EXPECT_EQ(header().colorCount, n) << "the table had room: no defaults";
  Color first = at(1), second = at(2), last = at(n);
  EXPECT_EQ(first.L, 255);
  EXPECT_EQ(second.L, 0);
  EXPECT_EQ(last.cls, 11);
  EXPECT_EQ(last.L, 23);
}

// Slots count from 0 and indexes from 1, so the colour of layer 15 stands at index 16.
TEST_F(Colours, DefaultsGiveEachLayerSlotOne) {
  initWithRoom(0);
  kv::DbColorDefaults();
  ASSERT_EQ(header().colorCount, 27) << "slots 0 to 26";
  struct Case {
    int16_t index;
    uint8_t layer;
    uint32_t value;
  } cases[] = {{.index = 1, .layer = 0, .value = 4259839},
               {.index = 2, .layer = 1, .value = 16711680},
               {.index = 16, .layer = 15, .value = 16711935},
               {.index = 17, .layer = 16, .value = 4026531840u},
               {.index = 27, .layer = 26, .value = 4026531840u}};
  for (const auto &c : cases) {
    Color got = at(c.index);
    EXPECT_EQ(got.cls, kv::COLOR_DEFAULT);
    EXPECT_EQ(got.L, c.layer);
    EXPECT_EQ(got.Value, c.value) << c.index;
  }
}

TEST_F(Colours, SortOfATableThatNeverHadRoomAddsTheDefaults) {
  initWithRoom(0);
  kv::DbColorSort();
  EXPECT_EQ(header().colorCount, 27);
  closeAllBoards();
  CreateDatabase("roomy.vek");
  initWithRoom(4);
  kv::DbColorSort();
  EXPECT_EQ(header().colorCount, 0) << "room but no colours: nothing to add";
}

// The table has room for two colours but holds one, and index 2 is refused: the bound is the
// count, not the room.
TEST_F(Colours, IndexChecksAndNoBoard) {
  initWithRoom(2);
  add(color(1, 0, 0));
  Color c{};
  EXPECT_EQ(fatalCode([&] { DbColorGet(0, &c); }), 5232040);
  EXPECT_EQ(fatalCode([&] { DbColorGet(2, &c); }), 5232040);
  EXPECT_EQ(fatalCode([&] { DbColorPut(2, &c); }), 5232042);
  EXPECT_EQ(fatalCode([&] { kv::DbColorDelete(2); }), 5232037);
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { DbColorCreate(); }), 5232115);
  EXPECT_EQ(fatalCode([&] { DbColorFind(&c); }), 5232121);
  EXPECT_EQ(fatalCode([] { kv::DbColorSort(); }), 5232126);
}

using Notes = Board;

TEST_F(Notes, NumberedInCreationOrder) {
  init(2);
  // 255 characters is the longest note, and with the closing zero it just fills the 256 bytes of
  // buf.
  const std::string longest(255, 'n');
  EXPECT_EQ(NoteCreate("CheckSum 1234"), 1);
  EXPECT_EQ(NoteCreate(""), 2);
  EXPECT_EQ(NoteCreate(longest.c_str()), 3);
  EXPECT_EQ(header().noteCount, 3);
  EXPECT_EQ(header().changed, 1);
  char buf[256];
  const std::string want[] = {"CheckSum 1234", "", longest};
  // Out of order too: every note is reached whatever was read before.
  for (int16_t n : {3, 1, 2, 3, 2}) {
    NoteGet(n, buf);
    EXPECT_EQ(std::string(buf), want[n - 1]) << n;
  }
  const std::string tooLong(256, 'n');
  EXPECT_EQ(fatalCode([&] { NoteCreate(tooLong.c_str()); }), 5246010);
  EXPECT_EQ(fatalCode([&] { NoteGet(0, buf); }), 5246040);
  EXPECT_EQ(fatalCode([&] { NoteGet(4, buf); }), 5246040);
  EXPECT_EQ(header().noteCount, 3);
  // A header that claims more notes than the list holds.
  Db h = header();
  // Two separate checks are told apart here. Note 4 passes the header's count of 5 but is missing
  // from the list of 3, giving 5246073, while note 6 already fails against the header, giving
  // 5246040.
  h.noteCount = 5;
  DbPut(&h);
  EXPECT_EQ(fatalCode([&] { NoteGet(4, buf); }), 5246073);
  EXPECT_EQ(fatalCode([&] { NoteGet(6, buf); }), 5246040);
}

TEST_F(Notes, DefaultTextAndNoBoard) {
  Note n;
  DbDefault(KIND_NOTE, &n, 7);
  EXPECT_STREQ(n.text, "Note 7");
  DbDefault(KIND_NOTE, &n, 1234);
  EXPECT_STREQ(n.text, "Note 1234");
  closeAllBoards();
  char buf[256];
  EXPECT_EQ(fatalCode([] { NoteCreate("x"); }), 5246204);
  EXPECT_EQ(fatalCode([&] { NoteGet(1, buf); }), 5246211);
}

} // namespace
