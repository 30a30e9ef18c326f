/*
 * Builds the controls that the two copy dialogs share and links them to the call-number frame
 * controller. The constructor makes the controller, then the controls, then the connections; the
 * dialog fills the code lists and loads the record's call numbers afterwards. Handlers that
 * generate or confirm a number first copy the opener's members into the controller, and a
 * confirmed number is copied back. List rows double as row numbers of the tables behind them, so
 * both must stay in the same order. Input changes reach the dialog through refresh, which
 * m_filling holds back.
 */
#include "holdings/copyframes.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "aids/core/phrasestore.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/locationlist.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/strutil.h"
#include "common/ui/formhelpers.h"
#include "common/ui/frmselectloca.h"
#include "common/ui/textinput.h"
#include "common/windowglobals.h"
#include "holdings/copyglobals.h"
#include "holdings/copysave.h"
#include "holdings/holdingsrows.h"
#include "holdings/inheritoptions.h"

namespace orvelt::holdings {

namespace {

CopyDialogHooks defaultHooks() {
  CopyDialogHooks h;
  h.chooseLocation = [](QWidget *parent, const QString &current) {
    frmSelectLoca chooser(parent);
    chooser.strOperType = QStringLiteral("1");
    chooser.strLoca = current;
    chooser.exec();
    // The chooser leaves its answer in two globals, read once exec() has returned; cancelling
    // becomes an empty code.
    return g_blnDlgOK ? g_strSelLoca : QString();
  };
  h.openAttachment = [](QWidget *, const QString &, const QString &) {
    intShowMsg(QString::fromUtf8("I附件管理：此功能尚未完成。"));
  };
  h.openInheritOptions = subShowInheritOptions;
  return h;
}

int selectedRow(const QComboBox *box) {
  return box ? box->currentIndex() : -1;
}

// Fills a list with column 1 of a code table; no entry chosen.
void fillFrom(QComboBox *box, const typSelectResult &table) {
  // Without the blocker, clearing and adding would run the connected handlers while the list is
  // only partly filled.
  const QSignalBlocker quiet(box);
  box->clear();
  for (int r = 0; r < table.lngRecordCount; ++r) box->addItem(table.text(1, r));
  // Qt makes the first item added to an empty list the current one, so the choice has to be taken
  // back explicitly.
  box->setCurrentIndex(-1);
}

QComboBox *makeList(QWidget *parent, const char *name) {
  auto *box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Ctrl+digit of the main keyboard in a box: handed to the handler.
class PhraseKeys : public QObject {
 public:
  // The filter is a child of the box and is deleted with it; the frames pointer is borrowed.
  PhraseKeys(QLineEdit *box, CopyFrames *frames) : QObject(box), m_frames(frames) {}
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto *k = static_cast<QKeyEvent *>(e);
    // Returning true keeps the key from the box; false lets ordinary editing go on.
    return m_frames->txtAttachment_KeyDown(callno::intKeyCodeOf(k->key(), k->modifiers()),
                                           callno::intShiftOf(k->modifiers()));
  }

 private:
  CopyFrames *m_frames;
};

}  // namespace

QLineEdit *makeBox(QWidget *parent, const char *name) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QPushButton *makeButton(QWidget *parent, const char *name, const char *caption) {
  auto *b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  // Push buttons in a QDialog are auto-default, so without this Enter in a text box could press
  // one of them.
  b->setAutoDefault(false);
  return b;
}

// The hooks are built on first use and handed out by reference, so a replaced entry applies to
// both dialogs until it is reset.
CopyDialogHooks &copyDialogHooks() {
  static CopyDialogHooks hooks = defaultHooks();
  return hooks;
}

void resetCopyDialogHooks() {
  copyDialogHooks() = defaultHooks();
}

QVector<SerialKeyItem> arrSerialKeyCaptions(const QStringList &names) {
  // Item 0 is unused, so 1 to 12 can be the F key numbers and 13 to 22 the Ctrl digits 0 to 9.
  QVector<SerialKeyItem> items(23);
  for (int i = 1; i <= 4; ++i) items[i].visible = true;
  const int n = int(names.size());
  // With no group or a single one, the four basic keys stay visible and their empty captions leave
  // the menu text as it is.
  if (n <= 1) return items;
  const auto caption = [&](const QString &key, int group) {
    return key + QString::fromUtf8(" 生成") + names[group] + QString::fromUtf8("种次号");
  };
  // The first group takes F1, as F2 to F4 have other duties; the groups after it start at F5.
  items[1].caption = QString::fromUtf8("F1 生成") + names[0] + QString::fromUtf8("种次号");
  for (int i = 1; i <= std::min(n - 1, 8); ++i)
    items[i + 4] = {caption(QStringLiteral("F%1").arg(i + 4), i), true};
  // With 12 names, groups 1 to 8 go to F5 to F12 and groups 9 to 11 to Ctrl+0 to Ctrl+2, which are
  // items 13 to 15. The cap of 19 stops at group 18 on Ctrl+9, item 22; further names get no key.
  for (int i = 9; i <= std::min(n, 19) - 1; ++i)
    items[13 + i - 9] = {caption(QStringLiteral("Ctrl+%1").arg(i - 9), i), true};
  return items;
}

bool blnFourCornerCaptions(const QString &author, QStringList *captions) {
  captions->clear();
  for (qsizetype i = 0; i < author.size() && captions->size() < 20; ++i) {
    // A character beyond the basic plane is one character of two units.
    const qsizetype len = author.at(i).isHighSurrogate() && i + 1 < author.size() ? 2 : 1;
    const QString ch = author.mid(i, len);
    // Together with the loop's own increment this steps over both units of a surrogate pair.
    i += len - 1;
    DbStatement st = DbStatement::sql(u"select code from four_corner where chn_char=");
    st.text(ch);
    typSelectResult r;
    g_intDbRet = LIB_DB_Select(st, r);
    // The list then holds the captions found before the failure, so a caller should use it only
    // when the result is true.
    if (g_intDbRet < 0) return false;
    *captions << (r.lngRecordCount > 0 ? ch + u' ' + r.text(0, 0) : ch);
  }
  return true;
}

bool blnOrderCheckMatch(const typSelectResult &rows, int row, const QString &marcNo) {
  const QString batch = rows.text(FldChkBatch, row);
  // No batch number means the copy is not tied to an acceptance, so neither query is needed.
  if (batch.isEmpty()) return true;
  DbStatement count = DbStatement::sql(u"select count(*) from indi_acct where chk_batch_no=");
  count.text(batch).append(u" and marc_rec_no=").text(marcNo);
  typSelectResult copies;
  if (LIB_DB_Select(count, copies) < 0) {
    // The price stays changeable when the count can't be read, and the error is cleared so that it
    // doesn't surface later.
    LIB_DB_ClearError();
    return true;
  }
  DbStatement check =
      DbStatement::sql(u"select chk_set_qty,chk_vol_qty from order_check where chk_batch_no=");
  check.text(batch).append(u" and marc_rec_no=").text(marcNo);
  typSelectResult accepted;
  if (LIB_DB_Select(check, accepted) < 0) {
    LIB_DB_ClearError();
    return true;
  }
  if (accepted.lngRecordCount == 0) return true;
  // Column 1 is volumes per set and column 0 is sets. Three sets of one volume with three copies
  // in the batch give true; three sets of two volumes, or three sets with five copies, give false.
  return accepted.value(1, 0).toDouble() == 1 &&
         accepted.value(0, 0).toDouble() == copies.value(0, 0).toDouble();
}

QString strRealPriceByDiscount(const QString &price, const QString &discount) {
  const QString d = discount.trimmed(), p = price.trimmed();
  if (d.isEmpty() || !blnIsPriceText(d) || d.toDouble() == 0) return {};
  if (!blnIsPriceText(p)) return {};
  // A discount of 0.8 on a price of 25 gives "20.00".
  return QString::number(dblRoundMoney(d.toDouble() * p.toDouble()), 'f', 2);
}

// The dialog is the QObject parent and so deletes this object, while the members struct is only
// borrowed and must outlive it. The controller has to exist before connectControls, which hands it
// to the call-number box.
CopyFrames::CopyFrames(callno::CopyDialog kind, QDialog *dialog, CopyDialogMembers *members)
    : QObject(dialog), m_kind(kind), m_dialog(dialog), m_members(members) {
  m_frame = std::make_unique<callno::CallNumberFrameController>(kind, this);
  createControls();
  connectControls();
}

CopyFrames::~CopyFrames() = default;

void CopyFrames::createControls() {
  QWidget *d = m_dialog;
  fraCallNo = new QGroupBox(QString::fromUtf8("索书号"), d);
  fraCallNo->setObjectName(QStringLiteral("fraCallNo"));
  const char *const modes[] = {"新增", "修改", "删除"};
  // The three buttons share a parent, which makes them mutually exclusive without a button group.
  for (int i = 0; i < 3; ++i) {
    optMode[i] = new QRadioButton(QString::fromUtf8(modes[i]), fraCallNo);
    optMode[i]->setObjectName(QStringLiteral("optMode"));
    optMode[i]->setProperty("index", i);
  }
  txtCallNoEdit = makeBox(fraCallNo, "txtCallNoEdit");
  cboCallNoEdit = makeList(fraCallNo, "cboCallNoEdit");
  cboCls = makeList(fraCallNo, "cboCls");
  cboGrd = makeList(fraCallNo, "cboGrd");
  cboCirc = makeList(fraCallNo, "cboCirc");
  // Created on the dialog, but layoutCallNoFrame puts it in the frame's grid, which makes the
  // frame its parent.
  cboDocType = makeList(d, "cboDocType");
  cmdCallNoOK = makeButton(fraCallNo, "cmdCallNoOK", "确定索书号(&C)");
  cmdClsMan = makeButton(fraCallNo, "cmdClsMan", "种次号管理(&M)");
  cmdAuthMan = makeButton(fraCallNo, "cmdAuthMan", "作者号管理(&Z)");
  cmdFn = makeButton(fraCallNo, "cmdFn", "");
  cmdFn->setText(QStringLiteral("Fn"));
  cmd4C = makeButton(fraCallNo, "cmd4C", "查看四角号码(&F)");
  lblHelp = new QLabel(
      QString::fromUtf8("请根据选择对索书号的操作方式：对于新增和修改方式，再选择正确的索书号必须的"
                        "参数，以完成对索书号的正确增加和修改；对于删除方式，用户删除不掉正在使用"
                        "的索书号。"),
      fraCallNo);
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  lblHelp->setWordWrap(true);

  mnuPop = new QMenu(d);
  mnuPop->setObjectName(QStringLiteral("mnuPop"));
  F[0] = nullptr;
  const char *const initial[] = {"", "F1 生成种次号", "F2 生成作者号", "F3 生成CN MARC的卡特号",
                                 "F4 生成作者号序号"};
  // F5 to F12 stay hidden until subSetSerialKeyCaptions finds class groups for them.
  for (int n = 1; n <= 12; ++n) {
    F[n] = mnuPop->addAction(n <= 4 ? QString::fromUtf8(initial[n]) : QStringLiteral("F%1").arg(n));
    F[n]->setObjectName(QStringLiteral("F"));
    F[n]->setProperty("index", n);
    F[n]->setVisible(n <= 4);
  }
  for (int n = 0; n <= 9; ++n) {
    C[n] = mnuPop->addAction(QStringLiteral("Ctrl+%1").arg(n));
    C[n]->setObjectName(QStringLiteral("C"));
    C[n]->setProperty("index", n);
    C[n]->setVisible(false);
  }
  mnu4C = new QMenu(d);
  mnu4C->setObjectName(QStringLiteral("mnu4C"));
  FC[0] = nullptr;
  // Twenty slots match the limit in blnFourCornerCaptions; raising one without the other would
  // overrun the array or lose characters.
  for (int n = 1; n <= 20; ++n) {
    FC[n] = mnu4C->addAction(QString());
    FC[n]->setObjectName(QStringLiteral("FC"));
    FC[n]->setProperty("index", n);
    FC[n]->setVisible(false);
  }

  cboCallNo = makeList(d, "cboCallNo");
  txtAttachment = makeBox(d, "txtAttachment");
  cmdAttachment = makeButton(d, "cmdAttachment", "...");
  txtPrice = makeBox(d, "txtPrice");
  txtRealPrice = makeBox(d, "txtRealPrice");
  cboCarrier = makeList(d, "cboCarrier");
  cboGetMode = makeList(d, "cboGetMode");
  // In the copy editor these four pointers stay null, so shared code has to test them or the kind
  // before use.
  if (m_kind == callno::CopyDialog::CreateItem) {
    txtDiscount = makeBox(d, "txtDiscount");
    cmdCalc = makeButton(d, "cmdCalc", "计算实洋(&C)");
    cboBookStatus = makeList(d, "cboBookStatus");
    cboLocation = makeList(d, "cboLocation");
  }
}

void CopyFrames::connectControls() {
  // The clicked signal doesn't fire on setChecked, so optMode_Click can set the button itself
  // without being called again.
  for (int i = 0; i < 3; ++i)
    connect(optMode[i], &QRadioButton::clicked, this, [this, i] { optMode_Click(i); });
  callno::connectCallNumberBox(txtCallNoEdit, m_frame.get());
  // Unlike a click, currentIndexChanged also fires when code changes the row. The handlers
  // therefore run during set-up too, unless signals are blocked.
  connect(cboCallNoEdit, &QComboBox::currentIndexChanged, this, [this] { cboCallNoEdit_Click(); });
  connect(cboCls, &QComboBox::currentIndexChanged, this, [this] { cboCls_Click(); });
  connect(cmdCallNoOK, &QPushButton::clicked, this, [this] {
    subTakeMembers();
    m_frame->cmdCallNoOK_Click();
    // Taken back at once, because the next subTakeMembers would otherwise overwrite the confirmed
    // number with the old one.
    m_members->m_strCallNo = m_frame->m_strCallNo;
  });
  connect(cmdClsMan, &QPushButton::clicked, this, &CopyFrames::cmdClsMan_Click);
  connect(cmdAuthMan, &QPushButton::clicked, this, &CopyFrames::cmdAuthMan_Click);
  connect(cmdFn, &QPushButton::clicked, this, &CopyFrames::cmdFn_Click);
  connect(cmd4C, &QPushButton::clicked, this, &CopyFrames::cmd4C_Click);
  for (int n = 1; n <= 12; ++n) connect(F[n], &QAction::triggered, this, [this, n] { F_Click(n); });
  connect(cboCallNo, &QComboBox::currentIndexChanged, this, [this] { cboCallNo_Click(); });
  connect(cmdAttachment, &QPushButton::clicked, this, &CopyFrames::cmdAttachment_Click);
  txtAttachment->installEventFilter(new PhraseKeys(txtAttachment, this));
  const bool dialog = m_kind == callno::CopyDialog::CreateItem;
  // The callback is looked up at each signal, so the dialog may set it after construction; the
  // test is needed because calling an empty std::function throws.
  auto refreshOk = [this] {
    if (refresh && !m_filling) refresh(false);
  };
  connect(cboCarrier, &QComboBox::currentIndexChanged, this, refreshOk);
  connect(txtAttachment, &QLineEdit::textChanged, this, refreshOk);
  connect(txtPrice, &QLineEdit::textChanged, this, refreshOk);
  for (QLineEdit *box : {txtPrice, txtRealPrice})
    orvelt::ui::installKeyFilter(box, [](QLineEdit *b, int key) {
      return intMaskKeyPress(b, key, QStringLiteral("######.##"));
    });
  // The rest is for the copy dialog alone: most of these controls are null in the editor, and its
  // refresh doesn't follow the acquisition mode or the price paid.
  if (!dialog) return;
  connect(cboGetMode, &QComboBox::currentIndexChanged, this, refreshOk);
  connect(cboBookStatus, &QComboBox::currentIndexChanged, this, refreshOk);
  connect(txtRealPrice, &QLineEdit::textChanged, this, refreshOk);
  orvelt::ui::installKeyFilter(txtDiscount, [](QLineEdit *b, int key) {
    return intMaskKeyPress(b, key, QStringLiteral("#.####"));
  });
  connect(cmdCalc, &QPushButton::clicked, this, &CopyFrames::cmdCalc_Click);
  connect(cboLocation, &QComboBox::currentIndexChanged, this,
          [this](int index) { cboLocation_Click(index); });
}

void CopyFrames::layoutCallNoFrame() {
  // The width follows the font: if "Fn" measures 14 pixels, both buttons become 42 wide.
  for (QPushButton *b : {cmdFn, cmdAttachment})
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Fn")) * 3);
  auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), fraCallNo); };
  auto *cn = new QGridLayout(fraCallNo);
  auto *modes = new QHBoxLayout;
  for (QRadioButton *o : optMode) modes->addWidget(o);
  modes->addStretch();
  cn->addLayout(modes, 0, 0, 1, 4);
  cn->addWidget(label("索   书   号"), 1, 0);
  cn->addWidget(txtCallNoEdit, 1, 1, 1, 2);
  cn->addWidget(cmdFn, 1, 3);
  cn->addWidget(label("多索书号选择"), 2, 0);
  cn->addWidget(cboCallNoEdit, 2, 1, 1, 3);
  cn->addWidget(label("分   类   法"), 3, 0);
  cn->addWidget(cboCls, 3, 1);
  cn->addWidget(label("借 阅  等 级"), 3, 2);
  cn->addWidget(cboGrd, 3, 3);
  cn->addWidget(label("流通类型"), 4, 0);
  cn->addWidget(cboCirc, 4, 1);
  cn->addWidget(label("文献类型"), 4, 2);
  cn->addWidget(cboDocType, 4, 3);
  auto *cnButtons = new QHBoxLayout;
  for (QPushButton *b : {cmdCallNoOK, cmdClsMan, cmdAuthMan, cmd4C}) cnButtons->addWidget(b);
  cn->addLayout(cnButtons, 5, 0, 1, 4);
  cn->addWidget(lblHelp, 6, 0, 1, 4);
}

void CopyFrames::subFillCodeLists() {
  m_filling = true;
  // The location list was filled afresh just before: no copy's location yet.
  if (cboLocation) m_intShownLocation = cboLocation->currentIndex();
  // Row n of each list is row n of its table, which schemeId, lendGrade and circType rely on.
  // Sorting a list or adding a heading entry would make them return the wrong code.
  fillFrom(cboCarrier, g_arrCarrier);
  fillFrom(cboGetMode, g_arrGetMode);
  fillFrom(cboCls, g_arrClsScheme);
  fillFrom(cboDocType, g_arrDocType);
  fillFrom(cboCirc, g_arrCircType);
  fillFrom(cboGrd, g_arrLendGrade);
  m_filling = false;
}

// A one-way copy that replaces what the controller held. The class number and the attachment note
// aren't passed on; they are read from the members directly.
void CopyFrames::subTakeMembers() {
  callno::CallNumberFrameController &f = *m_frame;
  f.m_strDocType = m_members->m_strDocType;
  f.m_strMarcNo = m_members->m_strMarcNo;
  f.m_strCallNo = m_members->m_strCallNo;
  f.strAuthor = m_members->strAuthor;
  f.strAuthorPY = m_members->strAuthorPY;
  f.strCNCart = m_members->strCNCart;
  f.strMarcType = m_members->strMarcType;
}

void CopyFrames::subLoadRecordCallNos() {
  DbStatement st = DbStatement::sql(
      u" SELECT call_no,cls_id,lend_grd,circ_type_code FROM call_no_lst WHERE "
      u"marc_rec_no=");
  st.text(m_members->m_strMarcNo).append(u" ORDER BY call_no");
  typSelectResult numbers;
  if (LIB_DB_Select(st, numbers) < 0) {
    // The lists keep what they showed.
    LIB_DB_ClearError();
    return;
  }
  // Replaced only after a successful read, so the stored rows and the two lists keep matching when
  // the query fails.
  m_varRecordCallNos = std::move(numbers);
  {
    // Both lists are rebuilt silently; otherwise the first item added would run
    // cboCallNoEdit_Click and overwrite the edit fields.
    const QSignalBlocker a(cboCallNo), b(cboCallNoEdit);
    cboCallNo->clear();
    cboCallNoEdit->clear();
    for (int r = 0; r < m_varRecordCallNos.lngRecordCount; ++r) {
      cboCallNo->addItem(m_varRecordCallNos.text(0, r));
      cboCallNoEdit->addItem(m_varRecordCallNos.text(0, r));
    }
    cboCallNo->setCurrentIndex(-1);
    cboCallNoEdit->setCurrentIndex(-1);
  }
  // A single call number is chosen outright. With several, or none, the copy's own number is
  // looked up by exact, case-sensitive match, and an empty number selects nothing.
  if (m_varRecordCallNos.lngRecordCount == 1) {
    cboCallNo->setCurrentIndex(0);
  } else {
    cboCallNo->setCurrentIndex(-1);
    const int i =
        cboCallNo->findText(m_members->m_strCallNo, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0 && !m_members->m_strCallNo.isEmpty()) cboCallNo->setCurrentIndex(i);
  }
  // Called directly because no signal comes when the row stays at -1, and the dialog must still
  // refresh its buttons.
  cboCallNo_Click();
  txtCallNoEdit->clear();
  cmdCallNoOK->setEnabled(false);
}

void CopyFrames::optMode_Click(int index) {
  m_frame->optMode_Click();
  const bool editor = m_kind == callno::CopyDialog::ItemEdit;
  optMode[index]->setChecked(true);
  QComboBox *const props[] = {cboCls, cboCirc, cboGrd, cboDocType};
  // Adding starts from the record's class number and separator. The list of existing numbers is
  // switched off and the property lists are open for input.
  if (index == 0) {
    txtCallNoEdit->setEnabled(true);
    txtCallNoEdit->setText(m_members->strCls);
    cboCallNoEdit->setCurrentIndex(-1);
    cboCallNoEdit->setEnabled(false);
    for (QComboBox *c : props) c->setEnabled(true);
    // If this changes the row, cboCls_Click derives a circulation type from the class number just
    // set; the default a few lines down then replaces it.
    cboCls->setCurrentIndex(cboCls->count() > 0 ? 0 : -1);
    cboDocType->setCurrentIndex(cboDocType->count() > 1 ? 1 : -1);
    cboCirc->setCurrentIndex(cboCirc->count() > 0 ? 0 : -1);
    cboGrd->setCurrentIndex(cboGrd->count() > 0 ? 0 : -1);
    for (QWidget *c : {static_cast<QWidget *>(cboCls), static_cast<QWidget *>(cboDocType),
                       static_cast<QWidget *>(cboCirc)})
      subRestoreControlState(c);
  } else {
    // Changing (1) leaves the box and the property lists editable; deleting (2) locks them, so a
    // number can only be picked from the list.
    txtCallNoEdit->setEnabled(index == 1);
    txtCallNoEdit->clear();
    // Going to -1 first matters for the editor: choosing row 0 below then counts as a change even
    // if it was already current, and so refills the emptied box.
    cboCallNoEdit->setCurrentIndex(-1);
    cboCallNoEdit->setEnabled(true);
    for (QComboBox *c : props) c->setEnabled(index == 1);
    if (editor && cboCallNoEdit->count() > 0) cboCallNoEdit->setCurrentIndex(0);
  }
  // Comes last in all three modes, so the record's own document type overrides whatever the
  // branches above selected.
  cboDocType->setCurrentIndex(intDocTypeIndex(m_members->m_strDocType));
}

void CopyFrames::cboCallNoEdit_Click() {
  const int i = cboCallNoEdit->currentIndex();
  // A cleared selection leaves the box and the property lists as they are.
  if (i < 0) return;
  txtCallNoEdit->setText(cboCallNoEdit->itemText(i));
  cboCls->setCurrentIndex(intClsSchemeIndex(m_varRecordCallNos.value(1, i)));
  cboGrd->setCurrentIndex(intLendGradeIndex(m_varRecordCallNos.text(2, i)));
  // Set after the scheme, because changing the scheme runs cboCls_Click, which derives a
  // circulation type from the class number. In this order the type stored with the call number
  // wins.
  cboCirc->setCurrentIndex(intCircTypeIndex(m_varRecordCallNos.text(3, i)));
}

void CopyFrames::cboCls_Click() {
  const QString text = txtCallNoEdit->text();
  if (text.isEmpty()) return;
  cboCirc->setCurrentIndex(intCircTypeIndex(strGetCircTypeByClass(schemeId(), text)));
}

void CopyFrames::cboCallNo_Click() {
  // Passes true because the choice of call number also affects the add buttons.
  if (refresh && !m_filling) refresh(true);
}

void CopyFrames::cboLocation_Click(int index) {
  if (!cboLocation) return;
  // The last entry opens the chooser instead of naming a location: with five entries, rows 0 to 3
  // are locations and row 4 is the chooser. An empty list gives -1 on both sides, hence the test
  // for index >= 0.
  const bool chooser = index >= 0 && index == cboLocation->count() - 1;
  // The location the copy shows before the chooser entry is picked.
  if (!chooser) m_intShownLocation = index;
  // Placed after the row is remembered, so filling still updates m_intShownLocation but opens no
  // chooser and causes no refresh.
  if (m_filling) return;
  if (chooser) {
    // By now the list already shows the chooser entry, so the starting location comes from the
    // remembered row; when there is none the chooser starts with an empty code.
    const int shown = m_intShownLocation;
    const QString current = shown >= 0 && shown < g_arrUserLocation.lngRecordCount
                                ? g_arrUserLocation.text(0, shown)
                                : QString();
    const QString code = copyDialogHooks().chooseLocation(m_dialog, current);
    // Cancelling gives row -1, which leaves the list without a chosen location.
    const int row = code.isEmpty() ? -1 : intUserLocationIndex(code);
    // Stops the new row from calling this handler again, so the dialog is refreshed once, below.
    const QSignalBlocker quiet(cboLocation);
    cboLocation->setCurrentIndex(row);
    m_intShownLocation = row;
  }
  if (refresh) refresh(true);
}

void CopyFrames::cmdClsMan_Click() {
  subTakeMembers();
  m_frame->cmdClsMan_Click();
}

void CopyFrames::cmdAuthMan_Click() {
  subTakeMembers();
  m_frame->cmdAuthMan_Click();
}

void CopyFrames::cmdFn_Click() {
  mnuPop->popup(QCursor::pos());
}

void CopyFrames::F_Click(int n) {
  subTakeMembers();
  m_frame->F_Click(n);
}

void CopyFrames::cmd4C_Click() {
  mnu4C->popup(QCursor::pos());
}

void CopyFrames::cmdCalc_Click() {
  if (!txtDiscount) return;
  const QString real = strRealPriceByDiscount(txtPrice->text(), txtDiscount->text());
  // When nothing can be computed, the price already in the box is kept.
  if (!real.isEmpty()) txtRealPrice->setText(real);
}

QString CopyFrames::moveBatchOfRow() const {
  // In the copy dialog the shown row is consulted only while g_intItemMode is 1; in its other
  // modes the batch is empty. The editor reads the row in any mode.
  if (m_kind == callno::CopyDialog::CreateItem && g_intItemMode != 1) return {};
  return g_varItemRows.text(FldMoveBatch, m_members->m_Row);
}

void CopyFrames::cmdAttachment_Click() {
  // A record without an attachment note gets a message and the attachment dialog isn't opened.
  if (m_members->strAttachment.isEmpty()) {
    intShowMsg(QString::fromUtf8("请著录MARC中的附件信息"));
    return;
  }
  copyDialogHooks().openAttachment(m_dialog, m_members->m_strMarcNo, moveBatchOfRow());
}

bool CopyFrames::txtAttachment_KeyDown(int keyCode, int shift) {
  // Shift value 2 is Ctrl alone, and 48 to 57 are the codes of the digits 0 to 9, so code 51
  // fetches phrase 3. Other keys return false and reach the box normally.
  if (shift != 2 || keyCode < 48 || keyCode > 57) return false;
  const QString phrase = orvelt::aids::strPhrase(keyCode - 48).trimmed();
  // Goes in at the cursor and replaces any selected text.
  txtAttachment->insert(phrase);
  return true;
}

void CopyFrames::subSetSerialKeyCaptions() {
  QStringList names;
  for (int r = 0; r < g_arrClsGroup.lngRecordCount; ++r) names << g_arrClsGroup.text(1, r);
  const QVector<SerialKeyItem> items = arrSerialKeyCaptions(names);
  for (int n = 1; n <= 12; ++n) {
    // An empty caption means keep the present one, so with fewer than two groups F1 to F4 retain
    // their initial texts.
    if (!items[n].caption.isEmpty()) F[n]->setText(items[n].caption);
    F[n]->setVisible(items[n].visible);
  }
  for (int n = 0; n <= 9; ++n) {
    // The Ctrl digits follow the twelve F items, so Ctrl+0 is item 13 and Ctrl+9 is item 22.
    if (!items[13 + n].caption.isEmpty()) C[n]->setText(items[13 + n].caption);
    C[n]->setVisible(items[13 + n].visible);
  }
}

bool CopyFrames::subSetFourCornerMenu() {
  const bool shown =
      m_members->strMarcType == QLatin1String("C") && !m_members->strAuthor.isEmpty();
  cmd4C->setVisible(shown);
  // Having no menu to build isn't a failure, so the set-up goes on.
  if (!shown) return true;
  QStringList captions;
  if (!blnFourCornerCaptions(m_members->strAuthor, &captions)) {
    LIB_ReportError();
    return false;
  }
  // Slots past the last caption are blanked and hidden, so a shorter heading doesn't show entries
  // of an earlier one.
  for (int n = 1; n <= 20; ++n) {
    const bool used = n <= captions.size();
    FC[n]->setText(used ? captions[n - 1] : QString());
    FC[n]->setVisible(used);
  }
  return true;
}

bool CopyFrames::blnOrderCheckMatch() const {
  // The namespace has to be spelled out because the member of the same name hides the free
  // function.
  return orvelt::holdings::blnOrderCheckMatch(g_varItemRows, m_members->m_Row,
                                              m_members->m_strMarcNo);
}

void CopyFrames::varRefreshOkButton(QPushButton *cmdOK, int itemMode) const {
  const bool chosen = cboCallNo->currentIndex() >= 0;
  // A call number must be chosen in the list, except that mode 4 also accepts a copy whose own
  // number is empty.
  cmdOK->setEnabled(itemMode == 4 ? chosen || m_members->m_strCallNo.isEmpty() : chosen);
}

void CopyFrames::Form_Unload() {
  m_frame->Form_Unload();
}

QString CopyFrames::callNoText() const {
  return txtCallNoEdit->text();
}

void CopyFrames::setCallNoText(const QString &text) {
  txtCallNoEdit->setText(text);
  txtCallNoEdit->setCursorPosition(int(text.size()));
}

QString CopyFrames::schemeId() const {
  return g_arrClsScheme.text(0, selectedRow(cboCls));
}

QString CopyFrames::schemeText() const {
  return cboCls->currentText();
}

QString CopyFrames::lendGrade() const {
  return g_arrLendGrade.text(0, selectedRow(cboGrd));
}

QString CopyFrames::circType() const {
  return g_arrCircType.text(0, selectedRow(cboCirc));
}

void CopyFrames::setCircTypeRow(int row) {
  // A row past the end of the list selects nothing, and -1 passes through with the same effect.
  cboCirc->setCurrentIndex(row < cboCirc->count() ? row : -1);
}

int CopyFrames::operationMode() const {
  for (int i = 0; i < 3; ++i)
    if (optMode[i]->isChecked()) return i;
  // With no button checked the mode counts as adding, the same value as the first button.
  return 0;
}

bool CopyFrames::callNoEditChosen() const {
  return cboCallNoEdit->currentIndex() >= 0;
}

QString CopyFrames::callNoEditText() const {
  return callNoEditChosen() ? cboCallNoEdit->currentText() : QString();
}

void CopyFrames::setCaption(const QString &caption) {
  m_dialog->setWindowTitle(caption);
}

void CopyFrames::setConfirmEnabled(bool enabled) {
  cmdCallNoOK->setEnabled(enabled);
}

void CopyFrames::reloadRecordCallNos() {
  // Also empties the edit box and disables the confirm button, so a caller that needs the typed
  // text must read it beforehand.
  subLoadRecordCallNos();
}

QWidget *CopyFrames::window() const {
  return m_dialog;
}

}  // namespace orvelt::holdings
