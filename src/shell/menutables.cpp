/*
 * Holds the main window's menu items, command keys, toolbar buttons and start-up tooltips as
 * constant tables and answers lookups over them. The tables are joined by key strings alone: a
 * menu row names its parent through its band, and command rows tie a key to a procedure name, so a
 * renamed key must change in each table that carries it. Callers get references or pointers into
 * the tables, or lists worked out anew on each call. Module rows are the one part read from the
 * settings, and they are checked against the fixed keys. The tables are filled during static
 * initialisation, so another file's static initialisers must not rely on them.
 */
#include "shell/menutables.h"

#include "platform/settings.h"

namespace orvelt::shell {

namespace {

// Short names keep each table row narrow. C is also used for rows that open a popup or submenu,
// such as mnuFile, so this kind alone does not tell whether an item runs something.
constexpr MenuKind C = MenuKind::Command;
constexpr MenuKind S = MenuKind::Separator;
// A check item's initial mark comes from the last field of its row: mnuViewToolbar starts checked,
// mnuFileCreateItem does not.
constexpr MenuKind K = MenuKind::Check;
// Ctrl and Alt are bits of shortcutMask, so a combination would be their sum, for example 6 for
// Ctrl+Alt. No row uses Shift, whose bit is 1, hence there is no name for it here.
constexpr int Ctrl = 2;
constexpr int Alt = 4;
// Not the same as nullptr in the tip field: nullptr falls back to the caption, while E gives a tip
// that is really empty. Separators and rows that open a popup use E.
const char *const E = "";  // empty tip text

// Row order matters, since a band shows its items in the order they stand here. A child's band
// must repeat its opener's key exactly: mnuMarcBrowseSaveAll has the band mnuMarcBrowseSaveFile,
// which is itself a row in the band mnuMarcBrowse. Rows with the band "" belong to no menu but are
// still found by key. The tip of mnuFileExit is spelled out because its caption carries the "(&X)"
// access key.
const std::vector<MenuDef> kMenu = {
    // 文件
    {"mnuFile", "文件(&F)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuFileNewTemplate", "模板参数", "NewTemplate", 78, Ctrl, C, "mnuFile", nullptr, false},
    {"mnuFileDuplicate", "当前复制新建", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileSeparator1", "", "", 0, 0, S, "mnuFile", E, false},
    {"mnuFileSpecBrowse", "固定文件浏览", "OpenMarcFile", 79, Ctrl, C, "mnuFile", nullptr, false},
    {"mnuFileMarcCamera", "复制当前MARC", "MarcCamera", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuMarcEditPasteMarc", "覆盖粘贴MARC", "MarcPaste", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuMarcEditPasteHtmlMarc", "蔚柘、LOC网页MARC粘贴", "HtmlPaste", 0, 0, C, "mnuFile", nullptr,
     false},
    {"mnuFileSeparator2", "", "", 0, 0, S, "mnuFile", E, false},
    {"mnuFileMarcSearch", "检索MARC", "SearchAgain", 70, Ctrl, C, "mnuFile", nullptr, false},
    {"mnuFileMarcAUSearch", "检索规范MARC", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuOpenMarcFile", "打开外部MARC文件", "OpenFile", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuPaper", "vu学位论文检索", "Paper", 80, Alt, C, "mnuFile", nullptr, false},
    {"mnuUTF8MarcTrans", "UTF8编码MARC文件转换为UTF16编码", "UTF8MarcTrans", 0, 0, C, "mnuFile",
     nullptr, false},
    {"mnuFileSeparator3", "", "", 0, 0, S, "mnuFile", E, false},
    {"mnuFileTransferDoc", "交接批次", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileMoveBatch", "回溯批次", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileCleanTransferDoc", "整理交接单", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileWorkSpace", "MARC工作区", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuViewArray", "卡片书标打印序列", "ViewArray", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileSeparator4", "", "", 0, 0, S, "mnuFile", E, false},
    {"mnuFileClassMan", "分类号种次号管理", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileClassIO", "种次最大号表导入导出", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFilePress", "出版社代码管理", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuSubjectMan", "主题词管理", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuCheckAuto", "批量验收", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuMissingProp", "财产号缺号查询", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuAttachmentList", "附件查询", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileCreateItem", "回溯状态", "", 0, 0, K, "mnuFile", nullptr, false},
    {"mnuFileSeparator5", "", "", 0, 0, S, "mnuFile", E, false},
    {"mnuFileMarcTrans", "套录MARC数据转入", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileAsordIn", "套录数据转入", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuMarcOut", "书目数据导出", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileSeparator6", "", "", 0, 0, S, "mnuFile", E, false},
    {"mnuLogin", "系统登录", "", 0, 0, C, "mnuFile", nullptr, false},
    {"mnuFileExit", "退出(&X)", "", 0, 0, C, "mnuFile", "退出", false},
    // MARC窗口
    {"mnuMarcBrowse", "MARC窗口(&M)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuMarcBrowseSearchAgain", "MARC重新检索", "SearchAgain", 82, Ctrl, C, "mnuMarcBrowse",
     nullptr, false},
    {"mnuMarcBrowseFindSame", "当前MARC查重", "FindSame", 0, 0, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditFindAsord", "MARC套录检索", "FindAsord", 89, Ctrl, C, "mnuMarcBrowse", nullptr,
     false},
    {"mnuMarcBrowseSeparator1", "", "", 0, 0, S, "mnuMarcBrowse", E, false},
    {"mnuMarcBrowseShowCard", "显示当前MARC卡片", "", 0, 0, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcBrowsePrintBookMark", "打印当前MARC书标[需打开业务窗口]", "", 0, 0, C, "mnuMarcBrowse",
     nullptr, false},
    {"mnuMarcBrowseAddFile", "把当前的MARC添加到文件中", "", 0, 0, C, "mnuMarcBrowse", nullptr,
     false},
    {"mnuMarcSaveToFile", "保存当前MARC到文件中", "", 0, 0, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditSaveTemplate", "保存成模板文件", "", 0, 0, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcBrowsePrintBookMarks", "批打印当前MARC书标", "", 0, 0, C, "mnuMarcBrowse", E, false},
    {"mnuMarcBrowsePrintBookMarksAll", "打印全部", "", 0, 0, C, "mnuMarcBrowsePrintBookMarks",
     nullptr, false},
    {"mnuMarcBrowsePrintBookMarksSelect", "打印选择", "", 0, 0, C, "mnuMarcBrowsePrintBookMarks",
     nullptr, false},
    {"mnuMarcBrowsePrintCards", "批打印当前MARC卡片", "", 0, 0, C, "mnuMarcBrowse", E, false},
    {"mnuMarcBrowsePrintCardsAll", "打印全部", "", 0, 0, C, "mnuMarcBrowsePrintCards", nullptr,
     false},
    {"mnuMarcBrowsePrintCardsSel", "打印选择", "", 0, 0, C, "mnuMarcBrowsePrintCards", nullptr,
     false},
    {"mnuMarcBrowseSaveFile", "保存MARC数据", "", 0, 0, C, "mnuMarcBrowse", E, false},
    {"mnuMarcBrowseSaveAll", "保存全部", "", 0, 0, C, "mnuMarcBrowseSaveFile", nullptr, false},
    {"mnuMarcBrowseSaveSel", "保存选择", "", 0, 0, C, "mnuMarcBrowseSaveFile", nullptr, false},
    {"mnuMarcBrowseSaveISBN", "保存ISBN", "", 0, 0, C, "mnuMarcBrowse", E, false},
    {"mnuMarcBrowseSaveISBNAll", "保存全部", "", 0, 0, C, "mnuMarcBrowseSaveISBN", nullptr, false},
    {"mnuMarcBrowseSaveISBNSel", "保存选择", "", 0, 0, C, "mnuMarcBrowseSaveISBN", nullptr, false},
    {"mnuMarcBrowseAddWorkSpace", "添加到工作区", "", 0, 0, C, "mnuMarcBrowse", E, false},
    {"mnuMarcBrowseAddWorkSpaceAll", "添加全部", "", 0, 0, C, "mnuMarcBrowseAddWorkSpace", nullptr,
     false},
    {"mnuMarcBrowseAddWorkSpaceSel", "添加选择", "", 0, 0, C, "mnuMarcBrowseAddWorkSpace", nullptr,
     false},
    {"mnuMarcBrowseAddWorkSpaceOne", "添加当前MARC到工作区", "", 0, 0, C, "mnuMarcBrowse", nullptr,
     false},
    {"mnuMarcEditWorkList", "打印工作单", "Print", 0, 0, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditGotoField", "定位到字段", "", 71, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditSelField", "选择字段", "", 84, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditInsertField", "插入一个字段", "InsertField", 73, Ctrl, C, "mnuMarcBrowse", nullptr,
     false},
    {"mnuMarcEditDeleteField", "删除选中字段", "DeleteField", 68, Ctrl, C, "mnuMarcBrowse", nullptr,
     false},
    {"mnuMarcEditSortField", "字段排序", "Sort", 83, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcBrowseSeparator2", "", "", 0, 0, S, "mnuMarcBrowse", E, false},
    {"mnuMarcEditCheckMarc", "检测MARC", "Check", 77, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditCrit", "规范控制", "", 0, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcBrowseSeparator3", "", "", 0, 0, S, "mnuMarcBrowse", E, false},
    {"mnuMarcEditSave", "保存MARC", "Save", 87, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditAuditSave", "审校保存", "Audit", 65, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditProject", "业务窗口", "Project", 80, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditHome", "第一条", "Home", 36, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditPrevious", "上一条", "Previous", 37, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditNext", "下一条", "Next", 39, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditEnd", "最后一条", "End", 35, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditExitEdit", "退出编辑状态", "ExitEdit", 27, 0, C, "mnuMarcBrowse", nullptr, false},
    {"mnuMarcEditEdit", "编辑该条MARC", "Edit", 69, Ctrl, C, "mnuMarcBrowse", nullptr, false},
    // 网络功能
    {"mnuInternet", "网络功能(&N)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuInternetStartZ3950", "启动Z39.50", "Z3950Start", 0, 0, C, "mnuInternet", nullptr, false},
    {"mnuInternetStartBrowse", "启动Internet浏览器", "InternetBrowser", 0, 0, C, "mnuInternet",
     nullptr, false},
    {"mnuInternetSeparator1", "", "", 0, 0, S, "mnuInternet", E, false},
    {"mnuInternetDelUpload", "删除上载不成功记录", "Delete", 0, 0, C, "mnuInternet", nullptr,
     false},
    {"mnuInternetReUpload", "提取上载不成功记录", "", 0, 0, C, "mnuInternet", nullptr, false},
    // 统计
    {"mnuStat", "统计(&S)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuMarcIndate", "文献资源入藏明细", "", 0, 0, C, "mnuStat", nullptr, false},
    {"mnuStatJob", "工作量统计", "", 0, 0, C, "mnuStat", nullptr, false},
    {"mnuLogStat", "日志统计", "", 0, 0, C, "mnuStat", nullptr, false},
    {"mnuLogSearch", "日志查询", "", 0, 0, C, "mnuStat", nullptr, false},
    // 编辑
    {"mnuEdit", "编辑(&E)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuEditUndo", "撤消", "Undo", 0, 0, C, "mnuEdit", nullptr, false},
    {"mnuEditSeparator1", "", "", 0, 0, S, "mnuEdit", E, false},
    {"mnuEditCut", "字段剪切", "Cut", 0, 0, C, "mnuEdit", nullptr, false},
    {"mnuEditCopy", "字段复制", "Copy", 0, 0, C, "mnuEdit", nullptr, false},
    {"mnuEditPaste", "字段粘贴", "Paste", 0, 0, C, "mnuEdit", nullptr, false},
    {"mnuSelectAll", "字段全选", "", 0, 0, C, "mnuEdit", nullptr, false},
    {"mnuDeselectAll", "取消全选", "", 0, 0, C, "mnuEdit", nullptr, false},
    {"mnuEditSeparator2", "", "", 0, 0, S, "mnuEdit", E, false},
    {"mnuEditShortWord", "编辑片语", "ShortWord", 0, 0, C, "mnuEdit", nullptr, false},
    // 系统选项
    {"mnuOption", "系统选项(&O)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuViewOptions", "系统设置", "Option", 0, 0, C, "mnuOption", nullptr, false},
    {"mnuZ39AutoCond", "Z39.50关联设置", "", 0, 0, C, "mnuOption", nullptr, false},
    {"mnuMARCFieldSet", "MARC字段规则设置", "FieldSet", 0, 0, C, "mnuOption", nullptr, false},
    {"mnuSMFieldSet", "简单编目字段设置", "", 0, 0, C, "mnuOption", nullptr, false},
    {"mnuLocationSort", "业务馆藏地选择", "", 0, 0, C, "mnuOption", nullptr, false},
    {"mnuViewBookMark", "按种选择打印书标", "", 0, 0, K, "mnuOption", nullptr, true},
    // 工具
    {"mnuTool", "工具(&T)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuFindText", "查找表格文本(&F)", "", 0, 0, C, "mnuTool", E, false},
    {"mnuToolSeparator1", "", "", 0, 0, S, "mnuTool", E, false},
    {"mnuToolTheme", "界面主题(&T)", "", 0, 0, C, "mnuTool", E, false},
    {"mnuToolAddins", "插件管理(&E)", "", 0, 0, C, "mnuTool", E, false},
    {"mnuToolSeparator2", "", "", 0, 0, S, "mnuTool", E, false},
    {"mnuToolNews", "消息管理中心(&N)", "", 0, 0, C, "mnuTool", E, false},
    {"mnuToolFeedback", "信息反馈(&F)", "", 0, 0, C, "", E, false},
    {"mnuToolSeparator3", "", "", 0, 0, S, "", E, false},
    {"mnuToolUpgrade", "在线智能升级(&U)", "", 0, 0, C, "", E, false},
    // 窗口
    {"mnuView", "窗口(&W)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuViewToolbar", "工具栏", "", 0, 0, K, "mnuView", nullptr, true},
    {"mnuViewStatusBar", "状态栏", "", 0, 0, K, "mnuView", nullptr, true},
    {"mnuViewSeparator1", "", "", 0, 0, S, "mnuView", E, false},
    {"mnuWindowCascade", "层叠", "", 0, 0, C, "mnuView", nullptr, false},
    {"mnuWindowTileHorizontal", "横向平铺", "", 0, 0, C, "mnuView", nullptr, false},
    {"mnuWindowTileVertical", "纵向平铺", "", 0, 0, C, "mnuView", nullptr, false},
    {"mnuWindowArrangeIcons", "排列图标", "", 0, 0, C, "mnuView", nullptr, false},
    // 帮助
    {"mnuHelp", "帮助(&H)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuBMNew", "最新更新", "", 0, 0, C, "mnuHelp", E, false},
    {"mnuHelpSeparator1", "", "", 0, 0, S, "mnuHelp", E, false},
    {"mnuHelpAbout", "关于(&A)", "", 0, 0, C, "mnuHelp", E, false},
    // 蔚柘在线
    {"mnuOnline", "蔚柘在线(&I)", "", 0, 0, C, "MenuMain", E, false},
    {"mnuOnlineEnter", "蔚柘在线", "", 0, 0, C, "mnuOnline", nullptr, false},
    {"mnuOnlineWeb", "蔚柘主页", "", 0, 0, C, "mnuOnline", nullptr, false},
    {"mnuOnlineCloud", "蔚柘云平台", "", 0, 0, C, "mnuOnline", nullptr, false},
    // 模块切换: its items come from the module list
    {"mnuJump", "模块切换(&J)", "", 0, 0, C, "MenuMain", E, false},
};

// The procedure field is a name held as text, so the compiler does not notice when a main-window
// procedure is renamed; the string has to be changed with it.
constexpr CommandRoute P = CommandRoute::Procedure;
// The procedure stays "" for these rows because the dispatcher chooses the steps by the key
// itself.
constexpr CommandRoute I = CommandRoute::Inline;
// A row with this route still makes the key known: looking up mnuToolFeedback gives a row, whereas
// an unlisted key gives nullptr.
constexpr CommandRoute N = CommandRoute::Nothing;

// The route in a row, not the group it stands in, tells how the key runs: mnuFindText,
// mnuToolTheme and mnuToolAddins in the last group name procedures. The keys are not a subset of
// the menu's: PrintCard, AddArray and mnuToolIIC, for instance, have no menu row. In the other
// direction, openers such as mnuFile and the separators have no row here.
const std::vector<CommandDef> kCommands = {
    // The procedure named after the key.
    {"mnuFileDuplicate", P, "mnuFileDuplicate_Click"},
    {"mnuFileSpecBrowse", P, "mnuFileSpecBrowse_Click"},
    {"mnuFileMarcCamera", P, "mnuFileMarcCamera_Click"},
    {"mnuMarcEditPasteMarc", P, "mnuMarcEditPasteMarc_Click"},
    {"mnuMarcEditPasteHtmlMarc", P, "mnuMarcEditPasteHtmlMarc_Click"},
    {"mnuFileMarcSearch", P, "mnuFileMarcSearch_Click"},
    {"mnuFileMarcAUSearch", P, "mnuFileMarcAUSearch_Click"},
    {"mnuOpenMarcFile", P, "mnuOpenMarcFile_Click"},
    {"mnuPaper", P, "mnuPaper_Click"},
    {"mnuUTF8MarcTrans", P, "mnuUTF8MarcTrans_Click"},
    {"mnuFileTransferDoc", P, "mnuFileTransferDoc_Click"},
    {"mnuFileMoveBatch", P, "mnuFileMoveBatch_Click"},
    {"mnuFileCleanTransferDoc", P, "mnuFileCleanTransferDoc_Click"},
    {"mnuFileWorkSpace", P, "mnuFileWorkSpace_Click"},
    {"mnuViewArray", P, "mnuViewArray_Click"},
    {"mnuMARCFieldSet", P, "mnuMARCFieldSet_Click"},
    {"mnuSMFieldSet", P, "mnuSMFieldSet_Click"},
    {"mnuLocationSort", P, "mnuLocationSort_Click"},
    {"mnuFileClassMan", P, "mnuFileClassMan_Click"},
    {"mnuFileClassIO", P, "mnuFileClassIO_Click"},
    {"mnuFilePress", P, "mnuFilePress_Click"},
    {"mnuSubjectMan", P, "mnuSubjectMan_Click"},
    {"mnuMissingProp", P, "mnuMissingProp_Click"},
    {"mnuCheckAuto", P, "mnuCheckAuto_Click"},
    {"mnuAttachmentList", P, "mnuAttachmentList_Click"},
    {"mnuFileCreateItem", P, "mnuFileCreateItem_Click"},
    {"mnuFileNetSearch", P, "mnuFileNetSearch_Click"},
    {"mnuFileMarcTrans", P, "mnuFileMarcTrans_Click"},
    {"mnuFileAsordIn", P, "mnuFileAsordIn_Click"},
    {"mnuMarcOut", P, "mnuMarcOut_Click"},
    {"mnuLogin", P, "mnuLogin_Click"},
    {"mnuFileExit", P, "mnuFileExit_Click"},
    {"mnuMarcBrowseSearchAgain", P, "mnuMarcBrowseSearchAgain_Click"},
    {"mnuMarcBrowseFindSame", P, "mnuMarcBrowseFindSame_Click"},
    {"mnuMarcEditFindAsord", P, "mnuMarcEditFindAsord_Click"},
    {"mnuMarcBrowseShowCard", P, "mnuMarcBrowseShowCard_Click"},
    {"mnuMarcBrowsePrintBookMark", P, "mnuMarcBrowsePrintBookMark_Click"},
    {"mnuMarcBrowseAddFile", P, "mnuMarcBrowseAddFile_Click"},
    {"mnuMarcSaveToFile", P, "mnuMarcSaveToFile_Click"},
    {"mnuMarcEditSaveTemplate", P, "mnuMarcEditSaveTemplate_Click"},
    {"mnuMarcBrowsePrintCardsAll", P, "mnuMarcBrowsePrintCardsAll_Click"},
    {"mnuMarcBrowsePrintCardsSel", P, "mnuMarcBrowsePrintCardsSel_Click"},
    {"mnuMarcBrowsePrintBookMarksAll", P, "mnuMarcBrowsePrintBookMarksAll_Click"},
    {"mnuMarcBrowsePrintBookMarksSelect", P, "mnuMarcBrowsePrintBookMarksSelect_Click"},
    {"mnuMarcBrowseSaveAll", P, "mnuMarcBrowseSaveAll_Click"},
    {"mnuMarcBrowseSaveSel", P, "mnuMarcBrowseSaveSel_Click"},
    {"mnuMarcBrowseSaveISBNAll", P, "mnuMarcBrowseSaveISBNAll_Click"},
    {"mnuMarcBrowseSaveISBNSel", P, "mnuMarcBrowseSaveISBNSel_Click"},
    {"mnuMarcBrowseAddWorkSpaceAll", P, "mnuMarcBrowseAddWorkSpaceAll_Click"},
    {"mnuMarcBrowseAddWorkSpaceSel", P, "mnuMarcBrowseAddWorkSpaceSel_Click"},
    {"mnuMarcBrowseAddWorkSpaceOne", P, "mnuMarcBrowseAddWorkSpaceOne_Click"},
    {"mnuMarcEditWorkList", P, "mnuMarcEditWorkList_Click"},
    {"mnuMarcEditGotoField", P, "mnuMarcEditGotoField_Click"},
    {"mnuMarcEditSelField", P, "mnuMarcEditSelField_Click"},
    {"mnuMarcEditInsertField", P, "mnuMarcEditInsertField_Click"},
    {"mnuMarcEditDeleteField", P, "mnuMarcEditDeleteField_Click"},
    {"mnuMarcEditSortField", P, "mnuMarcEditSortField_Click"},
    {"mnuMarcEditCheckMarc", P, "mnuMarcEditCheckMarc_Click"},
    {"mnuMarcEditCrit", P, "mnuMarcEditCrit_Click"},
    {"mnuMarcEditSave", P, "mnuMarcEditSave_Click"},
    {"mnuMarcEditAuditSave", P, "mnuMarcEditAuditSave_Click"},
    {"mnuMarcEditProject", P, "mnuMarcEditProject_Click"},
    {"mnuMarcEditHome", P, "mnuMarcEditHome_Click"},
    {"mnuMarcEditPrevious", P, "mnuMarcEditPrevious_Click"},
    {"mnuMarcEditNext", P, "mnuMarcEditNext_Click"},
    {"mnuMarcEditEnd", P, "mnuMarcEditEnd_Click"},
    {"mnuMarcEditExitEdit", P, "mnuMarcEditExitEdit_Click"},
    {"mnuMarcEditEdit", P, "mnuMarcEditEdit_Click"},
    {"mnuInternetStartZ3950", P, "mnuInternetStartZ3950_Click"},
    {"mnuInternetStartBrowse", P, "mnuInternetStartBrowse_Click"},
    {"mnuInternetDelUpload", P, "mnuInternetDelUpload_Click"},
    {"mnuInternetReUpload", P, "mnuInternetReUpload_Click"},
    {"mnuMarcClsTJ", P, "mnuMarcClsTJ_Click"},
    {"mnuMarcIndate", P, "mnuMarcIndate_Click"},
    {"mnuStatJob", P, "mnuStatJob_Click"},
    {"mnuLogSearch", P, "mnuLogSearch_Click"},
    {"mnuLogStat", P, "mnuLogStat_Click"},
    {"mnuEditUndo", P, "mnuEditUndo_Click"},
    {"mnuEditCut", P, "mnuEditCut_Click"},
    {"mnuEditCopy", P, "mnuEditCopy_Click"},
    {"mnuEditPaste", P, "mnuEditPaste_Click"},
    {"mnuSelectAll", P, "mnuSelectAll_Click"},
    {"mnuDeselectAll", P, "mnuDeselectAll_Click"},
    {"mnuEditShortWord", P, "mnuEditShortWord_Click"},
    {"mnuViewOptions", P, "mnuViewOptions_Click"},
    {"mnuZ39AutoCond", P, "mnuZ39AutoCond_Click"},
    {"mnuViewBookMark", P, "mnuViewBookMark_Click"},
    {"mnuViewToolbar", P, "mnuViewToolbar_Click"},
    {"mnuViewStatusBar", P, "mnuViewStatusBar_Click"},
    {"mnuWindowCascade", P, "mnuWindowCascade_Click"},
    {"mnuWindowTileHorizontal", P, "mnuWindowTileHorizontal_Click"},
    {"mnuWindowTileVertical", P, "mnuWindowTileVertical_Click"},
    {"mnuWindowArrangeIcons", P, "mnuWindowArrangeIcons_Click"},
    {"mnuHelpAbout", P, "mnuHelpAbout_Click"},
    // A procedure of another name.
    {"mnuFileNewTemplate", P, "mnuTemplateNew_Click"},
    {"PrintCard", P, "mnuMarcBrowseShowCard_Click"},
    {"PrintBookMark", P, "mnuMarcBrowsePrintBookMark_Click"},
    {"PrintMarc", P, "mnuMarcEditWorkList_Click"},
    {"AddArray", P, "subAddToPrintQueue"},
    {"OrVeltSearch", P, "subDataCentreSearch"},
    // Steps of the dispatcher.
    {"CommonSearch1", I, ""},
    {"CommonSearch2", I, ""},
    {"CommonSearch3", I, ""},
    {"mnuFindText", P, "mnuFindText_Click"},
    {"mnuToolTheme", P, "mnuToolTheme_Click"},
    {"mnuToolAddins", P, "mnuToolAddins_Click"},
    {"mnuToolNews", I, ""},
    {"mnuToolFeedback", N, ""},
    {"mnuToolIIC", N, ""},
    {"mnuToolUpgrade", I, ""},
    {"mnuBMNew", I, ""},
    {"mnuOnlineEnter", I, ""},
    {"mnuOnlineWeb", I, ""},
    {"mnuOnlineCloud", I, ""},
};

// Unlike the menu rows, the tool rows write their shortcut mask as a plain number, where 2 is
// Ctrl.
constexpr ToolStyle TB = ToolStyle::Button;
constexpr ToolStyle TS = ToolStyle::Separator;
// Used by SearchBlack alone, which has neither picture nor caption and for which the toolbar
// commands hold no row.
constexpr ToolStyle TP = ToolStyle::Placeholder;

// The last two fields are independent. Login, CoCatalogLogin and Help are placed but not visible,
// so they take a position on the band without showing; Cut, ShortWord, Split6 and OrVeltSearch are
// not placed at all, although marked visible. The non-zero shortcuts here (78, 70 and 79, each
// with Ctrl) also occur in the menu table, so menuOwnsShortcut returns true for them.
const std::vector<ToolDef> kTools = {
    {"NewTemplate", "NewTemplate", "从模板新建MARC编辑窗", TB, 78, 2, true, true},
    {"MarcCamera", "MarcCamera", "复制当前MARC", TB, 0, 0, true, true},
    {"MarcPaste", "MarcPaste", "覆盖粘贴MARC", TB, 0, 0, true, true},
    {"HtmlPaste", "HtmlPaste", "粘贴蔚柘、LOC网页MARC", TB, 0, 0, true, true},
    {"Login", "", "重新登录", TB, 0, 0, true, false},
    {"Split1", "", "", TS, 0, 0, true, true},
    {"PrintCard", "PrintCard", "打印卡片预览", TB, 0, 0, true, true},
    {"PrintBookMark", "PrintBookMark", "打印书标", TB, 0, 0, true, true},
    {"mPrint", "Print", "打印工作单", TB, 0, 0, true, true},
    {"Split2", "", "", TS, 0, 0, true, true},
    {"Cut", "Cut", "字段剪切", TB, 0, 0, false, true},
    {"Copy", "Copy", "字段复制", TB, 0, 0, true, true},
    {"mPaste", "Paste", "字段粘贴", TB, 0, 0, true, true},
    {"Undo", "Undo", "撤销", TB, 0, 0, true, true},
    {"ShortWord", "ShortWord", "编辑片语", TB, 0, 0, false, true},
    {"AddArray", "AddArray", "添加到序列", TB, 0, 0, true, true},
    {"Split3", "", "", TS, 0, 0, true, true},
    {"SearchMarc", "SearchAgain", "检索MARC", TB, 70, 2, true, true},
    {"CommonSearch1", "CommonSearch1", "", TB, 0, 0, true, true},
    {"CommonSearch2", "CommonSearch2", "", TB, 0, 0, true, true},
    {"CommonSearch3", "CommonSearch3", "", TB, 0, 0, true, true},
    {"Split5", "", "", TS, 0, 0, true, true},
    {"OpenMarcFile", "OpenMarcFile", "MARC固定文件浏览", TB, 79, 2, true, true},
    // The menu's name of the command it runs, not its key.
    {"InternetBrowser", "InternetBrowser", "启动Internet浏览器", TB, 0, 0, true, true},
    {"Z3950Start", "Z3950Start", "启动Z39.50", TB, 0, 0, true, true},
    {"CoCatalogLogin", "CoCatalogLogin", "联机编目登录", TB, 0, 0, true, false},
    {"Help", "", "帮助", TB, 0, 0, true, false},
    {"Split6", "", "", TS, 0, 0, false, true},
    {"OrVeltSearch", "OrveltSearch", "OrVelt数据中心检索", TB, 0, 0, false, true},
    {"SearchBlack", "", "", TP, 0, 0, true, true},
    {"QuickSearchMarc", "Search", "检索", TB, 0, 2, true, true},
};

// Similar names do not mean the same command: the tool OpenMarcFile runs mnuFileSpecBrowse_Click,
// as the menu item mnuFileSpecBrowse does, and not the procedure of mnuOpenMarcFile. PrintCard,
// PrintBookMark, AddArray and OrVeltSearch stand in the command table too with the same
// procedures, so a change to one of them belongs in both places. NewCopy, Stat and Option have a
// row here but no button in the tool table.
const std::vector<ToolCommandDef> kToolCommands = {
    {"NewTemplate", "mnuTemplateNew_Click"},
    {"NewCopy", "mnuFileDuplicate_Click"},
    {"MarcCamera", "mnuFileMarcCamera_Click"},
    {"MarcPaste", "mnuMarcEditPasteMarc_Click"},
    {"HtmlPaste", "mnuMarcEditPasteHtmlMarc_Click"},
    {"InternetBrowser", "mnuInternetStartBrowse_Click"},
    {"Login", "mnuLogin_Click"},
    {"Cut", "mnuEditCut_Click"},
    {"Copy", "mnuEditCopy_Click"},
    {"mPaste", "mnuEditPaste_Click"},
    {"Undo", "mnuEditUndo_Click"},
    {"ShortWord", "mnuEditShortWord_Click"},
    {"AddArray", "subAddToPrintQueue"},
    {"SearchMarc", "mnuFileMarcSearch_Click"},
    {"CommonSearch1", "CommonSearch"},
    {"CommonSearch2", "CommonSearch"},
    {"CommonSearch3", "CommonSearch"},
    {"OpenMarcFile", "mnuFileSpecBrowse_Click"},
    {"Stat", ""},
    {"Z3950Start", "mnuInternetStartZ3950_Click"},
    {"CoCatalogLogin", ""},
    {"Option", "mnuViewOptions_Click"},
    {"Help", ""},
    {"PrintCard", "mnuMarcBrowseShowCard_Click"},
    {"PrintBookMark", "mnuMarcBrowsePrintBookMark_Click"},
    {"mPrint", "mnuMarcEditWorkList_Click"},
    {"OrVeltSearch", "subDataCentreSearch"},
    {"QuickSearchMarc", "QuickSearch"},
};

// Three of these differ from the tool's caption: OpenMarcFile, Login and Undo. The other eight
// repeat it, so when such a caption is reworded in the tool table, the old wording here still
// replaces the tooltip at start-up until this row is changed as well.
const std::vector<ToolTipDef> kStartupTips = {
    {"OpenMarcFile", "固定文件浏览"},
    {"MarcCamera", "复制当前MARC"},
    {"SearchMarc", "检索MARC"},
    {"Login", "系统登录"},
    {"Z3950Start", "启动Z39.50"},
    {"Undo", "撤消"},
    {"Cut", "字段剪切"},
    {"Copy", "字段复制"},
    {"mPaste", "字段粘贴"},
    {"ShortWord", "编辑片语"},
    {"Help", "帮助"},
};

// The suite's programs; this one is "编目".
const char *const kDefaultModules =
    "mnuJumpCatalogue|编目|orvelt;mnuJumpAcquisition|采访|orvelt-acquisition;"
    "mnuJumpCirculation|流通|orvelt-circulation;mnuJumpSerials|期刊|orvelt-serials;"
    "mnuJumpSystem|系统管理|orvelt-system";

}  // namespace

// Gives a reference to the one constant table, so nothing is copied and pointers to its rows stay
// valid while the program runs.
const std::vector<MenuDef> &menuTable() {
  return kMenu;
}

// Collects the distinct bands in two lists during one pass over the menu rows, then adds top-level
// menus that have no child rows. With the present table this gives five submenus followed by
// eleven popups, sixteen names in all.
QStringList popupBandsInBuildOrder() {
  // Two lists are needed because the submenu bands first turn up in the middle of the table, after
  // mnuFile and mnuMarcBrowse have already been met, yet have to come first in the result.
  QStringList submenus, popups;
  for (const auto &d : kMenu) {
    const QString band = QString::fromUtf8(d.band);
    // Skips rows that belong to no band, such as mnuToolUpgrade, and the rows of the menu row
    // itself, which is not a popup. Without the first test an empty name would enter the list.
    if (band.isEmpty() || band == QLatin1String(kMenuBand)) continue;
    // A submenu is recognised by its band's prefix: mnuMarcBrowse itself is a popup, while
    // mnuMarcBrowsePrintCards, which starts with it and is longer, is a submenu. The test knows
    // this one menu only, so a submenu added under another menu, say one opened from mnuFile,
    // would be listed among the popups.
    if (band == QLatin1String("mnuMarcBrowse") ||
        !band.startsWith(QLatin1String("mnuMarcBrowse"))) {
      // Many rows share a band, so it is added at its first row only. Popups therefore follow the
      // order of their first child rows, not that of their own rows in the menu bar.
      if (!popups.contains(band)) popups << band;
    } else if (!submenus.contains(band)) {
      submenus << band;
    }
  }
  // Every top-level menu has a popup, also the module menu filled later.
  for (const auto &d : kMenu)
    if (QLatin1String(d.band) == QLatin1String(kMenuBand) &&
        !popups.contains(QString::fromUtf8(d.key)))
      popups << QString::fromUtf8(d.key);
  // With the submenus in front, a builder that walks this list already has mnuMarcBrowseSaveFile
  // and the like when it reaches mnuMarcBrowse, whose items open them. The last name is mnuJump:
  // no row has it as its band, so only the second loop adds it.
  return submenus + popups;
}

// The keys are written out by hand and must match the menu table. Hiding does not take an item out
// of the lookups: mnuMarcEditEdit is listed here, yet menuOwnsShortcut(69, 2) still returns true
// because of its row.
QStringList menuItemsHiddenAtStart() {
  return {QStringLiteral("mnuMarcEditProject"),  QStringLiteral("mnuMarcEditHome"),
          QStringLiteral("mnuMarcEditPrevious"), QStringLiteral("mnuMarcEditNext"),
          QStringLiteral("mnuMarcEditEnd"),      QStringLiteral("mnuMarcEditExitEdit"),
          QStringLiteral("mnuMarcEditEdit")};
}

// Scans the table from the top and returns the first row with exactly this key, case included, or
// nullptr when there is none, so the caller must test the result. The row belongs to the table and
// must not be deleted. Keys are compared as Latin-1, which works because they are plain ASCII; a
// key with Chinese characters, stored as UTF-8, would not match.
const MenuDef *findMenuDef(const QString &key) {
  for (const auto &d : kMenu)
    if (key == QLatin1String(d.key)) return &d;
  return nullptr;
}

// Key and mask must both agree: 80 with mask 4 belongs to mnuPaper and 80 with mask 2 to
// mnuMarcEditProject, but 80 with mask 0 to no item.
bool menuOwnsShortcut(int shortcutKey, int shortcutMask) {
  // This test has to come first, because rows without a shortcut store key 0. Otherwise (0, 0)
  // would match the very first row, and (0, 2) would match mnuMarcEditCrit, which has a mask but
  // no key.
  if (shortcutKey == 0) return false;
  for (const auto &d : kMenu)
    if (d.shortcutKey == shortcutKey && d.shortcutMask == shortcutMask) return true;
  return false;
}

const std::vector<CommandDef> &menuCommandTable() {
  return kCommands;
}

// The same exact, first-match search as findMenuDef, but over the command rows. The two can
// disagree on a key: mnuFile has a menu row but no command, and PrintCard a command but no menu
// row. A result other than nullptr may still have the route Nothing.
const CommandDef *findMenuCommand(const QString &key) {
  for (const auto &d : kCommands)
    if (key == QLatin1String(d.key)) return &d;
  return nullptr;
}

// Turns "key|name|file" rows into module entries, keeping their order and silently dropping rows
// that do not qualify. For "a|X|p;b|Y;a|Z|q" only the first survives: the second has two fields
// and the third repeats the key a.
std::vector<ModuleDef> parseModuleList(const QString &text) {
  std::vector<ModuleDef> rows;
  // Empty parts are skipped, so a trailing or doubled ";" does no harm, and an empty text gives an
  // empty result.
  for (const QString &row : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    // Empty fields are kept here, unlike empty rows, so that "a||p" still counts three fields and
    // the program stays in the third place.
    const QStringList f = row.split(QLatin1Char('|'));
    // The count is tested first, which makes the accesses to the fields valid. Key and program
    // must hold more than blanks; the name may be empty, so "a||p" is accepted.
    if (f.size() != 3 || f[0].trimmed().isEmpty() || f[2].trimmed().isEmpty()) continue;
    const QString key = f[0].trimmed();
    // Both tables are asked because neither holds all the fixed keys: mnuJump is found only among
    // the menu rows and mnuToolIIC only among the commands.
    bool taken = findMenuCommand(key) || findMenuDef(key);
    // Compares with the rows accepted so far, so the first of several rows with the same key wins.
    // A row dropped earlier for a bad field does not reserve its key.
    for (const auto &m : rows) taken = taken || m.key == key;
    if (taken) continue;  // a module row never shadows a fixed key
    rows.push_back({key, f[1].trimmed(), f[2].trimmed()});
  }
  return rows;
}

// Reads the setting on each call and keeps no copy, so a changed setting shows at the next call.
std::vector<ModuleDef> moduleList() {
  const QString configured = getSetting(QStringLiteral("Modules"), QStringLiteral("List"));
  auto rows = parseModuleList(configured);
  // The built-in list replaces the configured one only when no row of it survived parsing; the two
  // are never merged. One valid configured row therefore gives a menu of one module. The default
  // text passes through the same checks, so a fixed key that equals one of its keys, such as
  // mnuJumpSystem, would remove that module from the result.
  if (rows.empty()) rows = parseModuleList(QString::fromUtf8(kDefaultModules));
  return rows;
}

const std::vector<ToolDef> &toolTable() {
  return kTools;
}

// Keeps the table's order and includes separators, the placeholder and buttons that are placed but
// hidden, since visibility is not looked at. Of the 31 rows 27 are placed, so the result runs from
// NewTemplate to QuickSearchMarc without Cut, ShortWord, Split6 and OrVeltSearch.
QStringList toolBandOrder() {
  QStringList keys;
  for (const auto &t : kTools)
    if (t.placed) keys << QString::fromUtf8(t.key);
  return keys;
}

// An empty procedure and a missing row are different cases for the caller: Help is listed with "",
// while the separators are not listed at all.
const std::vector<ToolCommandDef> &toolCommandTable() {
  return kToolCommands;
}
// Holds overrides only; a tool without a row, such as PrintCard, keeps its caption as the tooltip.
const std::vector<ToolTipDef> &startupToolTips() {
  return kStartupTips;
}

}  // namespace orvelt::shell
