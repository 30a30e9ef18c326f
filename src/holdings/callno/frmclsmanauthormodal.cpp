/*
 * Browses call numbers in a modal dialog, by call number or by an index of the duplicate-check
 * strategies, and shows the bibliographic record and copies behind a hit. cmdSearch_Click selects
 * the hits, loads their summaries into the global hit list and fills vsfClass from both. Clicks
 * there sort the list or set m_strSelMarcNo, the key that showList uses to fetch the record and
 * its copies. m_blnShowRecord decides which of the two views is visible. Form_Load must run before
 * a search; it runs from showAuthorBrowser or at the first show, guarded by m_loaded.
 */
#include "holdings/callno/frmclsmanauthormodal.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include "common/codetables.h"
#include "common/db.h"
#include "common/errorreport.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/textinput.h"
#include "common/ui/unichar.h"
#include "holdings/callno/authorbrowser.h"
#include "marc/baseparam.h"
#include "marc/displayitem.h"
#include "marc/hitlist.h"
#include "marc/holdings906.h"
#include "marc/marcload.h"
#include "marc/searchpath.h"
#include "platform/ui/twips.h"

using orvelt::ui::OGrid;
using orvelt::ui::twipsToPixels;

namespace {

template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// The list's columns.
enum {
  ColNo,
  ColCallNo,
  ColAuthor,
  ColTitle,
  ColPublisher,
  ColYear,
  ColIsbn,
  ColMarcNo,
  ColClass,
  ColSerial,
  ListCols
};

const QColor kWhite(255, 255, 255);
const QColor kMarked(255, 225, 225);
const QColor kRecordBack(255, 251, 240);

// Sizes in this file are in twips, the unit the forms are laid out in; twipsRect and twipsToPixels
// convert them at the point of use.
constexpr int kMinWidth = 12045, kMinHeight = 7875;
constexpr int kCopiesHeight = 2400;

QRect twipsRect(int left, int top, int width, int height) {
  return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

}  // namespace

frmClsManAuthorModal::frmClsManAuthorModal(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
  setObjectName(QStringLiteral("frmClsManAuthorModal"));
  orvelt::ui::mainWindowServices().addWindow(this);
  cboSearch = named(new QComboBox(this), "cboSearch");
  txtContent = named(new QLineEdit(this), "txtContent");
  cmdNext = named(new QPushButton(QStringLiteral(">>"), this), "cmdNext");
  cmdSearch = named(new QPushButton(QString::fromUtf8("检索(&S)"), this), "cmdSearch");
  cmdMode = named(new QPushButton(QString::fromUtf8("切换显示"), this), "cmdMode");
  cmdExit = named(new QPushButton(this), "cmdExit");
  vsfClass = named(new OGrid(this), "vsfClass");
  vsfBM = named(new OGrid(this), "vsfBM");
  spdProject = named(new OGrid(this), "spdProject");
  spdProject->setFamily(OGrid::Family::Spread);
  cmdSearch->setDefault(true);
  cmdSearch->setAutoDefault(false);
  // An auto-default button takes over the Enter key when it gets the focus. Turning that off
  // leaves cmdSearch as the one default button.
  for (QPushButton *b : {cmdNext, cmdMode, cmdExit}) b->setAutoDefault(false);

  cboSearch->setGeometry(twipsRect(120, 120, 900, 315));
  txtContent->setGeometry(twipsRect(1057, 83, 4995, 375));
  cmdNext->setGeometry(twipsRect(6089, 105, 375, 330));
  cmdSearch->setGeometry(twipsRect(6501, 105, 900, 330));
  cmdMode->setGeometry(twipsRect(7440, 105, 1100, 330));
  cmdExit->setGeometry(twipsRect(10920, 120, 900, 330));
  vsfClass->setGeometry(twipsRect(120, 600, 11700, 6660));
  resize(twipsToPixels(kMinWidth), twipsToPixels(kMinHeight));

  vsfClass->setCols(ListCols);
  vsfClass->setRows(1);
  vsfClass->setFixedRows(1);
  vsfClass->setFixedCols(1);
  vsfClass->setEditable(false);
  vsfClass->setSelectionBehavior(QAbstractItemView::SelectRows);
  vsfClass->setSelectionMode(QAbstractItemView::SingleSelection);
  const char *const heads[] = {"",       "索书号", "责任者", "题名", "出版社",
                               "出版年", "ISBN",   "MARC号", "分类", "种次"};
  const int widths[] = {450, 2730, 3435, 5010, 3405, 1575, 4230, 1140, 1140, 1140};
  for (int c = 0; c < ListCols; ++c) {
    vsfClass->setTextMatrix(0, c, QString::fromUtf8(heads[c]));
    vsfClass->setColWidth(c, widths[c]);
  }

  const QStringList titles = orvelt::callno::browserCopyTitles();
  spdProject->setCols(int(titles.size()) + 1);
  spdProject->setRows(1);
  spdProject->setFixedRows(1);
  spdProject->setFixedCols(1);
  spdProject->setEditable(false);
  for (int c = 0; c < titles.size(); ++c) spdProject->setTextMatrix(0, c + 1, titles[c]);
  spdProject->hide();
  vsfBM->hide();

  connect(cboSearch, &QComboBox::activated, this, &frmClsManAuthorModal::cboSearch_Click);
  connect(cmdNext, &QPushButton::clicked, this, &frmClsManAuthorModal::cmdNext_Click);
  connect(cmdSearch, &QPushButton::clicked, this, &frmClsManAuthorModal::cmdSearch_Click);
  connect(cmdMode, &QPushButton::clicked, this, &frmClsManAuthorModal::cmdMode_Click);
  connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
  connect(vsfClass, &OGrid::cellClicked, this, &frmClsManAuthorModal::vsfClass_Click);
  // The header's sections leave out the fixed columns, so section 0 is grid column 1. Passing row
  // 0 sends the click down the sorting branch of vsfClass_Click.
  connect(vsfClass->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { vsfClass_Click(0, section + vsfClass->fixedCols()); });
  txtContent->installEventFilter(this);
}

void frmClsManAuthorModal::showEvent(QShowEvent *event) {
  // showAuthorBrowser has already loaded the form before exec; loading again here would wipe the
  // search mode and text it put in.
  if (!m_loaded) Form_Load();
  QDialog::showEvent(event);
}

bool frmClsManAuthorModal::event(QEvent *event) {
  const bool handled = QDialog::event(event);
  // Runs on each activation of the window, not just the first, so coming back to it repeats the
  // search whenever txtContent holds text.
  if (event->type() == QEvent::WindowActivate) Form_Activate();
  return handled;
}

void frmClsManAuthorModal::Form_Load() {
  m_loaded = true;
  subCenterForm(this, false);
  setWindowTitle(QString::fromUtf8("作者号管理"));
  cmdSearch->setText(QString::fromUtf8("检索(&S)"));
  cmdExit->setText(QString::fromUtf8("退出(&X)"));
  cboSearch->clear();
  cboSearch->addItem(QString::fromUtf8("索书号"));
  // Entry 0 is the call number, so entry k of the list stands for strategy k - 1 everywhere below.
  // The loop is held to the array's size as well as to the separate count.
  for (int i = 0; i < g_intDupStrategyCount && i < g_arrDupStrategy.size(); ++i)
    cboSearch->addItem(g_arrDupStrategy[i].strName);
  cboSearch->setCurrentIndex(0);
  // The combo box sends activated only when the user chooses, not for setCurrentIndex, so the
  // handler is called by hand to fill in the call number.
  cboSearch_Click();
  subSetEditFont(vsfClass);
  // These two columns are never shown; sortList uses them as keys. As plain text a serial of 10
  // would come before 9.
  vsfClass->setColHidden(ColClass, true);
  vsfClass->setColHidden(ColSerial, true);
  subInitGridEditor12(txtContent);
  txtContent->setMaxLength(g_intIdxKeyLen);

  vsfBM->setCols(4);
  vsfBM->setRows(1);
  vsfBM->setFixedRows(0);
  vsfBM->setFixedCols(0);
  // Row 0 stays hidden for good; showRecord puts the leader in row 1 and the fields below it.
  vsfBM->setRowHidden(0, true);
  vsfBM->setEditable(false);
  vsfBM->setColWidth(0, 2100);
  vsfBM->setColWidth(1, 480);
  vsfBM->setColEditMask(1, QStringLiteral("999"));
  vsfBM->setColWidth(2, 360);
  vsfBM->setColEditMask(2, QStringLiteral("a9"));
  vsfBM->setStyleSheet(QStringLiteral("QTableView { background: rgb(255,251,240); }"));
  subSetEditFont(vsfBM);
  vsfBM->hide();
  m_blnShowRecord = false;
  // m_intSortState holds c after an ascending sort by column c and 10 + c after a descending one.
  // Columns run from 0 to 9, so the two ranges cannot meet. Starting at 10 makes the first click
  // on any column sort upwards.
  m_intSortState = 10;
  layoutGrids();
}

void frmClsManAuthorModal::Form_Activate() {
  if (!txtContent->text().trimmed().isEmpty()) cmdSearch_Click();
}

void frmClsManAuthorModal::cboSearch_Click() {
  if (cboSearch->currentIndex() <= 0) {
    subSetGridEditorText(txtContent, m_strCallNo);
    return;
  }
  // Back to the start of the value list, so choosing a strategy shows its first value and not one
  // further along.
  m_intValuePos = 0;
  cmdNext_Click();
}

void frmClsManAuthorModal::cmdNext_Click() {
  const int k = cboSearch->currentIndex();
  if (k <= 0) {
    subSetGridEditorText(txtContent, m_strCallNo);
    return;
  }
  // g_arrDupStrategyUse runs parallel to g_arrDupStrategy, both indexed by k - 1. The position
  // lives in m_intValuePos between clicks, which is what lets ">>" step through the values.
  subSetGridEditorText(txtContent, orvelt::callno::strNextListValue(
                                       g_arrDupStrategyUse.value(k - 1), m_intValuePos));
}

// An empty text, an empty statement pair or a failed select returns before anything is replaced,
// so the previous list stays on screen. st.list supplies the call numbers with their record
// numbers, st.recordSet the summaries of those records.
void frmClsManAuthorModal::cmdSearch_Click() {
  const QString text = varGetGridEditorText(txtContent).trimmed().toUpper();
  if (text.isEmpty()) return;
  const int k = cboSearch->currentIndex();
  const orvelt::callno::BrowserStatements st =
      k <= 0 ? orvelt::callno::browserCallNoStatements(text)
             : orvelt::callno::browserIndexStatements(g_arrDupStrategy.value(k - 1).strCode, text);
  if (st.isEmpty()) return;
  g_strSQL = st.list;
  typSelectResult hits;
  g_intDbRet = LIB_DB_Select(g_strSQL, hits);
  if (g_intDbRet < 0) return;
  m_varHits = std::move(hits);
  // The hit list has to be loaded before the rows are filled, since intFindInHitList looks each
  // record number up in it.
  subLoadHitList(st.recordSet, 0);

  const int n = m_varHits.lngRecordCount;
  vsfClass->setRedraw(false);
  vsfClass->setRows(n + 1);
  for (int i = 0; i < n; ++i) {
    const int row = i + 1;
    const QString callNo = m_varHits.text(0, i);
    const QString marcNo = m_varHits.text(1, i);
    vsfClass->setTextMatrix(row, ColNo, QString::number(row));
    vsfClass->setTextMatrix(row, ColCallNo, callNo);
    // The split leaves its parts in globals that the next call overwrites, so they are copied into
    // this row's cells at once.
    subSplitCallNo(callNo);
    vsfClass->setTextMatrix(row, ColClass, g_strCallNoClass);
    vsfClass->setTextMatrix(row, ColSerial, QString::number(g_dblCallNoSerial));
    // A number whose record has no summary row shows no summary, not
    // another record's.
    const int h = intFindInHitList(marcNo);
    const typMarcListRow summary = h == HitListNotFound ? typMarcListRow() : g_arrHitList.value(h);
    vsfClass->setTextMatrix(row, ColAuthor, summary.strAuthor);
    vsfClass->setTextMatrix(row, ColTitle, summary.strTitle);
    vsfClass->setTextMatrix(row, ColPublisher, summary.strPublisher);
    vsfClass->setTextMatrix(row, ColYear, summary.strPubYear);
    vsfClass->setTextMatrix(row, ColIsbn, summary.strIsbn);
    vsfClass->setTextMatrix(row, ColMarcNo, marcNo);
  }
  vsfClass->setRedraw(true);
  subAutoFitSpreadCols(vsfClass, ColCallNo, ColIsbn);
  if (n > 0) {
    vsfClass->setCellBackColor(1, ColCallNo, n, ColMarcNo, kWhite);
    vsfClass->setCellBackColor(1, ColCallNo, 1, ColMarcNo, kMarked);
    m_strSelMarcNo = vsfClass->textMatrix(1, ColMarcNo);
  }
  sortList(ColCallNo, Qt::AscendingOrder);
  m_blnShowRecord = false;
  showList();
}

void frmClsManAuthorModal::sortList(int col, Qt::SortOrder order) {
  vsfClass->setRedraw(false);
  if (col == ColCallNo) {
    // Class, then the serial as a number, then the whole call number: the
    // stable sorts run from the last key to the first.
    vsfClass->sort(ColCallNo, order);
    vsfClass->sort(ColSerial, order);
    vsfClass->sort(ColClass, order);
  } else {
    vsfClass->sort(col, order);
  }
  vsfClass->setRedraw(true);
}

void frmClsManAuthorModal::markRow(int row) {
  const int last = vsfClass->rows() - 1;
  // With only the header left there is no row to paint, and the range from 1 to last would be
  // empty.
  if (last < 1) return;
  vsfClass->setCellBackColor(1, ColCallNo, last, ColMarcNo, kWhite);
  vsfClass->setCellBackColor(row, ColCallNo, row, ColMarcNo, kMarked);
}

// Row 0 means the header: it sorts and returns without touching the selection. Any other valid row
// is marked and its record number remembered, and a click in the number column also switches to
// the record view.
void frmClsManAuthorModal::vsfClass_Click(int row, int col) {
  if (col < 0 || col >= ListCols) return;
  if (row == 0) {
    Qt::SortOrder order = Qt::AscendingOrder;
    // Clicking the title column (3) from the starting state 10 sorts upwards and stores 3; the
    // next click finds 3, sorts downwards and stores 13; a third finds 13 and sorts upwards again.
    if (col == m_intSortState) {
      order = Qt::DescendingOrder;
      m_intSortState = 10 + col;
    } else {
      m_intSortState = col;
    }
    sortList(col, order);
    // The numbers count positions, not records, so they are written afresh in the new order.
    for (int r = 1; r < vsfClass->rows(); ++r)
      vsfClass->setTextMatrix(r, ColNo, QString::number(r));
    return;
  }
  if (row < 1 || row >= vsfClass->rows()) return;
  markRow(row);
  m_strSelMarcNo = vsfClass->textMatrix(row, ColMarcNo);
  if (col == ColNo) {
    m_blnShowRecord = true;
    showList();
  }
}

void frmClsManAuthorModal::cmdMode_Click() {
  m_blnShowRecord = !m_blnShowRecord;
  showList();
}

// The list and the pair of record grids share the same area, so exactly one side is visible. The
// record and its copies are fetched from the database each time the record view is shown, and not
// at all for the list.
void frmClsManAuthorModal::showList() {
  vsfClass->setVisible(!m_blnShowRecord);
  vsfBM->setVisible(m_blnShowRecord);
  spdProject->setVisible(m_blnShowRecord);
  if (!m_blnShowRecord) return;
  showRecord(GetMarcFromDB(m_strSelMarcNo));
  ShowItemInfo(m_strSelMarcNo);
}

void frmClsManAuthorModal::showRecord(const typMarcRecord &record) {
  vsfBM->setRedraw(false);
  // Two rows more than there are fields: the hidden row 0 and the leader in row 1. Field i
  // therefore goes to row i + 2.
  vsfBM->setRows(record.intFieldCount + 2);
  vsfBM->setRowHidden(0, true);
  for (int c = 0; c < 4; ++c) vsfBM->setTextMatrix(1, c, QString());
  vsfBM->setTextMatrix(1, 0, strFieldName(QStringLiteral("hdr"), record));
  vsfBM->setTextMatrix(1, 3, record.strLeader);
  // strGetNextField is given no position, only the record and a tag, so the cursor must be reset
  // before walking a new record. The loop then asks for the tags in directory order, which keeps
  // repeated tags in step with their entries.
  subResetFieldCursor();
  const QChar shown = chrShownSubfieldDelimiter();
  for (int i = 0; i < record.intFieldCount && i < record.arrDir.size(); ++i) {
    const QString tag = record.arrDir[i].strTag;
    QString text = strGetNextField(record, tag);
    // 0x1F is the subfield delimiter of MARC exchange records and has no visible form. One
    // character replaces one character, so the split after the second position below is not
    // disturbed.
    text.replace(QChar(0x1F), shown);
    const int row = i + 2;
    vsfBM->setTextMatrix(row, 0, strFieldName(tag, record));
    vsfBM->setTextMatrix(row, 1, tag);
    if (tag < QLatin1String("009")) {
      vsfBM->setTextMatrix(row, 2, QString());
      vsfBM->setTextMatrix(row, 3, text);
    } else {
      // Data fields begin with two indicators. "10" followed by the subfields puts "10" in column
      // 2 and the rest in column 3.
      vsfBM->setTextMatrix(row, 2, text.left(2));
      vsfBM->setTextMatrix(row, 3, text.mid(2));
    }
  }
  vsfBM->setCellBackColor(0, 0, vsfBM->rows() - 1, 3, kRecordBack);
  vsfBM->autoSizeCols(0, 2);
  vsfBM->setRedraw(true);
  vsfBM->autoSizeCols(3, 3);
  vsfBM->scrollToTop();
}

void frmClsManAuthorModal::ShowItemInfo(const QString &strMarcNo) {
  spdProject->setVisible(true);
  typSelectResult copies, loans;
  g_strSQL = orvelt::callno::strBrowserCopiesSql(strMarcNo);
  g_intDbRet = LIB_DB_Select(g_strSQL, copies);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  g_strSQL = orvelt::callno::strBrowserLoansSql(strMarcNo);
  g_intDbRet = LIB_DB_Select(g_strSQL, loans);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  // Both selects have succeeded by now. Until this point neither m_varCopies nor the rows of the
  // grid have been changed, so an error return leaves them as they were.
  m_varCopies = std::move(copies);
  const int n = m_varCopies.lngRecordCount;
  spdProject->setRedraw(false);
  spdProject->setRows(n + 1);
  for (int i = 0; i < n; ++i) {
    const QStringList cells = orvelt::callno::browserCopyRow(m_varCopies, i, loans);
    // Cells shift one column to the right, because column 0 is the fixed one whose top cell shows
    // the number of copies, such as "[3]".
    for (int c = 0; c < cells.size(); ++c) spdProject->setTextMatrix(i + 1, c + 1, cells[c]);
  }
  spdProject->setTextMatrix(0, 0, QStringLiteral("[%1]").arg(n));
  if (n > 0) subAutoFitSpreadCols(spdProject, 1, 14);
  spdProject->setColHidden(17, true);
  spdProject->setRedraw(true);
}

void frmClsManAuthorModal::txtContent_F8() {
  // The character window exchanges its text through globals: the current text goes in before the
  // call, and whatever the global holds afterwards is put back in the box.
  g_strUniCharText = txtContent->text();
  g_intUniCharSelStart = 0;
  subShowUniChar(this);
  subSetGridEditorText(txtContent, g_strUniCharText);
  txtContent->setCursorPosition(0);
}

// Handles keys for txtContent before the box sees them. Returning true for Enter stops the key
// there; passed on, it could also trigger the default button and search twice. Selecting the text
// on focus waits for the event loop, because a mouse click that gives the focus would otherwise
// place the cursor afterwards and undo the selection.
bool frmClsManAuthorModal::eventFilter(QObject *watched, QEvent *event) {
  if (watched == txtContent) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_F8) {
        txtContent_F8();
        return true;
      }
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        cmdSearch_Click();
        return true;
      }
    } else if (event->type() == QEvent::FocusIn) {
      // Editing starts with the whole text selected.
      QTimer::singleShot(0, txtContent, &QLineEdit::selectAll);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmClsManAuthorModal::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  layoutGrids();
}

// Computes in twips and never lays out for less than the minimum size, so a smaller window cuts
// the grids off instead of squeezing them. At the minimum of 12045 by 7875 the list is 11705 wide
// and 7175 - 600 + 100 = 6675 high.
void frmClsManAuthorModal::layoutGrids() {
  if (isMinimized()) return;
  const int width = qMax(orvelt::ui::pixelsToTwips(this->width()), kMinWidth);
  const int height = qMax(orvelt::ui::pixelsToTwips(this->height()), kMinHeight);
  const int listWidth = width - 220 - 120;
  const int listHeight = height - 700;
  vsfClass->setGeometry(twipsRect(120, 600, listWidth, listHeight - 600 + 100));
  const QRect list = vsfClass->geometry();
  const int copies = twipsToPixels(kCopiesHeight);
  // QRect::bottom is the last row inside the rectangle, hence the + 1. The copies grid fills the
  // lowest 2400 twips of the list's area and the record grid the part above, less a gap of 100:
  // 4175 of 6675.
  spdProject->setGeometry(list.left(), list.bottom() + 1 - copies, list.width(), copies);
  vsfBM->setGeometry(list.left(), list.top(), list.width(),
                     qMax(0, list.height() - twipsToPixels(100) - copies));
  if (vsfBM->rows() > 1) vsfBM->autoSizeCols(3, 3);
  cmdExit->move(list.right() + 1 - cmdExit->width(), cmdExit->y());
}

namespace orvelt::callno {

void showAuthorBrowser(QWidget *parent, const QString &callNo, int searchMode,
                       const QString &text) {
  frmClsManAuthorModal browser(parent);
  // Set before Form_Load, which already copies it into the text box through cboSearch_Click.
  browser.m_strCallNo = callNo;
  browser.Form_Load();
  // Mode 0 and values beyond the list keep the call-number search, and text is then not used. For
  // a valid mode the text goes in last, because cboSearch_Click writes the strategy's own first
  // value into the box.
  if (searchMode > 0 && searchMode < browser.cboSearch->count()) {
    browser.cboSearch->setCurrentIndex(searchMode);
    browser.cboSearch_Click();
    subSetGridEditorText(browser.txtContent, text);
  }
  browser.exec();
}

}  // namespace orvelt::callno
