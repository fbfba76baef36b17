// COMP, ENDCOMP, CS and FS records: a component with a footprint of its own,
// its designator and comment texts, and the texts of string records.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protel_state.h"

namespace protel {
namespace {

// Turns component and string records into board components, footprints and texts. Readers for
// version 4 and version 6 bring both layouts into the same plain structs, from which the records
// are then built. CreateComponent sets the current component, footprint and origin in the shared
// state before it makes any text, because text positions are stored relative to that origin and
// owners come from those indexes. Component strings that follow use the same state until
// EndComponent clears the indexes.
struct TextValues {
  int32_t x = 0, y = 0, height = 0, width = 0;
  int32_t code = 0;    // version 4 rotation code
  float degrees = 0;   // version 6 rotation
  bool mirror = false; // version 6
  int32_t layer = 0;
};

// Version 4: six integers on one line.
TextValues readTextLine4() {
  State &s = St();
  TextValues v;
  NextLine();
  // The order of this list is the order in the file: "100 200 60 1 10 7" means height 60, rotation
  // code 1, width 10 and layer 7.
  int32_t *fields[] = {&v.x, &v.y, &v.height, &v.code, &v.width, &v.layer};
  for (int32_t *f : fields) {
    Next(kInt);
    *f = s.tok.intValue;
  }
  return v;
}

// Version 6: numbered values across line ends.
TextValues readTextValues6(int count) {
  State &s = St();
  TextValues v;
  NextLine();
  for (int i = 1; i <= count; ++i) {
    // When the values run out early, the remaining fields keep their defaults.
    if (!NextValue(kInt | kReal)) break;
    const int32_t n = s.tok.intValue;
    switch (i) {
    case 3:
      v.x = n;
      break;
    case 4:
      v.y = n;
      break;
    case 5:
      v.height = n;
      break;
    case 6:
      // The angle may be written as a whole or a real number, so it is taken from the token rather
      // than from n.
      v.degrees = NumberValue(s.tok);
      break;
    case 7:
      v.mirror = n == 1;
      break;
    case 9:
      v.layer = n;
      break;
    case 14:
      v.width = n;
      break;
    default:
      break;
    }
  }
  // The string follows on its own line, so anything left on this one must go first.
  PtDiscardRest(s.reader);
  return v;
}

void applyCode(Text &t, int32_t code, bool stringRule) {
  // Codes above 3 mark a mirrored text and carry the rotation 16 higher. Code 17 becomes 1, or
  // 5400; under the string rule 1 and 3 change places, which gives 16200.
  if (code > 3) {
    t.flags |= 0x1;
    code -= 16;
    if (stringRule && code == 1)
      code = 3;
    else if (stringRule && code == 3)
      code = 1;
  }
  // The double remainder keeps the result from 0 to 3 for negative codes too: 5 - 16 = -11 leaves
  // -3, and adding 4 gives 1.
  t.rotation = int16_t(((code % 4) + 4) % 4 * 5400);
}

void applyDegrees(Text &t, float degrees, bool mirror) {
  t.rotation = AngleOf(degrees);
  if (mirror) t.flags |= 0x1;
}

// One text per board layer of the Protel layer's mask.
void storeTexts(const Text &built, int32_t protelLayer, unsigned message) {
  // A mask with two board layers produces two texts with their own indexes; an empty mask produces
  // none.
  ForEachLayer(LayerMask(protelLayer), [&](int16_t layer) {
    const int16_t index = TextCreate();
    Text t;
    DbDefault(KIND_TEXT, &t, index);
    // The assignment below replaces the whole record, so the name given to the new text is saved
    // and put back.
    const uint32_t name = t.name;
    t = built;
    t.name = name;
    t.layer = uint8_t(layer);
    TextPut(index, &t);
    char text[64];
    std::snprintf(text, sizeof text, LangStr(uint16_t(message)), int(index));
    tr::Status(14, text);
  });
}

Text baseText(const TextValues &v, const std::string &string) {
  Text t;
  DbDefault(KIND_TEXT, &t, 0);
  t.x = ToDb(v.x);
  t.y = ToDb(v.y);
  // A text has no negative size: the board refuses one.
  t.H = WidthDb(v.height);
  t.W = WidthDb(v.width);
  // A string longer than the field is cut to fit and still ends in a zero.
  std::snprintf(t.string, sizeof t.string, "%s", string.c_str());
  return t;
}

struct CompRecord {
  std::string designator, pattern, comment;
  TextValues designatorText, commentText;
  int32_t x = 0, y = 0;
  float rotation = 0;
};

void createTextNames(const CompRecord &c) {
  State &s = St();
  Text t = baseText(c.designatorText, c.designator);
  t.type = 1;
  t.x = Minus(t.x, s.originX);
  t.y = Minus(t.y, s.originY);
  // The sign tells the owners apart: negative is a component, positive a footprint.
  t.owner = int16_t(-s.curComp);
  if (s.version >= 6) {
    // In version 6 the width from the file is not used for designators; all get the same one.
    t.W = 10 * s.userDiv;
    applyDegrees(t, c.designatorText.degrees, c.designatorText.mirror);
  } else {
    applyCode(t, c.designatorText.code, false);
  }
  storeTexts(t, c.designatorText.layer, 58026);
}

void createCompText(const CompRecord &c) {
  State &s = St();
  Text t = baseText(c.commentText, c.comment);
  t.type = 5;
  t.x = Minus(t.x, s.originX);
  t.y = Minus(t.y, s.originY);
  t.owner = s.curSym;
  // Only version 4 records fill in a comment, so the integer code is the sole form of rotation
  // needed.
  applyCode(t, c.commentText.code, false);
  storeTexts(t, c.commentText.layer, 58027);
}

void CreateComponent(const CompRecord &c) {
  State &s = St();
  const int16_t sym = SymCreate();
  SymHeader hdr;
  SymGetHeader(sym, &hdr);
  // The footprint's index stays whole at the end of a long pattern.
  const std::string index = std::to_string(sym);
  std::string pattern = BoardNameText(c.pattern, true);
  // Room is kept for the index and the closing zero: index 123 leaves NAME_MAX_SIZE - 4 characters
  // for the pattern.
  pattern.resize(std::min(pattern.size(), NAME_MAX_SIZE - 1 - index.size()));
  hdr.name = NameCreate((pattern + index).c_str());
  hdr.pads = 0;
  SymPutHeader(sym, &hdr);
  s.curSym = sym;

  const int16_t comp = CompCreate();
  s.components.push_back(comp);
  s.curComp = comp;
  Comp rec;
  CompGet(comp, &rec);
  rec.name = NameCreate(BoardNameText(c.designator, true).c_str());
  rec.rotation = 0;
  s.originX = rec.x = ToDb(c.x);
  s.originY = rec.y = ToDb(c.y);
  rec.footprint = sym;
  CompPut(comp, &rec);
  // The stored component has rotation 0; the angle of a version 6 record is kept in the shared
  // state instead.
  s.rotation = s.version >= 6 ? c.rotation : 0;

  if (!c.designator.empty()) createTextNames(c);
  if (!c.comment.empty()) createCompText(c);
  char text[64];
  kv::MsgFormat<58014>(text, sizeof text, int(comp));
  tr::Status(8, text);
}

CompRecord readComp4() {
  State &s = St();
  CompRecord c;
  c.designator = NextTextLine();
  c.pattern = NextTextLine();
  c.comment = NextTextLine();
  // The comment's placement line comes before the designator's, the reverse of the order of their
  // strings.
  c.commentText = readTextLine4();
  c.designatorText = readTextLine4();
  NextLine();
  // All five values are read to use up the line, but only the first two, the position, are kept.
  int32_t values[5] = {};
  for (int32_t &v : values) {
    Next(kInt);
    v = s.tok.intValue;
  }
  c.x = values[0];
  c.y = values[1];
  return c;
}

CompRecord readComp6() {
  State &s = St();
  CompRecord c;
  c.pattern = NextTextLine();
  NextLine();
  // The longer layout starts with sub-version 2.7. The rotation is value 12, so the shorter one
  // never reaches it and leaves 0.
  const int count = SubAtLeast(2.7) ? 14 : 11;
  for (int i = 1; i <= count; ++i) {
    if (!NextValue(kInt | kReal)) break;
    if (i == 3) c.x = s.tok.intValue;
    if (i == 4) c.y = s.tok.intValue;
    if (i == 12) c.rotation = s.tok.kind == kReal ? s.tok.realValue : 0;
  }
  PtDiscardRest(s.reader);
  // Lines are passed over until one that is exactly "CS", whose values and string give the
  // designator.
  while (NextLine())
    if (std::string(tr::PtRest(s.reader)) == "CS") break;
  c.designatorText = readTextValues6(SubAtLeast(2.7) ? 15 : 13);
  c.designator = NextTextLine();
  return c;
}

} // namespace

void p_comp() { CreateComponent(St().version >= 6 ? readComp6() : readComp4()); }

// The origin and rotation are not reset here; the next component overwrites them.
void EndComponent() {
  St().curSym = 0;
  St().curComp = 0;
}

void ParseStringRecord() {
  State &s = St();
  // The record's letter must be saved first, since reading the values overwrites the token.
  const bool isComponent = s.tok.text[0] == 'C';
  const TextValues v =
      s.version >= 6 ? readTextValues6(SubAtLeast(2.7) ? 15 : 13) : readTextLine4();
  const std::string string = NextTextLine();
  // The test comes after the whole record has been read, so an empty string leaves the reader at
  // the next record.
  if (string.empty()) return;
  Text t = baseText(v, string);
  if (isComponent) {
    t.type = 5;
    t.x = Minus(t.x, s.originX);
    t.y = Minus(t.y, s.originY);
    t.owner = int16_t(-s.curComp);
  } else {
    t.type = 0;
    t.owner = 0;
    // Free strings get the default width only when the file gives none above zero; component
    // strings keep what baseText made of it.
    if (s.version >= 6 && v.width <= 0) t.W = 10 * s.userDiv;
  }
  if (s.version >= 6)
    applyDegrees(t, v.degrees, v.mirror);
  else
    applyCode(t, v.code, true);
  storeTexts(t, v.layer, 58028);
}

} // namespace protel
