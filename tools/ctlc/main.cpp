// ctlc CONTROL-FILE SIGNATURE-HEADER SOURCE...: compiles the message
// catalogue from its sources, one per subsystem.
// The header is rewritten only when its text changes, so that a new message
// does not rebuild every file that includes it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/ctlc/ctlc.h"

namespace {

std::string readAll(const char *path, bool &ok) {
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A source is read as a plain file (a fifo would block the build) and stays
// open until the outputs are written, so that an output named after it by
// any spelling is seen to be it.
struct HeldSource {
  FILE *file = nullptr;
  HeldSource() = default;
  HeldSource(const HeldSource &) = delete;
  HeldSource(HeldSource &&o) noexcept : file(o.file) { o.file = nullptr; }
  ~HeldSource() {
    if (file) std::fclose(file);
  }
};

bool readSource(const char *path, HeldSource &held, std::string &text) {
  held.file = platform::OpenInput(path);
  if (!held.file) return false;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, held.file)) > 0;)
    text.append(buf, n);
  return std::ferror(held.file) == 0;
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
  std::vector<HeldSource> held(size_t(argc - 3));
  for (int i = 3; i < argc; ++i) {
    std::string text;
    if (!readSource(argv[i], held[size_t(i - 3)], text)) {
      std::fprintf(stderr, "ctlc: cannot read %s\n", argv[i]);
      return 1;
    }
    sources.push_back({argv[i], std::move(text)});
  }
  for (const char *output : {controlFile, signatureHeader})
    if (platform::IsRunInput(output)) {
      std::fprintf(stderr, "ctlc: %s is one of the sources: nothing was written\n", output);
      return 1;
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
