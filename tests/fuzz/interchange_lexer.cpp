// Fuzzing the VKX lexer and the record tables: every input is written to a
// file of the run's folder and read token by token, as the reader's loops
// do: keywords handed to the record tables and skipped, values tried as
// ranges and booleans. The end of the input ends the reading with the
// lexer's fatal error (thrown here); nothing may crash, hang or read
// outside a buffer.
#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/status.h"
#include "tests/fuzz/fuzz_folder.h"
#include "translators/interchange/vkx_lexer.h"
#include "translators/interchange/vkx_records.h"

namespace {

std::string g_in;

template <class R> void readRecordElement(const xchg::ReadContext &ctx) {
  R rec{};
  if (xchg::ReadElement(rec, ctx) == xchg::ReadResult::Custom) xchg::LexNext();
  xchg::LexSkip();
}

void readAll() {
  using namespace xchg;
  const ReadContext ctx{.version = 3299, .layerCount = 8};
  for (unsigned n = 0;; ++n) {
    LexNext();
    switch (Lex.kind) {
    case LEX_KEY:
      switch (n % 6) {
      case 0:
        readRecordElement<Db>(ctx);
        break;
      case 1:
        readRecordElement<Net>(ctx);
        break;
      case 2:
        readRecordElement<Obs>(ctx);
        break;
      case 3:
        readRecordElement<Lev>(ctx);
        break;
      case 4:
        readRecordElement<Text>(ctx);
        break;
      default:
        readRecordElement<Error>(ctx);
        break;
      }
      break;
    case LEX_INT:
      LexRange(-5, 5);
      break;
    case LEX_WORD:
      LexBool();
      break;
    case LEX_COORD:
    case LEX_STARS:
      LexSkip();
      break;
    default:
      break;
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.vkx");
  xchg::LexSetFatalRoutine(&kv::ThrowingFatalSink);
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  frame::ResetStatus();
  if (xchg::LexOpen(g_in.c_str()) != 1) abort();
  // Every input ends in the end-of-file error at the latest.
  if (fuzzfolder::survives(readAll)) abort();
  xchg::LexClose();
  fuzzfolder::afterInput();
  return 0;
}
