/*
 * Looks up a list of ISBNs on a list of web servers and writes the records found to a text file.
 * cmdOk_Click walks the ISBN rows and gives each to subSearchIsbn, which runs isbnSearchOne with
 * hooks that fetch pages, let events through and update both grids. The run stays inside the
 * button's click, so other handlers reach it only through shared state: m_running, m_closeAsked,
 * m_fetching and whether cmdStop is enabled. Edits to the servers reach m_arrWebSite and the
 * list's file through subSaveWebSite, when the grid loses focus or the window closes.
 */
#include "remote/frmnetsearch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/environment.h"
#include "common/messages.h"
#include "common/pagefetch.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/namedcontrol.h"
#include "marc/marctextfile.h"
#include "platform/gbk.h"
#include "platform/ui/ogrid.h"
#include "remote/open.h"
#include "remote/core/isbnsearch.h"

using orvelt::ui::OGrid;
using orvelt::ui::namedButton;
using orvelt::ui::EnterKey;
using namespace orvelt::remote;

namespace {

int g_requestTimeoutMs = 60000;

// spdAddr
constexpr int kAddrAsk = 1, kAddrName = 2, kAddrAddress = 3, kAddrState = 4, kAddrDelete = 5;
// spdList
constexpr int kIsbn = 1, kHit = 2, kSource = 3, kAdded = 4, kDone = 5, kOrder = 6;

const QString kTextFilter = QString::fromUtf8("文本文件(*.txt)|*.txt");

// The delete button of a server row.
QIcon deleteIcon() {
  QPixmap p(16, 16);
  // A new QPixmap has undefined contents, so it is cleared before the cross is drawn.
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(200, 30, 30), 2.5));
  painter.drawLine(QPointF(4, 4), QPointF(12, 12));
  painter.drawLine(QPointF(12, 4), QPointF(4, 12));
  return QIcon(p);
}

// The hourglass while one request waits.
class Hourglass {
 public:
  // Override cursors form a stack, so each one set must be restored once. Tying the pair to a
  // scope does that on every way out.
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The limit is shared by all windows of this class and read at each request, so a change counts
// from the next request on.
void frmNetSearch::setRequestTimeoutMs(int ms) {
  g_requestTimeoutMs = ms;
}

frmNetSearch::frmNetSearch(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmNetSearch"));
  setWindowTitle(u8("网络数据搜索"));
  orvelt::ui::mainWindowServices().addWindow(this);

  spdAddr = new OGrid(this);
  spdAddr->setObjectName(QStringLiteral("spdAddr"));
  spdAddr->setCols(6);
  // Row 0 holds the titles and the last row is a blank one for typing a new server. The servers
  // are thus rows 1 to rows() - 2, and their number is rows() - 2: three servers make five rows.
  // The loops and checks on this grid depend on that.
  spdAddr->setRows(2);
  spdAddr->setFixedRows(1);
  spdAddr->setFixedCols(1);
  const char *addrTitles[] = {"查询", "名称", "地址", "连接状态", "删除"};
  for (int c = 1; c <= 5; ++c) spdAddr->setTextMatrix(0, c, u8(addrTitles[c - 1]));
  spdAddr->setColCheckBox(kAddrAsk);
  spdAddr->setColCheckBox(kAddrState, false);
  spdAddr->setColPicture(kAddrDelete, deleteIcon());
  spdAddr->setEditable(true);
  spdAddr->setEditFilter([](int, int col) { return col == kAddrName || col == kAddrAddress; });
  // The file splits its lines at "|" and ends them at a line break.
  for (int c : {kAddrName, kAddrAddress})
    spdAddr->setColEditPattern(c, QStringLiteral("[^|\\r\\n]*"));
  spdAddr->setColWidth(kAddrAsk, 600);
  spdAddr->setColWidth(kAddrName, 2200);
  spdAddr->setColWidth(kAddrAddress, 4200);
  spdAddr->setColWidth(kAddrState, 1000);
  spdAddr->setColWidth(kAddrDelete, 600);
  spdAddr->setCornerSelectsAll(false);

  spdList = new OGrid(this);
  spdList->setObjectName(QStringLiteral("spdList"));
  spdList->setCols(7);
  // Unlike the server grid this one has no blank last row, so the number of ISBNs is rows() - 1.
  spdList->setRows(1);
  spdList->setFixedRows(1);
  spdList->setFixedCols(1);
  const char *listTitles[] = {"ISBN", "命中", "来源", "添加时间", "完成时间"};
  for (int c = 1; c <= 5; ++c) spdList->setTextMatrix(0, c, u8(listTitles[c - 1]));
  spdList->setColCheckBox(kHit, false);
  // Holds the number a row got when it was added, so a click on the corner can bring back that
  // order after sorting.
  spdList->setColHidden(kOrder, true);
  spdList->setColWidth(kIsbn, 2000);
  spdList->setColWidth(kHit, 600);
  spdList->setColWidth(kSource, 1800);
  spdList->setColWidth(kAdded, 2500);
  spdList->setColWidth(kDone, 2500);
  spdList->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  spdList->setCornerSelectsAll(false);

  // Stores the new button in the member passed by reference and also returns it, so creating and
  // placing it take one expression. The member is null until then, which is why the connections
  // come after the layout.
  auto button = [this](QPushButton *&b, const char *name, const char *caption) {
    b = namedButton(name, u8(caption), this, EnterKey::LeavesToDefault);
    return b;
  };
  txtISBN = new QLineEdit(this);
  txtISBN->setObjectName(QStringLiteral("txtISBN"));
  txtFileName = new QLineEdit(this);
  txtFileName->setObjectName(QStringLiteral("txtFileName"));
  for (int i = 0; i < 2; ++i) {
    optCode[i] = new QRadioButton(i == 0 ? QStringLiteral("GBK") : QStringLiteral("Unicode"), this);
    optCode[i]->setObjectName(QStringLiteral("optCode"));
    optCode[i]->setProperty("index", i);
  }
  // Radio buttons with the same parent exclude each other, so checking one clears the other.
  optCode[0]->setChecked(true);

  auto *isbnRow = new QHBoxLayout;
  isbnRow->addWidget(new QLabel(QStringLiteral("ISBN"), this));
  isbnRow->addWidget(txtISBN, 1);
  isbnRow->addWidget(button(cmdInsert, "cmdInsert", "添加"));
  isbnRow->addWidget(button(cmdDelete, "cmdDelete", "删除"));
  isbnRow->addWidget(button(cmdClear, "cmdClear", "清空"));
  isbnRow->addWidget(button(cmdImport, "cmdImport", "导入ISBN文本"));
  isbnRow->addWidget(button(cmdExport, "cmdExport", "导出未命中的记录"));
  auto *fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(u8("MARC文件"), this));
  fileRow->addWidget(txtFileName, 1);
  fileRow->addWidget(button(cmdBrowse, "cmdBrowse", "浏览..."));
  fileRow->addSpacing(12);
  fileRow->addWidget(new QLabel(u8("编码方式"), this));
  fileRow->addWidget(optCode[0]);
  fileRow->addWidget(optCode[1]);
  auto *runRow = new QHBoxLayout;
  runRow->addStretch();
  runRow->addWidget(button(cmdOk, "cmdOk", "开始"));
  runRow->addWidget(button(cmdStop, "cmdStop", "停止"));
  runRow->addWidget(button(cmdCancel, "cmdCancel", "取消"));
  auto *all = new QVBoxLayout(this);
  all->addWidget(spdAddr, 2);
  all->addWidget(spdList, 3);
  all->addLayout(isbnRow);
  all->addLayout(fileRow);
  all->addLayout(runRow);
  resize(640, 440);

  connect(cmdInsert, &QPushButton::clicked, this, &frmNetSearch::cmdInsert_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &frmNetSearch::cmdDelete_Click);
  connect(cmdClear, &QPushButton::clicked, this, &frmNetSearch::cmdClear_Click);
  connect(cmdImport, &QPushButton::clicked, this, &frmNetSearch::cmdImport_Click);
  connect(cmdExport, &QPushButton::clicked, this, &frmNetSearch::cmdExport_Click);
  connect(cmdBrowse, &QPushButton::clicked, this, &frmNetSearch::cmdBrowse_Click);
  connect(cmdOk, &QPushButton::clicked, this, &frmNetSearch::cmdOk_Click);
  connect(cmdStop, &QPushButton::clicked, this, &frmNetSearch::cmdStop_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmNetSearch::cmdCancel_Click);
  // Enter adds the box's text as typed, even empty; the box keeps it.
  connect(txtISBN, &QLineEdit::returnPressed, this, [this] { subAddIsbnRow(txtISBN->text()); });
  // Only enables the start button. A box emptied again is caught by cmdOk_Click, which returns
  // when there is no name.
  connect(txtFileName, &QLineEdit::textChanged, this, [this](const QString &text) {
    if (!m_running && !text.trimmed().isEmpty()) cmdOk->setEnabled(true);
  });
  // Cells of the row-number column are fixed too, so clicks below the title row are passed over.
  connect(spdList, &OGrid::fixedCellClicked, this, [this](int row, int col) {
    if (row == 0) spdList_HeaderClick(col);
  });
  connect(spdAddr, &OGrid::cellClicked, this, &frmNetSearch::spdAddr_Click);
  // The model counts without the fixed row and column, while spdAddr_Changed expects grid
  // positions. Model cell (0, 1) is grid cell (1, 2), the first server's name.
  connect(spdAddr->gridModel(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &from, const QModelIndex &to) {
            for (int r = from.row(); r <= to.row(); ++r)
              for (int c = from.column(); c <= to.column(); ++c)
                spdAddr_Changed(r + spdAddr->fixedRows(), c + spdAddr->fixedCols());
          });
  // Every loss of the grid's focus writes the list back, so a button
  // clicked works on the list as edited.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
    // A cell's editor is a child of the grid, so moving from a cell into its editor does not count
    // as leaving.
    auto inGrid = [this](QWidget *w) { return w && (w == spdAddr || spdAddr->isAncestorOf(w)); };
    if (inGrid(old) && !inGrid(now)) subSaveWebSite();
  });

  // Load.
  cmdOk->setEnabled(false);
  cmdStop->setEnabled(false);
  subLoadWebSite();
}

frmNetSearch::~frmNetSearch() {
  // The grid's children go after this: their focus changes must not reach it.
  disconnect(qApp, nullptr, this, nullptr);
}

// Inside the MDI area the frame around this widget is what has to be closed; standing alone, the
// widget is its own window.
QWidget *frmNetSearch::outerWindow() {
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) return sub;
  return this;
}

// ---------------------------------------------------------------------------
// The server list

void frmNetSearch::subNumberRows(OGrid *grid, int marked) {
  // Column 0 shows the position, or an arrow for the marked row. Row 0 is never touched, so
  // marking 0 marks nothing, and a later call without a mark puts the number back.
  for (int r = 1; r < grid->rows(); ++r)
    grid->setTextMatrix(r, 0, r == marked ? QStringLiteral("->") : QString::number(r));
}

void frmNetSearch::subLoadWebSite() {
  const QString path = strWebSiteIniPath();
  const QVector<typWebSite> sites = arrReadWebSites(path);
  spdAddr->setRedraw(false);
  // Two more than the servers, for the titles and the blank row. Sizing before filling also
  // matters to spdAddr_Changed: the filled rows are never the last one, so loading does not make
  // the grid grow.
  spdAddr->setRows(int(sites.size()) + 2);
  for (int k = 0; k < sites.size(); ++k) {
    spdAddr->setCellChecked(k + 1, kAddrAsk, sites[k].blnEnabled);
    spdAddr->setTextMatrix(k + 1, kAddrName, sites[k].strName);
    spdAddr->setTextMatrix(k + 1, kAddrAddress, sites[k].strAddress);
  }
  subNumberRows(spdAddr);
  spdAddr->setRedraw(true);
  // No entries until a server was read, as the search expects.
  m_arrWebSite = sites;
  // Gives the table one empty element after the servers, matching the blank row of the grid. Three
  // servers make four elements, and element k belongs to grid row k + 1.
  if (!m_arrWebSite.isEmpty()) m_arrWebSite.append(typWebSite());
  m_strSavedList.clear();
  for (const typWebSite &s : sites) m_strSavedList += strWebSiteLine(s) + QStringLiteral("\r\n");
  // A file not in the form the program writes is written at the first save.
  QFile f(path);
  // Compares the whole decoded file with the text a save would produce. A file that cannot be
  // opened counts as different, so the next save tries to write it.
  m_blnListClean = f.open(QIODevice::ReadOnly) && gbk::decode(f.readAll()) == m_strSavedList;
}

// Runs at every loss of focus and once at closing, so it must be cheap when nothing changed and
// must not repeat the same complaint.
void frmNetSearch::subSaveWebSite() {
  QVector<typWebSite> sites;
  QString text;
  for (int r = 1; r < spdAddr->rows() - 1; ++r) {
    typWebSite s;
    s.blnEnabled = spdAddr->cellChecked(r, kAddrAsk);
    s.strName = spdAddr->textMatrix(r, kAddrName);
    s.strAddress = spdAddr->textMatrix(r, kAddrAddress);
    sites.append(s);
    text += strWebSiteLine(s) + QStringLiteral("\r\n");
  }
  // The table follows the grid (entries kept, as the search holds them).
  if (!sites.isEmpty()) {
    // Keeps the empty element at the end. With no servers in the grid the table stays as it was,
    // which does not start a search because cmdOk_Click counts the grid's rows first.
    m_arrWebSite.resize(sites.size() + 1);
    for (int k = 0; k < sites.size(); ++k) {
      m_arrWebSite[k].blnEnabled = sites[k].blnEnabled;
      m_arrWebSite[k].strName = sites[k].strName;
      m_arrWebSite[k].strAddress = sites[k].strAddress;
    }
  }
  // Returns without touching the disk when the list equals what was last read or written.
  if (m_blnListClean && text == m_strSavedList) return;
  const QString path = strWebSiteIniPath();
  // One reserved character anywhere keeps the whole list from being written, since it would split
  // a line wrongly when read back. The table has already taken the edits by then.
  for (const typWebSite &s : sites) {
    const QChar bad = chWebSiteReserved(s.strName + s.strAddress);
    if (bad.isNull()) continue;
    const QString why = u8("E服务器名称和地址中不能有“|”或换行，服务器列表没有保存：") + s.strName;
    // The message is shown only when it differs from the last one; otherwise each further loss of
    // focus would bring it up again.
    if (why != m_strSaveError) intShowMsg(why);
    m_strSaveError = why;
    return;
  }
  QString error;
  if (!blnWriteWebSites(path, sites, &error)) {
    // Said once while it keeps failing so; the grid stays as edited.
    if (error != m_strSaveError) intShowMsg(u8("E") + error);
    m_strSaveError = error;
    return;
  }
  // After a good save the same failure counts as new and is shown again.
  m_strSaveError.clear();
  m_strSavedList = text;
  m_blnListClean = true;
}

void frmNetSearch::spdAddr_Click(int row, int col) {
  // The upper limit spares the blank last row, which must stay for new entries.
  if (col != kAddrDelete || row < 1 || row >= spdAddr->rows() - 1) return;
  spdAddr->removeItem(row);
  subNumberRows(spdAddr);
}

void frmNetSearch::spdAddr_Changed(int row, int col) {
  // Only text typed into the blank last row matters here, because it turns that row into a server
  // and a new blank one is needed.
  if (row != spdAddr->rows() - 1 || (col != kAddrName && col != kAddrAddress)) return;
  if (spdAddr->textMatrix(row, col).isEmpty()) return;
  // After the edit that wrote the cell has ended.
  QTimer::singleShot(0, this, [this, row] {
    // Name and address can both change before the delayed call runs. With five rows, the first
    // call for row 4 makes six; the second then finds that row 4 is no longer last and adds
    // nothing.
    if (row != spdAddr->rows() - 1) return;
    spdAddr->setRedraw(false);
    spdAddr->setRows(spdAddr->rows() + 1);
    subNumberRows(spdAddr);
    spdAddr->setRedraw(true);
  });
}

// ---------------------------------------------------------------------------
// The ISBN list

QString frmNetSearch::strServerTime() const {
  // Puts a space after the tenth character, so a text shaped yyyy-mm-ddhh:mm:ss would read
  // yyyy-mm-dd hh:mm:ss. An empty value stays empty instead of becoming a lone space.
  const QString t = varGetSysValue(9).toString();
  return t.isEmpty() ? t : t.left(10) + u' ' + t.mid(10);
}

void frmNetSearch::subAddIsbnRow(const QString &isbn) {
  // Row 0 is the title row, so the old row count is the new row's index: with two ISBNs rows() is
  // 3 and the new one goes to row 3. The same ISBN may be added more than once.
  const int row = spdList->rows();
  spdList->setRows(row + 1);
  spdList->setTextMatrix(row, 0, QString::number(row));
  spdList->setTextMatrix(row, kIsbn, isbn);
  spdList->setTextMatrix(row, kAdded, strServerTime());
  spdList->setTextMatrix(row, kOrder, QString::number(row));
  spdList->setCurrentCell(row, kIsbn);
  // The model leaves out the fixed row and column, so grid row 3 is model row 2.
  spdList->scrollTo(spdList->model()->index(row - 1, kIsbn - 1));
}

void frmNetSearch::cmdInsert_Click() {
  // Blank text is refused here, but the trimming is only for the test: the text is added as typed.
  if (txtISBN->text().trimmed().isEmpty()) return;
  subAddIsbnRow(txtISBN->text());
  txtISBN->clear();
}

void frmNetSearch::cmdDelete_Click() {
  QList<int> rows = spdList->selectedRows();
  // Removes from the bottom up, because each removal shifts the rows below it. With rows 2 and 5
  // selected, taking out 2 first would turn 5 into 4.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  for (int r : rows)
    if (r >= 1 && r < spdList->rows()) spdList->removeItem(r);
  subNumberRows(spdList);
}

void frmNetSearch::cmdClear_Click() {
  spdList->setRows(1);
}

void frmNetSearch::cmdImport_Click() {
  orvelt::ui::FileDialogRequest r;
  r.filter = kTextFilter;
  const QString name = orvelt::ui::runFileDialog(this, r).fileName;
  if (name.isEmpty()) return;
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) {
    intShowMsg(u8("E无法读取ISBN文本文件%1：%2").arg(name, f.errorString()));
    return;
  }
  const QString text = gbk::decode(f.readAll());
  f.close();
  QPointer<frmNetSearch> self(this);
  // The pieces are views into text, which therefore has to outlive the loop. Splitting at the line
  // feed leaves a carriage return at the end of Windows lines, and the trimming removes it.
  for (QStringView line : QStringView(text).split(u'\n')) {
    const QString isbn = line.trimmed().toString();
    if (isbn.isEmpty()) continue;
    subAddIsbnRow(isbn);
    // Keeps the window painting during a long import, but also lets the user close it; self
    // becomes null if the window was destroyed.
    QApplication::processEvents();
    if (!self) return;
  }
}

void frmNetSearch::cmdExport_Click() {
  orvelt::ui::FileDialogRequest r;
  r.title = u8("保存ISBN");
  r.filter = kTextFilter;
  r.save = true;
  r.defaultSuffix = QStringLiteral("txt");
  r.confirmOverwrite = false;
  const QString name = orvelt::ui::runFileDialog(this, r).fileName;
  if (name.isEmpty()) return;
  QString error;
  {
    // The inner block ends the wait cursor before any message is shown.
    Hourglass wait;
    orvelt::marc::MarcTextFile out(name, false);
    // ok carries the first failure through: later rows are skipped and close is not called. Rows
    // not searched yet have an empty hit cell and are exported along with those marked 0.
    bool ok = out.open();
    for (int row = 1; ok && row < spdList->rows(); ++row)
      if (spdList->textMatrix(row, kHit) != QLatin1String("1"))
        ok = out.writeLine(spdList->textMatrix(row, kIsbn));
    ok = ok && out.close();
    if (!ok) error = out.errorString();
  }
  if (!error.isEmpty()) intShowMsg(u8("E导出未命中的ISBN失败，文件没有改变：") + error);
}

void frmNetSearch::cmdBrowse_Click() {
  orvelt::ui::FileDialogRequest r;
  r.filter = u8("文本文件 (*.txt)|*.txt");
  // Asked as a save dialog because the file is one to write to and need not exist yet. Setting its
  // name in the box also enables the start button through textChanged.
  r.save = true;
  r.confirmOverwrite = false;
  const QString name = orvelt::ui::runFileDialog(this, r).fileName;
  if (!name.isEmpty()) txtFileName->setText(name);
}

void frmNetSearch::spdList_HeaderClick(int col) {
  if (col < 0 || col > kDone) return;
  // Read before the loop below strips the arrows, as the old arrow decides the new direction.
  const QString clicked = spdList->textMatrix(0, col);
  for (int c = 1; c <= kDone; ++c) {
    const QString t = spdList->textMatrix(0, c);
    if (t.startsWith(u'↑') || t.startsWith(u'↓')) spdList->setTextMatrix(0, c, t.mid(1));
  }
  if (col == 0) {
    // A click on the corner goes back to the order in which the ISBNs were added, and no title
    // gets an arrow.
    spdList->sort(kOrder, Qt::AscendingOrder);
  } else {
    // Only an up arrow turns the sort to descending. A title with a down arrow or none is sorted
    // ascending, so repeated clicks alternate.
    const bool wasUp = clicked.startsWith(u'↑');
    spdList->setTextMatrix(0, col, QString(wasUp ? u'↓' : u'↑') + spdList->textMatrix(0, col));
    spdList->sort(col, wasUp ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  // The numbers in column 0 are positions, so they are written anew after the rows moved; kOrder
  // keeps its values.
  subNumberRows(spdList);
  spdList->clearSelection();
}

// ---------------------------------------------------------------------------
// The run

void frmNetSearch::subSetRunButtons(bool running) {
  for (QPushButton *b : {cmdInsert, cmdDelete, cmdClear, cmdImport, cmdExport, cmdCancel})
    b->setEnabled(!running);
  cmdOk->setEnabled(!running && !txtFileName->text().trimmed().isEmpty());
  // More than a display: the loop in cmdOk_Click takes a disabled stop button as the request to
  // stop.
  cmdStop->setEnabled(running);
}

// Interrupts nothing by itself. The loop sees the disabled button before its next row, so the ISBN
// in progress is still finished. The start button may be enabled again meanwhile, but cmdOk_Click
// returns while m_running is set.
void frmNetSearch::cmdStop_Click() {
  subSetRunButtons(false);
}

void frmNetSearch::cmdOk_Click() {
  if (m_running) return;
  txtFileName->setText(txtFileName->text().trimmed());
  if (txtFileName->text().isEmpty()) return;
  if (!orvelt::scramblerKey()) {
    intShowMsg(u8("E程序目录的CFG/scrambler.ini中没有可用的加扰参数，无法发送ISBN。"));
    return;
  }
  QPointer<frmNetSearch> self(this);
  m_running = true;
  subSetRunButtons(true);
  // Gives servers dropped in an earlier run another chance.
  for (typWebSite &s : m_arrWebSite) {
    s.blnActive = true;
    s.intFailures = 0;
  }
  if (spdAddr->rows() - 2 > 0) {
    // Fixed at the start: an ISBN added with Enter during the run is not searched until the next
    // one.
    const int n = spdList->rows() - 1;
    for (int row = 1; row <= n; ++row) {
      QApplication::processEvents();
      // The window may have been destroyed while events were handled, after which no member may be
      // touched.
      if (!self) return;
      if (!cmdStop->isEnabled() || m_closeAsked) break;
      // Once Stop has enabled the list buttons, or through other events, rows can vanish during
      // the run.
      if (row >= spdList->rows()) break;
      subSearchIsbn(row);
      if (!self) return;
    }
  }
  // Must be cleared before the close below, since closeEvent refuses while it is set.
  m_running = false;
  subSetRunButtons(false);
  if (m_closeAsked) {
    // Delayed so that this click handler has returned before the window closes.
    QTimer::singleShot(0, this, [this] { outerWindow()->close(); });
    return;
  }
  // The servers dropped for the run, said with why.
  QStringList dropped;
  // A server the user left unticked is not reported, only one that was enabled and lost its active
  // mark.
  for (const typWebSite &s : std::as_const(m_arrWebSite))
    if (s.blnEnabled && !s.blnActive)
      dropped << (s.strFailure.isEmpty() ? s.strName : s.strName + u8("（") + s.strFailure + u8("）"));
  if (!dropped.isEmpty())
    intShowMsg(u8("W以下网站连续3个ISBN没有应答，本次检索不再查询：\r\n") + dropped.join(u"\r\n"));
}

void frmNetSearch::subSearchIsbn(int row) {
  if (spdAddr->rows() - 2 <= 0) {
    cmdStop_Click();
    return;
  }
  subNumberRows(spdList, row);
  spdList->setCurrentCell(row, kIsbn);
  spdList->scrollTo(spdList->model()->index(row - 1, kIsbn - 1));

  IsbnSearchHooks hooks;
  // Answering false tells the search not to go on: either the window is to close, or events have
  // led here while a fetch is still waiting.
  hooks.yield = [this] {
    QApplication::processEvents();
    return !m_closeAsked && !m_fetching;
  };
  // Reads the cell when asked, so an edit counts and a row that has gone gives an empty text.
  hooks.isbn = [this, row] {
    return row < spdList->rows() ? spdList->textMatrix(row, kIsbn) : QString();
  };
  // Sites count from 0 and grid rows from 1. A negative site means no server is being asked: -1
  // marks row 0, which shows no arrow. Each call with a site pushes a cursor, so it needs a
  // negative call after it to pop that cursor.
  hooks.asking = [this](int site) {
    subNumberRows(spdAddr, site + 1);
    if (site >= 0)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  hooks.get = [this](const QString &url) {
    orvelt::FetchRequest request;
    request.address = url;
    request.timeoutMs = g_requestTimeoutMs;
    // Set around the fetch alone, so that the yield hook can tell when one is still waiting.
    m_fetching = true;
    const orvelt::FetchResult r = orvelt::fetch(request);
    m_fetching = false;
    return r.ok ? IsbnFetch{r.text, QString()}
                : IsbnFetch{QString(), orvelt::strFetchFailureText(r)};
  };
  hooks.connection = [this](int site, bool answered) {
    // The server's row may have been deleted meanwhile, and the blank row must not get a state.
    // With five rows, site 2 goes to row 3 and site 3 is ignored.
    if (site + 1 < spdAddr->rows() - 1) spdAddr->setCellChecked(site + 1, kAddrState, answered);
  };
  const IsbnSearchResult result = isbnSearchOne(m_arrWebSite, hooks);
  // Events ran during the search, so the row is checked again before it is written to.
  if (row >= spdList->rows()) return;
  subNumberRows(spdList);
  // The hit, source and time cells stay as they were for a search that was ended.
  if (result.ended) return;
  bool hit = result.site >= 0;
  // A record that could not be written counts as a miss and stops the run, so its ISBN still
  // appears in the export of those not found.
  if (hit && !blnWriteRecord(result.record)) {
    hit = false;
    cmdStop_Click();
  }
  spdList->setTextMatrix(row, kHit, hit ? QStringLiteral("1") : QStringLiteral("0"));
  spdList->setTextMatrix(row, kSource, hit ? m_arrWebSite[result.site].strName : QString());
  spdList->setTextMatrix(row, kDone, hit ? strServerTime() : QString());
}

bool frmNetSearch::blnWriteRecord(const QString &record) {
  // The name and the encoding as they are now, for each record.
  const QString name = txtFileName->text().trimmed();
  const bool unicode = optCode[1]->isChecked();
  const QString line = strIsbnRecordLine(record, unicode, orvelt::settings().integer("EditMode"));
  orvelt::marc::MarcTextFile out(name, unicode);
  // Each step runs only if the one before it worked, and closing counts as part of the write.
  // Opening and closing for every record lets a change of name or encoding take effect in the
  // middle of a run.
  if (out.open() && out.writeLine(line) && out.close()) return true;
  intShowMsg(u8("E检索到的记录没有写入MARC文件，检索停止：") + out.errorString());
  return false;
}

// ---------------------------------------------------------------------------
// Closing

void frmNetSearch::cmdCancel_Click() {
  if (m_running) return;
  outerWindow()->close();
}

void frmNetSearch::closeEvent(QCloseEvent *event) {
  // A run waits inside this window's click: it ends first, then closes.
  if (m_running) {
    // Works faster than Stop alone, because the yield hook checks it within an ISBN as well.
    // cmdOk_Click closes the window once the run has unwound.
    m_closeAsked = true;
    cmdStop_Click();
    event->ignore();
    return;
  }
  if (!m_unloaded) {
    m_unloaded = true;
    // Catches edits made while the focus was still in the grid. The window closes even if this
    // save fails.
    subSaveWebSite();
  }
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------

namespace orvelt::remote {

frmNetSearch *showNetSearch() {
  // Becomes null by itself when the window is destroyed, so no stale pointer is kept between
  // calls.
  static QPointer<frmNetSearch> open;
  return ui::openOneChild(
      open,
      [](frmNetSearch *w) {
        QMdiSubWindow *sub = ui::addChildWindow(w, ui::kFixedChildFrame);
        // Without a frame from the MDI area the window is shown on its own. Its size is fixed
        // after the show, when the layout has settled it, and centring comes last because it needs
        // that size.
        if (!sub) {
          w->show();
          w->setFixedSize(w->size());
          subCenterForm(w);
          return;
        }
        ui::fitChildToArea(sub);
        ui::showFixedChild(sub);
      },
      ui::subRestoreAndBringForward);
}

}  // namespace orvelt::remote
