/*
 * Shows the card field parameters as ten tables, two format tabs of five paragraph tabs each, and
 * saves them as one file. A load fills cardParams() first and then the ten CardFieldSheet models,
 * which the views show directly, so inserting and deleting act on a sheet and nothing is copied
 * back from a grid. Only the paragraph fonts sit in hidden boxes of their own, filled after a load
 * and read back just before a write. A save checks the sheets, asks for a path, writes, and loads
 * the written file again.
 */
#include "printing/frmcardfieldparam.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/strutil.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/textinput.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "printing/core/cardparams.h"
#include "printing/savefilechooser.h"

using orvelt::printing::CardFieldSheet;

namespace {

// Choices of the hidden font boxes. A sheet's font is matched against them without regard to case,
// so SYSTEM finds system; a font outside the three leaves its box without a selection.
const char *const kFontNames[3] = {"宋体", "黑体", "system"};

// Draws each cell's right and bottom lines, leaving out the line above a
// cell that continues the section or field of the row above, so that each
// reads as one block.
class BlockBorderDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The line above a cell is the bottom line of the cell over it, so the decision is taken from
  // the row below: when row 4 asks for a blank top, row 3 leaves out its bottom line. The last row
  // has no row below it and keeps its line.
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    // The base class paints first, since its background would otherwise cover the lines.
    QStyledItemDelegate::paint(painter, option, index);
    // Saved and restored so that the pen set here does not carry over into what the view paints
    // next.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    const QRect r = option.rect;
    painter->drawLine(r.topRight(), r.bottomRight());
    const QModelIndex below = index.sibling(index.row() + 1, index.column());
    if (!below.isValid() || !below.data(CardFieldSheet::BlankTopBorderRole).toBool())
      painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
  }
};

}  // namespace

frmCardFieldParam::frmCardFieldParam(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCardFieldParam"));
  setWindowTitle(u8("卡片字段设置"));
  setModal(true);
  // The sheets come first because buildControls() hands them to the views as models; Form_Load()
  // comes last because it fills both the sheets and the font boxes.
  for (auto &s : m_sheets) s = new CardFieldSheet(this);
  buildControls();
  Form_Load();
}

void frmCardFieldParam::buildControls() {
  auto *root = new QVBoxLayout(this);
  stbMarcType = new QTabWidget(this);
  stbMarcType->setObjectName(QStringLiteral("stbMarcType"));
  root->addWidget(stbMarcType);
  auto *delegate = new BlockBorderDelegate(this);
  const char *const titles[2] = {"中文CN MARC卡片参数", "西文US MARC卡片参数"};
  for (int f = 0; f < 2; ++f) {
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(new QLabel(u8(titles[f])));
    stbField[size_t(f)] = new QTabWidget;
    stbField[size_t(f)]->setObjectName(QStringLiteral("stbField"));
    stbField[size_t(f)]->setProperty("index", f);
    pageLayout->addWidget(stbField[size_t(f)]);
    for (int p = 0; p < 5; ++p) {
      // The flat index of the ten-entry arrays: format 1, paragraph 2 is 1 * 5 + 2 = 7.
      // currentSheet() works out the same number from the selected tabs.
      const int i = f * 5 + p;
      auto *tab = new QWidget;
      auto *tabLayout = new QVBoxLayout(tab);
      auto *view = new QTableView;
      view->setObjectName(QStringLiteral("spdCardFieldCfg"));
      view->setProperty("index", i);
      view->setModel(m_sheets[size_t(i)]);
      // The delegate draws the lines; the view's own grid would put back the ones it leaves out.
      view->setShowGrid(false);
      view->setItemDelegate(delegate);
      view->setSelectionMode(QAbstractItemView::SingleSelection);
      view->setSelectionBehavior(QAbstractItemView::SelectItems);
      tabLayout->addWidget(view);
      spdCardFieldCfg[size_t(i)] = view;

      auto *fontRow = new QHBoxLayout;
      auto *fontCaption = new QLabel(u8("字体类型"));
      auto *sizeCaption = new QLabel(u8("字体大小"));
      auto *combo = new QComboBox;
      combo->setObjectName(QStringLiteral("cboFontType"));
      combo->setProperty("index", i);
      for (const char *name : kFontNames) combo->addItem(u8(name));
      auto *size = new QLineEdit;
      size->setObjectName(QStringLiteral("txtFontSize"));
      size->setProperty("index", i);
      size->setMaxLength(2);
      orvelt::ui::installKeyFilter(
          size, [](QLineEdit *, int key) { return blnIsNumKeyDot(key) ? key : 0; });
      cboFontType[size_t(i)] = combo;
      txtFontSize[size_t(i)] = size;
      // The fonts are carried through, not edited.
      for (QWidget *w : {static_cast<QWidget *>(fontCaption), static_cast<QWidget *>(combo),
                         static_cast<QWidget *>(sizeCaption), static_cast<QWidget *>(size)}) {
        fontRow->addWidget(w);
        w->hide();
      }
      fontRow->addStretch();
      tabLayout->addLayout(fontRow);
      stbField[size_t(f)]->addTab(tab, orvelt::printing::strCardFieldParagraphCaption(f, p));
    }
    stbMarcType->addTab(page, orvelt::printing::strCardFieldFormatCaption(f));
  }

  auto *buttons = new QHBoxLayout;
  cmdInsertField = new QPushButton(u8("插入字段(&I)"));
  cmdDeleteField = new QPushButton(u8("删除字段(&D)"));
  cmdOK = new QPushButton(u8("确认(&O)"));
  cmdCancel = new QPushButton(u8("取消(&C)"));
  cmdSelect = new QPushButton(u8("选择(&S)"));
  cmdSelect->hide();
  buttons->addWidget(cmdInsertField);
  buttons->addWidget(cmdDeleteField);
  buttons->addStretch();
  // Push buttons in a QDialog are auto-default, so Enter could press one of them. With that
  // switched off, Enter in a table does not set off an insertion, a deletion or a save.
  for (auto [b, name] : {std::pair{cmdInsertField, "cmdInsertField"},
                         std::pair{cmdDeleteField, "cmdDeleteField"}, std::pair{cmdOK, "cmdOK"},
                         std::pair{cmdCancel, "cmdCancel"}, std::pair{cmdSelect, "cmdSelect"}}) {
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
  }
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdSelect);
  root->addLayout(buttons);
  connect(cmdInsertField, &QPushButton::clicked, this, &frmCardFieldParam::cmdInsertField_Click);
  connect(cmdDeleteField, &QPushButton::clicked, this, &frmCardFieldParam::cmdDeleteField_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmCardFieldParam::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmCardFieldParam::cmdCancel_Click);
  connect(cmdSelect, &QPushButton::clicked, this, &frmCardFieldParam::cmdSelect_Click);
  resize(760, 520);
}

void frmCardFieldParam::Form_Load() {
  subCenterForm(this, false);
  // The caption names the default file, whichever file is shown.
  QStringList lines;
  // The caption takes the second line that comes back; value(1) gives an empty string when there
  // are fewer than two, so a short result only shortens the caption.
  orvelt::printing::readComposeParam(&lines);
  setWindowTitle(u8("卡片字段设置") + u'-' + lines.value(1));
  // Must be set before cmdSelect_Click(), which loads whatever file this names.
  m_strFileName = orvelt::printing::strCardParamFileToEdit(QStringLiteral(".inf"), 1);
  cmdSelect_Click();
}

// Loads m_strFileName and shows it. On a result other than 0 the sheets and font boxes stay as
// they were, which on opening means as they were built.
void frmCardFieldParam::cmdSelect_Click() {
  if (intLoadCardFieldParam(m_strFileName) == 0) subCardFieldParamToGrid();
}

// Copies the live parameters into the sheets, then each sheet's font into its hidden boxes. The
// local array holds the same ten pointers as m_sheets, so it is the dialog's own sheets that are
// filled.
void frmCardFieldParam::subCardFieldParamToGrid() {
  std::array<CardFieldSheet *, 10> sheets = m_sheets;
  orvelt::printing::subCardFieldParamToSheets(cardParams().cardFields, sheets);
  for (int i = 0; i < 10; ++i) {
    const CardFieldSheet *s = m_sheets[size_t(i)];
    QComboBox *combo = cboFontType[size_t(i)];
    // Cleared first, so that a font the list lacks leaves -1 and not the choice from an earlier
    // load. Saving relies on this: at -1 it keeps the sheet's own font name.
    combo->setCurrentIndex(-1);
    for (int k = 0; k < combo->count(); ++k)
      if (combo->itemText(k).compare(s->fontName, Qt::CaseInsensitive) == 0)
        combo->setCurrentIndex(k);
    txtFontSize[size_t(i)]->setText(s->fontSize);
  }
}

// Gives 0 to 9, or -1 when no tab is current. Callers must test for -1 before they index the
// arrays with it.
int frmCardFieldParam::currentSheet() const {
  const int f = stbMarcType->currentIndex();
  if (f < 0 || f > 1) return -1;
  const int p = stbField[size_t(f)]->currentIndex();
  return p < 0 ? -1 : f * 5 + p;
}

// Passes the row and column of the visible sheet's current cell on, and the sheet settles what is
// inserted there. Without a current cell nothing happens.
void frmCardFieldParam::cmdInsertField_Click() {
  const int i = currentSheet();
  if (i < 0) return;
  const QModelIndex at = spdCardFieldCfg[size_t(i)]->currentIndex();
  if (at.isValid()) m_sheets[size_t(i)]->insertAt(at.row(), at.column());
}

// Has the same two guards as cmdInsertField_Click(); deleteAt() settles what goes with the cell.
void frmCardFieldParam::cmdDeleteField_Click() {
  const int i = currentSheet();
  if (i < 0) return;
  const QModelIndex at = spdCardFieldCfg[size_t(i)]->currentIndex();
  if (at.isValid()) m_sheets[size_t(i)]->deleteAt(at.row(), at.column());
}

// Returns 0 once the file is written, and -1 when the check fails, no path is chosen or the write
// fails. On -1 the live parameters have not been reloaded.
int frmCardFieldParam::intSaveCardFieldParamFile() {
  orvelt::printing::CardFieldSheets sheets;
  // These are pointers, not copies, so the fonts put into m_sheets further down also reach the
  // bytes built from this array.
  for (size_t i = 0; i < 10; ++i) sheets[i] = m_sheets[i];
  // A file the reader would refuse, or read otherwise, is not written.
  const QString why = orvelt::printing::strCheckCardFieldSheets(sheets);
  if (!why.isEmpty()) {
    intShowMsg(u8("E") + why);
    return -1;
  }
  orvelt::printing::SaveFileRequest request;
  request.title = u8("保存卡片模板");
  request.folder = orvelt::printing::cardParamFolder();
  request.filter = u8("用户卡片模板文件 (*.inf)");
  request.defaultSuffix = QStringLiteral("inf");
  const QString path = orvelt::printing::strChooseSaveFile(this, request);
  // No path was chosen. The sheets are still untouched, because the fonts are taken from the boxes
  // only after this point.
  if (path.trimmed().isEmpty()) return -1;
  for (size_t i = 0; i < 10; ++i) {
    // A font the hidden list lacks is written as it was read.
    if (cboFontType[i]->currentIndex() >= 0) m_sheets[i]->fontName = cboFontType[i]->currentText();
    m_sheets[i]->fontSize = txtFontSize[i]->text();
  }
  QString error;
  if (!orvelt::printing::writeParamFile(path, orvelt::printing::cardFieldParamFileBytes(sheets),
                                        &error)) {
    orvelt::PromptRequest box;
    box.type = u' ';
    box.title = orvelt::programTitle();
    box.text = error;
    orvelt::prompter().ask(box);
    return -1;
  }
  // What was saved is what cards are composed from from now on.
  intLoadCardFieldParam(path);
  return 0;
}

void frmCardFieldParam::cmdOK_Click() {
  intSaveCardFieldParamFile();
}

// Drops unsaved edits, which exist only in the sheets. A file saved earlier from this dialog stays
// written and loaded.
void frmCardFieldParam::cmdCancel_Click() {
  reject();
}
