#pragma once
// The controls of the windows, made with the objectName by which the tests,
// the saved control states and the hooks find them.

#include <QPushButton>
#include <QString>

namespace orvelt::ui {

// A control of type W (a button, box or label) with its caption.
template <class W>
W *namedControl(const char *objectName, const QString &caption, QWidget *parent = nullptr) {
  auto *w = new W(parent);
  w->setObjectName(QLatin1String(objectName));
  w->setText(caption);
  return w;
}

enum class EnterKey { Takes, LeavesToDefault };

// A push button; one that leaves Enter to the window's default button does
// not take it over when it has the focus.
inline QPushButton *namedButton(const char *objectName, const QString &caption,
                                QWidget *parent = nullptr, EnterKey enter = EnterKey::Takes) {
  auto *b = namedControl<QPushButton>(objectName, caption, parent);
  if (enter == EnterKey::LeavesToDefault) b->setAutoDefault(false);
  return b;
}

}  // namespace orvelt::ui
