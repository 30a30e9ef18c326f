/*
 * Turns a message argument into text and a prompt, and reduces the answer to 1 or 2. Text lookup
 * and box both go through lookUp, so codes and literals share one path; the type letter alone
 * picks icon, buttons, default answer and beep. The beep and pointer hooks start empty and do
 * nothing until set.
 */
#include "common/messages.h"

#include "common/environment.h"
#include "platform/prompter.h"

namespace orvelt::detail {
QString msgTableText(const QString &code, bool *found);
}

namespace {

// A function-local static is built on first use, so a handler can be installed at any point of
// start-up; the setter assigns through the returned reference.
std::function<void()> &beepHandler() {
  static std::function<void()> h;
  return h;
}
std::function<void()> &pointerHandler() {
  static std::function<void()> h;
  return h;
}

// The looked-up text, or nullopt when the first six characters are no code.
std::optional<QString> lookUp(const QString &message) {
  if (message.size() < 6) return std::nullopt;
  bool found = false;
  QString text = orvelt::detail::msgTableText(message.left(6), &found);
  if (!found) return std::nullopt;
  const qsizetype at = text.indexOf(QLatin1String("%S"), 0, Qt::CaseInsensitive);
  // For "ECM013abc" the code is "ECM013" and "abc" replaces "%S"; a bare code replaces it with
  // nothing.
  if (at >= 0) text.replace(at, 2, message.mid(6));
  // A line break on this platform is LF; the old boxes took CR.
  const qsizetype br = text.indexOf(QLatin1String("\\N"), 0, Qt::CaseInsensitive);
  // Runs after the "%S" replacement, so a "\N" brought in by the inserted text counts too.
  if (br >= 0) text.replace(br, 2, QStringLiteral("\n"));
  return text;
}

}  // namespace

void LIB_Beep() {
  // Calling an empty std::function throws, hence the test.
  if (beepHandler()) beepHandler()();
}
void setBeepHandler(std::function<void()> handler) {
  beepHandler() = std::move(handler);
}
void LIB_RestorePointer() {
  if (pointerHandler()) pointerHandler()();
}
void setRestorePointerHandler(std::function<void()> handler) {
  pointerHandler() = std::move(handler);
}

QString strGetMsgText(const QString &message) {
  return lookUp(message).value_or(message);
}

short intShowMsg(const QString &message, const QVariant &) {
  using namespace orvelt;
  PromptRequest req;
  req.title = varGetSysPara(1).toString();
  const QChar letter = message.isEmpty() ? QChar() : message.at(0);
  const std::optional<QString> looked = lookUp(message);
  req.text = looked ? *looked : message.mid(1);
  bool beep = true;
  req.type = letter;
  switch (letter.unicode()) {
    case 'E':
      req.icon = PromptIcon::Error;
      break;
    case 'I':
      req.icon = PromptIcon::Information;
      beep = false;
      break;
    case 'W':
      req.icon = PromptIcon::Warning;
      req.buttons = PromptButtons::OkCancel;
      req.defaultAnswer = AnswerCancel;
      break;
    case 'Q':
      req.icon = PromptIcon::Question;
      req.buttons = PromptButtons::OkCancel;
      req.defaultAnswer = AnswerCancel;
      break;
    case 'S':
      req.icon = PromptIcon::Question;
      req.buttons = PromptButtons::OkCancel;
      req.defaultAnswer = AnswerOk;
      break;
    default:
      // An unknown letter or an empty message shows the argument whole, first character included.
      req.type = u' ';
      req.icon = PromptIcon::Error;
      req.text = message;
      beep = false;
      break;
  }
  if (beep) LIB_Beep();
  const PromptAnswer answer = prompter().ask(req);
  if (req.buttons == PromptButtons::Ok) return 1;
  return answer == AnswerOk ? 1 : 2;
}

bool blnRowsTouched(qint64 affected) {
  if (affected > 0) return true;
  const QString code = QString::fromLatin1(kMsgRowChangedElsewhere);
  // strGetMsgText gives the code back unchanged when the lookup fails. The code itself is passed
  // on, because intShowMsg needs its letter.
  intShowMsg(strGetMsgText(code) != code
                 ? code
                 : QStringLiteral("E") + QString::fromUtf8("该记录已被他人修改或删除，请重新读取。"));
  return false;
}
