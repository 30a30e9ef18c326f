/*
 * Collects search values from a text box or a file and runs one add per value against the work
 * space m_strCataNo. Form_Load resets g_blnDlgOK and the controls; cmdOK_Click then gathers the
 * text, cuts it with ws::conditionLines and hands the lines one by one to intRunLine, which cuts
 * them into values with ws::conditionValues. Values that were not queried gather in one list
 * across the lines and are named in the closing text, while a failed value ends the run and closes
 * the dialog. ConditionBox, the multi-line input, looks at a key first and leaves the rest to
 * QPlainTextEdit.
 */
#include "workspace/frmworkspaceadddetl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/unichar.h"
#include "common/ui/virtualkey.h"
#include "common/windowglobals.h"
#include "marc/minoritykeys.h"
#include "platform/gbk.h"
#include "search/core/valueboxkeys.h"
#include "workspace/core/memberadders.h"

namespace ws = orvelt::workspace;

namespace {

// A value file's text: GBK, or UTF-16 little-endian after its byte-order
// mark. False with *error when it cannot be read.
bool readValueFile(const QString &name, bool unicode, QString *text, QString *error) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QDir::toNativeSeparators(name) + u8("：") + f.errorString();
    return false;
  }
  QByteArray bytes = f.readAll();
  // readAll returns the bytes it got even when reading broke off, so only the error state tells a
  // short read from a whole file.
  if (f.error() != QFileDevice::NoError) {
    *error = QDir::toNativeSeparators(name) + u8("：") + f.errorString();
    return false;
  }
  if (!unicode) {
    *text = gbk::decode(bytes);
    return true;
  }
  // Left in place, the mark would become a character at the front of the first value. The bytes FF
  // FE 2D 4E shrink to 2D 4E, and 2 / 2 gives one unit, 中. A file without the mark is read in the
  // same byte order, and an odd last byte is dropped by the division.
  if (bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
  *text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                             bytes.size() / 2);
  return true;
}

}  // namespace

namespace orvelt::workspace {

ConditionBox::ConditionBox(QWidget *parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
}

void ConditionBox::focusInEvent(QFocusEvent *event) {
  QPlainTextEdit::focusInEvent(event);
  // Runs after the base class and on every gain of focus, so coming back from another window also
  // drops the selection and puts the caret behind the text.
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  setTextCursor(c);
}

void ConditionBox::keyPressEvent(QKeyEvent *event) {
  const int key = ui::virtualKeyOf(event);
  if (key == 13) {
    // A new line in the box, in place of what is selected.
    textCursor().insertText(QStringLiteral("\n"));
    event->accept();
    return;
  }
  // The text travels through the globals both ways: it is stored before the call and read back
  // after it. setPlainText leaves the caret at the start, hence the move to the end.
  if (key == 119) {
    g_strUniCharText = toPlainText();
    g_intUniCharSelStart = textCursor().position();
    subShowUniChar(window());
    setPlainText(g_strUniCharText);
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
    setFocus();
    event->accept();
    return;
  }
  // The minority-script layouts and their "?" echo, as the search boxes
  // have them; no phrases, no search on Enter here.
  search::ValueBoxContext context;
  context.dialog = search::ValueBoxDialog::PaperSearch;
  context.layout = strActiveKeyboardLayout();
  const QTextCursor c = textCursor();
  // TextBoxState takes a start and a length: a selection from 3 to 5 is passed as 3 and 2. A line
  // break counts as one position in the document and one character in toPlainText, so the
  // positions fit the text.
  const TextBoxState box{toPlainText(), c.selectionStart(), c.selectionEnd() - c.selectionStart()};
  const QString typed = event->text();
  // A key that yields no text, or more than one UTF-16 unit, is passed as a null character; the
  // virtual key still identifies it.
  const search::ValueBoxKey r = search::valueBoxKey(box, key, ui::shiftStateOf(event),
                                                    typed.size() == 1 ? typed[0] : QChar(), context);
  switch (r.action) {
    case search::ValueBoxKey::Replace: {
      // The whole text is replaced, which puts the caret at the start, so r.box.caret has to be
      // applied afterwards.
      setPlainText(r.box.text);
      QTextCursor at = textCursor();
      at.setPosition(r.box.caret);
      setTextCursor(at);
      event->accept();
      return;
    }
    case search::ValueBoxKey::Drop:
      event->accept();
      return;
    default:
      QPlainTextEdit::keyPressEvent(event);
  }
}

}  // namespace orvelt::workspace

frmWorkSpaceAddDetl::frmWorkSpaceAddDetl(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmWorkSpaceAddDetl"));
  setWindowTitle(u8("按查询条件添加MARC到工作区"));
  Label1 = new QLabel(u8("查询条件"));
  cboCond = new QComboBox;
  cboCond->setObjectName(QStringLiteral("cboCond"));
  Label1->setBuddy(cboCond);
  Label2 = new QLabel(u8("任意匹配，多个查询值之间以逗号或回车分隔，同一个查询值中的多个检索词以加号分"
                         "隔，如“中国+年鉴，南京+史，物理，化学”"));
  Label2->setWordWrap(true);
  // Radio buttons under one parent exclude each other by default. Two groups keep the choice of
  // source and the choice of encoding independent; the ids match the array indexes.
  auto *inputs = new QButtonGroup(this);
  auto *codes = new QButtonGroup(this);
  const char *inputTexts[] = {"查询值外部文件", "输入文本"};
  const char *codeTexts[] = {"GBK", "Unicode"};
  for (int i = 0; i < 2; ++i) {
    optInput[i] = new QRadioButton(u8(inputTexts[i]));
    optInput[i]->setObjectName(QStringLiteral("optInput"));
    optInput[i]->setProperty("index", i);
    inputs->addButton(optInput[i], i);
    optCode[i] = new QRadioButton(u8(codeTexts[i]));
    optCode[i]->setObjectName(QStringLiteral("optCode"));
    optCode[i]->setProperty("index", i);
    codes->addButton(optCode[i], i);
  }
  txtFile = new QLineEdit;
  txtFile->setObjectName(QStringLiteral("txtFile"));
  cmdBrowse = new QPushButton(u8("浏览"));
  cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
  // None of the three push buttons is a default or auto-default one, so Enter in txtFile does not
  // start a query or close the dialog.
  cmdBrowse->setAutoDefault(false);
  Label3 = new QLabel(u8("文件编码方式"));
  txtCond = new ws::ConditionBox;
  txtCond->setObjectName(QStringLiteral("txtCond"));
  txtCond->setMinimumSize(480, 150);
  lblInfo = new QLabel;
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);
  cmdOK = new QPushButton(u8("确认"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setAutoDefault(false);
  cmdCancel = new QPushButton(u8("退出"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  auto *grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(cboCond, 0, 1, 1, 3);
  grid->addWidget(Label2, 1, 0, 1, 4);
  grid->addWidget(optInput[0], 2, 0);
  grid->addWidget(txtFile, 2, 1, 1, 2);
  grid->addWidget(cmdBrowse, 2, 3);
  grid->addWidget(Label3, 3, 0);
  grid->addWidget(optCode[0], 3, 1);
  grid->addWidget(optCode[1], 3, 2);
  grid->addWidget(optInput[1], 4, 0, 1, 4);
  grid->addWidget(txtCond, 5, 0, 1, 4);
  grid->setColumnStretch(2, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(lblInfo, 1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  // The widgets were made without a parent; adding the filled layouts to this top layout makes
  // them children of the dialog, which then deletes them.
  auto *all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdOK, &QPushButton::clicked, this, &frmWorkSpaceAddDetl::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmWorkSpaceAddDetl::cmdCancel_Click);
  connect(cmdBrowse, &QPushButton::clicked, this, &frmWorkSpaceAddDetl::cmdBrowse_Click);
}

void frmWorkSpaceAddDetl::Form_Load() {
  // Stays false until a run of cmdOK_Click gets through its last line of values.
  g_blnDlgOK = false;
  cboCond->clear();
  cboCond->addItems(ws::conditionScopeTexts());
  cboCond->setCurrentIndex(0);
  optInput[1]->setChecked(true);
  optCode[0]->setChecked(true);
  txtCond->clear();
  subSetEditFont(txtCond);
  lblInfo->clear();
  adjustSize();
  subCenterForm(this, false);
}

void frmWorkSpaceAddDetl::cmdBrowse_Click() {
  orvelt::ui::FileDialogRequest r;
  r.title = u8("打开");
  r.filter = u8("文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 (*.iso)|*.iso|任意文件 "
                "(*.*)|*.*");
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, r);
  if (!a.fileName.isEmpty()) txtFile->setText(a.fileName);
  // Done even when the file dialog was cancelled; only the name in txtFile is then left as it was.
  optInput[0]->setChecked(true);
}

void frmWorkSpaceAddDetl::cmdCancel_Click() {
  if (m_running) return;
  QDialog::reject();
}

int frmWorkSpaceAddDetl::intRunLine(const QString &line, QStringList &skipped) {
  // With nothing chosen currentIndex is -1, which max turns into the first scope. The entries of
  // conditionScopeTexts must therefore stand in the order of the ConditionScope values.
  const auto scope = ws::ConditionScope(std::max(0, cboCond->currentIndex()));
  for (const QString &value : ws::conditionValues(line)) {
    lblInfo->setText(u8("正在查询 ") + value + u8(" ，请稍候..."));
    // The loop does not return to the event loop between values, and setText only schedules a
    // paint; repaint draws the value's name before its query starts.
    lblInfo->repaint();
    qint64 added = 0;
    const int rc = ws::intAddMembersByCondition(m_strCataNo, scope, value, &added);
    // A result of 1 is not a failure: the value is noted for the closing text and the loop goes
    // on. A negative result is reported here, so the caller shows no message of its own.
    if (rc == 1) skipped << value;
    if (rc < 0) {
      LIB_ReportError();
      return -1;
    }
  }
  return 0;
}

void frmWorkSpaceAddDetl::cmdOK_Click() {
  if (m_running) return;
  QString text;
  if (optInput[0]->isChecked()) {
    txtFile->setText(txtFile->text().trimmed());
    QString error;
    // An empty file name is not an error: nothing is read and text stays empty. A file that cannot
    // be read stops here, before m_running and the wait cursor are set, so nothing has to be
    // undone.
    if (!txtFile->text().isEmpty() &&
        !readValueFile(txtFile->text(), optCode[1]->isChecked(), &text, &error)) {
      intShowMsg(u8("E无法读取查询值文件：") + error);
      return;
    }
  } else {
    text = txtCond->toPlainText().trimmed();
  }
  m_running = true;
  QStringList skipped;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const QString &line : ws::conditionLines(text)) {
    if (intRunLine(line, skipped) != 0) {
      // Override cursors are stacked, so this way out needs its own restore, or the wait cursor
      // would outlive the dialog.
      QApplication::restoreOverrideCursor();
      m_running = false;
      QDialog::reject();
      return;
    }
  }
  QApplication::restoreOverrideCursor();
  m_running = false;
  QString done = u8("查询完成，相关MARC已插入工作区") + m_strCataNo;
  // A value with no term left would match a whole index group.
  if (!skipped.isEmpty()) done += u8("；没有检索词、未查询的查询值：") + skipped.join(u8("，"));
  lblInfo->setText(done);
  // The dialog stays open for further values. Once true, the flag keeps its value through later
  // runs until Form_Load is called again.
  g_blnDlgOK = true;
}
