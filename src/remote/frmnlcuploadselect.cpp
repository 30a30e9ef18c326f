/*
 * Offers three upload modes as radio buttons and turns the checked one into a short code in the
 * global g_strDlgResult. That global is emptied when the dialog is built and again at its first
 * show, and cmdOK_Click alone fills it. The opener has to read it before another dialog writes to
 * the same global.
 */
#include "remote/frmnlcuploadselect.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"

using namespace Qt::Literals::StringLiterals;

frmNLCUploadSelect::frmNLCUploadSelect(QWidget *parent) : QDialog(parent) {
  setObjectName(u"frmNLCUploadSelect"_s);
  setWindowTitle(u"上载方式选择"_s);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  auto *v = new QVBoxLayout(this);
  // The order is tied to modes in cmdOK_Click by index: button 1 gives "lu".
  const QString captions[3] = {u"更新记录"_s, u"新增、更新馆藏"_s, u"删除馆藏"_s};
  for (int i = 0; i < 3; ++i) {
    optUp[i] = new QRadioButton(captions[i], this);
    optUp[i]->setObjectName(u"optUp"_s);
    optUp[i]->setProperty("index", i);
    v->addWidget(optUp[i]);
  }
  cmdOK = new QPushButton(u"确认(&O)"_s, this);
  cmdOK->setObjectName(u"cmdOK"_s);
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(u"取消(&C)"_s, this);
  cmdCancel->setObjectName(u"cmdCancel"_s);
  cmdCancel->setAutoDefault(false);
  auto *row = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  v->addWidget(row);
  connect(cmdOK, &QPushButton::clicked, this, &frmNLCUploadSelect::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmNLCUploadSelect::cmdCancel_Click);
  optUp[1]->setChecked(true);
  g_strDlgResult.clear();
}

void frmNLCUploadSelect::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A later show must not run Form_Load again, which would empty the result.
  if (!m_loaded) {
    m_loaded = true;
    Form_Load();
  }
}

void frmNLCUploadSelect::Form_Load() {
  // Closing by the title bar ends in reject() without cmdCancel_Click, so the result must already
  // be empty here.
  g_strDlgResult.clear();
  subCenterForm(this, false);
}

void frmNLCUploadSelect::cmdOK_Click() {
  static const char *const modes[3] = {"mu", "lu", "ld"};
  for (int i = 0; i < 3; ++i)
    if (optUp[i]->isChecked()) g_strDlgResult = QString::fromLatin1(modes[i]);
  accept();
}

void frmNLCUploadSelect::cmdCancel_Click() {
  g_strDlgResult.clear();
  reject();
}
