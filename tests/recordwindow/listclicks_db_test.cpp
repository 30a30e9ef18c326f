// Sorting a list of catalogue hits by their call numbers, on SQLite and on
// PostgreSQL: the keys the fill splits from the summary rows order the rows
// by class, then serial as a number, then the call number's text.

#include "recordwindowtest.h"

using namespace rwtest;

namespace {

QStringList column(const frmMarcBrowse &w, int col) {
  QStringList out;
  for (int r = 1; r < w.spdMarcLine->rows(); ++r) out << w.spdMarcLine->textMatrix(r, col);
  return out;
}

using RecordListDb = WindowDbTest;

TEST_P(RecordListDb, CallNumbersSortByClassThenSerialThenText) {
  const QStringList callNos = {"I247.5/10", "K825/3", "I247.5/2", "H31/5", "I247.5/2:2"};
  QStringList numbers;
  QVector<typMarcRecord> entries;
  for (const QString &c : callNos) {
    numbers << store(0, u8("题名"), c);
    entries << numberOnly(MarcKindBiblio, numbers.last());
  }
  loadHitList(numbers);
  frmMarcBrowse *w = open(entries);
  ASSERT_TRUE(w);
  ASSERT_EQ(column(*w, 4), callNos);

  struct Step {
    const char *what;
    int col;
    QStringList order;
    QString header4;
  };
  const Step steps[] = {
      {"up", 4, {"H31/5", "I247.5/2", "I247.5/2:2", "I247.5/10", "K825/3"}, u8("↑索书号/分类号")},
      {"down", 4, {"K825/3", "I247.5/10", "I247.5/2:2", "I247.5/2", "H31/5"}, u8("↓索书号/分类号")},
      // All authors are the same: the loaded order, not the call numbers'.
      {"author", 6, callNos, u8("索书号/分类号")},
      {"corner", 0, callNos, u8("索书号/分类号")},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    w->spdMarcLine_Click(s.col, 0);
    EXPECT_EQ(column(*w, 4), s.order);
    EXPECT_EQ(w->spdMarcLine->textMatrix(0, 4), s.header4);
  }
  // A row shows the record of its own number after the sorts.
  w->spdMarcLine_Click(4, 0);
  w->subShowRecordAt(1);
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, numbers[3]);
}

TEST_P(RecordListDb, CallNumbersOfFileRecordsSortTheSameWay) {
  const QStringList callNos = {"G259.29/12", "G259.29/2", "G256/21", "G256.2/7", "G259.29/2a"};
  QVector<typMarcRecord> entries;
  for (const QString &c : callNos)
    entries << wholeRecord(MarcKindFile, {{"001", "F" + c}, {"200", "1 $aT"}, {"905", "  $d" + c}});
  frmMarcBrowse *w = open(entries, 0, u8("【MARC】文件-a.iso"), 2);
  ASSERT_TRUE(w);
  ASSERT_EQ(column(*w, 4), callNos);
  w->spdMarcLine_Click(4, 0);
  EXPECT_EQ(column(*w, 4),
            QStringList({"G256.2/7", "G256/21", "G259.29/2", "G259.29/2a", "G259.29/12"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordListDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
