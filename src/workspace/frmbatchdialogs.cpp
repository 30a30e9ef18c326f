/*
 * Builds two prompts and leaves the user's answer as text in the global g_strDlgResult. The MARC
 * information dialog also takes that global as its preset while it is constructed, so a caller
 * sets it before construction and reads it after the dialog has ended. The OK handlers write the
 * answer and accept. Cancel, Escape and the close box all end in cmdCancel_Click, which empties
 * the global before the dialog is rejected.
 */
#include "workspace/frmbatchdialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"
#include "workspace/core/batchchanges.h"

namespace ws = orvelt::workspace;

namespace {
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
// A letter's position is its row in cboMarcType, so this array and the addItems call in the
// constructor must change together. Case matters: row 0 gives "C", row 2 gives "c".
const char *const kTypeLetters[] = {"C", "U", "c", "u"};
}  // namespace

frmChangeMarcInfoWS::frmChangeMarcInfoWS(QWidget *parent) : QDialog(parent, kDialogFlags) {
  setObjectName(QStringLiteral("frmChangeMarcInfoWS"));
  setWindowTitle(u8("更改MARC基本信息"));
  lblTitle[0] = new QLabel(u8("MARC 类型"));
  lblTitle[1] = new QLabel(u8("文献类型"));
  lblTitle[2] = new QLabel(u8("MARC状态 ："));
  cboMarcType = new QComboBox;
  cboMarcType->setObjectName(QStringLiteral("cboMarcType"));
  cboMarcType->addItems({u8("CN"), u8("US"), u8("CN规范"), u8("US规范")});
  cboDocType = new QComboBox;
  cboDocType->setObjectName(QStringLiteral("cboDocType"));
  // Column 1 of the code table is shown and column 0 is kept as the item's data, which cmdOK_Click
  // reads back as the document type.
  for (int r = 0; r < g_arrDocType.lngRecordCount; ++r)
    cboDocType->addItem(g_arrDocType.text(1, r), g_arrDocType.text(0, r));
  cboMarcUse = new QComboBox;
  cboMarcUse->setObjectName(QStringLiteral("cboMarcUse"));
  cboMarcUse->addItems({u8("已编"), u8("审校")});
  chkOpac = new QCheckBox(u8("修改OPAC可见"));
  chkOpac->setObjectName(QStringLiteral("chkOpac"));
  optOPAC[0] = new QRadioButton(u8("可见"));
  optOPAC[1] = new QRadioButton(u8("不可见"));
  optOPAC[0]->setObjectName(QStringLiteral("optOPAC0"));
  optOPAC[1]->setObjectName(QStringLiteral("optOPAC1"));
  optOPAC[0]->setChecked(true);
  auto *group = new QButtonGroup(this);
  group->addButton(optOPAC[0]);
  group->addButton(optOPAC[1]);
  cmdOK = new QPushButton(u8("确定(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(u8("取消(&C)"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  auto *grid = new QGridLayout;
  for (int i = 0; i < 3; ++i) grid->addWidget(lblTitle[i], i, 0);
  lblTitle[0]->setBuddy(cboMarcType);
  lblTitle[1]->setBuddy(cboDocType);
  lblTitle[2]->setBuddy(cboMarcUse);
  grid->addWidget(cboMarcType, 0, 1, 1, 2);
  grid->addWidget(cboDocType, 1, 1, 1, 2);
  grid->addWidget(cboMarcUse, 2, 1, 1, 2);
  grid->addWidget(chkOpac, 3, 0);
  grid->addWidget(optOPAC[0], 3, 1);
  grid->addWidget(optOPAC[1], 3, 2);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addWidget(buttons);

  // The preset; nothing chosen when it names nothing.
  const QString preset = g_strDlgResult;
  // Qt selects the first item added to an empty combo box. The index goes back to -1 so that a box
  // nobody touched adds nothing to the change.
  cboMarcType->setCurrentIndex(-1);
  for (int i = 0; i < 4; ++i)
    if (preset.left(1) == QLatin1String(kTypeLetters[i])) cboMarcType->setCurrentIndex(i);
  // A preset shorter than three characters holds no full document type. From "Uab" the call gets
  // "ab".
  cboDocType->setCurrentIndex(preset.size() >= 3 ? intDocTypeIndex(preset.mid(1, 2)) : -1);
  cboMarcUse->setCurrentIndex(-1);
  g_strDlgResult.clear();

  connect(cmdOK, &QPushButton::clicked, this, &frmChangeMarcInfoWS::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmChangeMarcInfoWS::cmdCancel_Click);
  adjustSize();
  subCenterForm(this);
}

// Only what was chosen enters the change; a box at -1 leaves its field as MarcInfoChange starts
// it. Rows 0 and 1 of cboMarcUse become "3" and "4".
void frmChangeMarcInfoWS::cmdOK_Click() {
  ws::MarcInfoChange c;
  const int type = cboMarcType->currentIndex();
  if (type >= 0 && type < 4) c.marcType = QLatin1String(kTypeLetters[type]);
  if (cboDocType->currentIndex() >= 0) c.docType = cboDocType->currentData().toString();
  if (cboMarcUse->currentIndex() == 0) c.useFlag = QStringLiteral("3");
  if (cboMarcUse->currentIndex() == 1) c.useFlag = QStringLiteral("4");
  // One of the radio buttons is always on, so the check box decides whether the OPAC flag is
  // changed at all.
  if (chkOpac->isChecked()) c.opacFlag = optOPAC[0]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
  g_strDlgResult = ws::strMarcInfoChangeText(c);
  accept();
}

void frmChangeMarcInfoWS::cmdCancel_Click() {
  g_strDlgResult.clear();
  // Named with its class because a plain reject() would reach the override below, which calls this
  // handler again without end.
  QDialog::reject();
}

// Escape and the close box arrive here through QDialog, so they empty the answer just as the
// Cancel button does.
void frmChangeMarcInfoWS::reject() {
  cmdCancel_Click();
}

frmUnuseMarcField::frmUnuseMarcField(QWidget *parent) : QDialog(parent, kDialogFlags) {
  setObjectName(QStringLiteral("frmUnuseMarcField"));
  setWindowTitle(u8("MARC字段"));
  lblTitle = new QLabel(u8("请输入MARC字段："));
  txtField = new QLineEdit;
  txtField->setObjectName(QStringLiteral("txtField"));
  txtField->setMaxLength(3);
  lblTitle->setBuddy(txtField);
  cmdOK = new QPushButton(u8("确认(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(u8("取消(&C)"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *row = new QHBoxLayout;
  row->addWidget(lblTitle);
  row->addWidget(txtField);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *outer = new QVBoxLayout(this);
  outer->addLayout(row);
  outer->addWidget(buttons);
  // Closing by the close box counts as Cancel.
  g_strDlgResult.clear();
  connect(txtField, &QLineEdit::textChanged, this, &frmUnuseMarcField::txtField_Change);
  connect(cmdOK, &QPushButton::clicked, this, &frmUnuseMarcField::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmUnuseMarcField::cmdCancel_Click);
  adjustSize();
  subCenterForm(this);
}

void frmUnuseMarcField::txtField_Change() {
  // The field takes at most three characters, so the test passes at exactly three: an edit to "20"
  // turns the button off, "200" turns it on.
  cmdOK->setEnabled(txtField->text().size() > 2);
}

void frmUnuseMarcField::cmdOK_Click() {
  g_strDlgResult = txtField->text();
  accept();
}

void frmUnuseMarcField::cmdCancel_Click() {
  g_strDlgResult.clear();
  QDialog::reject();
}

// Sends Escape and the close box through the Cancel handler, which clears g_strDlgResult and then
// calls the base class.
void frmUnuseMarcField::reject() {
  cmdCancel_Click();
}
