// The work-space command bar without its window: the buttons in order and
// what each event of the window enables, disables and releases.

#include <gtest/gtest.h>

#include "workspace/core/workspacebar.h"

namespace {

using namespace orvelt::workspace;
using E = WorkSpaceBarEvent;

// The enabled keys of a state, in bar order.
QStringList enabledKeys(const WorkSpaceBarState &s) {
  // Walks the definitions rather than the state, so the result follows bar order whatever order
  // the state keeps. Style 1, the Split keys, is skipped even if such an entry is enabled.
  QStringList out;
  for (const WorkSpaceButtonDef &d : workSpaceButtons())
    if (d.style != 1 && s.value(QString::fromLatin1(d.key)).enabled)
      out << QString::fromLatin1(d.key);
  return out;
}

// Added to the expected list of every case below, so a case names only the keys enabled beyond
// these four.
const QStringList kAlways{"TimeLimit", "fresh", "MultiSelect", "Print"};

TEST(WorkSpaceBar, TheButtonsStandInTheirOrderWithSplit1MadeButNotPlaced) {
  QStringList placed;
  for (const WorkSpaceButtonDef &d : workSpaceButtons())
    if (d.placed) placed << QString::fromLatin1(d.key);
  // Compares whole lists, so a missing, extra or moved key fails. Split1 is absent here and is
  // checked on its own as the first definition.
  EXPECT_EQ(placed,
            (QStringList{"TimeLimit", "fresh",      "Split2",      "NewCata",     "ModifyCata",
                         "AddDetl",   "Off",        "Split3",      "DelCata",     "DelCataAndMarc",
                         "Split4",    "Import",     "ExportFile",  "MultiSelect", "SelAll",
                         "Delete",    "EditCata",   "EditSelect",  "MarcType",    "DeleteField",
                         "DelSubField", "RepSubField", "Print"}));
  EXPECT_EQ(QString::fromLatin1(workSpaceButtons().front().key), "Split1");
  EXPECT_FALSE(workSpaceButtons().front().placed);
  for (const WorkSpaceButtonDef &d : workSpaceButtons()) {
    const QString k = QString::fromLatin1(d.key);
    EXPECT_EQ(d.style, k == "TimeLimit" || k == "MultiSelect" || k == "SelAll" ? 4
                       : k.startsWith("Split")                               ? 1
                                                                             : 0)
        << d.key;
  }
  EXPECT_EQ(workSpaceCommandKeys().size(), 15);
  const WorkSpaceBarState s = initialWorkSpaceBar();
  // All but the separators start enabled: 23 placed keys less Split2, Split3 and Split4 gives 20.
  EXPECT_EQ(enabledKeys(s).size(), 20);
}

TEST(WorkSpaceBar, EachEventSetsTheButtonsOfItsRow) {
  // These 14 and the four constant keys make 18 of the 20; the two left out, Delete and
  // EditSelect, need a selected row.
  const QStringList chosen{"NewCata",        "ModifyCata", "AddDetl",  "Off",
                           "DelCata",        "DelCataAndMarc", "Import", "ExportFile",
                           "SelAll",         "MarcType",   "EditCata", "DeleteField",
                           "DelSubField",    "RepSubField"};
  struct Case {
    const char *name;
    std::vector<std::pair<E, int>> events;
    QStringList enabled;  // besides the four never disabled
  };
  // Events run in sequence on one state, so order matters: a tree load leaves NewCata as it was,
  // on at the start but off after a deletion, while a worker click turns it on again. The number
  // counts selected rows.
  const Case cases[] = {
      {"tree loaded", {{E::TreeLoaded, 0}}, {"NewCata"}},
      {"tree loaded after a deletion leaves NewCata off",
       {{E::WorkSpaceDeleted, 0}, {E::TreeLoaded, 0}},
       {}},
      {"worker node", {{E::TreeLoaded, 0}, {E::WorkerClicked, 0}}, {"NewCata"}},
      {"worker node after a deletion",
       {{E::WorkSpaceDeleted, 0}, {E::WorkerClicked, 0}},
       {"NewCata"}},
      {"work-space node", {{E::TreeLoaded, 0}, {E::WorkSpaceClicked, 0}}, chosen},
      {"a row selected",
       {{E::WorkSpaceClicked, 0}, {E::RowsSelected, 1}},
       chosen + QStringList{"Delete", "EditSelect"}},
      {"no row selected again",
       {{E::WorkSpaceClicked, 0}, {E::RowsSelected, 3}, {E::RowsSelected, 0}},
       chosen},
      {"work space deleted", {{E::WorkSpaceClicked, 0}, {E::WorkSpaceDeleted, 0}}, {}},
      {"worker node after a work space", {{E::WorkSpaceClicked, 0}, {E::WorkerClicked, 0}},
       {"NewCata"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WorkSpaceBarState s = initialWorkSpaceBar();
    // Both are pressed first, so that a release, or its absence, can be seen.
    s["MultiSelect"].down = true;
    s["TimeLimit"].down = true;
    for (const auto &[event, selected] : c.events) applyWorkSpaceBarEvent(s, event, selected);
    QStringList expected = kAlways + c.enabled;
    QStringList got = enabledKeys(s);
    // The expected list is not in bar order, so both are sorted; the order itself is checked in
    // the test above.
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);
    // TimeLimit keeps its state; the tree load and the deletions release
    // MultiSelect, the clicks leave it.
    EXPECT_TRUE(s["TimeLimit"].down);
    // Looking at the first and last event is enough because no case has a releasing event in
    // between; a case that does needs a wider check.
    const bool released = c.events.front().first == E::TreeLoaded ||
                          c.events.front().first == E::WorkSpaceDeleted ||
                          c.events.back().first == E::WorkSpaceDeleted;
    EXPECT_EQ(s["MultiSelect"].down, !released);
  }
}

}  // namespace
