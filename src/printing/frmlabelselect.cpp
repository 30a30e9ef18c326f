#include "printing/frmlabelselect.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "common/environment.h"
#include "platform/prompter.h"
#include "printing/core/cardparams.h"
#include "printing/core/labelselection.h"
#include "printing/core/printqueue.h"
#include "printing/open.h"

namespace orvelt::printing {

namespace {

QString u8(const char *s) {
  return QString::fromUtf8(s);
}

const QVector<typQueueEntry> &labels() {
  return printQueues().lvPrintQueue[0];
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
  auto *buttons = new QDialogButtonBox(this);
  QPushButton *print = buttons->addButton(u8("打印(&P)"), QDialogButtonBox::AcceptRole);
  print->setObjectName(QStringLiteral("cmdPrint"));
  print->setAutoDefault(false);
  QPushButton *cancel = buttons->addButton(u8("取消(&C)"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cmdCancel"));
  cancel->setAutoDefault(false);
  g->addWidget(buttons, 5, 0, 1, 2);

  sldCallNo->setRange(1, std::max<int>(1, int(labels().size())));
  txtCallNo->setText(labels().value(0).strCallNo);
  auto enable = [this] {
    txtCallNo->setEnabled(optFrom->isChecked());
    sldCallNo->setEnabled(optFrom->isChecked());
  };
  optAll->setChecked(true);
  enable();
  connect(optAll, &QRadioButton::toggled, this, enable);
  connect(sldCallNo, &QSlider::valueChanged, this,
          [this](int v) { txtCallNo->setText(labels().value(v - 1).strCallNo); });
  connect(txtCallNo, &QLineEdit::editingFinished, this, &frmBookPrintSelect::txtCallNo_Find);
  connect(print, &QPushButton::clicked, this, &frmBookPrintSelect::cmdPrint_Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmBookPrintSelect::txtCallNo_Find() {
  const QString text = txtCallNo->text();
  for (int i = sldCallNo->minimum(); i <= sldCallNo->maximum(); ++i)
    if (labels().value(i - 1).strCallNo == text) {
      sldCallNo->setValue(i);
      return;
    }
}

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
  s.m_iPrintStart = optAll->isChecked() ? 1 : sldCallNo->value();
  s.m_intBeginRow = row;
  s.m_intBeginCol = col;
  QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
  accept();
  SpineLabelSource source;
  source.arrQueue = labels();
  showBookMark(SpineLabelQueue, source, owner);
  return true;
}

void showBookPrintSelect(QWidget *parent) {
  frmBookPrintSelect d(parent);
  d.exec();
}

}  // namespace orvelt::printing
