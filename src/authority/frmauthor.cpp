/*
 * Searches for the authority records of one name and closes by one of two routes: OK applies the
 * marked rows of the chosen record, Cancel applies the name as it was built. Both routes set
 * m_done before they apply anything, so the field is added at most once. A first search that gives
 * no candidate takes the Cancel route by itself, so the name, role and indicators must be set
 * before the dialog is shown.
 */
#include "authority/frmauthor.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "marc/marckeys.h"

using namespace orvelt::authority;

frmAuthor::frmAuthor(frmMarcBrowse *window, QWidget *parent)
    : AuthCandidateDialog(window, parent) {
  setObjectName(QStringLiteral("frmAuthor"));
  setWindowTitle(QString::fromUtf8("规范控制"));
  auto *fieldRow = new QHBoxLayout;
  fieldRow->addWidget(new QLabel(QString::fromUtf8("需规范的字段")));
  txtField->setMaximumWidth(60);
  fieldRow->addWidget(txtField);
  fieldRow->addWidget(txtFieldContent, 1);
  fieldRow->addWidget(cmdSearch);
  auto *authBox = new QGroupBox(QString::fromUtf8("规范控制"));
  auto *authCol = new QVBoxLayout(authBox);
  authCol->addWidget(cboAuth);
  authCol->addWidget(vsfBM, 1);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdExit);
  auto *all = new QVBoxLayout(this);
  all->addLayout(fieldRow);
  all->addWidget(authBox, 1);
  all->addWidget(buttons);
  resize(640, 380);
  subSetEditFont(vsfBM);
  cmdOK->setEnabled(false);
  connect(cmdSearch, &QPushButton::clicked, this, [this] { intSearchAuthority(); });
  connect(txtFieldContent, &QLineEdit::returnPressed, this, [this] {
    if (!txtFieldContent->text().trimmed().isEmpty()) intSearchAuthority();
  });
  connect(cmdOK, &QPushButton::clicked, this, &frmAuthor::cmdOK_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmAuthor::cmdExit_Click);
}

int frmAuthor::intSearchAuthority() {
  cmdSearch->setEnabled(false);
  cboAuth->clear();
  m_hits.clear();
  cmdOK->setEnabled(false);
  // A text without an index key stops before the query, with the old hits cleared and OK disabled.
  if (strIndexKey(txtFieldContent->text()).isEmpty()) return -1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int rc = intSearchAuthExact(txtFieldContent->text(), m_hits);
  QApplication::restoreOverrideCursor();
  if (rc < 0) {
    LIB_ReportError();
    return -1;
  }
  // Closing sets m_done before -1 is returned; firstShown tells this case from a failed search by
  // that flag.
  if (m_hits.isEmpty()) {
    cmdExit_Click();
    return -1;
  }
  setWindowTitle(QString::fromUtf8("规范控制") + QString::fromUtf8("   命中 ") +
                 QString::number(m_hits.size()) + QString::fromUtf8(" 条记录"));
  // The captions go in the order of m_hits, because cmdOK_Click uses the combo's index to pick the
  // hit.
  for (const typAuHit &h : m_hits) cboAuth->addItem(strHitCaption(h));
  cboAuth->setCurrentIndex(0);
  subShowCandidate(0);
  cmdOK->setEnabled(true);
  return 0;
}

void frmAuthor::firstShown() {
  // The dialog may be gone when the search returns, so self is tested before m_done is read.
  QPointer<frmAuthor> self(this);
  const int rc = intSearchAuthority();
  if (!self || m_done || rc == 0) return;
  // A search that failed or found no key: the name is not lost.
  cmdExit_Click();
}

void frmAuthor::cmdOK_Click() {
  if (m_done) return;
  m_done = true;
  const int index = cboAuth->currentIndex();
  if (index >= 0 && index < m_hits.size())
    subApply(authorCalls(txtField->text(), markedRows(), m_strAuthMethod,
                         m_hits[index].strAuMarcNo, delimiter()));
  accept();
}

void frmAuthor::cmdExit_Click() {
  if (m_done) return;
  m_done = true;
  typAuthCall add;
  add.strField = txtField->text();
  // The order is indicators, name subfields, role subfield; with the default indicators the
  // content begins with " 0".
  add.strContent = m_strInd + m_strField + m_strAuthMethod;
  subApply({add});
  // The base version is named because the override would come back here, find m_done set and leave
  // the dialog open.
  QDialog::reject();
}

void frmAuthor::reject() {
  cmdExit_Click();
}
