#pragma once
// Answers the save dialog of the card parameter dialogs from a queue and
// records what was asked; installed while the object lives.

#include <QStringList>

#include <vector>

#include "printing/savefilechooser.h"

namespace orvelt::test {

class ScriptedSaveChooser {
 public:
  ScriptedSaveChooser() {
    orvelt::printing::setSaveFileChooser(
        [this](QWidget *, const orvelt::printing::SaveFileRequest &r) {
          asked.push_back(r);
          return answers.isEmpty() ? QString() : answers.takeFirst();
        });
  }
  ~ScriptedSaveChooser() { orvelt::printing::setSaveFileChooser({}); }
  ScriptedSaveChooser(const ScriptedSaveChooser &) = delete;
  ScriptedSaveChooser &operator=(const ScriptedSaveChooser &) = delete;

  QStringList answers;  // "" stands for a cancelled dialog
  std::vector<orvelt::printing::SaveFileRequest> asked;
};

}  // namespace orvelt::test
