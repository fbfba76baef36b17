// A small board file laid down byte by byte, with knobs for the tests that
// need it altered: two routing strategies and the placement strategy, two
// layers, a via and a pin padstack, a footprint of two pads, a package of
// two pins, two components, two nets, a connection, three obstacles,
// three texts, a note, three colours, a report definition, an
// aperture, two attributes, an error marker and a pin map entry.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "tests/boarddb/file_bytes.h"

namespace boardbytes {

using filebytes::File;
using filebytes::Rec;

struct Options {
  bool saveMarker = false; // the header carries the save marker (bulk load)
  int32_t rescaleMark = 0; // bytes 988-991
  uint16_t subVersion = 49;
  const char *namedValue = "22k"; // the Named attribute that gives U2 its value
  // Called on each record before it is framed, to alter it.
  std::function<void(uint16_t kind, Rec &)> alter;
};

inline Options marked() {
  Options o;
  o.saveMarker = true;
  return o;
}
inline Options rescaled(int32_t mark) {
  Options o;
  o.rescaleMark = mark;
  return o;
}
inline Options altered(std::function<void(uint16_t kind, Rec &)> f, bool saveMarker = false) {
  Options o;
  o.alter = std::move(f);
  o.saveMarker = saveMarker;
  return o;
}

// The board header: "Hand board", 1/60000 inch per unit, 2 layers, 1 via,
// one drill size, and the six default clearances 1500, 720, 600, 3000, 900,
// 1200.
inline Rec header(const Options &o) {
  Rec h(1054);
  h.text(0, "Hand board")
      .f64(64, 1.0 / 60000)
      .i32(72, 60)
      .i32(76, 60)
      .i32(80, 1500)
      .i32(96, 6000)
      .i32(100, 6000)
      .u16(120, 0x0001)
      .i16(122, 10)
      .i16(128, 2)  // layers
      .i16(130, 1)  // vias
      .i16(132, 10) // table sizes
      .i16(134, 10)
      .i16(136, 10)
      .i16(138, 10)
      .i16(140, 10)
      .i16(142, 10)
      .i16(144, 10)
      .i16(146, 10)
      .i32(212, 2147483647)
      .i32(216, 2147483647)
      .i32(220, 2147483647)
      .i32(224, 2147483647)
      .u16(234, 1)
      .i32(264, -20) // id counter
      .u8(280, 1)
      .u8(281, 1) // one drill size
      .i32(282, 6000)
      .i32(286, 480)
      .i32(298 + 16 + 4, 450) // drill size 1: half diameter
      .u8(298 + 16 + 14, 3)
      .u16(954, 1);
  const int32_t clearance[6] = {1500, 720, 600, 3000, 900, 1200};
  for (int i = 0; i < 6; ++i)
    h.i32(964 + 4 * size_t(i), clearance[i]);
  if (o.saveMarker) h.u32(244, 0x4B56444Bu);
  if (o.rescaleMark) h.i32(988, o.rescaleMark);
  return h;
}

inline std::string board(const Options &o = {}) {
  File f;
  auto frame = [&](uint16_t kind, Rec r) {
    if (o.alter) o.alter(kind, r);
    f.frame(kind, r.b);
  };
  f.header(1, 501, o.subVersion);
  f.name("D1").name("+/-2");
  frame(2, header(o));
  // Two routing strategies (the rest keep their defaults) and the
  // placement strategy.
  frame(3,
        Rec(228).text(0, "Fast").u16(32, 2).i16(192, 100).i16(194, 0).u8(68 + 1, 1).u8(99 + 1, 70));
  frame(3, Rec(228).text(0, "Slow").u16(34, 0x1012).u8(130 + 2, 40));
  frame(4, Rec(148).u16(0, 4).i16(48 + 2, 20).u16(138, 0x100));
  const char *layers[3][3] = {
      {"GLOBAL", "G", "ALL"}, {"TOP", "T", "OUTER"}, {"BOTTOM", "B", "OUTER"}};
  for (int s = 0; s < 3; ++s) {
    f.name(layers[s][0]).name(layers[s][1]).name(layers[s][2]);
    Rec l(52);
    l.i32(12, -1 - s).i32(16, 600).i32(20, 600).i32(24, 600).i32(28, 600).i32(32, 600);
    l.i32(36, 600).i32(40, 600).u16(48, s == 0 ? 0 : 0x1).u8(50, s == 1 ? 2 : s == 2 ? 1 : 0);
    frame(6, l);
  }
  // Padstacks: the via and a round pin pad on both layers.
  for (int t = 1; t <= 2; ++t) {
    f.name(t == 1 ? "VIA" : "PIN60");
    Rec p(756);
    p.i32(4, -4 - t);
    for (int s = 1; s <= 2; ++s) {
      const size_t at = 12 + 24 * size_t(s);
      const int32_t r = t == 1 ? 300 : 900;
      p.i32(at, r).i32(at + 4, r).i32(at + 8, r).i32(at + 12, r).u8(at + 20, 1);
    }
    frame(7, p);
  }
  // Footprint DIP2: pads "1" at (0, 0) and "2" at (6000, 0) on padstack 2.
  f.name("DIP2").name("1").name("2");
  frame(8, Rec(48 + 32)
               .i32(4, -7)
               .i16(8, 2)
               .i32(48 + 0, 0x12345678)
               .i16(48 + 12, 2)
               .i32(64 + 4, 6000)
               .i16(64 + 12, 2));
  // Package P2: gates A and A, pins 1 and 2.
  f.name("P2").name("A").name("1").name("A").name("2");
  frame(9, Rec(32 + 32)
               .i32(4, -8)
               .i16(8, 2)
               .i16(32 + 8, 1)
               .u8(32 + 10, 1)
               .i16(48 + 8, 2)
               .u8(48 + 10, 1));
  // Components U1 at (12000, 6000) and U2 at (30000, 6000) turned by 90
  // degrees, with the boxes their pads cover.
  f.name("U1").name("7400").name("");
  frame(10, Rec(60)
                .i32(4, -9)
                .i32(8, 11100)
                .i32(12, 5100)
                .i32(16, 18900)
                .i32(20, 6900)
                .i32(24, 12000)
                .i32(28, 6000)
                .i16(38, 1)
                .i16(48, 1));
  f.name("U2").name("RES").name("10k");
  frame(10, Rec(60)
                .i32(4, -10)
                .i32(8, 29100)
                .i32(12, 5100)
                .i32(16, 30900)
                .i32(20, 12900)
                .i32(24, 30000)
                .i32(28, 6000)
                .i16(38, 1)
                .i16(44, 5400));
  // Nets GND and VCC; a connection from U1's pad 1 to U2's pad 1 on GND,
  // routed on layer 1 and latched at its first corner.
  for (const auto &[name, id, colour] : {std::tuple{"GND", -11, 255}, std::tuple{"VCC", -12, 0}}) {
    f.name(name);
    frame(11, Rec(44)
                  .i32(4, id)
                  .i32(8, colour)
                  .u32(12, 0xFFFFFFFF)
                  .u16(16, 10)
                  .u16(18, 10)
                  .u16(20, 10)
                  .u8(24, 50)
                  .u8(25, 16));
  }
  frame(12, Rec(36 + 24)
                .i32(0, 12000)
                .i32(4, 6000)
                .i32(8, 30000)
                .i32(12, 6000)
                .i16(20, 1)
                .i16(22, 2)
                .i16(24, 1)
                .i16(26, 1)
                .i16(28, 1)
                .i16(34, 2)
                .i32(36, 12000)
                .i32(40, 6000)
                .u32(44, 600u | (1u << 27) | (1u << 25))
                .i32(48, 30000)
                .i32(52, 6000)
                .u32(56, 600u | (1u << 27)));
  // Obstacles: the board outline of the older kind Null, a line of the
  // older kind Avoid that footprint 1 owns, and an area once poured.
  auto corners = [](Rec &r, std::initializer_list<std::pair<int32_t, int32_t>> xy) {
    size_t at = 48;
    for (auto [x, y] : xy) {
      r.i32(at, x).i32(at + 4, y);
      at += 12;
    }
  };
  f.name("BOARD");
  {
    Rec r(48 + 12 * 5);
    r.i32(4, -13).u8(33, 6).i16(38, -32767).i16(46, 5);
    corners(r, {{0, 0}, {60000, 0}, {60000, 30000}, {0, 30000}, {0, 0}});
    frame(13, r);
  }
  f.name("SILK");
  {
    Rec r(48 + 12 * 2);
    r.i32(4, -14).i32(24, 100).u8(32, 1).u8(33, 2).i16(38, -32767).i16(40, 1).i16(46, 2);
    corners(r, {{-1000, -1000}, {7000, -1000}});
    frame(13, r);
  }
  f.name("POUR");
  {
    Rec r(48 + 12 * 5);
    r.i32(4, -15).u8(32, 1).u8(36, 0x40).i16(38, 1).i16(46, 5);
    corners(r, {{1000, 1000}, {5000, 1000}, {5000, 4000}, {1000, 4000}, {1000, 1000}});
    frame(13, r);
  }
  // Texts: a board text, and footprint 1's value and reference texts.
  auto text = [&](const char *name, int32_t id, int16_t owner, uint8_t type, const char *str) {
    f.name(name);
    frame(14, Rec(156)
                  .i32(4, id)
                  .i32(24, 600)
                  .i32(28, 4500)
                  .i32(32, 1000)
                  .i32(36, 2000)
                  .i16(46, owner)
                  .i16(48, 100)
                  .u8(52, 1)
                  .u8(53, type)
                  .text(55, str));
  };
  text("T1", -16, 0, 0, "Hello");
  text("V1", -17, 1, 5, "&Value");
  text("R1", -18, 1, 1, "&Comp");
  // A note; colours of all layers, of layer 1 and of layer 7, which the
  // board does not have; a report definition of two names; an aperture.
  frame(15, Rec(14).text(0, "CheckSum 1234"));
  frame(16, Rec(12).u8(0, 4).u8(2, 255).u32(8, 0xFF0000));
  frame(16, Rec(12).u8(0, 6).u8(1, 2).u8(2, 1).u32(8, 0x00FF00));
  frame(16, Rec(12).u8(0, 5).u8(2, 7).u32(8, 0x0000FF));
  f.name("gerber").name("std");
  frame(18, Rec(848).u16(12, 1).i16(66, 1).u8(72 + 10, 2));
  frame(24, Rec(16).u32(0, 0x0102000A).i32(4, 600).i32(8, 600));
  // Attributes: a user attribute of U1 and the Named value of U2.
  f.name("height 3mm");
  frame(17, Rec(20).u8(0, 4).u8(1, 10).i16(4, 1).i16(6, 1).i32(16, 3));
  f.name(o.namedValue);
  frame(17, Rec(20).u8(0, 19).u8(1, 10).i16(4, 2).i16(6, 3));
  // An error marker on layer 1 and the pin map entry of U1's pad 1.
  frame(19, Rec(40).i32(0, 12000).i32(4, 6000).i32(8, -9).u8(20, 10).u8(22, 3).u8(23, 1));
  f.name("1").name("U1_ORIG").name("A1");
  frame(25, Rec(16).i32(0, -9));
  f.eof(o.subVersion);
  return f.b;
}

} // namespace boardbytes
