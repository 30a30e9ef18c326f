/*
 * Collects the details of an external MARC file to be brought in: a batch number, source, remark,
 * file name and text encoding. OK becomes available once the batch number and file name are filled
 * in. Accepting checks that the file exists, then publishes its name and encoding to shared
 * program state, adds a row to the batch list if one was given, and reports success through
 * g_blnDlgOK. Cancelling changes nothing but that flag.
 */
#include "exchange/frmnewmarcbatch.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/environment.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"
#include "platform/ui/ogrid.h"

frmNewMarcBatch::frmNewMarcBatch(orvelt::ui::OGrid *batchList, QWidget *parent)
    : QDialog(parent), m_list(batchList) {
  setObjectName(QStringLiteral("frmNewMarcBatch"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(u8("外部MARC转入"));
  // The length limit applies to pasted text as well, so the values taken from these boxes never
  // exceed it.
  auto box = [this](const char *name, int max) {
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(max);
    return e;
  };
  txtbatch = box("txtbatch", 20);
  txtSource = box("txtSource", 50);
  txtRemark = box("txtRemark", 255);
  // 32767 is QLineEdit's own default limit, so the path is not cut any shorter than usual.
  txtFileName = box("txtFileName", 32767);
  txtFileName->setMinimumWidth(300);
  lblBatch = new QLabel(u8("批次号"), this);
  lblSource = new QLabel(u8("数据来源"), this);
  lblRemark = new QLabel(u8("说明"), this);
  lblFileName = new QLabel(u8("MARC文件"), this);
  lblCode = new QLabel(u8("文件编码方式"), this);
  lblBatch->setBuddy(txtbatch);
  lblSource->setBuddy(txtSource);
  lblRemark->setBuddy(txtRemark);
  lblFileName->setBuddy(txtFileName);
  cmdSearch = new QPushButton(u8("浏览(&B)..."), this);
  cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
  // Push buttons in a dialog take Enter when they have the focus. Turning that off here and on
  // Cancel leaves Enter to the default button, OK.
  cmdSearch->setAutoDefault(false);
  optCode[0] = new QRadioButton(QStringLiteral("GBK"), this);
  optCode[0]->setObjectName(QStringLiteral("optCode0"));
  optCode[1] = new QRadioButton(QStringLiteral("Unicode"), this);
  optCode[1]->setObjectName(QStringLiteral("optCode1"));
  optCode[2] = new QRadioButton(QStringLiteral("MARC-8"), this);
  optCode[2]->setObjectName(QStringLiteral("optCode2"));
  optCode[2]->setToolTip(u8("USMARC文件的MARC-8编码"));
  optCode[3] = new QRadioButton(QStringLiteral("Latin-1"), this);
  optCode[3]->setObjectName(QStringLiteral("optCode3"));
  optCode[3]->setToolTip(u8("USMARC文件的Latin-1 (ISO 8859-1)编码"));
  // The four buttons share the dialog as parent and so exclude one another; checking one at the
  // start means an encoding is always chosen.
  optCode[0]->setChecked(true);
  cmdOk = new QPushButton(u8("确定(&O)"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  cmdOk->setDefault(true);
  // Both required boxes start empty, and no textChanged signal has come yet to run enableOk().
  cmdOk->setEnabled(false);
  cmdCancel = new QPushButton(u8("取消(&C)"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  auto *grid = new QGridLayout;
  grid->addWidget(lblBatch, 0, 0);
  grid->addWidget(txtbatch, 0, 1, 1, 2);
  grid->addWidget(lblSource, 1, 0);
  grid->addWidget(txtSource, 1, 1, 1, 2);
  grid->addWidget(lblRemark, 2, 0);
  grid->addWidget(txtRemark, 2, 1, 1, 2);
  grid->addWidget(lblFileName, 3, 0);
  grid->addWidget(txtFileName, 3, 1);
  grid->addWidget(cmdSearch, 3, 2);
  auto *codes = new QHBoxLayout;
  codes->addWidget(lblCode);
  codes->addWidget(optCode[0]);
  codes->addWidget(optCode[1]);
  codes->addWidget(optCode[2]);
  codes->addWidget(optCode[3]);
  codes->addStretch(1);
  auto *buttons = orvelt::ui::okCancelRow(cmdOk, cmdCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(codes);
  layout->addWidget(buttons);

  // Only the two required boxes are watched; the source and remark may stay empty.
  connect(txtbatch, &QLineEdit::textChanged, this, [this] { enableOk(); });
  connect(txtFileName, &QLineEdit::textChanged, this, [this] { enableOk(); });
  connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
  connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  adjustSize();
  subCenterForm(this);
}

void frmNewMarcBatch::enableOk() {
  // Text made of spaces counts as empty, so a batch number of three blanks keeps OK disabled.
  cmdOk->setEnabled(!txtbatch->text().trimmed().isEmpty() &&
                    !txtFileName->text().trimmed().isEmpty());
}

void frmNewMarcBatch::cmdSearch_Click() {
  orvelt::ui::FileDialogRequest r;
  r.title = u8("打开");
  r.filter = u8("文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 (*.iso)|*.iso|"
                "任意文件 (*.*)|*.*");
  const auto a = orvelt::ui::runFileDialog(this, r);
  // A cancelled file dialog keeps whatever was typed before. Setting the text emits textChanged,
  // so OK is updated without a further call.
  if (!a.fileName.isEmpty()) txtFileName->setText(a.fileName);
}

void frmNewMarcBatch::cmdOK_Click() {
  const QString name = txtFileName->text().trimmed();
  // Repeats the button's condition, so the method holds to it even when it is called without a
  // click.
  if (name.isEmpty() || txtbatch->text().trimmed().isEmpty()) return;
  // False for a folder as well as for a missing path. The dialog stays open for a correction, and
  // nothing shared has been changed yet.
  if (!QFileInfo(name).isFile()) {
    intShowMsg(u8("E文件不存在!"));
    return;
  }
  g_strMarcFileName = name;
  if (m_list) {
    // The old row count is the index of the new row: with 4 rows the grid grows to 5 and row 4 is
    // filled.
    const int row = m_list->rows();
    m_list->setRows(row + 1);
    const QString cells[5] = {txtbatch->text(), txtSource->text(),
                              varGetSysValue(1).toString(), varGetSysValue(4).toString(),
                              txtRemark->text()};
    // The five values go to columns 1 to 5; column 0 is left untouched.
    for (int c = 0; c < 5; ++c) m_list->setTextMatrix(row, c + 1, cells[c]);
  }
  // The number passed is the button's index plus one, so MARC-8 at index 2 gives 3. GBK, the first
  // button, is the fallback with 1.
  subChooseMarcFileCharset(optCode[1]->isChecked()   ? 2
                           : optCode[2]->isChecked() ? 3
                           : optCode[3]->isChecked() ? 4
                                                     : 1);
  // The file name, list row and encoding are all in place by now, because done() ends a modal run
  // and lets the caller continue.
  g_blnDlgOK = true;
  done(Accepted);
}

void frmNewMarcBatch::cmdCancel_Click() {
  // The shared file name, the encoding and the batch list keep their earlier values.
  g_blnDlgOK = false;
  done(Rejected);
}

// Escape and closing the window arrive here, and sending them through Cancel makes sure that
// g_blnDlgOK is cleared.
void frmNewMarcBatch::reject() {
  cmdCancel_Click();
}
