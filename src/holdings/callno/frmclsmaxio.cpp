/*
 * Exports the class-serial table, narrowed by scheme, document type and group, and imports rows
 * from a file. cmdImport_Click opens the source and runs the import on the window's own thread;
 * the import calls back into WindowSteps to ask about stopping, to report a failed row and to move
 * the progress display. Since those callbacks process events, the user can still reach the window
 * during an import. m_importing therefore blocks a second import and closing, and QPointers tell
 * whether the window still exists.
 */
#include "holdings/callno/frmclsmaxio.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "common/codetables.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/frmcatamarctablelist.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/progress.h"
#include "holdings/callno/classserialrows.h"
#include "holdings/callno/clsmaxio.h"
#include "holdings/callno/codelists.h"
#include "platform/prompter.h"
#include "reports/basexport.h"

using orvelt::ui::namedButton;

namespace cn = orvelt::callno;
using cn::named;

namespace {

// Built on first use, so it exists whatever order the program's statics are set up in. It is empty
// until a hook is set, which is why advanced() tests it before calling.
cn::ClassSerialImportRowHook &rowHook() {
  static cn::ClassSerialImportRowHook hook;
  return hook;
}

// The import's dialogue through this window: the progress display's stop
// button, the failed row's report and question.
class WindowSteps final : public cn::ClassSerialImportSteps {
 public:
  WindowSteps(frmClsMaxIO *window, clsProgressBar *bar, int total)
      : m_window(window), m_bar(bar), m_total(total) {
    // Started here because advanced() reads the elapsed time at the first row, and a timer that
    // was never started has no defined value.
    m_shown.start();
  }

  bool stopAsked() override {
    // The import holds the thread, so a click on the stop button arrives only when events are
    // processed here. That may also destroy the window, hence the test of m_window comes
    // afterwards; a vanished window counts as a stop.
    QCoreApplication::processEvents();
    return !m_window || m_bar->Interrupt();
  }
  bool goOn(int n, const cn::ClassSerialRowOutcome &outcome) override {
    // LIB_ReportError takes no argument and reads the shared state, so the error kept with this
    // row is put back there first.
    restoreDbSharedState(outcome.error);
    LIB_ReportError();
    orvelt::PromptRequest q;
    q.type = u'Q';
    q.icon = orvelt::PromptIcon::Question;
    q.title = u8("种次最大号导入");
    q.text = u8("第") + QString::number(n) + u8("条记录导入失败!是否继续导入?");
    q.buttons = orvelt::PromptButtons::YesNo;
    q.defaultAnswer = orvelt::AnswerYes;
    // Any answer other than yes ends the import; yes is preset, so simply confirming goes on with
    // the next row.
    return orvelt::prompter().ask(q) == orvelt::AnswerYes;
  }
  // The display follows at most every 100 ms and at the last row: a
  // repaint a row cost more than the row's own statements.
  void advanced(int done) override {
    // ValueAdd takes an increment, so rows are counted up between repaints: 40 rows within one
    // interval become a single step of 40. The last row passes on whatever remains.
    ++m_pending;
    if (done == m_total || m_shown.elapsed() >= 100) {
      m_bar->ValueAdd(short(m_pending));
      m_pending = 0;
      m_shown.restart();
    }
    // Outside the 100 ms limit, so the hook sees every row, including those that do not move the
    // display.
    if (rowHook()) rowHook()(done, m_bar);
  }

 private:
  QPointer<frmClsMaxIO> m_window;
  clsProgressBar *m_bar;
  int m_total;
  int m_pending = 0;
  QElapsedTimer m_shown;
};

}  // namespace

namespace orvelt::callno {
// Replaces the previous hook; an empty one switches the call off.
void setClassSerialImportRowHook(ClassSerialImportRowHook hook) {
  rowHook() = std::move(hook);
}
}  // namespace orvelt::callno

frmClsMaxIO::frmClsMaxIO(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmClsMaxIO"));
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(u8("种次最大号导入导出"));

  lblNote = named(new QLabel(u8("将种次最大号表导出到Excel工作簿，或从Excel、Access文件导入")),
                  "lblNote");
  lblNote->setWordWrap(true);
  fraImport = named(new QGroupBox(u8("导入")), "fraImport");
  fraExport = named(new QGroupBox(u8("导出")), "fraExport");
  lblFile = named(new QLabel(u8("文  件")), "lblFile");
  txtFileName = named(new QLineEdit, "txtFileName");
  cmdBrowse = namedButton("cmdBrowse", u8("浏览"));
  cmdImport = namedButton("cmdImport", u8("导入"));
  lblCls = named(new QLabel(u8("分 类 法")), "lblCls");
  lblDocType = named(new QLabel(u8("文献类型")), "lblDocType");
  lblGrp = named(new QLabel(u8("分  组")), "lblGrp");
  cboCls = named(new QComboBox, "cboCls");
  cboDocType = named(new QComboBox, "cboDocType");
  cboGrp = named(new QComboBox, "cboGrp");
  cmdExport = namedButton("cmdExport", u8("导出"));
  cmdCancel = namedButton("cmdCancel", u8("退出"));
  lblFile->setBuddy(txtFileName);
  txtFileName->setMinimumWidth(260);

  auto *imp = new QGridLayout(fraImport);
  imp->addWidget(lblFile, 0, 0);
  imp->addWidget(txtFileName, 0, 1);
  imp->addWidget(cmdBrowse, 0, 2);
  imp->addWidget(cmdImport, 1, 2);
  imp->setColumnStretch(1, 1);

  auto *exp = new QGridLayout(fraExport);
  int row = 0;
  for (auto [label, list] : {std::pair<QLabel *, QComboBox *>{lblCls, cboCls},
                             {lblDocType, cboDocType},
                             {lblGrp, cboGrp}}) {
    label->setBuddy(list);
    exp->addWidget(label, row, 0);
    exp->addWidget(list, row++, 1);
  }
  // The loop leaves row at 3, so the button lands in row 2, beside the group list.
  exp->addWidget(cmdExport, row - 1, 2);
  exp->setColumnStretch(1, 1);

  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(lblNote);
  all->addWidget(fraImport);
  all->addWidget(fraExport);
  all->addLayout(bottom);
  // The window keeps the size its layout asks for and cannot be resized by the user.
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdExport, &QPushButton::clicked, this, &frmClsMaxIO::cmdExport_Click);
  connect(cmdImport, &QPushButton::clicked, this, &frmClsMaxIO::cmdImport_Click);
  connect(cmdBrowse, &QPushButton::clicked, this, &frmClsMaxIO::cmdBrowse_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmClsMaxIO::cmdCancel_Click);
}

void frmClsMaxIO::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!m_loaded) Form_Load();
}

// A close request can arrive while the import processes events. It is refused because
// cmdImport_Click is still running on this window.
void frmClsMaxIO::closeEvent(QCloseEvent *event) {
  if (m_importing) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void frmClsMaxIO::Form_Load() {
  m_loaded = true;
  subCenterForm(this, false);
  cn::fillCodeNames(cboCls, g_arrClsScheme);
  cboCls->setCurrentIndex(intClsSchemeIndex(varGetSysPara(13)));
  cn::fillCodeNames(cboDocType, g_arrDocType);
  cboDocType->addItem(u8("全部"));
  // The last document type of that name.
  for (int r = g_arrDocType.lngRecordCount - 1; r >= 0; --r) {
    if (g_arrDocType.text(1, r) == u8("中文图书")) {
      // The list follows the table's row order, so a table row serves as list index. If no type
      // has this name, the selection stays as filling the list left it.
      cboDocType->setCurrentIndex(r);
      break;
    }
  }
  cn::fillCodeNames(cboGrp, g_arrClsGroup);
  cboGrp->addItem(u8("全部"));
  cboGrp->setCurrentIndex(cboGrp->count() - 1);
}

void frmClsMaxIO::cmdExport_Click() {
  const int scheme = cboCls->currentIndex();
  if (scheme < 0 || scheme >= g_arrClsScheme.lngRecordCount) {
    intShowMsg(u8("E请选择分类法"));
    return;
  }
  // Only a missing selection is refused here: "全部" lies one past the table's rows and is a valid
  // choice, whereas the scheme above must be a row of the table.
  if (cboDocType->currentIndex() < 0) {
    intShowMsg(u8("E请选择文献类型"));
    return;
  }
  const DbStatement statement = cn::classSerialExportStatement(
      cn::chosenCode(cboCls, g_arrClsScheme), cn::chosenCode(cboDocType, g_arrDocType),
      cn::chosenCode(cboGrp, g_arrClsGroup));
  if (orvelt::reports::subExportToTable(statement, cn::strClassSerialTitles(), this))
    intShowMsg(u8("I导出成功!"));
}

void frmClsMaxIO::cmdImport_Click() {
  // Clicks are still delivered during an import; without this a second one would start inside the
  // first.
  if (m_importing) return;
  const cn::ClassSerialSource source =
      cn::openClassSerialSource(txtFileName->text(), [this](const QStringList &names) {
        return orvelt::ui::intChooseTable(names, this);
      });
  switch (source.outcome) {
    case cn::ClassSerialSource::Nothing:
    case cn::ClassSerialSource::Cancelled:
      return;
    case cn::ClassSerialSource::Failed:
      // The reason goes to the log with the file's path, while the user sees just the short
      // message.
      LIB_WriteLogFile(QStringLiteral("frmClsMaxIO"),
                       QDir::toNativeSeparators(txtFileName->text().trimmed()) +
                           QStringLiteral(": ") + source.why);
      intShowMsg(u8("导入错误!"));
      return;
    case cn::ClassSerialSource::Table:
      break;
  }
  // The window may be destroyed while the import processes events, so afterwards it is reached
  // only through this pointer.
  QPointer<frmClsMaxIO> self(this);
  cn::ClassSerialImportResult result;
  {
    m_importing = true;
    auto bar = std::make_unique<clsProgressBar>();
    // One unit per source row, matching the row counts that WindowSteps adds.
    bar->setMax(float(source.table.rowCount()));
    bar->setMin(0);
    bar->setTitle(u8("正在导入种次最大号"));
    bar->Show();
    bar->SetLockSource(this);
    WindowSteps steps(this, bar.get(), source.table.rowCount());
    result = cn::runClassSerialImport(source.table, source.columns, steps);
    // The progress display is removed before any result message appears.
    bar.reset();
    // If the window is gone, its flag went with it and must not be written. The messages below
    // need only the local result.
    if (self) m_importing = false;
  }
  switch (result.end) {
    case cn::ClassSerialImportResult::Stopped:
      // Its first letter is no type letter: shown whole, as an error.
      intShowMsg(u8("用户已确认退出,您可以在适当时候执行导入!"));
      return;
    case cn::ClassSerialImportResult::Declined:
      return;
    case cn::ClassSerialImportResult::Done:
      // A finished run can include failed rows the user chose to pass over; with 3 of them the
      // message gets a second line giving that number.
      if (result.failed > 0)
        intShowMsg(u8("I导入成功!\n其中%1条记录未导入。").arg(result.failed));
      else
        intShowMsg(u8("I导入成功!"));
      return;
  }
}

void frmClsMaxIO::cmdBrowse_Click() {
  orvelt::ui::FileDialogRequest request;
  request.filter =
      u8("Excel文件(*.xlsx)|*.xlsx|Excel97-2003文件(*.xls)|*.xls|Access97-2003文件 "
         "(*.mdb)|*.mdb|Access文件(*.accdb)|*.accdb");
  const QString name = orvelt::ui::runFileDialog(this, request).fileName;
  // An empty name means no file was chosen, and the path already in the box is kept.
  if (!name.isEmpty()) txtFileName->setText(QDir::toNativeSeparators(name));
}

void frmClsMaxIO::cmdCancel_Click() {
  // The pointer turns null by itself if the window is destroyed while it is being unloaded.
  QPointer<QWidget> self(this);
  subUnloadForm(self);
}
