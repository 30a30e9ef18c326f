/*
 * Leads the operator from a vendor to one of its import formats, on to a file, a preview of its
 * rows and the import run. Choosing a vendor loads its formats, and choosing a format fills
 * m_format, which decides how a file is opened into m_source. While a source is being previewed
 * the selection frame is locked; cancelling or a finished run closes the source and starts over.
 * closeWindow sets m_closing, which is tested after calls that may have closed the window, before
 * the form is touched again.
 */
#include "acquisition/frmasordautoin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <memory>

#include "acquisition/core/acqbasedata.h"
#include "acquisition/frmautoinimple.h"
#include "acquisition/frmnewvendor.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/progress.h"
#include "common/ui/textinput.h"
#include "platform/ui/ogrid.h"

namespace acq = orvelt::acquisition;
using orvelt::ui::OGrid;
using orvelt::ui::namedButton;

namespace orvelt::acquisition {
// An editor is installed by assigning through the returned reference; until then the opener does
// nothing, so the buttons can call it without a test. The last argument is 0 for a new format and
// 1 for changing the named one.
FormatEditorOpener &formatEditorOpener() {
  static FormatEditorOpener opener = [](QWidget *, const QString &, const QString &, int) {};
  return opener;
}
}  // namespace orvelt::acquisition

namespace {

constexpr int kGridCols = 9;

}  // namespace

frmAsordAutoIn::frmAsordAutoIn(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmAsordAutoIn"));
  setWindowTitle(u8("征订数据转入"));
  auto named = [](QWidget *w, const char *name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  fraSelete = new QGroupBox(u8("检索定位"), this);
  cboPubl = new QComboBox(fraSelete);
  named(cboPubl, "cboPubl");
  cmdNewPubl = new QPushButton(u8("新增书商..."), fraSelete);
  named(cmdNewPubl, "cmdNewPubl");
  cboDataType = new QComboBox(fraSelete);
  named(cboDataType, "cboDataType");
  cmdPrevSel = new QPushButton(u8("源文件选择"), fraSelete);
  named(cmdPrevSel, "cmdPrevSel");
  cmdPrevSel->setToolTip(u8("选择外部征订文件"));
  txtFileName = new QLineEdit(fraSelete);
  named(txtFileName, "txtFileName");
  chkColNameHeader = new QCheckBox(u8("首行为列名"), fraSelete);
  named(chkColNameHeader, "chkColNameHeader");
  chkColNameHeader->setToolTip(u8("文本文件的第一行是列名，不转入"));
  auto *sel = new QGridLayout(fraSelete);
  auto label = [this](const char *text, QWidget *buddy) {
    auto *l = new QLabel(u8(text), this);
    l->setBuddy(buddy);
    return l;
  };
  sel->addWidget(label("书    商:", cboPubl), 0, 0);
  sel->addWidget(cboPubl, 0, 1);
  sel->addWidget(cmdNewPubl, 0, 4);
  sel->addWidget(label("转换格式名:", cboDataType), 0, 2);
  sel->addWidget(cboDataType, 0, 3);
  sel->addWidget(label("选择的文件：", txtFileName), 1, 0);
  sel->addWidget(txtFileName, 1, 1, 1, 2);
  sel->addWidget(cmdPrevSel, 1, 3);
  sel->addWidget(chkColNameHeader, 2, 1);
  sel->setColumnStretch(1, 1);
  sel->setColumnStretch(3, 1);

  fraTransDetl = new QGroupBox(u8("转换格式明细"), this);
  txtExtDataType = new QLineEdit(fraTransDetl);
  named(txtExtDataType, "txtExtDataType");
  txtExtDataType->setReadOnly(true);
  lblMarcType = new QLabel(fraTransDetl);
  named(lblMarcType, "lblMarcType");
  spdMarcTrans = new OGrid(fraTransDetl);
  named(spdMarcTrans, "spdMarcTrans");
  spdMarcTrans->setFixedRows(1);
  spdMarcTrans->setFixedCols(0);
  spdMarcTrans->setCols(kGridCols);
  spdMarcTrans->setRows(1);
  spdMarcTrans->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const QStringList titles = acq::listGridTitles(false);
  for (int c = 0; c < kGridCols; ++c) spdMarcTrans->setTextMatrix(0, c, titles[c]);
  auto *det = new QGridLayout(fraTransDetl);
  det->addWidget(label("外部数据格式", txtExtDataType), 0, 0);
  det->addWidget(txtExtDataType, 0, 1);
  det->addWidget(new QLabel(u8("内部格式"), this), 0, 2);
  det->addWidget(lblMarcType, 0, 3);
  det->addWidget(spdMarcTrans, 1, 0, 1, 4);
  det->setColumnStretch(1, 1);
  det->setColumnStretch(3, 1);

  fraPrevAutoIn = new QGroupBox(u8("预转入信息"), this);
  txtMarc = new QPlainTextEdit(fraPrevAutoIn);
  named(txtMarc, "txtMarc");
  txtMarc->setReadOnly(true);
  txtIndex = new QLineEdit(fraPrevAutoIn);
  named(txtIndex, "txtIndex");
  txtIndex->setMaximumWidth(80);
  cmdFirst = new QPushButton(u8("|<"), fraPrevAutoIn);
  cmdPrev = new QPushButton(u8("<"), fraPrevAutoIn);
  cmdNext = new QPushButton(u8(">"), fraPrevAutoIn);
  cmdLast = new QPushButton(u8(">|"), fraPrevAutoIn);
  named(cmdFirst, "cmdFirst");
  named(cmdPrev, "cmdPrev");
  named(cmdNext, "cmdNext");
  named(cmdLast, "cmdLast");
  lblCount = new QLabel(fraPrevAutoIn);
  named(lblCount, "lblCount");
  auto *nav = new QHBoxLayout;
  nav->addWidget(label("记录:", txtIndex));
  nav->addWidget(txtIndex);
  for (QPushButton *b : {cmdFirst, cmdPrev, cmdNext, cmdLast}) nav->addWidget(b);
  nav->addStretch(1);
  nav->addWidget(lblCount);
  auto *prev = new QVBoxLayout(fraPrevAutoIn);
  prev->addWidget(txtMarc, 1);
  prev->addLayout(nav);

  chkAsordno = new QCheckBox(u8("忽略征订号重复"), this);
  named(chkAsordno, "chkAsordno");
  cmdNew = namedButton("cmdNew", u8("新增转换格式"), this);
  cmdDelete = namedButton("cmdDelete", u8("删除转换格式"), this);
  cmdModi = namedButton("cmdModi", u8("修改转换格式"), this);
  cmdOK = namedButton("cmdOK", u8("确认转入"), this);
  cmdCancel = namedButton("cmdCancel", u8("转入取消"), this);
  cmdExit = namedButton("cmdExit", u8("退出(&Q)"), this);
  cmdSetTransFormat = namedButton("cmdSetTransFormat", u8("设定转换格式(&S)"), this);
  cmdSetTransFormat->setVisible(false);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(chkAsordno);
  buttons->addStretch(1);
  for (QPushButton *b : {cmdNew, cmdDelete, cmdModi, cmdOK, cmdCancel, cmdExit}) buttons->addWidget(b);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(fraSelete);
  layout->addWidget(fraTransDetl, 1);
  layout->addWidget(fraPrevAutoIn, 1);
  layout->addLayout(buttons);
  setMinimumSize(600, 400);
  resize(760, 520);

  // Picking a vendor loads its format names and the first format in one go; an index of -1 empties
  // the format box, whose own handler then clears the format.
  connect(cboPubl, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (m_closing) return;
    if (i < 0) {
      cboDataType->clear();
      cboDataType->setEnabled(false);
      return;
    }
    cboDataType->setEnabled(true);
    intGetDataType(vendorCode());
  });
  connect(cboDataType, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (m_closing) return;
    if (i < 0) {
      clearFormat();
      return;
    }
    intGetTransDetail(vendorCode(), cboDataType->currentText());
  });
  connect(cmdPrevSel, &QPushButton::clicked, this, [this] { cmdPrevSel_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  connect(cmdNewPubl, &QPushButton::clicked, this, [this] { cmdNewPubl_Click(); });
  connect(cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(cmdModi, &QPushButton::clicked, this, [this] { cmdModi_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdFirst, &QPushButton::clicked, this, [this] { subShowExtInfo(0); });
  connect(cmdPrev, &QPushButton::clicked, this, [this] { subShowExtInfo(1); });
  connect(cmdNext, &QPushButton::clicked, this, [this] { subShowExtInfo(2); });
  connect(cmdLast, &QPushButton::clicked, this, [this] { subShowExtInfo(3); });
  txtFileName->installEventFilter(this);
  orvelt::ui::installKeyFilter(txtIndex, [](QLineEdit *, int key) {
    return (key >= '0' && key <= '9') || key == '.' || key == 8 || key == 13 ? key : 0;
  });
  connect(txtIndex, &QLineEdit::returnPressed, this, [this] { txtIndex_Enter(); });
  // Has to follow the connections: it selects the first vendor, and the handler above does the
  // loading.
  intInitForm();
}

frmAsordAutoIn::~frmAsordAutoIn() = default;

// The box's index doubles as the row in g_arrVendor, so the box must be refilled through
// intInitForm whenever that table changes. Column 0 holds the code, column 1 the name shown.
QString frmAsordAutoIn::vendorCode() const {
  const int i = cboPubl->currentIndex();
  return i < 0 ? QString() : g_arrVendor.text(0, i);
}

// A second call does nothing. The flag is set before anything is closed, so signals that arrive
// during the closing find it set. Inside an MDI area the surrounding sub-window is closed, which
// passes the close on to this form and its closeEvent.
void frmAsordAutoIn::closeWindow() {
  if (m_closing) return;
  m_closing = true;
  m_source.close();
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
    sub->close();
  else
    close();
}

int frmAsordAutoIn::intInitForm() {
  subSetEditFont(txtMarc);
  fraTransDetl->setVisible(true);
  fraPrevAutoIn->setVisible(false);
  spdMarcTrans->setRows(1);
  spdMarcTrans->setColHidden(7, true);
  spdMarcTrans->setColHidden(8, true);
  fraSelete->setEnabled(true);
  cmdOK->setEnabled(false);
  cmdCancel->setEnabled(false);
  cmdPrevSel->setEnabled(false);
  txtFileName->setEnabled(false);
  {
    // Qt selects the first item added to an empty box by itself, so the filling is kept silent and
    // the index put back to -1. The selection of row 0 at the end is then a real change, and its
    // signal loads the formats.
    const QSignalBlocker block(cboPubl);
    cboPubl->clear();
    for (int i = 0; i < g_arrVendor.lngRecordCount; ++i) cboPubl->addItem(g_arrVendor.text(1, i));
    cboPubl->setCurrentIndex(-1);
  }
  cboDataType->clear();
  cboDataType->setEnabled(false);
  // Called outright because clearing a box that is already empty sends no signal.
  clearFormat();
  if (cboPubl->count() > 0) cboPubl->setCurrentIndex(0);
  return 0;
}

void frmAsordAutoIn::clearFormat() {
  m_format = acq::ImportFormat();
  spdMarcTrans->setRows(1);
  txtExtDataType->clear();
  lblMarcType->clear();
  cmdPrevSel->setEnabled(false);
  txtFileName->setEnabled(false);
  chkColNameHeader->setEnabled(false);
}

// A check mark left from a text format has no effect once a table-file format has disabled the
// box.
bool frmAsordAutoIn::colNameHeader() const {
  return chkColNameHeader->isEnabled() && chkColNameHeader->isChecked();
}

// The run lets the message loop work between rows, so a close can arrive while it still reads
// m_source and m_format; it is refused until the run is over.
void frmAsordAutoIn::closeEvent(QCloseEvent *event) {
  if (m_running) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

int frmAsordAutoIn::intGetDataType(const QString &strPublCode) {
  typSelectResult names;
  if (acq::intQueryDataTypes(strPublCode, names) < 0) {
    LIB_ReportError();
    closeWindow();
    return 0;
  }
  // Without the blocker the first item added would already load its format, before the list is
  // complete; the call at the end loads it once.
  const QSignalBlocker block(cboDataType);
  cboDataType->clear();
  for (int i = 0; i < names.lngRecordCount; ++i) cboDataType->addItem(names.text(0, i));
  if (cboDataType->count() == 0) {
    cboDataType->setEnabled(false);
    clearFormat();
    return 0;
  }
  cboDataType->setEnabled(true);
  cboDataType->setCurrentIndex(0);
  intGetTransDetail(strPublCode, cboDataType->currentText());
  return 0;
}

int frmAsordAutoIn::intGetTransDetail(const QString &strPublCode, const QString &strDataType) {
  // Loaded into a local format first, so a failed load does not leave m_format half filled.
  acq::ImportFormat f;
  if (acq::intLoadImportFormat(strPublCode, strDataType, f) < 0) {
    LIB_ReportError();
    closeWindow();
    return -1;
  }
  m_format = std::move(f);
  const auto rows = acq::listGridRows(m_format.m_varTransDetail);
  spdMarcTrans->setRedraw(false);
  spdMarcTrans->setRows(1 + int(rows.size()));
  // Row 0 of the grid holds the titles, so the format's row r is shown in row r + 1. Column 4
  // shows a mark for a checked row in place of its cell text.
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < kGridCols; ++c)
      spdMarcTrans->setTextMatrix(r + 1, c,
                                  c == 4 ? (rows[r].checked == 1 ? u8("√") : QString())
                                         : rows[r].cells[c]);
  spdMarcTrans->setRedraw(true);
  txtExtDataType->setText(acq::strExtKindText(m_format.m_intExtDataType));
  lblMarcType->setText(m_format.m_strMarcType == u"U"   ? QStringLiteral("US Marc")
                       : m_format.m_strMarcType == u"C" ? QStringLiteral("CN Marc")
                                                        : QString());
  // A format another workstation emptied meanwhile gives nothing to open.
  const bool usable = m_format.rowCount() > 0;
  cmdPrevSel->setEnabled(usable);
  txtFileName->setEnabled(usable);
  // Only the text kinds, 0 and 1, can have a first line of column names to skip.
  chkColNameHeader->setEnabled(usable && m_format.m_intExtDataType != 2);
  return 0;
}

void frmAsordAutoIn::cmdPrevSel_Click() {
  orvelt::ui::FileDialogRequest req;
  req.title = u8("外部数据文件选择");
  switch (m_format.m_intExtDataType) {
    case 0: req.filter = u8("定长文本(*.txt)|*.txt"); break;
    case 1: req.filter = u8("非定长文本(*.txt)|*.txt"); break;
    default: req.filter = u8("DBF/Access/Excel(*.*)|*.*"); break;
  }
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, req);
  if (a.fileName.isEmpty()) return;
  const QString full = QFileInfo(a.fileName).absoluteFilePath();
  if (acq::openExtDB(full, QFileInfo(full).fileName(), m_format.m_intExtDataType,
                     m_format.m_varTransDetail, m_source, colNameHeader()) != 0)
    return;
  txtFileName->setText(full);
  // Recorded as already handled, so that losing the focus does not open the same file a second
  // time.
  m_lastTyped = full;
  sourceOpened();
}

void frmAsordAutoIn::txtFileName_Enter() {
  const QString typed = txtFileName->text().trimmed();
  if (typed.isEmpty() || !txtFileName->isEnabled() || !fraSelete->isEnabled()) return;
  // Leaving the box afterwards does not ask about the same text again.
  m_lastTyped = txtFileName->text();
  // An absolute name, or one relative to the working folder.
  const QFileInfo info(QDir::current(), typed);
  // A folder's name is refused like a missing file. The text counts as tried by now: leaving the
  // box stays quiet, while Enter tries again.
  if (!info.isFile()) {
    intShowMsg(u8("文件不存在!"));
    return;
  }
  const QString full = info.absoluteFilePath();
  if (acq::openExtDB(full, info.fileName(), m_format.m_intExtDataType, m_format.m_varTransDetail,
                     m_source, colNameHeader()) != 0)
    return;
  sourceOpened();
}

// The first row is shown before the import is offered, since a source that cannot be previewed
// closes the window. Locking the selection frame keeps m_format the one the source was opened
// with.
void frmAsordAutoIn::sourceOpened() {
  subShowExtInfo(0);
  if (m_closing) return;
  fraSelete->setEnabled(false);
  cmdOK->setEnabled(true);
  cmdCancel->setEnabled(true);
}

bool frmAsordAutoIn::eventFilter(QObject *watched, QEvent *event) {
  if (watched == txtFileName) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        txtFileName_Enter();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving the box opens what was typed, once.
      if (txtFileName->text() != m_lastTyped) txtFileName_Enter();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Counts from 1, where the source's position counts from 0; 0 means no current row.
int frmAsordAutoIn::currentRow() const {
  if (!m_source.rstAsord || m_source.rstAsord->isBOF() || m_source.rstAsord->isEOF()) return 0;
  return m_source.rstAsord->position() + 1;
}

// The detailed reason goes to the log, while the user sees the general conversion message. The
// source and the window are closed here, so a caller holding a reference into m_source must return
// at once.
void frmAsordAutoIn::previewFailed(const QString &why) {
  m_source.close();
  LIB_WriteLogFile(QString(), u8("征订数据转入|") + why);
  intShowMsg(u8(acq::kConvertErrorText));
  closeWindow();
}

// Modes 0 to 3 go to the first, previous, next and last row; another mode goes to row iIndex,
// counted from 1. The row reached is then checked, built and shown; a move out of the rows, a
// missing column or a record that cannot be built ends in previewFailed.
void frmAsordAutoIn::subShowExtInfo(int iCallMode, int iIndex) {
  if (!m_source.rstAsord) return;
  auto &rs = *m_source.rstAsord;
  fraPrevAutoIn->setVisible(true);
  fraTransDetl->setVisible(false);
  const int count = rs.RecordCount();
  lblCount->setText(u8("共") + QString::number(count));
  const int current = currentRow();
  switch (iCallMode) {
    case 0: rs.MoveFirst(); txtIndex->setText(QStringLiteral("1")); break;
    case 1: rs.MovePrevious(); txtIndex->setText(QString::number(current - 1)); break;
    case 2: rs.MoveNext(); txtIndex->setText(QString::number(current + 1)); break;
    case 3: rs.MoveLast(); txtIndex->setText(QString::number(count)); break;
    // The move is relative: for row 5 the source goes to the first row and then 4 further.
    default: rs.MoveFirst(); rs.Move(iIndex - 1); break;
  }
  if (rs.isBOF() || rs.isEOF()) {
    previewFailed(count == 0 ? u8("源文件没有记录") : u8("移出了记录范围"));
    return;
  }
  const QString missing = acq::strMissingColumn(m_format, rs);
  if (!missing.isEmpty()) {
    previewFailed(u8("源文件没有字段") + missing);
    return;
  }
  typMarcRecord r;
  if (acq::intBuildPreviewRecord(m_format, rs, r) != 0) {
    previewFailed(u8("第%1条不能生成记录").arg(currentRow()));
    return;
  }
  txtMarc->setPlainText(acq::strPreviewText(r));
  const int at = rs.position();
  // The position counts from 0: with 3 rows, position 2 turns Next off and position 0 turns
  // Previous off. The two buttons thus cannot step out of the rows, which would close the window.
  cmdNext->setEnabled(at + 1 < count);
  cmdPrev->setEnabled(at > 0);
  cmdFirst->setEnabled(true);
  cmdLast->setEnabled(true);
}

void frmAsordAutoIn::txtIndex_Enter() {
  if (!m_source.rstAsord) return;
  const int count = m_source.rstAsord->RecordCount();
  // An empty or unreadable text reads as 0 and becomes 1; with 10 rows, 12 becomes 10.
  const double v = txtIndex->text().toDouble();
  if (v != 0 && v > count)
    txtIndex->setText(QString::number(count));
  else if (v == 0)
    txtIndex->setText(QStringLiteral("1"));
  subShowExtInfo(4, int(txtIndex->text().toDouble()));
}

void frmAsordAutoIn::cmdOK_Click() {
  if (!m_source.rstAsord) return;
  // openExtDB leaves a source above the limit open, so the limit has to be enforced here.
  if (m_source.rstAsord->RecordCount() > acq::kMaxSourceRows) {
    intShowMsg(u8(acq::kTooManyRowsText));
    return;
  }
  if (!blnCheckRight(QStringLiteral("1017"))) return;
  // Put down first, so that a confirmation from an earlier run cannot start this one when the
  // dialog is cancelled.
  g_blnAutoInParamsOK = false;
  {
    frmAutoInImple dlg(&m_params, this);
    dlg.iLoadForm = 0;
    dlg.m_strDocType.clear();
    dlg.exec();
  }
  if (!g_blnAutoInParamsOK) return;
  // These two come from this form, not from the dialog, and are set after it for the run about to
  // start.
  m_params.uniqueAsordNo = chkAsordno->isChecked();
  m_params.fileNameShown = txtFileName->text();

  auto bar = std::make_unique<clsProgressBar>();
  bar->setMax(float(m_source.rstAsord->RecordCount()));
  bar->setMin(0);
  bar->setTitle(u8("正在执行征订目录转入"));
  bar->SetLockSource(this);
  bar->Show();
  acq::OrderImportCallbacks cb;
  cb.events = [] { QCoreApplication::processEvents(); };
  // Captures bar by reference, as the progress callback does: the bar has to outlive the run and
  // is released only after it.
  cb.cancelled = [&bar] { return bar->Interrupt(); };
  cb.progress = [&bar](int done) { bar->setValue(float(done)); };
  m_running = true;
  const acq::OrderImportResult res =
      acq::intTransMacrAndFixed(m_format, *m_source.rstAsord, m_params, cb);
  m_running = false;
  bar.reset();
  using O = acq::OrderImportResult::Outcome;
  if (res.outcome == O::MissingColumn) {
    previewFailed(u8("源文件没有字段") + res.missingColumn);
    return;
  }
  if (res.outcome == O::Done) {
    // The reset leaves the source controls as the first vendor's formats
    // allow: a vendor without one offers no file.
    cmdCancel_Click();
    return;
  }
  if (m_closing) return;
  // Reached after a refused header, a stopped or cancelled run and a failed tie. The format stays
  // loaded, and the import button stays off until sourceOpened turns it on for another file.
  fraTransDetl->setVisible(true);
  fraPrevAutoIn->setVisible(false);
  cmdOK->setEnabled(false);
  cmdCancel->setEnabled(false);
  // A stopped run leaves the file chooser usable: inside a disabled frame
  // its button would take no click, and the next file could not be chosen.
  fraSelete->setEnabled(true);
  cmdPrevSel->setEnabled(m_format.rowCount() > 0);
}

void frmAsordAutoIn::cmdCancel_Click() {
  m_source.close();
  intInitForm();
}

void frmAsordAutoIn::cmdExit_Click() {
  closeWindow();
}

// intInitForm refills the box and selects the first vendor; only then can the new code be looked
// up by its row, and selecting it loads its formats. False means that no vendor was added or the
// window is closing.
bool frmAsordAutoIn::addVendor() {
  frmNewVendor dialog(this);
  if (dialog.exec() != QDialog::Accepted || m_closing) return false;
  intInitForm();
  for (int i = 0; i < g_arrVendor.lngRecordCount && i < cboPubl->count(); ++i)
    if (g_arrVendor.text(0, i) == dialog.addedCode()) cboPubl->setCurrentIndex(i);
  return true;
}

void frmAsordAutoIn::cmdNewPubl_Click() {
  if (!blnCheckRight(QStringLiteral("1018"))) return;
  addVendor();
}

void frmAsordAutoIn::cmdNew_Click() {
  if (!blnCheckRight(QStringLiteral("1018"))) return;
  // A format belongs to a vendor: without one there is nothing to save it under.
  if (cboPubl->currentIndex() < 0 &&
      (intShowMsg(u8("S还没有书商，转换格式要属于一个书商。\n是否先新增书商？")) != 1 ||
       !addVendor()))
    return;
  // Remembered because intInitForm goes back to the first vendor; the bounds are tested again
  // afterwards since the list has been refilled.
  const int vendor = cboPubl->currentIndex();
  acq::formatEditorOpener()(this, vendorCode(), QString(), 0);
  if (m_closing) return;
  intInitForm();
  if (vendor >= 0 && vendor < cboPubl->count()) cboPubl->setCurrentIndex(vendor);
}

void frmAsordAutoIn::cmdModi_Click() {
  if (!blnCheckRight(QStringLiteral("1018"))) return;
  acq::formatEditorOpener()(this, vendorCode(), cboDataType->currentText(), 1);
  if (m_closing) return;
  intInitForm();
}

void frmAsordAutoIn::cmdDelete_Click() {
  if (!blnCheckRight(QStringLiteral("1018"))) return;
  if (intShowMsg(QStringLiteral("QCM003")) != 1) return;
  if (cboDataType->currentIndex() < 0) return;
  // On a failed delete the form is left as it is, with the format still chosen.
  if (acq::intDeleteImportFormat(vendorCode(), cboDataType->currentText()) != 0) return;
  intInitForm();
}
