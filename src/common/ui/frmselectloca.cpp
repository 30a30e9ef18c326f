/*
 * Lets the user pick one location, either in the grouped tree or in a list filtered as text is
 * typed. LocaChooser::Form_Load reads the data and calls subLoadFace, which copies the locations
 * into the list; the tree is built after that, and subTreeFilled selects the opener's location in
 * it. A click in the tree records that something was picked, a click in the list records the row
 * in m_activeRow. cmdOK_Click reads the result afresh from the tab in front and writes the
 * globals, so a choice made on the other tab does not count.
 */
#include "common/ui/frmselectloca.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"
#include "marc/pinyin.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"

using orvelt::ui::OGrid;

namespace {

// Columns of spdLoca: the name is the only one shown.
enum { ColName = 1, ColInitials = 2, ColCode = 3 };

}  // namespace

frmSelectLoca::frmSelectLoca(QWidget *parent)
    : LocaChooser(QStringLiteral("frmSelectLoca"), false, parent) {
  sstMode = new QTabWidget(this);
  sstMode->setObjectName(QStringLiteral("sstMode"));
  sstMode->addTab(selectPage(), QString::fromUtf8("选择"));

  auto *search = new QWidget(sstMode);
  const char *const modes[] = {"馆藏地名称", "拼音首字母"};
  auto *options = new QHBoxLayout;
  for (int i = 0; i < 2; ++i) {
    // The two radio buttons need no button group: as children of the same widget they exclude each
    // other.
    QRadioButton *b = new QRadioButton(QString::fromUtf8(modes[i]), search);
    b->setObjectName(QStringLiteral("optSearchMode"));
    b->setProperty("index", i);
    options->addWidget(b);
    optSearchMode[size_t(i)] = b;
  }
  options->addStretch();
  optSearchMode[1]->setChecked(true);
  txtSearchCont = new QLineEdit(search);
  txtSearchCont->setObjectName(QStringLiteral("txtSearchCont"));
  Command1 = new QPushButton(QString::fromUtf8("查询"), search);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setAutoDefault(false);
  auto *line = new QHBoxLayout;
  line->addWidget(txtSearchCont, 1);
  line->addWidget(Command1);

  spdLoca = new OGrid(search);
  spdLoca->setObjectName(QStringLiteral("spdLoca"));
  spdLoca->setFamily(OGrid::Family::Spread);
  spdLoca->setCols(4);
  spdLoca->setRows(1);
  spdLoca->setFixedRows(1);
  spdLoca->setFixedCols(1);
  spdLoca->setEditable(false);
  spdLoca->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdLoca->setSelectionMode(QAbstractItemView::SingleSelection);
  spdLoca->setRowHidden(0, true);
  spdLoca->setColHidden(0, true);
  spdLoca->setColHidden(ColInitials, true);
  spdLoca->setColHidden(ColCode, true);
  spdLoca->setExtendLastCol(true);
  spdLoca->setCornerSelectsAll(false);

  auto *page = new QVBoxLayout(search);
  page->setContentsMargins(0, 0, 0, 0);
  page->addLayout(options);
  page->addLayout(line);
  page->addWidget(spdLoca, 1);
  sstMode->addTab(search, QString::fromUtf8("查询"));

  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(sstMode, 1);
  all->addWidget(buttons);
  resize(360, 440);

  connect(trvLoca, &QTreeWidget::itemSelectionChanged, this, &frmSelectLoca::trvLoca_NodeClick);
  connect(spdLoca, &OGrid::cellClicked, this, &frmSelectLoca::spdLoca_Click);
  // Moving through the list with the keys takes a row as a click does. A click may run both
  // handlers, which is harmless because the second writes the same values.
  connect(spdLoca, &OGrid::currentCellChanged, this, [this](int row, int col) {
    if (row >= 1) spdLoca_Click(row, col);
  });
  connect(txtSearchCont, &QLineEdit::textChanged, this, &frmSelectLoca::txtSearchCont_Change);
}

frmSelectLoca::~frmSelectLoca() = default;

void frmSelectLoca::subLoadFace() {
  {
    const QSignalBlocker quiet(sstMode);
    bool ok = false;
    // Text that is no number, or names no existing tab, falls back to the first tab: with two
    // tabs, 1 is kept, while 2, -1 or an empty setting give 0.
    const int tab = orvelt::getSetting(objectName(), QStringLiteral("sstMode")).toInt(&ok);
    sstMode->setCurrentIndex(ok && tab >= 0 && tab < sstMode->count() ? tab : 0);
  }
  // Only the first option is read back, since the other is its opposite; with nothing saved the
  // search goes by initials.
  const bool byName = restoredOption(QStringLiteral("optSearchMode0"), false);
  optSearchMode[byName ? 0 : 1]->setChecked(true);

  // Filling the list: every offered location, with its pinyin initials.
  const typSelectResult &loca = m_data.arrLoca;
  spdLoca->setRedraw(false);
  // Row 0 is the hidden heading, so record r stands in grid row r + 1: three locations make four
  // rows, with data in 1 to 3.
  spdLoca->setRows(loca.lngRecordCount + 1);
  for (int r = 0; r < loca.lngRecordCount; ++r) {
    const QString name = loca.text(1, r);
    spdLoca->setTextMatrix(r + 1, ColName, name);
    spdLoca->setTextMatrix(r + 1, ColInitials, strPinyinInitials(strToPinyin(name)));
    spdLoca->setTextMatrix(r + 1, ColCode, loca.text(0, r));
  }
  spdLoca->setRedraw(true);
  m_activeRow = 1;
}

void frmSelectLoca::subSaveFace() {
  orvelt::saveSetting(objectName(), QStringLiteral("sstMode"),
                      QString::number(sstMode->currentIndex()));
  saveOption(QStringLiteral("optSearchMode0"), optSearchMode[0]->isChecked());
  saveOption(QStringLiteral("optSearchMode1"), optSearchMode[1]->isChecked());
}

void frmSelectLoca::subTreeFilled() {
  // The opener's location starts selected, at the first build only; a
  // regrouping selects nothing.
  if (!m_firstTree) return;
  m_firstTree = false;
  QTreeWidgetItem *item = node(QStringLiteral("L") + strLoca);
  if (strLoca.isEmpty() || !item) return;
  // m_filling is already false here, so this selection runs trvLoca_NodeClick and counts as a
  // pick; OK pressed straight away returns the opener's location.
  trvLoca->setCurrentItem(item);
  item->setSelected(true);
  trvLoca->scrollToItem(item);
}

void frmSelectLoca::optGroup_Click(int index) {
  // The choice is read before subFillLocaTree, which deletes the items. A key such as L12 gives
  // the code 12; keys with another first letter are not locations.
  const QList<QTreeWidgetItem *> selected = trvLoca->selectedItems();
  if (!selected.isEmpty() && strNodeKey(selected.first()).startsWith(u'L')) {
    strLoca = strNodeKey(selected.first()).mid(1);
    strLocaName = selected.first()->text(0);
  }
  subFillLocaTree(index + 2);
}

void frmSelectLoca::trvLoca_NodeClick() {
  if (m_filling) return;
  const QList<QTreeWidgetItem *> selected = trvLoca->selectedItems();
  if (selected.isEmpty()) return;
  m_blnLocaPicked = true;
  // A heading cannot be chosen: it is deselected with signals blocked, so this handler is not
  // entered again, and clearing the flag makes OK ask for a location.
  if (!strNodeKey(selected.first()).startsWith(u'L')) {
    const QSignalBlocker quiet(trvLoca);
    selected.first()->setSelected(false);
    m_blnLocaPicked = false;
  }
}

void frmSelectLoca::spdLoca_Click(int row, int) {
  if (row < 1 || row >= spdLoca->rows()) return;
  m_activeRow = row;
  strLocaName = spdLoca->textMatrix(row, ColName);
  strLoca = spdLoca->textMatrix(row, ColCode);
}

void frmSelectLoca::txtSearchCont_Change() {
  // m_activeRow is left alone even when its row gets hidden; cmdOK_Click looks for a shown row
  // itself.
  const bool byInitials = !optSearchMode[0]->isChecked();
  const QString text = orvelt::strLocaSearchText(txtSearchCont->text(), byInitials);
  const int col = byInitials ? ColInitials : ColName;
  // Rows are hidden, never removed; the list repaints once.
  spdLoca->setRedraw(false);
  for (int r = 1; r < spdLoca->rows(); ++r)
    spdLoca->setRowHidden(r, !orvelt::blnLocaCellShown(spdLoca->textMatrix(r, col), text));
  spdLoca->setRedraw(true);
}

void frmSelectLoca::cmdOK_Click() {
  // Both are cleared first, so values left by earlier clicks on either tab cannot slip through
  // when nothing is picked now.
  strLoca.clear();
  strLocaName.clear();
  if (sstMode->currentIndex() == 1) {
    // The active row while it is shown, else the first row shown.
    int row = m_activeRow >= 1 && m_activeRow < spdLoca->rows() && !spdLoca->isRowHidden(m_activeRow)
                  ? m_activeRow
                  : -1;
    // With row 1 active and a search that leaves rows 3 and 5, this takes row 3; with no row
    // shown, row stays -1 and the message below appears.
    for (int r = 1; row < 0 && r < spdLoca->rows(); ++r)
      if (!spdLoca->isRowHidden(r)) row = r;
    if (row >= 1) {
      strLocaName = spdLoca->textMatrix(row, ColName);
      strLoca = spdLoca->textMatrix(row, ColCode);
    }
  } else if (m_blnLocaPicked) {
    const QList<QTreeWidgetItem *> selected = trvLoca->selectedItems();
    // The tree was built again since the click: nothing to take, nothing said.
    if (selected.isEmpty()) return;
    if (strNodeKey(selected.first()).startsWith(u'L')) {
      strLoca = strNodeKey(selected.first()).mid(1);
      strLocaName = selected.first()->text(0);
    }
  }
  if (strLoca.isEmpty()) {
    intShowMsg(QString::fromUtf8("E请选择馆藏地"));
    return;
  }
  g_strSelLoca = strLoca;
  g_strSelLocaName = strLocaName;
  g_blnDlgOK = true;
  accept();
}

void frmSelectLoca::subWriteCancel() {
  g_strSelLoca.clear();
  g_strSelLocaName.clear();
}
