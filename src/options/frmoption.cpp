/*
 * Shows the modal system options dialog: it builds the tabbed pages, fills them from the settings
 * when first shown and writes them back on OK. Most check boxes and text boxes are driven by two
 * tables that pair a widget with its setting key, and both loading and saving walk these tables.
 * Fonts, the colour and the subfield mark go straight into the program settings when chosen, and
 * OK gathers them from there for the save. Edits on the Z39.50 page work on the shared site and
 * favourite tables through their writers, without waiting for OK. A favourite double-clicked there
 * closes the dialog and hands its number to the opener, which then runs the search window.
 */
#include "options/frmoption.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "aids/open.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/pagefetch.h"
#include "common/settingsregistry.h"
#include "common/ui/filedialog.h"
#include "common/ui/fontcolordialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/okcancelrow.h"
#include "common/ui/textinput.h"
#include "common/ui/z39targettree.h"
#include "common/windowglobals.h"
#include "marc/baseparam.h"
#include "options/core/channelpage.h"
#include "options/core/optionmodel.h"
#include "platform/secretstore.h"
#include "platform/settings.h"
#include "platform/ui/printer.h"
#include "remote/core/z39config.h"
#include "remote/frmz3950host.h"
#include "remote/frmz39autocond.h"
#include "search/frmcommonsearch.h"

using namespace Qt::Literals::StringLiterals;
namespace opt = orvelt::options;
namespace z39 = orvelt::z39;
using orvelt::settings;
using orvelt::ui::EnterKey;
using orvelt::ui::namedButton;
using orvelt::ui::Z39TargetTree;

namespace {

// The value a box shows: the program value, or the store's when start-up
// has not read it.
QVariant optionValue(const QString &key) {
  return settings().contains(key) ? settings().value(key) : orvelt::storedSettingValue(key);
}

// Ties a check box to its setting key through a pointer to member, so one loop can serve every row
// on whichever dialog instance is open.
struct FlagBox {
  QCheckBox *frmOption::*box;
  const char *key;
};
// Form_Load and cmdOK_Click both loop over this table, so a row added here is loaded and saved
// with no further code. A box is shown checked only when its stored number is exactly 1; a stored
// 2 would show as unchecked and be written back as 0.
const FlagBox kFlags[] = {
    {&frmOption::chkMarcCheck, "MarcCheck"},
    {&frmOption::chk4500, "4500"},
    {&frmOption::chkEditMode, "EditMode"},
    {&frmOption::chkAutoSort, "AutoSort"},
    {&frmOption::chkPyMode, "PyMode"},
    {&frmOption::chkPyFirstChar, "PyFirstChar"},
    {&frmOption::chkYear, "BM_Year"},
    {&frmOption::chkAutoPropNo, "AutoPropNo"},
    {&frmOption::chkAutoBarcode, "AutoBarcode"},
    {&frmOption::chkMissCheckPoint, "MissCheckPoint"},
    {&frmOption::chkCalisCheck, "CalisCheck"},
    {&frmOption::chkCalisUnicode, "CALIS_UNICODE"},
    {&frmOption::chkAutoAudit, "BM_AutoAudit"},
    {&frmOption::chkUseProxy, "UseProxy"},
    {&frmOption::chkCreateItemBookStatus, "BM_intCreateItemBookStatus"},
    {&frmOption::chkCreateItemCarrier, "BM_intCreateItemCarrier"},
    {&frmOption::chkCreateItemGetMode, "BM_intCreateItemGetMode"},
    {&frmOption::chkCreateItemLocation, "BM_intCreateItemLocation"},
    {&frmOption::chkCreateItemRemark, "BM_intCreateItemRemark"},
    {&frmOption::chkSingleCard, "BM_SingleCard"},
    {&frmOption::optOffMarcBlankMarc, "BM_intOffMarcBlankMarc"},
    {&frmOption::chkOffPropISBN, "BM_intOffPropISBN"},
};

// How OK takes a text box.
enum class Take { AsShown, Trimmed, Favorite };
// The text counterpart of FlagBox. The take field matters only on OK; loading shows the stored
// text unchanged whichever way it is taken.
struct TextBox {
  QLineEdit *frmOption::*box;
  const char *key;
  Take take;
};
// AsShown keeps leading and trailing blanks, which matters for passwords, while Trimmed drops
// them. Boxes that hold numbers, and txtOrVeltWeb, are absent because they need their own checks
// or their own store; they are handled one by one in Form_Load and cmdOK_Click.
const TextBox kTexts[] = {
    {&frmOption::txtMarcFilePath, "MarcFilePath", Take::AsShown},
    {&frmOption::txtPinyin, "AutoPinyin", Take::Trimmed},
    {&frmOption::txtILLMode, "ILLMode", Take::AsShown},
    {&frmOption::txtProxyAddress, "ProxyAddress", Take::AsShown},
    {&frmOption::txtProxyPort, "ProxyPort", Take::AsShown},
    {&frmOption::txtProxyUserName, "ProxyUserName", Take::AsShown},
    {&frmOption::txtProxyUserPwd, "ProxyUserPwd", Take::AsShown},
    {&frmOption::txtZ3950FilterField, "Z3950FilterField", Take::Trimmed},
    {&frmOption::txtZ3950SaveField, "Z3950SaveField", Take::Trimmed},
    {&frmOption::txtOtherLibName, "BM_OtherLibName", Take::AsShown},
    {&frmOption::txtOtherLibCode, "BM_OtherLibCode", Take::AsShown},
    {&frmOption::txtOrveltOpac, "OrVeltOpac", Take::Trimmed},
    {&frmOption::txtAuthDiv, "BM_AuthDiv", Take::AsShown},
    {&frmOption::txtUnicode, "BM_UnicodeChar", Take::AsShown},
    {&frmOption::txtIEFav1, "BM_IEFav1", Take::Favorite},
    {&frmOption::txtIEFav2, "BM_IEFav2", Take::Favorite},
    {&frmOption::txtIEFav3, "BM_IEFav3", Take::Favorite},
    {&frmOption::txtCenterUser, "CenterUser", Take::AsShown},
    {&frmOption::txtCenterPassword, "CenterPassword", Take::AsShown},
};

// Flags whose key holds its number as text.
bool textFlag(const QString &key) {
  // A key without a definition gives null and counts as a plain number. cmdOK_Click uses the
  // answer to choose between the text "1" and the integer 1, so that the type of the saved value
  // fits the definition of the setting.
  const orvelt::SettingDef *d = orvelt::findSetting(key);
  return d && d->type == orvelt::SettingType::TextNumber;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &caption) {
  auto *b = new QCheckBox(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}
QLineEdit *edit(QWidget *parent, const char *name) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}
QComboBox *combo(QWidget *parent, const char *name) {
  auto *c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}
QLabel *label(QWidget *parent, const char *name) {
  auto *l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}
// The layout has no parent until it is added to another one. The widgets must therefore already be
// children of the page or group box they end up in, which is why the callers create them with that
// parent.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets) {
  auto *h = new QHBoxLayout;
  for (QWidget *w : widgets) h->addWidget(w);
  h->addStretch();
  return h;
}
QLabel *text(QWidget *parent, const QString &t) {
  return new QLabel(t, parent);
}

// A tab's page inside a scroll area, so that the dialog fits a small screen.
QWidget *scrolled(QWidget *page) {
  // The scroll area takes ownership of the page, and addTab later takes the area, so pages made
  // without a parent in the constructor are still freed with the dialog. With the widget
  // resizable, the page grows to fill the tab, and scroll bars appear only when it cannot shrink
  // enough.
  auto *area = new QScrollArea;
  area->setWidget(page);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

const QColor kGrey(212, 212, 212);

void subColorBox(QPushButton *box, int value) {
  // The parts start at 0, so the style sheet gets valid numbers even if subColorParts leaves one
  // of them unset.
  int r = 0, g = 0, b = 0;
  opt::subColorParts(value, &r, &g, &b);
  box->setStyleSheet(u"background-color: rgb(%1, %2, %3);"_s.arg(r).arg(g).arg(b));
  box->setProperty("colorValue", value);
}

void subSelectText(QComboBox *box, const QString &wanted) {
  // Clearing the selection first makes a name that is not in the list show as an empty box instead
  // of leaving an earlier choice. The comparison is exact, including case. For a printer this
  // means that one no longer installed shows blank, and cmdOK_Click then leaves its key out of the
  // save.
  box->setCurrentIndex(-1);
  if (wanted.isEmpty()) return;
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i) == wanted) {
      box->setCurrentIndex(i);
      return;
    }
}

// The linked-search conditions window, when one is loaded (it is not made
// for this).
frmZ39AutoCond *openAutoCond() {
  // allWidgets also lists hidden windows, so the conditions window is found even while it is not
  // on screen. The first match is taken, and callers must allow for null.
  for (QWidget *w : QApplication::allWidgets())
    if (auto *c = qobject_cast<frmZ39AutoCond *>(w)) return c;
  return nullptr;
}

QStringList favoriteNames() {
  QStringList names;
  // Entry 0 of g_typSearchSet is the slot for the temporary search and is not a favourite, so the
  // names start at 1. List row r therefore stands for entry r + 1: the first row is
  // g_typSearchSet[1]. lstFavorite_Click, lstFavorite_DblClick and subDeleteFavorite all depend on
  // this shift.
  for (int i = 1; i < g_typSearchSet.size(); ++i) names << g_typSearchSet[i].strSetName;
  return names;
}

}  // namespace

// Only builds widgets, layouts and connections; no setting is read here. The values come in
// Form_Load, at the first show. That leaves a caller free to construct the dialog and pick a tab
// before anything is loaded, as openOptions does.
frmOption::frmOption(QWidget *parent) : QDialog(parent) {
  setObjectName(u"frmOption"_s);
  setWindowTitle(u"系统选项设置"_s);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  sstOption = new QTabWidget(this);
  sstOption->setObjectName(u"sstOption"_s);
  cmdOK = namedButton("cmdOK", u"确认(&O)"_s, this, EnterKey::LeavesToDefault);
  cmdExit = namedButton("cmdExit", u"取消(&C)"_s, this, EnterKey::LeavesToDefault);

  // --- Z39.50设置
  auto *z = new QWidget;
  chkMainLib = check(z, "chkMainLib", u"主书目数据库"_s);
  chkAsordLib = check(z, "chkAsordLib", u"套录书目数据库"_s);
  lblZ3950 = label(z, "lblZ3950");
  lblZ3950->setText(u"Z39.50站点"_s);
  trvAddress = new Z39TargetTree(z);
  lstFavorite = new QListWidget(z);
  lstFavorite->setObjectName(u"lstFavorite"_s);
  cmdNew = namedButton("cmdNew", u"新增站点"_s, z, EnterKey::LeavesToDefault);
  cmdModify = namedButton("cmdModify", u"修改站点"_s, z, EnterKey::LeavesToDefault);
  cmdDel = namedButton("cmdDel", u"删除站点"_s, z, EnterKey::LeavesToDefault);
  cmdAddFavor = namedButton("cmdAddFavor", u"添加最爱"_s, z, EnterKey::LeavesToDefault);
  cmdDelFavor = namedButton("cmdDelFavor", u"删除最爱"_s, z, EnterKey::LeavesToDefault);
  cmdNew->setToolTip(u"新增站点"_s);
  cmdModify->setToolTip(u"修改站点"_s);
  cmdDel->setToolTip(u"删除站点"_s);
  cmdAddFavor->setToolTip(u"将选择的检索途径添加到我的最爱"_s);
  cmdDelFavor->setToolTip(u"删除项目"_s);
  {
    auto *g = new QGridLayout(z);
    auto *left = new QVBoxLayout;
    left->addWidget(chkMainLib);
    left->addWidget(chkAsordLib);
    left->addWidget(lblZ3950);
    left->addWidget(trvAddress, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(lstFavorite, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cmdNew, cmdModify, cmdDel, cmdAddFavor, cmdDelFavor})
      buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(left, 0, 0);
    g->addLayout(buttons, 0, 1);
    g->addLayout(right, 0, 2);
  }

  // --- 编目设置
  auto *c = new QWidget;
  chkMarcCheck = check(c, "chkMarcCheck", u"普通保存是否检测MARC正确性"_s);
  txtSlidDelay = edit(c, "txtSlidDelay");
  txtSlidDelay->setMaximumWidth(60);
  txtMarcFilePath = edit(c, "txtMarcFilePath");
  cmdBrowse = namedButton("cmdBrowse", u"->"_s, c, EnterKey::LeavesToDefault);
  cboMarcFileSelType = combo(c, "cboMarcFileSelType");
  txtPinyin = edit(c, "txtPinyin");
  chk4500 = check(c, "chk4500", u"存盘前自动修改头标区USMARC[......4500]/CNMARC[......450_]"_s);
  chkEditMode = check(c, "chkEditMode", u"子字段分割编辑"_s);
  chkAutoSort = check(c, "chkAutoSort", u"存盘时字段自动排序"_s);
  chkPyMode = check(c, "chkPyMode", u"生成到$9子字段"_s);
  chkPyFirstChar = check(c, "chkPyFirstChar", u"首字母大写"_s);
  chkYear = check(c, "chkYear", u"回溯时取MARC中的年代"_s);
  chkAutoPropNo = check(c, "chkAutoPropNo", u"财产号自动加1"_s);
  chkAutoBarcode = check(c, "chkAutoBarcode", u"条码号与财产号相同"_s);
  chkMissCheckPoint = check(c, "chkMissCheckPoint", u"忽略校验位"_s);
  lblListFont = label(c, "lblListFont");
  lblFont = label(c, "lblFont");
  lblCardFont = label(c, "lblCardFont");
  cmdChangeListFont = namedButton("cmdChangeListFont", u"更改"_s, c, EnterKey::LeavesToDefault);
  cmdDefaultListFont =
      namedButton("cmdDefaultListFont", u"默认字体"_s, c, EnterKey::LeavesToDefault);
  cmdChangeFont = namedButton("cmdChangeFont", u"更改"_s, c, EnterKey::LeavesToDefault);
  cmdDefaultFont = namedButton("cmdDefaultFont", u"默认字体"_s, c, EnterKey::LeavesToDefault);
  cmdChangeCardFont = namedButton("cmdChangeCardFont", u"更改"_s, c, EnterKey::LeavesToDefault);
  cmdDefaultCardFont =
      namedButton("cmdDefaultCardFont", u"默认字体"_s, c, EnterKey::LeavesToDefault);
  cboSubId_Rep = combo(c, "cboSubId_Rep");
  picIDColor = namedButton("picIDColor", QString(), c, EnterKey::LeavesToDefault);
  picIDColor->setFixedSize(36, 20);
  cboReportPrinter = combo(c, "cboReportPrinter");
  {
    auto *v = new QVBoxLayout(c);
    auto *frame = new QGroupBox(c);
    auto *f = new QVBoxLayout(frame);
    f->addWidget(chkMarcCheck);
    f->addLayout(row({text(frame, u"自动浏览延迟时间"_s), txtSlidDelay, text(frame, u"(秒)"_s)}));
    auto *path = new QHBoxLayout;
    path->addWidget(text(frame, u"固定文件浏览路径"_s));
    path->addWidget(txtMarcFilePath, 1);
    path->addWidget(cmdBrowse);
    f->addLayout(path);
    f->addLayout(row({text(frame, u"打开文件默认MARC类型"_s), cboMarcFileSelType}));
    f->addWidget(text(frame, u"CN MARC保存前自动生成以下子字段拼音"_s));
    f->addWidget(txtPinyin);
    f->addWidget(chk4500);
    f->addLayout(row({chkEditMode, chkAutoSort}));
    f->addLayout(row({chkPyMode, chkPyFirstChar}));
    f->addLayout(row({chkYear, text(frame, u"回溯时"_s), chkAutoPropNo, chkAutoBarcode}));
    f->addWidget(chkMissCheckPoint);
    v->addWidget(frame);
    v->addLayout(row({text(c, u"列表使用字体"_s), lblListFont, cmdChangeListFont, cmdDefaultListFont}));
    v->addLayout(row({text(c, u"编目使用字体"_s), lblFont, cmdChangeFont, cmdDefaultFont}));
    v->addLayout(row({text(c, u"卡片打印字体"_s), lblCardFont, cmdChangeCardFont, cmdDefaultCardFont}));
    v->addLayout(row({text(c, u"子字段标识符"_s), cboSubId_Rep, picIDColor}));
    v->addLayout(row({text(c, u"报表打印机"_s), cboReportPrinter}));
    v->addStretch();
  }

  // --- 网络设置
  auto *n = new QWidget;
  txtILLMode = edit(n, "txtILLMode");
  chkCalisCheck = check(n, "chkCalisCheck", u"使用CALIS MARC检测功能"_s);
  chkCalisUnicode = check(n, "chkCalisUnicode", u"使用Unicode编码"_s);
  chkAutoAudit = check(n, "chkAutoAudit", u"上载馆藏时自动审校存盘"_s);
  txtCalisDelay = edit(n, "txtCalisDelay");
  txtCalisDelay->setMaximumWidth(60);
  chkUseProxy = check(n, "chkUseProxy", u"使用代理"_s);
  txtProxyAddress = edit(n, "txtProxyAddress");
  txtProxyPort = edit(n, "txtProxyPort");
  txtProxyUserName = edit(n, "txtProxyUserName");
  txtProxyUserPwd = edit(n, "txtProxyUserPwd");
  txtProxyUserPwd->setEchoMode(QLineEdit::Password);
  txtZ3950FilterField = edit(n, "txtZ3950FilterField");
  txtZ3950SaveField = edit(n, "txtZ3950SaveField");
  txtOtherLibName = edit(n, "txtOtherLibName");
  txtOtherLibCode = edit(n, "txtOtherLibCode");
  txtOrveltOpac = edit(n, "txtOrveltOpac");
  txtOrVeltWeb = edit(n, "txtOrVeltWeb");
  {
    auto *v = new QVBoxLayout(n);
    auto *zf = new QGroupBox(u"Z39.50选项配置"_s, n);
    auto *zl = new QVBoxLayout(zf);
    zl->addLayout(row({text(zf, u"馆际互借方式"_s), txtILLMode}));
    zl->addLayout(row({chkCalisCheck, chkCalisUnicode}));
    zl->addWidget(chkAutoAudit);
    zl->addLayout(row({text(zf, u"最长延迟等待时间"_s), txtCalisDelay,
                       text(zf, u"(秒,范围在15-60秒之间)"_s)}));
    v->addWidget(zf);
    auto *pf = new QGroupBox(u"代理服务器设置"_s, n);
    auto *pl = new QFormLayout(pf);
    pl->addRow(chkUseProxy);
    pl->addRow(u"服务器地址"_s, txtProxyAddress);
    pl->addRow(u"端口"_s, txtProxyPort);
    pl->addRow(u"用户名"_s, txtProxyUserName);
    pl->addRow(u"用户口令"_s, txtProxyUserPwd);
    v->addWidget(pf);
    auto *o = new QFormLayout;
    o->addRow(u"Z39下载、网页粘贴和打开文件时过滤字段"_s, txtZ3950FilterField);
    o->addRow(u"Z39及网页MARC粘贴时自动保留字段"_s, txtZ3950SaveField);
    o->addRow(u"其他上载服务馆标识"_s, txtOtherLibName);
    o->addRow(u"馆代码"_s, txtOtherLibCode);
    o->addRow(u"蔚柘联和目录数据中心地址"_s, txtOrveltOpac);
    o->addRow(u"蔚柘更新中心地址"_s, txtOrVeltWeb);
    v->addLayout(o);
    v->addStretch();
  }

  // --- 其它设置
  auto *o = new QWidget;
  chkCreateItemBookStatus = check(o, "chkCreateItemBookStatus", u"书刊状态"_s);
  chkCreateItemCarrier = check(o, "chkCreateItemCarrier", u"载体类型"_s);
  chkCreateItemGetMode = check(o, "chkCreateItemGetMode", u"获得方式"_s);
  chkCreateItemLocation = check(o, "chkCreateItemLocation", u"馆藏地"_s);
  chkCreateItemRemark = check(o, "chkCreateItemRemark", u"说明"_s);
  txtLimitDay = edit(o, "txtLimitDay");
  txtLimitDay->setMaximumWidth(60);
  txtAuthDiv = edit(o, "txtAuthDiv");
  txtAuthDiv->setMaximumWidth(60);
  txtUnicode = edit(o, "txtUnicode");
  cboCardPrinter = combo(o, "cboCardPrinter");
  cboBookMarkPrinter = combo(o, "cboBookMarkPrinter");
  chkSingleCard = check(o, "chkSingleCard", u"多张附加卡片时只打印第一张"_s);
  txtIEFav1 = edit(o, "txtIEFav1");
  txtIEFav2 = edit(o, "txtIEFav2");
  txtIEFav3 = edit(o, "txtIEFav3");
  txtCenterUser = edit(o, "txtCenterUser");
  txtCenterPassword = edit(o, "txtCenterPassword");
  txtCenterPassword->setEchoMode(QLineEdit::Password);
  lstChannel = new QListWidget(o);
  lstChannel->setObjectName(u"lstChannel"_s);
  cmdRefreshChannel =
      namedButton("cmdRefreshChannel", u"更新频道(&R)"_s, o, EnterKey::LeavesToDefault);
  {
    auto *v = new QVBoxLayout(o);
    auto *inherit = new QGroupBox(u"回溯复本继承"_s, o);
    auto *il = new QHBoxLayout(inherit);
    for (QCheckBox *b : {chkCreateItemBookStatus, chkCreateItemCarrier, chkCreateItemGetMode,
                         chkCreateItemLocation, chkCreateItemRemark})
      il->addWidget(b);
    il->addStretch();
    v->addWidget(inherit);
    v->addLayout(row({text(o, u"显示最近"_s), txtLimitDay, text(o, u"天的批次"_s)}));
    v->addLayout(row({text(o, u"作者号索书号序号、复分区分符"_s), txtAuthDiv}));
    auto *uni = new QHBoxLayout;
    uni->addWidget(text(o, u"更多的Unicode字符"_s));
    uni->addWidget(txtUnicode, 1);
    v->addLayout(uni);
    auto *pr = new QFormLayout;
    pr->addRow(u"卡片打印机"_s, cboCardPrinter);
    pr->addRow(u"书标打印机"_s, cboBookMarkPrinter);
    pr->addRow(chkSingleCard);
    pr->addRow(u"IE收藏地址1"_s, txtIEFav1);
    pr->addRow(u"IE收藏地址2"_s, txtIEFav2);
    pr->addRow(u"IE收藏地址3"_s, txtIEFav3);
    v->addLayout(pr);
    auto *center = new QGroupBox(u"书目更新"_s, o);
    auto *cl = new QFormLayout(center);
    cl->addRow(u"用户名"_s, txtCenterUser);
    cl->addRow(u"用户口令"_s, txtCenterPassword);
    v->addWidget(center);
    auto *ch = new QGroupBox(u"频道页面更新"_s, o);
    auto *chl = new QVBoxLayout(ch);
    lstChannel->setMinimumHeight(60);
    chl->addWidget(lstChannel);
    chl->addLayout(row({cmdRefreshChannel}));
    v->addWidget(ch);
    v->addStretch();
  }

  // --- 下架方式设置
  auto *w = new QWidget;
  optOffMarcOpac = check(w, "optOffMarcOpac", u"OPAC不显示(必选)"_s);
  optOffMarcBlankMarc = check(w, "optOffMarcBlankMarc", u"替换为空MARC"_s);
  chkOffPropStat = check(w, "chkOffPropStat", u"修改流通中复本的书刊状态为"_s);
  cboOffPropStat = combo(w, "cboOffPropStat");
  chkOffPropLoca = check(w, "chkOffPropLoca", u"修改馆藏地为"_s);
  cboOffPropLoca = combo(w, "cboOffPropLoca");
  chkOffPropISBN = check(w, "chkOffPropISBN", u"将ISBN号保留到复本的说明字段"_s);
  {
    auto *v = new QVBoxLayout(w);
    auto *mf = new QGroupBox(u"书刊下架MARC处理方式"_s, w);
    auto *ml = new QVBoxLayout(mf);
    ml->addWidget(optOffMarcOpac);
    ml->addWidget(optOffMarcBlankMarc);
    v->addWidget(mf);
    auto *cf = new QGroupBox(u"书刊下架复本处理方式"_s, w);
    auto *cl = new QVBoxLayout(cf);
    cl->addLayout(row({chkOffPropStat, cboOffPropStat}));
    cl->addLayout(row({chkOffPropLoca, cboOffPropLoca}));
    cl->addWidget(chkOffPropISBN);
    v->addWidget(cf);
    v->addStretch();
  }

  // The order of these calls fixes the tab numbers 0 to 4. The TabCatalogue and TabOther constants
  // and the range check in setOptionsTab count on it, so a page that is inserted or moved needs
  // those changed as well.
  sstOption->addTab(scrolled(z), u"Z39.50设置"_s);
  sstOption->addTab(scrolled(c), u"编目设置"_s);
  sstOption->addTab(scrolled(n), u"网络设置"_s);
  sstOption->addTab(scrolled(o), u"其它设置"_s);
  sstOption->addTab(scrolled(w), u"下架方式设置"_s);

  auto *v = new QVBoxLayout(this);
  v->addWidget(sstOption, 1);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdExit);
  v->addWidget(buttons);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  // activated fires only when the user picks a row, not when code sets the index. Filling the box
  // in Form_Load therefore does not write the setting back.
  connect(cboSubId_Rep, &QComboBox::activated, this, [this] { cboSubId_Rep_Click(); });
  // clicked, unlike toggled, is not sent by setChecked. Loading the box does not reach this
  // handler, which is why Form_Load calls subProxyBoxes itself.
  connect(chkUseProxy, &QCheckBox::clicked, this, [this] { chkUseProxy_Click(); });
  connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
  connect(cmdChangeFont, &QPushButton::clicked, this, [this] { cmdChangeFont_Click(); });
  connect(cmdDefaultFont, &QPushButton::clicked, this, [this] { cmdDefaultFont_Click(); });
  connect(cmdChangeCardFont, &QPushButton::clicked, this, [this] { cmdChangeCardFont_Click(); });
  connect(cmdDefaultCardFont, &QPushButton::clicked, this, [this] { cmdDefaultCardFont_Click(); });
  connect(cmdChangeListFont, &QPushButton::clicked, this, [this] { cmdChangeListFont_Click(); });
  connect(cmdDefaultListFont, &QPushButton::clicked, this, [this] { cmdDefaultListFont_Click(); });
  connect(picIDColor, &QPushButton::clicked, this, [this] { picIDColor_Click(); });
  // This choice is mandatory: a click that unchecks the box is undone at once. setChecked does not
  // emit clicked, so the handler cannot call itself again. The box is in no table and is not
  // saved.
  connect(optOffMarcOpac, &QCheckBox::clicked, this, [this] { optOffMarcOpac->setChecked(true); });
  connect(cmdRefreshChannel, &QPushButton::clicked, this, [this] { cmdRefreshChannel_Click(); });
  // The mask acts on key presses only. Text pasted with the mouse does not pass through it, so
  // cmdOK_Click still has to check that the box holds a whole number.
  orvelt::ui::installKeyFilter(txtSlidDelay, [](QLineEdit *box, int key) {
    return intMaskKeyPress(box, key, u"##"_s);
  });
  txtUnicode->installEventFilter(this);

  connect(trvAddress, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem *item, int) { trvAddress_NodeClick(item); });
  // The two library boxes can make up a favourite without any database being chosen, so a click on
  // either is enough to allow adding one. The button stays enabled when they are unchecked again;
  // cmdAddFavor_Click stops if nothing is selected.
  connect(chkMainLib, &QCheckBox::clicked, this, [this] { cmdAddFavor->setEnabled(true); });
  connect(chkAsordLib, &QCheckBox::clicked, this, [this] { cmdAddFavor->setEnabled(true); });
  connect(cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(cmdModify, &QPushButton::clicked, this, [this] { cmdModify_Click(); });
  connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
  connect(cmdAddFavor, &QPushButton::clicked, this, [this] { cmdAddFavor_Click(); });
  connect(cmdDelFavor, &QPushButton::clicked, this, [this] { subDeleteFavorite(); });
  connect(lstFavorite, &QListWidget::itemClicked, this, [this] { lstFavorite_Click(); });
  connect(lstFavorite, &QListWidget::itemDoubleClicked, this, [this] { lstFavorite_DblClick(); });
  lstFavorite->installEventFilter(this);
}

// Loads once, before the base class handles the show, so the dialog appears already filled and
// sized. The flag keeps a second show of the same instance from reading the settings again over
// what the user has typed.
void frmOption::showEvent(QShowEvent *event) {
  if (!m_loaded) Form_Load();
  QDialog::showEvent(event);
}

bool frmOption::eventFilter(QObject *watched, QEvent *event) {
  // Delete is swallowed whenever the list has rows, even with none selected, in which case
  // subDeleteFavorite simply returns. With an empty list the key goes on to the normal handling.
  if (watched == lstFavorite && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && lstFavorite->count() > 0) {
    subDeleteFavorite();
    return true;
  }
  // The selection is queued because this filter sees the event before the line edit does. Run
  // directly, it could be undone by the box's own handling of the focus change or of the mouse
  // press that caused it. The event itself is passed on.
  if (watched == txtUnicode && event->type() == QEvent::FocusIn)
    QMetaObject::invokeMethod(txtUnicode, &QLineEdit::selectAll, Qt::QueuedConnection);
  return QDialog::eventFilter(watched, event);
}

// --- Loading -------------------------------------------------------------------

void frmOption::Form_Load() {
  m_loaded = true;

  // The Z39.50 page first, as the rest of the dialog expects it prepared.
  m_remHost = m_remDb = -1;
  // Replaces five captions given in the constructor, among them those of cmdOK and cmdExit, so the
  // texts set there for these widgets are not the ones the user sees.
  subSetSiteCaptions();
  for (QPushButton *b : {cmdNew, cmdModify, cmdDel, cmdAddFavor, cmdDelFavor}) b->setEnabled(false);
  // The favourites must be in g_typSearchSet before subFillFavorites copies their names into the
  // list. The tree comes next, since the state of cmdNew below depends on how many sites it shows.
  intLoadZ3950Favor();
  subFillFavorites();
  intFillSiteTree();
  // A first site can be added only from an empty tree.
  cmdNew->setEnabled(trvAddress->topLevelItemCount() == 0);

  for (const FlagBox &f : kFlags)
    (this->*f.box)->setChecked(optionValue(QLatin1String(f.key)).toInt() == 1);
  for (const TextBox &t : kTexts)
    (this->*t.box)->setText(optionValue(QLatin1String(t.key)).toString());
  // A protected value this user's key cannot open shows empty; it is kept.
  m_lockedSecrets.clear();
  // Reads the stored form directly, because the text in the box cannot tell an empty password from
  // one that failed to open. Only keys that fail are remembered; cmdOK_Click uses the list to
  // avoid overwriting them with the empty text on screen.
  for (const char *key : {"CenterPassword", "ProxyUserPwd"}) {
    const QString stored = orvelt::getSetting(orvelt::settingsSection(), QLatin1String(key));
    bool ok = true;
    orvelt::unprotectSecret(stored, &ok);
    if (!ok) m_lockedSecrets << QLatin1String(key);
  }
  // toInt gives 0 for a missing or non-numeric value, so these three boxes always show a number,
  // and cmdOK_Click does not refuse an unset delay or day limit that the user never touched.
  txtSlidDelay->setText(QString::number(optionValue(u"SlidDelay"_s).toInt()));
  txtCalisDelay->setText(QString::number(optionValue(u"CALIS_delay"_s).toInt()));
  txtLimitDay->setText(QString::number(optionValue(u"LimitDay"_s).toInt()));
  txtOrVeltWeb->setText(opt::strOrVeltWeb());

  cboMarcFileSelType->clear();
  cboMarcFileSelType->addItems(opt::marcFileSelTypeNames());
  const int selType = optionValue(u"MarcFileSelType"_s).toInt();
  // Only 0 to 4 select a row. A stored 7, for example, shows an empty box, and cmdOK_Click then
  // writes the 7 back instead of replacing it with -1.
  cboMarcFileSelType->setCurrentIndex(selType >= 0 && selType <= 4 ? selType : -1);
  subColorBox(picIDColor, optionValue(u"IDColor"_s).toInt());

  subProxyBoxes();
  subFillChannels();

  // The installed printers are asked for once and shared by the three boxes. The stored name is
  // read from the store itself rather than through optionValue, and subSelectText leaves the box
  // blank when that printer is not installed.
  const QStringList printers = orvelt::ui::installedPrinters().names;
  const QList<QPair<QComboBox *, QString>> printerBoxes = {{cboCardPrinter, u"CardPrinter"_s},
                                                           {cboBookMarkPrinter, u"BookMarkPrinter"_s},
                                                           {cboReportPrinter, u"ReportPrinter"_s}};
  for (const auto &[box, key] : printerBoxes) {
    box->clear();
    box->addItems(printers);
    subSelectText(box, orvelt::getSetting(orvelt::settingsSection(), key));
  }

  cboSubId_Rep->clear();
  // The rows follow the order of subIdCodes, one character for each code, so that
  // cboSubId_Rep_Click can turn a row number back into its code. Sorting or filtering the box
  // would break that link.
  for (int code : opt::subIdCodes()) cboSubId_Rep->addItem(QString(QChar(char16_t(code))));
  cboSubId_Rep->setCurrentIndex(opt::intSubIdIndex(optionValue(u"BM_SUBID_REP"_s).toInt()));
  subShowFonts();
  subInitGridEditor12(txtUnicode);

  cboOffPropLoca->clear();
  for (int r = 0; r < g_arrUserLocation.lngRecordCount; ++r)
    cboOffPropLoca->addItem(g_arrUserLocation.text(1, r));
  // The first location is preselected so that ticking the check box alone already names a valid
  // one. The check box itself is on only when a location is stored. The box shows column 1 of the
  // location table, while column 0 is what cmdOK_Click saves.
  cboOffPropLoca->setCurrentIndex(cboOffPropLoca->count() > 0 ? 0 : -1);
  const QString loca = optionValue(u"BM_OffPropLoca"_s).toString();
  chkOffPropLoca->setChecked(!loca.isEmpty());
  if (!loca.isEmpty()) cboOffPropLoca->setCurrentIndex(intUserLocationIndex(loca));

  cboOffPropStat->clear();
  cboOffPropStat->addItems(opt::offPropStatNames());
  cboOffPropStat->setCurrentIndex(0);
  const QString stat = optionValue(u"BM_OffPropStat"_s).toString();
  chkOffPropStat->setChecked(!stat.isEmpty());
  if (!stat.isEmpty()) {
    const int i = opt::intOffPropStatIndex(stat);
    // A stored status that is not in the list falls back to the first row, so the box is not left
    // blank.
    cboOffPropStat->setCurrentIndex(i < 0 ? 0 : i);
  }
  optOffMarcOpac->setChecked(true);

  // Inside the screen, however small.
  if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    // Takes the preferred size, raises it to at least 560 by 420, then cuts it to the free screen
    // area less 16 by 40 pixels. With 1024 by 768 available, the limit is 1008 by 728. The cut
    // comes last, so on a very small screen it wins over the minimum. Centring follows, because it
    // needs the final size.
    const QSize room = s->availableGeometry().size() - QSize(16, 40);
    resize(sizeHint().expandedTo(QSize(560, 420)).boundedTo(room));
    setMaximumSize(s->availableGeometry().size());
  }
  subCenterForm(this);
}

void frmOption::subProxyBoxes() {
  const bool on = chkUseProxy->isChecked();
  // The colour is set along with the enabled state, so that boxes out of use are visibly grey. The
  // texts stay as they are: switching the proxy off and pressing OK still saves the address and
  // user name.
  for (QLineEdit *e : {txtProxyAddress, txtProxyPort, txtProxyUserName, txtProxyUserPwd}) {
    e->setEnabled(on);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, on ? QColor(Qt::white) : kGrey);
    p.setColor(QPalette::Disabled, QPalette::Base, on ? QColor(Qt::white) : kGrey);
    e->setPalette(p);
  }
}

// Call this after any change to a font key. It reads the keys afresh, writes the three
// descriptions and shows each label in a sample font.
void frmOption::subShowFonts() {
  lblFont->setText(opt::strFontLabel(optionValue(u"FontName"_s).toString(),
                                     optionValue(u"FontSize"_s)));
  lblCardFont->setText(opt::strFontLabel(optionValue(u"CARDFontName"_s).toString(),
                                         optionValue(u"CARDFontSize"_s)));
  lblListFont->setText(opt::strFontLabel(optionValue(u"ListFontName"_s).toString(),
                                         optionValue(u"ListFontSize"_s)));
  subSetEditFont(lblFont);
  subSetEditFont(lblCardFont);
  subSetListFont(lblListFont);
  // Only the family is taken over; the combo box keeps its own size. This has to come after
  // subSetEditFont, because it reads the font back from lblFont.
  QFont f = cboSubId_Rep->font();
  f.setFamily(lblFont->font().family());
  cboSubId_Rep->setFont(f);
}

void frmOption::subFillChannels() {
  lstChannel->clear();
  // The last entry of g_arrChannels is a blank terminator and is not shown: an array of 4 gives 3
  // rows. Row i is therefore entry i, which cmdOK_Click relies on when it reads the check marks
  // back.
  for (int i = 0; i + 1 < g_arrChannels.size(); ++i) {
    auto *item = new QListWidgetItem(g_arrChannels[i].strName, lstChannel);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(g_arrChannels[i].intFlag != 0 ? Qt::Checked : Qt::Unchecked);
  }
}

// --- Changes that apply at once -----------------------------------------------

void frmOption::cboSubId_Rep_Click() {
  const int i = cboSubId_Rep->currentIndex();
  if (i < 0) return;
  // The code goes both to the settings and to the global g_intSubIdRep, so the two must be changed
  // together. value() returns 0 instead of failing should the row lie beyond the list.
  const int code = opt::subIdCodes().value(i);
  settings().set(u"BM_SUBID_REP"_s, code);
  g_intSubIdRep = short(code);
}

void frmOption::chkUseProxy_Click() {
  subProxyBoxes();
}

void frmOption::cmdBrowse_Click() {
  orvelt::ui::FileDialogRequest r;
  r.filter = u"文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 (*.iso)|*.iso|任意文件 (*.*)|*.*"_s;
  r.fileName = txtMarcFilePath->text();
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, r);
  // An empty answer means no file was chosen, and the path already in the box stays.
  if (!a.fileName.isEmpty()) txtMarcFilePath->setText(a.fileName);
}

namespace {

// Runs the font dialog on the font of the keys; a choice becomes their
// program values.
bool chooseFont(QWidget *parent, const QString &name, const QString &size, const QString &bold) {
  orvelt::ui::FontDialogChoice start{optionValue(name).toString(),
                                     optionValue(size).toString().toDouble(),
                                     !bold.isEmpty() && optionValue(bold).toBool()};
  const auto chosen = orvelt::ui::runFontDialog(parent, start);
  if (!chosen || chosen->name.isEmpty() || chosen->size <= 0) return false;
  settings().set(name, chosen->name);
  settings().set(size, opt::strFontSize(chosen->size));
  if (!bold.isEmpty()) settings().set(bold, chosen->bold);
  return true;
}

}  // namespace

void frmOption::cmdChangeFont_Click() {
  if (!chooseFont(this, u"FontName"_s, u"FontSize"_s, u"FontBold"_s)) return;
  subShowFonts();
  subInitGridEditor12(txtUnicode);
  // Bold is applied last, to the font the box has after subInitGridEditor12. The other font
  // properties are taken from the box, so only the weight changes.
  QFont f = txtUnicode->font();
  f.setBold(optionValue(u"FontBold"_s).toBool());
  txtUnicode->setFont(f);
}

void frmOption::cmdDefaultFont_Click() {
  settings().set(u"FontName"_s, u"Fixedsys"_s);
  settings().set(u"FontSize"_s, u"12"_s);
  settings().set(u"FontBold"_s, false);
  subShowFonts();
  subInitGridEditor12(txtUnicode);
}

void frmOption::cmdChangeCardFont_Click() {
  if (chooseFont(this, u"CARDFontName"_s, u"CARDFontSize"_s, QString())) subShowFonts();
}

void frmOption::cmdDefaultCardFont_Click() {
  settings().set(u"CARDFontName"_s, u"宋体"_s);
  settings().set(u"CARDFontSize"_s, u"9"_s);
  subShowFonts();
}

void frmOption::cmdChangeListFont_Click() {
  if (chooseFont(this, u"ListFontName"_s, u"ListFontSize"_s, u"ListFontBold"_s)) subShowFonts();
}

void frmOption::cmdDefaultListFont_Click() {
  settings().set(u"ListFontName"_s, u"宋体"_s);
  settings().set(u"ListFontSize"_s, u"9"_s);
  settings().set(u"ListFontBold"_s, false);
  subShowFonts();
}

void frmOption::picIDColor_Click() {
  const auto chosen = orvelt::ui::runColorDialog(this, optionValue(u"IDColor"_s).toInt());
  if (!chosen) return;
  settings().set(u"IDColor"_s, *chosen);
  // The swatch is repainted here because subShowFonts does not cover it. The colour is already in
  // the settings at this point, and cmdOK_Click picks it up from there.
  subColorBox(picIDColor, *chosen);
}

// --- OK and Cancel -------------------------------------------------------------

void frmOption::cmdOK_Click() {
  // The whole numbers are refused, naming their box, rather than guessed.
  const auto slid = opt::wholeNumber16(txtSlidDelay->text());
  if (!slid) {
    intShowMsg(u"E自动浏览延迟时间须为整数。"_s);
    sstOption->setCurrentIndex(TabCatalogue);
    txtSlidDelay->setFocus();
    return;
  }
  const auto limit = opt::wholeNumber16(txtLimitDay->text());
  if (!limit) {
    intShowMsg(u"E显示最近天数须为-32768至32767之间的整数。"_s);
    sstOption->setCurrentIndex(TabOther);
    txtLimitDay->setFocus();
    return;
  }

  opt::OptionsSave save;
  auto &v = save.values;
  // Each flag is saved, checked or not, as 1 or 0. Whether it goes in as text or as a number
  // depends on the definition of its key, as textFlag reports.
  for (const FlagBox &f : kFlags) {
    const QString key = QLatin1String(f.key);
    const int on = (this->*f.box)->isChecked() ? 1 : 0;
    v.insert(key, textFlag(key) ? QVariant(QString::number(on)) : QVariant(on));
  }
  for (const TextBox &t : kTexts) {
    const QString key = QLatin1String(t.key);
    QLineEdit *box = this->*t.box;
    switch (t.take) {
      case Take::AsShown:
        v.insert(key, box->text());
        break;
      case Take::Trimmed:
        v.insert(key, box->text().trimmed());
        break;
      case Take::Favorite:
        // The adjusted address is put back into the box before it is saved. If a later stage fails
        // and the dialog stays open, the user sees exactly the text that was gathered.
        box->setText(opt::strBrowserFavorite(key, box->text()));
        v.insert(key, box->text());
        break;
    }
  }
  // The loop above has already put the empty box of an unreadable password into the values. Taking
  // the key out again keeps the stored secret from being replaced by nothing. If the user has
  // typed a new password, the box is not empty, and the new one is saved.
  for (const QString &key : m_lockedSecrets) {
    const TextBox *t = nullptr;
    for (const TextBox &x : kTexts)
      if (key == QLatin1String(x.key)) t = &x;
    if (t && (this->*(t->box))->text().isEmpty()) v.remove(key);
  }
  v.insert(u"SlidDelay"_s, *slid);
  v.insert(u"LimitDay"_s, *limit);
  v.insert(u"CALIS_delay"_s, opt::intCalisDelay(txtCalisDelay->text()));
  v.insert(u"MarcFileSelType"_s, cboMarcFileSelType->currentIndex() >= 0
                                     ? QVariant(cboMarcFileSelType->currentIndex())
                                     : optionValue(u"MarcFileSelType"_s));
  // These keys have no editable box of their own to read. Their current program values, including
  // what the font, colour and subfield handlers have set, join the save here; without this step
  // those choices would not be part of it.
  for (const char *key : {"FontName", "FontSize", "FontBold", "ListFontName", "ListFontSize",
                          "ListFontBold", "CARDFontName", "CARDFontSize", "BM_SUBID_REP",
                          "IDColor", "ProxyAuth"})
    v.insert(QLatin1String(key), optionValue(QLatin1String(key)));
  // The proxy mode is worked out from the check box together with the previous mode, so the old
  // value has to be passed along.
  v.insert(u"ProxyMode"_s, opt::strProxyMode(chkUseProxy->isChecked() ? 1 : 0,
                                             optionValue(u"ProxyMode"_s).toString()));
  const int loca = cboOffPropLoca->currentIndex();
  // A location counts as chosen only if the check box is on and the row lies inside the location
  // table. The row is tested again for the second argument, because arguments are evaluated
  // whatever the first one says, and -1 is not a valid row.
  v.insert(u"BM_OffPropLoca"_s,
           opt::strOffPropLoca(chkOffPropLoca->isChecked() && loca >= 0 &&
                                   loca < g_arrUserLocation.lngRecordCount,
                               loca >= 0 ? g_arrUserLocation.text(0, loca) : QString()));
  v.insert(u"BM_OffPropStat"_s,
           opt::strOffPropStat(chkOffPropStat->isChecked(), cboOffPropStat->currentIndex()));
  const QList<QPair<QComboBox *, QString>> printerBoxes = {{cboCardPrinter, u"CardPrinter"_s},
                                                           {cboBookMarkPrinter, u"BookMarkPrinter"_s},
                                                           {cboReportPrinter, u"ReportPrinter"_s}};
  // A box without a selection adds no entry, so a printer that is merely missing today is not
  // passed on as an empty name.
  for (const auto &[box, key] : printerBoxes)
    if (box->currentIndex() >= 0) save.printers.insert(key, box->currentText());

  // An empty result means success; otherwise it is the message to show. The channel file and the
  // update address are not touched after a failure.
  const QString failed = opt::strSaveOptions(save);
  if (!failed.isEmpty()) {
    intShowMsg(failed);
    return;
  }

  // Copies the check marks into the shared table and collects the same entries for the file. The
  // blank terminator is left out of the file list but stays in g_arrChannels. If the write fails,
  // the options above have already been saved, and pressing OK again repeats both steps.
  QVector<typChannel> channels;
  for (int i = 0; i + 1 < g_arrChannels.size() && i < lstChannel->count(); ++i) {
    g_arrChannels[i].intFlag = lstChannel->item(i)->checkState() == Qt::Checked ? 1 : 0;
    channels << g_arrChannels[i];
  }
  if (!blnWriteChannelList(channels)) {
    intShowMsg(u"E无法写入文件："_s + strChannelListPath());
    return;
  }

  intLoadZ3950Favor();
  // The update address has its own getter and setter instead of a row in kTexts, so it is stored
  // here, after the other stages have succeeded.
  opt::setOrVeltWeb(txtOrVeltWeb->text().trimmed());
  accept();
}

void frmOption::cmdExit_Click() {
  // Does not undo anything: fonts, the colour and the subfield mark chosen meanwhile remain in the
  // program settings, and site and favourite edits have already gone through their writers.
  reject();
}

// --- News channels --------------------------------------------------------------

void frmOption::cmdRefreshChannel_Click() {
  const orvelt::FetchResult r = orvelt::fetchPage(opt::strChannelPageAddress());
  // A failed or empty fetch ends silently and keeps the present list.
  if (!r.ok || r.text.isEmpty()) return;
  const QVector<typChannel> channels = opt::cutChannelPage(r.text);
  // The file first: a list that the file does not hold would be lost at
  // the next start-up without anyone knowing.
  if (!blnWriteChannelList(channels)) {
    intShowMsg(u"E无法写入文件："_s + strChannelListPath());
    return;
  }
  g_arrChannels = channels;
  // The parsed list has no terminator, so one is added. Without it subFillChannels and
  // cmdOK_Click, which both stop one short of the end, would lose the last real channel. The
  // refill builds the check marks from the new entries, so marks not yet confirmed with OK are
  // replaced.
  g_arrChannels << typChannel{};
  subFillChannels();
}

// --- The Z39.50 page ------------------------------------------------------------

void frmOption::subSetSiteCaptions() {
  chkMainLib->setText(u"本地"_s);
  chkAsordLib->setText(u"套录"_s);
  lblZ3950->setText(u"Z3950"_s);
  cmdOK->setText(u"确定(&O)"_s);
  cmdExit->setText(u"退出(&X)"_s);
}

int frmOption::intFillSiteTree() {
  trvAddress->intFillTargetTree();
  return 0;
}

void frmOption::subFillFavorites() {
  lstFavorite->clear();
  lstFavorite->addItems(favoriteNames());
}

// Favourites are shown in three places: this list, the buttons of the main window and, if it is
// loaded, the conditions window. Call this after each successful change so that all of them keep
// the same order and numbering as g_typSearchSet.
void frmOption::subAfterFavoritesChanged() {
  subFillFavorites();
  orvelt::ui::mainWindowServices().setSearchSetButtons(favoriteNames());
  if (frmZ39AutoCond *c = openAutoCond()) {
    c->lstFavorite->clear();
    c->lstFavorite->addItems(favoriteNames());
  }
}

void frmOption::subAfterSitesChanged() {
  if (frmZ39AutoCond *c = openAutoCond()) c->subRefillTargets();
}

void frmOption::subSetSiteButtons(bool on) {
  for (QPushButton *b : {cmdNew, cmdModify, cmdDel}) b->setEnabled(on);
}

// To be called once the tree has been refilled, since the count decides whether cmdNew may offer a
// first site. -1 in both fields means no node is chosen.
void frmOption::subForgetNode() {
  m_remHost = m_remDb = -1;
  subSetSiteButtons(false);
  cmdNew->setEnabled(trvAddress->topLevelItemCount() == 0);
}

void frmOption::trvAddress_NodeClick(QTreeWidgetItem *node) {
  if (!node) return;
  // These two fields tell the button handlers what to act on: host 2 with database -1 is the site
  // itself, host 2 with database 0 is its first database. They are indexes into g_typZ39Host and
  // go stale when entries are removed, which is why cmdDel_Click forgets them.
  m_remHost = Z39TargetTree::intNodeHost(node);
  m_remDb = Z39TargetTree::blnIsDatabase(node) ? Z39TargetTree::intNodeDb(node) : -1;
  // The tree has switched a database's choice already.
  if (Z39TargetTree::blnIsDatabase(node) &&
      Z39TargetTree::intNodeImage(node) == Z39TargetTree::ImageDbOn)
    cmdAddFavor->setEnabled(true);
  subSetSiteButtons(true);
  cmdDelFavor->setEnabled(false);
}

namespace {

// Refills the tree with the same databases chosen (their indexes hold: new
// sites and databases come at the end).
void refillKeepingChoice(Z39TargetTree *tree) {
  // The choice must be read before the refill, because filling the tree replaces its nodes. A
  // database whose node is not found afterwards is dropped from the choice. This is not usable
  // after a deletion, where later indexes move.
  const QVector<z39::ChosenDb> chosen = tree->chosenDatabases();
  tree->intFillTargetTree();
  for (const z39::ChosenDb &c : chosen)
    if (QTreeWidgetItem *n = tree->databaseNode(c.host, c.db)) tree->subSetChosen(n, true);
}

}  // namespace

void frmOption::cmdNew_Click() {
  // There are three cases: an empty tree with nothing chosen adds a first site, a chosen site adds
  // another site, and a chosen database adds a database to the same host. With sites present but
  // none chosen there is nothing to go by, so it returns.
  const bool firstSite = m_remHost < 0 && trvAddress->topLevelItemCount() == 0;
  if (m_remHost < 0 && !firstSite) return;
  if (firstSite || m_remDb < 0) {
    // The dialogs edit the table in place: the new site stands at its end
    // while they are open and leaves it again, to come back through the
    // writer.
    const short h = short(g_typZ39Host.size());
    g_typZ39Host << typZ39Host{};
    // With 3 sites in the table, the new one is edited as index 3. A site needs at least one
    // database, so the second dialog follows for database 0, and cancelling either one abandons
    // the whole site.
    bool ok = orvelt::remote::blnShowZ3950Host(h, this);
    if (ok) {
      g_typZ39Host[h].arrDb << typZ39Db{};
      g_typZ39Host[h].intDbLast = 0;
      ok = orvelt::remote::blnShowZ3950Database(h, 0, this);
    }
    const typZ39Host site = g_typZ39Host[h];
    // The entry is copied and then removed in every case, cancelled or not, so the table is back
    // at its former length before intAddSite is asked to add the site. Any result but 0 means it
    // was not added, and the views are left alone.
    g_typZ39Host.remove(h);
    if (!ok || z39::intAddSite(site) != 0) return;
  } else {
    const int h = m_remHost;
    if (h >= g_typZ39Host.size()) return;
    const short d = short(g_typZ39Host[h].arrDb.size());
    // The same pattern one level down: the new database stands at the end of the host's list
    // during the dialog, is copied out, removed, and then handed to intAddDatabase.
    g_typZ39Host[h].arrDb << typZ39Db{};
    const bool ok = orvelt::remote::blnShowZ3950Database(short(h), d, this);
    const typZ39Db db = g_typZ39Host[h].arrDb[d];
    g_typZ39Host[h].arrDb.remove(d);
    if (!ok || z39::intAddDatabase(h, db) != 0) return;
  }
  refillKeepingChoice(trvAddress);
  subAfterSitesChanged();
  // No node has been chosen in this case, and the tree is no longer empty, so another click would
  // do nothing until the user selects a node.
  if (firstSite) cmdNew->setEnabled(false);
}

void frmOption::cmdModify_Click() {
  const int h = m_remHost;
  if (h < 0 || h >= g_typZ39Host.size()) return;
  if (m_remDb < 0) {
    // The result is not used, so the warning informs the user but does not stop the edit.
    z39::blnWarnFavorBeforeEdit(h);
    const QString old = g_typZ39Host[h].strHostName;
    if (!orvelt::remote::blnShowZ3950Host(short(h), this)) return;
    const QString name = g_typZ39Host[h].strHostName;
    // The dialog has changed the table in place. The old name goes back first, so that the new one
    // enters the table through intModifySite. The database branch below does the same with the
    // whole record.
    g_typZ39Host[h].strHostName = old;
    if (z39::intModifySite(h, name) != 0) return;
  } else {
    if (m_remDb >= g_typZ39Host[h].arrDb.size()) return;
    z39::blnWarnFavorBeforeEdit(h, m_remDb);
    const typZ39Db old = g_typZ39Host[h].arrDb[m_remDb];
    if (!orvelt::remote::blnShowZ3950Database(short(h), short(m_remDb), this)) return;
    const typZ39Db values = g_typZ39Host[h].arrDb[m_remDb];
    g_typZ39Host[h].arrDb[m_remDb] = old;
    if (z39::intModifyDatabase(h, m_remDb, values) != 0) return;
  }
  refillKeepingChoice(trvAddress);
  subAfterSitesChanged();
}

void frmOption::cmdDel_Click() {
  if (m_remHost < 0) return;
  const int r = m_remDb < 0 ? z39::intDeleteSite(m_remHost)
                            : z39::intDeleteDatabase(m_remHost, m_remDb);
  if (r != 0) return;
  // The tree is refilled without keeping the choice, because entries after the deleted one move
  // down: once site 1 is gone, the former site 2 is site 1. The remembered node is dropped for the
  // same reason.
  intFillSiteTree();
  subForgetNode();
  subAfterSitesChanged();
}

void frmOption::cmdAddFavor_Click() {
  const QString typed = orvelt::aids::inputBox(this, QString(), u"请输入名字"_s);
  QString name = typed;
  // Equals signs are taken out of the name, so "A=B" becomes "AB", and a name made up only of them
  // counts as empty and is refused along with a cancelled box.
  name.remove(u'=');
  if (name.isEmpty()) return;
  const QString items = z39::strFavorItems(chkMainLib->isChecked(), chkAsordLib->isChecked(),
                                           trvAddress->chosenNames());
  // Nothing is added when neither library box is checked and no database is chosen, since the
  // favourite would have no place to search.
  if (items.isEmpty()) return;
  if (z39::intAddFavor(name, items) != 0) return;
  subAfterFavoritesChanged();
}

void frmOption::lstFavorite_Click() {
  const int row = lstFavorite->currentRow();
  if (row < 0) return;
  cmdAddFavor->setEnabled(true);
  cmdDelFavor->setEnabled(true);
  subSetSiteButtons(false);
  // Both boxes are cleared before the range check, so a row without a matching entry does not keep
  // the marks of the previous favourite.
  chkMainLib->setChecked(false);
  chkAsordLib->setChecked(false);
  if (row + 1 >= g_typSearchSet.size()) return;
  const QString items = g_typSearchSet[row + 1].strSetItems;
  const QStringList parts = items.split(u',');
  // The item list is separated by commas, with "$$$" standing for the first library box and "###"
  // for the second. A list of "$$$,X" checks the first, clears the second and leaves X for the
  // tree to match.
  chkMainLib->setChecked(parts.contains(u"$$$"_s));
  chkAsordLib->setChecked(parts.contains(u"###"_s));
  trvAddress->subApplyItems(items);
}

void frmOption::lstFavorite_DblClick() {
  const int row = lstFavorite->currentRow();
  if (row < 0) return;
  // The search is not started from here: the number is stored, the dialog closes as if cancelled,
  // so the pages are not saved, and openOptions opens the search window afterwards.
  m_searchToOpen = row + 1;
  reject();
}

void frmOption::subDeleteFavorite() {
  const int row = lstFavorite->currentRow();
  if (row < 0) return;
  if (z39::intDeleteFavor(row + 1) != 0) return;
  subAfterFavoritesChanged();
  // The refill leaves no favourite selected, so the button is disabled until the user clicks a row
  // again.
  cmdDelFavor->setEnabled(false);
}

void frmOption::subStartTempSearch() {
  const QVector<z39::ChosenDb> chosen = trvAddress->chosenDatabases();
  // A temporary search needs at least one source, either a library box or a database; otherwise
  // the dialog stays open.
  if (!chkMainLib->isChecked() && !chkAsordLib->isChecked() && chosen.isEmpty()) return;
  z39::subFillImmediateSet(chkMainLib->isChecked(), chkAsordLib->isChecked(), chosen);
  // Slot 0 is reserved for this unsaved search, so no favourite is overwritten. The name is set
  // after the slot has been filled, and the number 0 reaches the search window in the same way as
  // that of a double-clicked favourite.
  g_typSearchSet[0].strSetName = u"临时设定检索条件"_s;
  m_searchToOpen = 0;
  reject();
}

// --- Openers --------------------------------------------------------------------

namespace orvelt::options {

namespace {
int s_tab = frmOption::TabCatalogue;
}

int intOptionsTab() {
  return s_tab;
}

void setOptionsTab(int tab) {
  // Numbers outside the five tabs are ignored, and the last valid one stays in force.
  if (tab >= 0 && tab <= 4) s_tab = tab;
}

void openOptions(QWidget *parent) {
  int search = -1;
  {
    // The inner block destroys the options dialog before the search window opens, so the two modal
    // windows are not stacked. The number has to be read while the dialog still exists.
    frmOption d(parent);
    d.sstOption->setCurrentIndex(s_tab);
    d.exec();
    search = d.searchToOpen();
  }
  // A negative number means that no search was asked for; 0 is valid and stands for the temporary
  // search.
  if (search < 0) return;
  frmCommonSearchBox *box = orvelt::search::commonSearchBox();
  box->m_CommonSearchID = search;
  box->exec();
}

void openInheritOptions(QWidget *parent) {
  setOptionsTab(frmOption::TabOther);
  openOptions(parent);
  // The tab number outlives the dialog, so it is set back once openOptions returns; otherwise the
  // next plain opening would start on the inheritance page. It goes back to the catalogue tab, not
  // to whatever was set before.
  setOptionsTab(frmOption::TabCatalogue);
}

}  // namespace orvelt::options
