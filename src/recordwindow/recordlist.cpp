// The record list and the display of one record: writing the list rows,
// showing the record of a list row (read when first shown), reading every
// unread record, and asking a Z39.50 target for a record in full.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QScreen>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "common/codetables.h"
#include "common/db.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/progress.h"
#include "common/windowglobals.h"
#include "marc/displayitem.h"
#include "marc/holdings906.h"
#include "marc/marcload.h"
#include "platform/ui/twips.h"
#include "recordwindow/browserules.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

namespace {

// How long the list fill runs between two yields to pending events: often
// enough for timers and clicks, seldom enough not to cost the fill its speed.
constexpr qint64 kYieldMs = 25;
// From this many unread records on, reading them all shows its progress.
constexpr int kProgressFrom = 50;
// The key of a list row made by subSetListRows and not written since: it
// reads as entry number 0 when first read.
constexpr int kUnwrittenListRow = std::numeric_limits<int>::max();

bool blank(const QString &data) {
  for (QChar c : data)
    if (c != u' ') return false;
  return true;
}

// Reads an entry of kind 0, 1 or 2 by its number; false when the store
// could not give it (the entry then stays unread).
bool readEntry(typMarcRecord &entry) {
  int result = -1;
  typMarcRecord r;
  switch (entry.intKind) {
    case MarcKindBiblio:
      r = GetMarcFromDB(entry.strMarcNo, &result);
      break;
    case MarcKindAcqPool:
      r = GetAsordMarcFromDB(entry.strMarcNo, &result);
      break;
    case MarcKindAuthority:
      r = GetAuMarcFromDB(entry.strMarcNo, &result);
      break;
    default:
      return true;
  }
  if (result != 0) return false;
  r.intKind = entry.intKind;
  entry = std::move(r);
  return true;
}

// Tells what kept a record from being read: the database's failure when
// there is one, else that the record is not there.
void reportUnread(const QString &marcNo) {
  if (g_intErrKind != ErrNone)
    LIB_ReportError();
  else
    intShowMsg(QString::fromUtf8("E无法读取MARC记录 ") + marcNo);
}

}  // namespace

int frmMarcBrowse::listIndexCol() const {
  return spdMarcLine->cols() - 1;
}

void frmMarcBrowse::subSetListRows(int n) {
  orvelt::ui::OGrid &g = *spdMarcLine;
  orvelt::ui::OGridModel &model = *g.gridModel();
  const int last = listIndexCol();
  g.setRedraw(false);
  const int before = g.rows();
  g.setRows(std::max(0, n) + 1);
  subSetListRowWriter();
  const QString zero = QStringLiteral("0");
  // Rows made here, empty, take their "0" when first read; rows there
  // before are written now.
  for (int r = 1; r <= n; ++r) {
    if (r < before)
      g.setTextMatrix(r, last, zero);
    else
      model.deferRow(r, kUnwrittenListRow);
  }
  g.setRedraw(true);
}

void frmMarcBrowse::subTakeHitList() {
  // Shared, not copied, until one side changes it.
  m_arrHitList = g_arrHitList;
  m_hitIndex.clear();
  m_bHitIndexMade = false;
}

// The index is a table of row numbers by the hash of the record number
// (open addressing, at most half full): made in one pass over the rows
// without an allocation per row, and found by comparing the numbers of the
// rows the probe meets. Rows change their summary, never their number.
int frmMarcBrowse::intHitRow(const QString &marcNo) const {
  if (!m_bHitIndexMade) {
    // Made when first asked for: a window whose rows are never read or
    // shown does without it.
    m_hitIndex.build(m_arrHitList.constData(), m_arrHitList.size());
    m_bHitIndexMade = true;
  }
  return m_hitIndex.find(m_arrHitList.constData(), marcNo);
}

void frmMarcBrowse::subAppendHitRow(const typMarcListRow &row) {
  m_arrHitList << row;
  m_bHitIndexMade = false;  // made again when next asked for
}

double frmMarcBrowse::colWidthChars(int col) const {
  const double unit = orvelt::ui::pixelsToTwips(
      std::max(1, QFontMetrics(spdMarcLine->font()).horizontalAdvance(QLatin1Char('0'))));
  return std::round(spdMarcLine->colWidth(col) / unit * 10.0) / 10.0;
}

void frmMarcBrowse::setColWidthChars(int col, double chars) {
  const double unit = orvelt::ui::pixelsToTwips(
      std::max(1, QFontMetrics(spdMarcLine->font()).horizontalAdvance(QLatin1Char('0'))));
  spdMarcLine->setColWidth(col, int(std::lround(std::max(0.0, chars) * unit)));
}

// Writes list rows from entries: columns by the window's layout, which the
// first entry's type letter decides (an unread first catalogue entry has it
// in its summary row).
class frmMarcBrowse::ListRowWriter {
 public:
  // A layout type given is the one every row is written by.
  explicit ListRowWriter(frmMarcBrowse &w, std::optional<QString> layout = std::nullopt)
      : m_w(w),
        m_last(w.listIndexCol()),
        m_biblioLayout(m_last == 12),
        m_layout(std::move(layout)) {}

  // Row r from entry i; the number of an entry that could not be read, or "".
  QString write(int r, int i) {
    orvelt::ui::OGrid &g = *m_w.spdMarcLine;
    QString unread;
    typMarcRecord &e = m_w.m_arrMarc[i];
    const bool readHere = e.intKind == MarcKindAcqPool || e.intKind == MarcKindAuthority ||
                          (e.intKind == MarcKindBiblio && i == 0);
    if (readHere && blank(e.strData) && !readEntry(e))
      unread = e.strMarcNo.isEmpty() ? QStringLiteral("?") : e.strMarcNo;

    // Asked for each row: writing row 1 may have read the first entry.
    const QString layoutType = this->layoutType();
    g.setTextMatrix(r, 0, QString::number(r));
    switch (e.intKind) {
      case MarcKindBiblio:
      case MarcKindAuthority:
        g.setTextMatrix(r, 1, e.strMarcNo);
        break;
      case MarcKindAcqPool:
        g.setTextMatrix(r, 1, QString::fromUtf8("套录"));
        break;
      case MarcKindFile:
        g.setTextMatrix(r, 1, QString::fromUtf8("文件"));
        break;
      default:
        break;  // as the loader wrote it
    }

    if (layoutType == QLatin1String("C") || layoutType == QLatin1String("U")) {
      if (e.intKind == MarcKindBiblio) {
        const int h = m_w.intHitRow(e.strMarcNo);
        if (h >= 0) {
          const typMarcListRow &row = m_w.m_arrHitList.at(h);
          g.setTextMatrix(r, 2, statusText(row.strUseFlag));
          g.setTextMatrix(r, 3, typeText(row.strMarcType, row.strDocType));
          g.setTextMatrix(r, 4, row.strCallNo);
          g.setTextMatrix(r, 5, row.strTitle);
          g.setTextMatrix(r, 6, row.strAuthor);
          g.setTextMatrix(r, 7, row.strPublisher);
          g.setTextMatrix(r, 8, row.strIsbn);
          g.setTextMatrix(r, 9, row.strPubYear);
          if (m_biblioLayout) {
            subSplitCallNo(row.strCallNo);
            g.setTextMatrix(r, 10, g_strCallNoClass);
            g.setTextMatrix(r, 11, QString::number(g_dblCallNoSerial, 'g', 15));
          }
        }
      } else {
        g.setTextMatrix(r, 2, strMarcStatusName(e.strUseFlag));
        g.setTextMatrix(r, 3, typeText(e.strMarcType, e.strDocType));
        g.setTextMatrix(r, 4, strGetDisplayItem(e, 7));
        g.setTextMatrix(r, 5, strGetDisplayItem(e, 0));
        g.setTextMatrix(r, 6, strGetDisplayItem(e, 1));
        g.setTextMatrix(r, 7, strGetDisplayItem(e, 3));
        g.setTextMatrix(r, 8, strGetDisplayItem(e, 2));
        g.setTextMatrix(r, 9, strGetDisplayItem(e, 8));
        // The call number's sort keys, as for catalogue rows: without them
        // "/10" would sort before "/2".
        if (m_biblioLayout) {
          subSplitCallNo(g.textMatrix(r, 4));
          g.setTextMatrix(r, 10, g_strCallNoClass);
          g.setTextMatrix(r, 11, QString::number(g_dblCallNoSerial, 'g', 15));
        }
      }
    } else if (layoutType == QLatin1String("c") || layoutType == QLatin1String("u")) {
      g.setTextMatrix(r, 2, strMarcStatusName(e.strUseFlag));
      g.setTextMatrix(r, 3, e.strLeader.mid(6, 1));
      g.setTextMatrix(r, 4, strGetDisplayItem(e, 13));
      g.setTextMatrix(r, 5, strGetDisplayItem(e, 10));
      g.setTextMatrix(r, 6, strGetDisplayItem(e, 11));
      g.setTextMatrix(r, 7, strGetDisplayItem(e, 12));
    }
    g.setTextMatrix(r, m_last, QString::number(i + 1));
    return unread;
  }

  QString layoutType() const {
    if (m_layout) return *m_layout;
    const typMarcRecord &first = m_w.m_arrMarc.at(0);
    if (!blank(first.strMarcType) || first.intKind != MarcKindBiblio) return first.strMarcType;
    const int h = m_w.intHitRow(first.strMarcNo);
    return h >= 0 ? m_w.m_arrHitList.at(h).strMarcType : first.strMarcType;
  }

 private:
  // The status column of the last code, kept: rows in a run mostly share it.
  QString statusText(const QString &code) {
    if (!m_lastStatusSet || code != m_lastStatusCode) {
      m_lastStatusSet = true;
      m_lastStatusCode = code;
      m_lastStatusText = strMarcStatusName(code);
    }
    return m_lastStatusText;
  }

  // The same type and document type give the same type column. Rows in a
  // run mostly share both: the last pair is kept in front of the table.
  QString typeText(const QString &marcType, const QString &docType) {
    if (m_lastTypeSet && marcType == m_lastMarcType && docType == m_lastDocType)
      return m_lastTypeText;
    const QString key = marcType + QLatin1Char('|') + docType;
    auto it = m_typeTexts.find(key);
    if (it == m_typeTexts.end())
      it = m_typeTexts.insert(
          key, strMarcTypeName(marcType) + QLatin1Char(':') + strDocTypeName(docType));
    m_lastTypeSet = true;
    m_lastMarcType = marcType;
    m_lastDocType = docType;
    m_lastTypeText = it.value();
    return m_lastTypeText;
  }

  frmMarcBrowse &m_w;
  int m_last;
  bool m_biblioLayout;
  std::optional<QString> m_layout;
  QHash<QString, QString> m_typeTexts;
  bool m_lastTypeSet = false;
  QString m_lastMarcType, m_lastDocType, m_lastTypeText;
  bool m_lastStatusSet = false;
  QString m_lastStatusCode, m_lastStatusText;
};

// A catalogue entry's row, after the first, is written from the entry's
// number and its summary row alone: such rows are left to the grid, which
// writes them when they are first read or shown. What changes those for a
// listed entry (subRewriteListRow, a withdrawal's blanking, an entry
// replaced by another window) writes the deferred rows first, so every row
// reads as if written at the fill.
void frmMarcBrowse::subWriteDeferredListRows() {
  spdMarcLine->gridModel()->writeDeferredRows();
}

void frmMarcBrowse::subSetListRowWriter() {
  if (m_bListRowWriterSet) return;
  m_bListRowWriterSet = true;
  spdMarcLine->gridModel()->setRowWriter([this](int row, int key) {
    if (key == kUnwrittenListRow) {
      spdMarcLine->setTextMatrix(row, listIndexCol(), QStringLiteral("0"));
      return;
    }
    if (!m_laterListRows || key >= m_arrMarc.size() || key >= m_iMarcTotalNum) return;
    // Written whenever the row is first read: the call number's parts it
    // splits out are left as they were.
    const QString callNoClass = g_strCallNoClass;
    const double callNoSerial = g_dblCallNoSerial;
    m_laterListRows->write(row, key);
    g_strCallNoClass = callNoClass;
    g_dblCallNoSerial = callNoSerial;
  });
}

void frmMarcBrowse::subFillListRows() {
  orvelt::ui::OGrid &g = *spdMarcLine;
  const int last = listIndexCol();
  const bool biblioLayout = last == 12;
  g.setRedraw(false);
  if (biblioLayout) {
    g.setColHidden(10, true);
    g.setColHidden(11, true);
  }
  g.setColHidden(last, true);

  ListRowWriter writer(*this);
  QString firstUnread;
  QElapsedTimer sinceYield;
  sinceYield.start();
  // The layout type deferred rows are written by, found once the first row
  // is written (it may read the first entry), and again after events ran.
  std::optional<QString> deferLayout;
  orvelt::ui::OGridModel &model = *g.gridModel();
  subSetListRowWriter();
  // Rows are taken for the entry of their place: no sort until all are written.
  m_bListFilling = true;
  // The clock is asked after each row written, and after every 64 rows
  // only deferred.
  int deferredSinceClock = 0;
  for (int r = 1;; ++r) {
    if (deferredSinceClock == 0 && sinceYield.elapsed() >= kYieldMs) {
      if (!subYield()) return;
      g.setRedraw(false);
      sinceYield.restart();
      deferLayout.reset();
    }
    if (r > g.rows() - 1) break;
    // A row deferred for its entry reads as written: its mark is not "0".
    const int key = model.deferredKey(r);
    if (key >= 0 && key != kUnwrittenListRow) continue;
    if (key < 0) {
      const QString mark = g.textMatrix(r, last);
      if (!mark.isEmpty() && mark != QLatin1String("0")) continue;
    }
    const int i = r - 1;
    if (i >= m_arrMarc.size() || i >= m_iMarcTotalNum) continue;
    if (i > 0 && m_arrMarc.at(i).intKind == MarcKindBiblio) {
      if (!deferLayout) {
        deferLayout = writer.layoutType();
        if (*deferLayout == QLatin1String("C") || *deferLayout == QLatin1String("U")) {
          // Rows deferred by an earlier fill of another layout are written
          // by it first.
          if (m_laterListRows && m_laterListRowsLayout != *deferLayout) model.writeDeferredRows();
          m_laterListRows = std::make_shared<ListRowWriter>(*this, *deferLayout);
          m_laterListRowsLayout = *deferLayout;
        }
      }
      if (*deferLayout == QLatin1String("C") || *deferLayout == QLatin1String("U")) {
        model.deferRow(r, i);
        deferredSinceClock = (deferredSinceClock + 1) % 64;
        continue;
      }
    }
    deferredSinceClock = 0;
    const QString unread = writer.write(r, i);
    if (firstUnread.isEmpty()) firstUnread = unread;
  }
  m_bListFilling = false;
  g.setRedraw(true);
  // The list opens at its top: its columns fit the rows a screen shows,
  // so the rows below are neither written nor measured for it. A column
  // sized later by hand measures as the view does.
  QHeaderView *header = g.horizontalHeader();
  const int precision = header->resizeContentsPrecision();
  const QScreen *screen = g.screen() ? g.screen() : QGuiApplication::primaryScreen();
  const int screenPx = screen ? screen->availableGeometry().height() : 1080;
  header->setResizeContentsPrecision(
      std::max(1, screenPx / std::max(1, g.verticalHeader()->defaultSectionSize()) + 1));
  for (int c : {0, 1, 2, 3, 9}) {
    if (c >= last) continue;
    if (c > 0) g.setColWidth(c, 100);
    g.autoSizeCols(c, c);
  }
  header->setResizeContentsPrecision(precision);
  if (!firstUnread.isEmpty()) reportUnread(firstUnread);
}

void frmMarcBrowse::subRefreshListRow(int row, int index) {
  if (row < 1 || row >= spdMarcLine->rows() || index < 0 || index >= m_arrMarc.size() ||
      index >= m_iMarcTotalNum)
    return;
  ListRowWriter writer(*this);
  const QString unread = writer.write(row, index);
  if (!unread.isEmpty()) reportUnread(unread);
}

void frmMarcBrowse::subShowRecordAt(int N) {
  orvelt::ui::OGrid &g = *spdMarcLine;
  if (N < 1 || N > g.rows() - 1) return;
  const int idx = g.textMatrix(N, listIndexCol()).toInt() - 1;
  if (idx < 0 || idx >= m_iMarcTotalNum || idx >= m_arrMarc.size()) return;
  m_iCurMarc = idx;

  bool unread = false;
  if (blank(m_arrMarc[idx].strData)) {
    const int kind = m_arrMarc[idx].intKind;
    if (kind == MarcKindBiblio || kind == MarcKindAcqPool || kind == MarcKindAuthority) {
      if (!readEntry(m_arrMarc[idx])) {
        unread = true;
        reportUnread(m_arrMarc[idx].strMarcNo);
      }
    } else if (blnIsDataCentreEntry(m_arrMarc[idx])) {
      QPointer<frmMarcBrowse> self(this);
      const int got = rw::recordWindowHooks().downloadDataCentreMarc(*this, idx);
      if (!self || m_bClosing) return;
      unread = got != 0 || idx >= m_arrMarc.size() || blank(m_arrMarc[idx].strData);
    }
  }
  if (idx >= m_arrMarc.size()) return;
  m_bCurUnread = unread;

  intRecordInfoLine(m_arrMarc[idx]);
  subRecordToGrid(m_arrMarc[idx]);
  m_typCurMarc = m_arrMarc[idx];
  m_iMarcFormat = intMarcFormat(m_typCurMarc);
  m_iDocTypeGroup = intDocTypeGroup(m_typCurMarc);
  subRecordShown();

  if (m_typCurMarc.intKind == MarcKindBiblio)
    orvelt::ui::mainWindowServices().SetStatus(0, m_typCurMarc.strMarcNo);
  else
    g_strStatusText.clear();

  const rw::KindButtonStates s = rw::statesForKind(m_typCurMarc.intKind, shownEntryDeleted(),
                                                   blnIsDataCentreEntry(m_typCurMarc));
  if (!s.holdingsKept) spdProject->hide();
  for (orvelt::ui::KeyedToolBar *bar : {tbBrowseWindow, tbEditWindow})
    if (auto *b = bar->button(QStringLiteral("Project"))) b->setEnabled(s.project);
  auto setEnabled = [this](const char *key, bool on) {
    if (auto *b = tbBrowseWindow->button(QString::fromLatin1(key))) b->setEnabled(on);
  };
  setEnabled("Off", s.off);
  setEnabled("CallNoCheck", s.callNoCheck);
  setEnabled("Delete", s.del);
  // A record that could not be read is not edited: what would be saved is
  // an empty record over the stored one.
  if (unread) {
    setEnabled("Modify", false);
    m_bModifyOffForRead = true;
  } else if (m_bModifyOffForRead) {
    m_bModifyOffForRead = false;
    if (m_iMarcLibType != MarcKindAcqPool) setEnabled("Modify", true);
  }
  if (m_typCurMarc.intKind == MarcKindBiblio && m_bMARC_BROWSE_ShowProject && !unread) {
    subShowHoldingsFor(m_typCurMarc);
    spdProject->show();
    subArrangeLayout();
  }
  if (auto *b = tbBrowseWindow->button(QStringLiteral("GetFullMarc")))
    b->setVisible(s.getFullMarcVisible);

  subSetGridColors();
  CheckCreateItem();
  MARC_Edit_ShowSrc();
  Form_Resize();
}

void frmMarcBrowse::subShowHoldingsFor(const typMarcRecord &record) {
  rw::recordWindowHooks().showItemInfo(*this, record.strMarcNo);
}

int frmMarcBrowse::subLoadAllRecords() {
  QVector<int> unread;
  for (int i = 0; i < m_iMarcTotalNum && i < m_arrMarc.size(); ++i) {
    const int k = m_arrMarc[i].intKind;
    if ((k == MarcKindBiblio || k == MarcKindAcqPool || k == MarcKindAuthority) &&
        blank(m_arrMarc[i].strData))
      unread << i;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  spdMarcLine->setRedraw(false);
  std::unique_ptr<clsProgressBar> progress;
  if (unread.size() >= kProgressFrom) {
    progress = std::make_unique<clsProgressBar>();
    progress->setTitle(QString::fromUtf8("正在读取MARC记录"));
    progress->setMax(float(unread.size()));
    progress->Show();
  }
  QPointer<frmMarcBrowse> self(this);
  QString firstUnread;
  bool cancelled = false;
  for (int i : unread) {
    if (i < m_arrMarc.size() && !readEntry(m_arrMarc[i]) && firstUnread.isEmpty())
      firstUnread = m_arrMarc[i].strMarcNo;
    if (progress) {
      progress->ValueAdd(1);
      if (!self || m_bClosing) {
        QApplication::restoreOverrideCursor();
        return -1;
      }
      if (progress->Interrupt()) {
        cancelled = true;
        break;
      }
    }
  }
  progress.reset();
  spdMarcLine->setRedraw(true);
  QApplication::restoreOverrideCursor();
  if (!firstUnread.isEmpty()) reportUnread(firstUnread);
  if (cancelled) return -1;
  spdMarcLine->setTextMatrix(0, listIndexCol(), QStringLiteral("1"));
  return 0;
}

void frmMarcBrowse::subGetFullMarc() {
  if (m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size()) return;
  const typMarcRecord &e = m_arrMarc[m_iCurMarc];
  const int target = intZ39TargetOf(e);
  if (target < 0) return;
  m_iFullMarcIndex = m_iCurMarc;
  m_bFullMarcPending = true;
  m_iFullMarcTarget = target;
  auto *button = tbBrowseWindow->button(QStringLiteral("GetFullMarc"));
  if (button) button->setEnabled(false);
  QPointer<frmMarcBrowse> self(this);
  m_bZ39Status = rw::recordWindowHooks().requestFullMarc(*this, target, e.intResultPos);
  if (!self) return;
  if (!m_bZ39Status) {
    // Nothing was asked for, so nothing is waited for.
    m_bFullMarcPending = false;
    if (button) button->setEnabled(true);
    return;
  }
  tmrCalisDown->start();
}

void frmMarcBrowse::tmrCalisDown_Timer() {
  tmrCalisDown->stop();
  intShowMsg(QString::fromUtf8("E下载超时!"));
  if (auto *b = tbBrowseWindow->button(QStringLiteral("GetFullMarc"))) b->setEnabled(true);
}
