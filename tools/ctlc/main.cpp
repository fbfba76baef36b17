// ctlc SOURCE CONTROL-FILE SIGNATURE-HEADER: compiles the message catalogue.
// The header is rewritten only when its text changes, so that a new message
// does not rebuild every file that includes it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "tools/ctlc/ctlc.h"

namespace {

std::string readAll(const char *path, bool &ok) {
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeWhole(const std::string &path, const void *data, size_t size) {
  platform::OutputFile out;
  return out.Open(path) && std::fwrite(data, 1, size, out.Stream()) == size && out.Commit();
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ctlc SOURCE CONTROL-FILE SIGNATURE-HEADER\n");
    return 2;
  }
  bool ok;
  std::string source = readAll(argv[1], ok);
  if (!ok) {
    std::fprintf(stderr, "ctlc: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> errors;
  auto messages = ctlc::Parse(source, errors);
  for (const auto &e : errors)
    std::fprintf(stderr, "%s:%s\n", argv[1], e.c_str());
  if (!errors.empty()) return 1;
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ctlc::Build(messages, bytes, why)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
    return 1;
  }
  if (!writeWhole(argv[2], bytes.data(), bytes.size())) {
    std::fprintf(stderr, "ctlc: cannot write %s\n", argv[2]);
    return 1;
  }
  std::string header = ctlc::SignatureHeader(messages);
  bool same;
  if (readAll(argv[3], same) == header && same) return 0;
  if (!writeWhole(argv[3], header.data(), header.size())) {
    std::fprintf(stderr, "ctlc: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
