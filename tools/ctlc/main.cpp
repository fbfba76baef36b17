// ctlc CONTROL-FILE SIGNATURE-HEADER SOURCE...: compiles the message
// catalogue from its sources, one per subsystem.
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
  if (argc < 4) {
    std::fprintf(stderr, "usage: ctlc CONTROL-FILE SIGNATURE-HEADER SOURCE...\n");
    return 2;
  }
  const char *controlFile = argv[1], *signatureHeader = argv[2];
  std::vector<ctlc::Source> sources;
  for (int i = 3; i < argc; ++i) {
    bool ok;
    sources.push_back({argv[i], readAll(argv[i], ok)});
    if (!ok) {
      std::fprintf(stderr, "ctlc: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  std::vector<std::string> errors;
  auto messages = ctlc::ParseSources(sources, errors);
  for (const auto &e : errors)
    std::fprintf(stderr, "%s\n", e.c_str());
  if (!errors.empty()) return 1;
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ctlc::Build(messages, bytes, why)) {
    std::fprintf(stderr, "ctlc: %s\n", why.c_str());
    return 1;
  }
  if (!writeWhole(controlFile, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "ctlc: cannot write %s\n", controlFile);
    return 1;
  }
  std::string header = ctlc::SignatureHeader(messages);
  bool same;
  if (readAll(signatureHeader, same) == header && same) return 0;
  if (!writeWhole(signatureHeader, header.data(), header.size())) {
    std::fprintf(stderr, "ctlc: cannot write %s\n", signatureHeader);
    return 1;
  }
  return 0;
}
