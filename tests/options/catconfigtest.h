#pragma once
// What the cataloguing-configuration windows' tests share: a program home
// of their own with the shipped files, the cataloguing parameters loaded
// from it (and put back afterwards), a main window with an MDI area and
// record windows, questions answered from a queue, and the bytes of files.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <memory>

#include "common/environment.h"
#include "marc/cataparam.h"
#include "platform/ui/windowrules.h"
#include "recordwindow/editor/editwindowfixture.h"
#include "support/testenv.h"

namespace catconfigtest {

using namespace edittest;

inline QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// Text typed key by key, as an input method hands over characters no key
// of its own makes.
inline void typeText(QWidget *w, const QString &text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Lines as GBK with CR LF ends.
inline QByteArray gbkLines(const QStringList &lines) {
  QByteArray out;
  for (const QString &l : lines) out += gbk::encode(l) + "\r\n";
  return out;
}

// Windows closed are gone (their deleteLater done).
inline void flushDeletes() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// The texts of the boxes asked so far, and forgetting them.
inline QStringList takeAsked() {
  QStringList texts = asked();
  ScriptedPrompter::instance().asked.clear();
  return texts;
}

class CatConfigTest : public EditWindowTest {
 public:
  void SetUp() override {
    EditWindowTest::SetUp();
    m_home = std::make_unique<orvelt::test::TempHome>();
    ASSERT_EQ(intReadEnvironment(), 0);
    m_fieldInfo = g_arrFieldInfo;
    m_fieldInfoCount = g_intFieldInfoCount;
    for (int f = 0; f < 2; ++f)
      for (int k = 0; k < 2; ++k)
        for (int i = 0; i < SimpleMarcItems; ++i) m_simple[f][k][i] = g_arrSimpleMarc[f][k][i];
    m_simpleCount = g_intSimpleMarcCount;
    ASSERT_EQ(intInitCataParam(0), 0);
    orvelt::ui::installWindowRules();
  }
  void TearDown() override {
    // Windows go before the tables and the home they were opened on.
    for (QMdiSubWindow *s : main->area->subWindowList()) delete s;
    QApplication::processEvents();
    g_arrFieldInfo = m_fieldInfo;
    g_intFieldInfoCount = m_fieldInfoCount;
    for (int f = 0; f < 2; ++f)
      for (int k = 0; k < 2; ++k)
        for (int i = 0; i < SimpleMarcItems; ++i) g_arrSimpleMarc[f][k][i] = m_simple[f][k][i];
    g_intSimpleMarcCount = m_simpleCount;
    EditWindowTest::TearDown();
    m_home.reset();
  }

  QString baseFile(const QString &name) const { return strBaseParamFolder() + name; }
  QString cardFile(const QString &name) const { return varGetSysValue(18).toString() + name; }
  QString templateFile(const QString &name) const {
    return varGetSysValue(19).toString() + name;
  }

  // The child window of that name in the main window's area.
  template <class T>
  T *child(const char *name) const {
    for (QMdiSubWindow *s : main->area->subWindowList())
      if (s->widget() && s->widget()->objectName() == QLatin1String(name))
        return qobject_cast<T *>(s->widget());
    return nullptr;
  }

  // The main window as small as an 800x600 screen; a window opened then
  // must lie inside its area, as the program's window rules place it.
  void smallMain() {
    main->window.resize(800, 600);
    QApplication::processEvents();
  }
  void expectInsideMain(QWidget *w) {
    QApplication::processEvents();
    QWidget *frame = w->parentWidget() ? w->parentWidget() : w;
    EXPECT_TRUE(main->area->viewport()->rect().contains(frame->geometry()))
        << frame->width() << "x" << frame->height() << " in " << main->area->viewport()->width()
        << "x" << main->area->viewport()->height();
  }

  // Keeps a picture when ORVELT_SCREENSHOT_DIR is set (under Xvfb).
  static void shoot(QWidget *w, const char *name) {
    const QByteArray dir = qgetenv("ORVELT_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QApplication::processEvents();
    w->grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name));
  }

 private:
  std::unique_ptr<orvelt::test::TempHome> m_home;
  std::array<QVector<typFieldInfo>, 4> m_fieldInfo;
  std::array<short, 4> m_fieldInfoCount{};
  typSimpleMarcItem m_simple[2][2][SimpleMarcItems];
  std::array<short, 4> m_simpleCount{};
};

}  // namespace catconfigtest
