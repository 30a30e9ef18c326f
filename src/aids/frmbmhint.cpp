/*
 * Keeps one small stay-on-top window that describes a single catalogue field, shared by the whole
 * program. Callers use the free functions at the end: subShowFieldHint makes the window when there
 * is none, shows it and hands format and tag to subShowHint, which looks up the row and refills
 * the label and the tree. The window remembers that format and tag, because the Help button works
 * out its web address from them at the click. F1, Close and subHideFieldHint hide the window
 * without destroying it, so the same instance serves the next showing.
 */
#include "aids/frmbmhint.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "aids/core/fieldhint.h"
#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "common/ui/webopener.h"
#include "marc/cataparam.h"
#include "platform/ui/keyedbars.h"

using namespace orvelt::aids;

frmBMHint::frmBMHint(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmBMHint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QString::fromUtf8("编目提示框"));

  lblFieldName = new QLabel(this);
  lblFieldName->setObjectName(QStringLiteral("lblFieldName"));
  // A label does not paint its own background by default; without the fill the Highlight colour
  // set as Window below would not be seen.
  lblFieldName->setAutoFillBackground(true);
  QPalette pal = lblFieldName->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
  pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
  lblFieldName->setPalette(pal);
  lblFieldName->setMargin(3);
  lblFieldName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  tbStandard = new orvelt::ui::KeyedToolBar(this);
  tbStandard->setObjectName(QStringLiteral("tbStandard"));
  tbStandard->setToolButtonStyle(Qt::ToolButtonTextOnly);
  orvelt::ui::KeyedToolBand *band = tbStandard->addBand(QStringLiteral("tbStandard"));
  band->append(tbStandard->addButton(QStringLiteral("Help"), {}, QString::fromUtf8("帮助"),
                                     orvelt::ui::ToolButtonStyle::Button,
                                     QString::fromUtf8("格式说明网页")));
  band->append(tbStandard->addButton(QStringLiteral("Close"), {}, QString::fromUtf8("关闭")));
  tbStandard->setCurrentBand(band);

  lsvFieldInfo = new QTreeWidget(this);
  lsvFieldInfo->setObjectName(QStringLiteral("lsvFieldInfo"));
  lsvFieldInfo->setColumnCount(4);
  lsvFieldInfo->setHeaderLabels({QString::fromUtf8("标识"), QString::fromUtf8("字段名"),
                                 QString::fromUtf8("必备"), QString::fromUtf8("重复")});
  lsvFieldInfo->setRootIsDecorated(false);
  lsvFieldInfo->setUniformRowHeights(true);
  lsvFieldInfo->setSelectionMode(QAbstractItemView::SingleSelection);
  // With stretching on, the last column would take up the spare width and the 40 pixels set for it
  // below would not hold.
  lsvFieldInfo->header()->setStretchLastSection(false);
  lsvFieldInfo->setColumnWidth(0, 40);
  lsvFieldInfo->setColumnWidth(1, 210);
  lsvFieldInfo->setColumnWidth(2, 40);
  lsvFieldInfo->setColumnWidth(3, 40);

  auto *top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(lblFieldName, 1);
  top->addWidget(tbStandard);
  auto *all = new QVBoxLayout(this);
  all->setContentsMargins(2, 2, 2, 2);
  all->setSpacing(2);
  all->addLayout(top);
  all->addWidget(lsvFieldInfo, 1);
  resize(370, 260);

  connect(tbStandard, &orvelt::ui::KeyedToolBar::buttonClicked, this,
          &frmBMHint::tbStandard_ButtonClick);
  // Runs once per window, after the resize, so that showing a hidden hint again does not move it
  // back to the centre.
  subCenterForm(this);
}

void frmBMHint::keyPressEvent(QKeyEvent *event) {
  // F1 in the hint hides it, as F1 in the editor does.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void frmBMHint::subShowHint(short iMarcType, const QString &strField) {
  // Stored ahead of the lookup: the early return below must not leave Help pointing at the field
  // shown before.
  m_iMarcType = iMarcType;
  m_strField = strField;
  const typFieldInfo *row = fieldInfoRow(iMarcType, strField);
  if (!row) return;
  lsvFieldInfo->clear();
  lblFieldName->setText(row->strName);
  // The rows are gathered first and added in one call, so the tree is updated once and not per
  // line. The tree then owns the items and the clear() above deletes them next time.
  QList<QTreeWidgetItem *> items;
  for (const QStringList &line : arrFieldHintLines(*row))
    items << new QTreeWidgetItem(line);
  lsvFieldInfo->addTopLevelItems(items);
}

// The keys are the ones given to addButton in the constructor, not the captions, so a caption can
// change without touching this method.
void frmBMHint::tbStandard_ButtonClick(const QString &key) {
  if (key == u"Close") {
    hide();
    return;
  }
  if (key != u"Help") return;
  const QString address = strFieldDocAddress(m_iMarcType, m_strField);
  if (address.isEmpty()) {
    // The site key tells two causes of an empty address apart. Without a key there is no setting
    // to name and the user just learns that there is no page; with one, the message puts it in
    // place of %1.
    const QString siteKey = strFieldDocSiteKey(m_iMarcType);
    intShowMsg(siteKey.isEmpty()
                   ? QString::fromUtf8("I没有可查看的格式说明。")
                   : QString::fromUtf8("E未设置格式说明网站（CFG/Site.ini 的 %1）。").arg(siteKey));
    return;
  }
  if (!orvelt::ui::openWebAddress(address)) {
    intShowMsg(QString::fromUtf8("E无法打开网址：") + address);
    return;
  }
  hide();
}

namespace orvelt::aids {

namespace {
// The QPointer turns null when the window is destroyed, so the next showing makes a new one and
// does not use a dangling pointer.
QPointer<frmBMHint> &theHint() {
  static QPointer<frmBMHint> one;
  return one;
}
}  // namespace

frmBMHint *fieldHintWindow() {
  return theHint();
}

bool blnFieldHintVisible() {
  return theHint() && theHint()->isVisible();
}

void subShowFieldHint(int iMarcType, const QString &strField) {
  QPointer<frmBMHint> &w = theHint();
  // Made without a parent, so that closing some other window does not destroy the hint with it.
  if (!w) w = new frmBMHint;
  if (!w->isVisible()) {
    // The window being edited keeps the keys: where the system activates a
    // new window whatever it is asked, the activation goes back.
    QPointer<QWidget> active = QApplication::activeWindow();
    w->show();
    if (active && active != w) active->activateWindow();
  }
  // Runs whether or not the window was already open, so moving to another field just changes the
  // contents. The cast to short is harmless for the format numbers 0 to 3.
  w->subShowHint(short(iMarcType), strField);
}

void subHideFieldHint() {
  if (theHint()) theHint()->hide();
}

}  // namespace orvelt::aids
