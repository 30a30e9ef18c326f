#pragma once
// Every message box of the system goes through one prompter, so that a person
// gets a QMessageBox and a test gets scripted answers with a record of what
// was asked.

#include <QString>

namespace orvelt {

// Button sets and answers keep the numbering the callers compare against.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum PromptAnswer { AnswerOk = 1, AnswerCancel = 2, AnswerAbort = 3, AnswerRetry = 4,
                    AnswerIgnore = 5, AnswerYes = 6, AnswerNo = 7 };

// The box's icon: E error, I information, W warning, Q and S question.
enum class PromptIcon { None, Error, Information, Warning, Question };

struct PromptRequest {
  QChar type;  // the type letter the caller gave, or a blank
  PromptIcon icon = PromptIcon::None;
  QString title;
  QString text;
  PromptButtons buttons = PromptButtons::Ok;
  PromptAnswer defaultAnswer = AnswerOk;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual PromptAnswer ask(const PromptRequest &request) = 0;
  // A free-text question (the input box); ok is false when the user cancels.
  virtual QString askText(const QString &title, const QString &label, const QString &initial,
                          bool *ok) = 0;
};

// The process-wide prompter. Until one is installed, a console prompter that
// prints the text to stderr and answers the default is used, so that a
// program without windows never blocks on a box nobody can see.
Prompter &prompter();
// Installs p (not owned); null restores the console prompter.
void setPrompter(Prompter *p);

}  // namespace orvelt
