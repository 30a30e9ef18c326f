/*
 * Routes message boxes to whichever prompter g_current points at, or to the console one when it is
 * null. A PromptScope puts itself there while it lives, gathers OK-only messages through collect,
 * and passes questions outward. Its destructor restores the previous prompter and delivers what
 * was gathered. The pointer is a plain global without a lock, and scopes must end in the reverse
 * order of their creation.
 */
#include "platform/prompter.h"

#include <algorithm>
#include <cstdio>

namespace orvelt {
namespace {

class ConsolePrompter final : public Prompter {
 public:
  PromptAnswer ask(const PromptRequest &r) override {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(r.title), qUtf8Printable(r.text));
    return r.defaultAnswer;
  }
  QString askText(const QString &, const QString &label, const QString &initial, bool *ok) override {
    std::fprintf(stderr, "%s\n", qUtf8Printable(label));
    if (ok)
      *ok = false;
    // The initial text comes back although ok is false, so only ok tells that nobody answered.
    return initial;
  }
  QString askSecret(const QString &, const QString &label, bool *ok) override {
    std::fprintf(stderr, "%s\n", qUtf8Printable(label));
    if (ok) *ok = false;
    return {};
  }
};

ConsolePrompter g_console;
Prompter *g_current = nullptr;

}  // namespace

Prompter &prompter() { return g_current ? *g_current : g_console; }
void setPrompter(Prompter *p) { g_current = p; }

namespace {

int gravity(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Error:
      return 3;
    case PromptIcon::Warning:
      return 2;
    case PromptIcon::Information:
      return 1;
    case PromptIcon::None:
    case PromptIcon::Question:
      break;
  }
  return 0;
}

}  // namespace

// The outer prompter is held by bare pointer and must outlive the scope. m_outerScope stays null
// when that prompter is not a scope, or when there is none.
PromptScope::PromptScope(QString title)
    : m_title(std::move(title)),
      m_outer(g_current),
      m_outerScope(dynamic_cast<PromptScope *>(g_current)) {
  g_current = this;
}

PromptScope::~PromptScope() {
  // Restored first: otherwise prompter() below would still be this scope, and the summary would be
  // collected into it instead of shown.
  g_current = m_outer;
  if (m_count == 0 && !m_hasClosing) return;
  if (m_outerScope) {
    // The closing message goes ahead of the entries, and repeat counts are kept: a closing and one
    // message that came 3 times add 4 to the outer count.
    if (m_hasClosing) m_outerScope->collect(m_closing, 1);
    for (const Entry &e : m_entries) m_outerScope->collect(e.request, e.times);
    return;
  }
  prompter().ask(summary());
}

void PromptScope::setClosing(const PromptRequest &closing) {
  m_closing = closing;
  // The closing message is only shown, never answered, so whatever buttons the caller set are
  // replaced.
  m_closing.buttons = PromptButtons::Ok;
  m_closing.defaultAnswer = AnswerOk;
  if (m_closing.title.isEmpty()) m_closing.title = m_title;
  m_hasClosing = true;
}

PromptAnswer PromptScope::ask(const PromptRequest &request) {
  if (request.buttons != PromptButtons::Ok) {
    // A question needs its answer now; it goes where it would have gone.
    Prompter &outer = m_outer ? *m_outer : g_console;
    return outer.ask(request);
  }
  collect(request, 1);
  return request.defaultAnswer;
}

QString PromptScope::askText(const QString &title, const QString &label, const QString &initial,
                             bool *ok) {
  Prompter &outer = m_outer ? *m_outer : g_console;
  return outer.askText(title, label, initial, ok);
}

void PromptScope::collect(const PromptRequest &request, int times) {
  m_count += times;
  for (Entry &e : m_entries) {
    // Repeats are merged on text, icon and title; type and default answer are not compared, and
    // the first request is the one kept.
    if (e.request.text == request.text && e.request.icon == request.icon &&
        e.request.title == request.title) {
      e.times += times;
      return;
    }
  }
  m_entries.append({request, times});
}

PromptRequest PromptScope::summary() const {
  if (m_hasClosing && m_count == 0) return m_closing;
  PromptRequest box;
  box.title = m_title;
  box.buttons = PromptButtons::Ok;
  if (m_count == 0) return box;
  // The closing message takes part in the icon: an Information closing (1) with one Warning
  // collected (2) gives Warning. Gravity 0 and 1 both show as Information.
  int grave = m_hasClosing ? gravity(m_closing.icon) : 0;
  for (const Entry &e : m_entries) grave = std::max(grave, gravity(e.request.icon));
  box.icon = grave == 3   ? PromptIcon::Error
             : grave == 2 ? PromptIcon::Warning
                          : PromptIcon::Information;
  box.type = grave == 3 ? u'E' : grave == 2 ? u'W' : u'I';
  QString text = m_hasClosing ? m_closing.text + QStringLiteral("\n\n") : QString();
  text += QString::fromUtf8("处理过程中共有 %1 条提示：").arg(m_count);
  // With 12 distinct messages, one of which came 3 times, the count says 14, ten are listed and
  // the last line reports 2 more.
  const int listed = int(std::min<qsizetype>(m_entries.size(), kMaxListed));
  for (int i = 0; i < listed; ++i) {
    const Entry &e = m_entries[i];
    text += QStringLiteral("\n") + e.request.text;
    if (e.times > 1) text += QString::fromUtf8("（%1 次）").arg(e.times);
  }
  if (m_entries.size() > listed)
    text += QStringLiteral("\n") +
            QString::fromUtf8("……另有 %1 种提示未列出。").arg(m_entries.size() - listed);
  box.text = text;
  return box;
}

}  // namespace orvelt
