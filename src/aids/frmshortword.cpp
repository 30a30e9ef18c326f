/*
 * Runs a two-tab dialog: one tab puts a special character into the current window, the other edits
 * the ten phrases kept in the store. The constructor builds both tabs first, then loads the
 * phrases and fills the starting sheet, since those steps use the widgets the tabs create. On the
 * sheet tab a choice of kind refills the grid, a click on a cell sets m_strChosen, and
 * cmdInsert_Click passes that on to the window in g_frmCurMarc. On the phrase tab nothing is
 * stored until cmdOK_Click has checked all ten texts and saves them together.
 */
#include "aids/frmshortword.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "aids/core/charsheets.h"
#include "aids/core/phrasestore.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/currentwindow.h"
#include "common/ui/formhelpers.h"
#include "marc/shortwords.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"

using orvelt::ui::OGrid;

namespace {

constexpr int kSheetRows = 5;  // the longest sheet, 86 cells, takes five
// In twips; spdCharSheet_Click multiplies the same sizes to place the magnifier, so grid and label
// stay in step.
constexpr int kSheetCellWidth = 420;
constexpr int kSheetRowHeight = 420;

// A key cap drawn as a label: the pictures of the keys beside the boxes.
QLabel *keyCap(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Raised);
  l->setLineWidth(2);
  l->setMinimumWidth(28);
  return l;
}

}  // namespace

frmShortWord::frmShortWord(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmShortWord"));
  setWindowTitle(u8("片语编辑窗口"));
  setModal(true);
  SSTab1 = new QTabWidget(this);
  SSTab1->setObjectName(QStringLiteral("SSTab1"));
  SSTab1->addTab(buildSheetTab(), u8("特殊符号"));
  SSTab1->addTab(buildPhraseTab(), u8("片语"));
  auto *all = new QVBoxLayout(this);
  all->addWidget(SSTab1);
  all->setSizeConstraint(QLayout::SetFixedSize);

  // The phrases as the store holds them: the file read once, or what the
  // last OK wrote.
  const QStringList phrases = orvelt::aids::arrPhrases();
  // value gives an empty string past the end of the list, so fewer than ten stored phrases leave
  // the last boxes empty.
  for (int n = 0; n < 10; ++n) txtShortWord[size_t(n)]->setText(phrases.value(n));

  for (int i = 0; i < orvelt::aids::kCharSheetCount; ++i)
    cboType->addItem(u8(orvelt::aids::charSheet(i).name));
  lblMagnifier->hide();
  cmdInsert->setEnabled(false);
  cboType->setCurrentIndex(orvelt::aids::kCharSheetFirst);
  // The combo box is connected by activated, which only a user's choice sends, so an index set in
  // code needs this call to fill the sheet.
  cboType_Click();
  SSTab1->setCurrentIndex(0);
}

QWidget *frmShortWord::buildSheetTab() {
  auto *tab = new QWidget;
  auto *prompt = new QLabel(u8("请选择需要插入字符的种类"), tab);
  cboType = new QComboBox(tab);
  cboType->setObjectName(QStringLiteral("cboType"));
  connect(cboType, &QComboBox::activated, this, &frmShortWord::cboType_Click);

  spdCharSheet = new OGrid(tab);
  spdCharSheet->setObjectName(QStringLiteral("spdCharSheet"));
  spdCharSheet->setFamily(OGrid::Family::Spread);
  // Row 0 and column 0 are hidden below, so the cells count from 1 and the grid needs one extra of
  // each.
  spdCharSheet->setRows(kSheetRows + 1);
  spdCharSheet->setCols(orvelt::aids::kCharSheetCols + 1);
  spdCharSheet->setRowHidden(0, true);
  spdCharSheet->setColHidden(0, true);
  spdCharSheet->setHighlight(false);
  spdCharSheet->setSelectionMode(QAbstractItemView::NoSelection);
  spdCharSheet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  spdCharSheet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  spdCharSheet->setFont(fontForChoice({QStringLiteral("宋体"), 12, false}));
  // The style's least section for this font is wider than a cell: all
  // eighteen columns must show.
  spdCharSheet->horizontalHeader()->setMinimumSectionSize(1);
  spdCharSheet->verticalHeader()->setMinimumSectionSize(1);
  for (int c = 1; c <= orvelt::aids::kCharSheetCols; ++c) {
    spdCharSheet->setColWidth(c, kSheetCellWidth);
    spdCharSheet->setColAlignment(c, Qt::AlignCenter);
  }
  for (int r = 1; r <= kSheetRows; ++r) spdCharSheet->setRowHeight(r, kSheetRowHeight);
  // Eighteen columns make 7560 twips and five rows 2100; with both scroll bars off, the whole
  // sheet has to fit this size.
  spdCharSheet->setFixedSize(
      orvelt::ui::twipsToPixels(kSheetCellWidth * orvelt::aids::kCharSheetCols) + 4,
      orvelt::ui::twipsToPixels(kSheetRowHeight * kSheetRows) + 4);
  connect(spdCharSheet, &OGrid::cellClicked, this, &frmShortWord::spdCharSheet_Click);

  // The magnifier: a framed label on a small grey box, over the sheet.
  lblMagnifier = new QLabel(tab);
  lblMagnifier->setObjectName(QStringLiteral("lblMagnifier"));
  QFont big = fontForChoice({QStringLiteral("宋体"), 0, false});
  big.setPointSizeF(21.75);
  lblMagnifier->setFont(big);
  lblMagnifier->setAlignment(Qt::AlignCenter);
  lblMagnifier->setFrameShape(QFrame::Box);
  lblMagnifier->setAutoFillBackground(true);
  QPalette pal = lblMagnifier->palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  lblMagnifier->setPalette(pal);
  // At 720 twips it is larger than a cell's 420, so it also covers part of the cells to the right
  // and below. It is in no layout; spdCharSheet_Click moves it.
  lblMagnifier->setFixedSize(orvelt::ui::twipsToPixels(720), orvelt::ui::twipsToPixels(720));

  cmdInsert = new QPushButton(u8("插入(&I)"), tab);
  cmdInsert->setObjectName(QStringLiteral("cmdInsert"));
  cmdCancel = new QPushButton(u8("取消(&C)"), tab);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  connect(cmdInsert, &QPushButton::clicked, this, &frmShortWord::cmdInsert_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmShortWord::cmdCancel_Click);

  auto *top = new QHBoxLayout;
  top->addWidget(prompt);
  top->addWidget(cboType, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdInsert);
  buttons->addWidget(cmdCancel);
  auto *v = new QVBoxLayout(tab);
  v->addLayout(top);
  v->addWidget(spdCharSheet);
  v->addLayout(buttons);
  v->addStretch();
  return tab;
}

QWidget *frmShortWord::buildPhraseTab() {
  auto *tab = new QWidget;
  auto *prompt = new QLabel(u8("请对自定义的片语进行编辑"), tab);
  auto *grid = new QGridLayout;
  const QFont mono(QStringLiteral("DejaVu Sans Mono"), 12);
  for (int n = 0; n < 10; ++n) {
    auto *box = new QLineEdit(tab);
    box->setObjectName(QStringLiteral("txtShortWord"));
    box->setProperty("index", n);
    box->setFont(mono);
    box->setMinimumWidth(orvelt::ui::twipsToPixels(5400));
    box->installEventFilter(this);
    // Key cap, box and phrase share the index n, which is also the order in which cmdOK_Click
    // saves them.
    txtShortWord[size_t(n)] = box;
    grid->addWidget(keyCap(QString::number(n), tab), n, 0);
    grid->addWidget(box, n, 1);
  }
  auto *ctrl = new QHBoxLayout;
  ctrl->addWidget(keyCap(QStringLiteral("Ctrl"), tab));
  ctrl->addWidget(new QLabel(u8("为组合键"), tab));
  ctrl->addStretch();
  cmdOK = new QPushButton(u8("确定(&O)"), tab);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmShortWord::cmdOK_Click);
  ctrl->addWidget(cmdOK);
  auto *v = new QVBoxLayout(tab);
  v->addWidget(prompt);
  v->addLayout(grid);
  v->addLayout(ctrl);
  return tab;
}

void frmShortWord::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  subCenterForm(this);
}

// Sees the keys of the ten phrase boxes before they do. Returning true swallows the backslash, so
// only "$" arrives, replacing a selection if there is one; a pasted backslash is not changed.
bool frmShortWord::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *box = qobject_cast<QLineEdit *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    // In a phrase "$" is the delimiter, and the backslash types it.
    if (box && key->text() == QLatin1String("\\")) {
      box->insert(QStringLiteral("$"));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Starts the sheet afresh: the earlier pick is dropped with its magnifier, so Insert cannot send a
// character that is no longer shown.
void frmShortWord::cboType_Click() {
  lblMagnifier->hide();
  cmdInsert->setEnabled(false);
  m_strChosen.clear();
  spdCharSheet->setRedraw(false);
  // Cleared first, because a shorter sheet writes only its own cells and would leave old ones
  // standing after them.
  for (int r = 1; r <= kSheetRows; ++r)
    for (int c = 1; c <= orvelt::aids::kCharSheetCols; ++c) spdCharSheet->setTextMatrix(r, c, {});
  const QStringList cells = orvelt::aids::arrCharSheetCells(cboType->currentIndex());
  // Cells run along the rows: with eighteen columns, cell 20 goes to row 20 / 18 + 1 = 2, column
  // 20 % 18 + 1 = 3. The second limit stops at the 90 cells the grid has.
  for (int i = 0; i < cells.size() && i < kSheetRows * orvelt::aids::kCharSheetCols; ++i)
    spdCharSheet->setTextMatrix(i / orvelt::aids::kCharSheetCols + 1,
                                i % orvelt::aids::kCharSheetCols + 1, cells[i]);
  spdCharSheet->setRedraw(true);
}

void frmShortWord::spdCharSheet_Click(int row, int col) {
  if (row < 1 || col < 1) return;
  spdCharSheet->setCurrentCell(row, col);
  m_strChosen = spdCharSheet->textMatrix(row, col);
  // An empty cell offers nothing to insert.
  if (m_strChosen.isEmpty()) {
    lblMagnifier->hide();
    cmdInsert->setEnabled(false);
    return;
  }
  // The magnifier and the sheet share a parent, so the sheet's corner plus the cell's offset gives
  // the place: row 3, column 5 lies 1680 twips right and 840 down.
  const QPoint at = spdCharSheet->geometry().topLeft() +
                    QPoint(orvelt::ui::twipsToPixels(kSheetCellWidth * (col - 1)),
                           orvelt::ui::twipsToPixels(kSheetRowHeight * (row - 1)));
  lblMagnifier->move(at);
  lblMagnifier->setText(m_strChosen);
  lblMagnifier->show();
  lblMagnifier->raise();
  cmdInsert->setEnabled(true);
}

void frmShortWord::cmdInsert_Click() {
  // Called by name: a window that has no InsertChar takes nothing.
  if (QWidget *target = g_frmCurMarc.data()) {
    const QMetaObject *mo = target->metaObject();
    // The lookup needs the exact signature and finds only methods known to Qt's meta-object:
    // slots, signals and Q_INVOKABLE ones.
    const int i = mo->indexOfMethod("InsertChar(QString)");
    if (i >= 0) {
      int ret = 0;
      // Called directly, so the method has run before the dialog closes; the number it returns is
      // not used.
      mo->method(i).invoke(target, Qt::DirectConnection, Q_RETURN_ARG(int, ret),
                           Q_ARG(QString, m_strChosen));
    }
  }
  // Reached with or without a target; edits on the phrase tab are not saved on this way out.
  accept();
}

void frmShortWord::cmdCancel_Click() {
  reject();
}

void frmShortWord::cmdOK_Click() {
  QStringList phrases;
  for (const QLineEdit *box : txtShortWord) phrases << box->text();
  // A character the GBK file cannot hold would come back as "?".
  if (const int n = intFirstUnstorableShortWord(phrases); n >= 0) {
    intShowMsg(u8("E片语%1含有GBK编码以外的字符，不能保存").arg(n));
    // The dialog stays open at the first phrase that cannot be stored, and nothing has been
    // written yet.
    SSTab1->setCurrentIndex(1);
    txtShortWord[size_t(n)]->setFocus();
    return;
  }
  QString error;
  if (orvelt::aids::intSavePhrases(phrases, &error) != 0) {
    // The dialog stays open with the typed texts, so the user can try again.
    intShowMsg(u8("E片语文件%1不能写入：%2").arg(strShortWordFile(), error));
    return;
  }
  accept();
}

void subShowShortWord(QWidget *parent) {
  frmShortWord dialog(parent);
  dialog.exec();
}
