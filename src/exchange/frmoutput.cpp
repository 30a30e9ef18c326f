/*
 * Builds the export dialog and runs the export that the selected record format calls for. The OK
 * handler picks one of three routines; each asks for a target file, sets m_exporting, and hands
 * the work to the exchange core with a progress callback. The MARC and subfield exports take their
 * record numbers from g_varResultList, while the list export runs strSelectSql. The callbacks
 * process events in the middle of the work, so m_exporting and the disabled buttons keep a second
 * export or a close from getting in. The opener's fields must be set before the first show,
 * because Form_Load reads iOpenFileType there.
 */
#include "exchange/frmoutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/db.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"
#include "exchange/core/recordexport.h"

namespace ex = orvelt::exchange;

namespace {

// Holds the wait cursor for one scope, early returns included. Override cursors form a stack, so
// each set needs exactly one restore; a copy would restore twice, hence the deleted copy
// operations.
struct WaitPointer {
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
  WaitPointer(const WaitPointer &) = delete;
  WaitPointer &operator=(const WaitPointer &) = delete;
};

// Milliseconds since the first call, which itself returns about 0. The clock is steady, so a
// change of the system time does not upset the 100 ms spacing in countRecord.
qint64 nowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

// Record numbers shown in the end message before the list is cut short and a total is added.
constexpr int kListedSkipped = 20;
const char *const kFailed = "发生错误,导出未完成";

}  // namespace

frmOutput::frmOutput(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOutput"));
  setWindowTitle(u8("数据导出"));
  // Names a widget and returns it with its own type, so that creation and assignment fit on one
  // line. Buttons of one group share an object name and are told apart by the "index" property; -1
  // sets no such property.
  auto named = [](auto *w, const char *name, int index = -1) {
    w->setObjectName(QLatin1String(name));
    if (index >= 0) w->setProperty("index", index);
    return w;
  };
  fraCode = named(new QGroupBox(u8("编码方式"), this), "fraCode");
  optCode[0] = named(new QRadioButton(u8("GBK"), fraCode), "optCode", 0);
  optCode[1] = named(new QRadioButton(u8("Unicode(UTF-16)"), fraCode), "optCode", 1);
  fraMarcType = named(new QGroupBox(u8("书目数据格式"), this), "fraMarcType");
  const char *types[] = {"MARC数据", "书目列表信息", "MARC子字段信息"};
  for (int i = 0; i < 3; ++i)
    optMarcType[size_t(i)] = named(new QRadioButton(u8(types[i]), fraMarcType), "optMarcType", i);
  chkAdd906 = named(new QCheckBox(u8("添加906馆藏字段"), this), "chkAdd906");
  chkPropLimit = named(new QCheckBox(u8("仅限文件中的财产"), this), "chkPropLimit");
  chkLoca = named(new QCheckBox(u8("仅限选中馆藏地的财产"), this), "chkLoca");
  lbl906 = named(new QLabel(this), "lbl906");
  lbl906->setText(u8("906馆藏字段定义\n"
                     "a 财产号\nb 订户地\nc 索书号\nd 条码号\ne 书刊状态\nf 载体类型\ng 价格\n"
                     "h 年代\ni 卷期\nj 入藏日期\nk 获得方式\nl 附件\nm 备注\nn 馆藏地"));
  lblSubField = named(new QLabel(u8("（子字段之间以逗号分隔，输出unicode编码文本文件）"), this),
                      "lblSubField");
  txtSubField = named(new QPlainTextEdit(this), "txtSubField");
  // Tab moves on to the next control instead of putting a tab character among the subfield codes.
  txtSubField->setTabChangesFocus(true);
  txtSubField->setFixedHeight(txtSubField->fontMetrics().lineSpacing() * 3 + 12);
  lblListHint = named(new QLabel(this), "lblListHint");
  lblListHint->setWordWrap(true);
  lblListHint->setText(
      u8("   书目列表信息导出为工作簿文件(.xlsx)，其中一张工作表列出检索到的全部记录的MARC号、"
         "题名、责任者、出版社、出版年、ISBN和索书号。根据服务器性能和数据量,全过程大约需要几分钟"
         "或更长时间,请耐心等待"));
  // The data source of the old list export is not needed: the list is
  // read through the program's own connection.
  lblODBC = named(new QLabel(u8("ODBC数据源"), this), "lblODBC");
  txtODBC = named(new QLineEdit(QStringLiteral("ORVELT"), this), "txtODBC");
  cmdODBC = named(new QPushButton(u8("配置ODBC"), this), "cmdODBC");
  // An explicit hide() on a child lasts when the dialog is shown, so these three stay out of sight
  // although they exist and are still enabled and disabled below.
  for (QWidget *w : std::initializer_list<QWidget *>{lblODBC, txtODBC, cmdODBC}) w->hide();
  cmdOK = named(new QPushButton(u8("导出(&O)"), this), "cmdOK");
  cmdCancel = named(new QPushButton(u8("退出(&E)"), this), "cmdCancel");
  lblInfo = named(new QLabel(this), "lblInfo");

  auto *code = new QVBoxLayout(fraCode);
  code->addWidget(optCode[0]);
  code->addWidget(optCode[1]);
  auto *type = new QVBoxLayout(fraMarcType);
  for (QRadioButton *o : optMarcType) type->addWidget(o);
  auto *left = new QVBoxLayout;
  left->addWidget(fraCode);
  left->addWidget(fraMarcType);
  left->addWidget(chkAdd906);
  left->addWidget(chkPropLimit);
  left->addWidget(chkLoca);
  left->addStretch(1);
  auto *top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(lbl906);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(lblInfo, 1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(lblSubField);
  all->addWidget(txtSubField);
  all->addWidget(lblListHint);
  all->addLayout(buttons);
  setFixedWidth(520);

  // The index is captured by value, so each button reports its own position after the loop has
  // ended.
  for (int i = 0; i < 3; ++i)
    connect(optMarcType[size_t(i)], &QRadioButton::clicked, this, [this, i] { optMarcType_Click(i); });
  connect(chkAdd906, &QCheckBox::clicked, this, &frmOutput::chkAdd906_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmOutput::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmOutput::cmdCancel_Click);

  // setChecked does not emit clicked, so none of the handlers connected above runs here. The
  // enabled states that go with the first format and an unchecked 906 box are therefore set by
  // hand.
  optCode[0]->setChecked(true);
  optMarcType[0]->setChecked(true);
  chkAdd906->setChecked(false);
  chkPropLimit->setChecked(true);
  chkPropLimit->setEnabled(false);
  chkLoca->setChecked(true);
  txtODBC->setEnabled(false);
  cmdODBC->setEnabled(false);
}

// Loading comes before the base call, so the size and position are settled before the dialog
// appears. m_loaded keeps later shows from centring it again.
void frmOutput::showEvent(QShowEvent *event) {
  if (!m_loaded) Form_Load();
  QDialog::showEvent(event);
}

void frmOutput::Form_Load() {
  if (m_loaded) return;
  m_loaded = true;
  // The property limit is offered for kinds 2 and 3 alone. Hiding the box changes the height the
  // layout needs, so adjustSize follows, and centring comes last because it depends on the final
  // size.
  chkPropLimit->setVisible(iOpenFileType == 2 || iOpenFileType == 3);
  adjustSize();
  subCenterForm(this);
}

// Adjusts what belongs to the chosen format: the 906 box goes with format 0, the data source
// controls with format 1. Format 2 leaves the enabled states as the previous choice set them.
void frmOutput::optMarcType_Click(int index) {
  if (index == 0) {
    chkAdd906->setEnabled(true);
    txtODBC->setEnabled(false);
    cmdODBC->setEnabled(false);
  } else if (index == 1) {
    chkAdd906->setEnabled(false);
    txtODBC->setEnabled(true);
    cmdODBC->setEnabled(true);
  }
}

// The property limit narrows the 906 holdings, so it can be changed only while 906 fields are
// asked for. Its check mark is kept when it is disabled.
void frmOutput::chkAdd906_Click() {
  chkPropLimit->setEnabled(chkAdd906->isChecked());
}

void frmOutput::reject() {
  // The dialog waits for a running export.
  if (m_exporting) return;
  // Escape and closing the window arrive here through QDialog. Unlike the cancel button, this way
  // out leaves g_varResultList as it is.
  QDialog::reject();
}

// Leaving by the button also empties the shared result list, so code that reads g_varResultList
// afterwards finds a default-constructed result. The base reject is called directly, as the
// running export has already been ruled out.
void frmOutput::cmdCancel_Click() {
  if (m_exporting) return;
  g_varResultList = typSelectResult();
  QDialog::reject();
}

void frmOutput::cmdOK_Click() {
  if (m_exporting) return;
  if (optMarcType[0]->isChecked())
    subOutputMarc();
  else if (optMarcType[1]->isChecked())
    subOutputListToAccess();
  else
    subOutputSubFields();
  QDialog::accept();
}

// Collects field 0 of each result record, in result order. A count of zero gives an empty list.
QStringList frmOutput::foundMarcNos() const {
  QStringList nos;
  for (int r = 0; r < g_varResultList.lngRecordCount; ++r) nos << g_varResultList.text(0, r);
  return nos;
}

// repaint() draws the label at once. setText alone would wait for the event loop, which does not
// turn while an export step is working.
void frmOutput::setInfo(const QString &text) {
  lblInfo->setText(text);
  lblInfo->repaint();
}

// Record 0 and the first call after m_lastShownMs was set to -1 are shown without waiting. After
// that, calls at 40 and 99 ms past the last display return early and one at 100 ms is shown.
// Events run only on a display, so this spacing also sets how often the dialog reacts during an
// export.
void frmOutput::countRecord(const QString &what, qint64 n, qint64 count) {
  const qint64 now = nowMs();
  if (n != 0 && m_lastShownMs >= 0 && now - m_lastShownMs < 100) return;
  m_lastShownMs = now;
  setInfo(what + QString::number(n) + QStringLiteral(" / ") + QString::number(count));
  QCoreApplication::processEvents();
}

QString frmOutput::chooseTextFile() {
  WaitPointer wait;
  orvelt::ui::FileDialogRequest request;
  request.filter = u8("文本文件(*.txt)|*.txt");
  request.save = true;
  request.defaultSuffix = QStringLiteral("txt");
  // WCF011 asks below.
  request.confirmOverwrite = false;
  // A name of nothing but blanks becomes empty here and counts as cancelled.
  const QString file = orvelt::ui::runFileDialog(this, request).fileName.trimmed();
  if (file.isEmpty()) return {};
  if (QFileInfo::exists(file) && intShowMsg(QStringLiteral("WCF011")) != 1) return {};
  return file;
}

// Reports the end of an export, the gravest result first: a failure text, then an incomplete run,
// then skipped records, then success. An incomplete run without a failure text gets no message box
// here, because the caller has already reported the database error. The note on replaced
// characters joins the skipped list or the success message.
void frmOutput::endExport(bool complete, const QString &failure, const QStringList &skipped,
                          qint64 replaced) {
  const QString note = ex::strReplacedNote(replaced);
  if (!failure.isEmpty()) {
    setInfo(u8(kFailed));
    intShowMsg(u'E' + failure);
    return;
  }
  if (!complete) {
    setInfo(u8(kFailed));
    return;
  }
  if (!skipped.isEmpty()) {
    setInfo(u8("导出结束，%1条记录没有导出").arg(skipped.size()));
    // With 25 skipped records the message lists the first 20 and adds a line giving the total of
    // 25; with 20 or fewer the list is complete and no total is added.
    QString list = skipped.mid(0, kListedSkipped).join(u'\n');
    if (skipped.size() > kListedSkipped) list += u8("\n……共%1条").arg(skipped.size());
    if (!note.isEmpty()) list += u'\n' + note;
    intShowMsg(u8("E以下记录已不存在或无法读取，没有导出：\n") + list);
    return;
  }
  setInfo(u8("导出完成"));
  intShowMsg(note.isEmpty() ? u8("I导出完成") : u8("W导出完成，") + note);
}

// Runs the MARC export from file choice to end message. OK is disabled before the file dialog
// opens and enabled again on both ways out, while m_exporting is set only once a file is settled.
void frmOutput::subOutputMarc() {
  cmdOK->setEnabled(false);
  const QString file = chooseTextFile();
  if (file.isEmpty()) {
    cmdOK->setEnabled(true);
    return;
  }
  // An empty list stands for all locations, so clearing it lifts the location limit. The member
  // itself is cleared, not a copy.
  if (!chkLoca->isChecked()) strLocaList.clear();
  ex::HoldingChoice holdings;
  holdings.add906 = chkAdd906->isChecked();
  // The box starts out checked even when Form_Load hides it, so the check mark alone is not
  // enough. With iOpenFileType 1 the box is hidden and the kind passed is 0; with 2 and the box
  // checked it is 2. isVisibleTo asks about the box within this dialog, whether or not the dialog
  // itself is on screen.
  holdings.fileKind =
      chkPropLimit->isVisibleTo(this) && chkPropLimit->isChecked() ? iOpenFileType : 0;
  holdings.locations = strLocaList;
  m_exporting = true;
  cmdCancel->setEnabled(false);
  ex::RecordExportResult r;
  {
    WaitPointer wait;
    // Forgets the time of an earlier export, so the first record of this one is displayed at once.
    m_lastShownMs = -1;
    r = ex::exportSearchRecords(foundMarcNos(), file, optCode[1]->isChecked(), holdings,
                                [this](qint64 n, qint64 count) {
                                  countRecord(u8("正在导出MARC "), n, count);
                                });
  }
  m_exporting = false;
  cmdOK->setEnabled(true);
  cmdCancel->setEnabled(true);
  if (r.outcome == ex::ExportOutcome::DbFailed) {
    LIB_ReportError();
    endExport(false, {}, {});
    return;
  }
  // Replaced characters are logged only for a finished file. A failed run still passes their
  // number to endExport, where the failure text takes precedence.
  if (r.outcome == ex::ExportOutcome::Done) ex::subLogReplacedRecords(file, r.replaced);
  endExport(true, r.outcome == ex::ExportOutcome::Failed ? r.error : QString(), r.skipped,
            r.replaced.size());
}

// Exports chosen subfields. The normalised text is put back in the box and the specs are parsed
// from that, so the user sees what is exported. The check for an empty list comes before any
// button is disabled, so its return has nothing to restore.
void frmOutput::subOutputSubFields() {
  txtSubField->setPlainText(ex::strNormalizeSubFieldSpecs(txtSubField->toPlainText()));
  const QStringList specs = ex::subFieldSpecs(txtSubField->toPlainText());
  if (specs.isEmpty()) {
    intShowMsg(u8("E请输入要导出的子字段，例如200a,701a"));
    return;
  }
  cmdOK->setEnabled(false);
  const QString file = chooseTextFile();
  if (file.isEmpty()) {
    cmdOK->setEnabled(true);
    return;
  }
  m_exporting = true;
  cmdCancel->setEnabled(false);
  ex::RecordExportResult r;
  {
    WaitPointer wait;
    m_lastShownMs = -1;
    r = ex::exportSubFieldList(foundMarcNos(), specs, file, [this](qint64 n, qint64 count) {
      countRecord(u8("正在导出MARC子字段信息 "), n, count);
    });
  }
  m_exporting = false;
  cmdOK->setEnabled(true);
  cmdCancel->setEnabled(true);
  if (r.outcome == ex::ExportOutcome::DbFailed) {
    LIB_ReportError();
    endExport(false, {}, {});
    return;
  }
  // This export has no count of replaced characters to give, so the parameter keeps its default of
  // 0.
  endExport(true, r.outcome == ex::ExportOutcome::Failed ? r.error : QString(), r.skipped);
}

// Writes the summary list to a workbook. Unlike the other two it passes the search statement
// itself instead of record numbers, and its progress comes as steps, not as a record count.
void frmOutput::subOutputListToAccess() {
  cmdOK->setEnabled(false);
  // One day for the name, the sheet and every question.
  const QDate today = QDate::currentDate();
  orvelt::ui::FileDialogRequest request;
  request.title = u8("保存到工作簿文件");
  request.filter = u8("工作簿文件(*.xlsx)|*.xlsx");
  request.save = true;
  request.defaultSuffix = QStringLiteral("xlsx");
  request.fileName = ex::strListFileName(today);
  request.confirmOverwrite = false;
  const QString file = orvelt::ui::runFileDialog(this, request).fileName.trimmed();
  if (file.isEmpty() ||
      (QFileInfo::exists(file) && intShowMsg(u8("S文件已存在，是否覆盖")) != 1)) {
    cmdOK->setEnabled(true);
    return;
  }
  m_exporting = true;
  cmdCancel->setEnabled(false);
  ex::RecordExportResult r;
  {
    WaitPointer wait;
    // Step 0 is shown as fetching the data and any other step as writing it. Steps are not
    // throttled as records are.
    r = ex::exportListWorkbook(strSelectSql, file, ex::strListSheetName(today), [this](int step) {
      setInfo(step == 0 ? u8("正在抓取数据到临时表") : u8("正在输出数据到工作簿"));
      QCoreApplication::processEvents();
    });
  }
  m_exporting = false;
  cmdOK->setEnabled(true);
  cmdCancel->setEnabled(true);
  if (r.outcome == ex::ExportOutcome::DbFailed) {
    setInfo(u8(kFailed));
    LIB_ReportError();
    return;
  }
  endExport(true, r.outcome == ex::ExportOutcome::Failed ? r.error : QString(), {});
}
