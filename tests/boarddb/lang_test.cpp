// The control-file reader against hand-made control files: lookups across
// page boundaries, limits, the cache, unknown ids and corrupt files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boarddb/core/codec.h"
#include "boarddb/services/args.h"
#include "boarddb/services/ctlformat.h"
#include "boarddb/services/lang.h"
#include "tests/testutil.h"

namespace {

// One text of a page. The defaults give a well-formed entry; an override changes only what the
// entry table claims or where the bytes go, so claim and content can disagree.
struct Entry {
  uint16_t id;
  std::string text;
  int offset = -1; // -1: placed after the previous text
  int length = -1; // -1: the text's length
};
// highest goes into the file's directory and is not checked against the entries. entryWord is an
// int so that -1 can mean "derive it" while 65535 remains a value a test can ask for.
struct PageSpec {
  uint16_t highest;
  std::vector<Entry> entries;
  int entryWord = -1; // -1: entries - 1
  uint16_t magic = ctl::kMagic;
};

// Lays the pages out as the control file does; the overrides make it corrupt.
std::string controlFile(const std::vector<PageSpec> &pages, int count = -1,
                        uint16_t magic = ctl::kMagic) {
  // One page more than the specs, because the directory fills the first: text page k starts at (k
  // + 1) * kPageSize. Whatever is not written below stays zero.
  std::vector<uint8_t> b((pages.size() + 1) * ctl::kPageSize, 0);
  codec::PutU16(&b[0], magic);
  // A count override changes this word alone. With 255 the file still holds only the pages given.
  codec::PutU16(&b[2], uint16_t(count < 0 ? int(pages.size()) : count));
  for (size_t k = 0; k < pages.size(); ++k) {
    const PageSpec &p = pages[k];
    codec::PutU16(&b[4 + 2 * k], p.highest);
    uint8_t *page = &b[(k + 1) * ctl::kPageSize];
    codec::PutU16(page, p.magic);
    // The word holds the number of entries less one, so two entries store 1. A page without
    // entries would store 65535, as -1 wraps.
    codec::PutU16(page + 2, uint16_t(p.entryWord < 0 ? int(p.entries.size()) - 1 : p.entryWord));
    // Texts start right behind the entry table and follow each other without gaps. Offsets count
    // from the start of the page, not of the file.
    size_t at = ctl::kPageHeader + ctl::kEntrySize * p.entries.size();
    for (size_t i = 0; i < p.entries.size(); ++i) {
      const Entry &e = p.entries[i];
      size_t off = e.offset < 0 ? at : size_t(e.offset);
      uint8_t *w = page + ctl::kPageHeader + ctl::kEntrySize * i;
      codec::PutU16(w, e.id);
      codec::PutU16(w + 2, uint16_t(off));
      codec::PutU16(w + 4, uint16_t(e.length < 0 ? int(e.text.size()) : e.length));
      // The second condition drops the bytes that would run past the page, so a bad offset cannot
      // spill into the next page or beyond the vector. Scramble gets the position within the text,
      // which restarts at 0 for each entry.
      for (size_t j = 0; j < e.text.size() && off + j < ctl::kPageSize; ++j)
        page[off + j] = ctl::Scramble(uint8_t(e.text[j]), j);
      // A text with a forced offset takes no room in the sequence; the next one lands where this
      // one would have been.
      if (e.offset < 0) at += e.text.size();
    }
  }
  // Built from the iterators because the bytes contain zeros, at which a C string would end.
  return std::string(b.begin(), b.end());
}

// Two pages: ids 10 and 100 on the first, 200 and 300 on the second.
std::vector<PageSpec> twoPages() {
  // Ids 101 to 199 fall into the second page's range but have no entry, which gives lookups that
  // must search a page and miss. The 400-byte text is longer than the usual limit of 255.
  return {{100, {{10, "ten"}, {100, "hundred %d"}}},
          {300, {{200, std::string(400, 'x')}, {300, "three hundred"}}}};
}

// Writes one control file and keeps the reader closed before and after its use. The reader's state
// lives outside this object, so two Catalogues must not overlap. path is initialized from t and
// has to stay declared after it.
struct Catalogue {
  testutil::TempDir t;
  testutil::SinkGuard sink;
  std::string path = t / "korvel.ctl";
  explicit Catalogue(const std::string &bytes) {
    testutil::writeFile(path, bytes);
    // Drops what an earlier test left open, so that no lookup is answered from its file.
    kv::LangClose();
  }
  // Runs before the members are destroyed, so the reader lets go of the file while its folder
  // still exists.
  ~Catalogue() { kv::LangClose(); }
  // Kept out of the constructor so that a test can catch a fatal error from LangInit or check its
  // result.
  int init() { return LangInit(path.c_str()); }
};

// Looks a text up in a buffer of limit + 1 bytes, the extra one for the terminating NUL. The '#'
// fill keeps a zeroed buffer from hiding a terminator that was not written.
std::string test(uint16_t id, size_t limit = 255, int *ok = nullptr) {
  std::vector<char> buf(limit + 1, '#');
  int r = LangTest(id, limit, buf.data());
  if (ok) *ok = r;
  return buf.data();
}

TEST(LangTest, LookupsAcrossPageBoundaries) {
  Catalogue c(controlFile(twoPages()));
  ASSERT_EQ(c.init(), 1);
  struct Case {
    uint16_t id;
    int found;
    std::string text;
  } cases[] = {
      {10, 1, "ten"},
      {100, 1, "hundred %d"}, // a page's highest id is on that page
      {101, 0, ""},
      {200, 1, std::string(255, 'x')},
      {300, 1, "three hundred"},
      {301, 0, ""}, // above the last page
      {0, 0, ""},
      {9, 0, ""},
      {65535, 0, ""},
  };
  for (const auto &k : cases) {
    // Starts at neither 0 nor 1, so a result that was not set fails the check.
    int ok = -1;
    EXPECT_EQ(test(k.id, 255, &ok), k.text) << k.id;
    EXPECT_EQ(ok, k.found) << k.id;
  }
  EXPECT_EQ(test(200, 400), std::string(400, 'x'));
  EXPECT_EQ(test(100, 4), "hund"); // cut to the limit
}

TEST(LangTest, IdAboveTheLastPageReadsNoPage) {
  Catalogue c(controlFile(twoPages()));
  ASSERT_EQ(c.init(), 1);
  EXPECT_EQ(test(10), "ten");      // page 1 in the buffer
  // Relies on the file being emptied in place while the reader has it open. From here on a page
  // read fails, which shows whether a lookup needed one.
  testutil::writeFile(c.path, ""); // the open file loses its pages
  int ok = -1;
  // 301 is above 300, the highest id in the directory. Had the lookup tried to read a page, it
  // would have ended in the fatal error seen below for 300.
  test(301, 255, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(test(100), "hundred %d"); // same page: no read
  auto e = testutil::catchFatal([] { test(300); });
  EXPECT_EQ(e.code, 38736); // page 2 cannot be read whole
}

TEST(LangTest, TextsFoundOnceServeEveryLimitUntilAnotherFileIsOpened) {
  // 10 and 74 share a place among the texts kept once found.
  std::vector<PageSpec> pages = twoPages();
  // Goes between 10 and 100 to keep the page's ids ascending.
  pages[0].entries.insert(pages[0].entries.begin() + 1, {74, "seventy-four"});
  Catalogue c(controlFile(pages));
  ASSERT_EQ(c.init(), 1);
  // The order of the cases matters. 10, 74, 10 makes the two displace each other; 200 is asked for
  // with 255 before 400, so a kept text that had been cut to the first limit would come back too
  // short.
  struct Case {
    uint16_t id;
    size_t limit;
    std::string text;
  } cases[] = {
      {10, 255, "ten"},
      {74, 255, "seventy-four"},
      {10, 255, "ten"},
      {10, 2, "te"},
      {10, 0, ""},
      {74, 7, "seventy"},
      {200, 255, std::string(255, 'x')},
      {200, 400, std::string(400, 'x')},
      {200, 3, "xxx"},
      {101, 255, ""},
  };
  for (const auto &k : cases)
    EXPECT_EQ(test(k.id, k.limit), k.text) << k.id << " " << k.limit;

  // Another file opened over this one answers with its own texts.
  testutil::TempDir other;
  const std::string path = other / "korvel.ctl";
  testutil::writeFile(path, controlFile({{100, {{10, "TEN"}, {74, "other"}}}}));
  // No LangClose comes before this call: LangInit itself has to discard the texts kept from the
  // first file.
  ASSERT_EQ(LangInit(path.c_str()), 1);
  EXPECT_EQ(test(10), "TEN");
  EXPECT_EQ(test(74), "other");
  int ok = -1;
  // 200 was found several times in the first file but is above this one's highest id, 100, so a
  // leftover text would show here.
  EXPECT_EQ(test(200, 255, &ok), "");
  EXPECT_EQ(ok, 0);
}

TEST(LangStr, UnknownIdWithAndWithoutDebug) {
  Catalogue c(controlFile(twoPages()));
  ASSERT_EQ(c.init(), 1);
  // DebugEnabled is shared by the whole program, so its value is put back after the two modes are
  // tried.
  uint8_t old = DebugEnabled;
  DebugEnabled = 1;
  EXPECT_STREQ(LangStr(150), "Msg #150 (undefined)");
  EXPECT_STREQ(LangStr(60000), "Msg #60000 (undefined)");
  DebugEnabled = 0;
  auto e = testutil::catchFatal([] { LangStr(150); });
  EXPECT_EQ(e.code, 38721);
  EXPECT_EQ(e.detail, "150");
  DebugEnabled = old;
  // The text has 400 bytes; LangStr cuts it to 255.
  EXPECT_EQ(std::string(LangStr(200)).size(), 255u);
  char buf[8];
  // A missing id has its own code here, 38720, where LangStr gives 38721. The limit of 7 leaves
  // the eighth byte for the NUL.
  e = testutil::catchFatal([&] { LangLoad(101, 7, buf); });
  EXPECT_EQ(e.code, 38720);
  EXPECT_EQ(e.detail, "101");
}

// LangStr hands out five buffers in turn: the first call takes one, the next four take others, the
// sixth comes back to it. A returned pointer therefore keeps its text for four more calls. The
// test does not depend on where the rotation stands when it starts.
TEST(LangStr, SixthCallReusesTheFirstBuffer) {
  Catalogue c(controlFile(twoPages()));
  ASSERT_EQ(c.init(), 1);
  const char *first = LangStr(10);
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(LangStr(300), first);
  EXPECT_EQ(LangStr(100), first);
  EXPECT_STREQ(first, "hundred %d");
}

TEST(LangCache, HitsAndTheEleventhMiss) {
  std::vector<Entry> entries;
  for (uint16_t id = 1; id <= 11; ++id)
    entries.push_back({id, "t" + std::to_string(id)});
  Catalogue c(controlFile({{11, entries}}));
  ASSERT_EQ(c.init(), 1);
  const char *one = LangCache(1);
  EXPECT_STREQ(one, "t1");
  EXPECT_EQ(LangCache(1), one); // a hit does not move the slot index
  std::vector<const char *> slots{one};
  for (uint16_t id = 2; id <= 10; ++id)
    slots.push_back(LangCache(id));
  // Checked only after all ten slots are filled, so a later miss that overwrote an earlier slot
  // would be seen. slots[i] belongs to id i + 1.
  for (size_t i = 0; i < slots.size(); ++i)
    EXPECT_STREQ(slots[i], ("t" + std::to_string(i + 1)).c_str());
  // The pointer stays the same while its text changes from "t1" to "t11": a caller may hold a
  // LangCache result only until ten other ids have missed.
  const char *eleven = LangCache(11);
  EXPECT_EQ(eleven, one); // the eleventh distinct id takes the first one's slot
  EXPECT_STREQ(one, "t11");
  auto e = testutil::catchFatal([] { LangCache(12); });
  EXPECT_EQ(e.code, 38725);
}

TEST(LangInit, MissingAndNeverRead) {
  testutil::SinkGuard sink;
  // There is no Catalogue here to reset the reader, and a file still open would answer the lookup
  // below.
  kv::LangClose();
  // A missing file is reported by the return value; only the first lookup after it is fatal.
  EXPECT_EQ(LangInit("/no/such/folder/korvel.ctl"), 0);
  auto e = testutil::catchFatal([] { test(1); });
  EXPECT_EQ(e.code, 38730);
  EXPECT_EQ(e.detail, "Cannot find KORVEL.CTL");
}

TEST(LangInit, CorruptControlFilesAreFatal) {
  std::vector<PageSpec> badMagic = twoPages();
  // The directory and the first page stay valid, so LangInit succeeds and the error appears when
  // id 300 makes the reader load the second page.
  badMagic[1].magic = 1;
  std::vector<PageSpec> outside = twoPages();
  outside[1].entries[1].offset = 500; // 13 bytes from 500 pass the page's end
  std::vector<PageSpec> longText = twoPages();
  longText[0].entries[0].length = 60000;
  std::vector<PageSpec> hugeCount = twoPages();
  hugeCount[0].entryWord = 65535; // entries past the page are not examined
  // An id of 0 marks the files that LangInit itself must refuse. The others open and fail, or
  // miss, at the lookup of id. In the cut directory, a count of 200 needs 4 + 2 * 200 = 404 bytes,
  // but the file has 100.
  struct Case {
    const char *name;
    std::string bytes;
    uint16_t id;  // asked for after a successful LangInit; 0: LangInit fails
    int32_t code; // 0: no fatal error
    std::string detail;
  } cases[] = {
      {.name = "directory magic",
       .bytes = controlFile(twoPages(), -1, 1),
       .id = 0,
       .code = 38711,
       .detail = "247"},
      {.name = "no text pages",
       .bytes = controlFile(twoPages(), 0),
       .id = 0,
       .code = 38712,
       .detail = "0"},
      {.name = "too many text pages",
       .bytes = controlFile(twoPages(), 255),
       .id = 0,
       .code = 38712,
       .detail = "255"},
      {.name = "directory cut short",
       .bytes = controlFile(twoPages()).substr(0, 3),
       .id = 0,
       .code = 38711,
       .detail = "247"},
      {.name = "directory longer than the file",
       .bytes = controlFile(twoPages(), 200).substr(0, 100),
       .id = 0,
       .code = 38711,
       .detail = "247"},
      {.name = "text page magic",
       .bytes = controlFile(badMagic),
       .id = 300,
       .code = 38735,
       .detail = "363"},
      {.name = "text outside its page",
       .bytes = controlFile(outside),
       .id = 300,
       .code = 38737,
       .detail = "300"},
      {.name = "length past the page",
       .bytes = controlFile(longText),
       .id = 10,
       .code = 38737,
       .detail = "10"},
      {.name = "entry word past the page",
       .bytes = controlFile(hugeCount),
       .id = 55,
       .code = 0,
       .detail = ""},
  };
  for (const auto &k : cases) {
    Catalogue c(k.bytes);
    if (k.id == 0) {
      auto e = testutil::catchFatal([&] { c.init(); });
      EXPECT_EQ(e.code, k.code) << k.name;
      EXPECT_EQ(e.detail, k.detail) << k.name;
      continue;
    }
    ASSERT_EQ(c.init(), 1) << k.name;
    if (k.code == 0) {
      // 55 lies in the first page's range without an entry, so the search runs on as far as the
      // entry word lets it. It must end as a plain miss and leave the page usable for id 10.
      int ok = -1;
      test(k.id, 255, &ok);
      EXPECT_EQ(ok, 0) << k.name;
      EXPECT_EQ(test(10), "ten") << k.name;
      continue;
    }
    auto e = testutil::catchFatal([&] { test(k.id); });
    EXPECT_EQ(e.code, k.code) << k.name;
    EXPECT_EQ(e.detail, k.detail) << k.name;
  }
}

} // namespace

namespace {

TEST(LangInit, TextsThatCannotServeAsFormatsAreFatal) {
  // 10115 is a message of the suite whose callers pass one text; 10 and 100
  // are ids the program does not know.
  auto withText = [](uint16_t id, const std::string &text) {
    // The text gets a third page of its own with highest id 20000, so the directory stays
    // ascending and id 10 remains available as a check that the file works.
    std::vector<PageSpec> pages = twoPages();
    pages.push_back({20000, {{id, text}}});
    return controlFile(pages);
  };
  // In the case across the cut, 254 x's put '%' at byte 254 and 's' at byte 255, so the 255 bytes
  // kept would end in a lone '%'. In the next case "%s" ends at byte 202 of 302 and survives
  // whole. The text with a NUL is given its length, 5, since the literal would otherwise stop at
  // the NUL.
  struct Case {
    const char *name;
    std::string bytes;
    std::string detail; // empty: LangInit succeeds
  } cases[] = {
      {"the callers' conversions", withText(10115, "Cannot open %s"), ""},
      {"more conversions than the callers pass", withText(10115, "%s%s"),
       "message 10115: text converts \"ss\" but the signature says \"s\""},
      {"fewer conversions than the callers pass", withText(10115, "Cannot open"),
       "message 10115: text converts \"-\" but the signature says \"s\""},
      {"%n in a known text", withText(10115, "%s%n"),
       "message 10115: conversion %n is not allowed"},
      {"an unknown id with conversions", withText(10200, "%d of %s"), ""},
      {"%n in an unknown id", withText(10200, "%n"), "message 10200: conversion %n is not allowed"},
      {"a conversion cut off", withText(10200, "100%"),
       "message 10200: a conversion cut off at the end of the text"},
      {"what follows a NUL never reaches a caller", withText(10115, std::string("%s\0%n", 5)), ""},
      {"a conversion across the cut of a long text", withText(10115, std::string(254, 'x') + "%s"),
       "message 10115: a conversion across byte 255, where the text is cut"},
      {"a long text whose conversions end before the cut",
       withText(10115, std::string(200, 'x') + "%s" + std::string(100, 'y')), ""},
      // A file not written by the catalogue compiler may hold its ids in any order.
      {"a known id after a higher one on its page",
       controlFile({{100, {{10, "ten"}}}, {20000, {{10200, "%d"}, {10115, "Cannot open %d"}}}}),
       "message 10115: text converts \"d\" but the signature says \"s\""},
      {"known ids in descending order",
       controlFile({{100, {{10, "ten"}}}, {20000, {{10200, "%d"}, {10115, "%s"}}}}), ""},
  };
  for (const auto &k : cases) {
    Catalogue c(k.bytes);
    if (k.detail.empty()) {
      EXPECT_EQ(c.init(), 1) << k.name;
      EXPECT_EQ(test(10), "ten") << k.name;
      continue;
    }
    // The check belongs to LangInit: a bad text is refused on opening, before anyone asks for its
    // id.
    auto e = testutil::catchFatal([&] { c.init(); });
    EXPECT_EQ(e.code, 38738) << k.name;
    EXPECT_EQ(e.detail, k.detail) << k.name;
    // The file is not kept: no text of it is ever handed out.
    EXPECT_EQ(testutil::catchFatal([] { test(10); }).code, 38730) << k.name;
  }
}

} // namespace
