/*
 * Lists template and layout files tab by tab and lets the user choose one, delete one or make a
 * layout the default. chooseTemplateFile runs Form_Load and then the modal dialog, and returns
 * g_strMarcFileName, which a click on an item fills at once; OK only closes the dialog, while Exit
 * empties the path. m_defaults, read before the first list is built, decides which files carry the
 * default mark and which layouts cannot be deleted. Tabs from 2 on hold the layouts, the only ones
 * with defaults.
 */
#include "options/frmtemplatesel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/namedcontrol.h"
#include "common/windowglobals.h"
#include "options/core/templatefiles.h"
#include "options/open.h"
#include "printing/core/cardparams.h"

using orvelt::ui::namedButton;
using orvelt::ui::EnterKey;

using namespace orvelt::options;

namespace {

// A page with the family's short name; a default carries a green tick.
QIcon markIcon(const QString &label, const QColor &colour, bool isDefault) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.darker(150), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 1.5, 23, 29));
  p.fillRect(QRectF(5, 2, 22, 9), colour);
  QFont f = p.font();
  // The first two characters go into the coloured band and the rest below it. "CN期刊" has four, so
  // it is drawn at 8 pixels with "CN" above "期刊"; "卡片" has two and fills the band alone at 10
  // pixels.
  f.setPixelSize(label.size() > 2 ? 8 : 10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(5, 2, 22, 9), Qt::AlignCenter, label.left(2));
  p.setPen(colour.darker(150));
  if (label.size() > 2) p.drawText(QRectF(5, 12, 22, 10), Qt::AlignCenter, label.mid(2));
  for (int y = 23; y <= 27; y += 2) p.drawLine(QPointF(8, y), QPointF(24, y));
  if (isDefault) {
    p.setPen(QPen(QColor(0, 150, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(14, 20), QPointF(19, 26), QPointF(30, 12)}));
  }
  return QIcon(pm);
}

// Whether the layout file loads as the printing defaults load it; why not
// otherwise.
bool blnLayoutLoads(int tab, const QString &path, QString *why) {
  // Each reader may name what it stumbled on in key; if it leaves key empty, the general format
  // message is given instead.
  QString key;
  bool ok = false;
  if (!QFileInfo(path).isFile()) {
    *why = u8("文件不存在");
    return false;
  }
  // Each layout tab has its own reader, and any tab but 2 and 3 falls to the bookmark one. The
  // caller has to rule out the template tabs 0 and 1 first.
  if (tab == 2)
    ok = orvelt::printing::readCardBaseParamFile(path, cardParams().cardBase, &key).has_value();
  else if (tab == 3)
    ok = orvelt::printing::readCardFieldParamFile(path, &key).has_value();
  else
    ok = orvelt::printing::readBookMarkParamFile(path, &key).has_value();
  if (!ok) *why = key.isEmpty() ? u8("文件格式不正确") : key;
  return ok;
}

}  // namespace

frmTemplateSel::frmTemplateSel(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmTemplateSel"));
  setModal(true);
  tbsTemplate = new QTabBar;
  tbsTemplate->setObjectName(QStringLiteral("tbsTemplate"));
  for (const TemplateTab &t : templateTabs()) tbsTemplate->addTab(u8(t.caption));
  tbsTemplate->setExpanding(false);

  // The mark strings are keys: list items look up their icon by the mark that listTemplateTab,
  // strPlainMark or a tab's defaultMark gives, so the spellings must agree. Names ending in Use
  // are the ticked forms.
  const struct {
    const char *mark, *label;
    QColor colour;
    bool isDefault;
  } marks[] = {{"CNMARC", "CN", QColor(40, 90, 170), false},
               {"CNQMARC", "CN期刊", QColor(40, 90, 170), false},
               {"USMARC", "US", QColor(150, 60, 40), false},
               {"USQMARC", "US期刊", QColor(150, 60, 40), false},
               {"CNAUMARC", "CN规范", QColor(90, 60, 140), false},
               {"USAUMARC", "US规范", QColor(90, 60, 140), false},
               {"Card", "卡片", QColor(60, 120, 120), false},
               {"CardUse", "卡片", QColor(60, 120, 120), true},
               {"BookMark", "书标", QColor(160, 110, 30), false},
               {"BookMarkUse", "书标", QColor(160, 110, 30), true}};
  for (const auto &m : marks)
    imlMarks.add(QLatin1String(m.mark), markIcon(u8(m.label), m.colour, m.isDefault));

  lsvFile = new QListWidget;
  lsvFile->setObjectName(QStringLiteral("lsvFile"));
  lsvFile->setViewMode(QListView::IconMode);
  lsvFile->setIconSize(QSize(32, 32));
  lsvFile->setGridSize(QSize(120, 68));
  lsvFile->setTextElideMode(Qt::ElideMiddle);
  lsvFile->setResizeMode(QListView::Adjust);
  lsvFile->setMovement(QListView::Static);
  lsvFile->setWordWrap(true);
  lsvFile->setSelectionMode(QAbstractItemView::SingleSelection);

  cmdOK = namedButton("cmdOK", u8("确定(&O)"), nullptr, EnterKey::LeavesToDefault);
  cmdOK->setDefault(true);
  cmdExit = namedButton("cmdExit", u8("退出(&X)"), nullptr, EnterKey::LeavesToDefault);
  cmdDelete = namedButton("cmdDelete", u8("删除(&D)"), nullptr, EnterKey::LeavesToDefault);
  cmdSetDefault = namedButton("cmdSetDefault", u8("默认(&S)"), nullptr, EnterKey::LeavesToDefault);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(cmdDelete);
  buttons->addWidget(cmdSetDefault);
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdExit);
  auto *all = new QVBoxLayout(this);
  all->addWidget(tbsTemplate);
  all->addWidget(lsvFile, 1);
  all->addLayout(buttons);
  resize(600, 420);

  // Connected only after the tabs were added: the first addTab already signals a current tab, and
  // the handler would then run before the list and buttons exist.
  connect(tbsTemplate, &QTabBar::currentChanged, this, [this] { tbsTemplate_Click(); });
  // Catches moves by keyboard, which give no click. The itemClicked connection below covers a
  // click on the item already selected, where the selection does not change.
  connect(lsvFile, &QListWidget::itemSelectionChanged, this, [this] {
    if (QListWidgetItem *item = selectedItem(); item && !m_filling) lsvFile_ItemClick(item);
  });
  connect(lsvFile, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *item) { lsvFile_ItemClick(item); });
  connect(lsvFile, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem *item) { lsvFile_DblClick(item); });
  connect(cmdOK, &QPushButton::clicked, this, &frmTemplateSel::cmdOK_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmTemplateSel::cmdExit_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &frmTemplateSel::cmdDelete_Click);
  connect(cmdSetDefault, &QPushButton::clicked, this, &frmTemplateSel::cmdSetDefault_Click);
}

void frmTemplateSel::subSetCaptions() {
  setWindowTitle(u8("模板选择"));
  cmdOK->setText(u8("确定(&O)"));
  cmdExit->setText(u8("退出(&X)"));
}

// After a failed read m_defaults is empty, not left at older names, so no item is marked and
// cmdSetDefault_Click refuses to write.
int frmTemplateSel::intReadComposeParam() {
  QStringList lines;
  if (!orvelt::printing::readComposeParam(&lines)) {
    m_defaults.clear();
    intShowMsg(u8("E默认参数文件不存在或不足三行，列表中不标出默认文件，也不能设置默认：") +
               QDir::toNativeSeparators(orvelt::printing::cardParamFolder() +
                                        QStringLiteral("BM_ComposeParam")));
    return -1;
  }
  m_defaults = lines;
  // The third line names the bookmark layout; only the file name is stored, so the folder is put
  // in front here.
  g_strBookMarkParamFile = orvelt::printing::cardParamFolder() + lines[2];
  return 0;
}

int frmTemplateSel::intWriteComposeParam(const QStringList &names) {
  QString why;
  if (!orvelt::printing::writeComposeParam(names, &why)) {
    intShowMsg(why);
    return -1;
  }
  // Taken over only once the file is written, so after a failure the names in memory still match
  // the marks shown.
  m_defaults = names;
  // Printing takes the new defaults at once; each was tried before it was
  // set, so a failure here is of a file changed meanwhile, and the next
  // start-up says so.
  intLoadComposeParam();
  return 0;
}

void frmTemplateSel::Form_Load() {
  subCenterForm(this);
  subSetCaptions();
  intReadComposeParam();
  // Emptied at the start so that a path from an earlier use cannot be returned as this one's
  // choice.
  g_strMarcFileName.clear();
  m_changed = false;
  // The tab bar signals only a real change, so with tab 0 already in front the list must be filled
  // by a direct call. Either way this comes after intReadComposeParam, whose names decide the
  // marks.
  if (tbsTemplate->currentIndex() != 0)
    tbsTemplate->setCurrentIndex(0);  // lists the tab
  else
    tbsTemplate_Click();
  cmdOK->setEnabled(false);
}

void frmTemplateSel::tbsTemplate_Click() {
  const int tab = tbsTemplate->currentIndex();
  cmdSetDefault->setVisible(tab >= 2);
  // Emptying and refilling can change the selection; the flag keeps those signals from being taken
  // as a choice and written to g_strMarcFileName.
  m_filling = true;
  lsvFile->setUpdatesEnabled(false);
  lsvFile->clear();
  for (const TemplateItem &t : listTemplateTab(tab, m_defaults)) {
    auto *item = new QListWidgetItem(imlMarks.icon(t.mark), t.text);
    item->setData(PathRole, t.path);
    item->setData(MarkRole, t.mark);
    item->setToolTip(QDir::toNativeSeparators(t.path));
    lsvFile->addItem(item);
  }
  lsvFile->setCurrentItem(nullptr);
  lsvFile->clearSelection();
  lsvFile->setUpdatesEnabled(true);
  m_filling = false;
  // The list starts with nothing chosen. A path from an earlier pick may still be in
  // g_strMarcFileName, but OK is off until a new pick replaces it, and Exit clears it.
  cmdOK->setEnabled(false);
  cmdSetDefault->setEnabled(false);
}

QListWidgetItem *frmTemplateSel::selectedItem() const {
  const QList<QListWidgetItem *> s = lsvFile->selectedItems();
  return s.isEmpty() ? nullptr : s.first();
}

void frmTemplateSel::lsvFile_ItemClick(QListWidgetItem *item) {
  if (!item) return;
  g_strMarcFileName = item->data(PathRole).toString();
  cmdOK->setEnabled(true);
  cmdSetDefault->setEnabled(true);
}

void frmTemplateSel::lsvFile_DblClick(QListWidgetItem *item) {
  if (!item) return;
  // Stores the path itself before accepting, so the result does not depend on an earlier click
  // having been handled.
  g_strMarcFileName = item->data(PathRole).toString();
  cmdOK_Click();
}

void frmTemplateSel::cmdOK_Click() {
  accept();
}

void frmTemplateSel::cmdExit_Click() {
  g_strMarcFileName.clear();
  // Qualified because the override of reject() calls this method; an unqualified call would go
  // round in circles.
  QDialog::reject();
}

void frmTemplateSel::reject() {
  cmdExit_Click();
}

// Makes the selected layout the default of its tab. The file is tried first, then the names are
// written, and the marks change only after both succeed, so a refusal leaves file, memory and list
// as they were.
void frmTemplateSel::cmdSetDefault_Click() {
  const int tab = tbsTemplate->currentIndex();
  if (tab < 2 || tab >= kTemplateTabs) return;
  QListWidgetItem *chosen = selectedItem();
  if (!chosen) return;
  // The names are indexed by line below and written back as a whole, so all three must be known;
  // after a failed read there are none.
  if (m_defaults.size() != 3) {
    intShowMsg(u8("E默认参数文件不存在或不足三行，不能设置默认：") +
               QDir::toNativeSeparators(orvelt::printing::cardParamFolder() +
                                        QStringLiteral("BM_ComposeParam")));
    return;
  }
  const QString path = chosen->data(PathRole).toString();
  QString why;
  if (!blnLayoutLoads(tab, path, &why)) {
    intShowMsg(u8("E该文件不能装入，不能设为默认：") + QDir::toNativeSeparators(path) +
               u8("（") + why + u8("）"));
    return;
  }
  // The file's own name: on a file system that tells letter case apart, the
  // item text with a lower-case extension could name another file.
  QStringList names = m_defaults;
  const TemplateTab &t = templateTabs()[size_t(tab)];
  // Only this tab's line is replaced; the other two defaults are written back unchanged.
  names[t.defaultLine] = QFileInfo(path).fileName();
  if (intWriteComposeParam(names) < 0) return;
  // The marks are changed in place, without rebuilding the list, so the selection stays. Each item
  // but the chosen one gets the plain mark, which removes the tick from the former default.
  for (int i = 0; i < lsvFile->count(); ++i) {
    QListWidgetItem *item = lsvFile->item(i);
    const QString mark = item == chosen ? QString::fromLatin1(t.defaultMark) : strPlainMark(tab);
    item->setData(MarkRole, mark);
    item->setIcon(imlMarks.icon(mark));
  }
  // Tab 4 holds the bookmark layouts, and their path is also kept in a global that
  // intReadComposeParam sets on opening; it has to follow the new default.
  if (tab == 4) g_strBookMarkParamFile = orvelt::printing::cardParamFolder() + names[2];
  m_changed = true;
}

void frmTemplateSel::cmdDelete_Click() {
  const int tab = tbsTemplate->currentIndex();
  QListWidgetItem *item = selectedItem();
  const QString path = item ? item->data(PathRole).toString() : QString();
  // A default layout stays: the next start-up would end without it.
  if (item && tab >= 2 && m_defaults.contains(QFileInfo(path).fileName())) {
    intShowMsg(u8("E默认参数文件不能删除，请先将其它文件设为默认：") +
               QDir::toNativeSeparators(path));
    return;
  }
  if (intShowMsg(u8("Q删除参数文件？")) != 1) return;
  if (!item || !QFileInfo::exists(path)) return;
  QFile file(path);
  if (!file.remove()) {
    intShowMsg(u8("E文件不能删除：") + QDir::toNativeSeparators(path) + u8("：") +
               file.errorString());
    return;
  }
  // Reads the tab again so the deleted file disappears; this also clears the selection and turns
  // OK off until another file is picked.
  tbsTemplate_Click();
}

namespace orvelt::options {

QString chooseTemplateFile(QWidget *parent) {
  frmTemplateSel dialog(parent);
  dialog.Form_Load();
  // The result of exec is not needed: after Exit or Esc the path is empty, and after OK it holds
  // the chosen file.
  dialog.exec();
  // The keys go back to the main window, also where no window manager
  // hands it the activation when the dialog closes.
  if (parent && parent->window()->isVisible()) parent->window()->activateWindow();
  return g_strMarcFileName;
}

}  // namespace orvelt::options
