// The call-number box in a shown dialog: its keys reach the frame as typed,
// before any shortcut of the window takes them.

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "callnotest.h"
#include "common/session.h"
#include "holdings/callno/callnumberframe.h"

using namespace orvelt::test;
using orvelt::callno::CallNumberFrameController;
using orvelt::callno::CopyDialog;

namespace {

// A copy dialog's frame over real widgets.
struct BoxHost final : orvelt::callno::CallNumberFrameHost {
  // Neither pointer is checked before use, and the host owns neither widget. Both must be set
  // before the controller is built over the host, since every text read or write goes straight
  // through them.
  QLineEdit *box = nullptr;
  QDialog *dialog = nullptr;
  QString callNoText() const override { return box->text(); }
  void setCallNoText(const QString &t) override { box->setText(t); }
  QString schemeId() const override { return QStringLiteral("1"); }
  QString schemeText() const override { return QString::fromUtf8("中图法"); }
  QString lendGrade() const override { return QStringLiteral("A"); }
  QString circType() const override { return QStringLiteral("11"); }
  void setCircTypeRow(int) override {}
  int operationMode() const override { return 0; }
  bool callNoEditChosen() const override { return false; }
  QString callNoEditText() const override { return {}; }
  void setCaption(const QString &c) override { dialog->setWindowTitle(c); }
  void setConfirmEnabled(bool) override {}
  void reloadRecordCallNos() override { box->clear(); }
  QWidget *window() const override { return dialog; }
};

class FrameKeys : public CallNoDb {};

TEST_P(FrameKeys, FrameKeysReachTheFrameNotAShortcut) {
  // The dash ends the class part, so typing "I247.5-" asks for a serial of class I247.5.
  setSeparators("-");
  g_strWorkerNo = QStringLiteral("ROOT");
  exec("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000001', '11')");
  // One class with a serial in two groups: 01 stands at 0099 and 15 at 7. The next number
  // therefore tells which group a key drew from: 0100, with its four digits kept, or 8.
  exec("INSERT INTO max_class_serial VALUES ('01', '11', '1', 'I247.5', NULL, '0099', NULL)");
  exec("INSERT INTO max_class_serial VALUES ('15', '11', '1', 'I247.5', NULL, '7', NULL)");

  QDialog dialog;
  auto *box = new QLineEdit;
  auto *other = new QLineEdit;  // a box of the dialog the frame does not own
  auto *ok = new QPushButton(QStringLiteral("OK"));
  // Return in a line edit of a QDialog normally clicks the default button. With OK as the default,
  // a Return that got past the frame would show up in okClicks.
  ok->setDefault(true);
  auto *layout = new QVBoxLayout(&dialog);
  layout->addWidget(box);
  layout->addWidget(other);
  layout->addWidget(ok);
  QStringList fired;
  for (const QKeySequence &key :
       {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_5), QKeySequence(Qt::Key_F4)}) {
    // The dialog claims keys the frame wants too. An entry in fired means that the window's action
    // ran instead of the key going to the box.
    auto *a = new QAction(&dialog);
    a->setShortcut(key);
    QObject::connect(a, &QAction::triggered, [&fired, key] { fired << key.toString(); });
    dialog.addAction(a);
  }
  int okClicks = 0;
  QObject::connect(ok, &QPushButton::clicked, [&okClicks] { ++okClicks; });

  BoxHost host;
  host.box = box;
  host.dialog = &dialog;
  // The controller keeps working through the host's address, so the host is declared first and
  // outlives it.
  CallNumberFrameController frame(CopyDialog::ItemEdit, &host);
  frame.m_strDocType = QStringLiteral("11");
  frame.m_strMarcNo = QStringLiteral("0000000001");
  orvelt::callno::connectCallNumberBox(box, &frame);
  dialog.show();
  dialog.activateWindow();
  box->setFocus();
  // Window shortcuts match only in an active window, so activation and focus are let through
  // before the first key. Otherwise an empty fired list would prove nothing.
  QApplication::processEvents();

  QTest::keyClicks(box, QStringLiteral("i247.5-"));
  QTest::keyClick(box, Qt::Key_F1);
  EXPECT_EQ(box->text(), "I247.5-0100");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(okClicks, 0);
  EXPECT_TRUE(box->text().isEmpty());
  // Return stored the number F1 had put in the box: the serial after 0099, with the typed letter
  // in upper case.
  EXPECT_EQ(rows(QStringLiteral("SELECT call_no FROM call_no_lst")), QStringList{"I247.5-0100"});
  QTest::keyClicks(box, QStringLiteral("I247.5-"));
  // Ctrl+5 draws from group 15, where 7 becomes 8. The first draw, from group 01, has no bearing
  // on it.
  QTest::keyClick(box, Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(box->text(), "I247.5-8");
  EXPECT_EQ(frame.m_strSerialGroup, "15");
  EXPECT_TRUE(fired.isEmpty());

  // Elsewhere in the dialog the window's shortcuts work as ever.
  other->setFocus();
  QTest::keyClick(other, Qt::Key_F1);
  EXPECT_EQ(fired, QStringList{"F1"});
  // Leaving the box tidies its text.
  box->setFocus();
  // setText sends no key events, so the blanks and lower case stay until the box loses focus.
  box->setText(QStringLiteral(" tp3 "));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(box->text(), "TP3");
  // The worker number is a global and would otherwise carry over into later tests.
  g_strWorkerNo.clear();
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameKeys, testing::Values(Backend::SQLite), backendName);

}  // namespace
