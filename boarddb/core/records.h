// The records of a board: one plain struct per record kind, the kind
// numbers, the stored sizes and the limits that bound them.
//
// A record's stored form (in a board file, and the bytes the library's
// callers reason about) is a little-endian byte layout with fixed offsets.
// The structs below list the fields in offset order with fixed-width types;
// most of them happen to have the same size as their layout, but nothing may
// rely on that: records move between struct and bytes only through the
// codec in boarddb/record_codec.h. The comment of each field gives its byte
// offset in the stored layout.
//
// Name fields hold 32-bit name handles (boarddb/name.h), never text.
#pragma once

#include <cstddef>
#include <cstdint>

// Record kinds: in memory, in board and netlist files, as owner kinds of
// attributes and in the dispatch by kind.
constexpr int16_t KIND_HEADER = 1; // file header
constexpr int16_t KIND_DB = 2;     // board header
constexpr int16_t KIND_SF = 3;     // routing strategy
constexpr int16_t KIND_PS = 4;     // placement strategy
constexpr int16_t KIND_NAME = 5;
constexpr int16_t KIND_LEV = 6;   // layer
constexpr int16_t KIND_THRU = 7;  // padstack
constexpr int16_t KIND_SYM = 8;   // footprint
constexpr int16_t KIND_PACK = 9;  // package
constexpr int16_t KIND_COMP = 10; // component
constexpr int16_t KIND_NET = 11;
constexpr int16_t KIND_CONN = 12; // connection
constexpr int16_t KIND_OBS = 13;  // obstacle
constexpr int16_t KIND_TEXT = 14;
constexpr int16_t KIND_NOTE = 15;
constexpr int16_t KIND_COLOR = 16;
constexpr int16_t KIND_ATTR = 17;   // attribute
constexpr int16_t KIND_RPT = 18;    // report definition
constexpr int16_t KIND_ERROR = 19;  // error marker
constexpr int16_t KIND_EOF = 20;    // end of file
constexpr int16_t KIND_NOATTR = 21; // owner kinds of attributes only
constexpr int16_t KIND_COUNT = 22;
constexpr int16_t KIND_PIN = 23;
constexpr int16_t KIND_APP = 24;    // aperture
constexpr int16_t KIND_PINMAP = 25; // pin map entry

// Stored sizes in bytes. The variable kinds have a fixed head and a
// per-item size.
constexpr size_t HEADER_SIZE = 44;
constexpr size_t DB_SIZE = 1054;
constexpr size_t SF_SIZE = 228;
constexpr size_t PS_SIZE = 148;
constexpr size_t NAME_MAX_SIZE = 256; // string length + 1
constexpr size_t LEV_SIZE = 52;
constexpr size_t THRU_SIZE = 756;
constexpr size_t PADSHAPE_SIZE = 24;
constexpr size_t SYM_HEAD_SIZE = 48; // 32-byte header and the unused pad slot 0
constexpr size_t SYM_PAD_SIZE = 16;
constexpr size_t PACK_HEAD_SIZE = 32; // 16-byte header and the unused pin slot 0
constexpr size_t PACK_PIN_SIZE = 16;
constexpr size_t COMP_SIZE = 60;
constexpr size_t NET_SIZE = 44;
constexpr size_t CONN_HEAD_SIZE = 36;
constexpr size_t CONN_CORNER_SIZE = 12;
constexpr size_t OBS_HEAD_SIZE = 48;
constexpr size_t OBS_CORNER_SIZE = 12;
constexpr size_t TEXT_SIZE = 156;
constexpr size_t NOTE_MAX_SIZE = 256; // string length + 1
constexpr size_t COLOR_SIZE = 12;
constexpr size_t ATTR_SIZE = 20;
constexpr size_t RPT_SIZE = 848;
constexpr size_t ERROR_SIZE = 40;
constexpr size_t EOF_SIZE = 44;
constexpr size_t APP_SIZE = 16;
constexpr size_t PINMAP_SIZE = 16;

// Limits that are part of the records' behaviour.
constexpr int LEV_SLOTS = 31; // layer slots 0..30
constexpr int LEV_MAX = 30;   // board layers 1..30
constexpr int VIA_MAX = 250;  // via padstacks 1..250
constexpr int SYM_MAX_PADS = 2000;
constexpr int PACK_MAX_PINS = 2000;
constexpr int CONN_MAX_CORNERS = 1000;
constexpr int OBS_MAX_CORNERS = 1000;
constexpr int TEXT_MAX_CHARS = 100;
constexpr int DRILL_SIZES = 40;
constexpr int SF_COUNT = 9; // routing strategies 0..8
constexpr int PS_PASSES = 12;
constexpr int SF_PASSES = 5;
constexpr int RPT_ENTRIES = 64;

// The largest stored record: a footprint of 2000 pads. Every Get fits a
// buffer of this size (the scratch record).
constexpr size_t RECORD_MAX_SIZE = SYM_HEAD_SIZE + SYM_PAD_SIZE * SYM_MAX_PADS; // 32048

// 2147483647 in a coordinate marks an unset value; the empty box is
// (UNSET, UNSET, -UNSET, -UNSET).
constexpr int32_t COORD_UNSET = 2147483647;

// Owner field of obstacles and texts: 0 the board, above 0 a footprint,
// below 0 the negated component index. Net field of obstacles: no net.
constexpr int16_t OBS_NO_NET = -32767; // stored as 0x8001 (32769)

// Kind 1 and kind 20: the file header and the end record, 44 bytes.
struct Header {
  char signature[40];  // 0
  uint16_t version;    // 40; 501
  uint16_t subVersion; // 42; 49 when written
};
using Eof = Header;

// One drill size of the board header, 16 bytes.
struct DrillSize {
  uint32_t DrlNote;    // +0 name handle
  int32_t halfDiam;    // +4 half the drill diameter (`Diam` is twice this)
  uint32_t DrlTol;     // +8 name handle
  uint16_t reserved12; // +12
  uint8_t Symbol;      // +14
  uint8_t reserved15;  // +15
};

// Kind 2: the board header, 1054 bytes. In memory this struct is not laid
// out like the stored record (fields at 282 and 286 are not aligned).
struct Db {
  char name[64];                // 0
  double InchFactor;            // 64 inches per database unit
  int32_t UserDiv;              // 72 database units per user unit
  int32_t DisplayGrid;          // 76
  int32_t Grid;                 // 80 routing grid
  int32_t ViaGrid;              // 84
  int32_t DotGrid[2];           // 88
  int32_t PlaceGrid[2];         // 96
  int32_t DetailGrid[2];        // 104
  int32_t Origin[2];            // 112
  uint16_t flags;               // 120 DB_FLAG_*
  int16_t BackupInterval;       // 122
  int16_t noteCount;            // 124
  int16_t reserved126;          // 126
  int16_t layerCount;           // 128 L
  int16_t viaCount;             // 130 V
  int16_t thruCount;            // 132 padstacks
  int16_t symCount;             // 134 footprints
  int16_t compCount;            // 136
  int16_t netCount;             // 138
  int16_t connCount;            // 140
  int16_t obsCount;             // 142
  int16_t textCount;            // 144
  int16_t packCount;            // 146
  int16_t colorCount;           // 148
  int16_t rptCount;             // 150 report definitions
  int16_t errorCount;           // 152 error markers
  int16_t appCount;             // 154 apertures
  int32_t extent[4];            // 156 xmin, ymin, xmax, ymax
  int32_t refPoint[2];          // 172 reference point
  int32_t stretchRange[2];      // 180
  uint8_t reserved188[8];       // 188
  int32_t View[4];              // 196
  int32_t Resume[4];            // 212
  int32_t TimeUsed;             // 228
  uint8_t curSf;                // 232 current routing strategy 0..8
  uint8_t resumePass;           // 233
  uint16_t BackupSweep;         // 234
  uint16_t initialised;         // 236
  uint16_t changed;             // 238
  uint8_t reserved240[4];       // 240
  uint32_t saveMarker;          // 244
  double displayScale;          // 248
  int32_t DisplayPrecision;     // 256
  uint8_t displayUnit;          // 260 DB_UNIT_*
  uint8_t scaleDigits;          // 261
  uint8_t precisionDigits;      // 262
  uint8_t inchDigits;           // 263
  int32_t idCounter;            // 264 last object id given
  int16_t RotateAngle;          // 268
  int16_t AngleSnap;            // 270
  int32_t DrlChartLoc[2];       // 272
  uint8_t reserved280;          // 280
  uint8_t drillCount;           // 281 0..40
  int32_t DrlChartTextHeight;   // 282
  int32_t DrlChartLineWidth;    // 286
  uint8_t reserved290[24];      // 290
  DrillSize drill[DRILL_SIZES]; // 314: drill size i (1..40) is drill[i - 1], at 298 + 16 i
  uint16_t PinTestPoints;       // 954
  uint8_t reserved956[4];       // 956
  uint32_t state;               // 960 DB_STATE_*
  int32_t clearance[6];         // 964 default clearances
  int32_t rescaleMark;          // 988
  int16_t MajorRev;             // 992
  int16_t MinorRev;             // 994
  uint8_t reserved996[56];      // 996
  uint16_t reserved1052;        // 1052
};

// Board header flags.
constexpr uint16_t DB_FLAG_ONGRID = 0x0001;
constexpr uint16_t DB_FLAG_FATAL_SAVE = 0x0002;
constexpr uint16_t DB_FLAG_WAS = 0x0004;
constexpr uint16_t DB_FLAG_MULTIVIA = 0x0008;
constexpr uint16_t DB_FLAG_RECONN = 0x0010;
constexpr uint16_t DB_FLAG_REPAIR = 0x0020;
constexpr uint16_t DB_FLAG_METRIC = 0x0040;
constexpr uint16_t DB_FLAG_JUMPER_REPAIR = 0x0100;
constexpr uint16_t DB_FLAG_REFDES_NEED = 0x0200;
constexpr uint16_t DB_FLAG_COMP_INNER_NEED = 0x0400;
constexpr uint16_t DB_FLAG_NO_OBS_EDIT = 0x1000;
constexpr uint16_t DB_FLAG_NO_COMP_EDIT = 0x2000;
constexpr uint16_t DB_FLAG_REBUILD_NETS = 0x4000;

constexpr uint32_t DB_STATE_NET_COLOURS = 0x1;
constexpr uint32_t DB_STATE_RESCALE_4 = 0x4;
constexpr uint32_t DB_STATE_RESCALE_8 = 0x8;

// Display units of the board header.
constexpr uint8_t DB_UNIT_USER = 0, DB_UNIT_MIL = 1, DB_UNIT_INCH = 2, DB_UNIT_CM = 3,
                  DB_UNIT_MM = 4, DB_UNIT_MICRON = 5, DB_UNIT_DB = 6;

// Kind 3: a routing strategy, 228 bytes.
struct Sf {
  char N[32];                    // 0 name, at most 31 characters
  uint16_t Diag;                 // 32
  uint16_t pass[SF_PASSES];      // 34 pass words
  uint8_t Via[SF_PASSES];        // 44
  uint8_t Retry[SF_PASSES];      // 49
  uint8_t Limit[SF_PASSES];      // 54
  uint8_t Attempts[SF_PASSES];   // 59
  int16_t layerCount;            // 64 filled in by SfGet
  int16_t enabledCount;          // 66 filled in by SfGet
  uint8_t Enabled[LEV_SLOTS];    // 68
  uint8_t Dir[LEV_SLOTS];        // 99
  uint8_t Cost[LEV_SLOTS];       // 130
  uint8_t BottleNeck[LEV_SLOTS]; // 161
  int16_t BoxWidth;              // 192
  int16_t BoxHeight;             // 194
  int16_t widthPart;             // 196
  int16_t heightPart;            // 198
  uint8_t widthPercent;          // 200
  uint8_t heightPercent;         // 201
  uint8_t reserved202[2];        // 202
  int32_t BackgroundColor;       // 204
  int32_t EdgeColor;             // 208
  uint8_t DirOrder[4];           // 212
  int32_t OutlineColor;          // 216
  int32_t NameColor;             // 220
  int32_t HighlightColor;        // 224
};

// Kind 4: the placement strategy, 148 bytes.
struct Ps {
  uint16_t passKind[PS_PASSES];  // 0
  uint16_t passFlags[PS_PASSES]; // 24
  int16_t Iterations[PS_PASSES]; // 48
  int16_t Attempts[PS_PASSES];   // 72
  int16_t thirdCount[PS_PASSES]; // 96
  int32_t Box[4];                // 120
  uint16_t reserved136;          // 136
  uint16_t matrix;               // 138
  uint8_t reserved140[8];        // 140
};

// Kind 6: a layer, 52 bytes.
struct Lev {
  uint32_t name;      // 0
  uint32_t nickname;  // 4
  uint32_t libName;   // 8 library name
  int32_t id;         // 12 object id
  int32_t PP;         // 16 pad to pad
  int32_t TP;         // 20 track to pad
  int32_t TT;         // 24 track to track
  int32_t VV;         // 28 via to via
  int32_t VP;         // 32 via to pad
  int32_t TV;         // 36 track to via
  int32_t Stair;      // 40
  int32_t reserved44; // 44
  uint16_t flags;     // 48 LEV_FLAG_*
  uint8_t mirror;     // 50 mirror layer slot, 0 = none
  uint8_t reserved51; // 51
};

constexpr uint16_t LEV_FLAG_ETCH = 0x1, LEV_FLAG_PLANE = 0x2, LEV_FLAG_DOC = 0x4,
                   LEV_FLAG_JUMPER = 0x8, LEV_FLAG_DRILL = 0x10, LEV_FLAG_UNUSED = 0x20;

// One pad of a padstack on one layer slot, 24 bytes.
struct PadShape {
  int32_t extent[4];  // 0 toward -x, -y, +x, +y
  int32_t reserved16; // 16
  uint8_t shape;      // 20 PAD_*
  uint8_t flags;      // 21 PAD_FLAG_*
  int16_t rotation;   // 22 R
};

constexpr uint8_t PAD_UNDEF = 0, PAD_ROUND = 1, PAD_SQUARE = 2, PAD_OBLONG = 3, PAD_RECT = 4,
                  PAD_OVAL = 5, PAD_THERMAL = 6, PAD_ANNULAR = 7;
constexpr uint8_t PAD_FLAG_GROW = 0x1, PAD_FLAG_LGTHERMAL = 0x4, PAD_FLAG_NOCONNECT = 0x40,
                  PAD_FLAG_BAD = 0x80;

// Kind 7: a padstack, 756 bytes.
struct Thru {
  uint32_t name;           // 0
  int32_t id;              // 4
  uint16_t flags;          // 8 THRU_FLAG_*
  uint16_t reserved10;     // 10
  PadShape pad[LEV_SLOTS]; // 12 + 24 s
};

constexpr uint16_t THRU_FLAG_TESTPT = 0x1, THRU_FLAG_NONPLATED = 0x2, THRU_FLAG_LGTHERMAL = 0x4;

// The 32-byte header of a footprint.
struct SymHeader {
  uint32_t name;      // 0
  int32_t id;         // 4
  int16_t pads;       // 8 pad count 0..2000
  int16_t reserved10; // 10
  int16_t reserved12; // 12
  int16_t Derived;    // 14 footprint this one was copied from, 0 = none
  int32_t carried[4]; // 16, 20, 24, 28
};

// One pad of a footprint, 16 bytes.
struct SymPad {
  uint32_t name;   // 0
  int32_t x;       // 4
  int32_t y;       // 8
  int16_t thru;    // 12 padstack index
  uint8_t rules;   // 14 SYMPAD_RULE_*
  uint8_t options; // 15 SYMPAD_OPT_*
};

constexpr uint8_t SYMPAD_RULE_EXIT = 0x3, SYMPAD_RULE_PREF_THERMAL = 0x40,
                  SYMPAD_RULE_FORCED_THERMAL = 0x80;
constexpr uint8_t SYMPAD_OPT_VIAUNDER = 0x1, SYMPAD_OPT_BAD = 0x80;

// Kind 8: a footprint, 48 + 16 n bytes. pad[0] is the unused slot; pad i
// lies at offset 32 + 16 i.
struct Sym {
  SymHeader hdr;
  SymPad pad[SYM_MAX_PADS + 1];
};

// The 16-byte header of a package.
struct PackHeader {
  uint32_t name;      // 0
  int32_t id;         // 4
  int16_t pins;       // 8 pin count 0..2000
  uint8_t flags;      // 10 PACK_FLAG_*
  uint8_t reserved11; // 11
  int32_t reserved12; // 12
};

constexpr uint8_t PACK_FLAG_WITHIN = 0x1;

// One pin of a package, 16 bytes.
struct PackPin {
  uint32_t gate;      // 0 gate name
  uint32_t name;      // 4 pin name
  int16_t value;      // 8 pin value
  uint8_t gateNum;    // 10 gate number
  uint8_t pinClass;   // 11 bit 0x80 must be 0
  int32_t reserved12; // 12
};

// Kind 9: a package, 32 + 16 n bytes. pin[0] is the unused slot; pin i lies
// at offset 16 + 16 i.
struct Pack {
  PackHeader hdr;
  PackPin pin[PACK_MAX_PINS + 1];
};

// Kind 10: a component, 60 bytes.
struct Comp {
  uint32_t name;      // 0 reference designator
  int32_t id;         // 4
  int32_t xmin;       // 8 box
  int32_t ymin;       // 12
  int32_t xmax;       // 16
  int32_t ymax;       // 20
  int32_t x;          // 24
  int32_t y;          // 28
  int32_t reserved32; // 32 not interpreted
  uint16_t flags;     // 36 COMP_FLAG_*
  int16_t footprint;  // 38 Sym index
  int16_t Group;      // 40
  int16_t Cluster;    // 42
  int16_t rotation;   // 44 R
  int16_t reserved46; // 46 not interpreted
  int16_t package;    // 48 Pack index
  int16_t reserved50; // 50 not interpreted
  uint32_t partName;  // 52
  uint32_t Value;     // 56
};

constexpr uint16_t COMP_FLAG_DISABLED = 0x1, COMP_FLAG_UNPLACED = 0x4, COMP_FLAG_LOCKED = 0x10,
                   COMP_FLAG_FIXED = 0x20, COMP_FLAG_LOADED = 0x40, COMP_FLAG_KEY = 0x80,
                   COMP_FLAG_MIRRORED = 0x200, COMP_FLAG_NONELECTRIC = 0x1000,
                   COMP_FLAG_NORENAME = 0x8000;
constexpr int COMP_MAX = 7500;

// Kind 11: a net, 44 bytes.
struct Net {
  uint32_t name;         // 0
  int32_t id;            // 4
  int32_t Color;         // 8
  uint32_t layerMask;    // 12
  uint16_t minWidth;     // 16
  uint16_t W;            // 18
  uint16_t maxWidth;     // 20
  uint8_t reserved22;    // 22
  uint8_t Group;         // 23
  uint8_t Weight;        // 24
  uint8_t Reconn;        // 25 RECONN_*
  uint16_t flags;        // 26 NET_FLAG_*
  int32_t length1;       // 28
  int32_t length2;       // 32
  uint8_t reserved36[8]; // 36
};

constexpr uint8_t RECONN_NONE = 1, RECONN_VERT = 2, RECONN_HORZ = 4, RECONN_MIN = 8,
                  RECONN_STD = 16, RECONN_MAX = 32, RECONN_ECL = 64;
constexpr uint16_t NET_FLAG_DISABLED = 0x1, NET_FLAG_NOSHOVE = 0x2, NET_FLAG_NORIPUP = 0x4,
                   NET_FLAG_NOSHARE = 0x8, NET_FLAG_NORECONNECT = 0x10,
                   NET_FLAG_RECON_NEEDED = 0x20, NET_FLAG_VIA_RESTRICT = 0x40,
                   NET_FLAG_WIDTH_BY_LEV = 0x80, NET_FLAG_TEMP = 0x100, NET_FLAG_HIGHLIGHT = 0x200,
                   NET_FLAG_LEVNET = 0x1000, NET_FLAG_NETSPACE = 0x2000, NET_FLAG_TESTPT = 0x4000;

// One corner of a connection, 12 bytes.
struct ConnCorner {
  int32_t x;     // 0
  int32_t y;     // 4
  uint32_t info; // 8 width 0-15, via 16-23, Locked 24, Latched 25, Arc 26, layer 27-31
};

constexpr uint32_t CORNER_WIDTH_MASK = 0xFFFF;
constexpr int CORNER_VIA_SHIFT = 16;
constexpr uint32_t CORNER_VIA_MASK = 0xFF0000;
constexpr uint32_t CORNER_LOCKED = 1u << 24, CORNER_LATCHED = 1u << 25, CORNER_ARC = 1u << 26;
constexpr int CORNER_LAYER_SHIFT = 27;
constexpr uint32_t CORNER_LAYER_MASK = 0xF8000000u;

// Kind 12: a connection, 36 + 12 n bytes. A caller's buffer holds 1001
// corners (12048 bytes).
struct Conn {
  int32_t xmin;                            // 0 box
  int32_t ymin;                            // 4
  int32_t xmax;                            // 8
  int32_t ymax;                            // 12
  int32_t reserved16;                      // 16 not interpreted
  int16_t compA;                           // 20
  int16_t compB;                           // 22
  int16_t pinA;                            // 24
  int16_t pinB;                            // 26
  int16_t net;                             // 28
  uint16_t flags;                          // 30 CONN_FLAG_*
  int16_t reserved32;                      // 32 not interpreted
  int16_t corners;                         // 34 corner count 0..1000
  ConnCorner corner[CONN_MAX_CORNERS + 1]; // 36 + 12 k
};

constexpr uint16_t CONN_FLAG_DISABLED = 0x1, CONN_FLAG_NOSHOVE = 0x2, CONN_FLAG_NORIPUP = 0x4,
                   CONN_FLAG_FORCE_DISABLED = 0x8, CONN_FLAG_NETRULES = 0x10,
                   CONN_FLAG_HIGHLIGHT = 0x20, CONN_FLAG_ARC = 0x40;
constexpr int16_t PIN_BY_NAME = 10000;
constexpr size_t CONN_BUFFER_SIZE = CONN_HEAD_SIZE + CONN_CORNER_SIZE * (CONN_MAX_CORNERS + 1);

// One corner of an obstacle, 12 bytes.
struct ObsCorner {
  int32_t x;          // 0
  int32_t y;          // 4
  uint16_t direction; // 8 0x1 clockwise, 0x2 counter-clockwise (arc centre only)
  int16_t Width;      // 10
};

// Kind 13: an obstacle, 48 + 12 n bytes. A caller's buffer holds 1001
// corners (12060 bytes).
struct Obs {
  uint32_t name;                         // 0; 0xFFFFFFFF asks ObsPut to name it after its id
  int32_t id;                            // 4
  int32_t xmin;                          // 8 box
  int32_t ymin;                          // 12
  int32_t xmax;                          // 16
  int32_t ymax;                          // 20
  int32_t width;                         // 24
  int32_t Grid;                          // 28
  uint8_t layer;                         // 32 0 = all layers
  uint8_t type;                          // 33 ObsType
  uint8_t fill;                          // 34 ObsFill
  uint8_t Rot;                           // 35
  uint8_t flags;                         // 36
  uint8_t flags2;                        // 37
  int16_t net;                           // 38
  int16_t owner;                         // 40
  int16_t zero42;                        // 42
  uint16_t gridSteps;                    // 44
  int16_t corners;                       // 46 corner count
  ObsCorner corner[OBS_MAX_CORNERS + 1]; // 48 + 12 k
};

constexpr size_t OBS_BUFFER_SIZE = OBS_HEAD_SIZE + OBS_CORNER_SIZE * (OBS_MAX_CORNERS + 1);

// Kind 14: a text, 156 bytes.
struct Text {
  uint32_t name;                   // 0; 0xFFFFFFFF asks TextPut to name it after its id
  int32_t id;                      // 4
  int32_t xmin;                    // 8 box
  int32_t ymin;                    // 12
  int32_t xmax;                    // 16
  int32_t ymax;                    // 20
  int32_t W;                       // 24 stroke width
  int32_t H;                       // 28 character height
  int32_t x;                       // 32
  int32_t y;                       // 36
  int32_t Rad;                     // 40
  int16_t rotation;                // 44 R
  int16_t owner;                   // 46
  int16_t Aspect;                  // 48
  int16_t CharRot;                 // 50
  uint8_t layer;                   // 52 L
  uint8_t type;                    // 53 TextType
  uint8_t flags;                   // 54
  char string[TEXT_MAX_CHARS + 1]; // 55
};

// Kind 15: a note, and kind 5: a name, as they travel in files: a
// NUL-terminated text of at most 255 characters.
struct Note {
  char text[NOTE_MAX_SIZE];
};

// Kind 16: a colour, 12 bytes.
struct Color {
  uint8_t cls;          // 0 class
  uint8_t subKind;      // 1
  uint8_t L;            // 2 layer slot; 255 = all layers
  uint8_t Group;        // 3
  uint8_t reserved4[4]; // 4
  uint32_t Value;       // 8
};

// Kind 17: an attribute, 20 bytes. Key: kind, owner kind, owner, sub-index.
struct Attr {
  uint8_t kind;       // 0 ATTR_*
  uint8_t ownerKind;  // 1
  uint8_t secondKind; // 2
  uint8_t flag;       // 3
  int16_t owner;      // 4
  int16_t sub;        // 6 sub-index
  uint32_t string;    // 8 name handle
  int32_t Uid;        // 12
  int32_t value;      // 16
};

constexpr uint8_t ATTR_ERR = 0, ATTR_ALTSYM = 1, ATTR_JUMPER = 2, ATTR_WAS = 3, ATTR_USER = 4,
                  ATTR_HEIGHT = 5, ATTR_GROUP_RESTRICT = 6, ATTR_VIA_RESTRICT = 7, ATTR_GATE_ID = 8,
                  ATTR_NET_MAX = 9, ATTR_NET_MIN = 10, ATTR_NET_PARALLEL = 11, ATTR_LEVNET = 12,
                  ATTR_SOURCE_FILE = 13, ATTR_OBS_HOLE = 14, ATTR_REPORT_COMMENT = 15,
                  ATTR_NET_SPACE = 16, ATTR_NETWIDTH_BY_LEV = 18, ATTR_NAMED = 19,
                  ATTR_PADS_FP_XMOD = 21, ATTR_PADS_FP_YMOD = 22, ATTR_PADS_COMP_XMOD = 23,
                  ATTR_PADS_COMP_YMOD = 24, ATTR_GATE_UID = 26, ATTR_SOURCE_MODE = 27;

// Kind 18: a report definition, 848 bytes.
struct Rpt {
  uint32_t Output;                // 0
  uint32_t ColorSet;              // 4
  uint32_t Device;                // 8
  uint16_t flags;                 // 12 0x1 Enabled
  uint8_t reserved14[2];          // 14
  uint32_t fourth;                // 16 fourth name
  uint8_t reserved20[46];         // 20
  int16_t entries;                // 66 layer entry count
  uint8_t reserved68[4];          // 68
  uint8_t entry[RPT_ENTRIES][12]; // 72 + 12 (j - 1); byte 10 is a layer slot
  uint8_t reserved840[8];         // 840
};

// Kind 19: an error marker, 40 bytes.
struct Error {
  int32_t x;             // 0
  int32_t y;             // 4
  int32_t uid1;          // 8 first object's Uid
  int32_t uid2;          // 12 second object's Uid
  int16_t OffSet[2];     // 16
  uint8_t kind1;         // 20 first object's kind
  uint8_t kind2;         // 21
  uint8_t ErrKind;       // 22
  uint8_t L;             // 23 layer
  uint8_t flags;         // 24
  uint8_t reserved25[3]; // 25
  int32_t Value;         // 28
  int32_t CheckValue;    // 32
  uint8_t reserved36[4]; // 36
};

// Kind 24: an aperture, 16 bytes.
struct App {
  uint32_t dcode; // 0 DCode 0-15, kind 16-23, shape 24-31
  int32_t Width;  // 4
  int32_t Height; // 8
  uint32_t angle; // 12 Angle 0-15, 0x20000 Created, 0x40000 LgThermal
};

// Kind 25: a pin map entry, 16 bytes. Key: DbUID, DbPin.
struct PinMap {
  int32_t DbUID;      // 0
  uint32_t DbPin;     // 4
  uint32_t OriginUID; // 8
  uint32_t OriginPin; // 12
};

// Every record struct fits the scratch record.
static_assert(sizeof(Sym) <= RECORD_MAX_SIZE && sizeof(Pack) <= RECORD_MAX_SIZE &&
              sizeof(Conn) <= RECORD_MAX_SIZE && sizeof(Obs) <= RECORD_MAX_SIZE &&
              sizeof(Db) <= RECORD_MAX_SIZE);
