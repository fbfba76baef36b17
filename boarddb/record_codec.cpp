// Field lists of every record kind, walked by one reader and one writer.
#include "boarddb/record_codec.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "boarddb/codec.h"

namespace kv {
namespace {

// Moves fields from a struct into bytes, in call order.
struct Writer {
  // EncodeRecord builds this over the output buffer with the record's computed size. The overloads
  // below only append to it, so the call order in a field list is the byte order of the record.
  codec::ByteWriter w;
  void operator()(const uint8_t &v) { w.U8(v); }
  void operator()(const uint16_t &v) { w.U16(v); }
  void operator()(const int16_t &v) { w.I16(v); }
  void operator()(const uint32_t &v) { w.U32(v); }
  void operator()(const int32_t &v) { w.I32(v); }
  void operator()(const double &v) { w.F64(v); }
  void bytes(const void *p, size_t n) { w.Bytes(p, n); }
  // Takes an array element by element, calling back into this struct, so nested arrays come down
  // to single numbers. An array of two pairs, for example, goes out as four values, the first pair
  // first. The element type needs an overload here; arrays of structs are looped over in the field
  // lists instead.
  template <class T, size_t N> void operator()(const T (&a)[N]) {
    for (const T &v : a)
      (*this)(v);
  }
  // More specialised than the array overload above, so text fields land here as one block. All N
  // bytes go out, including whatever follows the terminating zero, which keeps the field's width
  // fixed.
  template <size_t N> void operator()(const char (&a)[N]) { bytes(a, N); }
};

// Moves fields from bytes into a struct, in call order.
struct Reader {
  codec::ByteReader r;
  // These take non-const references, so a field must have exactly one of the listed types. Writer
  // takes const references and would quietly widen a smaller type such as int8_t to four bytes;
  // the same list walked with Reader then fails to compile, which catches the mistake.
  void operator()(uint8_t &v) { v = r.U8(); }
  void operator()(uint16_t &v) { v = r.U16(); }
  void operator()(int16_t &v) { v = r.I16(); }
  void operator()(uint32_t &v) { v = r.U32(); }
  void operator()(int32_t &v) { v = r.I32(); }
  void operator()(double &v) { v = r.F64(); }
  void bytes(void *p, size_t n) {
    // When Take yields null nothing is copied, and the destination keeps what it held before.
    if (const uint8_t *s = r.Take(n)) std::memcpy(p, s, n);
  }
  template <class T, size_t N> void operator()(T (&a)[N]) {
    for (T &v : a)
      (*this)(v);
  }
  template <size_t N> void operator()(char (&a)[N]) { bytes(a, N); }
};

// The field lists. R is Reader or Writer, S the record type (const for the
// writer). Each list is in offset order; the layout test pins the offsets.
template <class R, class S> void fields(R &io, S &h, Header *) {
  io(h.signature);
  io(h.version);
  io(h.subVersion);
}

// The last parameter is a tag. The record parameter is a bare template type that fits every
// overload alike, so callers pass a null pointer of the wanted type to pick the list. It is never
// dereferenced.
template <class R, class S> void fields(R &io, S &d, DrillSize *) {
  io(d.DrlNote);
  io(d.halfDiam);
  io(d.DrlTol);
  io(d.reserved12);
  io(d.Symbol);
  io(d.reserved15);
}

// Reserved fields are walked like named ones, so what was read into them goes back out on the next
// write. Leaving one out would also shift every field after it in the stored bytes, in both
// directions.
template <class R, class S> void fields(R &io, S &h, Db *) {
  io(h.name);
  io(h.InchFactor);
  io(h.UserDiv);
  io(h.DisplayGrid);
  io(h.Grid);
  io(h.ViaGrid);
  io(h.DotGrid);
  io(h.PlaceGrid);
  io(h.DetailGrid);
  io(h.Origin);
  io(h.flags);
  io(h.BackupInterval);
  io(h.noteCount);
  io(h.reserved126);
  io(h.layerCount);
  io(h.viaCount);
  io(h.thruCount);
  io(h.symCount);
  io(h.compCount);
  io(h.netCount);
  io(h.connCount);
  io(h.obsCount);
  io(h.textCount);
  io(h.packCount);
  io(h.colorCount);
  io(h.rptCount);
  io(h.errorCount);
  io(h.appCount);
  io(h.extent);
  io(h.refPoint);
  io(h.stretchRange);
  io(h.reserved188);
  io(h.View);
  io(h.Resume);
  io(h.TimeUsed);
  io(h.curSf);
  io(h.resumePass);
  io(h.BackupSweep);
  io(h.initialised);
  io(h.changed);
  io(h.reserved240);
  io(h.saveMarker);
  io(h.displayScale);
  io(h.DisplayPrecision);
  io(h.displayUnit);
  io(h.scaleDigits);
  io(h.precisionDigits);
  io(h.inchDigits);
  io(h.idCounter);
  io(h.RotateAngle);
  io(h.AngleSnap);
  io(h.DrlChartLoc);
  io(h.reserved280);
  io(h.drillCount);
  io(h.DrlChartTextHeight);
  io(h.DrlChartLineWidth);
  io(h.reserved290);
  // The elements are structs, which io has no overload for, so each one goes through its own field
  // list. The auto reference picks up const when writing and stays mutable when reading.
  for (auto &d : h.drill)
    fields(io, d, (DrillSize *)nullptr);
  io(h.PinTestPoints);
  io(h.reserved956);
  io(h.state);
  io(h.clearance);
  io(h.rescaleMark);
  io(h.MajorRev);
  io(h.MinorRev);
  io(h.reserved996);
  io(h.reserved1052);
}

template <class R, class S> void fields(R &io, S &s, Sf *) {
  io(s.N);
  io(s.Diag);
  io(s.pass);
  io(s.Via);
  io(s.Retry);
  io(s.Limit);
  io(s.Attempts);
  io(s.layerCount);
  io(s.enabledCount);
  io(s.Enabled);
  io(s.Dir);
  io(s.Cost);
  io(s.BottleNeck);
  io(s.BoxWidth);
  io(s.BoxHeight);
  io(s.widthPart);
  io(s.heightPart);
  io(s.widthPercent);
  io(s.heightPercent);
  io(s.reserved202);
  io(s.BackgroundColor);
  io(s.EdgeColor);
  io(s.DirOrder);
  io(s.OutlineColor);
  io(s.NameColor);
  io(s.HighlightColor);
}

template <class R, class S> void fields(R &io, S &p, Ps *) {
  io(p.passKind);
  io(p.passFlags);
  io(p.Iterations);
  io(p.Attempts);
  io(p.thirdCount);
  io(p.Box);
  io(p.reserved136);
  io(p.matrix);
  io(p.reserved140);
}

template <class R, class S> void fields(R &io, S &l, Lev *) {
  io(l.name);
  io(l.nickname);
  io(l.libName);
  io(l.id);
  io(l.PP);
  io(l.TP);
  io(l.TT);
  io(l.VV);
  io(l.VP);
  io(l.TV);
  io(l.Stair);
  io(l.reserved44);
  io(l.flags);
  io(l.mirror);
  io(l.reserved51);
}

template <class R, class S> void fields(R &io, S &p, PadShape *) {
  io(p.extent);
  io(p.reserved16);
  io(p.shape);
  io(p.flags);
  io(p.rotation);
}

template <class R, class S> void fields(R &io, S &t, Thru *) {
  io(t.name);
  io(t.id);
  io(t.flags);
  io(t.reserved10);
  // The pads are nested structs and need the explicit loop, as the drill table does.
  for (auto &p : t.pad)
    fields(io, p, (PadShape *)nullptr);
}

template <class R, class S> void fields(R &io, S &h, SymHeader *) {
  io(h.name);
  io(h.id);
  io(h.pads);
  io(h.reserved10);
  io(h.reserved12);
  io(h.Derived);
  io(h.carried);
}

template <class R, class S> void fields(R &io, S &p, SymPad *) {
  io(p.name);
  io(p.x);
  io(p.y);
  io(p.thru);
  io(p.rules);
  io(p.options);
}

template <class R, class S> void fields(R &io, S &h, PackHeader *) {
  io(h.name);
  io(h.id);
  io(h.pins);
  io(h.flags);
  io(h.reserved11);
  io(h.reserved12);
}

template <class R, class S> void fields(R &io, S &p, PackPin *) {
  io(p.gate);
  io(p.name);
  io(p.value);
  io(p.gateNum);
  io(p.pinClass);
  io(p.reserved12);
}

template <class R, class S> void fields(R &io, S &c, Comp *) {
  io(c.name);
  io(c.id);
  io(c.xmin);
  io(c.ymin);
  io(c.xmax);
  io(c.ymax);
  io(c.x);
  io(c.y);
  io(c.reserved32);
  io(c.flags);
  io(c.footprint);
  io(c.Group);
  io(c.Cluster);
  io(c.rotation);
  io(c.reserved46);
  io(c.package);
  io(c.reserved50);
  io(c.partName);
  io(c.Value);
}

template <class R, class S> void fields(R &io, S &n, Net *) {
  io(n.name);
  io(n.id);
  io(n.Color);
  io(n.layerMask);
  io(n.minWidth);
  io(n.W);
  io(n.maxWidth);
  io(n.reserved22);
  io(n.Group);
  io(n.Weight);
  io(n.Reconn);
  io(n.flags);
  io(n.length1);
  io(n.length2);
  io(n.reserved36);
}

template <class R, class S> void fields(R &io, S &c, ConnCorner *) {
  io(c.x);
  io(c.y);
  io(c.info);
}

// The head of a connection, up to and including its corner count.
template <class R, class S> void connHead(R &io, S &c) {
  // Separate from the corners so that DecodeRecord can read the head alone, learn the count and
  // only then decide how many corners to walk.
  io(c.xmin);
  io(c.ymin);
  io(c.xmax);
  io(c.ymax);
  io(c.reserved16);
  io(c.compA);
  io(c.compB);
  io(c.pinA);
  io(c.pinB);
  io(c.net);
  io(c.flags);
  io(c.reserved32);
  io(c.corners);
}

template <class R, class S> void fields(R &io, S &c, ObsCorner *) {
  io(c.x);
  io(c.y);
  io(c.direction);
  io(c.Width);
}

// Split from the corners for the same reason as connHead, with the corner count as the last field
// before the first corner.
template <class R, class S> void obsHead(R &io, S &o) {
  io(o.name);
  io(o.id);
  io(o.xmin);
  io(o.ymin);
  io(o.xmax);
  io(o.ymax);
  io(o.width);
  io(o.Grid);
  io(o.layer);
  io(o.type);
  io(o.fill);
  io(o.Rot);
  io(o.flags);
  io(o.flags2);
  io(o.net);
  io(o.owner);
  io(o.zero42);
  io(o.gridSteps);
  io(o.corners);
}

template <class R, class S> void fields(R &io, S &t, Text *) {
  io(t.name);
  io(t.id);
  io(t.xmin);
  io(t.ymin);
  io(t.xmax);
  io(t.ymax);
  io(t.W);
  io(t.H);
  io(t.x);
  io(t.y);
  io(t.Rad);
  io(t.rotation);
  io(t.owner);
  io(t.Aspect);
  io(t.CharRot);
  io(t.layer);
  io(t.type);
  io(t.flags);
  io(t.string);
}

template <class R, class S> void fields(R &io, S &c, Color *) {
  io(c.cls);
  io(c.subKind);
  io(c.L);
  io(c.Group);
  io(c.reserved4);
  io(c.Value);
}

template <class R, class S> void fields(R &io, S &a, Attr *) {
  io(a.kind);
  io(a.ownerKind);
  io(a.secondKind);
  io(a.flag);
  io(a.owner);
  io(a.sub);
  io(a.string);
  io(a.Uid);
  io(a.value);
}

template <class R, class S> void fields(R &io, S &r, Rpt *) {
  io(r.Output);
  io(r.ColorSet);
  io(r.Device);
  io(r.flags);
  io(r.reserved14);
  io(r.fourth);
  io(r.reserved20);
  io(r.entries);
  io(r.reserved68);
  // Each entry goes straight to io, which works only while an entry is a number or an array of
  // them; a struct here would need a field list of its own.
  for (auto &e : r.entry)
    io(e);
  io(r.reserved840);
}

template <class R, class S> void fields(R &io, S &e, Error *) {
  io(e.x);
  io(e.y);
  io(e.uid1);
  io(e.uid2);
  io(e.OffSet);
  io(e.kind1);
  io(e.kind2);
  io(e.ErrKind);
  io(e.L);
  io(e.flags);
  io(e.reserved25);
  io(e.Value);
  io(e.CheckValue);
  io(e.reserved36);
}

template <class R, class S> void fields(R &io, S &a, App *) {
  io(a.dcode);
  io(a.Width);
  io(a.Height);
  io(a.angle);
}

template <class R, class S> void fields(R &io, S &p, PinMap *) {
  io(p.DbUID);
  io(p.DbPin);
  io(p.OriginUID);
  io(p.OriginPin);
}

// The counted items of a variable record: slot 0 and items 1..n of sym and
// pack, corners 0..n-1 of conn and obs.
int clampCount(int n, int max) { return n < 0 ? 0 : std::min(n, max); }

// The unused slot 0 is written as zeros and read into slot 0 as it stands.
template <class R, class S> void symFields(R &io, S &s, int n) {
  fields(io, s.hdr, (SymHeader *)nullptr);
  // A negative n means the header alone, as DecodeRecord asks for on its first pass. Zero is
  // different: it still walks slot 0 below.
  if (n < 0) return;
  // The constness of S tells the direction, since only the writer gets a const record. Slot 0 is
  // walked even with no pads, and RecordSize then counts just the fixed size, so SYM_HEAD_SIZE has
  // to cover the header and this slot together.
  if constexpr (std::is_const_v<S>) {
    const SymPad zero{};
    fields(io, zero, (SymPad *)nullptr);
  } else {
    fields(io, s.pad[0], (SymPad *)nullptr);
  }
  // Pads count from 1 and the bound is inclusive: with n = 2 the record is the header, slot 0,
  // pad[1] and pad[2].
  for (int i = 1; i <= n; ++i)
    fields(io, s.pad[i], (SymPad *)nullptr);
}
// Same arrangement as symFields, with slot 0 counted in PACK_HEAD_SIZE. A change to how one treats
// slot 0 or a negative n belongs in the other too.
template <class R, class S> void packFields(R &io, S &p, int n) {
  fields(io, p.hdr, (PackHeader *)nullptr);
  if (n < 0) return;
  if constexpr (std::is_const_v<S>) {
    const PackPin zero{};
    fields(io, zero, (PackPin *)nullptr);
  } else {
    fields(io, p.pin[0], (PackPin *)nullptr);
  }
  for (int i = 1; i <= n; ++i)
    fields(io, p.pin[i], (PackPin *)nullptr);
}
// Corners count from 0 and have no unused slot, so n = 3 walks corner[0] to corner[2]. A negative
// n needs no early return here, because the loop then doesn't run and only the head is walked.
template <class R, class S> void connFields(R &io, S &c, int n) {
  connHead(io, c);
  for (int i = 0; i < n; ++i)
    fields(io, c.corner[i], (ConnCorner *)nullptr);
}
template <class R, class S> void obsFields(R &io, S &o, int n) {
  obsHead(io, o);
  for (int i = 0; i < n; ++i)
    fields(io, o.corner[i], (ObsCorner *)nullptr);
}

// Walks the field list of kind over rec. n is the item count of a variable
// kind. Returns false for a kind without a struct of its own.
template <class R, class P> bool walk(R &io, int16_t kind, P rec, int n) {
  using B = std::remove_pointer_t<P>;
  // EncodeRecord passes a const void pointer and DecodeRecord a plain one. That constness is
  // carried into the record type below, so one switch serves both directions without casting const
  // away.
  constexpr bool w = std::is_const_v<B>;
  // Casts rec to the type named by the tag, whose value is not used. The cast is unchecked: kind
  // must be the real kind of the object behind rec.
  auto as = [&](auto *tag) -> auto & {
    using T = std::remove_pointer_t<decltype(tag)>;
    using Q = std::conditional_t<w, const T, T>;
    return *static_cast<Q *>(rec);
  };
  switch (kind) {
  // The closing record uses the same field list as the opening header, so HEADER_SIZE and EOF_SIZE
  // both have to match that one list.
  case KIND_HEADER:
  case KIND_EOF:
    fields(io, as((Header *)nullptr), (Header *)nullptr);
    return true;
  case KIND_DB:
    fields(io, as((Db *)nullptr), (Db *)nullptr);
    return true;
  case KIND_SF:
    fields(io, as((Sf *)nullptr), (Sf *)nullptr);
    return true;
  case KIND_PS:
    fields(io, as((Ps *)nullptr), (Ps *)nullptr);
    return true;
  case KIND_LEV:
    fields(io, as((Lev *)nullptr), (Lev *)nullptr);
    return true;
  case KIND_THRU:
    fields(io, as((Thru *)nullptr), (Thru *)nullptr);
    return true;
  case KIND_SYM:
    symFields(io, as((Sym *)nullptr), n);
    return true;
  case KIND_PACK:
    packFields(io, as((Pack *)nullptr), n);
    return true;
  case KIND_COMP:
    fields(io, as((Comp *)nullptr), (Comp *)nullptr);
    return true;
  case KIND_NET:
    fields(io, as((Net *)nullptr), (Net *)nullptr);
    return true;
  case KIND_CONN:
    connFields(io, as((Conn *)nullptr), n);
    return true;
  case KIND_OBS:
    obsFields(io, as((Obs *)nullptr), n);
    return true;
  case KIND_TEXT:
    fields(io, as((Text *)nullptr), (Text *)nullptr);
    return true;
  case KIND_COLOR:
    fields(io, as((Color *)nullptr), (Color *)nullptr);
    return true;
  case KIND_ATTR:
    fields(io, as((Attr *)nullptr), (Attr *)nullptr);
    return true;
  case KIND_RPT:
    fields(io, as((Rpt *)nullptr), (Rpt *)nullptr);
    return true;
  case KIND_ERROR:
    fields(io, as((Error *)nullptr), (Error *)nullptr);
    return true;
  case KIND_APP:
    fields(io, as((App *)nullptr), (App *)nullptr);
    return true;
  case KIND_PINMAP:
    fields(io, as((PinMap *)nullptr), (PinMap *)nullptr);
    return true;
  // Names and notes would end up here as well. They are plain text without a field list, and both
  // callers handle them before they call walk.
  default:
    return false;
  }
}

// The item count a variable record declares (unclamped).
int declaredCount(int16_t kind, const void *rec) {
  // Reads one field of the head, so it can be used as soon as the head has been decoded, before
  // any item is. Kinds without items give 0.
  switch (kind) {
  case KIND_SYM:
    return static_cast<const Sym *>(rec)->hdr.pads;
  case KIND_PACK:
    return static_cast<const Pack *>(rec)->hdr.pins;
  case KIND_CONN:
    return static_cast<const Conn *>(rec)->corners;
  case KIND_OBS:
    return static_cast<const Obs *>(rec)->corners;
  default:
    return 0;
  }
}

// The most items the walk may touch in memory for each kind; it is applied through clampCount
// before items are read or written.
int maxCount(int16_t kind) {
  switch (kind) {
  case KIND_SYM:
    return SYM_MAX_PADS;
  case KIND_PACK:
    return PACK_MAX_PINS;
  case KIND_CONN:
    return CONN_MAX_CORNERS;
  case KIND_OBS:
    return OBS_MAX_CORNERS + 1; // a closing corner may follow the 1000th
  default:
    return 0;
  }
}

// Bytes of one stored item. Zero doubles as the mark of a kind without items, which RecordSize and
// DecodeRecord both test for.
size_t itemSize(int16_t kind) {
  switch (kind) {
  case KIND_SYM:
    return SYM_PAD_SIZE;
  case KIND_PACK:
    return PACK_PIN_SIZE;
  case KIND_CONN:
    return CONN_CORNER_SIZE;
  case KIND_OBS:
    return OBS_CORNER_SIZE;
  default:
    return 0;
  }
}

} // namespace

// For sym, pack, conn and obs this is the part before the counted items, not the whole record.
// Zero means the kind has no fixed layout here; names and notes give zero too, so callers deal
// with them first. A new kind needs a case both here and in walk.
size_t RecordFixedSize(int16_t kind) {
  switch (kind) {
  case KIND_HEADER:
    return HEADER_SIZE;
  case KIND_DB:
    return DB_SIZE;
  case KIND_SF:
    return SF_SIZE;
  case KIND_PS:
    return PS_SIZE;
  case KIND_LEV:
    return LEV_SIZE;
  case KIND_THRU:
    return THRU_SIZE;
  case KIND_SYM:
    return SYM_HEAD_SIZE;
  case KIND_PACK:
    return PACK_HEAD_SIZE;
  case KIND_COMP:
    return COMP_SIZE;
  case KIND_NET:
    return NET_SIZE;
  case KIND_CONN:
    return CONN_HEAD_SIZE;
  case KIND_OBS:
    return OBS_HEAD_SIZE;
  case KIND_TEXT:
    return TEXT_SIZE;
  case KIND_COLOR:
    return COLOR_SIZE;
  case KIND_ATTR:
    return ATTR_SIZE;
  case KIND_RPT:
    return RPT_SIZE;
  case KIND_ERROR:
    return ERROR_SIZE;
  case KIND_EOF:
    return EOF_SIZE;
  case KIND_APP:
    return APP_SIZE;
  case KIND_PINMAP:
    return PINMAP_SIZE;
  default:
    return 0;
  }
}

size_t RecordSize(int16_t kind, const void *rec) {
  // Text is measured up to its terminator, which is counted: "GND" takes 4 bytes and an empty text
  // 1. The scan stops at NOTE_MAX_SIZE - 1, so the result never exceeds NOTE_MAX_SIZE even if no
  // terminator is found.
  if (kind == KIND_NAME || kind == KIND_NOTE)
    return strnlen(static_cast<const char *>(rec), NOTE_MAX_SIZE - 1) + 1;
  size_t fixed = RecordFixedSize(kind);
  size_t item = itemSize(kind);
  if (item == 0) return fixed;
  int n = declaredCount(kind, rec);
  // A conn with 3 corners takes CONN_HEAD_SIZE + 3 * CONN_CORNER_SIZE. A zero or negative count
  // leaves the fixed part alone, which also keeps a negative number out of the conversion to
  // size_t.
  return n <= 0 ? fixed : fixed + item * size_t(n);
}

// The capacity of out is not passed in, so the caller must provide at least RecordSize(kind, rec)
// bytes. Returns the record's size, or 0 for an unknown kind, in which case out is left untouched.
size_t EncodeRecord(int16_t kind, const void *rec, uint8_t *out) {
  size_t size = RecordSize(kind, rec);
  if (size == 0) return 0;
  if (kind == KIND_NAME || kind == KIND_NOTE) {
    // The terminator is written separately because a text cut at the limit has no zero at that
    // position to copy.
    std::memcpy(out, rec, size - 1);
    out[size - 1] = 0;
    return size;
  }
  Writer io{codec::ByteWriter{out, size}};
  int n = clampCount(declaredCount(kind, rec), maxCount(kind));
  walk(io, kind, rec, n);
  return size;
}

// False means an unknown kind or fewer bytes than the fixed part, and rec is unchanged then. Names
// and notes succeed at any length: they are cut to NOTE_MAX_SIZE - 1 bytes and terminated, so rec
// needs room for one byte more than is copied.
bool DecodeRecord(int16_t kind, const uint8_t *in, size_t len, void *rec) {
  if (kind == KIND_NAME || kind == KIND_NOTE) {
    size_t n = std::min(len, NOTE_MAX_SIZE - 1);
    std::memcpy(rec, in, n);
    static_cast<char *>(rec)[n] = 0;
    return true;
  }
  size_t fixed = RecordFixedSize(kind);
  if (fixed == 0 || len < fixed) return false;
  size_t item = itemSize(kind);
  int n = 0;
  if (item != 0) {
    // The count sits in the head; read the head first to learn it.
    Reader head{codec::ByteReader{in, fixed}};
    // The -1 stops the walk after the head, before any item or slot 0. It must come before
    // declaredCount below, which reads the count out of rec.
    walk(head, kind, rec, -1);
    // Whole items present after the fixed part; the division drops a partial one at the end. With
    // bytes for three and a half corners, avail is 3.
    int avail = int((len - fixed) / item);
    // The smallest of the declared count, the kind's maximum and what the input holds. A conn that
    // declares 5 corners but brings bytes for 3 gets n = 3; one that declares 2 gets n = 2 and the
    // bytes after them are ignored.
    n = std::min(clampCount(declaredCount(kind, rec), maxCount(kind)), avail);
  }
  // Starts again from the first byte, so a variable record has its head decoded twice with the
  // same result. For kinds without items this is the only pass, and n stays 0 and unused.
  Reader io{codec::ByteReader{in, len}};
  walk(io, kind, rec, n);
  return true;
}

} // namespace kv
