// The suite's message catalogue with one text changed, for the tests that
// put a control file of their own in a program's folder: built by the
// catalogue compiler's writer, which takes the texts as given.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ctlc/ctlc.h"

namespace e2e {

// The suite's own catalogue with the text of id replaced, or added when
// the catalogue has no such message.
inline std::string catalogueWith(uint16_t id, const std::string &text) {
  std::vector<std::string> errors;
  std::vector<ctlc::Message> messages =
      ctlc::ParseSources(ctlc::SourcesIn(KORVEL_SOURCE_DIR "/data/messages"), errors);
  EXPECT_TRUE(errors.empty());
  bool replaced = false;
  for (auto &m : messages)
    if (m.id == id) m.text = text, replaced = true;
  if (!replaced) messages.push_back({id, "", text, 0});
  std::vector<uint8_t> bytes;
  std::string why;
  EXPECT_TRUE(ctlc::Build(messages, bytes, why)) << why;
  return std::string(bytes.begin(), bytes.end());
}

} // namespace e2e
