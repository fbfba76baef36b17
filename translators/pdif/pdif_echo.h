// The back-annotator's PDIF reader: the extractor's token and block grammar
// read with an echo, so that the copy of the source is made while it is
// read. With the copy switch on, every character consumed reaches the
// output as it was, comments and line ends included; with it off the
// rewriting steps write their own text in place of what was read.
//
// The reader keeps two states of the seven attributes (Ly, Ls, Wd, Ts, Tj,
// Tr, Tm): what the source set last, and what the output received last.
// Every attribute that reaches the output, echoed or written, goes through
// the one emit routine here, so the output state never lags behind what a
// reader of the copy will see.
//
// The running checksum is the extractor's: whole lines, both ends trimmed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "translators/common/text_source.h"

namespace pdifback {

struct AttrState {
  std::string ly, ls, tj;
  int32_t wd = 0, ts = 0; // database units
  int16_t tr = 0;         // quarter turns
  int16_t tm = 0;         // 1 for "Y"
};

struct Echo {
  tr::TextSource *src = nullptr;
  std::string line; // the current line as read; parsing stops at its trimmed end
  size_t end = 0;   // the trimmed end
  size_t cursor = 0;
  std::string token;
  bool quoted = false; // the last token was a quoted string
  std::string section;
  uint16_t lineNumber = 0;
  int errorLine = 9;
  bool copy = false;
  FILE *out = nullptr;
  bool outFailed = false;
  char last = '\n'; // the last character written
  AttrState source;
  AttrState output;
  int version = 0;
  int32_t userDiv = 1;
  bool interrupted = false;
};

Echo &TheEcho();
// A fresh reader on src writing to out (tests and the run), the first line
// not yet read.
void EchoStart(tr::TextSource &src, FILE *out);

void readNextLineEcho();
void SkipBlanks();
void NextToken();
int32_t Lextoken();
void PdifLineError(const char *text);
void CopyBlock();
int FindKeyword(const char *list);
bool MoreInBlock();

// The one way text reaches the output.
void Emit(std::string_view text);
// A quoted PDIF string: quotes and backslashes escaped.
std::string Quoted(std::string_view text);
// A name as a PDIF token: bare when it is a plain word, else quoted.
std::string NameToken(std::string_view name);
// A length or coordinate in database units in the version's form: whole
// units below version 6, hundredths from 6 on.
std::string Units(int64_t dbUnits);

// The attribute emitters: each writes its bracket and makes it the output
// state.
void EmitLayer(std::string_view name, const char *after = "\n");
void EmitStyle(std::string_view style, const char *after = "");
void EmitWidth(int32_t width, const char *after = "");
void EmitTextSize(int32_t size, const char *after = "");
void EmitJustify(std::string_view just, const char *after = "");
void EmitRotation(int16_t quarters, const char *after = "");
void EmitMirror(int16_t mirror, const char *after = "");
// Restates every attribute where the output differs from the source (an
// attribute the output never received counts as PDIF's default), so that
// text copied after a rewrite means what it meant in the source.
void SyncAttributes();

} // namespace pdifback
