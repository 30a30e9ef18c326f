/*
 * Collects the settings of one import and hands them to the caller in a single step. The
 * constructor builds and wires the boxes; Form_Load fills the lists at the first show, so
 * m_strDocType must be set before then. Edits of the catalogue number and both lists run updateOk,
 * which gates cmdOk, and cmdOK_Click checks the deadline before it writes through m_params. That
 * pointer is the caller's and must stay valid while the dialog can be accepted.
 */
#include "acquisition/frmautoinimple.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "acquisition/core/acqbasedata.h"
#include "common/codetables.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/ui/textinput.h"

// Keeps its value after the dialog is gone, until the next OK or Cancel, so read it straight after
// the dialog closes.
bool g_blnAutoInParamsOK = false;

namespace {

// A text box held to maxBytes GBK bytes, a key refused once it holds that
// many characters.
void limitBox(QLineEdit *box, int maxBytes) {
  orvelt::ui::installKeyFilter(box, [maxBytes](QLineEdit *b, int key) {
    return intLimitTextKey(b, key, maxBytes);
  });
  orvelt::ui::installByteLimit(box, maxBytes);
}

}  // namespace

frmAutoInImple::frmAutoInImple(orvelt::acquisition::OrderImportParams *params, QWidget *parent)
    : QDialog(parent), m_params(params) {
  setObjectName(QStringLiteral("frmAutoInImple"));
  setWindowTitle(u8("征订转入设置"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  cboPubl = new QComboBox(this);
  cboPubl->setObjectName(QStringLiteral("cboPubl"));
  txtAsordCataNo = new QLineEdit(this);
  txtAsordCataNo->setObjectName(QStringLiteral("txtAsordCataNo"));
  txtAsordCataNo->setMaxLength(40);
  txtAsordEndDate = new QLineEdit(this);
  txtAsordEndDate->setObjectName(QStringLiteral("txtAsordEndDate"));
  cboDocType = new QComboBox(this);
  cboDocType->setObjectName(QStringLiteral("cboDocType"));
  txtRemark = new QLineEdit(this);
  txtRemark->setObjectName(QStringLiteral("txtRemark"));
  txtRemark->setMaxLength(255);
  txtAsordNoPrefix = new QLineEdit(this);
  txtAsordNoPrefix->setObjectName(QStringLiteral("txtAsordNoPrefix"));
  txtAsordNoPrefix->setMaxLength(50);
  Label1 = new QLabel(u8("若无092b字段,由目录名+序号自动生成征订号"), this);
  cmdOk = new QPushButton(u8("确定(&O)"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  cmdOk->setEnabled(false);
  cmdOk->setDefault(true);
  cmdCancel = new QPushButton(u8("取消(&C)"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  auto *g = new QGridLayout(this);
  // Labels and fields pair up by index, so both arrays must keep the same order and the loop's
  // count of six.
  const char *labels[] = {"书    商", "征订目录号", "征订截止期", "文献类型", "说    明", "征订号前缀"};
  QWidget *fields[] = {cboPubl, txtAsordCataNo, txtAsordEndDate, cboDocType, txtRemark,
                       txtAsordNoPrefix};
  for (int i = 0; i < 6; ++i) {
    auto *l = new QLabel(u8(labels[i]), this);
    l->setBuddy(fields[i]);
    g->addWidget(l, i, 0);
    g->addWidget(fields[i], i, 1);
  }
  g->addWidget(Label1, 6, 0, 1, 2);
  auto *buttons = orvelt::ui::okCancelRow(cmdOk, cmdCancel);
  g->addWidget(buttons, 7, 0, 1, 2);
  g->setSizeConstraint(QLayout::SetFixedSize);
  txtAsordCataNo->setMinimumWidth(260);

  // Both this and setMaxLength apply: 40 ASCII characters stop at the length of 40, while Chinese
  // text, two GBK bytes a character, stops at 30 characters.
  limitBox(txtAsordCataNo, 60);
  limitBox(txtAsordNoPrefix, 50);
  limitBox(txtRemark, 255);
  orvelt::ui::installKeyFilter(txtAsordEndDate, [](QLineEdit *b, int key) {
    return intMaskKeyPress(b, key, QStringLiteral("####-##-##"));
  });
  connect(txtAsordCataNo, &QLineEdit::textChanged, this, &frmAutoInImple::updateOk);
  connect(txtAsordCataNo, &QLineEdit::editingFinished, this, [this] {
    const QString t = txtAsordCataNo->text().trimmed().toUpper();
    if (t != txtAsordCataNo->text()) txtAsordCataNo->setText(t);
  });
  connect(cboPubl, &QComboBox::currentIndexChanged, this, &frmAutoInImple::updateOk);
  connect(cboDocType, &QComboBox::currentIndexChanged, this, &frmAutoInImple::updateOk);
  connect(cmdOk, &QPushButton::clicked, this, &frmAutoInImple::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmAutoInImple::cmdCancel_Click);
}

// A show event comes again whenever the dialog is shown again; m_loaded keeps a later one from
// wiping what was entered.
void frmAutoInImple::showEvent(QShowEvent *event) {
  if (!m_loaded) {
    m_loaded = true;
    Form_Load();
  }
  QDialog::showEvent(event);
}

void frmAutoInImple::Form_Load() {
  subCenterForm(this);
  cboDocType->clear();
  int chosen = -1;
  for (int i = 0; i < g_arrDocType.lngRecordCount; ++i) {
    cboDocType->addItem(g_arrDocType.text(1, i), g_arrDocType.text(0, i));
    // A preset code that matches no row leaves chosen at -1, so nothing is selected and OK waits
    // for a choice.
    if (!m_strDocType.isEmpty() && g_arrDocType.text(0, i) == m_strDocType) chosen = i;
  }
  if (m_strDocType.isEmpty())
    subRestoreControlState(cboDocType);
  else
    cboDocType->setCurrentIndex(chosen);
  cboPubl->clear();
  for (int i = 0; i < g_arrVendor.lngRecordCount; ++i)
    cboPubl->addItem(g_arrVendor.text(1, i), g_arrVendor.text(0, i));
  // Qt selects the first item added to an empty combo box; clearing that makes the vendor a
  // deliberate choice.
  cboPubl->setCurrentIndex(-1);
  // Only the year is filled in, for example 2024 from 2024-05-01; the worker types the rest.
  txtAsordEndDate->setText(varGetSysValue(1).toString().left(4));
  updateOk();
}

void frmAutoInImple::updateOk() {
  cmdOk->setEnabled(!txtAsordCataNo->text().trimmed().isEmpty() && cboPubl->currentIndex() >= 0 &&
                    cboDocType->currentIndex() >= 0);
}

void frmAutoInImple::cmdOK_Click() {
  if (!cmdOk->isEnabled()) return;
  // The full mask ####-##-## is 10 characters long, so the prefilled year alone, 4 characters, is
  // refused and the dialog stays open.
  if (txtAsordEndDate->text().size() != 10) {
    intShowMsg(u8("E请输入征订截止日期!"));
    return;
  }
  const QString cata = txtAsordCataNo->text().trimmed().toUpper();
  txtAsordCataNo->setText(cata);
  m_params->publCode = cboPubl->currentData().toString();
  m_params->asordCata = cata;
  m_params->endDate = txtAsordEndDate->text();
  m_params->asordNoPrefix = txtAsordNoPrefix->text();
  m_params->remark = txtRemark->text();
  if (cboDocType->currentIndex() >= 0) m_params->docTypeCode = cboDocType->currentData().toString();
  g_blnAutoInParamsOK = true;
  // A preset type is not saved, so it cannot replace the worker's own remembered choice.
  if (m_strDocType.isEmpty()) subSaveControlState(cboDocType);
  accept();
}

void frmAutoInImple::cmdCancel_Click() {
  g_blnAutoInParamsOK = false;
  // The base class is named on purpose: this class's reject() calls this method, and an
  // unqualified call would recurse without end.
  QDialog::reject();
}

void frmAutoInImple::reject() {
  // Escape is the Cancel button; the dialog has no close box.
  cmdCancel_Click();
}
