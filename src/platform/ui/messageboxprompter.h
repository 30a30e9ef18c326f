#pragma once
#include "platform/prompter.h"

namespace orvelt {

// The prompter people see: an application-modal QMessageBox or QInputDialog.
class MessageBoxPrompter final : public Prompter {
 public:
  PromptAnswer ask(const PromptRequest &request) override;
  QString askText(const QString &title, const QString &label, const QString &initial,
                  bool *ok) override;
  QString askSecret(const QString &title, const QString &label, bool *ok) override;
};

}  // namespace orvelt
