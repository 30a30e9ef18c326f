#include "platform/prompter.h"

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
    return initial;
  }
};

ConsolePrompter g_console;
Prompter *g_current = nullptr;

}  // namespace

Prompter &prompter() { return g_current ? *g_current : g_console; }
void setPrompter(Prompter *p) { g_current = p; }

}  // namespace orvelt
