// The text store: what TextPut makes of a record, the strings of the
// resolved types, unique names, rotation, owner chains, deletion, placing
// and display values, and the nominal box of a text.
#include <cstring>
#include <string>

#include "boarddb/geometry/textstroke.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/pack.h"
#include "objects_fixture.h"

namespace {

using Texts = Objects;

// Reads through TextGet, which replaces placeholders by the strings they stand for. Tests that
// need the record as stored use kv::TextRef instead.
Text get(int16_t i) {
  Text t;
  TextGet(i, &t);
  return t;
}

// The order is left, bottom, right, top, the same as in the array that TextNominalBox fills.
std::vector<int32_t> boxOf(const Text &t) { return {t.xmin, t.ymin, t.xmax, t.ymax}; }

TEST_F(Texts, PutCompletesTheRecord) {
  loadMessages();
  init();
  int16_t empty = storeText(textRecord(""));
  EXPECT_STREQ(get(empty).string, "Empty string");
  int16_t ref = storeText(textRecord("U1", 0, kv::TEXT_REFDES));
  EXPECT_STREQ(kv::TextRef(ref)->string, "&Comp") << "the store keeps the placeholder";
  EXPECT_STREQ(get(ref).string, LangStr(551)) << "and reads it back as the message";
  Text t = textRecord("X");
  // A height of 0 asks for the default of 1000 user units: with UserDiv 60 that is 60000.
  t.H = 0;
  int16_t i = storeText(t);
  EXPECT_EQ(get(i).H, 60000) << "a thousand user units";
  EXPECT_LT(get(i).id, 0);
  Db h = header();
  // The product would be 3000000000, above the int32 limit of 2147483647, so the height is held
  // one below that limit.
  h.UserDiv = 3000000; // a thousand of them pass the largest height
  DbPut(&h);
  EXPECT_EQ(get(storeText(t)).H, 2147483646) << "the largest height, never a negative or unset one";
  // The divisor goes back to 60 before the remaining texts are stored.
  h.UserDiv = 60;
  DbPut(&h);
  struct Case {
    // Angles are brought into 0 to 21599 by whole turns of 21600: -5400 becomes 16200, and -32768
    // needs two turns, -32768 + 43200 = 10432.
    int16_t in, out;
  } rotations[] = {{-5400, 16200}, {27000, 5400}, {21600, 0}, {-32768, 10432}, {32767, 11167}};
  for (const auto &c : rotations) {
    Text r = textRecord("R");
    r.rotation = c.in;
    EXPECT_EQ(get(storeText(r)).rotation, c.out) << c.in;
  }
}

TEST_F(Texts, ChecksBeforeStoring) {
  // Four layers make layer 5 the first one out of range. There are no footprints or components, so
  // owner 3 (a footprint) and owner -3 (a component) both point at nothing.
  init(4);
  struct Case {
    const char *what;
    int32_t code;
    void (*spoil)(Text &);
  } cases[] = {
      {"type 9", 21651, [](Text &t) { t.type = 9; }},
      {"negative width", 21652, [](Text &t) { t.W = -1; }},
      {"negative radius", 21654, [](Text &t) { t.Rad = -1; }},
      {"layer 5 of 4", 21656, [](Text &t) { t.layer = 5; }},
      {"aspect 0", 21657, [](Text &t) { t.Aspect = 0; }},
      {"aspect 1001", 21657, [](Text &t) { t.Aspect = 1001; }},
      {"character rotation 21601", 21658, [](Text &t) { t.CharRot = 21601; }},
      {"owner footprint 3", 21671, [](Text &t) { t.owner = 3; }},
      {"owner component 3", 21675, [](Text &t) { t.owner = -3; }},
  };
  for (const auto &c : cases) {
    Text t = textRecord("T");
    c.spoil(t);
    // The number is created outside fatalCode, so it is valid and the code can only come from the
    // spoiled field.
    int16_t i = TextCreate();
    EXPECT_EQ(fatalCode([&] { TextPut(i, &t); }), c.code) << c.what;
  }
  Text t = textRecord("T");
  EXPECT_EQ(fatalCode([&] { TextPut(99, &t); }), 21650);
  EXPECT_EQ(fatalCode([&] { TextGet(0, &t); }), 21649);
  // A string without its terminator ends at the field's end.
  std::memset(t.string, 'A', sizeof t.string);
  int16_t i = storeText(t);
  EXPECT_EQ(std::string(get(i).string).size(), 100u);
}

TEST_F(Texts, TextsOfTheOwnersNames) {
  loadMessages();
  init();
  int16_t fp = footprint({{0, 0}}, "SOIC8");
  int16_t pk = PackCreate();
  Pack *pack = new Pack;
  PackGet(pk, pack);
  pack->hdr.name = NameCreate("LM358");
  PackPut(pk, pack);
  delete pack;
  // The bare component has footprint 0, that is none, and neither package nor part name, so its
  // texts fall back to messages.
  int16_t withBoth = component(fp, 0, 0), bare = component(0, 0, 0);
  Comp c;
  CompGet(withBoth, &c);
  c.package = pk;
  CompPut(withBoth, &c);
  int16_t withPart = component(fp, 0, 0);
  CompGet(withPart, &c);
  // This component has a part name but no package. A package text shows the package's name, then
  // the part name if there is no package, and message 553 if both are absent.
  c.partName = NameCreate("OPAMP");
  CompPut(withPart, &c);
  struct Case {
    const char *what;
    int16_t owner;
    uint8_t type;
    std::string want;
  } cases[] = {
      {"footprint name of a component", int16_t(-withBoth), kv::TEXT_SYMNAME, "SOIC8"},
      {"footprint name of a footprint", fp, kv::TEXT_SYMNAME, "SOIC8"},
      {"footprint name without footprint", int16_t(-bare), kv::TEXT_SYMNAME, LangStr(552)},
      {"package of a component", int16_t(-withBoth), kv::TEXT_PACKAGE, "LM358"},
      {"part name without package", int16_t(-withPart), kv::TEXT_PACKAGE, "OPAMP"},
      {"neither", int16_t(-bare), kv::TEXT_PACKAGE, LangStr(553)},
      {"a free text keeps its string", 0, kv::TEXT_FREE, "as given"},
  };
  for (const auto &k : cases) {
    // Each text is stored with the same string. The resolved types show their owner's data
    // instead, and only the free text reads back what was given.
    int16_t i = storeText(textRecord("as given", k.owner, k.type));
    EXPECT_EQ(std::string(get(i).string), k.want) << k.what;
  }
}

TEST_F(Texts, NamesAreMadeUnique) {
  init();
  std::vector<int16_t> t;
  for (int i = 1; i <= 7; ++i) {
    Text r = textRecord("T");
    r.name = NameCreate(("N" + std::to_string(i)).c_str());
    t.push_back(storeText(r));
  }
  // A copy of the stored record is edited, because TextPut writes the name it settles on back into
  // the caller's record. Text 7 asks for the name N3 of text 3 and gets twice its own number, 14.
  Text seven = *kv::TextRef(7);
  seven.name = kv::TextRef(3)->name;
  TextPut(7, &seven);
  EXPECT_STREQ(NameStr(seven.name), "14");
  EXPECT_EQ(kv::TextFind("14"), 7);
  Text four = *kv::TextRef(4);
  four.name = kv::TextRef(3)->name;
  TextPut(4, &four);
  EXPECT_STREQ(NameStr(four.name), "8") << "twice its number";
  Text six = *kv::TextRef(6);
  six.name = NameCreate("12");
  TextPut(6, &six);
  Text two = *kv::TextRef(2);
  two.name = kv::TextRef(3)->name;
  TextPut(2, &two);
  EXPECT_STREQ(NameStr(two.name), "4");
  Text one = *kv::TextRef(1);
  // Takes the name 10, which is twice 5, so that text 5 cannot have its first choice below and
  // moves on to 11.
  one.name = NameCreate("10");
  TextPut(1, &one);
  Text five = *kv::TextRef(5);
  five.name = kv::TextRef(3)->name;
  TextPut(5, &five);
  EXPECT_STREQ(NameStr(five.name), "11") << "10 is taken: the next free increment";
  Text byId = textRecord("T");
  // This name value is no entry of the name table; the text is named after its id instead.
  byId.name = 0xFFFFFFFFu;
  byId.id = -42;
  EXPECT_STREQ(NameStr(get(storeText(byId)).name), "-42");
  EXPECT_EQ(kv::TextFind("N3"), 3);
  EXPECT_EQ(kv::TextFind("never entered"), 0);
  // Storing a text again under its own name keeps it.
  Text same = *kv::TextRef(3);
  // A text must not count as a clash with itself, or text 3 would be renamed to 6 here.
  TextPut(3, &same);
  EXPECT_STREQ(NameStr(same.name), "N3");
  expectConsistent();
}

TEST_F(Texts, TurningIntoAPlacement) {
  init();
  Text t = textRecord("AB");
  t.x = 100, t.y = 0;
  // The text is turned about the origin and then shifted by the given point: (100, 0) becomes (0,
  // 100) and then (1000, 1100). A turn about (1000, 1000) would have given (2000, 100).
  TextRotate(&t, 1000, 1000, 5400);
  EXPECT_EQ(t.x, 1000);
  EXPECT_EQ(t.y, 1100);
  EXPECT_EQ(t.rotation, 5400);
  t.rotation = 18000;
  TextRotate(&t, 0, 0, 5400);
  EXPECT_EQ(t.rotation, 1800);
  // 1800 - 5400 is -3600, which the % operator would leave negative; a full turn is added to give
  // 18000.
  TextRotate(&t, 0, 0, -5400);
  EXPECT_EQ(t.rotation, 18000) << "a true modulo";
  t.x = 100, t.y = 0;
  TextRotate(&t, 0, 0, 2700);
  EXPECT_EQ(t.x, 70);
  EXPECT_EQ(t.y, 70);
  int32_t box[4];
  // TextRotate has to refresh the box fields too, so they are compared with a box computed afresh
  // from the turned record.
  kv::TextNominalBox(t, box);
  EXPECT_EQ(boxOf(t), (std::vector<int32_t>{box[0], box[1], box[2], box[3]}))
      << "the box of the new placement";
  Text u = textRecord("U");
  u.x = COORD_UNSET, u.y = 50;
  // With one coordinate unset there is no point to turn, so y is merely shifted from 50 to 60 and
  // x keeps its marker.
  TextRotate(&u, 10, 10, 5400);
  EXPECT_EQ(u.x, COORD_UNSET);
  EXPECT_EQ(u.y, 60);
}

TEST_F(Texts, NominalBox) {
  init();
  struct Case {
    const char *what;
    const char *s;
    int16_t rotation;
    uint8_t flags;
    int32_t rad;
    int16_t charRot, aspect;
    // Left, bottom, right, top for a text at (1000, 2000). Four cells of 750 and three gaps of 200
    // give 3600, so the straight text ends at x 4600 and the mirrored one starts at -2600. Aspect
    // 50 halves the cells but not the gaps: 4 * 375 + 600 = 2100. A circular text reaches radius
    // plus height, 6000, to each side of its position.
    std::vector<int32_t> box;
  } cases[] = {
      // H 1000, W 100: cells of 750 with gaps of 200; "ABCD" is 3600 long.
      {.what = "straight",
       .s = "ABCD",
       .rotation = 0,
       .flags = 0,
       .rad = 0,
       .charRot = 0,
       .aspect = 100,
       .box = {1000, 2000, 4600, 3000}},
      {.what = "mirrored",
       .s = "ABCD",
       .rotation = 0,
       .flags = kv::TEXT_FLAG_MIRRORED,
       .rad = 0,
       .charRot = 0,
       .aspect = 100,
       .box = {-2600, 2000, 1000, 3000}},
      {.what = "a quarter turn",
       .s = "ABCD",
       .rotation = 5400,
       .flags = 0,
       .rad = 0,
       .charRot = 0,
       .aspect = 100,
       .box = {0, 2000, 1000, 5600}},
      {.what = "mirrored, then turned",
       .s = "ABCD",
       .rotation = 5400,
       .flags = kv::TEXT_FLAG_MIRRORED,
       .rad = 0,
       .charRot = 0,
       .aspect = 100,
       .box = {0, -1600, 1000, 2000}},
      {.what = "half as wide",
       .s = "ABCD",
       .rotation = 0,
       .flags = 0,
       .rad = 0,
       .charRot = 0,
       .aspect = 50,
       .box = {1000, 2000, 3100, 3000}},
      {.what = "turned characters",
       .s = "ABCD",
       .rotation = 0,
       .flags = 0,
       .rad = 0,
       .charRot = 900,
       .aspect = 100,
       .box = {1000, 2000, 5200, 3000}},
      {.what = "circular",
       .s = "ABCD",
       .rotation = 0,
       .flags = 0,
       .rad = 5000,
       .charRot = 0,
       .aspect = 100,
       .box = {-5000, -4000, 7000, 8000}},
      {.what = "one character",
       .s = "A",
       .rotation = 10800,
       .flags = 0,
       .rad = 0,
       .charRot = 0,
       .aspect = 100,
       .box = {250, 1000, 1000, 2000}},
  };
  for (const auto &c : cases) {
    Text t = textRecord(c.s);
    t.H = 1000, t.W = 100;
    t.x = 1000, t.y = 2000;
    t.rotation = c.rotation, t.flags = c.flags, t.Rad = c.rad, t.CharRot = c.charRot;
    t.Aspect = c.aspect;
    // TextPut also writes the box into the caller's record, so the check needs no read.
    TextPut(TextCreate(), &t);
    EXPECT_EQ(boxOf(t), c.box) << c.what;
  }
  Db h = header();
  // Both limits come from the circular text, whose box reaches further left and higher than the
  // others.
  EXPECT_EQ(h.extent[0], -5000) << "free texts widen the board extent";
  EXPECT_EQ(h.extent[3], 8000);
}

TEST_F(Texts, OwnerChainsAndDeletion) {
  init();
  int16_t fp = footprint({{0, 0}}), other = footprint({{0, 0}});
  int16_t u = component(fp, 0, 0);
  // The texts get the numbers 1 to 5 in this order. A new text goes to the front of its owner's
  // chain, so the walks below run from the newest to the oldest.
  int16_t a = storeText(textRecord("A", fp)), b = storeText(textRecord("B", int16_t(-u)));
  int16_t c = storeText(textRecord("C", fp)), d = storeText(textRecord("D"));
  int16_t e = storeText(textRecord("E", int16_t(-u)));
  EXPECT_EQ(walk(TextSymFirst(fp), TextNext), (std::vector<int16_t>{c, a}));
  EXPECT_EQ(walk(TextCompFirst(u), TextNext), (std::vector<int16_t>{e, b}));
  EXPECT_EQ(TextSymFirst(other), 0);
  EXPECT_EQ(TextNext(TextCreate()), 0);
  Attr attr;
  // The attribute is tied to text 5 so that the test can see it follow when that text changes its
  // number.
  AttrGet(ATTR_USER, KIND_TEXT, 5, 0, &attr);
  attr.value = 5;
  AttrPut(&attr);
  kv::TextDelete(6); // the never-stored one
  // Deleting moves the last text into the gap. Number 6 had to go first: now text 5 is the last
  // one and becomes 2, and its chain and attribute must follow the new number.
  kv::TextDelete(2);
  EXPECT_EQ(header().textCount, 4);
  EXPECT_STREQ(get(2).string, "E") << "text 5 took number 2";
  EXPECT_EQ(walk(TextCompFirst(u), TextNext), (std::vector<int16_t>{2}));
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_TEXT, 2, 0, &attr), 1);
  EXPECT_EQ(attr.value, 5);
  (void)d;
  // A footprint made after the texts' table has no texts either.
  int16_t later = footprint({{0, 0}});
  EXPECT_EQ(TextSymFirst(later), 0);
  EXPECT_EQ(fatalCode([] { TextSymFirst(99); }), 21643);
  expectConsistent();
}

TEST_F(Texts, PlacedAndDisplayValues) {
  loadMessages();
  init();
  int16_t source = footprint({{0, 0}}, "DIP8");
  int16_t copy = footprint({{0, 0}}, "DIP8_1");
  SymHeader h;
  SymGetHeader(copy, &h);
  // Marks the copy as made from DIP8. A footprint name text of the component should then show
  // DIP8, not the copy's own name DIP8_1.
  h.Derived = source;
  SymPutHeader(copy, &h);
  int16_t u = component(copy, 1000, 2000, 5400, "U7");
  Comp c;
  CompGet(u, &c);
  c.Value = NameCreate("10k");
  CompPut(u, &c);
  Text owned = textRecord("T", copy);
  owned.x = 100, owned.y = 0;
  int16_t i = storeText(owned);
  Text placed;
  // The text at (100, 0) gets the component's quarter turn and then its position: (0, 100) plus
  // (1000, 2000). This needs a component and a text owned by a footprint, hence the two failures
  // below.
  kv::TextGetPlaced(i, u, &placed);
  EXPECT_EQ(placed.x, 1000);
  EXPECT_EQ(placed.y, 2100);
  EXPECT_EQ(placed.rotation, 5400);
  EXPECT_EQ(fatalCode([&] { kv::TextGetPlaced(i, 0, &placed); }), 21682);
  int16_t free = storeText(textRecord("F"));
  EXPECT_EQ(fatalCode([&] { kv::TextGetPlaced(free, u, &placed); }), 21684);
  Attr a;
  AttrGet(ATTR_NAMED, KIND_COMP, u, 0, &a);
  a.string = NameCreate("ROHS");
  AttrPut(&a);
  // The component is read again after the attribute was stored, so that TextValue gets the record
  // as it now stands.
  CompGet(u, &c);
  struct Case {
    uint8_t type;
    const char *s;
    // The component has no package and no part name, and here that gives message 554, where a read
    // through TextGet gives 553. A detail text whose entry is not found becomes a single space,
    // and one without the & is left as it is.
    std::string want;
  } cases[] = {
      {kv::TEXT_REFDES, "", "U7"},
      {kv::TEXT_SYMNAME, "", "DIP8"}, // the footprint it was copied from
      {kv::TEXT_PACKAGE, "", LangStr(554)},
      {kv::TEXT_COMPVALUE, "", "10k"},
      {kv::TEXT_COMPDETAIL, "&", "ROHS"}, // the default macro entry: number 0, no name
      {kv::TEXT_COMPDETAIL, "&Other", " "},
      {kv::TEXT_COMPDETAIL, "plain", "plain"},
      {kv::TEXT_OTHER, "kept", "kept"},
  };
  for (const auto &k : cases) {
    Text t = textRecord(k.s, int16_t(-u), k.type);
    for (bool direct : {true, false}) {
      // TextValue overwrites the string, so each run needs a fresh copy. Both values of direct
      // must lead to the same result in these cases.
      Text shown = t;
      kv::TextValue(&shown, &c, direct);
      EXPECT_EQ(std::string(shown.string), k.want) << int(k.type) << " " << k.s;
    }
  }
}

} // namespace
