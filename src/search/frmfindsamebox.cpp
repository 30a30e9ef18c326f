/*
 * Runs the duplicate check from request to hit list. subShowFindSame turns the request away when
 * no strategy is set, otherwise hands the record to a modal dialog whose rows are built from
 * g_arrDupStrategy. Ticking or stepping a row puts a value from strNextDupValue into its box; OK
 * gathers the controls into a FindSameConditions, queries, closes the dialog and passes
 * g_varResultList to the record window hook. The row lists, the strategies and the value positions
 * share one index, so they must stay aligned.
 */
#include "search/frmfindsamebox.h"

#include "search/open.h"

#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/valuebox.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"
#include "marc/searchpath.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QPushButton>

using namespace orvelt::search;
using namespace Qt::StringLiterals;

namespace orvelt::search {

namespace {

SearchWindowHooks defaultWindowHooks() {
  SearchWindowHooks h;
  h.openRecordWindow = [](const orvelt::ui::RecordWindowRequest &) -> QWidget * {
    intShowMsg(u"IMARC记录窗口：此功能尚未完成。"_s);
    return nullptr;
  };
  return h;
}

}  // namespace

// Gives one object for the whole program, so a hook assigned through the reference holds until
// resetSearchWindowHooks writes the defaults back into it.
SearchWindowHooks &searchWindowHooks() {
  static SearchWindowHooks h = defaultWindowHooks();
  return h;
}

void resetSearchWindowHooks() {
  searchWindowHooks() = defaultWindowHooks();
}

void subShowFindSame(const QString &marcNo, int libType, const QString &docType, QWidget *parent) {
  if (g_intDupStrategyCount <= 0 || g_arrDupStrategy.isEmpty()) {
    intShowMsg(u"E没有设置查重策略：请在BM_MarcIDX.ini的[查重策略]中设置。"_s);
    return;
  }
  frmFindSameBox dialog(parent);
  dialog.m_MarcNo = marcNo;
  dialog.m_MarcLibType = short(libType);
  dialog.m_strDocType = docType;
  // Must follow the three assignments, since it shows or hides chkSameDoc by m_MarcLibType. The
  // showing inside exec then finds m_loaded set and does not build the rows twice.
  dialog.Form_Load();
  dialog.exec();
}

}  // namespace orvelt::search

namespace {

// Design places in twips.
constexpr int kRowTop = 180;
constexpr int kBoxHeight = 375;
constexpr int kWidth = 6780;

int px(int twips) {
  return orvelt::ui::twipsToPixels(twips);
}

void place(QWidget *w, int left, int top, int width, int height) {
  w->setGeometry(px(left), px(top), px(width), px(height));
}

template <class W>
W *named(W *w, const QString &name, int index = -1) {
  w->setObjectName(name);
  if (index >= 0) w->setProperty("index", index);
  return w;
}

// The number of strategies that can be indexed without leaving the array: a counter of 5 over 3
// elements gives 3, a negative counter gives 0.
int strategyCount() {
  return qMin<int>(qMax<int>(0, g_intDupStrategyCount), int(g_arrDupStrategy.size()));
}

// A wait cursor over the whole program while a statement runs.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

frmFindSameBox::frmFindSameBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(u"frmFindSameBox"_s);
  orvelt::WindowRegistry::add(this);
  setFixedWidth(px(kWidth));
  // Row 0 exists from construction on, so Form_Load adds rows from 1 and hides this one when there
  // is no strategy.
  addRow(0);
  cmdOK = named(new QPushButton(u"开始查重(&F)"_s, this), u"cmdOK"_s);
  place(cmdOK, 4200, 2835, 1200, 315);
  cmdCancel = named(new QPushButton(u"取消(&C)"_s, this), u"cmdCancel"_s);
  place(cmdCancel, 5475, 2820, 1110, 330);
  chkSameDoc = named(new QCheckBox(u"仅限相同文献类型"_s, this), u"chkSameDoc"_s);
  place(chkSameDoc, 165, 2865, 1935, 255);
  connect(cmdOK, &QPushButton::clicked, this, &frmFindSameBox::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmFindSameBox::cmdCancel_Click);
}

frmFindSameBox::~frmFindSameBox() {
  orvelt::WindowRegistry::remove(this);
}

// Appends to all three lists, so i must equal their present size. Rows stand 375 twips apart from
// 180 down: row 2 begins at 930.
void frmFindSameBox::addRow(int i) {
  const int top = kRowTop + i * kBoxHeight;
  auto *chk = named(new QCheckBox(this), u"chkOption"_s, i);
  place(chk, 165, top, 900, 360);
  auto *box = named(new ValueBox(ValueBoxDialog::DuplicateCheck, this), u"txtContent"_s, i);
  place(box, 1080, top, 4995, kBoxHeight);
  box->search = [this] { cmdOK_Click(); };
  auto *next = named(new QPushButton(u">>"_s, this), u"cmdNext"_s, i);
  place(next, 6165, top, 420, 360);
  // Push buttons in a dialog are auto-default, and with no explicit default Enter would press one
  // of them; this keeps >> from taking Enter.
  next->setAutoDefault(false);
  connect(chk, &QCheckBox::toggled, this, [this, i] { chkOption_Click(i); });
  connect(next, &QPushButton::clicked, this, [this, i] { cmdNext_Click(i); });
  chkOption << chk;
  txtContent << box;
  cmdNext << next;
}

void frmFindSameBox::showEvent(QShowEvent *event) {
  if (!m_loaded) Form_Load();
  QDialog::showEvent(event);
  // Only the first showing activates the dialog: coming back from the
  // special-character dialog of a value box must keep the rows.
  if (!m_activated) {
    m_activated = true;
    Form_Activate();
  }
}

void frmFindSameBox::Form_Load() {
  if (m_loaded) return;
  m_loaded = true;
  setWindowTitle(u"查重条件窗口"_s);
  const int count = strategyCount();
  for (int i = 1; i < count; ++i) addRow(i);
  for (int i = 0; i < chkOption.size(); ++i) {
    const bool shown = i < count;
    chkOption[i]->setText(shown ? g_arrDupStrategy[i].strName : QString());
    chkOption[i]->setVisible(shown);
    txtContent[i]->setVisible(shown);
    cmdNext[i]->setVisible(shown);
  }
  // One row's height is kept even with no strategy. Three rows put the buttons at 180 + 3 * 375 +
  // 100 = 1405 and make the dialog 1405 + 315 + 600 = 2320 twips high.
  const int buttonsTop = kRowTop + qMax(1, count) * kBoxHeight + 100;
  place(cmdOK, 4200, buttonsTop, 1200, 315);
  place(cmdCancel, 5475, buttonsTop, 1110, 330);
  place(chkSameDoc, 165, buttonsTop, 1935, 255);
  subRestoreControlState(chkSameDoc);
  chkSameDoc->setVisible(m_MarcLibType == orvelt::search::kKindCatalogue);
  setFixedHeight(px(buttonsTop + 315 + 600));
  fitCaptions(count);
  for (int i = 0; i < txtContent.size(); ++i) {
    showInBox(i, QString());
    cmdNext[i]->setEnabled(false);
  }
  // Sized to the rows here because chkOption_Click indexes it as soon as a row is ticked.
  m_arrValuePos = QVector<int>(chkOption.size(), 0);
  subCenterForm(this);
}

void frmFindSameBox::fitCaptions(int count) {
  // A caption wider than its design place (ISBN/ISSN in most fonts) moves
  // the boxes and buttons right and widens the dialog rather than being cut.
  int tick = px(900);
  // Works in pixels: if the 900 twips come to 60 and the widest caption needs 75, the boxes, the
  // buttons and the dialog width all take 15 more.
  for (int i = 0; i < count; ++i) tick = qMax(tick, chkOption[i]->sizeHint().width());
  const int shift = tick - px(900);
  if (shift <= 0) return;
  for (int i = 0; i < chkOption.size(); ++i) {
    chkOption[i]->resize(tick, chkOption[i]->height());
    txtContent[i]->move(txtContent[i]->x() + shift, txtContent[i]->y());
    cmdNext[i]->move(cmdNext[i]->x() + shift, cmdNext[i]->y());
  }
  cmdOK->move(cmdOK->x() + shift, cmdOK->y());
  cmdCancel->move(cmdCancel->x() + shift, cmdCancel->y());
  setFixedWidth(px(kWidth) + shift);
}

void frmFindSameBox::Form_Activate() {
  setWindowTitle(m_MarcLibType == orvelt::search::kKindCatalogue ? u"书目库查重条件"_s
                                                                 : u"套录查重条件"_s);
  for (int i = 0; i < chkOption.size(); ++i) {
    chkOption[i]->setChecked(false);
    // Cleared directly, since setChecked(false) on a row already unticked sends no toggled signal
    // and chkOption_Click would not run.
    showInBox(i, QString());
    cmdNext[i]->setEnabled(false);
  }
}

void frmFindSameBox::showInBox(int i, const QString &text) {
  // A proposed value is shown whole; typing stays limited to the key
  // length.
  orvelt::search::ValueBox *box = txtContent[i];
  // The limit goes first, because a line edit cuts text longer than its maximum length. An empty
  // text sets the limit back to kGridEditorMaxLength.
  box->setMaxLength(qMax<int>(kGridEditorMaxLength, int(text.size())));
  box->setText(text);
  box->deselect();
  box->setCursorPosition(int(text.size()));
}

void frmFindSameBox::chkOption_Click(int i) {
  if (i < 0 || i >= chkOption.size()) return;
  if (chkOption[i]->isChecked()) {
    m_arrValuePos[i] = 0;
    subShowNextDupValue(i);
    cmdNext[i]->setEnabled(true);
  } else {
    showInBox(i, QString());
    cmdNext[i]->setEnabled(false);
  }
}

void frmFindSameBox::cmdNext_Click(int i) {
  subShowNextDupValue(i);
}

void frmFindSameBox::subShowNextDupValue(int i) {
  if (i < 0 || i >= txtContent.size()) return;
  // A strategy without values (or without an element at all) shows an
  // empty box.
  showInBox(i, strNextDupValue(g_arrDupStrategyUse.value(i), m_arrValuePos[i]));
}

FindSameConditions frmFindSameBox::conditions() const {
  FindSameConditions c;
  c.kind = m_MarcLibType;
  const int count = strategyCount();
  // Unticked rows go along too, flagged as such. The second bound covers a call before Form_Load,
  // when only row 0 exists.
  for (int i = 0; i < count && i < chkOption.size(); ++i)
    c.rows << FindSameRow{g_arrDupStrategy[i].strCode, chkOption[i]->isChecked(),
                          txtContent[i]->text()};
  c.sameDoc = chkSameDoc->isChecked();
  c.docType = m_strDocType;
  c.marcNo = m_MarcNo;
  return c;
}

int frmFindSameBox::intFindSameQuery() {
  const WaitCursor wait;
  return orvelt::search::intFindSameQuery(conditions());
}

void frmFindSameBox::cmdOK_Click() {
  const FindSameConditions c = conditions();
  bool ticked = false;
  for (const FindSameRow &row : c.rows) ticked = ticked || row.ticked;
  // Ticked rows whose boxes were all emptied leave nothing to check: a
  // check that never ran must not read as one that found nothing.
  if (!ticked || !blnFindSameHasKey(c)) {
    intShowMsg(u"E请选择查询条件"_s);
    return;
  }
  const int hits = intFindSameQuery();
  subSaveControlState(chkSameDoc);
  // Closes the modal dialog before a message or a record window comes up. The rest of the slot
  // still runs, as the object lives in subShowFindSame until exec returns.
  done(QDialog::Accepted);
  // A failed query was reported; saying "no duplicates" after it would
  // pass a check that never ran for a clean one.
  if (hits < 0) return;
  if (hits == 0) {
    intShowMsg(u"IBM003"_s);
    return;
  }
  orvelt::ui::RecordWindowRequest request;
  request.title = m_MarcLibType == orvelt::search::kKindCatalogue ? u"【MARC】查重结果数据"_s
                                                                  : u"【MARC】套录检索结果数据"_s;
  request.loadMode = 0;
  request.kind = m_MarcLibType;
  request.resultList = g_varResultList;
  if (const auto &open = searchWindowHooks().openRecordWindow) open(request);
  if (QMdiArea *area = orvelt::ui::mainWindowServices().mdiArea()) area->cascadeSubWindows();
}

void frmFindSameBox::cmdCancel_Click() {
  reject();
}
