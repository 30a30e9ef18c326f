/*
 * Asks whether a changed heading shall be replaced in the linked records, and on OK does it. The
 * caller sets the headings with setHeadings and the records with addLink before OK is pressed.
 * cmdOK_Click then takes the links in order, stores each outcome in m_states and writes it on the
 * list item. Links, states and items share one index, and m_running keeps the window open during
 * the run.
 */
#include "authority/frmbmauthusemarc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "marc/marcrecord.h"

using namespace orvelt::authority;

frmBMAuthUseMarc::frmBMAuthUseMarc(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBMAuthUseMarc"));
  setWindowTitle(QString::fromUtf8("MARC记录根据规范记录改变而进行批量修改确认"));
  lstAuthList = new QListWidget;
  lstAuthList->setObjectName(QStringLiteral("lstAuthList"));
  subSetListFont(lstAuthList);
  lblOldHeading = new QLabel;
  lblOldHeading->setObjectName(QStringLiteral("lblOldHeading"));
  lblNewHeading = new QLabel;
  lblNewHeading->setObjectName(QStringLiteral("lblNewHeading"));
  auto *down = new QLabel(QString::fromUtf8("↓"));
  down->setObjectName(QStringLiteral("imgDown"));
  lblHelp = new QLabel(QString::fromUtf8(
      "目前该规范记录与以上MARC记录相联系，用户操作已经修改了规范词，选择确定按钮则将以上所有"
      "记录中的旧的规范词全部替换。"));
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  lblHelp->setWordWrap(true);
  cmdOK = new QPushButton(QString::fromUtf8("确定(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QString::fromUtf8("取消(&C)"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(lstAuthList, 1);
  all->addWidget(lblOldHeading);
  all->addWidget(down);
  all->addWidget(lblNewHeading);
  all->addWidget(lblHelp);
  all->addWidget(buttons);
  resize(600, 420);
  connect(cmdOK, &QPushButton::clicked, this, &frmBMAuthUseMarc::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmBMAuthUseMarc::reject);
}

// The full headings are kept for the replacement, while the labels show them without codes.
// cmdOK_Click later copies the text of lblNewHeading into the lines of replaced records.
void frmBMAuthUseMarc::setHeadings(const QString &oldHeading, const QString &newHeading) {
  m_strOldHeading = oldHeading;
  m_strNewHeading = newHeading;
  lblOldHeading->setText(strFieldTextNoCodes(oldHeading));
  lblNewHeading->setText(strFieldTextNoCodes(newHeading));
}

// Link and item must be added together, because the run finds the item of link i at list row i.
void frmBMAuthUseMarc::addLink(const typAuthLinkRef &link, const QString &line) {
  m_links << link;
  auto *item = new QListWidgetItem(line, lstAuthList);
  // The ticks say what was done; they are no choice.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setCheckState(Qt::Unchecked);
}

void frmBMAuthUseMarc::cmdOK_Click() {
  // Filled states mean that a run has taken place, so a second call does not replace again.
  if (m_running || !m_states.isEmpty()) return;
  m_running = true;
  cmdOK->setEnabled(false);
  cmdCancel->setEnabled(false);
  // The events processed in the loop may destroy the dialog; no member may be touched then.
  QPointer<frmBMAuthUseMarc> self(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (qsizetype i = 0; i < m_links.size(); ++i) {
    const typAuthLinkRef &l = m_links[i];
    const HeadingReplace s =
        replaceHeadingInRecord(l.strLinkNo, l.strField, m_strOldHeading, m_strNewHeading);
    m_states << s;
    QListWidgetItem *item = lstAuthList->item(int(i));
    const QString lead = l.strLinkNo + QStringLiteral("  ") + l.strField + QStringLiteral("  ");
    if (s == HeadingReplace::Replaced) {
      item->setCheckState(Qt::Checked);
      item->setText(lead + lblNewHeading->text());
    } else {
      item->setText(lead + strHeadingReplaceText(s));
    }
    QApplication::processEvents();
    if (!self) break;
  }
  // The wait cursor belongs to the application, so it is taken back even when the dialog is gone.
  QApplication::restoreOverrideCursor();
  if (!self) return;
  m_running = false;
  // From here the button only closes the window: replaced records stay replaced.
  cmdCancel->setText(QString::fromUtf8("返回(&X)"));
  cmdCancel->setEnabled(true);
  cmdCancel->setDefault(true);
  cmdCancel->setFocus();
}

void frmBMAuthUseMarc::reject() {
  if (m_running) return;
  QDialog::reject();
}

void frmBMAuthUseMarc::closeEvent(QCloseEvent *event) {
  if (m_running) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
