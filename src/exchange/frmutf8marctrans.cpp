/*
 * Converts a chosen UTF-8 MARC file into a UTF-16 file, with the conversion running inside the
 * click handler of the save button. cmdSave_Click sets the run flags and calls convert, whose
 * record callback updates the status line, processes events and tells the conversion whether to go
 * on. Because events run, closeEvent can be entered in the middle of a run; it does not close the
 * window then but sets m_stop and m_closeAfter, which the callback and cmdSave_Click act on.
 * offerFile fills in both paths and a kind, and after a successful run that kind makes
 * cmdSave_Click open the result in a record window.
 */
#include "exchange/frmutf8marctrans.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "exchange/core/utf8conversion.h"
#include "marc/marctextfile.h"
#include "recordwindow/open.h"

namespace ex = orvelt::exchange;
using orvelt::marc::MarcTextFile;

namespace {

const char *const kFilter =
    "文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 (*.iso)|*.iso|任意文件 (*.*)|*.*";

// Items listed per kind in the end message; the full list goes to the log.
constexpr int kListedItems = 20;

// The wait pointer while a run lasts, however it ends.
struct WaitPointer {
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
  // A copy would take the override cursor off the stack a second time.
  WaitPointer(const WaitPointer &) = delete;
  WaitPointer &operator=(const WaitPointer &) = delete;
};

// The whole input file, mapped where the system allows it, else read.
class InputBytes {
 public:
  explicit InputBytes(const QString &name) : m_file(name) {}
  // Makes the bytes available or returns false. An empty file succeeds with an empty view, since
  // there is nothing to map. If mapping is refused the file is read into m_copy, and a read that
  // yields fewer bytes than the size counts as a failure, so a part of the file is not taken for
  // the whole.
  bool open() {
    if (!m_file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = m_file.size();
    if (size == 0) return true;
    if (uchar *p = m_file.map(0, size)) {
      m_view = QByteArrayView(reinterpret_cast<const char *>(p), size);
      return true;
    }
    m_copy = m_file.readAll();
    if (m_copy.size() != size) return false;
    m_view = QByteArrayView(m_copy);
    return true;
  }
  // The view points into the mapping or into m_copy, so it is valid only as long as this object
  // lives.
  QByteArrayView bytes() const { return m_view; }
  QString errorString() const { return m_file.errorString(); }

 private:
  QFile m_file;
  QByteArray m_copy;
  QByteArrayView m_view;
};

}  // namespace

frmUTF8MarcTrans::frmUTF8MarcTrans(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmUTF8MarcTrans"));
  setWindowTitle(u8("UTF8编码MARC文件转换为UTF16编码"));
  lblUTF8FileName = new QLabel(u8("UTF8编码MARC文件"), this);
  txtUTF8FileName = new QLineEdit(this);
  txtUTF8FileName->setObjectName(QStringLiteral("txtUTF8FileName"));
  cmdUTF8FileOpen = new QPushButton(u8("浏览"), this);
  cmdUTF8FileOpen->setObjectName(QStringLiteral("cmdUTF8FileOpen"));
  lblUTF16FileName = new QLabel(u8("另存为UTF16编码文件"), this);
  txtUTF16FileName = new QLineEdit(this);
  txtUTF16FileName->setObjectName(QStringLiteral("txtUTF16FileName"));
  cmdUTF16FileOpen = new QPushButton(u8("浏览"), this);
  cmdUTF16FileOpen->setObjectName(QStringLiteral("cmdUTF16FileOpen"));
  cmdSave = new QPushButton(u8("转换"), this);
  cmdSave->setObjectName(QStringLiteral("cmdSave"));
  cmdCancel = new QPushButton(u8("取消"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  lblInfo = new QLabel(this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  // The paths are not typed: they come from the two file dialogs or from offerFile, which can
  // still set the text of a read-only box.
  for (QLineEdit *box : {txtUTF8FileName, txtUTF16FileName}) {
    box->setReadOnly(true);
    box->setMinimumWidth(320);
  }
  lblUTF8FileName->setBuddy(cmdUTF8FileOpen);
  lblUTF16FileName->setBuddy(cmdUTF16FileOpen);

  auto *files = new QGridLayout;
  files->addWidget(lblUTF8FileName, 0, 0, 1, 2);
  files->addWidget(txtUTF8FileName, 1, 0);
  files->addWidget(cmdUTF8FileOpen, 1, 1);
  files->addWidget(lblUTF16FileName, 2, 0, 1, 2);
  files->addWidget(txtUTF16FileName, 3, 0);
  files->addWidget(cmdUTF16FileOpen, 3, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(lblInfo, 1);
  buttons->addWidget(cmdSave);
  buttons->addWidget(cmdCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(files);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // Long status lines must not widen a window of fixed size.
  lblInfo->setMinimumWidth(1);
  lblInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Takes the size the layout asks for, but at least 480 wide. It must follow the label settings
  // above, which enter into the size hint.
  setFixedSize(sizeHint().expandedTo(QSize(480, 0)));

  connect(cmdUTF8FileOpen, &QPushButton::clicked, this, [this] { cmdUTF8FileOpen_Click(); });
  connect(cmdUTF16FileOpen, &QPushButton::clicked, this, [this] { cmdUTF16FileOpen_Click(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmUTF8MarcTrans::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!m_loaded) Form_Load();
}

// Runs once, on the first show; the flag keeps a window that is hidden and shown again where the
// user left it.
void frmUTF8MarcTrans::Form_Load() {
  m_loaded = true;
  subCenterForm(this);
}

// Only the last extension is split off. For "a.b.mrc" the output is "a.b-UTF16.mrc", then
// "a.b-UTF16-2.mrc" if that exists, then "-3" and so on. A name without an extension, such as
// "data", gives "data-UTF16" with no trailing dot.
void frmUTF8MarcTrans::offerFile(const QString &input, const QString &kind) {
  const QFileInfo in(input);
  const QString suffix = in.suffix().isEmpty() ? QString() : QStringLiteral(".") + in.suffix();
  QString output;
  for (int n = 1;; ++n) {
    output = in.absoluteDir().filePath(in.completeBaseName() + QStringLiteral("-UTF16") +
                                       (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix);
    if (!QFileInfo::exists(output)) break;
  }
  txtUTF8FileName->setText(input);
  txtUTF16FileName->setText(output);
  // Kept until a conversion succeeds, so a run that failed or was stopped can be repeated and
  // still ends in a record window.
  m_openKind = kind;
  lblInfo->clear();
}

void frmUTF8MarcTrans::cmdUTF8FileOpen_Click() {
  orvelt::ui::FileDialogRequest r;
  r.title = lblUTF8FileName->text();
  r.filter = u8(kFilter);
  r.fileName = txtUTF8FileName->text();
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, r);
  // An empty answer means the dialog was cancelled, and the path chosen before stays.
  if (!a.fileName.isEmpty()) txtUTF8FileName->setText(a.fileName);
}

void frmUTF8MarcTrans::cmdUTF16FileOpen_Click() {
  orvelt::ui::FileDialogRequest r;
  r.title = lblUTF16FileName->text();
  r.filter = u8(kFilter);
  r.fileName = txtUTF16FileName->text();
  r.save = true;
  // The records are added to an existing file, which is not replaced.
  r.confirmOverwrite = false;
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, r);
  if (!a.fileName.isEmpty()) txtUTF16FileName->setText(a.fileName);
}

void frmUTF8MarcTrans::cmdCancel_Click() {
  // The guarded pointer becomes null if the window is destroyed while it is being unloaded.
  QPointer<QWidget> self(this);
  subUnloadForm(self);
}

// Lets the window close when idle. During a run the close is refused whatever the answer, because
// convert is still on the call stack and uses this window; agreeing only sets the flags, and the
// close follows from cmdSave_Click.
void frmUTF8MarcTrans::closeEvent(QCloseEvent *event) {
  if (!m_running) {
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();
  // The stop has already been agreed to, so a further close does not ask again.
  if (m_stop) return;
  // When the close comes from the events run by the record callback, the conversion stands still
  // until this question is answered.
  if (intShowMsg(u8("Q正在转换，是否停止？停止后本次转换的记录都不写入文件。")) == 1) {
    m_stop = true;
    m_closeAfter = true;
  }
}

void frmUTF8MarcTrans::setInfo(const QString &text) {
  lblInfo->setText(text);
  // Drawn directly, because the reading that follows does not return to the event loop.
  lblInfo->repaint();
}

// Starts a run and cleans up after it. Without both paths, or with a run in progress, it does
// nothing.
void frmUTF8MarcTrans::cmdSave_Click() {
  const QString input = txtUTF8FileName->text(), output = txtUTF16FileName->text();
  if (input.isEmpty() || output.isEmpty() || m_running) return;
  QPointer<frmUTF8MarcTrans> self(this);
  m_running = true;
  m_stop = m_closeAfter = false;
  cmdSave->setEnabled(false);
  cmdCancel->setEnabled(false);
  // Reset before the run, so that each early return in convert leaves it false and no record
  // window opens.
  m_converted = false;
  {
    WaitPointer wait;
    convert(input, output);
  }
  // Events processed during the run may have destroyed the window. In that case no member may be
  // touched any more, not even to reset the flags.
  if (!self) return;
  // Cleared before the close below, as closeEvent refuses to close while it is set.
  m_running = false;
  cmdSave->setEnabled(true);
  cmdCancel->setEnabled(true);
  if (m_closeAfter) {
    cmdCancel_Click();
    return;
  }
  // Offered by the record window: what it could not read opens converted,
  // after the message of what was left out, if any.
  if (!m_converted || m_openKind.isEmpty()) return;
  orvelt::ui::RecordWindowRequest r;
  r.title = QStringLiteral("【MARC】文件-") + output;
  r.loadMode = 2;
  r.marcFileName = output;
  r.marcFileKind = m_openKind;
  r.marcFileUnicode = true;
  // Used up by this run: converting again in the same window does not open another record window
  // unless a file is offered anew.
  m_openKind.clear();
  orvelt::recordwindow::openRecordWindow(r);
}

// Does one conversion and reports its result. m_converted is set on the last line alone, after the
// output has been closed without error. Skipped or shortened records do not count as failure; they
// are listed and the run still counts as converted.
void frmUTF8MarcTrans::convert(const QString &input, const QString &output) {
  const QString failed = u8("转换时发生错误");
  const QFileInfo in(input), out(output);
  // Canonical paths resolve links and "..", so /data/a.mrc and /data/x/../a.mrc are seen as one
  // file. A missing file has an empty canonical path, which is why both must exist before they are
  // compared.
  if (out.exists() && in.exists() && in.canonicalFilePath() == out.canonicalFilePath()) {
    setInfo(failed);
    intShowMsg(u8("E转换后的文件不能就是要转换的文件 %1。").arg(input));
    return;
  }
  MarcTextFile file(output, true, MarcTextFile::Mode::Append);
  if (!file.open()) {
    setInfo(failed);
    intShowMsg(QStringLiteral("E") + file.errorString());
    return;
  }
  setInfo(u8("正在读取文件，请稍候..."));
  InputBytes bytes(input);
  if (!bytes.open()) {
    // The output is already open at this point, so it has to be discarded before leaving.
    file.discard();
    setInfo(failed);
    intShowMsg(u8("E无法读取文件 %1：%2").arg(input, bytes.errorString()));
    return;
  }

  // The conversion works on the view held by bytes. Declared after bytes and file, it is destroyed
  // before both.
  ex::Utf8MarcConversion conversion(bytes.bytes(), file);
  QElapsedTimer tick;
  tick.start();
  QPointer<frmUTF8MarcTrans> self(this);
  // Called with the record number; returning false stops the run. With calls 10, 20 and 26 ms
  // after the last update, only the third refreshes the status line and processes events.
  const ex::Utf8MarcConversion::Outcome outcome = conversion.run([&](int record) {
    if (tick.elapsed() >= 25) {
      lblInfo->setText(u8("正在转换第 ") + QString::number(record) + u8(" 条记录"));
      QApplication::processEvents();
      tick.restart();
    }
    // Those events may have destroyed the window, so self is tested first; m_stop is a member and
    // is read only while the window exists.
    return self && !m_stop;
  });
  const int counted = conversion.summary().records;
  switch (outcome) {
    case ex::Utf8MarcConversion::Outcome::Stopped:
      // A stop the user asked for gets a message only if discarding fails. The status line is
      // written only if the window is still there.
      if (!file.discard()) intShowMsg(QStringLiteral("E") + file.errorString());
      if (self) setInfo(u8("转换已停止，本次没有写入记录"));
      return;
    case ex::Utf8MarcConversion::Outcome::Failed: {
      const int n = conversion.failedRecord();
      setInfo(u8("转换第 ") + QString::number(n) + u8(" 条记录时发生错误"));
      intShowMsg(u8("E转换文件 %1 的第%2条记录时发生错误，本次转换没有写入记录：%3")
                     .arg(input)
                     .arg(n)
                     .arg(conversion.errorString()));
      return;
    }
    case ex::Utf8MarcConversion::Outcome::Done:
      break;
  }
  // Closing can still fail after all records were converted, so success is not reported before
  // this. The status line then names the last record counted, or gives the general text when none
  // was.
  if (!file.close()) {
    setInfo(counted > 0 ? u8("转换第 ") + QString::number(counted) + u8(" 条记录时发生错误")
                        : failed);
    intShowMsg(
        u8("E转换文件 %1 时发生错误，本次转换没有写入记录：%2").arg(input, file.errorString()));
    return;
  }
  setInfo(u8("转换完成"));
  const ex::Utf8Summary &summary = conversion.summary();
  if (!summary.clean()) {
    bool all = true;
    // Sets all to false when the limit of listed items left something out, and only then is the
    // log written.
    QString text = ex::strUtf8SummaryText(summary, kListedItems, &all);
    if (!all) {
      // One log line per item.
      bool logged = LIB_WriteLogFile(QStringLiteral("frmUTF8MarcTrans"),
                                     u8("转换文件 %1 到 %2").arg(input, output)) == 0;
      // The write stands before "&& logged", so a line that fails does not keep the following
      // lines from being tried. One failure is enough to change the closing sentence.
      for (const QString &line : ex::strUtf8SummaryText(summary, 0).split(u'\n'))
        logged =
            LIB_WriteLogFile(QStringLiteral("frmUTF8MarcTrans"), line.trimmed()) == 0 && logged;
      text += logged ? u8("\n完整的列表已写入日志文件。") : u8("\n完整的列表未能写入日志文件。");
    }
    intShowMsg(QStringLiteral("I") + text);
  }
  m_converted = true;
}
