// The message catalogue compiler: the sources of data/messages/ (one per
// subsystem) in, the control file "korvel.ctl" and a header of message
// signatures out. The sources make one catalogue: a message id stands in
// one of them only, and the control file does not depend on how the
// messages are spread over the sources or in what order they are given.
//
// Source format, one message a line:
//
//   ID <TAB> SIG <TAB> TEXT
//
// ID is the message id in decimal, 1 to 65535, unique in the catalogue
// (lines need not be in order). SIG names the printf conversions that the callers
// pass, in order: each a conversion letter (d i u x X o c s f e g E G),
// optionally after a length letter h, l or ll; "-" when there are none.
// For example "d", "sd", "ld", "lu". TEXT runs to the end of the line; the
// escapes \n, \t and \\ stand for a line feed, a tab and a backslash, and a
// backslash before anything else is an error. Lines that begin with # are
// comments; empty lines are skipped; a carriage return before the line end
// is dropped. Every conversion of TEXT ("%%" is none) must agree with SIG,
// and no conversion may take its width or precision from an argument (*)
// or write through one (%n), since texts are used as printf formats. A text
// is at most 502 bytes, what one page holds next to its entry.
//
// The control file's layout, its scrambling key and the rule for a text's
// conversions are in boarddb/services/ctlformat.h, shared with the reader,
// which holds every text it reads to the same rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ctlc {

struct Message {
  uint16_t id;
  std::string sig;  // as written; empty for "-"
  std::string text; // escapes resolved
  int line;
  size_t source = 0; // which of the sources given to ParseSources
};

// Parses and checks one source. Each problem is one text in errors
// ("LINE: what"); the result is meaningful only when errors is empty.
std::vector<Message> Parse(const std::string &source, std::vector<std::string> &errors);

struct Source {
  std::string name; // as the problems name it
  std::string text;
};

// Parses every source into one catalogue. Each problem is one text in
// errors ("NAME:LINE: what"); an id that an earlier source holds already is
// refused with the place of the first.
std::vector<Message> ParseSources(const std::vector<Source> &sources,
                                  std::vector<std::string> &errors);

// Every "*.txt" of folder, by name, each named by its file name: the
// sources of the suite's catalogue for the tests that build it themselves.
std::vector<Source> SourcesIn(const std::string &folder);

// The control file's bytes for the messages (any order). False with a reason
// when they do not fit its pages.
bool Build(std::vector<Message> messages, std::vector<uint8_t> &bytes, std::string &why);

// The header that gives each message id's signature to the compiler.
std::string SignatureHeader(const std::vector<Message> &messages);

} // namespace ctlc
