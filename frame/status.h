// The main window's status lines, the information box and the interrupt
// key: what a running job uses to say what it is doing, to tell the user of
// a problem that does not stop it, and to learn that the user wants it to
// stop.
//
// Lines 0 to 100 each keep the last text written to them (at most 255
// characters), drawn on the main window's canvas at 10 cell widths from the
// left, line n at external leading + (n + 1) line heights; a shorter text
// blanks the rest of the longer one it replaces. On the console the lines
// go to standard error: on a terminal they are redrawn in place as a block,
// at most ten times a second; elsewhere each line is written when its text
// changes, and a line that changes again and again is written at most ten
// times a second, its last text at the latest when another line, a box or
// the program's end follows.
//
// The interrupt key is Ctrl-C (SIGINT, see platform/interrupt.h); messages
// and traces call it ESC. Once seen it stays seen until ResetKeys.
#pragma once

#include <cstdint>
#include <string>

#include "platform/canvas.h"

namespace frame {

inline constexpr int kStatusLast = 100;

// Draws text on line n and keeps it. 1 when drawn; 0 (nothing done) for n
// above 100; a negative n is fatal 33402.
int StatusLine(int16_t n, const char *text);
// printf-style into 512 bytes (at most 511 characters), then StatusLine.
int StatusPrintf(int16_t n, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Draws the kept texts of lines 1 to 100 on context, as a repaint does.
void RedrawStatus(platform::Canvas &context);

// The last text of line n; empty when it was never written or n is out of
// range.
std::string StatusText(int n);
// The main window's canvas: everything the status lines drew.
platform::Canvas &MainCanvas();
// Writes what the console still owes: the last text of a line whose writes
// were held back, the terminal's block. Called before a box and at exit.
void FlushStatus();
// Forgets every line and the canvas, as a fresh program has them (tests).
void ResetStatus();

// The wait cursor while a run works: a console has no pointer, so it shows
// nothing.
void WaitCursor();

// Unless switch b: the text in an information box titled with the caption.
void ShowMessage(const char *text);

// Discards a pending press of the interrupt key and clears the interrupt
// flag.
void ResetKeys();
// 27 when the key was pressed since the last poll; otherwise the interrupt
// flag: 1 once the key was seen, until ResetKeys.
int AskInterrupt();

} // namespace frame
