// Load mode 4 of the record window: the hit list of a data-centre reply,
// and the full record of a hit fetched when it is first shown.

#include <QApplication>
#include <QPointer>

#include "common/messages.h"
#include "common/pagefetch.h"
#include "marc/marccodec.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/frmmarcbrowse.h"
#include "remote/core/datacentre.h"
#include "remote/open.h"

namespace orvelt::remote {

namespace {

// The download address of the reply, kept with its window.
const char *const kUrlProperty = "m_strDataCentreUrl";

// The tries of one record: ten requests answered empty are no record.
constexpr int kDownloadTries = 10;

class Hourglass {
 public:
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

int intLoadListFromDataCentre(frmMarcBrowse &w) {
  DataCentreList list;
  QString error;
  const bool parsed = blnParseDataCentreList(w.m_strHtml, list, error);
  w.m_iMarcTotalNum = 0;
  if (!parsed) {
    intShowMsg(error);
    return 0;
  }
  w.setProperty(kUrlProperty, list.strUrl);
  if (list.intFields == 0) return 0;
  ui::OGrid &g = *w.spdMarcLine;
  g.setRedraw(false);
  g.gridModel()->dropRowWriter();
  g.setRows(1);
  const int cols = list.intFields + 3;  // the row header, N + 2 columns
  g.setCols(cols);
  g.setRows(list.hits() + 1);
  for (int r = 0; r < list.rows.size(); ++r) {
    const QStringList &cells = list.rows[r];
    for (int c = 1; c < cols - 1 && c < cells.size(); ++c) g.setTextMatrix(r, c, cells[c]);
    g.setTextMatrix(r, cols - 1, QString::number(r == 0 ? 1 : r));
  }
  for (int c = 1; c < cols; ++c) g.setColHidden(c, c == 1 || c == 2 || c == 10 || c == 11 || c == cols - 1);
  g.setColWidth(3, g.colWidth(5));
  g.setColWidth(4, g.colWidth(5));
  g.setRedraw(true);

  const int n = list.hits();
  typMarcRecord hit;
  hit.intKind = MarcKindDataCentre;
  hit.strMarcNo.clear();
  w.m_arrMarc = QVector<typMarcRecord>(n + 1, hit);
  w.m_arrMarcDeleted = QVector<bool>(n + 1, false);
  w.m_iMarcTotalNum = n;
  if (n == 0) return 0;
  w.m_iCurMarc = 0;
  QPointer<frmMarcBrowse> self(&w);
  w.GoHome();
  if (!self || w.blnClosing()) return 0;
  if (auto *b = w.tbBrowseWindow->button(QStringLiteral("SearchAgain"))) b->setVisible(false);
  return n;
}

int intDownloadDataCentreMarc(frmMarcBrowse &w, int index) {
  if (index < 0 || index >= w.m_arrMarc.size()) return -1;
  ui::OGrid &g = *w.spdMarcLine;
  const int last = g.cols() - 1;
  // The row the caller named; the entry's own row should the list be sorted.
  int row = w.txtPointer->text().toInt();
  if (row < 1 || row >= g.rows() || g.textMatrix(row, last).toInt() != index + 1)
    for (row = g.rows() - 1; row >= 1 && g.textMatrix(row, last).toInt() != index + 1;) --row;
  if (row < 1) return -1;
  const QString url = strDataCentreRecordUrl(w.property(kUrlProperty).toString(),
                                             g.textMatrix(row, 2), g.textMatrix(row, 1),
                                             blnDataCentreGbk());
  QPointer<frmMarcBrowse> self(&w);
  QString reply;
  QString failure;
  for (int i = 0; i < kDownloadTries && reply.trimmed().isEmpty(); ++i) {
    if (!w.subYield()) return -1;
    FetchResult r;
    {
      Hourglass wait;
      r = fetchPage(url);
    }
    if (!self || w.blnClosing()) return -1;
    // A transfer that failed is not tried again: a dead or silent server
    // would hold the window ten times over.
    if (!r.ok) {
      failure = strFetchFailureText(r);
      break;
    }
    reply = r.text;
  }
  DataCentreRecord record;
  if (reply.trimmed().isEmpty() || !blnParseDataCentreRecord(reply, record)) {
    intShowMsg(failure.isEmpty()
                   ? QString::fromUtf8("E数据中心没有返回这条记录（请求了%1次），记录没有下载；"
                                       "再次显示它时会重新下载。")
                         .arg(kDownloadTries)
                   : QString::fromUtf8("E数据中心记录下载失败：%1。再次显示它时会重新下载。")
                         .arg(failure));
    return -1;
  }
  if (index >= w.m_arrMarc.size()) return -1;
  marc::MarcCodecOptions o;
  o.units = marc::MarcUnits::Gbk;
  o.marcType = record.strMarcType;
  typMarcRecord &e = w.m_arrMarc[index];
  if (marc::intMarcRowsToRecord(record.strLeader, record.rows, o, e) != 0) {
    intShowMsg(QString::fromUtf8("E数据中心返回的记录无法生成：") + strMarcLastError());
    return -1;
  }
  e.strMarcType = record.strMarcType;
  e.strDocType = record.strDocType;
  return 0;
}

}  // namespace orvelt::remote
