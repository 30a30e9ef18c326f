#pragma once
// Messages shown to the user by code or by literal text.
//
// An argument starts with its type letter: E error, I information,
// W warning, Q question, S question whose default is OK. A coded argument is
// the six-character code of a msg_mst row, optionally followed by the text
// that replaces the message's "%S"; otherwise the rest is the literal text.

#include <QString>
#include <QVariant>

#include <functional>

// 1 for OK (always for one-button boxes), 2 for Cancel or a box that could
// not be shown. The second argument is accepted for old callers and ignored.
short intShowMsg(const QString &message, const QVariant &unused = {});

// The text of a coded argument with its first "%S" and first "\N" replaced,
// or the argument unchanged when its first six characters are no known code.
QString strGetMsgText(const QString &message);

// The message of an update or delete the user asked for that found no row:
// another workstation changed or deleted the row since it was read.
inline constexpr char kMsgRowChangedElsewhere[] = "ECM013";
// After such an update or delete: true when it touched a row; otherwise it
// shows that message (its own text where the message table lacks it) and
// answers false, so that the caller keeps what was typed and reads again.
bool blnRowsTouched(qint64 affected);

// The system beep. The core has no widgets: the windowed program installs the
// real beep, tests may count calls; without a handler nothing sounds.
void LIB_Beep();
void setBeepHandler(std::function<void()> handler);

// Restores the default mouse pointer (an override cursor of the windowed
// program); a no-op until the windowed program installs a handler.
void LIB_RestorePointer();
void setRestorePointerHandler(std::function<void()> handler);
