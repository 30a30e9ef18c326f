#pragma once
// The cataloguing aids' dialogs as the main window reaches them.

#include "common/ui/aidwindows.h"

namespace orvelt::aids {

class ShellAidWindows : public ui::AidWindows {
 public:
  void showShortWord(QWidget *parent) override;
  QString inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                   int maxLength) override;
  void subShowFindText(QWidget *window) override;
};

}  // namespace orvelt::aids
