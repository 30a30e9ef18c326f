/*
 * Finds the updater program, offering a choice when the stored path is empty or no longer a file,
 * and runs it until it ends. The pick is checked before it is stored, so a cancelled dialog or a
 * file that cannot be run leaves the setting as it was.
 */
#include "extensions/infocentre.h"

#include <QFileInfo>

#include "common/settingsregistry.h"
#include "extensions/core/updater.h"
#include "extensions/core/utility.h"
#include "extensions/utilityui.h"
#include "platform/prompter.h"

namespace orvelt::extensions {

void subRunUpdater(const QString &module, QWidget *owner, const QString &workerNo,
                   const QString &password) {
  const QString key = QStringLiteral("UpdateExcute");
  QString path = storedSettingValue(key).toString();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    PromptRequest r;
    r.type = u'Q';
    r.icon = PromptIcon::Question;
    r.title = QString::fromUtf8("提示");
    r.text = QString::fromUtf8("没有找到默认的智能升级程序，是否选择新的升级程序文件？");
    r.buttons = PromptButtons::YesNoCancel;
    r.defaultAnswer = AnswerYes;
    if (prompter().ask(r) == AnswerYes) {
      const QString chosen = strShowOpenFileDialog(owner, QString::fromUtf8("选择升级执行程序"),
                                                   QString::fromUtf8("执行程序|*"),
                                                   strProgramFolder());
      const QFileInfo info(chosen);
      if (chosen.isEmpty() || !info.isFile() || !info.isExecutable()) return;
      path = info.absoluteFilePath();
      saveSettingValue(key, path);
      settings().set(key, path);
    }
  }
  if (path.isEmpty()) return;
  // updaterArguments gets no password, because other processes can often read a command line in
  // the process list.
  intShellAndWait(path, updaterArguments(workerNo, module), 1, nullptr,
                  {{QStringLiteral("ORVELT_C002"), password}});
}

}  // namespace orvelt::extensions
