/*
 * Runs the dialog in which a cataloguer adds, changes or deletes one copy of a record, with
 * g_intItemMode choosing which. showEvent loads the boxes once from g_varItemRows and the
 * settings; each button that saves then goes through intSaveCopy, which packs the boxes into a
 * form for intSaveCopyForm and shows what comes back. Numbers drawn from the database are kept in
 * m_proposals until a copy uses them or the dialog gives them back. Closing passes through done,
 * which saves the control states and settings for the next visit.
 */
#include "holdings/frmcreateitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "aids/frminputbox.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/ui/formhelpers.h"
#include "common/windowregistry.h"
#include "holdings/copyglobals.h"
#include "holdings/copysave.h"
#include "holdings/holdingsrows.h"
#include "holdings/propnochange.h"
#include "marc/holdings906.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"

using orvelt::holdings::CopyFrames;
using namespace orvelt::holdings;

namespace {

// The order is part of the data: position i stands for status code 41 + i, so the third entry is
// stored as 43. Reordering the list would change the meaning of saved copies.
const char *const kStatuses[] = {"可借", "非可借", "阅览", "业务用书", "保留本", "分馆藏书"};

QLabel *label(QWidget *parent, const char *text) {
  return new QLabel(QString::fromUtf8(text), parent);
}

int setting(const char *key) {
  return orvelt::settings().integer(QString::fromLatin1(key));
}

// The position of a code in a code table, the list's position too.
int positionOf(const typSelectResult &table, const QString &code) {
  return intArrayIndex(table, code);
}

}  // namespace

// The shared frames are created first, because the layout places their widgets and the button
// refresh reads their location list. The refresh callback is set last, when all the buttons it
// touches exist.
frmCreateItem::frmCreateItem(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCreateItem"));
  setModal(true);
  orvelt::WindowRegistry::add(this);
  frames = new CopyFrames(orvelt::callno::CopyDialog::CreateItem, this, this);
  createControls();
  layoutControls();
  frames->refresh = [this](bool withAdd) { refreshButtons(withAdd); };
}

frmCreateItem::~frmCreateItem() {
  // A dialog that goes without closing gives back what it did not use too.
  if (!m_unloaded) giveBackProposals();
  // Matches the registration in the constructor, so the registry keeps no pointer to a destroyed
  // dialog.
  orvelt::WindowRegistry::remove(this);
}

void frmCreateItem::createControls() {
  fraItem = new QGroupBox(QString::fromUtf8("复本信息"), this);
  fraItem->setObjectName(QStringLiteral("fraItem"));
  txtPropNo = makeBox(fraItem, "txtPropNo");
  txtBarCode = makeBox(fraItem, "txtBarCode");
  // Both boxes have the same object name and are told apart by the index property: 0 is the year,
  // 1 the volume and issue.
  for (int i = 0; i < 2; ++i) {
    txtYear[i] = makeBox(fraItem, "txtYear");
    txtYear[i]->setProperty("index", i);
  }
  txtRemark = makeBox(fraItem, "txtRemark");
  txtLendStatus = makeBox(fraItem, "txtLendStatus");
  txtLendStatus->setReadOnly(true);
  chkLT = new QCheckBox(QString::fromUtf8("送交流通"), fraItem);
  chkLT->setObjectName(QStringLiteral("chkLT"));
  chkOpac = new QCheckBox(QString::fromUtf8("OPAC显示"), fraItem);
  chkOpac->setObjectName(QStringLiteral("chkOpac"));
  lblLt = new QLabel(fraItem);
  lblLt->setObjectName(QStringLiteral("lblLt"));
  lblField16 = label(fraItem, "编目批次");
  lblField16->setObjectName(QStringLiteral("lblField"));
  lblField16->setProperty("index", 16);
  cboBatch = new QComboBox(fraItem);
  cboBatch->setObjectName(QStringLiteral("cboBatch"));
  cboBatch->setEditable(true);
  cmdDelBatch = makeButton(fraItem, "cmdDelBatch", "删除批次");
  cmdOK = makeButton(this, "cmdOK", "确定(&O)");
  for (int i = 0; i < 2; ++i) {
    cmdAdd[i] = makeButton(this, "cmdAdd", i == 0 ? "新增(&N)" : "新增量(&S)");
    cmdAdd[i]->setProperty("index", i);
  }
  cmdNext = makeButton(this, "cmdNext", "下一个(&N)");
  cmdCancel = makeButton(this, "cmdCancel", "退出(&X)");
  cmdinherit = makeButton(this, "cmdinherit", "继承选项");
  cmdModiPropNo = makeButton(fraItem, "cmdModiPropNo", "修改财产号");

  // textChanged also fires when code sets the text, so loading a copy or filling in a drawn number
  // refreshes the buttons just as typing does.
  connect(txtPropNo, &QLineEdit::textChanged, this, [this] { txtPropNo_Change(); });
  connect(txtBarCode, &QLineEdit::textChanged, this, [this] { txtBarCode_Change(); });
  // The filter catches the moment the focus leaves a number box, which is when the text is
  // normalised.
  for (QLineEdit *box : {txtPropNo, txtBarCode}) box->installEventFilter(this);
  for (QLineEdit *box : {txtYear[0], txtYear[1]})
    connect(box, &QLineEdit::textChanged, this, [this] { refreshButtons(false); });
  txtRemark->installEventFilter(this);
  connect(cmdOK, &QPushButton::clicked, this, &frmCreateItem::cmdOK_Click);
  for (int i = 0; i < 2; ++i)
    connect(cmdAdd[i], &QPushButton::clicked, this, [this, i] { cmdAdd_Click(i); });
  connect(cmdNext, &QPushButton::clicked, this, &frmCreateItem::cmdNext_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmCreateItem::cmdCancel_Click);
  connect(cmdDelBatch, &QPushButton::clicked, this, &frmCreateItem::cmdDelBatch_Click);
  connect(cmdinherit, &QPushButton::clicked, this, &frmCreateItem::cmdinherit_Click);
  connect(cmdModiPropNo, &QPushButton::clicked, this, &frmCreateItem::cmdModiPropNo_Click);
}

void frmCreateItem::layoutControls() {
  CopyFrames &f = *frames;
  f.layoutCallNoFrame();
  cboBatch->setMinimumContentsLength(12);

  // The copy frame, two columns of fields.
  auto *g = new QGridLayout(fraItem);
  int r = 0;
  // Puts a label in the given column and its field in the next, on the row that r holds at the
  // time of the call. r is captured by reference, so each ++r moves the following pairs down. An
  // extra button shares the field's cell.
  auto pair = [&](int col, const char *text, QWidget *w, QWidget *extra = nullptr) {
    g->addWidget(label(fraItem, text), r, col);
    if (extra) {
      auto *h = new QHBoxLayout;
      h->addWidget(w, 1);
      h->addWidget(extra);
      g->addLayout(h, r, col + 1);
    } else {
      g->addWidget(w, r, col + 1);
    }
  };
  pair(0, "财 产 号", txtPropNo, cmdModiPropNo);
  pair(2, "条 码 号", txtBarCode);
  ++r;
  pair(0, "索 书 号", f.cboCallNo);
  pair(2, "馆 藏 地", f.cboLocation);
  ++r;
  pair(0, "书刊状态", f.cboBookStatus);
  pair(2, "载体类型", f.cboCarrier);
  ++r;
  pair(0, "获得方式", f.cboGetMode);
  pair(2, "借阅状态", txtLendStatus);
  ++r;
  pair(0, "码    洋", f.txtPrice);
  pair(2, "实    洋", f.txtRealPrice);
  ++r;
  pair(0, "折 扣 率 （仅供输入数值用于计算）", f.txtDiscount, f.cmdCalc);
  ++r;
  pair(0, "年    代", txtYear[0]);
  pair(2, "卷    期", txtYear[1]);
  ++r;
  pair(0, "附    件", f.txtAttachment, f.cmdAttachment);
  pair(2, "说    明", txtRemark);
  ++r;
  g->addWidget(lblField16, r, 0);
  auto *batch = new QHBoxLayout;
  batch->addWidget(cboBatch, 1);
  batch->addWidget(cmdDelBatch);
  g->addLayout(batch, r, 1);
  auto *flags = new QHBoxLayout;
  flags->addWidget(chkLT);
  flags->addWidget(lblLt);
  flags->addWidget(chkOpac);
  flags->addStretch();
  g->addLayout(flags, r, 2, 1, 2);
  // Only the two field columns grow with the window; the label columns keep their width.
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(cmdinherit);
  buttons->addStretch();
  // All the buttons are laid out for every mode. The box layout gives hidden ones no room, so
  // Form_Load only has to show or hide them.
  for (QPushButton *b : {cmdAdd[0], cmdAdd[1], cmdNext, cmdOK, cmdCancel}) buttons->addWidget(b);
  auto *v = new QVBoxLayout(this);
  v->addWidget(f.fraCallNo);
  v->addWidget(fraItem);
  v->addLayout(buttons);
}

// Loading happens once, while the focus is set at each showing. An opener that has already called
// Form_Load keeps its presets, because that call sets the same flag.
void frmCreateItem::showEvent(QShowEvent *event) {
  if (!m_loaded) {
    m_loaded = true;
    Form_Load();
  }
  QDialog::showEvent(event);
  Form_Activate();
}

void frmCreateItem::subSetCaptions() {
  setWindowTitle(QString::fromUtf8("回溯"));
  cmdOK->setText(QString::fromUtf8("确定(&O)"));
  cmdCancel->setText(QString::fromUtf8("退出(&X)"));
  cmdAdd[0]->setText(QString::fromUtf8("新增(&N)"));
  cmdAdd[1]->setText(QString::fromUtf8("新增量(&S)"));
}

// Puts the cursor in the first number box that is still empty, and leaves the focus alone when
// both are filled.
void frmCreateItem::Form_Activate() {
  if (txtPropNo->text().trimmed().isEmpty())
    txtPropNo->setFocus();
  else if (txtBarCode->text().trimmed().isEmpty())
    txtBarCode->setFocus();
}

// Also runs again when cmdNext_Click moves to another copy, so each control must be set afresh and
// not assumed to be new. m_setUpComplete stays false if a step gives up early.
void frmCreateItem::Form_Load() {
  // An opener may load the dialog before showing it, to preset its boxes.
  m_loaded = true;
  CopyFrames &f = *frames;
  const int mode = g_intItemMode;
  const typSelectResult &rows = g_varItemRows;
  m_setUpComplete = false;
  // 1-3
  subSetCaptions();
  chkOpac->setVisible(g_blnHasOpacFlagCol);
  f.subTakeMembers();
  f.frame().Form_Load();
  txtLendStatus->setText(QString::fromUtf8("在馆"));
  // 4-6
  {
    // Signals are blocked while the lists are emptied and refilled, so no handler runs on a
    // half-filled list.
    const QSignalBlocker a(f.cboBookStatus), b(f.cboLocation);
    f.cboBookStatus->clear();
    for (const char *s : kStatuses) f.cboBookStatus->addItem(QString::fromUtf8(s));
    f.cboBookStatus->setCurrentIndex(-1);
    f.cboLocation->clear();
    for (int i = 0; i < g_arrUserLocation.lngRecordCount; ++i)
      f.cboLocation->addItem(g_arrUserLocation.text(1, i));
    // This entry comes after the last row of g_arrUserLocation and has no location code of its
    // own.
    f.cboLocation->addItem(QString::fromUtf8("查询选择馆藏地"));
    f.cboLocation->setCurrentIndex(-1);
  }
  f.subFillCodeLists();
  // 7, 8
  f.subSetSerialKeyCaptions();
  if (!f.subSetFourCornerMenu()) return;
  // 9: the shown copy.
  if (m_Row != -1) {
    // The condition is m_Row alone and not the mode, so an add that is opened with a row starts
    // from that copy's values.
    auto t = [&](int field) { return rows.text(field, m_Row); };
    txtPropNo->setText(t(FldPropNo));
    txtBarCode->setText(t(FldBarCode));
    f.cboLocation->setCurrentIndex(intUserLocationIndex(t(FldDisLocation)));
    f.cboGetMode->setCurrentIndex(positionOf(g_arrGetMode, t(FldGetMode)));
    f.txtPrice->setText(QString::number(rows.value(FldPrice, m_Row).toDouble(), 'f', 2));
    const QString real = QString::number(rows.value(FldRealPrice, m_Row).toDouble(), 'f', 2);
    // A real price of zero is shown as an empty box. The save turns an empty box back into 0, so
    // the stored value does not change.
    f.txtRealPrice->setText(real == QLatin1String("0.00") ? QString() : real);
    // The price before editing; the save compares the box with it to decide whether a whole
    // acceptance batch needs a new price.
    dblOriPrice = rows.value(FldPrice, m_Row).toDouble();
    f.txtAttachment->setText(t(FldAttachment));
    txtRemark->setText(t(FldRemark));
    txtYear[0]->setText(t(FldYear));
    txtYear[1]->setText(t(FldVolPeri));
    f.cboCarrier->setCurrentIndex(positionOf(g_arrCarrier, t(FldCarrier)));
    m_strCallNo = t(FldCallNo);
    m_strInDate = t(FldInDate);
    if (g_blnHasOpacFlagCol) chkOpac->setChecked(t(FldOpacFlag) == QLatin1String("1"));
  }
  // 10: the mode.
  static const char *const suffix[] = {"-添加", "-修改", "", "-删除"};
  setWindowTitle(QString::fromUtf8("回溯") + QString::fromUtf8(suffix[mode == 1   ? 1
                                                                      : mode == 3 ? 3
                                                                                  : 0]));
  cmdOK->setEnabled(mode == 3);
  for (QPushButton *b : cmdAdd) {
    b->setVisible(mode == 0);
    b->setEnabled(false);
  }
  cmdinherit->setVisible(mode == 0);
  cmdNext->setVisible(mode == 1);
  // The accession number can be typed only for a new copy. An existing one is changed through its
  // own button, as the save finds the row by this number.
  txtPropNo->setReadOnly(mode != 0);
  const bool locked = mode == 3;
  for (QLineEdit *box :
       {txtBarCode, f.txtPrice, f.txtRealPrice, txtYear[0], txtYear[1], f.txtAttachment})
    box->setReadOnly(locked);
  for (QComboBox *box : {f.cboCallNo, f.cboLocation, f.cboCarrier, f.cboGetMode})
    box->setEnabled(!locked);
  f.txtCallNoEdit->setEnabled(!locked);
  if (mode == 0) {
    // First entries serve as defaults; the inherited settings below may then replace them.
    f.cboBookStatus->setCurrentIndex(0);
    f.cboCarrier->setCurrentIndex(f.cboCarrier->count() > 0 ? 0 : -1);
    f.cboGetMode->setCurrentIndex(f.cboGetMode->count() > 0 ? 0 : -1);
    const struct {
      const char *key;
      QWidget *control;
    } inherited[] = {{"BM_intCreateItemBookStatus", f.cboBookStatus},
                     {"BM_intCreateItemCarrier", f.cboCarrier},
                     {"BM_intCreateItemGetMode", f.cboGetMode},
                     {"BM_intCreateItemLocation", f.cboLocation},
                     {"BM_intCreateItemRemark", txtRemark}};
    // Brings back the value this control had when the dialog last closed, but only for the fields
    // whose setting is 1.
    for (const auto &i : inherited)
      if (setting(i.key) == 1) subRestoreControlState(i.control);
    // A restored state can leave the list without a choice, and a new copy should start with a
    // status.
    if (f.cboBookStatus->currentIndex() < 0) f.cboBookStatus->setCurrentIndex(0);
    if (setting("AutoPropNo") == 1) {
      // Drawn from the database: no other workstation is offered it.
      const CopyNumberProposal proposal = proposeCopyNumber(CopyNumberKind::PropNo, strMaxPropNo());
      // Remembered so that the number goes back if the dialog closes without using it.
      keepProposal(proposal);
      m_strNextPropNo = proposal.number;
      txtPropNo->setText(m_strNextPropNo);
      // The barcode takes the same number and nothing is drawn from the barcode counter, so there
      // is nothing further to give back.
      if (setting("AutoBarcode") == 1) txtBarCode->setText(m_strNextPropNo);
    }
    chkOpac->setChecked(true);
    lblLt->hide();
    chkLT->show();
  } else {
    f.cboBookStatus->setCurrentIndex(intCopyStatusIndex(rows.text(FldBookStat, m_Row)));
    lblLt->setVisible(mode == 1);
    chkLT->setVisible(mode == 1);
    if (mode == 1) {
      DbStatement st = DbStatement::sql(u"    SELECT prop_no   FROM item  WHERE prop_no = ");
      st.text(rows.text(FldPropNo, m_Row));
      typSelectResult item;
      // Only decides between the label and the tick box. A failed query counts as not sent, and
      // its error is cleared so that no later report picks it up.
      const bool sent = LIB_DB_Select(st, item) >= 0 && item.lngRecordCount > 0;
      LIB_DB_ClearError();
      lblLt->setText(QString::fromUtf8(sent ? "已送流通" : "未送流通"));
      lblLt->setVisible(sent);
      chkLT->setVisible(!sent);
    }
  }
  // 11
  subRestoreControlState(chkLT);
  subRestoreControlState(f.txtDiscount);
  if (!txtBarCode->text().isEmpty() && !f.cboCallNo->currentText().isEmpty())
    chkLT->setChecked(true);
  // 12: the record's call numbers.
  f.optMode[0]->setChecked(true);
  f.optMode_Click(0);
  f.subLoadRecordCallNos();
  f.txtCallNoEdit->setText(strCls);
  // With a single call number there is nothing to choose, so it is selected at once.
  if (mode == 0 && f.cboCallNo->count() == 1) f.cboCallNo->setCurrentIndex(0);
  if (mode == 1 && f.cboCallNo->count() > 0) {
    // The selection is cleared first: if the stored call number is not among the record's, the
    // list stays without a choice and the save asks before storing.
    f.cboCallNo->setCurrentIndex(-1);
    const int i = f.cboCallNo->findText(m_strCallNo, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0) {
      f.cboCallNo->setCurrentIndex(i);
      f.optMode[1]->setChecked(true);
      f.optMode_Click(1);
      // Uses the position found in cboCallNo, so the two lists must hold the call numbers in the
      // same order.
      f.cboCallNoEdit->setCurrentIndex(i);
    }
  }
  // The call-number box of a copy being deleted stays closed, whatever the
  // operation chosen above opened.
  if (mode == 3) f.txtCallNoEdit->setEnabled(false);
  // 13
  cmdModiPropNo->setEnabled(mode == 1);
  // 14
  if (!setUpBatch()) return;
  // 15
  if (mode == 1) f.txtPrice->setEnabled(f.blnOrderCheckMatch());
  // 16
  if (mode != 0) {
    cmdAdd[0]->hide();
    cmdAdd[1]->hide();
    // Keeps the width and grows the height where the contents need more than the fixed minimum.
    resize(width(), std::max(sizeHint().height(), orvelt::ui::twipsToPixels(9460)));
  }
  subCenterForm(this, false);
  // Set only when all the steps have run; the early returns above leave it false.
  m_setUpComplete = true;
  refreshButtons(true);
}

// Splits on the acceptance batch. A copy without one, or a new copy, gets the editable list of
// registered batches; an accepted copy gets its own batch in a hidden box. Returns false after
// reporting when the list cannot be read, which stops the loading.
bool frmCreateItem::setUpBatch() {
  const int mode = g_intItemMode;
  const typSelectResult &rows = g_varItemRows;
  const QString accepted = mode == 0 ? QString() : rows.text(FldChkBatch, m_Row);
  // Keeps the changes to the list and its edit text below from reaching any handler of the box.
  const QSignalBlocker quiet(cboBatch);
  if (accepted.isEmpty()) {
    for (QWidget *w : {static_cast<QWidget *>(lblField16), static_cast<QWidget *>(cboBatch),
                       static_cast<QWidget *>(cmdDelBatch)})
      w->show();
    DbStatement st = DbStatement::sql(
        u" SELECT move_batch,create_date    FROM move_batch_lst   ORDER BY move_batch");
    typSelectResult batches;
    if (LIB_DB_Select(st, batches) < 0) {
      LIB_ReportError();
      return false;
    }
    // Kept after the box is filled, because the save uses this result to tell a registered batch
    // from a new one.
    m_varMoveBatches = std::move(batches);
    cboBatch->clear();
    for (int r = 0; r < m_varMoveBatches.lngRecordCount; ++r)
      cboBatch->addItem(m_varMoveBatches.text(0, r));
    cboBatch->setCurrentIndex(-1);
    if (mode != 0) {
      const int i = cboBatch->findText(rows.text(FldMoveBatch, m_Row), Qt::MatchExactly);
      cboBatch->setCurrentIndex(i);
      // A stored batch that is no longer registered is shown as typed text, so that saving the
      // copy does not lose it.
      if (i < 0) cboBatch->setEditText(rows.text(FldMoveBatch, m_Row));
    } else {
      // A new copy starts with the batch name left in the box when the last add dialog closed.
      cboBatch->setEditText(
          orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("CreateItemMoveBatch")));
    }
  } else {
    // A copy accepted from an order keeps the batch it came with.
    cboBatch->clear();
    // The box is hidden but still filled, because the save writes its text to move_batch; left
    // empty, it would erase the copy's batch.
    cboBatch->addItem(rows.text(FldMoveBatch, m_Row));
    cboBatch->setCurrentIndex(0);
    for (QWidget *w : {static_cast<QWidget *>(lblField16), static_cast<QWidget *>(cboBatch),
                       static_cast<QWidget *>(cmdDelBatch)})
      w->hide();
  }
  return true;
}

// A copy can be saved once it has an accession number and a location; a deletion needs neither
// check. The barcode and call number are left to the save, which asks or refuses.
bool frmCreateItem::varIsInputComplete() const {
  if (g_intItemMode == 3) return true;
  return !txtPropNo->text().trimmed().isEmpty() && frames->cboLocation->currentIndex() != -1;
}

// Changes of the year, volume or remark pass false and leave the add buttons as they are. After a
// plain add these are off, and a change in a number box turns them on again.
void frmCreateItem::refreshButtons(bool withAdd) {
  const bool complete = varIsInputComplete();
  cmdOK->setEnabled(complete);
  cmdNext->setEnabled(complete);
  if (withAdd)
    for (QPushButton *b : cmdAdd) b->setEnabled(complete);
}

void frmCreateItem::txtPropNo_Change() {
  refreshButtons(true);
}

void frmCreateItem::txtBarCode_Change() {
  refreshButtons(true);
}

// Fills an empty barcode from the accession number when AutoBarcode is 1. A barcode that is
// already there is not overwritten.
void frmCreateItem::txtPropNo_LostFocus() {
  const QString upper = txtPropNo->text().toUpper();
  if (upper != txtPropNo->text()) txtPropNo->setText(upper);
  if (txtBarCode->text().isEmpty() && setting("AutoBarcode") == 1) txtBarCode->setText(upper);
}

void frmCreateItem::txtBarCode_LostFocus() {
  const QString t = txtBarCode->text().toUpper().trimmed();
  if (t != txtBarCode->text()) txtBarCode->setText(t);
}

// Only watches: each event goes on to the base class, so the boxes still handle focus and mouse as
// usual.
bool frmCreateItem::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == txtPropNo) txtPropNo_LostFocus();
    if (watched == txtBarCode) txtBarCode_LostFocus();
  }
  if (watched == txtRemark && event->type() == QEvent::MouseButtonPress) refreshButtons(false);
  return QDialog::eventFilter(watched, event);
}

// A number that was not drawn has no entry in the counter, so there would be nothing to give back.
void frmCreateItem::keepProposal(const CopyNumberProposal &p) {
  if (p.drawn && !p.number.isEmpty()) m_proposals << p;
}

// The order matters. With A105 and then A106 drawn after A104, giving back A106 sets the counter
// to A105, and giving back A105 then sets it to A104. The other way round A105 would be skipped,
// and the counter would stop at A105.
void frmCreateItem::giveBackProposals() {
  // The latest first: each goes back only while it is the counter's last.
  for (auto p = m_proposals.crbegin(); p != m_proposals.crend(); ++p) subGiveBackCopyNumber(*p);
  m_proposals.clear();
}

// Returns 0 after a committed save and -1 otherwise. The boxes are rewritten in both cases, so
// after a refusal the user sees the upper-cased numbers and the 0 put in for an empty price.
int frmCreateItem::intSaveCopy(bool proposeNext) {
  CopyFrames &f = *frames;
  CopySaveForm form;
  form.proposeNext = proposeNext && g_intItemMode == 0;
  form.propNo = txtPropNo->text();
  form.barCode = txtBarCode->text();
  form.price = f.txtPrice->text();
  form.realPrice = f.txtRealPrice->text();
  form.year = txtYear[0]->text();
  form.volPeri = txtYear[1]->text();
  form.attachment = f.txtAttachment->text();
  form.remark = txtRemark->text();
  form.batch = cboBatch->currentText();
  // isHidden tells whether the box itself was hidden. isVisible would also be false whenever the
  // dialog is not on screen.
  form.batchVisible = !cboBatch->isHidden();
  form.priceEnabled = f.txtPrice->isEnabled();
  form.lendTicked = chkLT->isChecked();
  form.opacTicked = chkOpac->isChecked();
  form.callNoIndex = f.cboCallNo->currentIndex();
  form.callNo = f.cboCallNo->currentText();
  form.locationIndex = f.cboLocation->currentIndex();
  form.statusIndex = f.cboBookStatus->currentIndex();
  form.carrierIndex = f.cboCarrier->currentIndex();
  form.getModeIndex = f.cboGetMode->currentIndex();
  CopySaveContext context;
  context.mode = g_intItemMode;
  context.marcNo = m_strMarcNo;
  context.row = m_Row;
  context.itemRows = &g_varItemRows;
  context.oriPrice = dblOriPrice;
  context.moveBatches = &m_varMoveBatches;
  context.inDate = m_strInDate;
  const int result = intSaveCopyForm(context, form);
  // The boxes show what the save made of them, whatever its result.
  for (const auto &[box, text] :
       {std::pair{txtPropNo, form.propNo}, std::pair{txtBarCode, form.barCode},
        std::pair{f.txtPrice, form.price}, std::pair{f.txtRealPrice, form.realPrice},
        std::pair{txtYear[0], form.year}, std::pair{txtYear[1], form.volPeri},
        std::pair{f.txtAttachment, form.attachment}, std::pair{txtRemark, form.remark}})
    if (box->text() != text) box->setText(text);
  // The batch comes back trimmed, so the box shows the name as it was registered.
  if (cboBatch->currentText() != form.batch) cboBatch->setEditText(form.batch);
  chkLT->setChecked(form.lendTicked);
  if (result != 0) return -1;
  // A proposal the copy took is used.
  m_proposals.removeIf([&](const CopyNumberProposal &p) {
    return (p.form.startsWith(u'P') && p.number == form.propNo) ||
           (p.form.startsWith(u'B') && p.number == form.barCode);
  });
  // Replaced after each successful save, so without proposeNext both are empty and no number from
  // an earlier copy remains.
  m_nextPropNo = form.nextPropNo;
  m_nextBarCode = form.nextBarCode;
  keepProposal(m_nextPropNo);
  keepProposal(m_nextBarCode);
  return 0;
}

// The right is checked here only for a change. The dialog closes only when the save succeeded;
// otherwise it stays open with the values for correction.
void frmCreateItem::cmdOK_Click() {
  if (g_intItemMode == 1 && !blnCheckRight(QStringLiteral("2008"), 0, true)) return;
  if (intSaveCopy() == 0) accept();
}

// Both buttons save and stay open for another copy. Index 1 fills in the next numbers, index 0
// empties the number boxes; the other fields keep their values for the next copy.
void frmCreateItem::cmdAdd_Click(int Index) {
  if (intSaveCopy(Index == 1) != 0) return;
  if (Index == 1) {
    // The next numbers as the save drew them: free when shown.
    txtPropNo->setText(m_nextPropNo.number);
    txtBarCode->setText(m_nextBarCode.number);
    for (QPushButton *b : {cmdOK, cmdAdd[0], cmdAdd[1]}) b->setEnabled(true);
  } else {
    txtPropNo->clear();
    txtBarCode->clear();
    // Without an accession number there is nothing to save. Typing one switches the buttons on
    // again through the change handler.
    for (QPushButton *b : {cmdOK, cmdAdd[0], cmdAdd[1]}) b->setEnabled(false);
  }
  txtPropNo->setFocus();
  if (g_frmCallerMarc)
    QMetaObject::invokeMethod(g_frmCallerMarc.data(), "ShowItemInfo", Q_ARG(QString, m_strMarcNo));
}

// Saves the shown copy and then loads the one on the grid's next row. The save is already
// committed when the moving begins, so each exit below closes the dialog as accepted and loses
// nothing.
void frmCreateItem::cmdNext_Click() {
  if (!blnCheckRight(QStringLiteral("2008"), 0, true)) return;
  if (intSaveCopy() != 0) return;
  if (!g_frmCallerMarc) {
    accept();
    return;
  }
  orvelt::ui::OGrid *g = g_frmCallerMarc->spdProject;
  const int last = g->cols() - 1;
  const int row = g->row();
  // Row 0 is not a copy, and the last row has no successor. With four grid rows, rows 1 and 2 can
  // move on and row 3 closes the dialog.
  if (row < 1 || row >= g->rows() - 1) {
    accept();
    return;
  }
  g->setCurrentCell(row + 1, last > 0 ? std::min(last, kColPropNo) : 0);
  // The data row is read from the grid row's cell at column kHoldingsCols and not worked out from
  // the row number, so it does not depend on the order of the grid. A position outside the rows
  // closes the dialog.
  const int next = intPositionOf(g->textMatrix(row + 1, kHoldingsCols));
  if (next < 0 || next >= g_varItemRows.lngRecordCount) {
    accept();
    return;
  }
  m_Row = next;
  // The copy as it is stored now: a save of this visit may have changed
  // it (a batch's price).
  if (intRereadItemRow(g_varItemRows, m_Row, g_blnHasOpacFlagCol) < 0) {
    LIB_ReportError();
    accept();
    return;
  }
  // The next copy must lie in a location this user may work on, otherwise the walk ends here.
  if (!blnFitUserLocation(g_varItemRows.text(FldDisLocation, m_Row), 0)) {
    accept();
    return;
  }
  const QString status = g_varItemRows.text(FldBookStat, m_Row);
  // Compared as text, where digits sort before letters, so the range takes in 33 to 39 and also 3A
  // and 3B. Copies with these statuses may not be changed here.
  if (status >= QLatin1String("33") && status <= QLatin1String("3B")) {
    intShowMsg(QString::fromUtf8("I该书处于不可修改状态，请典藏处理！"));
    accept();
    return;
  }
  // Loads the boxes again for the new m_Row, including the price that later changes are compared
  // with.
  Form_Load();
}

// The change takes effect at once and does not wait for OK. The box gets the new number only on
// success; the next save depends on that, since it finds the copy by the number in the box.
void frmCreateItem::cmdModiPropNo_Click() {
  const QString oldNo = txtPropNo->text();
  const QString typed =
      strInputBox(this, QString::fromUtf8("修改财产号"), QString::fromUtf8("新财产号"));
  const QString newNo = strNormalisedPropNo(typed);
  if (newNo.isEmpty()) return;
  if (intChangePropNo(oldNo, newNo, m_strMarcNo) == 0) txtPropNo->setText(newNo);
}

// A batch can be removed only while no copy carries its name. The name is trimmed first, because
// the save also stores it trimmed.
void frmCreateItem::cmdDelBatch_Click() {
  const QString batch = cboBatch->currentText().trimmed();
  cboBatch->setEditText(batch);
  DbStatement count = DbStatement::sql(u"select count(*) from indi_acct where move_batch=");
  count.text(batch);
  typSelectResult r;
  // Deleted only after a count of none was read.
  if (LIB_DB_Select(count, r) < 0) {
    LIB_ReportError();
    return;
  }
  if (r.value(0, 0).toDouble() > 0) {
    intShowMsg(QString::fromUtf8("E该批次下仍有复本，不能删除"));
    return;
  }
  DbStatement del = DbStatement::sql(u"delete from move_batch_lst where move_batch=");
  del.text(batch);
  if (LIB_DB_Run(del) < 0) LIB_ReportError();
}

void frmCreateItem::cmdinherit_Click() {
  copyDialogHooks().openInheritOptions(this);
}

void frmCreateItem::cmdCancel_Click() {
  reject();
}

// Runs once, whichever way the dialog ends; the destructor looks at the same flag before giving
// numbers back. The controls must still exist here, since their states and texts are read.
void frmCreateItem::Form_Unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  CopyFrames &f = *frames;
  if (g_frmCallerMarc) {
    // Tells the record window which copy was worked on last.
    g_frmCallerMarc->m_strPropNo = txtPropNo->text();
    g_frmCallerMarc->m_strBarCode.clear();
  }
  // The other half of the restoring in Form_Load: a control missing from this list would have no
  // fresh state to restore at the next opening.
  for (QWidget *c : {static_cast<QWidget *>(f.cboCls), static_cast<QWidget *>(f.cboDocType),
                     static_cast<QWidget *>(f.cboCirc), static_cast<QWidget *>(f.cboBookStatus),
                     static_cast<QWidget *>(f.cboCarrier), static_cast<QWidget *>(f.cboGetMode),
                     static_cast<QWidget *>(f.cboLocation), static_cast<QWidget *>(txtRemark),
                     static_cast<QWidget *>(f.txtDiscount), static_cast<QWidget *>(chkLT)})
    subSaveControlState(c);
  // The highest number is written once at closing, however many copies were added.
  subStoreMaxPropNo();
  giveBackProposals();
  // Only an add leaves its batch name for next time; the batch of a changed or deleted copy must
  // not become the default for new ones.
  if (g_intItemMode == 0)
    orvelt::saveSetting(orvelt::settingsSection(), QStringLiteral("CreateItemMoveBatch"),
                        cboBatch->currentText());
  orvelt::settings().setAndSave(QStringLiteral("BM_ClsName"), f.cboCls->currentText());
  f.Form_Unload();
}

// accept, reject and closing the window all end here, so the state is saved on each way out. It
// comes before the base call, which ends exec and hands control back to the opener.
void frmCreateItem::done(int result) {
  Form_Unload();
  QDialog::done(result);
}
