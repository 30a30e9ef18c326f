/*
 * Lets the user edit the live card parameter set in a tabbed dialog and save it as an .inb
 * template. The constructor builds the controls, then loads the file chosen for editing and copies
 * the live set into the boxes. OK runs the other way: the boxes are converted into a copy of the
 * set, the copy replaces the live one if all of it converts, and the file is then written from the
 * live set. The year/volume option stays outside this path, in the user's settings. Filling and
 * reading back use the same index arithmetic and column order, so a change to one side needs the
 * same change in the other.
 */
#include "printing/frmcardbaseparam.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "common/codetables.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/textinput.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "printing/core/cardparams.h"
#include "printing/savefilechooser.h"

namespace {

// The order is shared with the two flags arrays, in subCardParamsToDialog and
// intDialogToCardParams: heading c stands over grid column c + 1. Entry 2 is the odd one, a float
// coefficient, while the other seven are shorts. The texts also name the column when a cell is
// refused.
const char *const kGridHeadings[8] = {"打印",     "卡片基本张数", "馆藏地系数", "打印续片",
                                      "打印附注", "打印排检项",   "打印提要项", "打印ISBN"};

// A check box shows 0, 1 or 2 (greyed); any other value it refuses.
bool setCheck(QCheckBox *box, short value) {
  // A refused value leaves the box as it was, and the caller decides what to do about it.
  if (value < 0 || value > 2) return false;
  // The grey state is offered to the user's clicks just where the stored value is already 2; with
  // 0 or 1 a click switches between off and on.
  box->setTristate(value == 2);
  box->setCheckState(value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked);
  return true;
}

// The inverse of setCheck, so a stored 2 that the user leaves alone is read back as 2 and not
// flattened to 1.
short checkValue(const QCheckBox *box) {
  switch (box->checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

// Converts to a 16-bit value, or returns false and leaves *out untouched. With the default
// rounding mode 2.5 gives 2 and 3.5 gives 4.
bool roundToShort(double d, short *out) {
  if (!std::isfinite(d)) return false;
  const double r = std::nearbyint(d);  // halves to even
  // The range is tested after rounding, because rounding can cross the limit: 32767.4 becomes
  // 32767 and passes, 32767.5 becomes 32768 and is refused. Converting an out-of-range double to
  // short would be undefined.
  if (r < -32768.0 || r > 32767.0) return false;
  *out = short(r);
  return true;
}

QString number(double v) {
  // Seven significant digits hide the noise of a float widened to double: 0.1f shows as 0.1, not
  // as 0.1000000015.
  return QString::number(v, 'g', 7);
}

}  // namespace

frmCardBaseParam::frmCardBaseParam(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCardBaseParam"));
  setWindowTitle(u8("卡片参数设置"));
  setModal(true);
  // The controls must exist before Form_Load, which writes into them straight away.
  buildControls();
  Form_Load();
}

// Creates the tabs and registers captions and indexes. Most controls start without a parent and
// get one when a layout takes them, so a control made here but left out of a layout would be
// neither shown nor deleted with the dialog.
void frmCardBaseParam::buildControls() {
  auto *root = new QVBoxLayout(this);
  stbCardCfg = new QTabWidget(this);
  stbCardCfg->setObjectName(QStringLiteral("stbCardCfg"));
  root->addWidget(stbCardCfg);

  // Filters single keys and says nothing about the finished number; its range is tested in
  // intDialogToCardParams.
  auto numberFilter = [](QLineEdit *, int key) { return blnIsNumKeyDot(key) ? key : 0; };
  auto edit = [this](const char *name, const QString &caption, int index = -1) {
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    // Boxes of one array share an object name, and this property tells them apart. A negative
    // index means the box stands alone.
    if (index >= 0) e->setProperty("index", index);
    // The caption is kept for the error message of intDialogToCardParams, which has the box
    // pointer at hand and looks up the text to show by it. It may be fuller than the label beside
    // the box.
    m_captions.insert(e, caption);
    return e;
  };
  auto numberEdit = [&](const char *name, const QString &caption, int index = -1) {
    QLineEdit *e = edit(name, caption, index);
    orvelt::ui::installKeyFilter(e, numberFilter);
    return e;
  };
  auto check = [](const char *name, const QString &caption, int index = -1) {
    auto *c = new QCheckBox(caption);
    c->setObjectName(QString::fromLatin1(name));
    if (index >= 0) c->setProperty("index", index);
    return c;
  };
  // Rows of label and control in a grid, two pairs to a row.
  auto form = [](QWidget *parent, const QList<QPair<QString, QWidget *>> &items) {
    auto *g = new QGridLayout(parent);
    int i = 0;
    for (const auto &[caption, w] : items) {
      // Each pair takes two grid columns: item 3 lands in row 1, columns 2 and 3.
      const int r = i / 2, c = (i % 2) * 2;
      // A check box carries its own text, so it spans both columns of its pair and the caption
      // given with it is ignored. That is why the lists below pass an empty one.
      if (qobject_cast<QCheckBox *>(w)) {
        g->addWidget(w, r, c, 1, 2);
      } else {
        g->addWidget(new QLabel(caption), r, c);
        g->addWidget(w, r, c + 1);
      }
      ++i;
    }
    return g;
  };

  // 总控参数
  auto *general = new QWidget;
  auto *generalLayout = new QVBoxLayout(general);
  spdHeading = new orvelt::ui::OGrid;
  spdHeading->setObjectName(QStringLiteral("spdHeading"));
  spdHeading->setFamily(orvelt::ui::OGrid::Family::Spread);
  // Eight parameter columns and five card kinds, plus one fixed column and one fixed row for the
  // headers. The loops over 8 and 5 further down rely on these sizes.
  spdHeading->setCols(9);
  spdHeading->setRows(6);
  spdHeading->setFixedRows(1);
  spdHeading->setFixedCols(1);
  for (int c = 0; c < 8; ++c) {
    spdHeading->setTextMatrix(0, c + 1, u8(kGridHeadings[c]));
    spdHeading->setColWidth(c + 1, 1150);
  }
  spdHeading->setEditable(true);
  generalLayout->addWidget(spdHeading);
  chkCardUseStock = check("chkCardUseStock", u8("是否使用卡片系数"));
  chkCardStockMainChinesePy = check("chkCardStockMainChinesePy", u8("是否打印中文题名拼音"));
  chkCardStockMainChineseUpCase = check("chkCardStockMainChineseUpCase", u8("拼音是否打印为大写"));
  txtCardStockPyLine = numberEdit("txtCardStockPyLine", u8("拼音最大行数"));
  auto *generalBox = new QWidget;
  form(generalBox, {{{}, chkCardUseStock},
                    {{}, chkCardStockMainChinesePy},
                    {{}, chkCardStockMainChineseUpCase},
                    {u8("拼音最大行数"), txtCardStockPyLine}});
  generalLayout->addWidget(generalBox);
  stbCardCfg->addTab(general, u8("总控参数"));

  // 索书号参数
  auto *callNo = new QWidget;
  auto *callNoLayout = new QVBoxLayout(callNo);
  const char *const formatFrames[2] = {" CN MARC ", " US MARC "};
  const char *const subCaptions[2][2] = {{"分类号子字段标识", "种次号子字段标识"},
                                         {"分类号子字段", "种次号子字段"}};
  for (int f = 0; f < 2; ++f) {
    // The field tag is typed as a number but kept as text, so a tag such as 090 keeps its leading
    // zero.
    txtClsField[size_t(f)] =
        numberEdit("txtClsField", u8(formatFrames[f]).trimmed() + u8("分类号字段标识"), f);
    txtClsSubField[size_t(f)] = edit("txtClsSubField", u8(subCaptions[f][0]), f);
    txtClsAccessSubField[size_t(f)] = edit("txtClsAccessSubField", u8(subCaptions[f][1]), f);
    auto *frame = new QGroupBox(u8(formatFrames[f]));
    QList<QPair<QString, QWidget *>> items = {
        {u8("分类号字段标识"), txtClsField[size_t(f)]},
        {u8(subCaptions[f][0]), txtClsSubField[size_t(f)]},
        {u8(subCaptions[f][1]), txtClsAccessSubField[size_t(f)]}};
    if (f == 0) {
      // One box serves both formats and is placed in the first frame. As item 3 it falls beside
      // the last subfield box.
      chkClsPrintDoc = check("chkClsPrintDoc", u8("是否打印文献类型标识"));
      items.append({QString(), chkClsPrintDoc});
    }
    form(frame, items);
    callNoLayout->addWidget(frame);
  }
  txtClsPrintClassRow = numberEdit("txtClsPrintClassRow", u8("起始行"));
  txtClsPrintClassCol = numberEdit("txtClsPrintClassCol", u8("起始列"));
  txtClsMaxCharactor = numberEdit("txtClsMaxCharactor", u8("最大字符数"));
  txtClsMaxLineChar = edit("txtClsMaxLineChar", u8("单行最大字符"));
  txtClsMaxLine = numberEdit("txtClsMaxLine", u8("最大行数"));
  txtClsLineReturn = edit("txtClsLineReturn", u8("回行符"));
  chkClsPrintClassOnly = check("chkClsPrintClassOnly", u8("只打印分类号"));
  txtClsFontSize = edit("txtClsFontSize", u8("字体大小"));
  auto *position = new QGroupBox(u8(" 索取号位置 "));
  form(position, {{u8("起始行"), txtClsPrintClassRow},
                  {u8("起始列"), txtClsPrintClassCol},
                  {u8("最大字符数"), txtClsMaxCharactor},
                  {u8("单行最大字符"), txtClsMaxLineChar},
                  {u8("最大行数"), txtClsMaxLine},
                  {u8("回行符"), txtClsLineReturn},
                  {{}, chkClsPrintClassOnly},
                  {u8("字体大小"), txtClsFontSize}});
  callNoLayout->addWidget(position);
  stbCardCfg->addTab(callNo, u8("索书号参数"));

  // 脚注参数
  auto *footer = new QWidget;
  auto *footerLayout = new QVBoxLayout(footer);
  chkPrintFooter[0] = check("chkPrintFooter", u8("CN MARC是否打印脚注"), 0);
  chkPrintFooter[1] = check("chkPrintFooter", u8("US MARC是否打印脚注"), 1);
  txtFootLine = numberEdit("txtFootLine", u8("所在行"));
  auto *footerControl = new QGroupBox(u8(" 脚注打印控制 "));
  form(footerControl,
       {{{}, chkPrintFooter[0]}, {{}, chkPrintFooter[1]}, {u8("所在行"), txtFootLine}});
  footerLayout->addWidget(footerControl);
  const char *const footerFrames[2] = {" CN MARC脚注字段设置 ", " US MARC脚注字段设置 "};
  for (int f = 0; f < 2; ++f) {
    auto *frame = new QGroupBox(u8(footerFrames[f]));
    QList<QPair<QString, QWidget *>> items;
    for (int n = 0; n < 3; ++n) {
      // Flat index over both formats, three boxes each: the second footer of US MARC is 1 + 3 * 1
      // = 4. The same formula is used when filling and when reading back.
      const int i = n + 3 * f;
      // The labels in the two frames are identical, so the caption for messages takes in the frame
      // title and a number from 1 to 3 to say which box is meant.
      const QString which = u8(footerFrames[f]).trimmed() + QString::number(n + 1);
      txtFooter[size_t(i)] = edit("txtFooter", which + u8("字段"), i);
      txtFooterCol[size_t(i)] = numberEdit("txtFooterCol", which + u8("列数"), i);
      items.append({u8("字段"), txtFooter[size_t(i)]});
      items.append({u8("列数"), txtFooterCol[size_t(i)]});
    }
    form(frame, items);
    footerLayout->addWidget(frame);
  }
  footerLayout->addWidget(new QLabel(u8("特殊脚注 : TYPE:MARC类型  DOC:文献类型  USER:用户ID")));
  stbCardCfg->addTab(footer, u8("脚注参数"));

  // 相关卡片参数
  auto *related = new QWidget;
  auto *relatedLayout = new QVBoxLayout(related);
  txtHeadingLine = numberEdit("txtHeadingLine", u8("标目词最大行数"));
  chkHeadingUpCase = check("chkHeadingUpCase", u8("标目词是否全部大写"));
  auto *headingFrame = new QGroupBox(u8(" 标目词打印控制 "));
  form(headingFrame, {{u8(" 标目词最大行数"), txtHeadingLine}, {{}, chkHeadingUpCase}});
  relatedLayout->addWidget(headingFrame);
  chkHoldingYorn = check("chkHoldingYorn", u8("是否打印馆藏项"));
  txtHoldingPrintRow = numberEdit("txtHoldingPrintRow", u8("馆藏项起始行"));
  txtHoldingPringCol = numberEdit("txtHoldingPringCol", u8("馆藏项起始列"));
  txtHoldingMax = numberEdit("txtHoldingMax", u8("打印最大行数"));
  chkYearVol = check("chkYearVol", u8("是否打印年卷信息"));
  auto *holdingFrame = new QGroupBox(u8(" 馆藏项打印控制 "));
  form(holdingFrame, {{{}, chkHoldingYorn},
                      {u8(" 起始行"), txtHoldingPrintRow},
                      {u8(" 起始列"), txtHoldingPringCol},
                      {u8("打印最大行数"), txtHoldingMax},
                      {{}, chkYearVol}});
  relatedLayout->addWidget(holdingFrame);
  txtDimLeftMargin = numberEdit("txtDimLeftMargin", u8("卡片正文左边界"));
  txtDimRightMargin = numberEdit("txtDimRightMargin", u8("卡片正文右边界"));
  txtDimTopMargin = numberEdit("txtDimTopMargin", u8("卡片正文上边界"));
  txtDimBottomMargin = numberEdit("txtDimBottomMargin", u8("卡片正文下边界"));
  txtDimIndentionSpace = numberEdit("txtDimIndentionSpace", u8("正文回行缩进位置"));
  chkPrintBorder = check("chkPrintBorder", u8("打印边框"));
  chkCompressLine = check("chkCompressLine", u8("批打印压缩空行"));
  auto *commonFrame = new QGroupBox(u8(" 通用参数 "));
  form(commonFrame, {{u8(" 卡片正文左边界"), txtDimLeftMargin},
                     {u8(" 卡片正文右边界"), txtDimRightMargin},
                     {u8(" 卡片正文上边界"), txtDimTopMargin},
                     {u8(" 卡片正文下边界"), txtDimBottomMargin},
                     {u8(" 正文回行缩进位置"), txtDimIndentionSpace},
                     {{}, chkPrintBorder},
                     {{}, chkCompressLine}});
  relatedLayout->addWidget(commonFrame);
  stbCardCfg->addTab(related, u8("相关卡片参数"));

  // 排检项参数
  auto *tracing = new QWidget;
  auto *tracingLayout = new QVBoxLayout(tracing);
  const char *const traceFrames[2] = {"中文CN排检项", "西文US排检项"};
  const char *const traceCaptions[4] = {"题名排检项：", "作者排检项：", "主题排检项：",
                                        "从编排检项："};
  for (int f = 0; f < 2; ++f) {
    auto *frame = new QGroupBox(u8(traceFrames[f]));
    QList<QPair<QString, QWidget *>> items;
    for (int j = 0; j < 4; ++j) {
      // Four tracing boxes to a format: the third box of the US frame is 2 + 4 * 1 = 6.
      const int i = j + 4 * f;
      txtTrace[size_t(i)] = edit("txtTrace", u8(traceCaptions[j]), i);
      items.append({u8(traceCaptions[j]), txtTrace[size_t(i)]});
    }
    // The frame title goes into the message caption because the label alone is the same in both
    // frames.
    txtTraceOmitLead[size_t(f)] =
        numberEdit("txtTraceOmitLead", u8(traceFrames[f]) + u8("使用省略字符数"), f);
    items.append({u8("使用省略字符数"), txtTraceOmitLead[size_t(f)]});
    form(frame, items);
    tracingLayout->addWidget(frame);
  }
  stbCardCfg->addTab(tracing, u8("排检项参数"));

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  cmdSelect = new QPushButton(u8("选择(&S)"));
  cmdOK = new QPushButton(u8("确认(&O)"));
  cmdCancel = new QPushButton(u8("取消(&C)"));
  for (auto [b, name] : {std::pair{cmdSelect, "cmdSelect"}, std::pair{cmdOK, "cmdOK"},
                         std::pair{cmdCancel, "cmdCancel"}}) {
    b->setObjectName(QString::fromLatin1(name));
    // Enter in a number box must not press a button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  root->addLayout(buttons);
  connect(cmdSelect, &QPushButton::clicked, this, &frmCardBaseParam::cmdSelect_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmCardBaseParam::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmCardBaseParam::cmdCancel_Click);
}

// Prepares the window in a fixed order: the row headers come from the set as it stands, then the
// file is chosen, then it is loaded through the same handler as the select button.
void frmCardBaseParam::Form_Load() {
  subCenterForm(this, false);
  // This option lives beside cardBase and not in it, so it is set once here; pressing select later
  // does not change the box.
  chkYearVol->setChecked(cardParams().g_intCardYearVol == 1);
  // The row headers are the names the live set holds before the file is read.
  for (int k = 0; k < 5; ++k)
    spdHeading->setTextMatrix(k + 1, 0, cardParams().cardBase.g_arrCardKindName[size_t(k)]);
  // The path is stored before the title and the load, as both use it. It then stays the same for
  // the life of the dialog: saving under another name does not change what select reads.
  m_strFileName = orvelt::printing::strCardParamFileToEdit(QStringLiteral(".inb"), 0);
  int start = 0;
  setWindowTitle(u8("卡片参数设置") + u'-' +
                 strReplaceStr(m_strFileName, orvelt::printing::cardParamFolder(), {}, start));
  cmdSelect_Click();
}

void frmCardBaseParam::cmdSelect_Click() {
  // The boxes are refilled after a successful load, and edits not yet confirmed with OK are then
  // overwritten. When the load reports failure the boxes keep what they show.
  if (intLoadCardBaseParam(m_strFileName) == 0) subCardParamsToDialog();
}

// Copies the live set into the controls from top to bottom. It can end early at a check value
// outside 0 to 2; controls filled before that point have the new values, the rest keep their old
// contents.
void frmCardBaseParam::subCardParamsToDialog() {
  const CardBaseParams &p = cardParams().cardBase;
  for (size_t k = 0; k < 5; ++k) {
    const int row = int(k) + 1;
    // The 0 in third place only holds the position, so that c matches the grid column; column 2 is
    // taken from the float array instead.
    const short flags[8] = {
        p.g_arrCardKindPrint[k],    p.g_arrCardKindBaseNumber[k], 0,
        p.g_arrCardKindContinue[k], p.g_arrCardKindNote[k],       p.g_arrCardKindTrace[k],
        p.g_arrCardKindSumary[k],   p.g_arrCardKindISBN[k]};
    for (int c = 0; c < 8; ++c)
      spdHeading->setTextMatrix(
          row, c + 1, c == 2 ? number(double(p.g_arrCardKindIndex[k])) : QString::number(flags[c]));
  }
  // A check box refuses a value other than 0, 1 or 2, and the filling stops there.
  if (!setCheck(chkCardUseStock, p.g_intCardUseStock) ||
      !setCheck(chkCardStockMainChinesePy, p.g_intCardPrintPinyin) ||
      !setCheck(chkCardStockMainChineseUpCase, p.g_intCardPinyinUpper))
    return;
  txtCardStockPyLine->setText(QString::number(p.g_intCardPinyinMaxLines));
  // Two flags are stored but one box shows them, so m_iMarcType picks the one to display. It is
  // used as an array index and must be valid for that.
  if (!setCheck(chkClsPrintDoc, p.g_arrCardClsPrintDocType[size_t(m_iMarcType)])) return;
  for (size_t f = 0; f < 2; ++f) {
    txtClsField[f]->setText(p.g_arrCardClsFieldTag[f]);
    txtClsSubField[f]->setText(p.g_arrCardClsSubfldId[f]);
    txtClsAccessSubField[f]->setText(p.g_arrCardAccessSubfldId[f]);
  }
  // Text boxes take any number, so nothing in this run can end the filling.
  txtClsPrintClassRow->setText(QString::number(p.g_intCardClsRow));
  txtClsPrintClassCol->setText(QString::number(p.g_intCardClsCol));
  txtClsMaxCharactor->setText(QString::number(p.g_intCardClsMaxChars));
  txtClsMaxLineChar->setText(QString::number(p.g_intCardClsMaxLineChars));
  txtClsMaxLine->setText(QString::number(p.g_intCardClsMaxLines));
  txtClsFontSize->setText(QString::number(p.g_intCardClsFontSize));
  txtDimLeftMargin->setText(QString::number(p.g_intCardLeftMargin));
  txtDimRightMargin->setText(QString::number(p.g_intCardRightMargin));
  txtDimTopMargin->setText(QString::number(p.g_intCardTopMargin));
  txtDimBottomMargin->setText(QString::number(p.g_intCardBottomMargin));
  txtDimIndentionSpace->setText(QString::number(p.g_intCardIndent));
  txtHeadingLine->setText(QString::number(p.g_intCardHeadingLines));
  txtHoldingPrintRow->setText(QString::number(p.g_intCardHoldingRow));
  txtHoldingPringCol->setText(QString::number(p.g_intCardHoldingCol));
  txtHoldingMax->setText(QString::number(p.g_intCardHoldingMax));
  txtFootLine->setText(QString::number(p.g_intCardFootLine));
  txtClsLineReturn->setText(p.g_strCardClsLineReturn);
  // The tests run in order and stop at the first refusal: with a border value of 3, the class-only
  // box is already set, while the compress, heading and holding boxes and all footer and tracing
  // boxes stay as they were.
  if (!setCheck(chkClsPrintClassOnly, p.g_intCardClassOnly) ||
      !setCheck(chkPrintBorder, p.g_intCardPrintBorder) ||
      !setCheck(chkCompressLine, p.g_intCardCompressLine) ||
      !setCheck(chkHeadingUpCase, p.g_intCardHeadingUpCase) ||
      !setCheck(chkHoldingYorn, p.g_intCardHoldingYorn))
    return;
  for (size_t f = 0; f < 2; ++f) {
    if (!setCheck(chkPrintFooter[f], p.g_arrCardPrintFooter[f])) return;
    for (size_t n = 0; n < 3; ++n) {
      txtFooter[n + 3 * f]->setText(p.g_arrCardFooterText[f][n]);
      txtFooterCol[n + 3 * f]->setText(QString::number(p.g_arrCardFooterCol[f][n]));
    }
  }
  for (size_t f = 0; f < 2; ++f) {
    txtTraceOmitLead[f]->setText(QString::number(p.g_arrCardTraceOmitLead[f]));
    // The stored list is used from slot 1, the boxes count from 0: box 5 is f = 1, j = 1 and shows
    // g_arrCardTracingList[1][2].
    for (size_t j = 0; j < 4; ++j) txtTrace[j + 4 * f]->setText(p.g_arrCardTracingList[f][j + 1]);
  }
}

// Returns 0 when the whole dialog was applied to the live set, or -1 after a message. Starting
// from the live set matters for parts without a control, such as the card kind names and slot 0 of
// each tracing list, which pass through unchanged.
int frmCardBaseParam::intDialogToCardParams() {
  // Into a copy: a value that does not convert names its control and
  // nothing is applied.
  CardBaseParams p = cardParams().cardBase;
  // Empty means no error so far. The first failure fills it, and later conversions then do
  // nothing, so the user is told about one control, the first in reading order.
  QString bad;
  auto numberBox = [&](QLineEdit *box, short &out) {
    // Without this test a later bad box would replace the name of the first.
    if (!bad.isEmpty()) return;
    if (!roundToShort(orvelt::codes::leadingNumber(box->text()), &out))
      bad = u8("“") + m_captions.value(box) + u8("”的数值超出范围");
  };
  // Gives exactly the stored width by cutting or padding with blanks: at length 3, "0905" becomes
  // "090", "90" becomes "90" plus one blank, and an empty box becomes three blanks.
  auto fixed = [](const QString &text, int length) {
    return text.left(length).leftJustified(length, u' ');
  };

  p.g_intCardPrintPinyin = checkValue(chkCardStockMainChinesePy);
  p.g_intCardPinyinUpper = checkValue(chkCardStockMainChineseUpCase);
  numberBox(txtCardStockPyLine, p.g_intCardPinyinMaxLines);
  p.g_intCardUseStock = checkValue(chkCardUseStock);
  // An earlier error skips the grid altogether, and a bad cell ends both loops.
  for (size_t k = 0; k < 5 && bad.isEmpty(); ++k) {
    // Pointers into the copy, in heading order. The third is null because column 2 is a float; the
    // branch on c == 2 keeps it from being passed to roundToShort.
    short *flags[8] = {
        &p.g_arrCardKindPrint[k],    &p.g_arrCardKindBaseNumber[k], nullptr,
        &p.g_arrCardKindContinue[k], &p.g_arrCardKindNote[k],       &p.g_arrCardKindTrace[k],
        &p.g_arrCardKindSumary[k],   &p.g_arrCardKindISBN[k]};
    for (int c = 0; c < 8 && bad.isEmpty(); ++c) {
      const QString text = spdHeading->textMatrix(int(k) + 1, c + 1);
      bool ok = false;
      // The whole cell has to be a number here: an empty cell or "3x" is refused, while blanks
      // around the number are accepted.
      const double d = text.trimmed().toDouble(&ok);
      if (c == 2) {
        ok = ok && std::isfinite(d) && std::fabs(d) <= 3.4028234e38;
        if (ok) p.g_arrCardKindIndex[k] = float(d);
      } else {
        // Whole-number columns accept a fraction and round it, so 1.6 is stored as 2; a value
        // outside the 16-bit range counts as an error.
        ok = ok && roundToShort(d, flags[c]);
      }
      if (!ok)
        bad = u8("“") + spdHeading->textMatrix(int(k) + 1, 0) + u8("”的“") + u8(kGridHeadings[c]) +
              u8("”不是数值");
    }
  }
  p.g_intCardClassOnly = checkValue(chkClsPrintClassOnly);
  p.g_strCardClsLineReturn = txtClsLineReturn->text();
  numberBox(txtClsMaxLineChar, p.g_intCardClsMaxLineChars);
  numberBox(txtClsMaxCharactor, p.g_intCardClsMaxChars);
  numberBox(txtClsMaxLine, p.g_intCardClsMaxLines);
  numberBox(txtClsPrintClassRow, p.g_intCardClsRow);
  numberBox(txtClsPrintClassCol, p.g_intCardClsCol);
  numberBox(txtClsFontSize, p.g_intCardClsFontSize);
  for (size_t f = 0; f < 2; ++f) {
    // The one box sets the document-type flag of both formats.
    p.g_arrCardClsPrintDocType[f] = checkValue(chkClsPrintDoc);
    // The tag is held at three characters and each subfield identifier at one, whatever was typed.
    p.g_arrCardClsFieldTag[f] = fixed(txtClsField[f]->text(), 3);
    p.g_arrCardClsSubfldId[f] = fixed(txtClsSubField[f]->text(), 1);
    p.g_arrCardAccessSubfldId[f] = fixed(txtClsAccessSubField[f]->text(), 1);
  }
  numberBox(txtFootLine, p.g_intCardFootLine);
  for (size_t f = 0; f < 2; ++f) {
    p.g_arrCardPrintFooter[f] = checkValue(chkPrintFooter[f]);
    for (size_t n = 0; n < 3; ++n) {
      p.g_arrCardFooterText[f][n] = txtFooter[n + 3 * f]->text();
      numberBox(txtFooterCol[n + 3 * f], p.g_arrCardFooterCol[f][n]);
    }
  }
  numberBox(txtDimLeftMargin, p.g_intCardLeftMargin);
  numberBox(txtDimBottomMargin, p.g_intCardBottomMargin);
  numberBox(txtDimTopMargin, p.g_intCardTopMargin);
  numberBox(txtDimRightMargin, p.g_intCardRightMargin);
  numberBox(txtDimIndentionSpace, p.g_intCardIndent);
  p.g_intCardPrintBorder = checkValue(chkPrintBorder);
  p.g_intCardCompressLine = checkValue(chkCompressLine);
  p.g_intCardHeadingUpCase = checkValue(chkHeadingUpCase);
  numberBox(txtHeadingLine, p.g_intCardHeadingLines);
  p.g_intCardHoldingYorn = checkValue(chkHoldingYorn);
  numberBox(txtHoldingPrintRow, p.g_intCardHoldingRow);
  numberBox(txtHoldingPringCol, p.g_intCardHoldingCol);
  numberBox(txtHoldingMax, p.g_intCardHoldingMax);
  for (size_t f = 0; f < 2; ++f) {
    // Shifted by one as in subCardParamsToDialog, so slot 0 is left alone.
    for (size_t j = 0; j < 4; ++j) p.g_arrCardTracingList[f][j + 1] = txtTrace[j + 4 * f]->text();
    numberBox(txtTraceOmitLead[f], p.g_arrCardTraceOmitLead[f]);
  }

  // Reached with the copy possibly half filled. Returning here drops it, and the live set has not
  // been touched.
  if (!bad.isEmpty()) {
    intShowMsg(u8("E") + bad + u8("，参数未应用，也未保存。"));
    return -1;
  }
  // The one place where the dialog's values reach the live set, in a single assignment after all
  // conversions have passed.
  cardParams().cardBase = p;
  return 0;
}

// Writes the live set, not the boxes, so it has to follow a successful intDialogToCardParams.
// Returns 0 once written, and -1 when no file was chosen or writing failed. In either case the
// applied parameters stay live.
int frmCardBaseParam::intSaveCardBaseParamFile() {
  orvelt::printing::SaveFileRequest request;
  request.title = u8("保存卡片模板");
  request.folder = orvelt::printing::cardParamFolder();
  request.filter = u8("用户卡片模板文件 (*.inb)");
  request.defaultSuffix = QStringLiteral("inb");
  const QString path = orvelt::printing::strChooseSaveFile(this, request);
  // A blank path counts as a cancelled choice and ends without a message.
  if (path.trimmed().isEmpty()) return -1;
  QString error;
  if (!orvelt::printing::writeParamFile(
          path, orvelt::printing::cardBaseParamFileBytes(cardParams().cardBase), &error)) {
    orvelt::PromptRequest box;
    box.type = u' ';
    box.title = orvelt::programTitle();
    box.text = error;
    orvelt::prompter().ask(box);
    return -1;
  }
  return 0;
}

void frmCardBaseParam::cmdOK_Click() {
  // The save depends on the conversion, so a refused value never leads to a file. Its own result
  // is not used: after a cancelled or failed save the dialog stays open, as it does after a good
  // one.
  if (intDialogToCardParams() == 0) intSaveCardBaseParamFile();
  // The year/volume option is the user's, not the file's: stored in any case.
  cardParams().g_intCardYearVol = chkYearVol->isChecked() ? 1 : 0;
  // Saved to the settings at once, so the choice does not depend on a template being written.
  orvelt::settings().setAndSave(QStringLiteral("BM_CardYearVol"),
                                QVariant::fromValue(cardParams().g_intCardYearVol));
}

void frmCardBaseParam::cmdCancel_Click() {
  // Closes without restoring anything: parameters applied by an earlier OK, and the year/volume
  // option stored with it, remain in force.
  reject();
}
