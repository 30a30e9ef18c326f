#pragma once
// Drives the next modal dialog of a type: the body runs on it once it is
// shown (the caller then opens it); the test fails when none comes within a
// few seconds. A body stopped by a fatal failure leaves its dialog open, so
// the dialog is closed then rather than waiting for ever. Header only: the
// binaries that include it link Qt Widgets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvelt::test {

template <class T>
void whenModalShown(std::function<void(T *)> body) {
  auto *timer = new QTimer;
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, ticks, body] {
    auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
    if (d && d->isVisible()) {
      timer->stop();
      timer->deleteLater();
      QPointer<T> dialog(d);
      body(d);
      if (dialog && dialog->isVisible() && ::testing::Test::HasFatalFailure()) dialog->close();
      return;
    }
    if (++*ticks > 1000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " was shown";
    }
  });
  timer->start(5);
}

}  // namespace orvelt::test
