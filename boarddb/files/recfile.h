// Record files: the one binary format of board, template, strategy, library
// and netlist files, read and written record by record.
//
// A file is a stream of frames, each a 16-bit kind, a 16-bit length and the
// record's stored bytes (boarddb/record_codec.h), opened by a file header
// record (kind 1) and closed by an end record (kind 20). Names travel as
// name records (kind 5) right before the record that uses them; the reader
// hands them over as text and the caller makes handles of its own.
//
// This module owns the two channels, one for reading and one for writing,
// each holding at most one open file, so a program may read one file while
// it writes another. Each channel counts its own I/O errors from its open
// on, and its close reports them: an error on one channel is never hidden by
// opening the other. A written file is built under a temporary name beside
// its target and renamed into place by a clean close; a close that reports
// an error leaves whatever the target held before untouched.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Opens name for reading (mode "r") or writing (mode "w"): 1 when opened,
// else 0. Fatal 21110 ("r") or 21111 ("w") while that channel is open,
// 21105 for any other mode.
KV_API int16_t DbOpenFile(const char *name, const char *mode);
// Writes one record of kind from the record struct rec: 1 when its frame
// and data were written, else 0 (and the channel's error count grows). For
// kinds 1 and 20, rec (a Header) is first filled with the file header.
// Fatal 21182 without an open write file; 21195 or 21196 for a name or note
// of more than 255 characters; 21190, 21191, 21192 or 21193 for a
// footprint, package, connection or obstacle whose count the record cannot
// hold; 21197 for a kind without a record.
KV_API int16_t DbWrite(int16_t kind, void *rec);
// DbWrite of a name (kind 5) or note (kind 15) record of the text at text,
// up to its first NUL within n bytes: the same frame and the same refusals,
// for a writer that knows the text's length and need not have the writer
// look for its end. Fatal 21197 for any other kind.
KV_API int16_t DbWriteText(int16_t kind, const char *text, size_t n);
// DbWriteText of the text in capitals, as LstrToUpper makes them (a..z
// turned into A..Z, every other byte unchanged): the record DbWriteText
// writes of that text, laid in one pass, without a copy of the text made
// first. Only the n bytes at text are read; the text is not changed.
KV_API int16_t DbWriteTextUpper(int16_t kind, const char *text, size_t n);
// Closes the channel of mode: 1 when it had no I/O error since its open,
// else 0. Fatal 21140 ("r") or 21143 ("w") when that channel is not open,
// 21148 for any other mode.
KV_API int16_t DbCloseFile(const char *mode);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The version every file header and end record carries; a file with any
// other is refused.
constexpr uint16_t FILE_VERSION = 501;
// The sub-version written. A file read with sub-version 48 came from the
// format in which components did not carry their footprint's texts yet.
constexpr uint16_t FILE_SUBVERSION = 49;
constexpr uint16_t FILE_SUBVERSION_OLD_TEXTS = 48;

// The 40 bytes that open every file header and end record this library
// writes: a text that names the format to a person who looks into the file,
// NUL-padded. Readers do not check it, so files of other writers that carry
// a signature of their own still load.
constexpr char FILE_SIGNATURE[] = "Korvelon board database record file";
static_assert(sizeof FILE_SIGNATURE <= sizeof(Header::signature));

// The longest frame: the largest record that can be written (a footprint
// of 2000 pads). Every record the writer writes is accepted by the reader.
constexpr uint16_t FRAME_MAX_LENGTH = uint16_t(RECORD_MAX_SIZE);

// DbRead's error results (with kind 0).
constexpr int32_t ERR_READ_NO_FRAME = 21186;   // no whole frame: end of file
constexpr int32_t ERR_READ_BAD_FRAME = 21187;  // length outside 1..32048, kind 0 or above 32767
constexpr int32_t ERR_READ_NO_DATA = 21188;    // the data ends early
constexpr int32_t ERR_READ_KIND_ZERO = 21100;  // kind 0
constexpr int32_t ERR_READ_HEADER_LEN = 21120; // file header or end record not 44 bytes
constexpr int32_t ERR_READ_VERSION = 21124;    // version not 501
constexpr int32_t ERR_READ_TEXT = 21160;       // name or note whose first NUL is not its last byte
constexpr int32_t ERR_READ_SYM = 21150;        // footprint whose pads do not fit its length
constexpr int32_t ERR_READ_PACK = 21151;       // package whose pins do not fit its length
constexpr int32_t ERR_READ_CONN = 21175;       // connection whose corners do not fit its length
constexpr int32_t ERR_READ_OBS = 21180;        // obstacle whose corners do not fit its length
constexpr int32_t ERR_READ_KIND = 21185;       // a kind that has no record

// DbWrite of a name record of text, straight from where the text lies (a
// name table's own copy): the same frame, the same refusal of a text of
// more than 255 characters (fatal 21195). text holds no NUL.
int16_t DbWriteName(std::string_view text);

// Writes the names of rec's name fields (NameFields: fields[0, n)) as name
// records, each the text its handle names in db, and sets each field 0;
// then DbWrite of rec. The frames of DbWriteName and DbWrite, laid in one
// pass. Fatal 5221054 for a text longer than a name table holds, and
// NameText's fatal for a handle db does not hold.
struct Database;
int16_t DbWriteNamed(const Database &db, int16_t kind, void *rec, uint32_t *const *fields, int n);

// Reads the next record of the read channel into buf, the record struct of
// its kind (names and notes: their NUL-terminated text), which must hold a
// scratch record (32048 bytes). Returns the record's stored size with its
// kind in *kind, or one of the error results above with *kind 0 (and the
// channel's error count grows). A fixed-size record shorter than its kind's
// is completed from the kind's default record; a longer one is cut. Fatal
// 21181 without an open read file.
int32_t DbRead(int16_t *kind, void *buf);

// A name record as DbReadNameRun leaves it: its text, without the NUL,
// where the read channel holds it (valid until the channel's next read),
// its length as framed, and for a text of more than four characters its
// NameHashOf (boarddb/core/name_state.h), else 0.
struct NameRecord {
  std::string_view text;
  uint16_t length = 0;
  uint32_t hash = 0;
};

// Reads the name records that come next on the read channel, up to room
// of them, each as DbRead would read it, and leaves their texts in place
// (out). The run ends before the first record that is not a name, is not
// wholly among the bytes read so far, or that DbRead would refuse: DbRead
// reads that one, and refuses it as it would have. Returns how many names
// were read; DbLastFrame then tells of the last of them. Names are most of
// a board file's records, and most of them are short: taken in a run they
// cost no call, copy or dispatch of their own. Fatal 21181 without an open
// read file.
size_t DbReadNameRun(NameRecord *out, size_t room);

// A scratch record for DbRead and DbWrite: room for the largest record of
// any kind, aligned for every record struct, zeroed, and freed with its
// owner.
struct RecordBuffer {
  std::unique_ptr<uint64_t[]> mem{new uint64_t[RECORD_MAX_SIZE / 8 + 1]()};
  void *get() { return mem.get(); }
};

// The sub-version of the last file header or end record read.
uint16_t DbFileVersion();

// Where the last DbRead found its frame: the offset of the frame in the
// file, how many of the frame's 4 bytes were there, and the kind and length
// as framed (before any completion or cut).
struct RecordFrame {
  uint64_t offset = 0;
  int frameBytes = 0;
  uint16_t kind = 0;
  uint16_t length = 0;
};
const RecordFrame &DbLastFrame();
// Whether a read of the open file failed: the bytes the channel gave end
// where the system refused the next, not at the file's end. A frame cut
// there is refused as one cut by the end of the file.
bool DbReadRefused();

// The most name records a record takes: a package of 2000 pins.
constexpr int NAME_FIELDS_MAX = 1 + 2 * PACK_MAX_PINS;

// The name fields of rec in the order in which its names travel as name
// records in front of it: board header, DrlNote and DrlTol of each drill
// size 1 to its count (at most 40); layer, name, nickname and library name;
// footprint, its name and the name of each pad 1 to n; package, its name,
// then the gate name and the pin name of each pin 1 to n; component, name,
// part name and value; padstack, net, obstacle and text, the name;
// attribute, its string; report definition, the names at bytes 0, 4, 8 and
// 16; pin map entry, pin name, origin id and origin pin. Counts are taken
// within what the record can hold. Writes the field addresses into out
// (room for NAME_FIELDS_MAX) and returns how many; 0 for the other kinds.
int NameFields(int16_t kind, void *rec, uint32_t **out);
// NameFields as calls of field(f) for each name field f of rec, in order:
// for a reader that fills the fields as it finds them, with no list of
// their places.
template <class Field> inline void ForEachNameField(int16_t kind, void *rec, Field &&field) {
  auto count = [](int v, int max) { return v < 0 ? 0 : std::min(v, max); };
  switch (kind) {
  case KIND_DB: {
    Db &h = *static_cast<Db *>(rec);
    for (int i = 0; i < count(h.drillCount, DRILL_SIZES); ++i) {
      field(h.drill[i].DrlNote);
      field(h.drill[i].DrlTol);
    }
    return;
  }
  case KIND_LEV: {
    Lev &l = *static_cast<Lev *>(rec);
    field(l.name);
    field(l.nickname);
    field(l.libName);
    return;
  }
  case KIND_THRU:
    field(static_cast<Thru *>(rec)->name);
    return;
  case KIND_SYM: {
    Sym &s = *static_cast<Sym *>(rec);
    field(s.hdr.name);
    for (int i = 1; i <= count(s.hdr.pads, SYM_MAX_PADS); ++i)
      field(s.pad[i].name);
    return;
  }
  case KIND_PACK: {
    Pack &p = *static_cast<Pack *>(rec);
    field(p.hdr.name);
    for (int i = 1; i <= count(p.hdr.pins, PACK_MAX_PINS); ++i) {
      field(p.pin[i].gate);
      field(p.pin[i].name);
    }
    return;
  }
  case KIND_COMP: {
    Comp &c = *static_cast<Comp *>(rec);
    field(c.name);
    field(c.partName);
    field(c.Value);
    return;
  }
  case KIND_NET:
    field(static_cast<Net *>(rec)->name);
    return;
  case KIND_OBS:
    field(static_cast<Obs *>(rec)->name);
    return;
  case KIND_TEXT:
    field(static_cast<Text *>(rec)->name);
    return;
  case KIND_ATTR:
    field(static_cast<Attr *>(rec)->string);
    return;
  case KIND_RPT: {
    Rpt &r = *static_cast<Rpt *>(rec);
    field(r.Output);
    field(r.ColorSet);
    field(r.Device);
    field(r.fourth);
    return;
  }
  case KIND_PINMAP: {
    PinMap &m = *static_cast<PinMap *>(rec);
    field(m.DbPin);
    field(m.OriginUID);
    field(m.OriginPin);
    return;
  }
  default:
    return;
  }
}

// Closes the write channel, if open, without making its file: the target
// keeps what it held. For a writer that is left by a fatal error.
void DbAbandonWrite();

// Whether the channel of mode ('r' or 'w') holds an open file.
bool DbFileIsOpen(char mode);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
