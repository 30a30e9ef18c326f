/*
 * Runs the modal dialog that edits one copy of a record and can step on to the next copy or give
 * the record's single call number out in one go. The set-up fills the boxes from row m_Row of the
 * global g_varItemRows. On OK or Next the boxes are gathered into a plain struct, the save
 * functions work on that struct, and the texts they changed are written back to the boxes. The
 * opener has to set g_intItemMode, the rows and the shared members before the first show, because
 * the set-up reads them then. Mode 4 stores a dropped copy instead of saving an edited one.
 * Closing hands the accession number in the box back to the calling window.
 */
#include "holdings/frmitemedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"
#include "holdings/copyglobals.h"
#include "holdings/holdingsrows.h"
#include "marc/holdings906.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"

using orvelt::holdings::CopyFrames;
using namespace orvelt::holdings;

namespace {

QLabel *label(QWidget *parent, const char *text) {
  return new QLabel(QString::fromUtf8(text), parent);
}

// Shown only, greyed.
void showOnly(QLineEdit *box) {
  box->setReadOnly(true);
  box->setEnabled(false);
}

// A null or non-numeric value converts to 0 and so gives "0.00"; 12.5 gives "12.50". The decimal
// sign is a point in every locale, which the "0.00" comparison in showCopy relies on.
QString money(const QVariant &v) {
  return QString::number(v.toDouble(), 'f', 2);
}

}  // namespace

frmItemEdit::frmItemEdit(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmItemEdit"));
  setModal(true);
  orvelt::WindowRegistry::add(this);
  // Has to exist before createControls and layoutControls, which both reach into its boxes.
  frames = new CopyFrames(orvelt::callno::CopyDialog::ItemEdit, this, this);
  createControls();
  layoutControls();
  // The mode is read when the callback runs, not here, so the opener may still set it after
  // constructing the dialog.
  frames->refresh = [this](bool) { frames->varRefreshOkButton(cmdOK, g_intItemMode); };
}

frmItemEdit::~frmItemEdit() {
  orvelt::WindowRegistry::remove(this);
}

void frmItemEdit::createControls() {
  fraItem = new QGroupBox(QString::fromUtf8("复本信息"), this);
  fraItem->setObjectName(QStringLiteral("fraItem"));
  txtPropNo = makeBox(fraItem, "txtPropNo");
  txtBarCode = makeBox(fraItem, "txtBarCode");
  txtLocation = makeBox(fraItem, "txtLocation");
  for (QLineEdit *box : {txtPropNo, txtBarCode, txtLocation}) showOnly(box);
  showOnly(frames->txtRealPrice);
  for (int i = 0; i < 2; ++i) {
    // Both boxes share one object name; the index property tells them apart. Box 0 holds the year,
    // box 1 the volume or issue.
    txtYear[i] = makeBox(fraItem, "txtYear");
    txtYear[i]->setProperty("index", i);
  }
  txtRemark = makeBox(fraItem, "txtRemark");
  chkOpac = new QCheckBox(QString::fromUtf8("OPAC显示"), fraItem);
  chkOpac->setObjectName(QStringLiteral("chkOpac"));
  cmdOK = makeButton(this, "cmdOK", "确定(&O)");
  cmdOK->setDefault(true);
  cmdNext = makeButton(this, "cmdNext", "下一个(&N)");
  cmdAuto = makeButton(this, "cmdAuto", "全部(&A)");
  cmdCancel = makeButton(this, "cmdCancel", "退出(&X)");

  // Also fires when showCopy puts a different number into the box, so the handler runs during the
  // set-up and on Next, not only on typing.
  connect(txtPropNo, &QLineEdit::textChanged, this, [this] { txtPropNo_Change(); });
  for (QLineEdit *box : {txtYear[0], txtYear[1]})
    connect(box, &QLineEdit::textChanged, this,
            [this] { frames->varRefreshOkButton(cmdOK, g_intItemMode); });
  connect(cmdOK, &QPushButton::clicked, this, &frmItemEdit::cmdOK_Click);
  connect(cmdNext, &QPushButton::clicked, this, &frmItemEdit::cmdNext_Click);
  connect(cmdAuto, &QPushButton::clicked, this, &frmItemEdit::cmdAuto_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmItemEdit::cmdCancel_Click);
}

void frmItemEdit::layoutControls() {
  CopyFrames &f = *frames;
  f.layoutCallNoFrame();

  auto *g = new QGridLayout(fraItem);
  int r = 0;
  // Puts a caption in column col and its control in col + 1 of the current row: pair(2, ...) uses
  // columns 2 and 3. r is captured by reference, so each ++r below moves the following pairs down.
  // An extra button shares the control's cell, and the control takes the spare width.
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
  pair(0, "财 产 号", txtPropNo);
  pair(2, "条 码 号", txtBarCode);
  ++r;
  pair(0, "馆 藏 地", txtLocation);
  pair(2, "索 书 号", f.cboCallNo);
  ++r;
  pair(0, "载体类型", f.cboCarrier);
  pair(2, "获得方式", f.cboGetMode);
  ++r;
  pair(0, "码    洋", f.txtPrice);
  pair(2, "实    洋", f.txtRealPrice);
  ++r;
  pair(0, "年    代", txtYear[0]);
  pair(2, "卷    期", txtYear[1]);
  ++r;
  pair(0, "附    件", f.txtAttachment, f.cmdAttachment);
  pair(2, "说    明", txtRemark);
  ++r;
  g->addWidget(chkOpac, r, 1);
  // Columns 1 and 3 hold the controls, so these widen with the dialog while the captions keep
  // their width.
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton *b : {cmdOK, cmdNext, cmdAuto, cmdCancel}) buttons->addWidget(b);
  auto *v = new QVBoxLayout(this);
  v->addWidget(f.fraCallNo);
  v->addWidget(fraItem);
  v->addLayout(buttons);
}

void frmItemEdit::showEvent(QShowEvent *event) {
  // Done before the base class handles the event, so the boxes are filled and the size is settled
  // first. The flag keeps a later show from overwriting what was typed.
  if (!m_loaded) Form_Load();
  QDialog::showEvent(event);
  Form_Activate();
}

void frmItemEdit::subSetEditorCaptions() {
  setWindowTitle(QString::fromUtf8("分配索书号"));
  cmdOK->setText(QString::fromUtf8("确定(&O)"));
  cmdCancel->setText(QString::fromUtf8("退出(&X)"));
  cmdAuto->setText(QString::fromUtf8("全部(&A)"));
  cmdNext->setText(QString::fromUtf8("下一个(&N)"));
}

void frmItemEdit::Form_Activate() {
  // A copy without a call number gets one at once.
  if (m_strCallNo.isEmpty()) frames->txtCallNoEdit->setFocus();
}

// Fills the boxes from one row of g_varItemRows. The set-up passes asStored = false for prices
// with two decimals; Next passes true and shows the price texts as they were read.
void frmItemEdit::showCopy(int row, bool asStored) {
  CopyFrames &f = *frames;
  const typSelectResult &rows = g_varItemRows;
  auto t = [&](int field) { return rows.text(field, row); };
  txtPropNo->setText(t(FldPropNo));
  txtBarCode->setText(t(FldBarCode));
  txtLocation->setText(strLocationName(t(FldDisLocation)));
  if (asStored) {
    f.txtPrice->setText(t(FldPrice));
    f.txtRealPrice->setText(t(FldRealPrice));
  } else {
    f.txtPrice->setText(money(rows.value(FldPrice, row)));
    const QString real = money(rows.value(FldRealPrice, row));
    // A zero actual price is shown as an empty box: 0 and 0.004 both format to "0.00" and become
    // blank, while 8.5 shows as "8.50".
    f.txtRealPrice->setText(real == QLatin1String("0.00") ? QString() : real);
  }
  // Taken from the row, not from the rounded text in the box; OK passes it to the save as the
  // price before editing.
  dblOriPrice = rows.value(FldPrice, row).toDouble();
  f.txtAttachment->setText(t(FldAttachment));
  txtRemark->setText(t(FldRemark));
  txtYear[0]->setText(t(FldYear));
  txtYear[1]->setText(t(FldVolPeri));
  f.cboGetMode->setCurrentIndex(intGetModeIndex(t(FldGetMode)));
  f.cboCarrier->setCurrentIndex(intCarrierIndex(t(FldCarrier)));
  if (g_blnHasOpacFlagCol) chkOpac->setChecked(t(FldOpacFlag) == QLatin1String("1"));
}

void frmItemEdit::Form_Load() {
  // Set first, so a set-up that stops early is not started again by the next show. m_setUpComplete
  // turns true only on the last line, which tells the two outcomes apart.
  m_loaded = true;
  m_setUpComplete = false;
  CopyFrames &f = *frames;
  const int mode = g_intItemMode;
  subSetEditorCaptions();
  chkOpac->setVisible(g_blnHasOpacFlagCol);
  f.subTakeMembers();
  f.frame().Form_Load();
  cmdOK->setEnabled(false);
  // The lists must be filled before showCopy, which selects carrier and acquisition mode by index.
  f.subFillCodeLists();
  f.cboCls->setCurrentIndex(intClsSchemeIndex(varGetSysPara(13)));
  f.subSetSerialKeyCaptions();
  if (!f.subSetFourCornerMenu()) return;
  if (mode == 1 && m_Row >= 0 && m_Row < g_varItemRows.lngRecordCount) showCopy(m_Row, false);
  f.optMode[0]->setChecked(true);
  f.optMode_Click(0);
  f.subLoadRecordCallNos();
  f.txtCallNoEdit->setText(strCls);
  if (f.cboCallNo->count() > 0) {
    // Start with nothing selected, so a copy whose number is not in the list does not appear to
    // have the first one. With "A1" and "B2" listed and m_strCallNo "B2", i is 1 and mode 1 is
    // switched on. The same index is then used in cboCallNoEdit, so both lists must keep the same
    // order.
    f.cboCallNo->setCurrentIndex(-1);
    const int i = f.cboCallNo->findText(m_strCallNo, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0 && !m_strCallNo.isEmpty()) {
      f.cboCallNo->setCurrentIndex(i);
      f.optMode[1]->setChecked(true);
      f.optMode_Click(1);
      f.cboCallNoEdit->setCurrentIndex(i);
    }
  }
  if (mode == 1) f.txtPrice->setEnabled(f.blnOrderCheckMatch());
  if (mode == 4) {
    cmdOK->setEnabled(m_strCallNo.isEmpty());
    cmdAuto->hide();
    cmdNext->hide();
    // With a single call number there is nothing to choose, so it is preselected for the dropped
    // copy.
    if (f.cboCallNo->count() == 1) f.cboCallNo->setCurrentIndex(0);
    f.txtPrice->setEnabled(false);
    f.txtRealPrice->setEnabled(false);
  }
  f.varRefreshOkButton(cmdOK, mode);
  // Comes after the buttons are hidden, and before centring, which needs the final size.
  adjustSize();
  subCenterForm(this, false);
  m_setUpComplete = true;
}

// Normalises the call number being edited, not the accession number: " tp312 " becomes "TP312".
// The text is set only if it differs, which avoids needless change signals. The class scheme
// handler then runs in either case.
void frmItemEdit::txtPropNo_Change() {
  CopyFrames &f = *frames;
  const QString t = f.txtCallNoEdit->text().trimmed().toUpper();
  if (t != f.txtCallNoEdit->text()) f.txtCallNoEdit->setText(t);
  f.cboCls_Click();
}

ItemEditForm frmItemEdit::form() const {
  const CopyFrames &f = *frames;
  ItemEditForm form;
  form.propNo = txtPropNo->text();
  form.barCode = txtBarCode->text();
  // An empty call number means that no list entry is selected. The two combo indexes below are
  // likewise -1 without a selection.
  form.callNo = f.cboCallNo->currentIndex() >= 0 ? f.cboCallNo->currentText() : QString();
  form.price = f.txtPrice->text();
  form.realPrice = f.txtRealPrice->text();
  form.year = txtYear[0]->text();
  form.volPeri = txtYear[1]->text();
  form.attachment = f.txtAttachment->text();
  form.remark = txtRemark->text();
  form.priceEnabled = f.txtPrice->isEnabled();
  form.opacTicked = chkOpac->isChecked();
  form.carrierIndex = f.cboCarrier->currentIndex();
  form.getModeIndex = f.cboGetMode->currentIndex();
  return form;
}

// Writes back the texts a save function altered in the struct. Equal texts are skipped, so the
// cursor stays put and no change signal fires. Accession number, barcode and call number are not
// written back.
void frmItemEdit::takeBack(const ItemEditForm &form) {
  CopyFrames &f = *frames;
  for (const auto &[box, text] :
       {std::pair{f.txtPrice, form.price}, std::pair{f.txtRealPrice, form.realPrice},
        std::pair{txtYear[0], form.year}, std::pair{txtYear[1], form.volPeri},
        std::pair{f.txtAttachment, form.attachment}, std::pair{txtRemark, form.remark}})
    if (box->text() != text) box->setText(text);
}

void frmItemEdit::cmdOK_Click() {
  if (!blnCheckRight(QStringLiteral("2008"), 0, true)) return;
  ItemEditContext ctx;
  ctx.marcNo = m_strMarcNo;
  ctx.row = m_Row;
  ctx.itemRows = &g_varItemRows;
  ctx.oriPrice = dblOriPrice;
  ctx.bookStat = m_strBookStat;
  ItemEditForm f = form();
  if (g_intItemMode == 4) {
    ctx.dragPropNo = g_strDragPropNo;
    // "OK" only for a move that is stored.
    if (intMoveDroppedCopy(ctx, f) != 0) return;
    // Set only after the move succeeded; on failure the dialog stays open with its input.
    g_strDlgResult = QStringLiteral("OK");
    accept();
    return;
  }
  const int result = intSaveEditedCopy(ctx, f);
  // Done before the result is looked at, so altered texts show even when the save fails and the
  // dialog stays open.
  takeBack(f);
  if (result == 0) accept();
}

// Saves the shown copy in a transaction of its own, then loads the next one into the same dialog.
// Once the commit is through, every reason not to go on closes the dialog with accept, since the
// saved copy stands.
void frmItemEdit::cmdNext_Click() {
  if (!blnCheckRight(QStringLiteral("2008"), 0, true)) return;
  ItemEditForm f = form();
  if (!blnItemEditPriceValid(f.price)) return;
  ItemEditContext ctx;
  ctx.marcNo = m_strMarcNo;
  ctx.row = m_Row;
  ctx.itemRows = &g_varItemRows;
  {
    DbTransaction t;
    if (!t.begun()) {
      LIB_ReportError();
      return;
    }
    QString status;
    const int saved = intSaveCurrentCopy(t, ctx, f, &status);
    takeBack(f);
    if (saved < 0) return;
    m_strBookStat = status;
    intAddWorkerJobQty(QStringLiteral("206"), 0, 1, 0);
    intWriteOperLog(QStringLiteral("20006"), m_strMarcNo, f.propNo);
    LIB_DB_ClearError();
    if (auto &hook = itemEditBeforeCommit()) hook();
    if (t.commit() < 0) {
      LIB_ReportError();
      return;
    }
  }
  // The next copy of the caller's panel, in the panel's order.
  orvelt::ui::OGrid *g = g_frmCallerMarc ? g_frmCallerMarc->spdProject : nullptr;
  const int row = g ? g->row() : -1;
  // Row 0 is not taken as a copy, and the last row has no successor. With rows() at 5, row 3 moves
  // on to 4, and row 4 closes the dialog.
  if (!g || row < 1 || row >= g->rows() - 1) {
    accept();
    return;
  }
  g->setCurrentCell(row + 1, kColPropNo);
  // The panel's order need not be that of g_varItemRows, so the row index comes from the panel's
  // position column, not from the grid row.
  const int next = intPositionOf(g->textMatrix(row + 1, kColPosition));
  if (next < 0 || next >= g_varItemRows.lngRecordCount) {
    accept();
    return;
  }
  m_Row = next;
  // As it is stored now: the save just made may have changed it.
  if (intRereadItemRow(g_varItemRows, m_Row, g_blnHasOpacFlagCol) < 0) {
    LIB_ReportError();
    accept();
    return;
  }
  const typSelectResult &rows = g_varItemRows;
  if (!blnFitUserLocation(rows.text(FldDisLocation, m_Row), 0)) {
    accept();
    return;
  }
  const QString status = rows.text(FldBookStat, m_Row);
  // A text comparison with both ends included. Digits sort before letters, so "39" and "3A" fall
  // inside the range, while "32" and "3C" fall outside.
  if (status >= QLatin1String("33") && status <= QLatin1String("3B")) {
    intShowMsg(QString::fromUtf8("I该书处于不可修改状态，请典藏处理！"));
    accept();
    return;
  }
  m_strBookStat = status;
  m_strCallNo = rows.text(FldCallNo, m_Row);
  showCopy(m_Row, true);
}

// Works only if the record has exactly one call number; with none or several a message is shown
// and nothing is stored.
void frmItemEdit::cmdAuto_Click() {
  if (!blnCheckRight(QStringLiteral("2008"), 0, true)) return;
  const typSelectResult &numbers = frames->m_varRecordCallNos;
  if (numbers.lngRecordCount == 0) {
    intShowMsg(QStringLiteral("EBM017"));
    return;
  }
  if (numbers.lngRecordCount > 1) {
    intShowMsg(QStringLiteral("EBM018"));
    return;
  }
  if (intGiveRecordCallNo(m_strMarcNo, numbers.text(0, 0), g_varItemRows.lngRecordCount) == 0)
    accept();
}

void frmItemEdit::cmdCancel_Click() {
  // Clears an "OK" left by an earlier move, so it cannot be taken for the result of this dialog.
  g_strDlgResult.clear();
  reject();
}

void frmItemEdit::Form_Unload() {
  // done can be reached more than once; the hand-over and the saving of settings happen only the
  // first time.
  if (m_unloaded) return;
  m_unloaded = true;
  CopyFrames &f = *frames;
  if (g_frmCallerMarc) {
    g_frmCallerMarc->m_strPropNo = txtPropNo->text();
    g_frmCallerMarc->m_strBarCode.clear();
  }
  for (QWidget *c : {static_cast<QWidget *>(f.cboCls), static_cast<QWidget *>(f.cboDocType),
                     static_cast<QWidget *>(f.cboCirc)})
    subSaveControlState(c);
  orvelt::settings().setAndSave(QStringLiteral("BM_ClsName"), f.cboCls->currentText());
  f.Form_Unload();
}

void frmItemEdit::done(int result) {
  // Runs before the base class ends the dialog, so the calling window already has the accession
  // number when the modal call returns. Cancelling passes through here too.
  Form_Unload();
  QDialog::done(result);
}
