/*
 * Lets the main window find MDI child windows and call their commands without knowing their types.
 * Windows are recognised by object name, and calls go through blnCallByName. Missing windows,
 * missing commands, exceptions and negative answers all come back as a plain false, so a caller
 * needs only one test.
 */
#include "shell/forwarding.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QWidget>

#include "common/callbyname.h"

namespace orvelt::shell {

QWidget *activeChildWindow(const QMdiArea *area) {
  if (!area) return nullptr;
  QMdiSubWindow *sub = area->currentSubWindow();
  if (!sub) sub = area->activeSubWindow();
  return sub ? sub->widget() : nullptr;
}

bool blnIsRecordWindow(const QObject *window) {
  return window && window->objectName() == QLatin1String(kRecordWindowName);
}

QWidget *activeRecordWindow(const QMdiArea *area) {
  QWidget *w = activeChildWindow(area);
  return blnIsRecordWindow(w) ? w : nullptr;
}

namespace {

// The answer counts as a failure when it is a negative number.
bool answerFailed(const QVariant &answer) {
  // Only signed integer answers can mean failure: an int of -1 fails, while a bool false, a text
  // or no answer at all counts as success.
  switch (answer.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return answer.toLongLong() < 0;
    default:
      return false;
  }
}

}  // namespace

bool blnCallCommand(QObject *window, const char *command, const QVariantList &arguments,
                    QVariant *answer) {
  if (!window) return false;
  QVariant ret;
  try {
    if (!blnCallByName(*window, command, arguments, &ret)) return false;
  } catch (...) {
    // A command that fails ends the forwarding, silently.
    return false;
  }
  // Stored before the sign is judged, so the caller can still read a negative code after a false
  // return.
  if (answer) *answer = ret;
  return !answerFailed(ret);
}

bool blnCallCommandDefault(QObject *window, const char *command, QVariant *answer) {
  if (!window) return false;
  const QMetaObject *mo = window->metaObject();
  const QByteArray name(command);
  // The meta-object lists an invokable method with a default argument also in its shorter form,
  // and methodCount includes inherited methods, so both are found here.
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.name() == name && m.parameterCount() == 0)
      return blnCallCommand(window, command, {}, answer);
  }
  return blnCallCommand(window, command, {0}, answer);
}

QWidget *childWindowNamed(const QMdiArea *area, const QString &name) {
  if (!area) return nullptr;
  for (QMdiSubWindow *sub : area->subWindowList())
    if (sub->widget() && sub->widget()->objectName() == name) return sub->widget();
  return nullptr;
}

bool blnShowOpenChild(QMdiArea *area, const QString &name) {
  QWidget *w = childWindowNamed(area, name);
  if (!w) return false;
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  if (sub) {
    // showNormal is kept for minimised windows, because it would also undo a maximised one.
    if (sub->isMinimized()) sub->showNormal();
    sub->show();
    area->setActiveSubWindow(sub);
    sub->raise();
  }
  return true;
}

}  // namespace orvelt::shell
