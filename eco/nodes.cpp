// Decoding file B's pin nodes.
#include "eco/nodes.h"

#include "boarddb/core/record_codec.h"
#include "boarddb/files/recfile.h"
#include "eco/fileb.h"

namespace eco {

// Turns each pin node of file B into its ends, in node order. A node without record bytes fills
// end A; otherwise the connection is decoded into one reused buffer and both ends are copied.
// stored points into file B's nodes, which must therefore outlive the result.
std::vector<NodeEnds> EcoNodeEnds() {
  const FileBStore &b = FileB();
  std::vector<NodeEnds> out;
  out.reserve(b.pins.size());
  kv::RecordBuffer buf;
  for (const PinNode &node : b.pins) {
    NodeEnds e;
    if (node.full.empty()) {
      e.net = node.net;
      e.comp[0] = node.comp;
      e.pin[0] = node.pin;
      e.pinName = node.pinName;
    } else {
      Conn &conn = *static_cast<Conn *>(buf.get());
      kv::DecodeRecord(KIND_CONN, node.full.data(), node.full.size(), &conn);
      e.full = true;
      e.stored = &node.full;
      e.net = conn.net;
      e.comp[0] = conn.compA, e.comp[1] = conn.compB;
      e.pin[0] = conn.pinA, e.pin[1] = conn.pinB;
    }
    out.push_back(e);
  }
  return out;
}

} // namespace eco
