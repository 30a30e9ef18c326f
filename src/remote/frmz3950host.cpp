/*
 * Edits entries of the global table g_typZ39Host in place, and asks whether an existing file is
 * replaced or extended. The two editing dialogs work alike: the opener sets the indexes, the first
 * show fills the boxes from the entry, and OK is enabled only by a later change that leaves the
 * required boxes filled. On OK the texts are checked for reserved characters before anything is
 * written to the table, and g_blnDlgOK tells the opener the outcome. The database dialog also
 * stores the default upload targets in the settings.
 */
#include "remote/frmz3950host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"
#include "recordwindow/uploadmenu.h"
#include "remote/core/z39config.h"

using namespace Qt::Literals::StringLiterals;
namespace z39 = orvelt::z39;

namespace {

// A fixed dialog border, no task-bar entry.
void subFixedDialog(QDialog *d) {
  d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint);
  d->setModal(true);
}

QHBoxLayout *buttonRow(QPushButton *ok, QPushButton *exit) {
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(exit);
  return row;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  // Otherwise a focused button would take over Enter from the button set as default.
  b->setAutoDefault(false);
  return b;
}

QLineEdit *lineEdit(QWidget *parent, const char *name) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

// Says the first refusal, puts the cursor into its box: false when one was said.
bool refused(const QList<QPair<QLineEdit *, QString>> &checks) {
  // Returns true once a message has been shown, and the caller must then stop; false means that
  // every message was empty. The boxes are tried in list order, so the user meets one refusal at a
  // time.
  for (const auto &[box, message] : checks) {
    if (message.isEmpty()) continue;
    intShowMsg(message);
    box->setFocus();
    box->selectAll();
    return true;
  }
  return false;
}

}  // namespace

// --- frmZ3950Host -------------------------------------------------------------

frmZ3950Host::frmZ3950Host(QWidget *parent) : QDialog(parent) {
  setObjectName(u"frmZ3950Host"_s);
  setWindowTitle(u"Z39.50站点"_s);
  subFixedDialog(this);
  txtName = lineEdit(this, "txtName");
  cmdOK = button(this, "cmdOK", u"确定(&O)"_s);
  cmdExit = button(this, "cmdExit", u"取消(&C)"_s);
  cmdOK->setDefault(true);
  auto *form = new QFormLayout;
  form->addRow(u"Z3950站点名："_s, txtName);
  auto *v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttonRow(cmdOK, cmdExit));
  txtName->setMinimumWidth(240);
  // A name of blanks only keeps OK disabled.
  connect(txtName, &QLineEdit::textChanged, this,
          [this](const QString &t) { cmdOK->setEnabled(!t.trimmed().isEmpty()); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  // Closing by the title bar goes to reject() without cmdExit_Click, so the flag has to be false
  // from the start.
  g_blnDlgOK = false;
}

void frmZ3950Host::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!m_loaded) Form_Load();
}

void frmZ3950Host::Form_Load() {
  m_loaded = true;
  subCenterForm(this);
  if (m_iHost >= 0 && m_iHost < g_typZ39Host.size())
    txtName->setText(g_typZ39Host[m_iHost].strHostName);
  // Must follow setText: filling the box fires textChanged, which enables OK. Disabled here, it
  // waits for a real edit.
  cmdOK->setEnabled(false);
  g_blnDlgOK = false;
}

void frmZ3950Host::cmdOK_Click() {
  // Keeps the rule for calls that do not come from the button.
  if (!cmdOK->isEnabled()) return;
  if (refused({{txtName, z39::strSiteRefusal(txtName->text())}})) return;
  // The table is indexed only after this check; with an index outside it nothing is written and
  // the dialog stays open.
  if (m_iHost < 0 || m_iHost >= g_typZ39Host.size()) return;
  g_typZ39Host[m_iHost].strHostName = txtName->text();
  g_blnDlgOK = true;
  accept();
}

void frmZ3950Host::cmdExit_Click() {
  g_blnDlgOK = false;
  reject();
}

// --- frmZ3950Database ---------------------------------------------------------

frmZ3950Database::frmZ3950Database(QWidget *parent) : QDialog(parent) {
  setObjectName(u"frmZ3950Database"_s);
  setWindowTitle(u"Z39.50数据库"_s);
  subFixedDialog(this);
  txtName = lineEdit(this, "txtName");
  txtAddr = lineEdit(this, "txtAddr");
  txtPort = lineEdit(this, "txtPort");
  txtUserName = lineEdit(this, "txtUserName");
  txtPassword = lineEdit(this, "txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  cboMarcType = new QComboBox(this);
  cboMarcType->setObjectName(u"cboMarcType"_s);
  txtCtlNo = lineEdit(this, "txtCtlNo");
  txtCtlNo->setMaxLength(3);
  chkDefault = new QCheckBox(u"默认"_s, this);
  chkDefault->setObjectName(u"chkDefault"_s);
  cmdOK = button(this, "cmdOK", u"确定(&O)"_s);
  cmdExit = button(this, "cmdExit", u"取消(&C)"_s);
  cmdOK->setDefault(true);

  auto *form = new QFormLayout;
  form->addRow(u"数据库名："_s, txtName);
  form->addRow(u"域名或IP地址："_s, txtAddr);
  form->addRow(u"端口号："_s, txtPort);
  form->addRow(u"用户名："_s, txtUserName);
  form->addRow(u"口令："_s, txtPassword);
  auto *upload = new QGroupBox(u"上载设置"_s, this);
  auto *uf = new QFormLayout(upload);
  uf->addRow(u"MARC类型："_s, cboMarcType);
  uf->addRow(u"控制号字段："_s, txtCtlNo);
  uf->addRow(QString(), chkDefault);
  auto *v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(upload);
  v->addLayout(buttonRow(cmdOK, cmdExit));
  txtName->setMinimumWidth(240);

  for (QLineEdit *e : {txtName, txtAddr, txtPort, txtUserName, txtPassword, txtCtlNo})
    connect(e, &QLineEdit::textChanged, this, [this] { subOkRule(); });
  // clicked, unlike toggled, is not sent by setChecked, so ticking the box in Form_Load does not
  // run the rule.
  connect(chkDefault, &QCheckBox::clicked, this, [this] { subOkRule(); });
  // activated comes only from the user's choice; Form_Load therefore calls cboMarcType_Click
  // itself after setting the index.
  connect(cboMarcType, &QComboBox::activated, this, [this] { cboMarcType_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  g_blnDlgOK = false;
}

void frmZ3950Database::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!m_loaded) Form_Load();
}

void frmZ3950Database::Form_Load() {
  m_loaded = true;
  subCenterForm(this);
  cboMarcType->clear();
  // The order N, A, C, U is repeated in the letter lists of Form_Load and cmdOK_Click and in the
  // index tests for the default targets. A change here has to be made in all of them.
  cboMarcType->addItems(
      {u"N-不能上载"_s, u"A-上载任何MARC"_s, u"C-上载CN MARC"_s, u"U-上载US MARC"_s});
  cboMarcType->setCurrentIndex(0);
  g_blnDlgOK = false;
  if (m_iHost >= 0 && m_iHost < g_typZ39Host.size() && m_iDatabase >= 0 &&
      m_iDatabase < g_typZ39Host[m_iHost].arrDb.size()) {
    const typZ39Db &db = g_typZ39Host[m_iHost].arrDb[m_iDatabase];
    txtName->setText(db.strDbName);
    // The address is split at its first slash: "host/7090" fills the boxes with "host" and "7090".
    // Without a slash all of it is the host, and the port falls to the default below.
    const qsizetype slash = db.strAddress.indexOf(u'/');
    txtAddr->setText(slash < 0 ? db.strAddress : db.strAddress.left(slash));
    txtPort->setText(slash < 0 ? QString() : db.strAddress.mid(slash + 1));
    txtUserName->setText(db.strUser);
    txtPassword->setText(db.strPassword);
    // An unknown or empty type gives -1 and is shown as N, no upload.
    const int type = QStringList{u"N"_s, u"A"_s, u"C"_s, u"U"_s}.indexOf(db.strUploadType);
    cboMarcType->setCurrentIndex(type < 0 ? 0 : type);
    txtCtlNo->setText(db.strCtlField);
    // The box is ticked when this database, as stored, is the current default target for either of
    // the two MARC kinds.
    const QString mine = z39::strUploadComposition(db);
    chkDefault->setChecked(mine == orvelt::recordwindow::strDefaultUploadTarget(0) ||
                           mine == orvelt::recordwindow::strDefaultUploadTarget(1));
  }
  // 210 is the registered port of Z39.50.
  if (txtPort->text().isEmpty()) txtPort->setText(u"210"_s);
  cboMarcType_Click();
  // Comes last, because the setText calls and cboMarcType_Click above have run subOkRule and may
  // have enabled OK.
  cmdOK->setEnabled(false);
}

void frmZ3950Database::cboMarcType_Click() {
  // Index 0 is N: without uploads the control field and the default tick have no use. A tick left
  // in the disabled box is ignored by cmdOK_Click.
  const bool uploads = cboMarcType->currentIndex() != 0;
  txtCtlNo->setEnabled(uploads);
  chkDefault->setEnabled(uploads);
  subOkRule();
}

bool frmZ3950Database::blnCanConfirm() const {
  if (txtName->text().trimmed().isEmpty() || txtAddr->text().trimmed().isEmpty() ||
      txtPort->text().trimmed().isEmpty())
    return false;
  return cboMarcType->currentIndex() == 0 || !txtCtlNo->text().trimmed().isEmpty();
}

void frmZ3950Database::subOkRule() {
  cmdOK->setEnabled(blnCanConfirm());
}

void frmZ3950Database::cmdOK_Click() {
  if (!cmdOK->isEnabled()) return;
  if (m_iHost < 0 || m_iHost >= g_typZ39Host.size() || m_iDatabase < 0 ||
      m_iDatabase >= g_typZ39Host[m_iHost].arrDb.size())
    return;
  // Pairs a box with the refusal of its text, empty when there is none. The bracket flag is set
  // for the database name alone.
  auto field = [](const char *caption, QLineEdit *box, bool bracket = false) {
    return QPair<QLineEdit *, QString>(
        box, z39::strReservedMessage(QString::fromUtf8(caption), box->text(), bracket));
  };
  // "/" parts the host from the port in the table, so it is refused in both.
  if (refused({field("数据库名", txtName, true), field("域名或IP地址", txtAddr),
               field("端口号", txtPort), field("用户名", txtUserName),
               field("口令", txtPassword), field("控制号字段", txtCtlNo)}))
    return;

  typZ39Db &db = g_typZ39Host[m_iHost].arrDb[m_iDatabase];
  db.strDbName = txtName->text();
  // Joined the way Form_Load splits it: "host" and "210" become "host/210".
  db.strAddress = txtAddr->text() + u'/' + txtPort->text();
  db.strUser = txtUserName->text();
  db.strPassword = txtPassword->text();
  const int type = cboMarcType->currentIndex();
  db.strUploadType = QStringList{u"N"_s, u"A"_s, u"C"_s, u"U"_s}.value(type, u"N"_s);
  // Choosing N empties the stored control field, even if the disabled box still shows one.
  db.strCtlField = type == 0 ? QString() : txtCtlNo->text();

  // Both start from the present targets, so whichever is not replaced below is written back with
  // its old value.
  QString cn = orvelt::recordwindow::strDefaultUploadTarget(0);
  QString us = orvelt::recordwindow::strDefaultUploadTarget(1);
  if (type != 0 && chkDefault->isChecked()) {
    // Composed after the entry was updated, so the target carries the new name, address and login.
    // Type A (1) sets both targets, C (2) only the CN one, U (3) only the US one.
    const QString mine = z39::strUploadComposition(db);
    if (type == 1 || type == 2) cn = mine;
    if (type == 1 || type == 3) us = mine;
  }
  g_blnDlgOK = true;
  // Each call has its own variable, so a failure of the first does not skip the second. The table
  // entry is already changed, and the dialog is accepted either way.
  const bool sealed0 = orvelt::settings().setAndSave(u"BM_Z3950_Upload0"_s, cn);
  const bool sealed1 = orvelt::settings().setAndSave(u"BM_Z3950_Upload1"_s, us);
  // The targets apply for this run; only the stored ones stay as they were.
  if (!sealed0 || !sealed1)
    intShowMsg(u"E默认上传目标中的口令无法加密，未保存（原来保存的目标保持不变）。"_s);
  accept();
}

void frmZ3950Database::cmdExit_Click() {
  g_blnDlgOK = false;
  reject();
}

// --- frmZ3950FileOpSel --------------------------------------------------------

frmZ3950FileOpSel::frmZ3950FileOpSel(QWidget *parent) : QDialog(parent) {
  setObjectName(u"frmZ3950FileOpSel"_s);
  setWindowTitle(u"文件操作选择"_s);
  subFixedDialog(this);
  lblNote = new QLabel(u"注意：文件已经存在，请选择操作："_s, this);
  lblNote->setObjectName(u"lblNote"_s);
  cmdReplace = button(this, "cmdReplace", u"覆盖原文件"_s);
  cmdAppend = button(this, "cmdAppend", u"添加文件尾"_s);
  auto *v = new QVBoxLayout(this);
  v->addWidget(lblNote);
  v->addLayout(buttonRow(cmdReplace, cmdAppend));
  // Both buttons accept. Closing by the title bar rejects but leaves m_blnFileReplace false, the
  // same as appending, so only the result of exec() tells the two apart.
  connect(cmdReplace, &QPushButton::clicked, this, [this] {
    m_blnFileReplace = true;
    accept();
  });
  connect(cmdAppend, &QPushButton::clicked, this, [this] {
    m_blnFileReplace = false;
    accept();
  });
}

namespace orvelt::remote {

bool blnShowZ3950Host(short host, QWidget *parent) {
  frmZ3950Host d(parent);
  // Set before exec(), because Form_Load reads the index during the first show.
  d.m_iHost = host;
  d.exec();
  return g_blnDlgOK;
}

bool blnShowZ3950Database(short host, short db, QWidget *parent) {
  frmZ3950Database d(parent);
  d.m_iHost = host;
  d.m_iDatabase = db;
  d.exec();
  // False unless cmdOK_Click got through: the constructor, Form_Load and cmdExit_Click all clear
  // the flag.
  return g_blnDlgOK;
}

}  // namespace orvelt::remote
