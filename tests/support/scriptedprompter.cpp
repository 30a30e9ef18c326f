#include "support/scriptedprompter.h"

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
  const PromptAnswer a = m_answers.isEmpty() ? request.defaultAnswer : m_answers.takeFirst();
  asked.append({request, a});
  return a;
}

QString ScriptedPrompter::askText(const QString &, const QString &label, const QString &initial,
                                  bool *ok) {
  textLabels.append(label);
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

}  // namespace orvelt::test
