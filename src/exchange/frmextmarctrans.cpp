/*
 * Shows the import batches in a grid, lets the user page through the MARC records of one batch or
 * of a newly read file, and stores or deletes whole batches. Form_Load puts the window in Idle;
 * cmdNew_Click reads a file into m_file and goes to Pending; cmdOK_Click passes through Storing
 * and ends in Form_Load or back in Pending. Paging goes through recordCount and recordAt, which
 * pick their source by m_fromFile: the file's set, or pool numbers whose records are fetched when
 * shown. m_current counts from 0 in that source, while the user sees and types numbers from 1. SQL
 * texts and their results pass through the globals g_strSQL and g_intDbRet.
 */
#include "exchange/frmextmarctrans.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/progress.h"
#include "common/ui/textinput.h"
#include "common/windowglobals.h"
#include "exchange/core/importstore.h"
#include "exchange/frmmarctypesel.h"
#include "exchange/frmnewmarcbatch.h"
#include "marc/baseparam.h"
#include "marc/eightbitmarc.h"
#include "marc/iso2709reader.h"
#include "marc/marcload.h"
#include "marc/marcstreamfile.h"
#include "platform/ui/ogrid.h"

namespace ex = orvelt::exchange;
using orvelt::ui::OGrid;
using orvelt::ui::namedButton;

namespace {

// Shared by the reading, the check before storing and the store's own refusal, so that the three
// say the same.
const char *const kTooMany = "E文件中的记录数超过20000,数量过大";
// Skipped records named in the end message; every one goes to the log.
constexpr int kListedSkipped = 20;

// Holds the wait cursor for a scope, so early returns put the old one back. Qt keeps override
// cursors on a stack: code that shows a message inside such a scope pops the cursor first and
// pushes it again afterwards, or the destructor would have none of its own to pop.
struct WaitPointer {
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
  // A copy would pop the cursor a second time for a single push.
  WaitPointer(const WaitPointer &) = delete;
  WaitPointer &operator=(const WaitPointer &) = delete;
};

}  // namespace

// Builds the widgets, which Qt frees through their parents, and ends with Form_Load. That call
// needs the widgets in place and queries the database, so making the window already reads the
// batch list.
frmExtMarcTrans::frmExtMarcTrans(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmExtMarcTrans"));
  spdBatch = new OGrid(this);
  spdBatch->setObjectName(QStringLiteral("spdBatch"));
  spdBatch->setFamily(orvelt::ui::OGrid::Family::Spread);
  // Row 0 holds the titles and column 0 is fixed, so batches start at row 1 and their five fields
  // fill columns 1 to 5. The handlers read the batch number from column 1.
  spdBatch->setFixedRows(1);
  spdBatch->setFixedCols(1);
  spdBatch->setCols(6);
  spdBatch->setRows(1);
  spdBatch->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdBatch->setSelectionMode(QAbstractItemView::ExtendedSelection);
  spdBatch->setEditTriggers(QAbstractItemView::NoEditTriggers);
  spdBatch->setExtendLastCol(true);
  // The grid reports row then column, while spdBatch_Click takes the column first.
  connect(spdBatch, &OGrid::cellClicked, this, [this](int row, int col) { spdBatch_Click(col, row); });

  fraMarc = new QGroupBox(this);
  fraMarc->setObjectName(QStringLiteral("fraMarc"));
  txtMarc = new QPlainTextEdit(fraMarc);
  txtMarc->setObjectName(QStringLiteral("txtMarc"));
  txtMarc->setReadOnly(true);
  txtMarc->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  tbStandard = new QToolBar(fraMarc);
  tbStandard->setObjectName(QStringLiteral("tbStandard"));
  tbStandard->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The lambda keeps the bare pointer to the key, which works because the callers pass string
  // literals that live as long as the program. A key must also be in the list in
  // tbStandard_ButtonClick, or its button does nothing.
  auto action = [this](const char *key, const char *text) {
    QAction *a = tbStandard->addAction(u8(text));
    a->setObjectName(QLatin1String(key));
    connect(a, &QAction::triggered, this, [this, key] { tbStandard_ButtonClick(QLatin1String(key)); });
    return a;
  };
  btnFirst = action("First", "首条");
  btnPrevious = action("Previous", "上一条");
  btnNext = action("Next", "下一条");
  btnLast = action("Last", "末条");
  lblCount = new QLabel(fraMarc);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  txtIndex = new QLineEdit(fraMarc);
  txtIndex->setObjectName(QStringLiteral("txtIndex"));
  txtIndex->setMaxLength(6);
  // Seven digits wide plus a margin, for at most six typed characters.
  txtIndex->setFixedWidth(txtIndex->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  orvelt::ui::installKeyFilter(
      txtIndex, [](QLineEdit *box, int key) { return intMaskKeyPress(box, key, QStringLiteral("######")); });
  // Routes the box's key presses through eventFilter, where Enter jumps to the typed record
  // number.
  txtIndex->installEventFilter(this);
  auto *foot = new QHBoxLayout;
  foot->addWidget(tbStandard);
  foot->addWidget(txtIndex);
  foot->addSpacing(7);
  foot->addWidget(lblCount);
  foot->addStretch(1);
  auto *frame = new QVBoxLayout(fraMarc);
  frame->addWidget(txtMarc, 1);
  frame->addLayout(foot);

  cmdNew = namedButton("cmdNew", QString(), this);
  cmdOk = namedButton("cmdOk", QString(), this);
  cmdCancel = namedButton("cmdCancel", QString(), this);
  cmdDelete = namedButton("cmdDelete", QString(), this);
  cmdExit = namedButton("cmdExit", QString(), this);
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {cmdNew, cmdOk, cmdCancel, cmdDelete}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(cmdExit);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(spdBatch, 1);
  layout->addWidget(fraMarc, 2);
  layout->addLayout(buttons);
  // At least 6000 x 4500 twips.
  setMinimumSize(400, 300);
  resize(720, 540);

  connect(cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  subSetCaptions();
  lblCount->setText(u8("记录数[0]"));
  subSetEditFont(txtMarc);
  Form_Load();
}

frmExtMarcTrans::~frmExtMarcTrans() = default;

void frmExtMarcTrans::subSetCaptions() {
  setWindowTitle(u8("外部MARC数据转入管理"));
  fraMarc->setTitle(u8("MARC数据"));
  cmdNew->setText(u8("新增转入(&N)"));
  cmdOk->setText(u8("转入(&T)"));
  cmdCancel->setText(u8("取消(&C)"));
  cmdDelete->setText(u8("删除数据(D)"));
  cmdExit->setText(u8("退出(&X)"));
  // These follow the column order of the SELECT in Form_Load, and cmdOK_Click fills ImportBatchRow
  // from the same columns; a change of order has to be made in all three places.
  const char *titles[] = {"批次号", "数据来源", "转入时间", "工号", "说明"};
  for (int c = 0; c < 5; ++c) spdBatch->setTextMatrix(0, c + 1, u8(titles[c]));
}

// The grid is rebuilt from the database, so a row that was put in it but never stored disappears
// here. The record set is not emptied: cmdCancel_Click and cmdDelete_Click do that themselves
// before they call this.
void frmExtMarcTrans::Form_Load() {
  subSetCaptions();
  txtMarc->clear();
  subSetEditFont(txtMarc);
  // Idle before the list is read: a list that cannot be read leaves no
  // set pending behind it, and nothing for 转入 to store.
  m_state = State::Idle;
  // Forgets where a failed run stopped, so the next import does not go on in the batch of an
  // earlier one.
  m_resume = {};
  spdBatch->setEnabled(true);
  cmdOk->setEnabled(false);
  cmdCancel->setEnabled(false);
  cmdNew->setEnabled(true);
  setNavigation(false);
  typSelectResult r;
  g_strSQL = QStringLiteral(
      "SELECT input_batch, data_source, input_date, resp_wkr, remark FROM input_batch ORDER BY "
      "input_date, input_batch");
  g_intDbRet = LIB_DB_Select(g_strSQL, r);
  // With no list there is nothing to browse or delete, but cmdNew stays enabled from above.
  if (g_intDbRet < 0) {
    LIB_ReportError();
    spdBatch->setRows(1);
    fraMarc->setEnabled(false);
    cmdDelete->setEnabled(false);
    lblCount->setText(u8("记录数[0]"));
    return;
  }
  // Cut down to the titles first, so that the batch rows are made anew instead of being carried
  // over from the previous list.
  spdBatch->setRows(1);
  spdBatch->setRows(1 + r.lngRecordCount);
  for (int i = 0; i < r.lngRecordCount; ++i)
    for (int c = 0; c < 5; ++c) spdBatch->setTextMatrix(i + 1, c + 1, r.text(c, i));
  const bool any = r.lngRecordCount > 0;
  fraMarc->setEnabled(any);
  cmdDelete->setEnabled(any);
  // No batch has been picked yet; subShowExtInfo turns the buttons on once there are records.
  setNavigation(false);
}

void frmExtMarcTrans::setNavigation(bool on) {
  for (QAction *a : {btnFirst, btnPrevious, btnNext, btnLast}) a->setEnabled(on);
}

int frmExtMarcTrans::recordCount() const {
  return m_fromFile ? m_file.count() : int(m_numbers.size());
}

// For a stored batch, fetches the record the first time it is shown and keeps it in m_loaded, so
// paging back does not query again. A number outside the batch gives an empty record; for a file
// the index goes straight to m_file, and subShowExtInfo has clamped it before.
typMarcRecord frmExtMarcTrans::recordAt(int i) {
  if (m_fromFile) return m_file.record(i);
  if (i < 0 || i >= m_numbers.size()) return {};
  if (!m_isLoaded[i]) {
    // A record that cannot be loaded shows as an empty one.
    m_loaded[i] = GetAsordMarcFromDB(m_numbers[i]);
    // Set after a failed load as well, so that record is not asked for again until its batch is
    // clicked anew.
    m_isLoaded[i] = true;
  }
  return m_loaded[i];
}

// Makes one line for each directory entry: the tag, then the field's text with the subfield
// delimiter swapped for a visible character. An entry without a usable span still gets its line,
// with the tag alone. The loop stops at the smaller of the field count and the directory's size,
// so a count that is too high cannot run past the directory.
QString frmExtMarcTrans::recordText(const typMarcRecord &r) const {
  const QChar shown = chrShownSubfieldDelimiter();
  QStringList lines;
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    qsizetype start = 0, length = 0;
    QString field;
    // The span holds the field's 0x1E, which the line leaves out.
    if (blnMarcFieldSpan(r, i, &start, &length) && length > 0)
      field = r.strData.mid(start, length - 1);
    field.replace(QChar(MarcSubfieldDelim), shown);
    lines << r.arrDir[i].strTag + field;
  }
  // One field a line (the text box's own line break).
  return lines.join(u'\n');
}

// Moves m_current as the mode says, then redraws the text, the number box and the buttons. A mode
// outside 0 to 4 redraws the current record.
void frmExtMarcTrans::subShowExtInfo(int iCallMode, int iIndex) {
  const int n = recordCount();
  lblCount->setText(u8("记录数") + QStringLiteral("[%1]").arg(n));
  // Has to return before the clamp below: with no records its upper bound would be -1, under the
  // lower bound 0, which std::clamp does not allow.
  if (n == 0) {
    txtMarc->clear();
    setNavigation(false);
    return;
  }
  switch (iCallMode) {
    case 0: m_current = 0; break;
    case 1: m_current = m_current - 1; break;
    case 2: m_current = m_current + 1; break;
    case 3: m_current = n - 1; break;
    case 4: m_current = iIndex - 1; break;
    default: break;
  }
  // Steps past either end stay on the end record. With 5 records, Previous on index 0 gives -1 and
  // comes back to 0; a typed 9 gives index 8 and comes back to 4, shown as 5.
  m_current = std::clamp(m_current, 0, n - 1);
  txtIndex->setText(QString::number(m_current + 1));
  txtMarc->setPlainText(recordText(recordAt(m_current)));
  btnFirst->setEnabled(true);
  btnLast->setEnabled(true);
  btnPrevious->setEnabled(m_current > 0);
  btnNext->setEnabled(m_current < n - 1);
}

void frmExtMarcTrans::tbStandard_ButtonClick(const QString &key) {
  // A key's place in this list is the mode given to subShowExtInfo, First being 0 and Last 3, so
  // the order must match the switch there. An unknown key gives -1 and is ignored.
  static const QStringList keys = {QStringLiteral("First"), QStringLiteral("Previous"),
                                   QStringLiteral("Next"), QStringLiteral("Last")};
  const int mode = int(keys.indexOf(key));
  if (mode >= 0) subShowExtInfo(mode);
}

void frmExtMarcTrans::txtIndex_Enter() {
  const int n = recordCount();
  if (n == 0) return;
  // Text that is no number reads as 0 and goes to the first record. With 40 records an empty box
  // shows record 1, and 99 shows record 40.
  int v = txtIndex->text().toInt();
  if (v <= 0) v = 1;
  if (v > n) v = n;
  subShowExtInfo(4, v);
}

bool frmExtMarcTrans::eventFilter(QObject *watched, QEvent *event) {
  if (watched == txtIndex && event->type() == QEvent::KeyPress) {
    const auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      txtIndex_Enter();
      // Handled here, so the key goes no further to the box.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmExtMarcTrans::spdBatch_Click(int col, int row) {
  Q_UNUSED(col);
  // Outside Idle a click must not reach subShowBatch, which would replace the file's records
  // waiting to be stored with those of the clicked batch. Row 0 is the titles.
  if (m_state != State::Idle || spdBatch->rows() <= 1 || row < 1) return;
  subShowBatch(spdBatch->textMatrix(row, 1));
}

// Reads just the record numbers of the batch; recordAt fetches the records themselves. The old set
// is given up only after the query has worked, so a failed one leaves the display as it was.
// strSqlQuote has to supply the quotes, since the SQL has none around %1.
void frmExtMarcTrans::subShowBatch(const QString &batch) {
  typSelectResult r;
  // In pool-number order, which is the order they were imported in.
  g_strSQL = QStringLiteral(
                 "SELECT asord_marc_rec_no FROM asord_marc WHERE input_batch = %1 AND input_flag "
                 "= '0' ORDER BY asord_marc_rec_no")
                 .arg(strSqlQuote(batch));
  g_intDbRet = LIB_DB_Select(g_strSQL, r);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  m_fromFile = false;
  m_file.clear();
  m_numbers.clear();
  for (int i = 0; i < r.lngRecordCount; ++i) m_numbers << r.text(0, i);
  // Both lists are as long as m_numbers, because recordAt uses one index for all three.
  m_loaded = QVector<typMarcRecord>(m_numbers.size());
  m_isLoaded = QVector<bool>(m_numbers.size(), false);
  m_current = 0;
  if (m_numbers.isEmpty()) {
    txtMarc->clear();
    txtIndex->clear();
    lblCount->setText(u8("记录数[0]"));
    setNavigation(false);
    fraMarc->setEnabled(false);
    return;
  }
  fraMarc->setEnabled(true);
  subShowExtInfo(0);
}

// Drops the batch shown so far and fills m_file. Returns -1, with the set emptied, when the file
// cannot be read or the user turns down the eight-bit question; otherwise the number of records
// kept, which may be 0.
int frmExtMarcTrans::intReadMarcFile() {
  WaitPointer wait;
  m_fromFile = true;
  m_numbers.clear();
  m_loaded.clear();
  m_isLoaded.clear();
  m_current = 0;
  ex::ImportReadCallbacks cb;
  QElapsedTimer clock;
  clock.start();
  cb.events = [&clock] {
    // Lets the window handle events at most once every 25 ms, so that frequent calls do not slow
    // the reading.
    if (clock.elapsed() < 25) return;
    clock.restart();
    QCoreApplication::processEvents();
  };
  // The refused record's place in the file and why, beside its text: the
  // question only says that the log has it.
  int refused = 0;
  // The place in the file is the records kept so far plus those refused, this one included: with 7
  // kept and this the 2nd refused, the log names record 9.
  cb.badRecord = [this, &refused](const QString &text, const QString &reason) {
    ++refused;
    LIB_WriteLogFile(QString(), QStringLiteral("MARC错误|") + text);
    LIB_WriteLogFile(QString(), u8("MARC错误原因|第%1条记录：%2")
                                    .arg(m_file.count() + refused)
                                    .arg(reason.isEmpty() ? u8("无法解析") : reason));
    // The question should not appear under the wait cursor; it is pushed again below for the rest
    // of the reading.
    QApplication::restoreOverrideCursor();
    // Enter reads on: one damaged record does not cost the rest of the file.
    const bool on = intShowMsg(QStringLiteral("SBM003")) == 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return on;
  };
  // A USMARC file of MARC-8 or Latin-1 read as GBK changes its letters.
  cb.eightBit = [](const QString &sample) {
    QApplication::restoreOverrideCursor();
    const bool on = intShowMsg(orvelt::marc::strEightBitQuestion(sample)) == 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return on;
  };
  using Encoding = Iso2709Reader::Encoding;
  // Charsets 1 and 2 win over the Unicode flag, which counts only for other values; with neither,
  // the file is read as GBK.
  const Encoding encoding = g_intMarcFileCharset == 1   ? Encoding::Marc8
                            : g_intMarcFileCharset == 2 ? Encoding::Latin1
                            : g_blnMarcFileUnicode      ? Encoding::Utf16
                                                        : Encoding::Gbk;
  const ex::ImportReadResult res =
      ex::readImportFile(g_strMarcFileName, int(encoding),
                         orvelt::settings().integer(QStringLiteral("PyMode")), m_file, cb);
  if (res.eightBitRefused) {
    m_file.clear();
    return -1;
  }
  if (res.outcome == ex::ImportReadResult::Outcome::Failed) {
    QApplication::restoreOverrideCursor();
    intShowMsg(u8("E无法读取MARC文件 ") + res.error);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_file.clear();
    return -1;
  }
  // Not treated as a failure: the set is kept and its count returned, so cmdNew_Click still goes
  // to Pending. cmdOK_Click checks the count again before it stores.
  if (res.outcome == ex::ImportReadResult::Outcome::TooMany) {
    QApplication::restoreOverrideCursor();
    intShowMsg(u8(kTooMany));
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // The count alone would not say that records were refused or left unread.
  if (res.badRecords > 0) {
    QApplication::restoreOverrideCursor();
    intShowMsg(u'I' +
               orvelt::marc::strFileReadSummary(m_file.count(), res.badRecords, res.leftUnread));
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  return m_file.count();
}

// Locks the grid, so that no click replaces the set and the batch row that cmdOK_Click takes stays
// the last one. New and delete are shut off too; storing, cancelling, paging and leaving remain.
void frmExtMarcTrans::enterPending() {
  m_state = State::Pending;
  spdBatch->setEnabled(false);
  fraMarc->setEnabled(true);
  cmdNew->setEnabled(false);
  cmdDelete->setEnabled(false);
  cmdOk->setEnabled(true);
  cmdCancel->setEnabled(true);
}

void frmExtMarcTrans::cmdNew_Click() {
  if (!blnCheckRight(QStringLiteral("2021"))) return;
  // Cleared first, so that a true left by an earlier dialog is not taken for this one's OK.
  g_blnDlgOK = false;
  {
    // The inner block destroys the dialog before the file is read.
    frmNewMarcBatch dialog(spdBatch, this);
    dialog.exec();
  }
  if (!g_blnDlgOK) return;
  // A file that cannot be read stores no empty batch: it is said, and the
  // window goes back to idle.
  if (intReadMarcFile() < 0) {
    Form_Load();
    return;
  }
  subShowExtInfo(0);
  enterPending();
}

// Asks for the record types, then stores the pending set as a batch. The returns before Storing is
// set leave the window Pending with its set, so the user can try again.
void frmExtMarcTrans::cmdOK_Click() {
  if (m_state != State::Pending) return;
  if (m_file.count() > ex::kImportRecordLimit) {
    intShowMsg(u8(kTooMany));
    return;
  }
  frmMarcTypeSel *types = frmMarcTypeSel::instance();
  if (!types->showModal(this)) return;
  ex::ImportChoices choices;
  choices.marcType = types->marcType();
  choices.docType = types->docTypeCode();
  choices.langCode = types->langCode();
  choices.countryCode = types->countryCode();
  // The batch being imported is the grid's last row, read in the order of the titles.
  const int last = spdBatch->rows() - 1;
  if (last < 1) return;
  ex::ImportBatchRow batch{spdBatch->textMatrix(last, 1), spdBatch->textMatrix(last, 2),
                           spdBatch->textMatrix(last, 3), spdBatch->textMatrix(last, 4),
                           spdBatch->textMatrix(last, 5)};
  // startAt is the number of records already dealt with: at 120 the message says that 120 are in
  // and that work goes on from record 121.
  if (m_resume.batchStored)
    intShowMsg(u8("I批次%1已转入前%2条记录，现从第%3条继续转入。")
                   .arg(batch.batch)
                   .arg(m_resume.startAt)
                   .arg(m_resume.startAt + 1));

  // Set before events are let through below. While it holds, closeEvent refuses to close the
  // window and a second call of this method returns at its first line.
  m_state = State::Storing;
  auto bar = std::make_unique<clsProgressBar>();
  bar->setMax(float(m_file.count()));
  bar->setMin(0);
  bar->setTitle(u8("执行外部MARC转入,请稍候!"));
  bar->SetLockSource(this);
  bar->Show();
  ex::ImportStoreCallbacks cb;
  cb.events = [] { QCoreApplication::processEvents(); };
  // The callbacks hold the local bar by reference, so it must outlive storeImport; it is released
  // only after that returns.
  cb.cancelled = [&bar] { return bar->Interrupt(); };
  cb.progress = [&bar](int done) { bar->setValue(float(done)); };
  // The same file again (after a stop): what the pool holds already is
  // skipped unless the cataloguer says otherwise.
  cb.skipStored = [](int count) {
    return intShowMsg(u8("S文件中有%1条记录已在采访库中（内容相同）。\n确定：跳过这些记录；"
                         "取消：再次转入。")
                          .arg(count)) == 1;
  };
  const ex::ImportStoreResult res = ex::storeImport(m_file, batch, choices, cb, m_resume);
  // The progress window keeps this one locked, so it goes before the messages that follow.
  bar.reset();
  // How far a stopped import got.
  const QString reached = u8("已转入%1条记录，共%2条。").arg(res.stored).arg(m_file.count()) +
                          (res.inPool > 0 ? u8("跳过已在采访库中的记录%1条。").arg(res.inPool)
                                          : QString());
  using O = ex::ImportStoreResult::Outcome;
  switch (res.outcome) {
    case O::TooMany:
      m_state = State::Pending;
      intShowMsg(u8(kTooMany));
      return;
    // Back to Pending with the set untouched and the resume point as it was, so 转入 can be pressed
    // again.
    case O::BatchRefused:
      m_state = State::Pending;
      return;
    case O::Failed:
      // What was committed stays with the batch; the window stays pending,
      // and the next 转入 goes on with it from the record that failed.
      m_state = State::Pending;
      // Handed to storeImport on the next 转入. This is the one outcome that records a place to go
      // on from.
      m_resume = {res.batchStored, res.resumeAt};
      intShowMsg(u8("E转入中断：") + reached);
      return;
    // Unlike a failure, a cancel ends in the reset: the resume point is dropped, and going on
    // means reading the file again through cmdNew_Click.
    case O::Cancelled:
      intShowMsg(u8("E您已选择退出转入,可在适当时候再次执行!\n") + reached);
      Form_Load();
      return;
    case O::Done:
      break;
  }
  intShowMsg(u8("I转入完毕：%1条记录转入批次%2。").arg(res.stored).arg(batch.batch));
  if (res.inPool > 0)
    intShowMsg(u8("I已跳过已在采访库中的记录%1条。").arg(res.inPool));
  if (!res.skipped.isEmpty()) {
    QStringList lines;
    // With 25 skipped records the message lists the first 20 and ends with a line giving the total
    // of 25.
    for (int i = 0; i < res.skipped.size() && i < kListedSkipped; ++i)
      lines << u8("第%1条：").arg(res.skipped[i].place) + res.skipped[i].reason;
    if (res.skipped.size() > kListedSkipped)
      lines << u8("……共%1条，详见日志。").arg(res.skipped.size());
    intShowMsg(u8("W以下记录不能保存，未转入：\n") + lines.join(u'\n'));
  }
  Form_Load();
}

// Drops the file's set and the resume point. Nothing is deleted from the database here, so records
// committed by a run that failed stay there.
void frmExtMarcTrans::cmdCancel_Click() {
  m_file.clear();
  m_fromFile = false;
  Form_Load();
}

// Calls the two delete procedures for the batch and its records in one transaction, so that
// neither goes without the other. The second is called only when the first has worked.
bool frmExtMarcTrans::subDeleteBatch(const QString &batch) {
  WaitPointer wait;
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return false;
  }
  QCoreApplication::processEvents();
  const QString key = strSqlQuote(batch);
  g_strSQL = QStringLiteral("delete01_input_batch ") + key;
  g_intDbRet = LIB_DB_CallProc(g_strSQL);
  if (g_intDbRet >= 0) {
    QCoreApplication::processEvents();
    g_strSQL = QStringLiteral("delete01_asord_marc ") + key + QStringLiteral(",'0'");
    g_intDbRet = LIB_DB_CallProc(g_strSQL);
  }
  // The commit is tried only when both calls worked. The rollback comes before the message, so the
  // transaction does not stay open while the user reads it.
  if (g_intDbRet < 0 || tx.commit() < 0) {
    tx.rollback();
    QApplication::restoreOverrideCursor();
    LIB_ReportError();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return false;
  }
  // Runs after the commit: a failure to count the job or write the log is reported, but the batch
  // is gone and the result is still true.
  if (intAddWorkerJobQty(QStringLiteral("213"), 1, 0, 0) < 0 ||
      intWriteOperLog(QStringLiteral("20013"), {}, {}, {}, {}, batch) < 0)
    LIB_ReportError();
  return true;
}

void frmExtMarcTrans::cmdDelete_Click() {
  if (!blnCheckRight(QStringLiteral("2022"))) return;
  if (intShowMsg(QStringLiteral("QCM003")) != 1) return;
  QList<int> rows = spdBatch->selectedRows();
  // Works from the lowest selected row upwards. Each batch has its own transaction, so one that
  // fails is reported and the loop goes on with the others.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  for (int row : rows)
    if (row >= 1) subDeleteBatch(spdBatch->textMatrix(row, 1));
  // The batch on show may be among those deleted, so both sources are emptied and recordCount
  // gives 0 until another batch is clicked.
  m_file.clear();
  m_numbers.clear();
  m_fromFile = false;
  Form_Load();
}

void frmExtMarcTrans::cmdExit_Click() {
  if (intShowMsg(QStringLiteral("QCM000")) != 1) return;
  // Unloading may destroy this window; a QPointer turns null then instead of dangling. No member
  // is used after the call.
  QPointer<QWidget> self(this);
  subUnloadForm(self);
}

void frmExtMarcTrans::closeEvent(QCloseEvent *event) {
  // cmdOK_Click is still running inside storeImport and uses this window's set, so a close that
  // arrives through processEvents is refused. In Idle and Pending the window may close.
  if (m_state == State::Storing) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
