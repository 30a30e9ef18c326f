/*
 * Holds the contents of the record window's two toolbars as constant tables, so that a button is
 * added or moved by editing data. Each function builds its table on the first call and returns the
 * same one by reference from then on, which lets callers keep the reference. buildBar turns the
 * rows into buttons, and the keys tie everything together: menus, second texts and the window's
 * own lookups find a button by its key alone. A changed key must therefore be changed in all those
 * places.
 */
#include "recordwindow/toolbartables.h"

namespace orvelt::recordwindow {

using S = orvelt::ui::ToolButtonStyle;

// Keys are unique within a bar but not across the two: Delete removes a field here and a record on
// the browse bar. The picture may differ from the key, as with Insert and InsertField or Z39Auto
// and Z3950Start. Slide, Goto and Split11 are created but left out of the visible band.
const std::vector<ToolItemDef> &editToolbarItems() {
  static const std::vector<ToolItemDef> items = {
      {"Home", "Home", "第一条记录 [Ctrl+Home]", S::Button, true},
      {"Prev", "Prev", "上一条记录 [Ctrl+Left]", S::Button, true},
      {"NumPointer", "", "", S::Placeholder, true},
      {"Next", "Next", "下一个记录 [Ctrl+Right]", S::Button, true},
      {"End", "End", "最后一条记录 [Ctrl+End]", S::Button, true},
      {"Slide", "Slide", "自动浏览", S::Button, false},
      {"Split21", "", "", S::Separator, true},
      {"Goto", "Goto", "定位到指定字段 [Ctrl+G]", S::Button, false},
      {"Insert", "InsertField", "插入一个字段 [Ctrl+I]", S::Button, true},
      {"Delete", "DeleteField", "删除选中字段 [Ctrl+D]", S::Button, true},
      {"Split11", "", "", S::Separator, false},
      {"Sort", "Sort", "字段排序 [Ctrl+S]", S::Button, true},
      {"AutoField", "AutoField", "自动生成字段", S::Button, true},
      {"SimpleBM", "SimpleBM", "简单编目", S::TwoState, true},
      {"MarcType", "MarcType", "改变MARC基本信息", S::Button, true},
      {"Authority", "Authority", "规范检查", S::Button, true},
      {"FindSame", "FindSame", "MARC查重", S::Button, true},
      {"FindAsord", "FindAsord", "MARC套录检索 [Ctrl+Y]", S::Button, true},
      {"Z39Auto", "Z3950Start", "Z39.50关联检索", S::Button, true},
      {"MarcPaste", "MarcPaste", "复制粘贴Z39.50关联检索窗口的MARC", S::Button, true},
      {"Fn", "Fn", "快捷键Fn", S::DropDown, true},
      {"Split12", "", "", S::Separator, true},
      {"Project", "Project", "切换显示业务窗口 [Ctrl+P]", S::TwoState, true},
      {"AddItem", "AddItem", "添加复本(Ins...)", S::Button, true},
      {"DelItem", "DelItem", "删除复本(Del...)", S::Button, true},
      {"Attachment", "Attachment", "附件管理", S::Button, true},
      {"Split13", "", "", S::Separator, true},
      {"Check", "Check", "检测MARC [Ctrl+M]", S::Button, true},
      {"Save", "Save", "保存MARC [Ctrl+W]", S::Button, true},
      {"Audit", "Audit", "MARC审校存盘 [Ctrl+A]", S::DropDown, true},
      {"Upload", "Upload", "上载书目中心MARC", S::DropDown, true},
      {"Split14", "", "", S::Separator, true},
      {"Back2Browse", "Back2Browse", "返回到浏览窗口 [Esc]", S::Button, true},
  };
  return items;
}

// Row order is the order on the bar, separators included. The record view and list view switch
// show and hide buttons by these keys, so a button meant for the record view only must also be
// named in kRecordViewButtons. Slide is the only row not marked shown.
const std::vector<ToolItemDef> &browseToolbarItems() {
  static const std::vector<ToolItemDef> items = {
      {"Home", "Home", "第一条记录 [Ctrl+Home]", S::Button, true},
      {"Prev", "Prev", "上一条记录 [Ctrl+Left]", S::Button, true},
      {"NumPointer", "", "", S::Placeholder, true},
      {"Next", "Next", "下一个记录 [Ctrl+Right]", S::Button, true},
      {"End", "End", "最后一条记录 [Ctrl+End]", S::Button, true},
      {"Slide", "Slide", "自动浏览", S::Button, false},
      {"Split21", "", "", S::Separator, true},
      {"SheetMode", "SheetMode", "切换MARC组显示模式", S::Button, true},
      {"Print", "Print", "打印MARC列表", S::Button, true},
      {"Project", "Project", "切换显示业务窗口 [Ctrl+P]", S::TwoState, true},
      {"AddItem", "AddItem", "添加复本", S::Button, true},
      {"DelItem", "DelItem", "删除复本", S::Button, true},
      {"Attachment", "Attachment", "附件管理", S::Button, true},
      {"Split22", "", "", S::Separator, true},
      {"Z39Auto", "Z3950Start", "Z39.50关联检索", S::Button, true},
      {"OpenFile", "OpenFile", "打开MARC文件", S::Button, true},
      {"Modify", "Modify", "编辑该条MARC [Ctrl+E]", S::Button, true},
      {"ModifyNew", "ModifyNew", "打开新窗口编辑该条MARC", S::Button, true},
      {"Delete", "DeleteMarc", "删除该条MARC", S::Button, true},
      {"Off", "Off", "下架该条MARC", S::Button, true},
      {"Split23", "", "", S::Separator, true},
      {"SearchAgain", "SearchAgain", "重新检索 [Ctrl+R]", S::Button, true},
      {"FindSame", "FindSame", "MARC查重", S::Button, true},
      {"CallNoCheck", "CallNoCheck", "复本索书号分配检查", S::Button, true},
      {"GetFullMarc", "GetFullMarc", "下载完整MARC", S::Button, true},
      {"Stop", "Stop", "停止Z3950检索", S::Button, true},
  };
  return items;
}

// A click reports only the item's key, so keys must be unique over all three menus. The digits
// after mnuF are read as the function key's number: mnuF12 stands for 12. The Upload rows are
// blank slots, numbered from 0, whose captions and targets subBuildUploadMenu fills in for the
// record on show.
const std::vector<ToolMenuDef> &editToolbarMenus() {
  static const std::vector<ToolMenuDef> items = {
      {"Fn", "mnuF1", "F1 MARC帮助提示"},
      {"Fn", "mnuF2", "F2 生成拼音"},
      {"Fn", "mnuF3", "F3 生成相应字段"},
      {"Fn", "mnuF4", "F4 选中并复制子字段"},
      {"Fn", "mnuF5", "F5 添加选中的财产到打印序列"},
      {"Fn", "mnuF6", "F6 添加MARC到打印序列"},
      {"Fn", "mnuF7", "F7 添加到工作区"},
      {"Fn", "mnuF8", "F8 西欧字符"},
      {"Fn", "mnuF9", "F9  简体->繁体"},
      {"Fn", "mnuF10", "F10 繁体->简体"},
      {"Fn", "mnuF11", "F11 MeSH主题词"},
      {"Fn", "mnuF12", "F12 606主题和690分类相互生成"},
      {"Audit", "mnuAuditAll", "批量审校MARC"},
      {"Upload", "mnuUpload0", " "},
      {"Upload", "mnuUpload1", " "},
      {"Upload", "mnuUpload2", " "},
      {"Upload", "mnuUpload3", " "},
      {"Upload", "mnuUpload4", " "},
  };
  return items;
}

// buildBar does not read these texts. Each key must match a row of browseToolbarItems.
const std::vector<ToolTipDef> &browseSecondTexts() {
  static const std::vector<ToolTipDef> items = {
      {"Slide", "自动浏览"}, {"SheetMode", "切换显示模式"},   {"Delete", "删除当前MARC"},
      {"Off", "下架"},       {"FindSame", "当前MARC查重..."}, {"CallNoCheck", "检测索书号完整性"},
  };
  return items;
}

}  // namespace orvelt::recordwindow
