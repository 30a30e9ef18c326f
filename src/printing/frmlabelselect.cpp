/*
 * Holds three dialogs that come before spine labels are shown for printing: one for the print
 * queue, one for the copies of a batch, one for a table of ready label texts. The first two let
 * the user pick a starting label and a starting row and column, which they leave in
 * bookMarkShared(). Each then closes itself and passes its labels to showBookMark() in a
 * SpineLabelSource. The shared values must be set before that call, and the two dialogs count
 * their starting label differently, from 1 and from 0.
 */
#include "printing/frmlabelselect.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "common/environment.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/textinput.h"
#include "common/messages.h"
#include "platform/prompter.h"
#include "printing/core/cardparams.h"
#include "printing/core/labelselection.h"
#include "printing/core/printqueue.h"
#include "printing/open.h"

namespace orvelt::printing {

namespace {

// The live queue, not a copy. Callers read entries with value(), which gives an empty entry when
// the index is out of range, so an empty queue needs no special case.
const QVector<typQueueEntry> &labels() {
  return printQueues().lvPrintQueue[0];
}

// 打印 and 取消 of both start dialogs; Enter in a box does not print.
struct PrintCancel {
  QDialogButtonBox *box;
  QPushButton *print;
  QPushButton *cancel;
};
// Makes the buttons but connects neither, because what printing does differs between the dialogs.
// The box is returned too, as the caller has to place it in its layout.
PrintCancel printCancelButtons(QWidget *parent) {
  auto *box = new QDialogButtonBox(parent);
  QPushButton *print = box->addButton(u8("打印(&P)"), QDialogButtonBox::AcceptRole);
  print->setObjectName(QStringLiteral("cmdPrint"));
  print->setAutoDefault(false);
  QPushButton *cancel = box->addButton(u8("取消(&C)"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cmdCancel"));
  cancel->setAutoDefault(false);
  return {box, print, cancel};
}

}  // namespace

frmBookPrintSelect::frmBookPrintSelect(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBookPrintSelect"));
  setWindowTitle(u8("书标打印选择"));
  auto *g = new QGridLayout(this);
  optAll = new QRadioButton(u8("全部"), this);
  optAll->setObjectName(QStringLiteral("optAll"));
  optFrom = new QRadioButton(u8("从选定索书号开始"), this);
  optFrom->setObjectName(QStringLiteral("optFrom"));
  txtCallNo = new QLineEdit(this);
  txtCallNo->setObjectName(QStringLiteral("txtCallNo"));
  sldCallNo = new QSlider(Qt::Horizontal, this);
  sldCallNo->setObjectName(QStringLiteral("sldCallNo"));
  txtBeginRow = new QLineEdit(QStringLiteral("1"), this);
  txtBeginRow->setObjectName(QStringLiteral("txtBeginRow"));
  txtBeginCol = new QLineEdit(QStringLiteral("1"), this);
  txtBeginCol->setObjectName(QStringLiteral("txtBeginCol"));
  g->addWidget(optAll, 0, 0);
  g->addWidget(optFrom, 0, 1);
  g->addWidget(txtCallNo, 1, 0, 1, 2);
  g->addWidget(sldCallNo, 2, 0, 1, 2);
  g->addWidget(new QLabel(u8("起始行"), this), 3, 0);
  g->addWidget(txtBeginRow, 3, 1);
  g->addWidget(new QLabel(u8("起始列"), this), 4, 0);
  g->addWidget(txtBeginCol, 4, 1);
  const auto [buttons, print, cancel] = printCancelButtons(this);
  g->addWidget(buttons, 5, 0, 1, 2);

  // Slider positions count from 1, so 12 entries give 1 to 12. An empty queue still gets the valid
  // range 1 to 1, with a blank call number.
  sldCallNo->setRange(1, std::max<int>(1, int(labels().size())));
  txtCallNo->setText(labels().value(0).strCallNo);
  auto enable = [this] {
    txtCallNo->setEnabled(optFrom->isChecked());
    sldCallNo->setEnabled(optFrom->isChecked());
  };
  optAll->setChecked(true);
  // Called by hand because optAll was checked before its signal was connected.
  enable();
  // One connection is enough: the two buttons exclude each other, so optAll toggles on every
  // switch.
  connect(optAll, &QRadioButton::toggled, this, enable);
  connect(sldCallNo, &QSlider::valueChanged, this,
          [this](int v) { txtCallNo->setText(labels().value(v - 1).strCallNo); });
  connect(txtCallNo, &QLineEdit::editingFinished, this, &frmBookPrintSelect::txtCallNo_Find);
  connect(print, &QPushButton::clicked, this, &frmBookPrintSelect::cmdPrint_Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Moves the slider to the first entry whose call number equals the typed text exactly. Without a
// match the slider stays where it is, and it is the slider, not the text, that cmdPrint_Click()
// reads.
void frmBookPrintSelect::txtCallNo_Find() {
  const QString text = txtCallNo->text();
  for (int i = sldCallNo->minimum(); i <= sldCallNo->maximum(); ++i)
    if (labels().value(i - 1).strCallNo == text) {
      sldCallNo->setValue(i);
      return;
    }
}

// Returns false, with the dialog still open and the shared values untouched, when the starting row
// and column are not accepted.
bool frmBookPrintSelect::cmdPrint_Click() {
  int row = 0, col = 0;
  if (!blnStartPosition(txtBeginRow->text(), txtBeginCol->text(), cardParams().g_typBookMarkParam,
                        &row, &col)) {
    PromptRequest req;
    req.type = u'E';
    req.icon = PromptIcon::Error;
    req.title = windowTitle();
    req.text = strStartPositionMessage();
    prompter().ask(req);
    return false;
  }
  BookMarkShared &s = bookMarkShared();
  // Printing everything is the same as starting at entry 1.
  s.m_iPrintStart = optAll->isChecked() ? 1 : sldCallNo->value();
  s.m_intBeginRow = row;
  s.m_intBeginCol = col;
  // The label window is given the parent's window as owner, since this dialog is about to close.
  QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
  // Hides this dialog before the label window comes up; exec() itself returns only after this
  // method has finished.
  accept();
  SpineLabelSource source;
  // The whole queue goes along, even when printing starts further down; the start is carried by
  // m_iPrintStart alone.
  source.arrQueue = labels();
  showBookMark(SpineLabelQueue, source, owner);
  return true;
}

void showBookPrintSelect(QWidget *parent) {
  frmBookPrintSelect d(parent);
  d.exec();
}

}  // namespace orvelt::printing

namespace orvelt::printing {

// Data behind the batch dialog. sets is the batch as it was read once, copies is the part left by
// the chosen worker, in the chosen order. The slider positions are rows of copies, so the two must
// change together.
struct frmBookMarkPrintSel::Sets {
  BatchCopySets sets;
  typSelectResult copies;
  int iMode = 0;
};

// Builds the controls, reads the batch, and only then connects the signals. A failed read or a
// batch without copies returns before m_loaded is set, leaving a dialog whose buttons do nothing.
frmBookMarkPrintSel::frmBookMarkPrintSel(const QString &batch, int iMode, QWidget *parent)
    : QDialog(parent), m_sets(std::make_unique<Sets>()) {
  setObjectName(QStringLiteral("frmBookMarkPrintSel"));
  setWindowTitle(u8("书标打印选择"));
  m_sets->iMode = iMode;
  auto *g = new QGridLayout(this);
  cboWkr = new QComboBox(this);
  cboWkr->setObjectName(QStringLiteral("cboWkr"));
  const char *orders[] = {"财产号", "索书号", "验收时间"};
  for (int i = 0; i < 3; ++i) {
    optOrd[i] = new QRadioButton(u8(orders[i]), this);
    optOrd[i]->setObjectName(QStringLiteral("optOrd%1").arg(i));
    g->addWidget(optOrd[i], 1, i);
  }
  optOrd[0]->setChecked(true);
  optPrintSel[0] = new QRadioButton(u8("全部"), this);
  optPrintSel[1] = new QRadioButton(u8("从选定开始"), this);
  for (int i = 0; i < 2; ++i) {
    optPrintSel[i]->setObjectName(QStringLiteral("optPrintSel%1").arg(i));
    g->addWidget(optPrintSel[i], 2, i);
  }
  // The order and the start are two choices: without groups the five
  // buttons of one parent would take each other's check.
  auto *orderGroup = new QButtonGroup(this);
  for (QRadioButton *o : optOrd) orderGroup->addButton(o);
  auto *starts = new QButtonGroup(this);
  for (QRadioButton *o : optPrintSel) starts->addButton(o);
  // Checked only now that the groups exist; before that it would have cleared the check on
  // optOrd[0].
  optPrintSel[0]->setChecked(true);
  sldStart = new QSlider(Qt::Horizontal, this);
  sldStart->setObjectName(QStringLiteral("sldStart"));
  txtPropNo = new QLineEdit(this);
  txtPropNo->setObjectName(QStringLiteral("txtPropNo"));
  txtCallNo = new QLineEdit(this);
  txtCallNo->setObjectName(QStringLiteral("txtCallNo"));
  txtBeginRow = new QLineEdit(QStringLiteral("1"), this);
  txtBeginRow->setObjectName(QStringLiteral("txtBeginRow"));
  txtBeginCol = new QLineEdit(QStringLiteral("1"), this);
  txtBeginCol->setObjectName(QStringLiteral("txtBeginCol"));
  g->addWidget(new QLabel(u8("工号"), this), 0, 0);
  g->addWidget(cboWkr, 0, 1, 1, 2);
  g->addWidget(sldStart, 3, 0, 1, 3);
  g->addWidget(txtPropNo, 4, 0);
  g->addWidget(txtCallNo, 4, 1, 1, 2);
  g->addWidget(new QLabel(u8("起始行"), this), 5, 0);
  g->addWidget(txtBeginRow, 5, 1);
  g->addWidget(new QLabel(u8("起始列"), this), 6, 0);
  g->addWidget(txtBeginCol, 6, 1);
  const auto [buttons, print, cancel] = printCancelButtons(this);
  g->addWidget(buttons, 7, 0, 1, 3);
  for (QLineEdit *e : {txtPropNo, txtCallNo}) {
    e->setReadOnly(true);
    e->setStyleSheet(QStringLiteral("background: rgb(192, 192, 192)"));
  }
  // A retrospective batch has no check time.
  optOrd[2]->setVisible(iMode == 0);

  if (intReadBatchCopies(batch, iMode, &m_sets->sets) < 0) return;
  if (m_sets->sets.varRowsByPropNo.lngRecordCount == 0) {
    intShowMsg(u8("E该批次没有任何财产信息!"));
    return;
  }
  m_loaded = true;
  const typSelectResult &w = m_sets->sets.varBatchWorkers;
  for (int k = 0; k < w.lngRecordCount; ++k) cboWkr->addItem(w.text(0, k));
  // The entry for all workers comes last, and subApplyLabelFilter() recognises it by that
  // position. Anything added after it would break the test.
  cboWkr->addItem(u8("全部"));
  cboWkr->setCurrentIndex(cboWkr->count() - 1);
  // Positions count from 0 here, matching the rows of copies.
  sldStart->setMinimum(0);
  sldStart->setEnabled(false);
  // Needs the worker box filled and a choice made in it, and sets the slider's maximum for the
  // first time.
  subApplyLabelFilter();

  // Goes back to printing everything. If a start had been chosen, the check below makes
  // optPrintSel[1] toggle off, and its handler calls this again; the second call finds the button
  // already checked and emits nothing more, so it ends there.
  auto startAll = [this] {
    optPrintSel[0]->setChecked(true);
    txtPropNo->clear();
    txtCallNo->clear();
    sldStart->setEnabled(false);
  };
  connect(cboWkr, &QComboBox::currentIndexChanged, this, [this, startAll] {
    // Comes before the filter, so that a slider moved by a smaller maximum does not write a row
    // into the boxes: showRow() does nothing while everything is to be printed.
    startAll();
    subApplyLabelFilter();
  });
  for (QRadioButton *o : optOrd)
    connect(o, &QRadioButton::clicked, this, [this, startAll] {
      startAll();
      subApplyLabelFilter();
      sldStart->setValue(0);
      showRow(0);
    });
  connect(optPrintSel[1], &QRadioButton::toggled, this, [this, startAll](bool from) {
    if (!from) {
      startAll();
      return;
    }
    sldStart->setEnabled(true);
    // Only the number the rows are sorted by can be typed in. Sorted by accession number that is
    // txtPropNo; by call number or check time it is txtCallNo.
    const bool byProp = order() == OrderPropNo;
    txtPropNo->setReadOnly(!byProp);
    txtCallNo->setReadOnly(byProp);
    txtPropNo->setStyleSheet(byProp ? QString() : QStringLiteral("background: rgb(192, 192, 192)"));
    txtCallNo->setStyleSheet(byProp ? QStringLiteral("background: rgb(192, 192, 192)") : QString());
    // The slider does not move when a start is chosen, so the row it stands on has to be shown
    // from here.
    showRow(sldStart->value());
  });
  connect(sldStart, &QSlider::valueChanged, this, &frmBookMarkPrintSel::showRow);
  connect(txtPropNo, &QLineEdit::returnPressed, this, [this] { txtFind(true); });
  connect(txtCallNo, &QLineEdit::returnPressed, this, [this] { txtFind(false); });
  connect(print, &QPushButton::clicked, this, &frmBookMarkPrintSel::cmdPrint_Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete Sets to delete it, and the type is complete
// only in this file.
frmBookMarkPrintSel::~frmBookMarkPrintSel() = default;

const typSelectResult &frmBookMarkPrintSel::labelCopies() const {
  return m_sets->copies;
}

int frmBookMarkPrintSel::order() const {
  return optOrd[2]->isChecked()   ? OrderCheckTime
         : optOrd[1]->isChecked() ? OrderCallNo
                                  : OrderPropNo;
}

// Rebuilds copies from the batch already read, without another query, and fits the slider to the
// new row count.
void frmBookMarkPrintSel::subApplyLabelFilter() {
  const bool all = cboWkr->currentIndex() == cboWkr->count() - 1;
  // The qualified name is needed because the member of the same name hides the free function. An
  // empty worker string stands for all workers.
  m_sets->copies = orvelt::printing::subApplyLabelFilter(m_sets->sets, order(),
                                                         all ? QString() : cboWkr->currentText());
  const int n = m_sets->copies.lngRecordCount;
  // Eight rows give positions 0 to 7. With one row or none there is no start to choose, so that
  // button is unchecked and disabled.
  if (n > 1) {
    sldStart->setMaximum(n - 1);
    optPrintSel[1]->setEnabled(true);
  } else {
    optPrintSel[0]->setChecked(true);
    optPrintSel[1]->setEnabled(false);
  }
}

// Column 0 of copies is the call number and column 4 the accession number; txtFind() searches the
// same two columns.
void frmBookMarkPrintSel::showRow(int row) {
  if (!optPrintSel[1]->isChecked()) return;
  txtCallNo->setText(m_sets->copies.text(0, row));
  txtPropNo->setText(m_sets->copies.text(4, row));
}

// Goes to the first row that equals the typed text exactly. Without a match the slider returns to
// row 0 and a message is shown.
void frmBookMarkPrintSel::txtFind(bool byPropNo) {
  const QString text = (byPropNo ? txtPropNo : txtCallNo)->text();
  const typSelectResult &c = m_sets->copies;
  for (int r = 0; r < c.lngRecordCount; ++r)
    if (c.text(byPropNo ? 4 : 0, r) == text) {
      sldStart->setValue(r);
      // Needed because the slider emits nothing when it already stands on row r, and the other box
      // would then keep its old text.
      showRow(r);
      return;
    }
  sldStart->setValue(0);
  intShowMsg(u8("E输入的值不正确"));
}

// Checks the starting position first, as the queue dialog does, so a refused one changes no shared
// value.
bool frmBookMarkPrintSel::cmdPrint_Click() {
  int row = 0, col = 0;
  if (!blnStartPosition(txtBeginRow->text(), txtBeginCol->text(), cardParams().g_typBookMarkParam,
                        &row, &col)) {
    PromptRequest req;
    req.type = u'E';
    req.icon = PromptIcon::Error;
    req.title = windowTitle();
    req.text = strStartPositionMessage();
    prompter().ask(req);
    return false;
  }
  BookMarkShared &s = bookMarkShared();
  // Call number and check time order both give 1; only accession number order gives 0.
  s.m_iType = order() == OrderPropNo ? 0 : 1;
  // Counted from 0, unlike the queue dialog: starting at the third label gives 2 here and 3 there.
  s.m_iPrintStart = optPrintSel[0]->isChecked() ? 0 : sldStart->value();
  s.m_intBeginRow = row;
  s.m_intBeginCol = col;
  SpineLabelSource source;
  // The labels go over already filtered and sorted, so the start refers to a row of exactly this
  // set.
  source.varLabelCopies = m_sets->copies;
  QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
  accept();
  showBookMark(SpineLabelCopies, source, owner);
  return true;
}

}  // namespace orvelt::printing

namespace orvelt::printing {

// Takes the label texts over and keeps them until OK is pressed.
frmBookMarkNum::frmBookMarkNum(QVector<QStringList> arrLabelText, QWidget *parent)
    : QDialog(parent), m_arrLabelText(std::move(arrLabelText)) {
  setObjectName(QStringLiteral("frmBookMarkNum"));
  setWindowTitle(u8("请输入书标个数"));
  auto *g = new QGridLayout(this);
  txtNum = new QLineEdit(this);
  txtNum->setObjectName(QStringLiteral("txtNum"));
  txtNum->setMaxLength(5);
  orvelt::ui::installKeyFilter(
      txtNum, [](QLineEdit *box, int key) {
        // Enter belongs to the default button, not to the mask.
        return key == 13 ? key : intMaskKeyPress(box, key, QStringLiteral("#####"));
      });
  auto *box = new QDialogButtonBox(this);
  QPushButton *ok = box->addButton(u8("确定(&O)"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  g->addWidget(txtNum, 0, 0);
  g->addWidget(box, 1, 0);
  connect(ok, &QPushButton::clicked, this, &frmBookMarkNum::cmdOK_Click);
  subCenterForm(this);
}

// Accepts 1 to 49. Empty text converts to 0 and is turned down like 50 or more: the method returns
// false without a message and the dialog stays open.
bool frmBookMarkNum::cmdOK_Click() {
  const int n = txtNum->text().toInt();
  if (n <= 0 || n >= 50) return false;
  // Read before accept(), as in the other two dialogs, so that the label window belongs to the
  // opener's window.
  QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
  accept();
  SpineLabelSource source;
  source.arrLabelText = m_arrLabelText;
  showBookMark(SpineLabelTable, source, owner);
  return true;
}

}  // namespace orvelt::printing
