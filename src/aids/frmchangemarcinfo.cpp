/*
 * Turns a short coded text into a modal dialog of two lists and a check box, and the user's choice
 * back into such a text. The global g_strDlgResult carries it both ways: the constructor reads it,
 * so it must be set before the dialog is built, and OK and Cancel overwrite it. strChangeMarcInfo
 * runs one dialog and hands the global back. intChangeBatchMarcInfoDialog builds on that and
 * passes a non-empty answer to the batch change.
 */
#include "aids/frmchangemarcinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"

using namespace orvelt::aids;

frmChangeMarcInfo::frmChangeMarcInfo(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmChangeMarcInfo"));
  setModal(true);
  for (int i = 0; i < 2; ++i) {
    lblTitle[i] = new QLabel(this);
    lblTitle[i]->setObjectName(QStringLiteral("lblTitle"));
    // Both labels have the same object name; the index property tells them apart.
    lblTitle[i]->setProperty("index", i);
  }
  cboMarcType = new QComboBox(this);
  cboMarcType->setObjectName(QStringLiteral("cboMarcType"));
  cboDocType = new QComboBox(this);
  cboDocType->setObjectName(QStringLiteral("cboDocType"));
  cboDocType->setMinimumWidth(160);
  chkOpac = new QCheckBox(this);
  chkOpac->setObjectName(QStringLiteral("chkOpac"));
  cmdOK = new QPushButton(this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  // Enter on Cancel is Cancel's; everywhere else it is OK's.
  cmdCancel->setAutoDefault(true);
  lblTitle[0]->setBuddy(cboMarcType);
  lblTitle[1]->setBuddy(cboDocType);

  auto *fields = new QGridLayout;
  fields->addWidget(lblTitle[0], 0, 0);
  fields->addWidget(cboMarcType, 0, 1);
  fields->addWidget(lblTitle[1], 1, 0);
  fields->addWidget(cboDocType, 1, 1);
  fields->addWidget(chkOpac, 2, 1);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addLayout(fields);
  all->addWidget(buttons);
  // Keeps the dialog at the size its contents ask for, so it follows the captions and list items
  // that are filled in below.
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdOK, &QPushButton::clicked, this, &frmChangeMarcInfo::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmChangeMarcInfo::cmdCancel_Click);

  setWindowTitle(QString::fromUtf8("更改MARC基本信息"));
  lblTitle[0]->setText(QString::fromUtf8("MARC 类型"));
  lblTitle[1]->setText(QString::fromUtf8("文献类型"));
  chkOpac->setText(QString::fromUtf8("OPAC显示"));
  cmdOK->setText(QString::fromUtf8("确定(&O)"));
  cmdCancel->setText(QString::fromUtf8("取消(&C)"));

  const QString input = g_strDlgResult;
  for (int i = 0; i < kMarcTypeItems; ++i) cboMarcType->addItem(strMarcTypeItem(i));
  cboMarcType->setCurrentIndex(intMarcTypeItemOf(input));
  // Column 1 of the table is shown and column 0 goes along as item data, which cmdOK_Click reads
  // back as the code. Rows are added in table order without gaps, so that a table row number can
  // serve as the list index below.
  for (int r = 0; r < g_arrDocType.lngRecordCount; ++r)
    cboDocType->addItem(g_arrDocType.text(1, r), g_arrDocType.text(0, r));
  // Nothing chosen for an empty code: intDocTypeIndex finds no row for "".
  const QString code = strDocTypeCodeOf(input);
  cboDocType->setCurrentIndex(code.trimmed().isEmpty() ? -1 : intDocTypeIndex(code));
  chkOpac->setChecked(blnOpacOf(input));
}

// Centred at showing, not in the constructor, where the contents that decide the size are still
// being filled in.
void frmChangeMarcInfo::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  subCenterForm(this);
}

void frmChangeMarcInfo::cmdOK_Click() {
  const int doc = cboDocType->currentIndex();
  // With nothing chosen the index is -1 and an empty code is passed on, so a record without a
  // document type can be confirmed as it is.
  const QString code = doc >= 0 ? cboDocType->itemData(doc).toString() : QString();
  g_strDlgResult = strMarcInfoText(cboMarcType->currentIndex(), code, chkOpac->isChecked());
  accept();
}

void frmChangeMarcInfo::cmdCancel_Click() {
  g_strDlgResult.clear();
  reject();
}

// The result of exec is not used, as the answer is in the global. After the close box the preset
// comes back unchanged, so a caller that set one sees the same text as after OK without a change.
QString strChangeMarcInfo(QWidget *parent) {
  frmChangeMarcInfo d(parent);
  d.exec();
  return g_strDlgResult;
}

namespace orvelt::aids {

int intChangeBatchMarcInfoDialog(QWidget *parent, MarcInfoBatch kind,
                                 const QString &strMoveBatch, qint64 *changed) {
  // Set before anything can return, so a cancelled run reports 0 changed records.
  if (changed) *changed = 0;
  // The close box leaves the global as it was. Without this a text left from an earlier dialog
  // would come back as the answer and start the batch.
  g_strDlgResult.clear();
  const QString answer = strChangeMarcInfo(parent);
  if (answer.isEmpty()) return 0;
  // The batch function reports success as 0, which becomes 1 here because 0 already means
  // cancelled; its other results become -1.
  return intChangeBatchMarcInfo(kind, strMoveBatch, answer, changed) == 0 ? 1 : -1;
}

}  // namespace orvelt::aids
