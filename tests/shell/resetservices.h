#pragma once
// The shell's services put back to their fallbacks, and the desktop a test
// puts in place of the real one.

#include <functional>

#include "common/ui/aidwindows.h"
#include "common/ui/businesswindows.h"
#include "common/ui/extensionwindows.h"
#include "common/ui/optionsandprinting.h"
#include "common/ui/recordwindows.h"
#include "common/ui/remotewindows.h"
#include "shell/desktop.h"

namespace orvelt::test {

inline void resetShellServices() {
  orvelt::ui::setRecordWindows(nullptr);
  orvelt::ui::setOptionsAndPrinting(nullptr);
  orvelt::ui::setRemoteWindows(nullptr);
  orvelt::ui::setExtensionWindows(nullptr);
  orvelt::ui::setAidWindows(nullptr);
  orvelt::ui::setBusinessWindows(nullptr);
  orvelt::shell::setDesktop(nullptr);
}

// The program's end recorded instead of taken, and no updater started.
class EndRecordingDesktop : public orvelt::shell::SystemDesktop {
 public:
  explicit EndRecordingDesktop(std::function<void()> ended) : m_ended(std::move(ended)) {}
  void endProgram() override { m_ended(); }
  int startAutoUpdate() override { return 0; }

 private:
  std::function<void()> m_ended;
};

}  // namespace orvelt::test
