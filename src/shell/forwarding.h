#pragma once
// Calling a child window's public command by name. The main window does not
// know the record window's type: it finds the window by its object name and
// calls its Q_INVOKABLE commands through the meta-object system, as the
// commands of the menus have always been called late-bound.

#include <QString>
#include <QVariant>
#include <QVariantList>

class QMdiArea;
class QObject;
class QWidget;

namespace orvelt::shell {

// The object name every record window carries.
inline constexpr const char *kRecordWindowName = "frmMarcBrowse";

// The child window the main window's area holds as its current one (also
// while the main window itself is not the active window), or null.
QWidget *activeChildWindow(const QMdiArea *area);
// The same when it is a record window, else null.
QWidget *activeRecordWindow(const QMdiArea *area);
bool blnIsRecordWindow(const QObject *window);

// Calls the command of that name whose parameters take the arguments (each
// converted to the parameter's type: an Integer argument reaches an int,
// short or bool parameter). False when the window is null, has no such
// command, or the command failed: it threw, or answered a negative number.
// The command's answer goes to *answer when given.
bool blnCallCommand(QObject *window, const char *command, const QVariantList &arguments = {},
                    QVariant *answer = nullptr);

// A command whose optional argument is left out: the form without it, else
// the one-argument form with the default 0.
bool blnCallCommandDefault(QObject *window, const char *command, QVariant *answer = nullptr);

// The child window with that object name in the area (its sub-window's
// widget), or null.
QWidget *childWindowNamed(const QMdiArea *area, const QString &name);
// Brings an open child window to the front as it is; false when none is open.
bool blnShowOpenChild(QMdiArea *area, const QString &name);

}  // namespace orvelt::shell
