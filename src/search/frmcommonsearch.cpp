/*
 * Runs the common search in two dialogs: one settles which search set is used, the other turns
 * rows of index, operator and value into two local statements and a Z39.50 query. The chosen set
 * travels as a position in g_typSearchSet, where 0 is the immediate set filled from the ticked
 * targets and higher positions are favourites. A search builds the local statements first and the
 * query second, because the history stores both together. The record window is opened through a
 * hook, and a window opened for a favourite is remembered by the favourite's name, so that a later
 * call from it finds the set again.
 */
#include "search/frmcommonsearch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/db.h"
#include "common/messages.h"
#include "common/strutil.h"
#include "common/ui/currentwindow.h"
#include "common/ui/formhelpers.h"
#include "common/ui/valuebox.h"
#include "common/ui/z39targettree.h"
#include "common/windowglobals.h"
#include "marc/marckeys.h"
#include "remote/core/z39query.h"
#include "search/core/matchoper.h"
#include "search/core/seekstatement.h"
#include "search/open.h"

using namespace Qt::Literals::StringLiterals;
namespace z39 = orvelt::z39;
using orvelt::search::ValueBox;

namespace {

// The combo position doubles as the operator number handed to both query builders, so the captions
// must be added from operator 0 without gaps.
constexpr int kCommonOperators = 3;

QPushButton *button(QWidget *parent, const char *name, const QString &caption) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

template <class W>
W *indexed(W *w, const char *name, int index) {
  w->setObjectName(QString::fromLatin1(name));
  w->setProperty("index", index);
  return w;
}

// The favourite each record window of a favourite was opened for.
QHash<QWidget *, QString> &favouriteOfWindow() {
  // Keyed by the window's address. An entry must go when its window is destroyed, as a later
  // window could get the same address and inherit the name.
  static QHash<QWidget *, QString> map;
  return map;
}

}  // namespace

// --- frmCommonSearchSel -------------------------------------------------------

frmCommonSearchSel::frmCommonSearchSel(QWidget *parent) : QDialog(parent) {
  setObjectName(u"frmCommonSearchSel"_s);
  setWindowTitle(u"通用检索目标选择"_s);
  // No close box: 退出 closes it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  chkMainLib = new QCheckBox(u"本地"_s, this);
  chkMainLib->setObjectName(u"chkMainLib"_s);
  chkAsordLib = new QCheckBox(u"套录"_s, this);
  chkAsordLib->setObjectName(u"chkAsordLib"_s);
  lblZ3950 = new QLabel(u"Z3950"_s, this);
  lblZ3950->setObjectName(u"lblZ3950"_s);
  trvAddress = new orvelt::ui::Z39TargetTree(this);
  lstFavorite = new QListWidget(this);
  lstFavorite->setObjectName(u"lstFavorite"_s);
  cmdSearch = button(this, "cmdSearch", u"检索(&S)"_s);
  cmdSearch->setDefault(true);
  cmdExit = button(this, "cmdExit", u"退出(&X)"_s);
  chkMainLib->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  chkAsordLib->setIcon(style()->standardIcon(QStyle::SP_DirIcon));

  auto *left = new QVBoxLayout;
  left->addWidget(chkMainLib);
  left->addWidget(chkAsordLib);
  left->addWidget(lblZ3950);
  left->addWidget(trvAddress, 1);
  auto *right = new QVBoxLayout;
  right->addWidget(new QLabel(u"最爱"_s, this));
  right->addWidget(lstFavorite, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdSearch);
  buttons->addWidget(cmdExit);
  right->addLayout(buttons);
  auto *top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(right, 1);
  resize(520, 380);

  connect(lstFavorite, &QListWidget::itemClicked, this, [this] { lstFavorite_Click(); });
  connect(lstFavorite, &QListWidget::itemDoubleClicked, this, [this] { lstFavorite_DblClick(); });
  connect(lstFavorite, &QListWidget::itemActivated, this, [this] { lstFavorite_DblClick(); });
  connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

void frmCommonSearchSel::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!m_loaded) Form_Load();
}

void frmCommonSearchSel::Form_Load() {
  m_loaded = true;
  subCenterForm(this);
  intLoadZ3950Favor();
  lstFavorite->clear();
  // Starts at 1 because position 0 is the immediate set, which is no favourite. List row r
  // therefore stands for set r + 1.
  for (int i = 1; i < g_typSearchSet.size(); ++i) lstFavorite->addItem(g_typSearchSet[i].strSetName);
  trvAddress->intFillTargetTree();
}

void frmCommonSearchSel::lstFavorite_Click() {
  const int row = lstFavorite->currentRow();
  if (row < 0 || row + 1 >= g_typSearchSet.size()) return;
  const QString &items = g_typSearchSet[row + 1].strSetItems;
  chkMainLib->setChecked(false);
  chkAsordLib->setChecked(false);
  // "$$$" stands for the local catalogue and "###" for the store; the tree gets the whole list to
  // pick out its own items. A favourite "$$$,###" ticks both boxes. They are cleared beforehand so
  // that nothing of the previous favourite stays ticked.
  for (const QString &item : items.split(u',')) {
    if (item == u"$$$"_s) chkMainLib->setChecked(true);
    if (item == u"###"_s) chkAsordLib->setChecked(true);
  }
  trvAddress->subApplyItems(items);
}

void frmCommonSearchSel::lstFavorite_DblClick() {
  const QListWidgetItem *item = lstFavorite->currentItem();
  // Row 2 gives set 3. Without a selected item the result is 0, the immediate set as it stands,
  // which is not filled here.
  m_intChosenSet = item && item->isSelected() ? lstFavorite->currentRow() + 1 : 0;
  accept();
}

void frmCommonSearchSel::cmdSearch_Click() {
  const QVector<z39::ChosenDb> dbs = trvAddress->chosenDatabases();
  // With no target ticked the dialog simply stays open.
  if (!chkMainLib->isChecked() && !chkAsordLib->isChecked() && dbs.isEmpty()) return;
  // The set has to be filled before the dialog closes, since the caller opens the condition dialog
  // on position 0 right afterwards.
  z39::subFillImmediateSet(chkMainLib->isChecked(), chkAsordLib->isChecked(), dbs);
  m_intChosenSet = 0;
  accept();
}

void frmCommonSearchSel::cmdExit_Click() {
  m_intChosenSet = -1;
  reject();
}

// --- frmCommonSearchBox -------------------------------------------------------

frmCommonSearchBox::frmCommonSearchBox(QWidget *parent) : QDialog(parent) {
  setObjectName(u"frmCommonSearchBox"_s);
  setWindowTitle(u"通用检索条件选择"_s);
  setModal(true);
  auto *grid = new QGridLayout;
  for (int i = 0; i < kRows; ++i) {
    auto *index = indexed(new QComboBox(this), "cboIndex", i);
    auto *oper = indexed(new QComboBox(this), "cboOperator", i);
    auto *value = indexed(new ValueBox(orvelt::search::ValueBoxDialog::CommonSearch, this),
                          "txtValue", i);
    auto *next = indexed(button(this, "cmdNext", u">>"_s), "cmdNext", i);
    next->setFixedWidth(36);
    index->setMinimumWidth(110);
    value->setMinimumWidth(240);
    subInitGridEditor12(value);
    grid->addWidget(index, i, 0);
    grid->addWidget(oper, i, 1);
    grid->addWidget(value, i, 2);
    grid->addWidget(next, i, 3);
    cboIndex << index;
    cboOperator << oper;
    txtValue << value;
    cmdNext << next;
    // The row number is captured by value, so each handler keeps its own row after the loop has
    // ended. activated fires for a user's choice, not for setCurrentIndex.
    connect(index, &QComboBox::activated, this, [this, i] { cboIndex_Click(i); });
    connect(next, &QPushButton::clicked, this, [this, i] { cmdNext_Click(i); });
    value->search = [this] { cmdSearch_Click(); };
    value->changed = [this] { subEnableSearch(); };
    connect(value, &QLineEdit::textChanged, this, [this] { subEnableSearch(); });
  }
  cmdSearch = button(this, "cmdSearch", u"检索(&S)"_s);
  cmdSearch->setDefault(true);
  cmdClear = button(this, "cmdClear", u"清空(&C)"_s);
  cmdReturn = button(this, "cmdReturn", u"退出(&X)"_s);
  lstAttr = new QListWidget(this);
  lstAttr->setObjectName(u"lstAttr"_s);
  Label3 = new QLabel(this);
  Label3->setObjectName(u"Label3"_s);
  Label3->setWordWrap(true);
  Label3->setText(
      u"    美国国会图书馆2025年7月更换了系统，新系统的Z39.50和OPAC查询存在多处问题，"
      "如果查询没有结果或者结果与检索词无关，并不表示国会图书馆无此数据，可使用其他检索条件或"
      "使用完全匹配方式再次进行检索。"_s);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdSearch);
  buttons->addWidget(cmdClear);
  buttons->addWidget(cmdReturn);
  auto *v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(buttons);
  v->addWidget(lstAttr, 1);
  v->addWidget(Label3);
  resize(560, 460);

  connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
  connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
  connect(cmdReturn, &QPushButton::clicked, this, [this] { cmdReturn_Click(); });
  connect(lstAttr, &QListWidget::itemDoubleClicked, this, [this] { lstAttr_DblClick(); });
  connect(lstAttr, &QListWidget::itemActivated, this, [this] { lstAttr_DblClick(); });
}

void frmCommonSearchBox::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!m_loaded) Form_Load();
  Form_Activate();
}

void frmCommonSearchBox::closeEvent(QCloseEvent *event) {
  // The close box unloads: the next use starts afresh.
  QDialog::closeEvent(event);
  // Deletion waits for the event loop because this handler still runs inside the object. Once it
  // is gone the QPointer s_box turns null, and commonSearchBox makes a new dialog.
  deleteLater();
}

void frmCommonSearchBox::Form_Load() {
  m_loaded = true;
  subCenterForm(this);
  for (int i = 0; i < kRows; ++i) {
    cboIndex[i]->clear();
    for (const typZ39Attr &a : g_typZ39Attr) cboIndex[i]->addItem(a.strAttrName);
    cboIndex[i]->setCurrentIndex(-1);
    cboOperator[i]->clear();
    for (int o = 0; o < kCommonOperators; ++o)
      cboOperator[i]->addItem(orvelt::search::operCaption(o));
    // An operator of -1 marks a row as unused: both builders skip it until an index choice sets
    // one.
    cboOperator[i]->setCurrentIndex(-1);
    cboOperator[i]->setEnabled(false);
  }
  cmdSearch->setEnabled(false);
  // One position per attribute, all starting at the first value.
  m_arrValuePos = QVector<int>(g_intZ39AttrCount + 1, 0);
}

const typSearchSet *frmCommonSearchBox::searchSet() const {
  if (m_CommonSearchID < 0 || m_CommonSearchID >= g_typSearchSet.size()) return nullptr;
  // Points into the vector itself, so it holds only until g_typSearchSet is resized or reassigned.
  // Fetch it again for each use instead of storing it.
  return &g_typSearchSet[m_CommonSearchID];
}

void frmCommonSearchBox::subEditBox(int row) {
  txtValue[row]->setFocus();
  txtValue[row]->selectAll();
}

void frmCommonSearchBox::Form_Activate() {
  if (const typSearchSet *set = searchSet())
    setWindowTitle(u"通用检索条件选择-"_s + set->strSetName);
  for (int i = 0; i < kRows; ++i) {
    // A row that already has an index keeps its index, operator and value, so showing the dialog
    // again does not lose the user's input. An unset row i gets attribute i, if the list has that
    // many.
    if (cboIndex[i]->currentIndex() >= 0 || i >= cboIndex[i]->count()) continue;
    cboIndex[i]->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, so the handler is called by hand to set the
    // operator.
    cboIndex_Click(i);
  }
  subEditBox(0);
  // Comes after the loop above, whose handler moves the focus too. The first filled row wins: with
  // rows 2 and 4 filled, row 2 gets the focus.
  for (int i = 0; i < kRows; ++i)
    if (!txtValue[i]->text().isEmpty()) {
      subEditBox(i);
      break;
    }
  // Invoked by name, so the window's class need not be known here. The direct connection runs the
  // method before this function returns.
  if (g_frmCurMarc)
    QMetaObject::invokeMethod(g_frmCurMarc.data(), "MARC_BROWSE_GetSearchCond",
                              Qt::DirectConnection);
}

void frmCommonSearchBox::cboIndex_Click(int row) {
  QComboBox *index = cboIndex[row];
  if (index->currentIndex() < 0) return;
  // The last entry of the list leaves the row as it is.
  if (index->currentIndex() == index->count() - 1) return;
  cboOperator[row]->setEnabled(true);
  cboOperator[row]->setCurrentIndex(orvelt::search::kOperPrefix);
  txtValue[row]->clear();
  txtValue[row]->setFocus();
}

// Steps through the attribute's values in g_arrSearchCondValue, separated by character 31. For
// "A", separator, "B", the first press shows "A" and moves the position to 2, the second shows "B"
// and resets it to 0, the third shows "A" again. The position belongs to the attribute, so two
// rows with the same index advance it together.
void frmCommonSearchBox::cmdNext_Click(int row) {
  cmdSearch->setEnabled(true);
  const int a = cboIndex[row]->currentIndex();
  if (a < 0) return;
  if (m_arrValuePos.size() <= a) m_arrValuePos.resize(a + 1);
  const QString s = g_arrSearchCondValue.value(a);
  int &p = m_arrValuePos[a];
  const qsizetype q = s.indexOf(QChar(31), p);
  if (q >= 0) {
    txtValue[row]->setText(s.mid(p, q - p));
    p = int(q) + 1;
  } else {
    txtValue[row]->setText(s.mid(p));
    p = 0;
  }
}

void frmCommonSearchBox::cmdClear_Click() {
  for (auto *box : txtValue) box->clear();
  subEditBox(0);
}

void frmCommonSearchBox::subEnableSearch() {
  bool any = false;
  for (auto *box : txtValue) any = any || !box->text().trimmed().isEmpty();
  cmdSearch->setEnabled(any);
}

// Turns the rows into index keys and builds both local statements from the same terms; openWindow
// later decides which of them the set uses. If no row yields a key, both statements are empty.
void frmCommonSearchBox::subBuildSearchSQL() {
  QVector<orvelt::search::IndexTerm> terms;
  for (int i = 0; i < kRows; ++i) {
    const int a = cboIndex[i]->currentIndex();
    const int oper = cboOperator[i]->currentIndex();
    if (a < 0 || a >= g_typZ39Attr.size() || oper < 0) continue;
    const QString &g = g_typZ39Attr[a].strIdxGrp;
    QString key = txtValue[i]->text().trimmed().toUpper().trimmed();
    // Normalising can leave nothing of the text, which is why the test for an empty key follows
    // it.
    if (blnIdxGrpNormalized(g)) key = strNormalizeKey(key);
    if (key.isEmpty()) continue;
    key = strTrimBlanksDbcs(key);
    // The limit is in bytes but left() counts characters, so it is converted first. Cutting whole
    // characters keeps a double-byte one from being split.
    key = key.left(intCharsInBytes(key, g_intIdxKeyLen)).toUpper();
    const QString alt = g == u"05"_s ? strIsbnAltKey(key) : QString();
    // The row number goes along unchanged, so unused rows leave gaps: rows 0 and 2 give terms 0
    // and 2, not 0 and 1.
    terms << orvelt::search::indexTerm(i, g, oper, key, alt);
  }
  const auto style = orvelt::search::SqlLiteralStyle::current();
  m_strMainSQL = orvelt::search::strIndexTermsStatement(orvelt::search::kKindCatalogue, terms, style);
  m_strAsordSQL = orvelt::search::strIndexTermsStatement(orvelt::search::kKindStore, terms, style);
}

// Builds the Z39.50 query and records the search in the history. It must run after
// subBuildSearchSQL, whose statements it stores with the query.
void frmCommonSearchBox::subBuildSearchAttr() {
  txtValue[0]->setText(txtValue[0]->text().trimmed());
  QVector<z39::Z39QueryRow> rows;
  for (int j = 0; j < kRows; ++j) {
    const int a = cboIndex[j]->currentIndex();
    const int oper = cboOperator[j]->currentIndex();
    if (txtValue[j]->text().isEmpty() || a < 0 || a >= g_typZ39Attr.size() || oper < 0) continue;
    rows << z39::Z39QueryRow{txtValue[j]->text(), g_typZ39Attr[a].strUseAttr, oper,
                             cboIndex[j]->currentText()};
  }
  const z39::Z39Query q = z39::buildZ39Query(rows, g_blnUnicodeDb);
  m_strSearchAttr = q.strQuery;
  m_strSearchAttrUnicode = q.strQueryUnicode;
  // A repeated query adds no entry, but the members above are already set, so the search itself
  // still runs.
  if (lstAttrReal.contains(q.strQuery)) return;
  // The four lists and lstAttr grow together: row k of the visible list must match entry k in
  // each, or a double-click would run a different search than the one shown.
  lstAttrReal << q.strQuery;
  lstAttrRealUnicode << q.strQueryUnicode;
  m_arrHistoryMainSQL << m_strMainSQL;
  m_arrHistoryAsordSQL << m_strAsordSQL;
  lstAttr->addItem(q.strCondText);
}

void frmCommonSearchBox::openWindow(const QString &mainSql, const QString &asordSql,
                                    const QString &attr, const QString &attrUnicode) {
  const typSearchSet *set = searchSet();
  if (!set) return;
  // Items that name no database any more were left out when the set was
  // read: the search goes on without them, and says so.
  for (const QString &item : set->arrSkippedItems)
    intShowMsg(u"W最爱“"_s + set->strSetName + u"”中的“"_s + item +
               u"”已不在Z39.50站点中，检索时略过。"_s);
  orvelt::ui::RecordWindowRequest r;
  r.title = set->strSetName;
  r.loadMode = 1;
  r.kind = orvelt::search::kKindCatalogue;
  r.commonSearchId = m_CommonSearchID;
  // A local library outside the set gets an empty statement, although both were built.
  r.mainSql = set->blnMainLib ? mainSql : QString();
  r.asordSql = set->blnAsordLib ? asordSql : QString();
  r.searchAttr = attr;
  r.searchAttrUnicode = attrUnicode;
  r.searchAddr = z39::strSetSearchAddr(*set);
  // Position 0 has no favourite behind it, so its window is not remembered.
  const QString name = m_CommonSearchID > 0 ? set->strSetName : QString();
  // The dialog is modal and would block input to the record window if it stayed visible. Hiding it
  // also ends a running exec().
  hide();
  g_strMarcWinTitle = r.title;
  const auto &open = orvelt::search::searchWindowHooks().openRecordWindow;
  QWidget *w = open ? open(r) : nullptr;
  if (w && !name.isEmpty()) {
    favouriteOfWindow().insert(w, name);
    // The pointer serves only as a key here; the window is already being destroyed and must not be
    // used.
    QObject::connect(w, &QObject::destroyed, [w] { favouriteOfWindow().remove(w); });
  }
}

void frmCommonSearchBox::subOpenSearchWindow() {
  bool usable = false;
  for (int i = 0; i < kRows; ++i)
    usable = usable || (cboIndex[i]->currentIndex() >= 0 && cboOperator[i]->currentIndex() >= 0 &&
                        !txtValue[i]->text().isEmpty());
  // Returns before anything is recorded, so an incomplete search leaves no history entry and the
  // dialog stays visible.
  if (!usable || !searchSet()) return;
  subBuildSearchAttr();
  openWindow(m_strMainSQL, m_strAsordSQL, m_strSearchAttr, m_strSearchAttrUnicode);
}

void frmCommonSearchBox::cmdSearch_Click() {
  subBuildSearchSQL();
  subOpenSearchWindow();
  // Still visible means that no window was opened; the focus then goes back to the first filled
  // row, or to row 0.
  if (isVisible()) Form_Activate();
}

void frmCommonSearchBox::cmdReturn_Click() {
  hide();
}

void frmCommonSearchBox::lstAttr_DblClick() {
  const int k = lstAttr->currentRow();
  if (lstAttr->count() == 0 || k < 0) return;
  // The texts come from the history, but the set is the one chosen now. An old query can thus be
  // repeated against other targets.
  openWindow(m_arrHistoryMainSQL.value(k), m_arrHistoryAsordSQL.value(k), lstAttrReal.value(k),
             lstAttrRealUnicode.value(k));
}

namespace orvelt::search {

namespace {
QPointer<frmCommonSearchBox> s_box;
}

frmCommonSearchBox *commonSearchBox() {
  if (!s_box) s_box = new frmCommonSearchBox;
  return s_box;
}

void showCommonSearchBox(int setId, QWidget *caller) {
  if (caller && favouriteOfWindow().contains(caller)) {
    const QString name = favouriteOfWindow().value(caller);
    // Looked up afresh by name, overriding the number passed in, since a favourite's position may
    // differ from when the window was opened. A result of 0 means that the name is gone.
    setId = z39::intFavorByName(name);
    if (setId == 0) {
      intShowMsg(u"I最爱“"_s + name + u"”已被删除。"_s);
      return;
    }
  }
  frmCommonSearchBox *box = commonSearchBox();
  box->m_CommonSearchID = setId;
  // exec() reaches Form_Activate through showEvent. A dialog already on screen gets no such event,
  // so it is called directly.
  if (box->isVisible())
    box->Form_Activate();
  else
    box->exec();
}

void showCommonSearchSel(QWidget *parent) {
  // The inner block destroys the target dialog before the condition dialog starts its own loop.
  // The choice is copied out first: -1 opens nothing, while 0 is a valid set.
  int chosen = -1;
  {
    frmCommonSearchSel sel(parent);
    sel.exec();
    chosen = sel.m_intChosenSet;
  }
  if (chosen >= 0) showCommonSearchBox(chosen, nullptr);
}

}  // namespace orvelt::search
