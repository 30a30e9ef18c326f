#pragma once
// What the attachment tests share: the work-space fixture (a suite
// database on SQLite or PostgreSQL, worker A01, faults by trigger) with
// records, their call numbers and the worker's two operation locations.

#include "workspace/workspacetest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "attachments/attachmentstore.h"
#include "common/locations.h"
#include "common/ui/gridreport.h"
#include "platform/ui/ogrid.h"

namespace attest {

using namespace wstest;

class AttachmentTest : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    if (HasFatalFailure()) return;
    typSelectResult loc;
    loc.intFieldCount = 2;
    loc.lngRecordCount = 2;
    loc.arrCell = {{QStringLiteral("location"), DbTypeText, QStringLiteral("01001"),
                    QStringLiteral("01002")},
                   {QStringLiteral("location_name"), DbTypeText, u8("中文图书借阅室"),
                    u8("中文图书阅览室")}};
    g_arrUserLocation = loc;
    orvelt::ui::setGridReportOpener([this](const orvelt::ui::GridReportRequest &r) {
      reports << r;
      reportRows = g_varGridRpt;
    });
  }
  void TearDown() override {
    orvelt::ui::setGridReportOpener({});
    g_arrUserLocation = {};
    WorkSpaceTest::TearDown();
  }

  // A record of the type ("C" or "U") with these fields, stored; its number.
  QString record(const marctest::Fields &fields, const QString &type = "C") {
    typMarcRecord r = marctest::record(fields, 0, type);
    r.intKind = 0;
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    return r.strMarcNo;
  }
  static void callNo(const QString &marcNo, const QString &callNo) {
    sql(QStringLiteral("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES (%1, %2)")
            .arg(strSqlQuote(callNo), strSqlQuote(marcNo)));
  }
  // A stored attachment row; nullptr columns are NULL.
  static void attachment(const QString &marcNo, const char *callNo, const char *name,
                         const char *isbn, const char *count, const char *location,
                         const char *carrier, const char *batch, const char *wkr = "B02",
                         const char *inDate = "2026-01-01 10:00:00") {
    auto q = [](const char *v) { return v ? strSqlQuote(u8(v)) : QStringLiteral("NULL"); };
    sql(QStringLiteral("INSERT INTO attachment_lst (call_no, attach_name, attach_isbn, "
                       "attach_count, location, carrier_code, remark, move_batch, marc_rec_no, "
                       "in_date, upt_date, wkr_no) VALUES (%1, %2, %3, %4, %5, %6, NULL, %7, "
                       "%8, %9, %9, %10)")
            .arg(q(callNo), q(name), q(isbn), count ? QLatin1String(count) : QLatin1String("NULL"),
                 q(location), q(carrier), q(batch), strSqlQuote(marcNo), q(inDate))
            .arg(q(wkr)));
  }
  // call_no|name|isbn|count|location|carrier|remark|batch|wkr, in a fixed order.
  static QStringList rows() {
    return cells(QStringLiteral(
        "SELECT call_no, attach_name, attach_isbn, attach_count, location, carrier_code, remark, "
        "move_batch, wkr_no FROM attachment_lst ORDER BY call_no, attach_name, "
        "coalesce(attach_isbn, '~'), coalesce(location, '~'), coalesce(move_batch, '~'), "
        "coalesce(wkr_no, '~')"));
  }
  static QStringList items(QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  // Replaces a box's text by keys: select all, then type.
  static void retype(QLineEdit *box, const QString &text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
  }
  // A button by its mnemonic, as Alt+letter in the window.
  static void alt(QWidget *window, Qt::Key key) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget *at = QApplication::focusWidget();
    QTest::keyClick(at && at->window() == window ? at : window, key, Qt::AltModifier);
    // The button shows itself pressed for a moment before it clicks.
    const auto buttons = window->findChildren<QPushButton *>();
    for (int i = 0; i < 200; ++i) {
      bool down = false;
      for (QPushButton *b : buttons) down = down || b->isDown();
      if (!down) break;
      QTest::qWait(10);
    }
  }

  QList<orvelt::ui::GridReportRequest> reports;
  std::vector<QStringList> reportRows;
};

}  // namespace attest
