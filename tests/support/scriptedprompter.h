#pragma once
// Answers message boxes from a script and records every box asked.

#include <QList>
#include <QString>

#include "platform/prompter.h"

namespace orvelt::test {

class ScriptedPrompter final : public Prompter {
 public:
  struct Asked {
    PromptRequest request;
    PromptAnswer answer;
  };

  // The instance installed for this test process.
  static ScriptedPrompter &instance();

  void install();
  // Queue answers; a box asked with no answer queued gets its default.
  void answer(PromptAnswer a) { m_answers.append(a); }
  void answerText(const QString &text, bool ok = true) { m_texts.append({text, ok}); }
  void clear() {
    m_answers.clear();
    m_texts.clear();
    asked.clear();
    textLabels.clear();
    secretLabels.clear();
    m_unscripted = 0;
  }

  PromptAnswer ask(const PromptRequest &request) override;
  QString askText(const QString &title, const QString &label, const QString &initial,
                  bool *ok) override;
  // Answered from the same queue as askText.
  QString askSecret(const QString &title, const QString &label, bool *ok) override;

  QList<Asked> asked;
  QStringList textLabels;
  QStringList secretLabels;

 private:
  QList<PromptAnswer> m_answers;
  QList<QPair<QString, bool>> m_texts;
  int m_unscripted = 0;
};

}  // namespace orvelt::test
