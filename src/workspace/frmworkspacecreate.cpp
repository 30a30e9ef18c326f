/*
 * Gathers the settings for a new work space and creates it empty, from a MARC file or from an SQL
 * statement. cmdOK_Click trims the inputs and branches: the file way goes to intCreateByMarcFile,
 * the other two to intCreateBySQL. A file import runs inside the click handler and keeps the
 * window alive through FillHost, which pumps events and reads Stop from the state of cmdStop.
 * m_importing is set for that time, and the handlers for OK, Cancel, Escape and closing test it,
 * because they can be entered in the middle of the import. g_blnDlgOK tells the opener whether a
 * work space was made.
 */
#include "workspace/frmworkspacecreate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/db.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"
#include "marc/eightbitmarc.h"
#include "workspace/core/builtinqueries.h"
#include "workspace/core/marcfilefill.h"
#include "workspace/core/typedstatement.h"
#include "workspace/core/workspacecreate.h"
#include "workspace/core/workspacestore.h"
#include "workspace/typedstatementprogress.h"

namespace ws = orvelt::workspace;

namespace {

// A static inside the function is built on first use, so an opener can be set at any point of
// start-up. The reference lets setLogFileOpener assign to the same object that openLogFile calls.
std::function<void(const QString &)> &logOpener() {
  static std::function<void(const QString &)> opener;
  return opener;
}

QRadioButton *option(const QString &name, int index, const QString &text) {
  auto *b = new QRadioButton(text);
  b->setObjectName(name);
  b->setProperty("index", index);
  return b;
}

// The dialog as the import's host: its message loop, Stop, SBM003, the
// progress line and the end.
class FillHost final : public ws::MarcFillHost {
 public:
  // Keeps a reference to the dialog, so the host must not outlive it; intCreateByMarcFile holds it
  // on its stack for the length of the import.
  explicit FillHost(frmWorkSpaceCreate &d) : m_d(d) {}
  // Clicks on Stop and attempts to close the window are delivered from here, in the middle of the
  // import.
  void events() override { QCoreApplication::processEvents(); }
  // The enabled state of cmdStop is the stop flag itself. The button must be enabled before the
  // import starts, or the first question would already answer true; cmdStop_Click disables it and
  // so asks for the end.
  bool stopped() override { return !m_d.cmdStop->isEnabled(); }
  void progress(const QString &line) override { m_d.lblProgress->setText(line); }
  bool goOnAfterBadRecord() override { return intShowMsg(QStringLiteral("SBM003")) == 1; }
  // This dialog reads GBK or UTF-16 only: Cancel leaves the file to the
  // record window, which reads MARC-8 and Latin-1.
  bool goOnAsGbk(const QString &sample) override {
    return intShowMsg(orvelt::marc::strEightBitQuestion(sample, false)) == 1;
  }
  void summary(const QString &text, bool whole) override {
    m_d.lblProgress->setText(text);
    intShowMsg((whole ? QStringLiteral("I") : QStringLiteral("E")) + text);
  }
  void openLog(const QString &path) override { ws::openLogFile(path); }

 private:
  frmWorkSpaceCreate &m_d;
};

}  // namespace

namespace orvelt::workspace {

// Replaces an opener set earlier; an empty function brings back the desktop's own handling in
// openLogFile.
void setLogFileOpener(std::function<void(const QString &path)> opener) {
  logOpener() = std::move(opener);
}

void openLogFile(const QString &path) {
  if (logOpener()) {
    logOpener()(path);
    return;
  }
  // A file address, never a command line made from the path.
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace orvelt::workspace

frmWorkSpaceCreate::frmWorkSpaceCreate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmWorkSpaceCreate"));
  setWindowTitle(u8("创建工作区"));

  lblBatch = new QLabel(u8("工 作 区"));
  lblRemark = new QLabel(u8("说    明"));
  txtBatch = new QLineEdit;
  txtBatch->setObjectName(QStringLiteral("txtBatch"));
  txtBatch->setMaxLength(ws::kWorkSpaceNameMax);
  txtRemark = new QLineEdit;
  txtRemark->setObjectName(QStringLiteral("txtRemark"));
  txtRemark->setMaxLength(ws::kWorkSpaceRemarkMax);
  lblBatch->setBuddy(txtBatch);
  lblRemark->setBuddy(txtRemark);
  chkShare = new QCheckBox(u8("共享"));
  chkShare->setObjectName(QStringLiteral("chkShare"));
  chkShare->setChecked(true);

  auto *ways = new QButtonGroup(this);
  // The positions are the ids used throughout: 0 blank, 1 from a file, 2 by SQL. Reordering the
  // texts would put them on the wrong controls in subLayOut and subCheckOK.
  const char *wayTexts[] = {"创建空白工作区", "导入MARC文件创建工作区", "用SQL语句创建工作区"};
  for (int i = 0; i < 3; ++i) {
    optCreateType[i] = option(QStringLiteral("optCreateType"), i, u8(wayTexts[i]));
    ways->addButton(optCreateType[i], i);
  }

  fraFile = new QGroupBox;
  fraFile->setObjectName(QStringLiteral("fraFile"));
  txtFileName = new QLineEdit;
  txtFileName->setObjectName(QStringLiteral("txtFileName"));
  cmdSearch = new QPushButton(u8("浏览..."));
  cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
  cmdSearch->setAutoDefault(false);
  // Encoding and MARC type share the parent fraFile; without separate groups the four buttons
  // would allow only one choice among them.
  auto *codes = new QButtonGroup(this);
  auto *types = new QButtonGroup(this);
  optCode[0] = option(QStringLiteral("optCode"), 0, QStringLiteral("GBK"));
  optCode[1] = option(QStringLiteral("optCode"), 1, QStringLiteral("Unicode"));
  optMarcType[0] = option(QStringLiteral("optMarcType"), 0, QStringLiteral("CN MARC"));
  optMarcType[1] = option(QStringLiteral("optMarcType"), 1, QStringLiteral("US MARC"));
  for (int i = 0; i < 2; ++i) {
    codes->addButton(optCode[i], i);
    types->addButton(optMarcType[i], i);
  }
  optCode[0]->setChecked(true);
  optMarcType[0]->setChecked(true);
  cboDocType = new QComboBox;
  cboDocType->setObjectName(QStringLiteral("cboDocType"));
  cboMarcFlag = new QComboBox;
  cboMarcFlag->setObjectName(QStringLiteral("cboMarcFlag"));
  auto *file = new QGridLayout(fraFile);
  auto *fileLabel = new QLabel(u8("MARC文件"));
  fileLabel->setBuddy(txtFileName);
  file->addWidget(fileLabel, 0, 0);
  file->addWidget(txtFileName, 0, 1, 1, 3);
  file->addWidget(cmdSearch, 0, 4);
  file->addWidget(new QLabel(u8("文件编码方式")), 1, 0);
  file->addWidget(optCode[0], 1, 1);
  file->addWidget(optCode[1], 1, 2);
  file->addWidget(new QLabel(u8("MARC类型")), 2, 0);
  file->addWidget(optMarcType[0], 2, 1);
  file->addWidget(optMarcType[1], 2, 2);
  auto *docLabel = new QLabel(u8("文献类型"));
  docLabel->setBuddy(cboDocType);
  auto *flagLabel = new QLabel(u8("MARC状态"));
  flagLabel->setBuddy(cboMarcFlag);
  file->addWidget(docLabel, 3, 0);
  file->addWidget(cboDocType, 3, 1, 1, 2);
  file->addWidget(flagLabel, 4, 0);
  file->addWidget(cboMarcFlag, 4, 1, 1, 2);
  file->setColumnStretch(3, 1);

  fraSQL = new QGroupBox;
  fraSQL->setObjectName(QStringLiteral("fraSQL"));
  auto *sqlWays = new QButtonGroup(this);
  optSQLType[0] = option(QStringLiteral("optSQLType"), 0, u8("输入SQL"));
  optSQLType[1] = option(QStringLiteral("optSQLType"), 1, u8("内置SQL"));
  sqlWays->addButton(optSQLType[0], 0);
  sqlWays->addButton(optSQLType[1], 1);
  cboSQLType = new QComboBox;
  cboSQLType->setObjectName(QStringLiteral("cboSQLType"));
  txtSQL = new QPlainTextEdit;
  txtSQL->setObjectName(QStringLiteral("txtSQL"));
  txtSQL->setTabChangesFocus(true);
  txtSQL->setMinimumSize(520, 120);
  auto *query = new QGridLayout(fraSQL);
  query->addWidget(optSQLType[0], 0, 0);
  query->addWidget(optSQLType[1], 0, 1);
  query->addWidget(cboSQLType, 0, 2);
  query->addWidget(txtSQL, 1, 0, 1, 3);
  query->setColumnStretch(2, 1);

  cmdOK = new QPushButton(u8("确认"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  // Enter in a line edit goes to OK, since the other push buttons are not auto-default. While OK
  // is disabled, Enter does nothing.
  cmdOK->setDefault(true);
  cmdStop = new QPushButton(u8("停止"));
  cmdStop->setObjectName(QStringLiteral("cmdStop"));
  cmdStop->setAutoDefault(false);
  cmdCancel = new QPushButton(u8("取消"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);
  lblProgress = new QLabel;
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  lblProgress->setWordWrap(true);

  auto *head = new QGridLayout;
  head->addWidget(lblBatch, 0, 0);
  head->addWidget(txtBatch, 0, 1);
  head->addWidget(chkShare, 0, 2);
  head->addWidget(lblRemark, 1, 0);
  head->addWidget(txtRemark, 1, 1, 1, 2);
  head->setColumnStretch(1, 1);
  auto *wayRow = new QHBoxLayout;
  for (QRadioButton *b : optCreateType) wayRow->addWidget(b);
  wayRow->addStretch();
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(lblProgress, 1);
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdStop);
  buttons->addWidget(cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addLayout(head);
  all->addLayout(wayRow);
  all->addWidget(fraFile);
  all->addWidget(fraSQL);
  all->addLayout(buttons);
  // The window takes the height of the way's controls.
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdOK, &QPushButton::clicked, this, &frmWorkSpaceCreate::cmdOK_Click);
  connect(cmdStop, &QPushButton::clicked, this, &frmWorkSpaceCreate::cmdStop_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmWorkSpaceCreate::cmdCancel_Click);
  connect(cmdSearch, &QPushButton::clicked, this, &frmWorkSpaceCreate::cmdSearch_Click);
  // idClicked comes from the user's clicks, not from setChecked, so code that checks a button has
  // to call the handler itself, as Form_Load does.
  connect(ways, &QButtonGroup::idClicked, this, &frmWorkSpaceCreate::optCreateType_Click);
  connect(sqlWays, &QButtonGroup::idClicked, this, &frmWorkSpaceCreate::optSQLType_Click);
  // activated is sent also when the user picks the entry already shown, but not for
  // setCurrentIndex. Picking a query thus switches to the built-in way, and filling the list in
  // Form_Load does not pass through here.
  connect(cboSQLType, &QComboBox::activated, this, [this] {
    optSQLType[1]->setChecked(true);
    optSQLType_Click(1);
  });
  connect(txtBatch, &QLineEdit::textChanged, this, &frmWorkSpaceCreate::subCheckOK);
  connect(txtFileName, &QLineEdit::textChanged, this, &frmWorkSpaceCreate::subCheckOK);
  connect(txtSQL, &QPlainTextEdit::textChanged, this, &frmWorkSpaceCreate::subCheckOK);
}

void frmWorkSpaceCreate::Form_Load() {
  cboDocType->clear();
  // The list is filled in row order, because intCreateByMarcFile uses the chosen index as the row
  // of g_arrDocType. With no matching name the index stays -1, nothing is chosen and the import
  // gets an empty document type.
  int chinese = -1;
  for (int i = 0; i < g_arrDocType.lngRecordCount; ++i) {
    cboDocType->addItem(g_arrDocType.text(1, i));
    if (g_arrDocType.text(1, i) == u8("中文图书")) chinese = i;
  }
  cboDocType->setCurrentIndex(chinese);
  cboMarcFlag->clear();
  // The order counts: intCreateByMarcFile turns the index into the stored flag by adding 2.
  cboMarcFlag->addItems({u8("待编"), u8("已编"), u8("审校")});
  cboMarcFlag->setCurrentIndex(0);
  cboSQLType->clear();
  cboSQLType->addItems(ws::builtInQueryTexts());
  cboSQLType->setCurrentIndex(0);
  // Choosing an entry chooses the built-in way; the first is chosen.
  optSQLType[1]->setChecked(true);
  optSQLType_Click(1);
  QString text = ws::strTypedStatementTemplate();
  // The edit box works with single line feeds; strStatementText puts the carriage returns back
  // before the statement is used.
  txtSQL->setPlainText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
  cmdOK->setEnabled(false);
  cmdStop->setEnabled(false);
  cmdCancel->setEnabled(true);
  optCreateType[1]->setChecked(true);
  // Comes last because it sets the visible controls and the state of OK from the choices made
  // above.
  optCreateType_Click(1);
  subCenterForm(this, false);
}

void frmWorkSpaceCreate::subLayOut() {
  // The button group keeps one way checked, so neither of the first two means the SQL way.
  const int way = optCreateType[0]->isChecked() ? 0 : optCreateType[1]->isChecked() ? 1 : 2;
  fraFile->setVisible(way == 1);
  fraSQL->setVisible(way == 2);
  cmdStop->setVisible(way == 1);
  lblProgress->setVisible(way == 1);
  adjustSize();
}

void frmWorkSpaceCreate::optCreateType_Click(int) {
  subLayOut();
  subCheckOK();
}

void frmWorkSpaceCreate::optSQLType_Click(int index) {
  // The typed text is only locked, not cleared, and is there again when the user returns to
  // typing.
  txtSQL->setEnabled(index == 0);
  subCheckOK();
}

void frmWorkSpaceCreate::subCheckOK() {
  // During an import cmdOK is managed by intCreateByMarcFile and cmdStop_Click; a text change must
  // not switch it. The flag therefore has to be cleared before this is called to restore the
  // button.
  if (m_importing) return;
  // A name is needed in each way. The file way also needs a file name and the typed way a
  // statement, while a blank work space or a built-in query needs nothing more.
  bool ok = !txtBatch->text().trimmed().isEmpty();
  if (optCreateType[1]->isChecked() && txtFileName->text().trimmed().isEmpty()) ok = false;
  if (optCreateType[2]->isChecked() && optSQLType[0]->isChecked() &&
      txtSQL->toPlainText().trimmed().isEmpty())
    ok = false;
  cmdOK->setEnabled(ok);
}

void frmWorkSpaceCreate::cmdSearch_Click() {
  orvelt::ui::FileDialogRequest r;
  r.title = u8("打开");
  r.filter = u8("文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 (*.iso)|*.iso|任意文件 "
                "(*.*)|*.*");
  r.fileName = txtFileName->text();
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, r);
  if (!a.fileName.isEmpty()) txtFileName->setText(a.fileName);
}

QString frmWorkSpaceCreate::strStatementText() const {
  QString t = txtSQL->toPlainText();
  // toPlainText separates lines by a line feed alone, so no carriage return is doubled: "a\nb"
  // with 3 characters becomes 4.
  return t.replace(u'\n', QLatin1String("\r\n"));
}

void frmWorkSpaceCreate::cmdOK_Click() {
  // Both tests are needed: cmdStop_Click enables OK again while the import is still running, and
  // only m_importing then prevents a second start.
  if (!cmdOK->isEnabled() || m_importing) return;
  txtFileName->setText(txtFileName->text().trimmed());
  txtBatch->setText(txtBatch->text().trimmed());
  txtRemark->setText(txtRemark->text().trimmed());
  if (txtBatch->text().isEmpty()) return;
  if (optCreateType[1]->isChecked()) {
    intCreateByMarcFile();
    return;
  }
  intCreateBySQL();
}

int frmWorkSpaceCreate::intCreateBySQL() {
  ws::WorkSpaceCreation c;
  c.name = txtBatch->text();
  c.remark = txtRemark->text();
  c.shared = chkShare->isChecked();
  // For a blank work space neither branch runs and the fill stays as WorkSpaceCreation sets it up.
  if (optCreateType[2]->isChecked()) {
    if (optSQLType[0]->isChecked()) {
      c.fill = ws::WorkSpaceCreation::Fill::Typed;
      c.statement = strStatementText();
    } else {
      c.fill = ws::WorkSpaceCreation::Fill::BuiltIn;
      c.builtInEntry = cboSQLType->currentIndex();
    }
  }
  // While this is disabled cmdOK_Click returns at once, so no second creation can start from it.
  cmdOK->setEnabled(false);
  // A typed query runs under the progress window, whose Cancel stops it.
  const bool typed = c.fill == ws::WorkSpaceCreation::Fill::Typed;
  if (!typed) QApplication::setOverrideCursor(Qt::WaitCursor);
  TypedStatementProgress progress(this);
  const ws::WorkSpaceCreated r = ws::createWorkSpace(c, &progress);
  // Must test the same condition as the call that set the cursor, since each restore takes one
  // override off the stack.
  if (!typed) QApplication::restoreOverrideCursor();
  cmdOK->setEnabled(true);
  switch (r.outcome) {
    case ws::WorkSpaceCreated::Outcome::Created:
      g_blnDlgOK = true;
      intShowMsg(QStringLiteral("I创建成功"));
      QDialog::accept();
      return 0;
    // Refused and Failed leave the dialog open with its inputs, so the user can change them and
    // try again. A refusal brings its own text; a failure is left to LIB_ReportError.
    case ws::WorkSpaceCreated::Outcome::Refused:
      intShowMsg(r.refusal);
      return -1;
    case ws::WorkSpaceCreated::Outcome::Failed:
      LIB_ReportError();
      return -1;
  }
  return -1;
}

int frmWorkSpaceCreate::intCreateByMarcFile() {
  ws::MarcFillRequest req;
  req.name = txtBatch->text();
  req.remark = txtRemark->text();
  req.shared = chkShare->isChecked();
  req.fileName = txtFileName->text();
  req.unicode = optCode[1]->isChecked();
  req.marcType = optMarcType[0]->isChecked() ? QStringLiteral("C") : QStringLiteral("U");
  const int doc = cboDocType->currentIndex();
  req.docType = doc >= 0 ? g_arrDocType.text(0, doc) : QString();
  // Maps the list index to the flag: 0, 1 and 2 become "2", "3" and "4". With nothing chosen, -1
  // is raised to 0 and gives "2".
  req.useFlag = QString::number(2 + std::max(0, cboMarcFlag->currentIndex()));
  g_blnMarcFileUnicode = req.unicode;

  // Set before the host can pump events, so that a click or a close arriving early already finds
  // the import marked as running.
  m_importing = true;
  cmdOK->setEnabled(false);
  cmdStop->setEnabled(true);
  cmdCancel->setEnabled(false);
  lblProgress->clear();
  FillHost host(*this);
  // Returns only when the import is over; until then the dialog reacts through the host's
  // events().
  const ws::MarcFillResult r = ws::intCreateByMarcFile(req, host);
  m_importing = false;
  // Nothing was begun, so the buttons go back to their state before the import and the dialog
  // stays open. An empty refusal means that the cause has to come from LIB_ReportError.
  if (r.outcome == ws::MarcFillResult::Outcome::NotStarted) {
    cmdStop->setEnabled(false);
    cmdCancel->setEnabled(true);
    subCheckOK();
    if (r.refusal.isEmpty())
      LIB_ReportError();
    else
      intShowMsg(r.refusal);
    return -1;
  }
  // Reached by any import that started, also one that did not end as Done: the dialog closes and
  // the opener is told of the work space, while the return value still tells the two apart.
  g_blnDlgOK = true;
  QDialog::accept();
  return r.outcome == ws::MarcFillResult::Outcome::Done ? 0 : -1;
}

void frmWorkSpaceCreate::cmdStop_Click() {
  cmdOK->setEnabled(true);
  cmdCancel->setEnabled(true);
  // This is what FillHost::stopped looks at. The import is still running when this handler
  // returns, and until it ends cmdOK_Click and cmdCancel_Click turn back on m_importing although
  // their buttons are enabled again.
  cmdStop->setEnabled(false);
}

void frmWorkSpaceCreate::cmdCancel_Click() {
  if (m_importing) return;
  g_blnDlgOK = false;
  // Names the base class on purpose: the dialog's own reject calls this method, so a plain
  // reject() would recurse without end.
  QDialog::reject();
}

void frmWorkSpaceCreate::reject() {
  // Escape arrives here. During an import it counts as Stop and leaves the dialog open, because
  // the import still uses its widgets through FillHost.
  if (m_importing) {
    cmdStop_Click();
    return;
  }
  cmdCancel_Click();
}

void frmWorkSpaceCreate::closeEvent(QCloseEvent *event) {
  if (m_importing) {
    // The import ends at its next record, then the dialog closes.
    event->ignore();
    cmdStop_Click();
    return;
  }
  // The base class answers a close by calling the virtual reject, so closing the window ends in
  // cmdCancel_Click and clears g_blnDlgOK as the Cancel button does.
  QDialog::closeEvent(event);
}
