/*
 * Finds which listed records have a copy with a NULL or empty call number and colours their rows.
 * CallNoCheck first maps each grid row to a record number, then has setRecordsWithoutCallNo query
 * them in chunks, and paints last. Numbers from failed chunks come back in a separate set, so
 * their rows can be left untouched.
 */
#include "holdings/callnocheck.h"

#include <QApplication>
#include <QColor>

#include "common/db.h"
#include "common/dbstatement.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/frmmarcbrowse.h"

namespace orvelt::holdings {

QSet<QString> setRecordsWithoutCallNo(const QStringList &marcNos, int chunk,
                                      QSet<QString> *unknown) {
  QSet<QString> found;
  chunk = std::max(1, chunk);
  // With 1200 numbers and a chunk of 500 this runs three queries, for 500, 500 and 200 numbers.
  for (qsizetype from = 0; from < marcNos.size(); from += chunk) {
    const qsizetype n = std::min<qsizetype>(chunk, marcNos.size() - from);
    DbStatement st = DbStatement::sql(
        u"SELECT DISTINCT marc_rec_no FROM indi_acct WHERE (call_no IS NULL OR call_no = '') AND "
        u"marc_rec_no IN (");
    for (qsizetype i = 0; i < n; ++i) {
      if (i > 0) st.append(u",");
      st.text(marcNos[from + i]);
    }
    st.append(u")");
    typSelectResult r;
    if (LIB_DB_Select(st, r) < 0) {
      LIB_DB_ClearError();
      if (unknown)
        for (qsizetype i = 0; i < n; ++i) unknown->insert(marcNos[from + i]);
      continue;
    }
    for (int row = 0; row < r.lngRecordCount; ++row) found.insert(r.text(0, row));
  }
  return found;
}

void CallNoCheck(frmMarcBrowse &w) {
  if (w.m_iLoadMode != 0 || !w.spdMarcLine) return;
  orvelt::ui::OGrid *list = w.spdMarcLine;
  const int indexCol = w.listIndexCol();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The record of each row, by the entry number in its last column.
  QStringList numbers;
  // Indexed by grid row; a row whose entry number is unreadable or out of range keeps an empty
  // string, is not queried and is painted white.
  QVector<QString> rowRecord(list->rows());
  for (int r = 1; r < list->rows(); ++r) {
    bool ok = false;
    const int entry = list->textMatrix(r, indexCol).toInt(&ok) - 1;
    if (!ok || entry < 0 || entry >= w.m_arrMarc.size()) continue;
    rowRecord[r] = w.m_arrMarc[entry].strMarcNo;
    if (!rowRecord[r].isEmpty()) numbers << rowRecord[r];
  }
  QSet<QString> unknown;
  const QSet<QString> missing = setRecordsWithoutCallNo(numbers, 500, &unknown);
  const QColor marked = QColor::fromRgb(kCallNoMissingRgb);
  const bool redraw = list->redraw();
  list->setRedraw(false);
  const int lastCol = list->cols() - 1;
  for (int r = 1; r < list->rows(); ++r) {
    if (unknown.contains(rowRecord[r])) continue;
    list->setCellBackColor(r, list->fixedCols(), r, lastCol,
                           missing.contains(rowRecord[r]) ? marked : QColor(Qt::white));
  }
  // Puts back the redraw state found on entry, so a caller that had switched drawing off keeps it
  // off.
  list->setRedraw(redraw);
  QApplication::restoreOverrideCursor();
}

}  // namespace orvelt::holdings
