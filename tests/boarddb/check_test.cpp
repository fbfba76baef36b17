// The invariant checker finds each kind of broken reference and index, and
// nothing on a sound board.
#include <memory>
#include <string>

#include "board_fixture.h"
#include "boarddb/core/check.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

// Builds a small board in which each reference points at something that exists, then breaks one
// thing at a time and reads what the checker says. populate() goes through the stores' create and
// put calls, while each case writes straight into the database behind db(), because the damage has
// to get past the checks and indexes that the stores maintain. The order is therefore fixed:
// create a board, populate it, corrupt it, run DbCheck.
class Checker : public Board {
protected:
  // A small sound board: a padstack, a footprint, two components, a colour,
  // a marker, a report and a pin map.
  void populate() {
    init(4, 1);
    int16_t t = ThruCreate();
    auto sym = std::make_unique<Sym>();
    int16_t s = SymCreate();
    SymGet(s, sym.get());
    sym->hdr.pads = 1;
    // Pads in the record count from 1, while the database's own list counts from 0: the pad set
    // here is the one the "pad padstack" case reaches as recs[1].pads[0].
    sym->pad[1].thru = t;
    SymPut(s, sym.get());
    for (const char *name : {"U1", "U2"})
      component(s, 0, 0, 0, name);
    Color col{};
    col.L = 3;
    DbColorPut(DbColorCreate(), &col);
    Error e{};
    e.ErrKind = 2, e.L = 4;
    DbErrorPut(DbErrorCreate(), &e);
    Rpt r;
    int16_t rpt = kv::RptCreate();
    kv::RptGet(rpt, &r);
    r.entries = 1;
    // Layer 4 is the highest of this board, so the report is sound, and one step up to 5 is enough
    // to break it.
    r.entry[0][kv::RPT_ENTRY_LAYER] = 4;
    kv::RptPut(rpt, &r);
    PinMap pm{};
    pm.DbUID = kv::CompRef(1).id, pm.DbPin = NameCreate("1"), pm.OriginUID = NameCreate("X");
    PinMapPut(&pm);
    Attr a{};
    a.kind = ATTR_USER, a.ownerKind = KIND_COMP, a.owner = 2, a.value = 1;
    AttrPut(&a);
  }
  kv::Database &db() { return *kv::CurrentDb(); }
};

TEST_F(Checker, ASoundBoardHasNoProblem) {
  populate();
  EXPECT_EQ(kv::DbCheck(), std::vector<std::string>{});
}

TEST_F(Checker, FindsEachBrokenReference) {
  struct Case {
    const char *what;
    void (*corrupt)(kv::Database &);
    const char *expect; // the start of the one problem reported
  } cases[] = {
      {"mirror layer", [](kv::Database &d) { d.lev.lev[2].mirror = 5; }, "layer 2: mirror"},
      {"drill layer without the flag", [](kv::Database &d) { d.thru.drillLev = 3; },
       "padstacks: drill layer 3"},
      {"pad padstack", [](kv::Database &d) { d.sym.recs[1].pads[0].thru = 3; },
       "footprint 1: pad padstack"},
      {"component footprint", [](kv::Database &d) { d.comp.recs[2].footprint = 2; },
       "comp 2: footprint"},
      {"footprint index", [](kv::Database &d) { d.comp.bySym.Remove(1, 2); },
       "components by footprint"},
      {"colour layer", [](kv::Database &d) { d.color.recs[1].L = 5; }, "colour 1: layer"},
      {"marker layer", [](kv::Database &d) { d.markers.errors[1].rec.L = 9; },
       "error marker 1: layer"},
      {"report entry", [](kv::Database &d) { d.markers.rpts[1].entry[0][10] = 5; },
       "report 1: entry layer"},
      {"pin map of no component", [](kv::Database &d) { d.markers.pinMaps.list[0].DbUID = -99; },
       "pin map: no component"},
      {"attribute owner", [](kv::Database &d) { d.attrs.list[0].owner = 3; },
       "attribute 0: not indexed"},
      {"padstack layers", [](kv::Database &d) { d.thru.padLayers[1] ^= 1u << 2; },
       "padstack 1: the layers"},
      {"count", [](kv::Database &d) { d.hdr.compCount = 3; }, "components: count 3"},
  };
  // Each case gets a new board, since damage left by the case before would be reported too and
  // could come first in the list.
  for (const auto &c : cases) {
    closeAllBoards();
    CreateDatabase("broken.vek");
    populate();
    c.corrupt(db());
    const auto problems = kv::DbCheck();
    ASSERT_FALSE(problems.empty()) << c.what;
    // rfind with position 0 can match at the very start alone, so the result is 0 when the message
    // begins with the expected text. Just the first problem is compared.
    EXPECT_EQ(problems.front().rfind(c.expect, 0), 0u) << c.what << ": " << problems.front();
  }
}

} // namespace
