// The VKX lexer: the tokens of an interchange file, its keywords, and the
// warnings of its readers.
//
// The reader sees the file only as the current token Lex and the four
// operations LexNext, LexSkip, LexRange and LexBool. The word after every
// opening parenthesis is looked up in a hashed keyword table; the lexer
// keeps the nesting depth and the keywords that lead to the current
// position, so every warning can say where in the file it arose: on the
// warning status lines (from line 22 on) and in the log.
//
// The file is read through the translators' text source: line ends reach
// the lexer as one line feed, Ctrl-Z ends the text. Numbers are read in the
// C locale. Meeting the end of the file while a token is wanted is fatal;
// meeting it as the character after a token is not, so a file may end right
// after its last closing parenthesis.
#pragma once

#include <cstdint>

#include "translators/interchange/vkx_keywords.h"

namespace xchg {

enum LexKind : int {
  LEX_KEY = 0,   // "(" and a word: value is its keyword code
  LEX_WORD = 1,  // a word, a quoted string, or a lone character
  LEX_INT = 2,   // a number without a point
  LEX_REAL = 3,  // a number with a point: value cut toward zero, real the number
  LEX_COORD = 4, // "(" and anything but a word: value that of the token after it
  LEX_CLOSE = 5, // ")"
  LEX_STARS = 6, // "(" and the word "*****" (an unset first half)
};

// The most characters a token keeps.
inline constexpr int kLexTextMax = 200;

struct LexToken {
  int kind = LEX_WORD;
  char string[kLexTextMax + 1] = {};
  int32_t value = 0;
  double real = 0.0;
};

// The current token.
extern LexToken Lex;

// The word that stands for an unset coordinate half.
inline constexpr const char *kUnsetWord = "*****";

struct LexKeyword {
  LexKeyword *next; // the next entry of its bucket
  int code;
  const char *text;
};

inline constexpr int kLexBuckets = 1031;

// Opens path as text and starts the lexer over: depth 0, line 0, warnings
// from status line 22, the keywords entered afresh and the words learnt from
// an earlier file forgotten. 1 when the file is open, 0 when it cannot be
// opened.
int LexOpen(const char *path);
// Closes the file; with none open, fatal 43220.
void LexClose();
// Reads the next token into Lex.
void LexNext();
// Skips the rest of the current element with its closing parenthesis; the
// current token is then the one after it. On a closing parenthesis it reads
// just the next token.
void LexSkip();
// 1 when the current token is an integer from low to high; otherwise a
// warning (43001 not an integer, 43274 out of range) and 0. Never consumes.
int LexRange(int32_t low, int32_t high);
// An optional boolean value: 0 or 1, or YES Y ON TRUE / NO N OFF FALSE
// (exactly, so case counts for a quoted word), consumed; another integer or
// word warns (43005) and gives 1. Any other token (an element's closing
// parenthesis) is left and gives 1: a keyword alone means true.
int LexBool();

// Reports text as a warning: the text on the next warning line, then where
// it arose (the keyword path, the current token, the line).
void LexWarn(const char *text);
// LexWarn with the text of message id (127 characters at most; "Msg N" when
// the catalogue lacks it).
void LexWarnMsg(uint16_t id);
// LexWarn, then the fatal error 43299. Does not return.
[[noreturn]] void LexFatal(const char *text);

// Where the lexer's own fatal errors (43299, 43284) end: the frame's
// fatal-error routine, unless a test or a fuzz target sets another, which
// must not return either (it throws). Null puts the frame's back.
using LexFatalRoutine = void (*)(int32_t code, const char *detail);
void LexSetFatalRoutine(LexFatalRoutine routine);

// The bucket of word, 0 to 1030.
int LexHash(const char *word);
// Enters entry at the head of its bucket. An entry already linked is fatal
// 43265; a text the bucket already holds is fatal 43284.
void LexDefine(LexKeyword *entry);
// The code of word, or -1 when the table lacks it (the words learnt as
// unknown are in the table with KEY_ERROR).
int LexLookup(const char *word);

// The line count (line feeds read so far) and the depth, for the readers'
// own messages and for tests.
uint32_t LexLine();
int LexDepth();
// The keyword (or "COORD") that opened depth d, 1 to 9.
const char *LexPath(int d);

} // namespace xchg
