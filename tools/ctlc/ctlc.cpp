// The message catalogue compiler.
#include "tools/ctlc/ctlc.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

#include "boarddb/core/codec.h"
#include "boarddb/services/ctlformat.h"

namespace ctlc {
namespace {

// Turns message sources into the bytes of a control file and a C++ header of signatures. Parse
// checks one source and collects problems as texts instead of stopping at the first; ParseSources
// joins the sources and refuses ids they share. Build and SignatureHeader each sort by id
// themselves, but neither checks the messages again, so the error list must be empty before they
// are called. The limit here is what a page has left after its header and a single entry: 512 - 4
// - 6 = 502 bytes.
constexpr size_t kMaxText = ctl::kPageSize - ctl::kPageHeader - ctl::kEntrySize;

// A SIG is "-" or a run of conversions, each with an optional length.
bool validSig(const std::string &sig) {
  if (sig == "-") return true;
  if (sig.empty()) return false;
  for (size_t i = 0; i < sig.size();) {
    // The double letter is tried first: in "lld" a single l would leave the second l where a
    // conversion letter is due.
    if (sig.compare(i, 2, "ll") == 0)
      i += 2;
    else if (sig[i] == 'l' || sig[i] == 'h')
      i += 1;
    // In "dl" the length letter moves i to the end, so the bound is tested before the letter is
    // read.
    if (i >= sig.size() || !ctl::IsConversion(sig[i])) return false;
    ++i;
  }
  return true;
}

bool unescape(const std::string &raw, std::string &text, std::string &why) {
  text.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    // A backslash that ends the text yields a zero byte here, which is no known escape and so is
    // refused.
    char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
    if (next == 'n')
      text += '\n';
    else if (next == 't')
      text += '\t';
    else if (next == '\\')
      text += '\\';
    else {
      why = "unknown escape \\" + std::string(1, next);
      return false;
    }
    // Steps over the escaped character, so that two backslashes followed by n give a backslash and
    // an n, not a line feed.
    ++i;
  }
  return true;
}

} // namespace

std::vector<Message> Parse(const std::string &source, std::vector<std::string> &errors) {
  std::vector<Message> out;
  std::map<unsigned, int> seen;
  int lineNo = 0;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so that reported numbers match the
    // source.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const std::string &why) {
      errors.push_back(std::to_string(lineNo) + ": " + why);
    };
    size_t t1 = line.find('\t');
    // Without a first tab the "not found" value is passed on; adding 1 to it would wrap to 0 and
    // search from the start.
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) {
      fail("expected ID<TAB>SIG<TAB>TEXT");
      continue;
    }
    std::string idText = line.substr(0, t1);
    std::string sig = line.substr(t1 + 1, t2 - t1 - 1);
    std::string raw = line.substr(t2 + 1);
    // Five digits at most keep stoul from overflowing; 99999 still gets through and is refused by
    // the range test, as is the 0 that stands for a malformed id.
    const bool digits = !idText.empty() && idText.size() <= 5 &&
                        idText.find_first_not_of("0123456789") == std::string::npos;
    const unsigned id = digits ? unsigned(std::stoul(idText)) : 0;
    if (id < 1 || id > 65535) {
      fail("message id \"" + idText + "\" is not a number from 1 to 65535");
      continue;
    }
    if (auto it = seen.find(id); it != seen.end()) {
      fail("message id " + idText + " already on line " + std::to_string(it->second));
      continue;
    }
    // Recorded before the remaining checks, so a line refused for its signature or text still
    // holds its id and a later repeat is reported too.
    seen[id] = lineNo;
    if (!validSig(sig)) {
      fail("signature \"" + sig + "\" is not \"-\" or a run of conversion letters");
      continue;
    }
    Message m{uint16_t(id), sig == "-" ? "" : sig, "", lineNo};
    std::string why;
    if (!unescape(raw, m.text, why)) {
      fail(why);
      continue;
    }
    // Measured after the escapes are resolved: \n counts as one byte, not two.
    if (m.text.size() > kMaxText) {
      fail("text of " + std::to_string(m.text.size()) + " bytes; at most " +
           std::to_string(kMaxText) + " fit a page");
      continue;
    }
    if (!ctl::AgreesWith(m.text, m.sig, why)) {
      fail(why);
      continue;
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<Message> ParseSources(const std::vector<Source> &sources,
                                  std::vector<std::string> &errors) {
  std::vector<Message> all;
  std::unordered_map<uint16_t, std::pair<size_t, int>> first; // id -> source and line
  for (size_t k = 0; k < sources.size(); ++k) {
    const std::string &name = sources[k].name;
    std::vector<std::string> own;
    std::vector<Message> messages = Parse(sources[k].text, own);
    for (const std::string &e : own)
      errors.push_back(name + ":" + e);
    for (Message &m : messages) {
      // try_emplace leaves an existing entry alone, so the place reported is the first one. Parse
      // has already dropped repeats within a source, so a clash here comes from an earlier source.
      auto [it, added] = first.try_emplace(m.id, k, m.line);
      if (!added) {
        const auto &[source, line] = it->second;
        errors.push_back(name + ":" + std::to_string(m.line) + ": message id " +
                         std::to_string(m.id) + " already at " + sources[source].name + ":" +
                         std::to_string(line));
        continue;
      }
      m.source = k;
      all.push_back(std::move(m));
    }
  }
  return all;
}

std::vector<Source> SourcesIn(const std::string &folder) {
  std::vector<Source> sources;
  std::error_code ec;
  // With ec, a folder that can't be opened gives an empty list instead of an exception.
  for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    sources.push_back(
        {entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  // Directory order is unspecified; sorting fixes which source counts as the first holder of an
  // id.
  std::sort(sources.begin(), sources.end(),
            [](const Source &a, const Source &b) { return a.name < b.name; });
  return sources;
}

bool Build(std::vector<Message> messages, std::vector<uint8_t> &bytes, std::string &why) {
  // Works on the function's own copy. The pages below keep pointers into this vector, so it must
  // not be reordered or resized afterwards.
  std::sort(messages.begin(), messages.end(),
            [](const Message &a, const Message &b) { return a.id < b.id; });
  if (messages.empty()) {
    why = "no messages";
    return false;
  }
  // Fill the pages in id order: a page takes messages while their entries
  // and texts still fit its 512 bytes.
  std::vector<std::vector<const Message *>> pages;
  // Starts out as full, so the first message opens the first page without a special case.
  size_t used = ctl::kPageSize;
  for (const auto &m : messages) {
    // For example, a 300-byte text brings a new page to 4 + 6 + 300 = 310; a 200-byte text would
    // then need 516, so it opens the next page.
    if (used + ctl::kEntrySize + m.text.size() > ctl::kPageSize) {
      pages.emplace_back();
      used = ctl::kPageHeader;
    }
    pages.back().push_back(&m);
    used += ctl::kEntrySize + m.text.size();
  }
  // The directory is itself one page: 4 bytes, then 2 for each text page, and 4 + 2 * 254 = 512.
  if (pages.size() > size_t(ctl::kMaxTextPages)) {
    why = std::to_string(pages.size()) + " pages of text; at most 254 fit the directory";
    return false;
  }
  bytes.assign((pages.size() + 1) * ctl::kPageSize, 0);
  codec::PutU16(&bytes[0], ctl::kMagic);
  codec::PutU16(&bytes[2], uint16_t(pages.size()));
  for (size_t k = 0; k < pages.size(); ++k) {
    // The directory holds the last id of each page. As ids ascend, an id can only be in the first
    // page whose last id is not below it.
    codec::PutU16(&bytes[4 + 2 * k], pages[k].back()->id);
    uint8_t *page = &bytes[(k + 1) * ctl::kPageSize];
    codec::PutU16(page, ctl::kMagic);
    // Stored as the count less one; a page is opened only to take a message, so this can't wrap.
    codec::PutU16(page + 2, uint16_t(pages[k].size() - 1));
    // Texts start right behind the entries, counted from the start of the page: with three entries
    // at 4 + 3 * 6 = 22.
    size_t offset = ctl::kPageHeader + ctl::kEntrySize * pages[k].size();
    for (size_t i = 0; i < pages[k].size(); ++i) {
      const Message &m = *pages[k][i];
      uint8_t *e = page + ctl::kPageHeader + ctl::kEntrySize * i;
      codec::PutU16(e, m.id);
      codec::PutU16(e + 2, uint16_t(offset));
      codec::PutU16(e + 4, uint16_t(m.text.size()));
      // The scrambling index restarts with each text, so a text's bytes don't depend on where it
      // lies in the page.
      for (size_t j = 0; j < m.text.size(); ++j)
        page[offset + j] = ctl::Scramble(uint8_t(m.text[j]), j);
      offset += m.text.size();
    }
  }
  return true;
}

std::string SignatureHeader(const std::vector<Message> &messages) {
  // Pointers are sorted, leaving the caller's vector as it is, and the header comes out the same
  // for any message order.
  std::vector<const Message *> sorted;
  for (const auto &m : messages)
    sorted.push_back(&m);
  std::sort(sorted.begin(), sorted.end(),
            [](const Message *a, const Message *b) { return a->id < b->id; });
  std::string h =
      "// Made by the catalogue compiler from data/messages/: the printf\n"
      "// conversions that the callers of each message id pass (boarddb/services/msgfmt.h),\n"
      "// and the same as a table by id for the control-file reader.\n"
      "#pragma once\n\n"
      "namespace msgsig {\n"
      "template <unsigned Id>\n"
      "inline constexpr const char* kSig = nullptr;\n";
  // A message without conversions gets "", which stays distinct from the nullptr of an id that has
  // no message.
  for (const Message *m : sorted)
    h += "template <>\ninline constexpr const char* kSig<" + std::to_string(m->id) + "> = \"" +
         m->sig + "\";\n";
  // The letters lie in the table itself, not behind a pointer each: a table
  // of pointers is relocated, page by page, at every start of the library.
  size_t longest = 0;
  for (const Message *m : sorted)
    longest = std::max(longest, m->sig.size());
  // One more than the longest signature, for the terminator that a string literal needs in a char
  // array.
  h += "struct Signature {\n  unsigned short id;\n  char sig[" + std::to_string(longest + 1) +
       "];\n};\n"
       "// Ascending by id.\n"
       "inline constexpr Signature kAll[] = {\n";
  for (const Message *m : sorted)
    h += "    {" + std::to_string(m->id) + ", \"" + m->sig + "\"},\n";
  h += "};\n";
  h += "}  // namespace msgsig\n";
  return h;
}

} // namespace ctlc
