/*
 * Changes the content of one subfield in the member records of a work space and shows how far the
 * run has got. cmdStart_Click checks the inputs, asks for confirmation, loads the member numbers
 * and passes them with a change function to runBatchJob. The runner talks back through
 * ReplaceHost, which moves the bar and counters and lets Qt handle events during the run. A close
 * that arrives then is refused by closeEvent but noted in m_closeAsked, which the host reports as
 * a cancellation. m_strCataNo must be set before a run, as open() does.
 */
#include "workspace/frmreplacesubfield.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>

#include "common/db.h"
#include "common/errorreport.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "platform/prompter.h"
#include "workspace/core/batchchanges.h"
#include "workspace/core/batchjob.h"

namespace ws = orvelt::workspace;

namespace {

// The window's counters and bar as the runner's host.
class ReplaceHost final : public ws::BatchHost {
 public:
  // The flag is bound by reference, not copied: closeEvent sets it in the middle of a run, and
  // cancelled() must see the new value.
  ReplaceHost(frmReplaceSubField &w, const bool &closeAsked) : m_w(w), m_closeAsked(closeAsked) {}
  void begin(int total) override {
    m_w.pbProcess->setRange(0, total);
    m_w.pbProcess->setValue(0);
  }
  // Pending events are handled here, so the window repaints and a click on the close box can reach
  // closeEvent while the run still holds the thread.
  void events() override { QCoreApplication::processEvents(); }
  bool cancelled() override { return m_closeAsked; }
  // lblNum counts down and lblTrue counts the saved records: with 50 in total, 20 done and 7 saved
  // they show 30 and 7.
  void progress(int done, int total, int saved) override {
    m_w.pbProcess->setValue(done);
    m_w.lblNum->setText(QString::number(total - done));
    m_w.lblTrue->setText(QString::number(saved));
  }
  void end() override {}

 private:
  frmReplaceSubField &m_w;
  const bool &m_closeAsked;
};

}  // namespace

frmReplaceSubField::frmReplaceSubField(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmReplaceSubField"));
  setWindowTitle(u8("MARC子字段内容替换"));
  // The window deletes itself once closed, which is why cmdStart_Click watches it through a
  // QPointer across calls that handle events.
  setAttribute(Qt::WA_DeleteOnClose);
  lblTitle[0] = new QLabel(u8("子字段"));
  lblTitle[1] = new QLabel(u8("原内容"));
  lblTitle[2] = new QLabel(u8("替换内容"));
  lblTitle[8] = new QLabel(u8("总计："));
  lblTitle[9] = new QLabel(u8("剩余："));
  lblTitle[10] = new QLabel(u8("转换："));
  txtField = new QLineEdit;
  txtField->setObjectName(QStringLiteral("txtField"));
  txtField->setMaxLength(4);
  txtSource = new QLineEdit;
  txtSource->setObjectName(QStringLiteral("txtSource"));
  txtTarget = new QLineEdit;
  txtTarget->setObjectName(QStringLiteral("txtTarget"));
  lblTitle[0]->setBuddy(txtField);
  lblTitle[1]->setBuddy(txtSource);
  lblTitle[2]->setBuddy(txtTarget);
  chkAll = new QCheckBox(u8("替换整个子字段内容"));
  chkAll->setObjectName(QStringLiteral("chkAll"));
  pbProcess = new QProgressBar;
  pbProcess->setObjectName(QStringLiteral("pbProcess"));
  lblTotal = new QLabel(QStringLiteral("0"));
  lblNum = new QLabel(QStringLiteral("0"));
  lblTrue = new QLabel(QStringLiteral("0"));
  lblTotal->setObjectName(QStringLiteral("lblTotal"));
  lblNum->setObjectName(QStringLiteral("lblNum"));
  lblTrue->setObjectName(QStringLiteral("lblTrue"));
  cmdStart = new QPushButton(u8("开始(&S)"));
  cmdStart->setObjectName(QStringLiteral("cmdStart"));
  cmdExit = new QPushButton(u8("退出(&E)"));
  cmdExit->setObjectName(QStringLiteral("cmdExit"));

  auto *grid = new QGridLayout;
  grid->addWidget(lblTitle[0], 0, 0);
  grid->addWidget(txtField, 0, 1);
  grid->addWidget(lblTitle[1], 1, 0);
  grid->addWidget(txtSource, 1, 1);
  grid->addWidget(lblTitle[2], 2, 0);
  grid->addWidget(txtTarget, 2, 1);
  grid->addWidget(chkAll, 3, 1);
  auto *counts = new QHBoxLayout;
  counts->addWidget(lblTitle[8]);
  counts->addWidget(lblTotal);
  counts->addWidget(lblTitle[9]);
  counts->addWidget(lblNum);
  counts->addWidget(lblTitle[10]);
  counts->addWidget(lblTrue);
  counts->addStretch();
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdStart);
  buttons->addWidget(cmdExit);
  auto *outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addWidget(pbProcess);
  outer->addLayout(counts);
  outer->addLayout(buttons);
  // Until a run, only the inputs and the two buttons show.
  for (QWidget *w : {static_cast<QWidget *>(pbProcess), static_cast<QWidget *>(lblTitle[8]),
                     static_cast<QWidget *>(lblTitle[9]), static_cast<QWidget *>(lblTitle[10]),
                     static_cast<QWidget *>(lblTotal), static_cast<QWidget *>(lblNum),
                     static_cast<QWidget *>(lblTrue)})
    w->hide();

  connect(chkAll, &QCheckBox::clicked, this, &frmReplaceSubField::chkAll_Click);
  connect(cmdStart, &QPushButton::clicked, this, &frmReplaceSubField::cmdStart_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmReplaceSubField::closeWindow);
}

// The returned window belongs to itself: it and its MDI frame are deleted on close, so a caller
// must not delete it or keep the bare pointer past that. Without an MDI area it opens as a window
// of its own.
frmReplaceSubField *frmReplaceSubField::open(const QString &cataNo) {
  auto *w = new frmReplaceSubField;
  w->m_strCataNo = cataNo;
  QMdiArea *area = orvelt::ui::mainWindowServices().mdiArea();
  if (area) {
    // A fixed dialog: never maximized with a maximized window beside it.
    QMdiSubWindow *sub = addFixedSubWindow(
        area, w,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    subCenterForm(w);
  } else {
    w->adjustSize();
    subCenterForm(w);
    w->show();
  }
  return w;
}

void frmReplaceSubField::chkAll_Click() {
  txtSource->setEnabled(!chkAll->isChecked());
}

// Shows a message under the window's title: 'W' as a warning, 'Q' as a yes/no question with Yes
// preset, and anything else as information. The answer matters to the caller only for 'Q'.
short frmReplaceSubField::box(QChar type, const QString &text) {
  orvelt::PromptRequest req;
  req.type = type;
  req.title = windowTitle();
  req.text = text;
  if (type == u'W') {
    req.icon = orvelt::PromptIcon::Warning;
  } else if (type == u'Q') {
    req.icon = orvelt::PromptIcon::Question;
    req.buttons = orvelt::PromptButtons::YesNo;
    req.defaultAnswer = orvelt::AnswerYes;
  } else {
    req.icon = orvelt::PromptIcon::Information;
  }
  return short(orvelt::prompter().ask(req));
}

void frmReplaceSubField::setInputsEnabled(bool on) {
  txtField->setEnabled(on);
  txtTarget->setEnabled(on);
  chkAll->setEnabled(on);
  // The source text stays off while chkAll is ticked, the same rule as in chkAll_Click. Without
  // it, unlocking the inputs after a run would open a field that a whole replacement does not use.
  txtSource->setEnabled(on && !chkAll->isChecked());
  cmdStart->setEnabled(on);
  cmdExit->setEnabled(on);
}

void frmReplaceSubField::setRunLayout(bool run) {
  for (QWidget *w : {static_cast<QWidget *>(pbProcess), static_cast<QWidget *>(lblTitle[8]),
                     static_cast<QWidget *>(lblTitle[9]), static_cast<QWidget *>(lblTitle[10]),
                     static_cast<QWidget *>(lblTotal), static_cast<QWidget *>(lblNum),
                     static_cast<QWidget *>(lblTrue)})
    w->setVisible(run);
  // Inside the MDI area the frame has to be resized, since fitting the inner widget alone would
  // not change the frame around it.
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
    sub->adjustSize();
  else
    adjustSize();
}

void frmReplaceSubField::cmdStart_Click() {
  // Events are handled during a run, so this handler could be entered again; a second run would
  // share the same counters and flags.
  if (m_running) return;
  ws::SubFieldReplacement in;
  in.spec = txtField->text().trimmed();
  in.source = txtSource->text().trimmed();
  in.target = txtTarget->text().trimmed();
  in.whole = chkAll->isChecked();
  const QString problem = ws::strReplacementProblem(in);
  if (!problem.isEmpty()) {
    box(u'W', problem);
    return;
  }
  QPointer<frmReplaceSubField> self(this);
  // The question handles events while it waits, so the window may be gone when it returns. self is
  // tested after the answer and before members are used again.
  if (box(u'Q', u8("是否确认开始MARC子字段内容替换？")) != orvelt::AnswerYes || !self) return;
  setRunLayout(true);
  QStringList nos;
  if (ws::intWorkSpaceMemberNos(m_strCataNo, nos) != 0) {
    LIB_ReportError();
    return;
  }
  const int n = int(nos.size());
  lblTotal->setText(QString::number(n));
  lblNum->setText(QString::number(n));
  lblTrue->setText(QStringLiteral("0"));
  // A range of 0 to 0 turns a QProgressBar into a moving busy bar, so an empty work space gets 0
  // to 1 and stands still.
  pbProcess->setRange(0, std::max(n, 1));
  pbProcess->setValue(0);
  // The inputs hold still while the run reads them.
  setInputsEnabled(false);
  // Set before the runner starts, because from here on closeEvent must postpone a close.
  // m_closeAsked is reset with it so that an earlier request cannot stop this run.
  m_running = true;
  m_closeAsked = false;
  ws::BatchJob job;
  job.title = windowTitle();
  job.name = u8("MARC子字段内容替换");
  // The inputs are captured by value, so the run keeps the checked texts. The function answers
  // true when at least one replacement was made in the record.
  job.change = [in](typMarcRecord &r) { return ws::intReplaceSubFieldIn(r, in) > 0; };
  ReplaceHost host(*this, m_closeAsked);
  const QString cataNo = m_strCataNo;
  const ws::BatchResult result = ws::runBatchJob(nos, job, host);
  m_running = false;
  // The log entry is written only when at least one record was handled. If writing it fails, the
  // error record is cleared and nothing is shown, since the replacements are already done.
  if (result.handled > 0 &&
      ws::intLogBatchEdit(cataNo, u8("替换子字段") + in.spec, result.saved) != 0)
    LIB_DB_ClearError();
  if (!self) return;
  setInputsEnabled(true);
  // The runner's closing message said how far it got, finished or stopped.
  if (m_closeAsked || n > 0) {
    // m_running is already false here, so closeEvent lets the close through; before that it would
    // merely note the wish.
    closeWindow();
    return;
  }
  // An empty work space: nothing done, the window stays for another try.
  box(u'I', u8("MARC子字段内容替换完成。"));
}

void frmReplaceSubField::closeEvent(QCloseEvent *event) {
  if (m_running) {
    // Honoured after the record in hand.
    m_closeAsked = true;
    // The close is refused rather than delayed by Qt, because the host still writes to this
    // window's labels and bar.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void frmReplaceSubField::closeWindow() {
  // The frame is closed when there is one. It asks the inner widget to close first, so closeEvent
  // can still refuse.
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
    sub->close();
  else
    close();
}
