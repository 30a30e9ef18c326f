/*
 * Asks a modal question with two buttons and turns the click into a yes or no for the caller. The
 * handlers leave the answer in the global g_strDlgResult and end the dialog's event loop.
 * blnAskEditPubYear() runs the dialog and reads that global once exec() has returned.
 */
#include "recordwindow/editor/frmpubyear.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/windowglobals.h"

frmPubYear::frmPubYear(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmPubYear"));
  setWindowTitle(QString::fromUtf8("出版年著录不正确"));
  setModal(true);

  lblPrompt = new QLabel(QString::fromUtf8("请正确著录出版年,例如"), this);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblExamples = new QLabel(QString::fromUtf8("2000\n2000-\n清乾隆八年[1743]\nno date"), this);
  lblExamples->setObjectName(QStringLiteral("lblExamples"));
  lblExamples2 = new QLabel(QString::fromUtf8("2000.8\n2000-2008\n出版年不详\nn.d."), this);
  lblExamples2->setObjectName(QStringLiteral("lblExamples2"));
  cmdMarc = new QPushButton(QString::fromUtf8("编辑MARC"), this);
  cmdMarc->setObjectName(QStringLiteral("cmdMarc"));
  cmdMarc->setDefault(true);
  cmdMarc->setAutoDefault(true);
  cmdNoYear = new QPushButton(QString::fromUtf8("忽略"), this);
  cmdNoYear->setObjectName(QStringLiteral("cmdNoYear"));
  // Without auto-default this button does not become the default when it gets the focus, so Enter
  // still presses cmdMarc.
  cmdNoYear->setAutoDefault(false);

  auto *examples = new QGridLayout;
  examples->setContentsMargins(24, 0, 0, 0);
  examples->setHorizontalSpacing(36);
  examples->addWidget(lblExamples, 0, 0, Qt::AlignTop | Qt::AlignLeft);
  examples->addWidget(lblExamples2, 0, 1, Qt::AlignTop | Qt::AlignLeft);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdMarc);
  buttons->addWidget(cmdNoYear);
  auto *all = new QVBoxLayout(this);
  all->addWidget(lblPrompt);
  all->addLayout(examples);
  all->addSpacing(8);
  all->addLayout(buttons);
  // Ties the window to the layout's size hint, so it fits the texts and cannot be resized.
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdMarc, &QPushButton::clicked, this, &frmPubYear::cmdMarc_Click);
  connect(cmdNoYear, &QPushButton::clicked, this, &frmPubYear::cmdNoYear_Click);
}

void frmPubYear::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  cmdMarc->setFocus();
}

void frmPubYear::cmdMarc_Click() {
  g_strDlgResult = QStringLiteral("edit");
  accept();
}

void frmPubYear::cmdNoYear_Click() {
  g_strDlgResult.clear();
  reject();
}

bool blnAskEditPubYear(QWidget *parent) {
  // Closing the window any other way stores the record without a year.
  g_strDlgResult.clear();
  frmPubYear dialog(parent);
  dialog.exec();
  // The answer comes from the global, not from exec()'s return value. Escape or the close box runs
  // neither handler, so the empty text set before the dialog opened stands and the result is
  // false.
  return g_strDlgResult == QLatin1String("edit");
}
