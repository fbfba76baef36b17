// What the netlist token reader holds between reads, for the tests that
// compare a piece of input taken whole with the same piece read token by
// token: the current token, the line count, the current character, and
// every token still to come.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tests/testutil.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"

namespace nltest {

// What the next reads and the next report depend on.
struct ReaderState {
  std::string text;
  int kind = 0;
  int32_t value = 0;
  uint32_t lineFeeds = 0;
  int ch = 0;
  bool operator==(const ReaderState &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const ReaderState &s) {
  return out << "{" << s.text << " kind " << s.kind << " value " << s.value << " line "
             << s.lineFeeds << " ch " << s.ch << "}";
}

inline ReaderState ReaderNow() {
  const netlist::Token &t = netlist::Tok();
  return {t.text, t.kind, t.value, netlist::In().source.lineFeeds, netlist::In().ch};
}

// Blanks that bring what follows them to the read buffer's end (64 KB).
inline const std::string kNearEdge(65530, ' ');

// Writes text as dir's in.net, opens it and reads its first token, so that
// the next one starts at the current character as in a grammar (the
// caller resets its dialect's parser first).
inline void OpenAtFirstToken(const testutil::TempDir &dir, const std::string &text) {
  testutil::writeFile(dir / "in.net", text);
  ASSERT_EQ(netlist::NetlistOpen((dir / "in.net").c_str()), 1);
  netlist::GetToken(netlist::kTokAny);
}

// Every token from here to the end, as texts.
inline std::string TokensLeft() {
  std::string seen;
  for (int i = 0; i < 1000 && netlist::GetToken(netlist::kTokAny) != netlist::kTokEnd; ++i)
    seen += std::string(netlist::Tok().text) + "|";
  return seen + "EOF";
}

} // namespace nltest
