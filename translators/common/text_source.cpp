// The translators' text source.
#include "translators/common/text_source.h"

#include <cstring>

#include "platform/files.h"

namespace tr {
namespace {

constexpr size_t kBufferSize = 1 << 16;

// The next byte of the file, kEndOfText at its end or on an error.
int nextByte(TextSource &src) {
  if (src.pos == src.end) {
    if (!src.file) return kEndOfText;
    if (src.buffer.size() != kBufferSize + kReadSlack) src.buffer.resize(kBufferSize + kReadSlack);
    src.end = std::fread(src.buffer.data(), 1, kBufferSize, src.file);
    // The slack past what was read holds zeros, never what lay there.
    std::memset(src.buffer.data() + src.end, 0, kReadSlack);
    src.pos = 0;
    if (src.end == 0) {
      src.readError = std::ferror(src.file) != 0;
      return kEndOfText;
    }
  }
  return static_cast<unsigned char>(src.buffer[src.pos++]);
}

// The byte after a carriage return, looked at without being taken unless
// it is the line feed of the same line end.
void dropLineFeedAfterReturn(TextSource &src) {
  if (src.pos == src.end) {
    int c = nextByte(src);
    if (c == kEndOfText) return;
    --src.pos; // the byte just read stays in the buffer
  }
  if (src.buffer[src.pos] == '\n') ++src.pos;
}

} // namespace

uint16_t ChecksumAdd(uint16_t cs, std::string_view text) {
  for (char c : text)
    cs = uint16_t((cs & 0x13) + int(int8_t(c)));
  return cs;
}

std::string_view ChecksumPart(std::string_view line, const ChecksumRule &rule) {
  if (rule.trimEnd)
    while (!line.empty() && IsTrimmedByte(line.back()))
      line.remove_suffix(1);
  if (rule.trimStart)
    while (!line.empty() && IsTrimmedByte(line.front()))
      line.remove_prefix(1);
  return line;
}

bool OpenSource(TextSource &src, const char *name, platform::InputRefusal *why) {
  CloseSource(src);
  // Binary: the text-mode rules are applied here, the same on every host.
  FILE *f = platform::OpenInput(name ? name : "", why);
  if (!f) return false;
  const ChecksumRule *rule = src.sum;
  FILE *echo = src.echo;
  ReadBuffer buffer = std::move(src.buffer);
  src = TextSource{};
  src.file = f;
  src.sum = rule;
  src.echo = echo;
  src.buffer = std::move(buffer);
  return true;
}

bool CloseSource(TextSource &src) {
  if (!src.file) return false;
  std::fclose(src.file);
  src.file = nullptr;
  return true;
}

int GetCharSlow(TextSource &src) {
  if (!src.pushed.empty()) {
    int c = src.pushed.back();
    src.pushed.pop_back();
    if (c == '\n') ++src.lineFeeds;
    return c;
  }
  if (src.eof) return kEndOfText;
  int c = nextByte(src);
  if (c == '\r') {
    dropLineFeedAfterReturn(src);
    c = '\n';
  }
  if (c == kEndOfText || c == kCtrlZ) {
    src.eof = true;
    return kEndOfText;
  }
  if (c == '\n') ++src.lineFeeds;
  return c;
}

void UngetChar(TextSource &src, int c) {
  if (c == kEndOfText) return;
  if (c == '\n' && src.lineFeeds > 0) --src.lineFeeds;
  src.pushed.push_back(c);
}

bool ReadLine(TextSource &src, std::string &line, size_t max) {
  line.clear();
  if (src.holding) {
    src.holding = false;
    line = src.heldLine;
    return true;
  }
  bool ended = false;
  for (;;) {
    if (line.size() >= max) break;
    int c = GetChar(src);
    if (c == kEndOfText) {
      if (line.empty()) return false;
      break;
    }
    if (c == '\n') {
      ended = true;
      break;
    }
    line += char(c);
  }
  ++src.lines;
  src.heldEnded = ended;
  if (src.sum) {
    std::string_view part = ChecksumPart(line, *src.sum);
    if (!(src.sum->skipEmpty && part.empty())) {
      src.checksum = ChecksumAdd(src.checksum, part);
      if (src.sum->withLineEnd && ended) src.checksum = ChecksumAdd(src.checksum, "\n");
    }
  }
  if (src.echo) {
    std::fwrite(line.data(), 1, line.size(), src.echo);
    if (ended || src.eof) std::fputc('\n', src.echo);
  }
  return true;
}

void UnreadLine(TextSource &src, std::string_view line) {
  src.heldLine.assign(line);
  src.holding = true;
}

} // namespace tr
