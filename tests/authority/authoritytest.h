/*
 * Gives tests of the authority windows a record window to work in and plain text views of what it
 * holds. SetUp builds on the record window fixture, installs the authority windows and stores
 * seven records, whose numbers are kept by fixture name. A test opens a catalogue record with
 * editOn, which sets w; rows and links read through w and so need an open window there.
 * refuseInserts makes the database fail a chosen insert, so that error paths can be driven.
 */
#pragma once
// The authority windows in a record window on a suite database: the
// fixture records stored, the windows installed into the hooks.

#include <QListWidget>
#include <QTest>

#include "authority/authfixture.h"
#include "authority/open.h"
#include "recordwindow/recordwindowtest.h"
#include "support/whenmodal.h"

namespace authtest {

// With ORVELT_SCREENSHOTS naming a folder, the window as shown is saved
// there under its name.
inline void screenshot(QWidget *w) {
  if (const char *dir = getenv("ORVELT_SCREENSHOTS"))
    w->grab().save(QString::fromLocal8Bit(dir) + u'/' + w->objectName() + ".png");
}

class AuthorityWindowDb : public rwtest::WindowDbTest {
 protected:
  void SetUp() override {
    rwtest::WindowDbTest::SetUp();
    orvelt::authority::installAuthorityWindows();
    fixture = readFixture();
    for (const char *name :
         {"luxun", "shakespeare", "longname", "subject", "smith", "muller", "unknown"})
      no[name] = storeFixture(fixture[name]);
  }

  static QString dollars(QString s) { return s.replace(QChar(char16_t(g_intSubIdRep)), u'$'); }
  // ASSERT leaves only this function, so the calling test goes on after a failed statement.
  static void run(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString() << " " << sql.toStdString();
  }
  // A catalogue record being edited in a window.
  frmMarcBrowse *editOn(const marctest::Fields &fields, const QString &type = "C") {
    typMarcRecord r = rwtest::wholeRecord(MarcKindBiblio, fields, type);
    // The number is put in by hand: nothing here saves the record before the window gets it.
    r.strMarcNo = QStringLiteral("0000000001");
    r.strUseFlag = QStringLiteral(" ");
    w = open({r});
    if (!w) return nullptr;
    w->MARC_BROWSE_Edit();
    // Lets events queued by the switch to editing run before the test looks at the window.
    QApplication::processEvents();
    return w;
  }
  QStringList rows() const {
    QStringList out;
    orvelt::editor::EditorGrid &g = w->editGrid();
    for (int r = orvelt::editor::FirstFieldRow; r < g.rows(); ++r)
      out << g.varGetGridTag(r) + "|" + g.varGetGridInd(r) + "|" + dollars(g.strGetGridData(r));
    return out;
  }
  QStringList links() const {
    QStringList out;
    for (int i = 0; i < orvelt::editor::intAuthLinkCount(w->m_arrAuLinks); ++i)
      out << w->m_arrAuLinks[i].strLinkNo + u'|' + w->m_arrAuLinks[i].strField;
    return out;
  }
  static QStringList items(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // Refuses every insert into the table for rows whose column is value.
  void refuseInserts(const char *table, const char *col, const QString &value) {
    const QString t = QString::fromLatin1(table);
    // strSqlQuote supplies the quotes; with "new." put in front, the condition reads new.col =
    // 'value'.
    const QString when = QStringLiteral("%1 = %2").arg(QLatin1String(col), strSqlQuote(value));
    if (GetParam() == rwtest::Backend::SQLite) {
      run("CREATE TRIGGER refuse_" + t + " BEFORE INSERT ON " + t + " WHEN new." + when +
          " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    } else {
      // A PostgreSQL trigger can only call a function, so one is made first; OR REPLACE lets a
      // second table use it too.
      run("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql "
          "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'");
      run("CREATE TRIGGER refuse_" + t + " BEFORE INSERT ON " + t + " FOR EACH ROW WHEN (new." +
          when + ") EXECUTE FUNCTION refuse_row()");
    }
  }

  QHash<QString, FixtureRecord> fixture;
  QHash<QString, QString> no;
  // A QPointer turns null by itself when the window is deleted, so a closed window leaves no
  // dangling pointer.
  QPointer<frmMarcBrowse> w;
};

}  // namespace authtest
