/*
 * Previews a vendor's MARC file record by record, runs the batch acceptance of that file, and
 * deletes a batch's accepted data. Preview and run both turn the boxes into AcceptOptions through
 * options(), so the preview parses holdings with the settings a run would get. The preview, the
 * delete and the run each hold m_busy while they work, because the preview and the run let window
 * events in; the other actions and closeEvent test it. A run talks back to the window through a
 * small host object, and the stop request travels as the enabled state of cmdStop.
 */
#include "acquisition/frmcheckauto.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include "acquisition/core/acceptdelete.h"
#include "acquisition/core/acceptrun.h"
#include "acquisition/core/orderimport.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/namedcontrol.h"
#include "common/windowglobals.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"

namespace acq = orvelt::acquisition;
using orvelt::ui::OGrid;
using orvelt::ui::namedButton;

namespace {

// A function-local static is built on first use, so setAcceptLogOpener works whenever it is
// called, before any window exists too. One opener serves all windows of this class.
std::function<void(const QString &)> &logOpener() {
  static std::function<void(const QString &)> opener;
  return opener;
}

// Sets a flag for a scope.
struct Busy {
  // The destructor sets the flag to false, not to its earlier value, so these must not nest: an
  // inner one would clear the flag while the outer work goes on. That is why each user returns
  // first when m_busy is set.
  explicit Busy(bool &flag) : m_flag(flag) { m_flag = true; }
  ~Busy() { m_flag = false; }
  bool &m_flag;
};

// The order is that of the txtSubField boxes. The first eight also match kCopyHeaders, which lets
// showPreviewRecord hide grid column k by looking at box k - 1.
const char *const kSubFieldLabels[] = {"财产号", "条码号", "索书号", "馆藏地", "价  格",
                                       "卷  期", "附  件", "说明项", "首个子字段"};
const char *const kCopyHeaders[] = {"财产号", "条码号", "索书号", "馆藏地",
                                    "价格",   "卷期",   "附件",   "说明项"};

}  // namespace

namespace orvelt::acquisition {
void setAcceptLogOpener(std::function<void(const QString &path)> opener) {
  logOpener() = std::move(opener);
}
}  // namespace orvelt::acquisition

frmCheckAuto::frmCheckAuto(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCheckAuto"));
  setWindowTitle(u8("批量自动验收"));
  // Hands back the same pointer, so a control is made and named in one expression. The names
  // matter beyond lookup: the kept boxes are saved under them, so a renamed box loses its saved
  // value.
  auto named = [](auto *w, const QString &name) {
    w->setObjectName(name);
    return w;
  };
  txtBatch = named(new QLineEdit(this), "txtBatch");
  txtBatch->setMaxLength(40);
  txtFileName = named(new QLineEdit(this), "txtFileName");
  cmdSearch = namedButton("cmdSearch", u8("浏览..."), this);
  cmdPreview = namedButton("cmdPreview", u8("预览馆藏"), this);
  cmdPrevious = namedButton("cmdPrevious", u8("上一记录"), this);
  cmdNext = namedButton("cmdNext", u8("下一记录"), this);
  cmdDel = namedButton("cmdDel", u8("删除批次验收数据"), this);

  auto *fraCode = new QGroupBox(u8("文件编码方式"), this);
  auto *fraType = new QGroupBox(u8("MARC类型"), this);
  auto *codeBox = new QHBoxLayout(fraCode);
  auto *typeBox = new QHBoxLayout(fraType);
  const char *codes[] = {"GBK", "Unicode"}, *types[] = {"CN MARC", "US MARC"};
  for (int i = 0; i < 2; ++i) {
    optCode[i] = named(new QRadioButton(u8(codes[i]), fraCode), QStringLiteral("optCode%1").arg(i));
    codeBox->addWidget(optCode[i]);
    optMarcType[i] =
        named(new QRadioButton(u8(types[i]), fraType), QStringLiteral("optMarcType%1").arg(i));
    typeBox->addWidget(optMarcType[i]);
  }
  optCode[0]->setChecked(true);
  optMarcType[0]->setChecked(true);

  txtPropField = named(new QLineEdit(this), "txtPropField");
  txtPropField->setMaxLength(3);
  // This and the other values set during construction are the defaults: the settings read further
  // down fall back to them when nothing is saved.
  txtPropField->setText(QStringLiteral("906"));
  auto *fraSub = new QGroupBox(u8("包含以下子字段"), this);
  auto *subGrid = new QGridLayout(fraSub);
  for (int i = 0; i < acq::AcceptBoxCount; ++i) {
    txtSubField[i] = named(new QLineEdit(fraSub), QStringLiteral("txtSubField%1").arg(i));
    txtSubField[i]->setMaxLength(1);
    txtSubField[i]->setMaximumWidth(32);
    auto *l = new QLabel(u8(kSubFieldLabels[i]), fraSub);
    l->setBuddy(txtSubField[i]);
    // Three label and box pairs to a row: box 4 goes to row 1, its label in column 2 and its edit
    // in column 3.
    subGrid->addWidget(l, i / 3, (i % 3) * 2);
    subGrid->addWidget(txtSubField[i], i / 3, (i % 3) * 2 + 1);
  }
  cboDocType = named(new QComboBox(this), "cboDocType");
  cboLocation = named(new QComboBox(this), "cboLocation");
  cboStatus = named(new QComboBox(this), "cboStatus");
  chkDelField = named(new QCheckBox(u8("导入后删除馆藏字段"), this), "chkDelField");
  chkDelField->setChecked(true);
  chkSaveMarc = named(new QCheckBox(u8("保留无财产的MARC记录"), this), "chkSaveMarc");
  txtCallnoSplit = named(new QLineEdit(this), "txtCallnoSplit");
  txtCallnoSplit->setText(QStringLiteral("-"));
  txtCallnoSplit->setMaximumWidth(48);
  txtMarc = named(new QPlainTextEdit(this), "txtMarc");
  txtMarc->setReadOnly(true);
  txtMarc->setLineWrapMode(QPlainTextEdit::NoWrap);
  spdProject = named(new OGrid(this), "spdProject");
  spdProject->setFamily(OGrid::Family::Spread);
  spdProject->setFixedRows(1);
  spdProject->setFixedCols(1);
  spdProject->setCols(9);
  spdProject->setRows(1);
  spdProject->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int c = 1; c <= 8; ++c) spdProject->setTextMatrix(0, c, u8(kCopyHeaders[c - 1]));
  lblProgress = named(new QLabel(this), "lblProgress");
  lblProgress->setWordWrap(true);
  cmdOK = namedButton("cmdOK", u8("导入"), this);
  cmdStop = namedButton("cmdStop", u8("停止"), this);
  cmdOpenLog = namedButton("cmdOpenLog", u8("打开日志文件"), this);
  cmdCancel = namedButton("cmdCancel", u8("退出"), this);

  fraMatchOrder = named(new QGroupBox(u8("匹配订购"), this), "fraMatchOrder");
  chkMatchOrder = named(new QCheckBox(u8("匹配订购记录"), fraMatchOrder), "chkMatchOrder");
  chkImportNotOrder = named(new QCheckBox(u8("导入未订数据"), fraMatchOrder), "chkImportNotOrder");
  chkUpdateMarc = named(new QCheckBox(u8("更新订购MARC"), fraMatchOrder), "chkUpdateMarc");
  chkPrice = named(new QCheckBox(u8("更新订购价格"), fraMatchOrder), "chkPrice");
  cboCata = named(new QComboBox(fraMatchOrder), "cboCata");
  optTimeLimit[0] = named(new QRadioButton(u8("全部目录"), fraMatchOrder), "optTimeLimit0");
  optTimeLimit[1] = named(new QRadioButton(u8("最近目录"), fraMatchOrder), "optTimeLimit1");
  optTimeLimit[0]->setChecked(true);
  auto *mo = new QGridLayout(fraMatchOrder);
  mo->addWidget(chkMatchOrder, 0, 0);
  mo->addWidget(chkImportNotOrder, 0, 1);
  mo->addWidget(chkUpdateMarc, 1, 0);
  mo->addWidget(chkPrice, 1, 1);
  mo->addWidget(optTimeLimit[0], 2, 0);
  mo->addWidget(optTimeLimit[1], 2, 1);
  mo->addWidget(cboCata, 3, 0, 1, 2);
  fraMatchOrder->hide();

  // Layout: the batch and file on top, the choices left, the record and
  // its copies right, the progress and buttons at the bottom.
  auto *top = new QGridLayout;
  auto label = [this](const char *text, QWidget *buddy) {
    auto *l = new QLabel(u8(text), this);
    l->setBuddy(buddy);
    return l;
  };
  top->addWidget(label("验 收 批 次", txtBatch), 0, 0);
  top->addWidget(txtBatch, 0, 1);
  top->addWidget(cmdDel, 0, 2);
  top->addWidget(label("书商数据文件", txtFileName), 1, 0);
  top->addWidget(txtFileName, 1, 1);
  top->addWidget(cmdSearch, 1, 2);
  top->setColumnStretch(1, 1);

  // The two kinds side by side and the two options on one line: the window
  // then fits the main window's area on an 800x600 screen, its buttons in
  // sight.
  auto *left = new QVBoxLayout;
  auto *kinds = new QHBoxLayout;
  kinds->addWidget(fraCode);
  kinds->addWidget(fraType);
  left->addLayout(kinds);
  auto *choices = new QGridLayout;
  int r = 0;
  choices->addWidget(label("馆藏字段", txtPropField), r, 0);
  choices->addWidget(txtPropField, r++, 1);
  choices->addWidget(label("文献类型", cboDocType), r, 0);
  choices->addWidget(cboDocType, r++, 1);
  choices->addWidget(label("馆藏地", cboLocation), r, 0);
  choices->addWidget(cboLocation, r++, 1);
  choices->addWidget(label("书刊状态", cboStatus), r, 0);
  choices->addWidget(cboStatus, r++, 1);
  choices->addWidget(label("重复索书号的分隔符", txtCallnoSplit), r, 0);
  choices->addWidget(txtCallnoSplit, r++, 1);
  left->addLayout(choices);
  left->addWidget(fraSub);
  auto *options = new QHBoxLayout;
  options->addWidget(chkDelField);
  options->addWidget(chkSaveMarc);
  left->addLayout(options);
  left->addWidget(fraMatchOrder);
  left->addStretch(1);

  auto *right = new QVBoxLayout;
  auto *nav = new QHBoxLayout;
  nav->addWidget(cmdPreview);
  nav->addWidget(cmdPrevious);
  nav->addWidget(cmdNext);
  nav->addStretch(1);
  right->addLayout(nav);
  right->addWidget(txtMarc, 3);
  right->addWidget(spdProject, 2);

  auto *middle = new QHBoxLayout;
  middle->addLayout(left);
  middle->addLayout(right, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(lblProgress, 1);
  for (QPushButton *b : {cmdOK, cmdStop, cmdOpenLog, cmdCancel}) buttons->addWidget(b);

  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(middle, 1);
  all->addLayout(buttons);

  // Form_Load.
  subSetEditFont(txtMarc);
  for (int i = 0; i < g_arrDocType.lngRecordCount; ++i) {
    cboDocType->addItem(g_arrDocType.text(1, i), g_arrDocType.text(0, i));
    if (g_arrDocType.text(1, i) == u8("中文图书")) cboDocType->setCurrentIndex(i);
  }
  // Qt selects the first item added to an empty combo box, so when 中文图书 is not in the table the
  // selection is cleared here, and the document type code is then empty.
  if (cboDocType->currentText() != u8("中文图书")) cboDocType->setCurrentIndex(-1);
  for (int i = 0; i < g_arrUserLocation.lngRecordCount; ++i)
    cboLocation->addItem(g_arrUserLocation.text(1, i), g_arrUserLocation.text(0, i));
  if (cboLocation->count() > 0) cboLocation->setCurrentIndex(0);
  cboStatus->addItems(acq::acceptStatusNames());
  cboStatus->setCurrentIndex(0);
  // Kept per worker, each with its own default.
  for (QLineEdit *box : keptTexts())
    box->setText(orvelt::getSetting(objectName(), box->objectName(), box->text()));
  // Ticks are stored as "1" or "0". With nothing saved the constructor's state decides:
  // chkDelField falls back to "1" and is ticked, chkSaveMarc to "0" and is not.
  for (QCheckBox *box : {chkDelField, chkSaveMarc})
    box->setChecked(orvelt::getSetting(objectName(), box->objectName(),
                                       box->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) ==
                    u"1");
  // Each button waits for what it needs: txtBatch_Change enables OK, delete and log,
  // cmdSearch_Click the preview buttons, and a started run cmdStop.
  for (QPushButton *b : {cmdOK, cmdDel, cmdOpenLog, cmdPreview, cmdPrevious, cmdNext, cmdStop})
    b->setEnabled(false);
  // Called by hand because the toggled signal is connected only below.
  chkMatchOrder_Click();

  // textEdited fires for typing but not for setText, so putting the last good batch back does not
  // run this check again. Clearing the box is accepted without a check.
  connect(txtBatch, &QLineEdit::textEdited, this, [this](const QString &t) {
    // The batch names a column and the log file: refused at entry.
    const QString fault = t.isEmpty() ? QString() : acq::strAcceptBatchFault(t);
    if (!fault.isEmpty()) {
      txtBatch->setText(m_lastBatch);
      intShowMsg(fault);
      return;
    }
    m_lastBatch = t;
  });
  connect(txtBatch, &QLineEdit::textChanged, this, &frmCheckAuto::txtBatch_Change);
  connect(txtFileName, &QLineEdit::textChanged, this, &frmCheckAuto::txtBatch_Change);
  connect(cmdSearch, &QPushButton::clicked, this, &frmCheckAuto::cmdSearch_Click);
  connect(cmdPreview, &QPushButton::clicked, this, &frmCheckAuto::cmdPreview_Click);
  connect(cmdPrevious, &QPushButton::clicked, this, &frmCheckAuto::cmdPrevious_Click);
  connect(cmdNext, &QPushButton::clicked, this, &frmCheckAuto::cmdNext_Click);
  connect(cmdOpenLog, &QPushButton::clicked, this, &frmCheckAuto::cmdOpenLog_Click);
  connect(cmdStop, &QPushButton::clicked, this, &frmCheckAuto::cmdStop_Click);
  connect(cmdDel, &QPushButton::clicked, this, &frmCheckAuto::cmdDel_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmCheckAuto::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, [this] {
    QPointer<QWidget> self(this);
    subUnloadForm(self);
  });
  connect(chkMatchOrder, &QCheckBox::toggled, this, &frmCheckAuto::chkMatchOrder_Click);
  // One switch between the two buttons emits toggled twice, once for each; clicked comes once, so
  // the query runs once.
  for (QRadioButton *o : optTimeLimit)
    connect(o, &QRadioButton::clicked, this, &frmCheckAuto::subFillOrderCataList);
}

frmCheckAuto::~frmCheckAuto() = default;

// The constructor reads and closeEvent writes through this one list, so a box added here is both
// restored and saved. The batch and the file name are left out and start empty in each window.
QList<QLineEdit *> frmCheckAuto::keptTexts() const {
  QList<QLineEdit *> out{txtPropField, txtCallnoSplit};
  for (QLineEdit *box : txtSubField) out << box;
  return out;
}

void frmCheckAuto::closeEvent(QCloseEvent *event) {
  // A preview or run can be further down the call stack, letting events in, and it goes on using
  // this window's members afterwards; closing has to wait until it returns. The settings are saved
  // only by a close that is accepted.
  if (m_busy) {
    event->ignore();
    return;
  }
  for (QLineEdit *box : keptTexts()) orvelt::saveSetting(objectName(), box->objectName(), box->text());
  for (QCheckBox *box : {chkDelField, chkSaveMarc})
    orvelt::saveSetting(objectName(), box->objectName(),
                        box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  event->accept();
}

// Serves both the batch and the file name box. A batch of blanks counts as empty. OK is left alone
// while busy, so typing during a run cannot enable it.
void frmCheckAuto::txtBatch_Change() {
  const bool batch = !txtBatch->text().trimmed().isEmpty();
  cmdDel->setEnabled(batch);
  cmdOpenLog->setEnabled(batch);
  if (!m_busy) cmdOK->setEnabled(batch && !txtFileName->text().trimmed().isEmpty());
}

acq::AcceptOptions frmCheckAuto::options(bool forRun) const {
  acq::AcceptOptions o;
  o.propField = txtPropField->text().trimmed();
  for (int i = 0; i < acq::AcceptBoxCount; ++i) o.subFields[i] = txtSubField[i]->text().trimmed();
  // A run works the first subfield out from the boxes as they stand; a preview uses the one
  // cmdPreview_Click worked out, which stays the same while stepping through records.
  o.firstSubField = forRun ? acq::strFirstSubField(o.subFields, true) : m_firstSubField;
  // The index itself is the status, so the combo box must keep the order of acceptStatusNames()
  // and must not be sorted.
  o.status = cboStatus->currentIndex();
  o.defaultLocation = cboLocation->currentData().toString();
  o.callNoSplit = txtCallnoSplit->text();
  o.batch = txtBatch->text();
  o.illMode = orvelt::settings().text(QStringLiteral("ILLMode"));
  return o;
}

void frmCheckAuto::cmdSearch_Click() {
  orvelt::ui::FileDialogRequest r;
  r.filter = u8("文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 (*.iso)|*.iso|任意文件 "
                "(*.*)|*.*");
  const auto a = orvelt::ui::runFileDialog(this, r);
  // A cancelled dialog gives an empty name, and the file, the buttons and the preview stay as they
  // were.
  if (a.fileName.isEmpty()) return;
  for (QPushButton *b : {cmdPreview, cmdPrevious, cmdNext}) b->setEnabled(true);
  txtFileName->setText(a.fileName);
  cmdPreview_Click();
}

void frmCheckAuto::cmdPreview_Click() {
  if (m_busy) return;
  txtFileName->setText(txtFileName->text().trimmed());
  if (txtFileName->text().isEmpty()) return;
  txtPropField->setText(txtPropField->text().trimmed());
  // A MARC field tag has three characters; with any other length the method returns quietly and
  // the earlier preview stays on screen.
  if (txtPropField->text().size() != 3) return;
  for (int i = 0; i < acq::BoxFirstSubField; ++i)
    txtSubField[i]->setText(txtSubField[i]->text().trimmed());
  std::array<QString, acq::AcceptBoxCount> boxes;
  for (int i = 0; i < acq::AcceptBoxCount; ++i) boxes[i] = txtSubField[i]->text();
  m_firstSubField = acq::strFirstSubField(boxes, false);
  // Records are numbered from 1, and a new preview starts at the first one whatever was shown
  // before.
  m_intPreviewNo = 1;
  subPreviewFileRecord();
  txtMarc->setFocus();
  txtMarc->moveCursor(QTextCursor::Start);
}

void frmCheckAuto::cmdPrevious_Click() {
  if (m_busy) return;
  // Previous on record 1 reads record 1 again. The lower limit also covers a file without records,
  // where the number has dropped to 0.
  m_intPreviewNo = std::max(1, m_intPreviewNo - 1);
  subPreviewFileRecord();
}

void frmCheckAuto::cmdNext_Click() {
  if (m_busy) return;
  // No upper limit is tested here, since the number of records is unknown until the file has been
  // read to its end; subPreviewFileRecord pulls the number back.
  ++m_intPreviewNo;
  subPreviewFileRecord();
}

// Shows record m_intPreviewNo by opening the file anew and counting from its start, so a step
// backwards needs no seek but a high number takes longer. If the file does not open, the display
// is left as it was.
void frmCheckAuto::subPreviewFileRecord() {
  if (m_busy) return;
  Busy busy(m_busy);
  const bool unicode = optCode[1]->isChecked();
  g_blnMarcFileUnicode = unicode;
  acq::VendorFile file(txtFileName->text().trimmed(), unicode);
  if (!file.open(nullptr)) return;
  const bool us = optMarcType[1]->isChecked();
  int counter = 0;
  while (true) {
    // Keeps the window painting during a long read. Clicks are delivered here too, and m_busy
    // turns away those that would start another preview, a run or a delete.
    QCoreApplication::processEvents();
    if (!file.nextLine()) break;
    QByteArray bytes;
    QString text;
    // One line can hold several records, so each line is emptied before the next is read.
    while (file.nextRecord(&bytes, &text)) {
      // Counting comes before parsing: the records passed over are never parsed, and a faulty one
      // still takes up a number.
      if (++counter != m_intPreviewNo) continue;
      acq::AcceptRecord &rec = m_rec;
      if (!acq::blnParseVendorRecord(rec.marc, text, bytes, unicode, us)) {
        // The log gets the record's text or, when there is none, its raw bytes decoded as GBK.
        LIB_WriteLogFile(QString(), u8("MARC错误|") + (text.isEmpty() ? gbk::decode(bytes) : text));
        // Answer 1 goes on and shows the record despite the fault; any other answer drops the rest
        // of the line.
        if (intShowMsg(QStringLiteral("SBM003")) != 1) {
          // The counter stays above N: reading runs to the end.
          file.dropLine();
          continue;
        }
      }
      acq::blnPrepareVendorRecord(rec, unicode, us ? QStringLiteral("U") : QStringLiteral("C"),
                                  cboDocType->currentData().toString());
      // Runs after blnPrepareVendorRecord on the same m_rec, whose copies then fill the grid.
      acq::subParseHoldingsField(rec, options(false), 1, {});
      showPreviewRecord();
      return;
    }
  }
  // Reached when no record was shown. With 5 records and Next pressed on the fifth, the number is
  // 6, the loop ends with counter 5, and the number returns to 5 while record 5 stays on screen.
  m_intPreviewNo = counter;
}

void frmCheckAuto::showPreviewRecord() {
  txtMarc->setPlainText(acq::strPreviewText(m_rec.marc).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  spdProject->setUpdatesEnabled(false);
  const auto &copies = m_rec.copies;
  // One row more than the copies, for the heading: 3 copies give 4 rows, with copy 0 in row 1. A
  // record without copies leaves just the heading.
  spdProject->setRows(int(copies.size()) + 1);
  for (int i = 0; i < copies.size(); ++i) {
    const acq::typAcceptCopy &c = copies[i];
    // The order must follow kCopyHeaders. QString::number keeps six significant digits, so a price
    // of 1234.567 is displayed as 1234.57; the copy's own value is not changed.
    const QString cells[] = {c.strCopyPropNo,     c.strCopyBarCode,
                             c.strCopyCallNo,     strLocationName(c.strCopyLocation),
                             QString::number(c.dblCopyPrice), c.strCopyVolPeri,
                             c.strCopyAttachment, c.strCopyRemark};
    for (int k = 1; k <= 8; ++k) spdProject->setTextMatrix(i + 1, k, cells[k - 1]);
  }
  // A subfield whose box is empty has no column. This is set again for each record, so a box
  // filled in later brings its column back.
  for (int k = 1; k <= 8; ++k) spdProject->setColHidden(k, txtSubField[k - 1]->text().isEmpty());
  spdProject->autoSizeCols(1, 8);
  spdProject->setUpdatesEnabled(true);
}

void frmCheckAuto::openLog(const QString &path) {
  if (!QFileInfo::exists(path)) {
    intShowMsg(u8("E日志文件不存在"));
    return;
  }
  // An installed opener takes precedence; without one the desktop's own program for the file is
  // used.
  if (logOpener()) {
    logOpener()(path);
    return;
  }
  // A file address, never a command line made from the path.
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The path is built from today's date and m_strBatch, the batch last taken by cmdOK_Click or
// cmdDel_Click, not from the text now in the box.
void frmCheckAuto::cmdOpenLog_Click() {
  openLog(acq::strAcceptLogPath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                                m_strBatch));
}

// Interrupts nothing itself: disabling cmdStop is the request, which the run sees when it next
// asks Host::stopped(). OK and Exit look usable at once, but until the run returns m_busy makes
// cmdOK_Click return and closeEvent refuse.
void frmCheckAuto::cmdStop_Click() {
  cmdOK->setEnabled(true);
  cmdStop->setEnabled(false);
  cmdCancel->setEnabled(true);
}

void frmCheckAuto::cmdDel_Click() {
  const QString batch = txtBatch->text();
  if (batch.isEmpty() || m_busy) return;
  // Set before the question, so the log button points to this batch even when the delete is
  // declined.
  m_strBatch = batch;
  if (intShowMsg(u8("Q批量删除验收数据？")) != 1) return;
  Busy busy(m_busy);
  // The callback uses repaint(), which draws at once without going through the event loop.
  const auto res = acq::intDeleteAcceptBatch(batch, [this](const QString &t) {
    // Painted only: nothing else runs inside the delete's transaction.
    lblProgress->setText(t);
    lblProgress->repaint();
  });
  if (res.outcome == acq::BatchDeleteResult::Outcome::OnLoan) intShowMsg(res.message);
}

void frmCheckAuto::cmdOK_Click() {
  if (m_busy) return;
  // Tested again although txtBatch_Change gates the button, because OK is enabled after a run
  // whatever the boxes hold by then.
  if (txtBatch->text().isEmpty()) {
    intShowMsg(u8("E请输入验收批次"));
    return;
  }
  txtFileName->setText(txtFileName->text().trimmed());
  if (txtFileName->text().isEmpty()) {
    intShowMsg(u8("E请选择数据文件"));
    return;
  }
  m_strBatch = txtBatch->text();
  txtPropField->setText(txtPropField->text().trimmed());
  // The trimmed text is put back in the boxes, so the worker sees the values the run uses.
  for (QLineEdit *box : txtSubField) box->setText(box->text().trimmed());

  // Lets the acceptance run reach the window only through these four calls. It holds a reference
  // and lives on this call's stack, so it must not be kept after intRunAcceptance returns.
  class Host : public acq::AcceptRunHost {
   public:
    explicit Host(frmCheckAuto &w) : m_w(w) {}
    // Stop works through this call: without event processing the click on cmdStop would not arrive
    // before the run ended.
    void events() override { QCoreApplication::processEvents(); }
    bool stopped() override { return !m_w.cmdStop->isEnabled(); }
    void progress(const QString &t) override {
      m_w.lblProgress->setText(t);
      m_w.lblProgress->repaint();
    }
    bool goOnAfterBadRecord() override { return intShowMsg(QStringLiteral("SBM003")) == 1; }

   private:
    frmCheckAuto &m_w;
  } host(*this);

  // The request is filled with values before the run starts, so editing a box while it runs does
  // not alter it.
  acq::AcceptRunRequest req;
  req.options = options(true);
  req.fileName = txtFileName->text();
  req.unicode = optCode[1]->isChecked();
  req.marcType = optMarcType[1]->isChecked() ? QStringLiteral("U") : QStringLiteral("C");
  req.docType = cboDocType->currentData().toString();
  req.delField = chkDelField->isChecked();
  req.saveMarc = chkSaveMarc->isChecked();

  cmdOK->setEnabled(false);
  cmdCancel->setEnabled(false);
  // Must come before the run: stopped() reads a disabled cmdStop as a stop request, and the run
  // would be told to stop the first time it asked.
  cmdStop->setEnabled(true);
  acq::AcceptRunResult res;
  {
    // The inner scope clears m_busy as soon as the run returns, so the window can be used and
    // closed again while the log is open.
    Busy busy(m_busy);
    res = acq::intRunAcceptance(req, host);
  }
  // A refused run shows its message; every other outcome opens the log at res.logPath.
  if (res.outcome == acq::AcceptRunResult::Outcome::Refused) {
    if (!res.finalText.isEmpty()) lblProgress->setText(res.finalText);
    intShowMsg(res.message);
  } else {
    openLog(res.logPath);
  }
  cmdOK->setEnabled(true);
  cmdCancel->setEnabled(true);
  cmdStop->setEnabled(false);
}

void frmCheckAuto::chkMatchOrder_Click() {
  const bool on = chkMatchOrder->isChecked();
  // Only the enabled state changes; the ticks are kept and come back as they were.
  for (QCheckBox *c : {chkImportNotOrder, chkUpdateMarc, chkPrice}) c->setEnabled(on);
}

void frmCheckAuto::subFillOrderCataList() {
  // Without a vendor there is nothing to ask for, and the list keeps its content.
  if (m_strVendorCode.isEmpty()) return;
  DbStatement st = DbStatement::sql(
      u" SELECT DISTINCT asord_cata_no    FROM order_record   WHERE publ_code=");
  st.text(m_strVendorCode);
  if (optTimeLimit[1]->isChecked()) {
    const QDate today =
        QDate::fromString(varGetSysValue(1).toString(), QStringLiteral("yyyy-MM-dd"));
    const int days = orvelt::settings().integer(QStringLiteral("LimitDay"));
    // With LimitDay 30 and a system date of 2024-03-31 the limit is 2024-03-01, and since the
    // comparison is strict the orders from 2024-03-02 on count.
    st.append(u" AND ord_date>").text(today.addDays(-days).toString(QStringLiteral("yyyy-MM-dd")));
  }
  st.append(u"  ORDER BY asord_cata_no ");
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0) {
    LIB_ReportError();
    return;
  }
  // Cleared only once the query has succeeded, so a database error leaves the old list in place.
  cboCata->clear();
  for (int i = 0; i < r.lngRecordCount; ++i) cboCata->addItem(r.text(0, i));
  // The entry for all catalogues goes last and is selected: after 4 catalogue numbers it has index
  // 4. It is a caption, not a catalogue number.
  cboCata->addItem(u8("全部订购目录"));
  cboCata->setCurrentIndex(cboCata->count() - 1);
}
