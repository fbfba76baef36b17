// The codec of every record kind: between the structs of boarddb/records.h
// and their stored little-endian byte layouts.
//
// Each kind has one field list, walked in offset order by a reader or a
// writer over boarddb/codec.h, so encoding and decoding cannot disagree on
// the layout. Variable-length kinds (footprints, packages, connections,
// obstacles) move their counted part only: the head and the items up to the
// record's count.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "boarddb/core/records.h"

namespace kv {

// The stored size of rec (kinds 8, 9, 12 and 13 from their count, kinds 5
// and 15 from their text); 0 for a kind that has no stored record. The
// count is taken as it is: callers bound it before they encode.
size_t RecordSize(int16_t kind, const void *rec);

// Writes rec's stored layout into out, which must hold RecordSize bytes, and
// returns that size (0 for a kind without a record). A count beyond the
// kind's maximum moves the items up to the maximum, and the size returned
// is theirs: no byte that is not written is counted.
size_t EncodeRecord(int16_t kind, const void *rec, uint8_t *out);

// EncodeRecord of a record whose item count n (kinds 8, 9, 12 and 13; 0
// for the others) its writer has bounded to 0..max already: the kind's
// field list alone is walked, with no other look at the kind or the count.
// 0 for a kind without a field list, names and notes among them.
size_t EncodeFields(int16_t kind, const void *rec, int n, uint8_t *out);

// EncodeFields of the kinds written by the hundred thousand (a netlist's
// pin references, its components and nets), for a writer that has looked
// at the kind already: their field lists, with no second look at it.
size_t EncodeConn(const Conn &rec, int n, uint8_t *out);
size_t EncodeComp(const Comp &rec, uint8_t *out);
size_t EncodeNet(const Net &rec, uint8_t *out);

// Fills rec from the len bytes at in. A fixed-size kind needs len of at
// least its stored size; the counted part of a variable kind is read only as
// far as both its count and len reach (a count beyond the maximum is read as
// the maximum), so a short or lying record never reads out of bounds. Items
// past those read are left as they were in rec. Returns false when len is
// too short for the kind's fixed part.
bool DecodeRecord(int16_t kind, const uint8_t *in, size_t len, void *rec);

// DecodeRecord of a record whose item count n (kinds 8, 9, 12 and 13; 0
// for the others) its reader has bounded to 0..max and found within the
// bytes at in, which hold at least the kind's fixed part: the kind's field
// list alone is walked. Returns the bytes read; 0 for a kind without a
// field list, names and notes among them.
size_t DecodeFields(int16_t kind, const uint8_t *in, int n, void *rec);

// The stored size of a fixed-size kind, or of the head of a variable one.
size_t RecordFixedSize(int16_t kind);

// The bytes of rec's struct in memory that its record uses: the whole
// struct of a fixed-size kind; the head and the counted items of a
// variable one, with one spare item beyond the count (slot 0 of pads and
// pins is unused, so they need it) and spare more obstacle corners past
// it, the count bounded to the kind's maximum. 0 for a kind without such
// a struct (names, notes, the file's header and end).
size_t RecordMemoryBytes(int16_t kind, const void *rec, int spareCorners = 0);

// The counted items of a variable kind: where its head holds their 16-bit
// count, the stored size of one item, and the most a record holds.
struct RecordItems {
  size_t countAt;
  size_t itemSize;
  int max;
};

// The items of kind 8, 9, 12 or 13 (pads, pins, connection and obstacle
// corners) into out; false for any other kind.
bool RecordItemsOf(int16_t kind, RecordItems &out);

// The item count rec declares, as it stands; 0 for a kind without items.
int RecordItemCount(int16_t kind, const void *rec);

// The text of a name handle for the dump: a view whose data is null when
// the handle names no text. The view is read before the next call.
using RecordNameOf = std::string_view (*)(uint32_t handle);

// The fields of rec by name, in offset order, as the board-file dump shows
// them: "field=value" separated by blanks. Name handles are shown as the
// quoted text nameOf gives (as numbers when nameOf is null or gives no
// text); numbers in
// decimal; character fields and texts quoted (AppendQuoted); numeric arrays
// as [a,b,...], or N*v when all N (more than 4) elements are v; nested items
// as field[i]={...}, those of fixed tables (drill sizes, padstack pads,
// report entries, the unused slot 0 of pads and pins) only when not all
// zero; the counted items of a variable record all. Names and notes show as
// text="...".
std::string RecordFieldsText(int16_t kind, const void *rec, RecordNameOf nameOf);
// RecordFieldsText appended to out, for a writer of many records.
void AppendRecordFieldsText(std::string &out, int16_t kind, const void *rec, RecordNameOf nameOf);

// A text made in place, record after record: a writer of many records
// takes its bytes [0, used) as they are, without a copy of each record's
// text into a string of its own.
struct RecordText {
  std::unique_ptr<char[]> data;
  size_t cap = 0, used = 0; // the text is data[0, used), the room data[0, cap)
  // Room for n more characters at data + used.
  char *Room(size_t n) {
    if (cap - used < n) Grow(n);
    return data.get() + used;
  }
  void Grow(size_t n);
  void Put(const char *s, size_t n) {
    std::memcpy(Room(n), s, n);
    used += n;
  }
};

// AppendRecordFieldsText onto text.
void AppendRecordFieldsText(RecordText &text, int16_t kind, const void *rec, RecordNameOf nameOf);

// The decimal text of v at out, as the dump writes every number: the end
// of the text. Up to 14 characters from out may change, the most v has and
// three past them.
char *PutDecimal(char *out, int32_t v);

// Appends text in double quotes: a quote and a backslash get a backslash
// before them, bytes outside 0x20..0x7E are written \xNN.
void AppendQuoted(std::string &out, std::string_view text);

} // namespace kv
