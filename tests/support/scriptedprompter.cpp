/*
 * Stands in for the user in tests: message boxes, text prompts and secret prompts are answered
 * from queues the test has filled, and what was asked is kept for the test to check. install()
 * must have run before instance(), which dereferences the pointer set there.
 */
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

namespace orvelt::test {
namespace {
ScriptedPrompter *g_instance = nullptr;
}

ScriptedPrompter &ScriptedPrompter::instance() { return *g_instance; }

void ScriptedPrompter::install() {
  g_instance = this;
  setPrompter(this);
}

PromptAnswer ScriptedPrompter::ask(const PromptRequest &request) {
  // A loop that asks again on every default answer (a reconnect dialogue)
  // would hang the test: after many unscripted boxes in a row, fail and cancel.
  constexpr int kRunaway = 200;
  // Only a box met with an empty queue is counted, as && skips the increment otherwise. The 201st
  // in a row adds the one failure; those after it are cancelled without another.
  if (m_answers.isEmpty() && ++m_unscripted > kRunaway) {
    if (m_unscripted == kRunaway + 1)
      ADD_FAILURE() << "more than " << kRunaway << " unscripted message boxes in a row; last: "
                    << request.text.toStdString();
    asked.append({request, AnswerCancel});
    return AnswerCancel;
  }
  if (!m_answers.isEmpty())
    m_unscripted = 0;
  const PromptAnswer a = m_answers.isEmpty() ? request.defaultAnswer : m_answers.takeFirst();
  asked.append({request, a});
  return a;
}

QString ScriptedPrompter::askText(const QString &, const QString &label, const QString &initial,
                                  bool *ok) {
  textLabels.append(label);
  // With no text queued the prompt counts as cancelled: ok becomes false and the initial text
  // comes back.
  if (m_texts.isEmpty()) {
    if (ok)
      *ok = false;
    return initial;
  }
  const auto t = m_texts.takeFirst();
  if (ok)
    *ok = t.second;
  return t.first;
}

QString ScriptedPrompter::askSecret(const QString &, const QString &label, bool *ok) {
  secretLabels.append(label);
  if (m_texts.isEmpty()) {
    if (ok) *ok = false;
    return {};
  }
  const auto t = m_texts.takeFirst();
  if (ok) *ok = t.second;
  return t.first;
}

}  // namespace orvelt::test
