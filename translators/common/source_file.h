// Opening and closing the foreign file that a line reader reads: the Protel,
// Tango and PADS programs and the PDIF back-annotator open their source the
// same way, so that its first line is current when the caller starts, and
// close it the same way, whether or not the reader met its end already.
#pragma once

#include "translators/common/text_source.h"

namespace tr {

// Opens name as src and reads its first line with the program's own line
// reader (readFirstLine, called once). False when the file cannot be
// opened: nothing is read then, and no file is left open.
template <class ReadFirstLine>
bool OpenSourceFile(TextSource &src, const char *name, ReadFirstLine &&readFirstLine,
                    platform::InputRefusal *why = nullptr) {
  if (!OpenSource(src, name, why)) return false;
  readFirstLine();
  return true;
}

// Closes the source when it is open; a second call, or one after the reader
// closed the file at its end, does nothing.
inline void CloseInput(TextSource &src) { CloseSource(src); }

} // namespace tr
