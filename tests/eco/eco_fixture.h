// Netlist files for the engineering-change tests, written record by record
// as the netlist extractors write them: an all-zero board header, then
// components, nets and pin references, each after its names.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/records.h"
#include "boarddb/files/recfile.h"

namespace ecotest {

struct CompLine {
  std::string name, part, footprint; // footprint empty: two names only
  int16_t package = 0;
};
struct PinLine {
  int16_t comp, net;
  std::string pin;
};
struct NetlistFixture {
  std::vector<CompLine> comps;
  std::vector<std::string> nets;
  std::vector<PinLine> pins;
  int32_t unitMarker = 0; // kind-27 attribute value; 0 = none
};

// The records of netlist, through buf.
inline void writeRecords(kv::RecordBuffer &buf, const NetlistFixture &netlist) {
  auto name = [](const std::string &s) { DbWrite(KIND_NAME, const_cast<char *>(s.c_str())); };
  int16_t n = 0;
  for (const CompLine &c : netlist.comps) {
    name(c.name);
    name(c.part);
    if (!c.footprint.empty()) name(c.footprint);
    Comp comp;
    DbDefault(KIND_COMP, &comp, ++n);
    comp.package = c.package;
    DbWrite(KIND_COMP, &comp);
  }
  n = 0;
  for (const std::string &net : netlist.nets) {
    name(net);
    Net rec;
    DbDefault(KIND_NET, &rec, ++n);
    DbWrite(KIND_NET, &rec);
  }
  for (const PinLine &p : netlist.pins) {
    name(p.pin);
    Conn &conn = *static_cast<Conn *>(buf.get());
    DbDefault(KIND_CONN, &conn, 0);
    conn.compA = p.comp;
    conn.net = p.net;
    conn.pinA = PIN_BY_NAME;
    DbWrite(KIND_CONN, &conn);
  }
  if (netlist.unitMarker) {
    name("");
    Attr attr{};
    attr.kind = ATTR_SOURCE_MODE;
    attr.ownerKind = KIND_COUNT;
    attr.value = netlist.unitMarker;
    DbWrite(KIND_ATTR, &attr);
  }
}

// Writes a netlist file at path: the file header and an empty board
// header, the records body writes (buf is theirs to fill), the end record.
inline void writeNetlistFile(const std::string &path,
                             const std::function<void(kv::RecordBuffer &buf)> &body) {
  CreateDatabase("netlist-writer");
  DbInit();
  ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  kv::RecordBuffer buf;
  DbWrite(KIND_HEADER, buf.get());
  Db zero{};
  DbWrite(KIND_DB, &zero);
  body(buf);
  DbWrite(KIND_EOF, buf.get());
  ASSERT_EQ(DbCloseFile("w"), 1);
  kv::DbClose();
}

inline void writeNetlist(const std::string &path, const NetlistFixture &netlist) {
  writeNetlistFile(path, [&netlist](kv::RecordBuffer &buf) { writeRecords(buf, netlist); });
}

} // namespace ecotest
