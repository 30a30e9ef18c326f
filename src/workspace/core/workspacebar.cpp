/*
 * Keeps the command bar as plain data: a fixed button table, and a hash from each button's key to
 * its enabled and down flags. The caller starts from initialWorkSpaceBar and hands the same state
 * to applyWorkSpaceBarEvent at each event. An event changes just the flags it names, so the others
 * carry over and the order of events matters.
 */
#include "workspace/core/workspacebar.h"

namespace orvelt::workspace {

const std::vector<WorkSpaceButtonDef> &workSpaceButtons() {
  static const std::vector<WorkSpaceButtonDef> buttons = {
      {"Split1", "", 1, "", false},
      {"TimeLimit", "TimeLimit", 4, "全部工作区与最近的工作区切换", true},
      {"fresh", "fresh", 0, "刷新", true},
      {"Split2", "", 1, "", true},
      {"NewCata", "NewCata", 0, "新建工作区", true},
      {"ModifyCata", "UpdCata", 0, "修改工作区", true},
      {"AddDetl", "Add", 0, "按查询条件添加MARC", true},
      {"Off", "Off", 0, "下架工作区中的数据", true},
      {"Split3", "", 1, "", true},
      {"DelCata", "DelCata", 0, "删除工作区（不删除MARC记录）", true},
      {"DelCataAndMarc", "DelDetl", 0, "删除工作区、MARC记录和相关索书号", true},
      {"Split4", "", 1, "", true},
      {"Import", "Import", 0, "导入MARC号文件", true},
      {"ExportFile", "ExportFile", 0, "工作区导出", true},
      {"MultiSelect", "MultiSelect", 4, "多选模式切换", true},
      {"SelAll", "SelAll", 4, "全选", true},
      {"Delete", "Delete", 0, "从当前工作区中删除选中的MARC号（不删除MARC记录）", true},
      {"EditCata", "UpdDetl", 0, "编辑工作区中所有MARC", true},
      {"EditSelect", "UpdCata", 0, "编辑选中的MARC", true},
      {"MarcType", "MarcType", 0, "修改工作区中MARC信息", true},
      {"DeleteField", "DeleteField", 0, "删除字段", true},
      {"DelSubField", "DelSubField", 0, "删除子字段", true},
      {"RepSubField", "RepSubField", 0, "修改子字段", true},
      {"Print", "Print", 0, "打印列表", true},
  };
  return buttons;
}

// NewCata is left out because it needs no chosen work space; applyWorkSpaceBarEvent switches it by
// itself. The keys must match those of workSpaceButtons letter for letter.
const QStringList &workSpaceCommandKeys() {
  static const QStringList keys = {
      "ModifyCata", "AddDetl",  "Off",        "DelCata",  "DelCataAndMarc",
      "Import",     "ExportFile", "SelAll",   "Delete",   "MarcType",
      "EditCata",   "EditSelect", "DeleteField", "DelSubField", "RepSubField"};
  return keys;
}

// Separators get an entry too. The work-space commands start enabled, so they need an event such
// as TreeLoaded to turn them off.
WorkSpaceBarState initialWorkSpaceBar() {
  WorkSpaceBarState s;
  for (const WorkSpaceButtonDef &d : workSpaceButtons()) s.insert(QString::fromLatin1(d.key), {});
  return s;
}

namespace {

// QHash's operator[] adds a missing key, so a misspelt one raises no error: it makes a new entry
// and leaves the real button as it was.
void setEnabled(WorkSpaceBarState &s, const QString &key, bool on) {
  s[key].enabled = on;
}

void setCommands(WorkSpaceBarState &s, bool on) {
  for (const QString &k : workSpaceCommandKeys()) setEnabled(s, k, on);
}

}  // namespace

void applyWorkSpaceBarEvent(WorkSpaceBarState &s, WorkSpaceBarEvent event, int selectedRows) {
  switch (event) {
    case WorkSpaceBarEvent::TreeLoaded:
      setCommands(s, false);
      s[QStringLiteral("MultiSelect")].down = false;
      // The select-all toggle is cleared with the list; its button with it,
      // so that the next click selects all again.
      s[QStringLiteral("SelAll")].down = false;
      break;
    case WorkSpaceBarEvent::WorkerClicked:
      setEnabled(s, QStringLiteral("NewCata"), true);
      setCommands(s, false);
      s[QStringLiteral("SelAll")].down = false;
      break;
    case WorkSpaceBarEvent::WorkSpaceClicked:
      setEnabled(s, QStringLiteral("NewCata"), true);
      // The whole group goes on first, then the two row commands go off because no row is selected
      // yet. In the other order both would end up enabled.
      setCommands(s, true);
      setEnabled(s, QStringLiteral("Delete"), false);
      setEnabled(s, QStringLiteral("EditSelect"), false);
      s[QStringLiteral("SelAll")].down = false;
      break;
    case WorkSpaceBarEvent::RowsSelected:
      setEnabled(s, QStringLiteral("Delete"), selectedRows > 0);
      setEnabled(s, QStringLiteral("EditSelect"), selectedRows > 0);
      break;
    case WorkSpaceBarEvent::WorkSpaceDeleted:
      // NewCata then stays off, even through a TreeLoaded, until a worker or work-space node is
      // clicked.
      setEnabled(s, QStringLiteral("NewCata"), false);
      setCommands(s, false);
      s[QStringLiteral("MultiSelect")].down = false;
      s[QStringLiteral("SelAll")].down = false;
      break;
  }
}

}  // namespace orvelt::workspace
