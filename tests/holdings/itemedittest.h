#pragma once
// The copy editor's tests: record windows on records of their own, the
// editor opened on a copy as the holdings panel opens it, and a trigger
// that makes a statement fail.

#include <QLineEdit>
#include <QPushButton>

#include "copywindowtest.h"
#include "holdings/frmitemedit.h"
#include "holdings/itemeditsave.h"

namespace orvelt::test {

class ItemEditDb : public CopyWindowDb {
 protected:
  void TearDown() override {
    editor.reset();
    orvelt::holdings::itemEditBeforeCommit() = nullptr;
    g_strDlgResult.clear();
    g_blnRetroMode = false;
    CopyWindowDb::TearDown();
  }
  // A record window showing only the record marcNo.
  frmMarcBrowse *openOn(const char *marcNo,
                        const marctest::Fields &fields = {{"200", u8("1 $a题名")}}) {
    typMarcRecord r = rwtest::wholeRecord(MarcKindBiblio, fields);
    r.strMarcNo = QString::fromLatin1(marcNo);
    orvelt::recordwindow::recordWindowHooks().loaders[0] = rwtest::fixtureLoader({r});
    orvelt::ui::RecordWindowRequest request;
    request.title = u8("【MARC】书目数据");
    auto *w = qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(request));
    EXPECT_TRUE(w);
    if (w) w->MARC_BROWSE_ShowProject(true);
    return w;
  }
  // The editor in change mode on the copy prop of record 1, as the panel
  // hands it over, shown without waiting.
  frmItemEdit *openEditor(const QString &prop) {
    if (!window) window = open();
    window->MARC_BROWSE_ShowProject(true);
    window->ShowItemInfo(QStringLiteral("0000000001"));
    g_varItemRows = orvelt::holdings::HoldingsPanel::of(*window).itemRows();
    g_intItemMode = 1;
    g_frmCallerMarc = window;
    editor = std::make_unique<frmItemEdit>();
    for (int r = 0; r < g_varItemRows.lngRecordCount; ++r)
      if (g_varItemRows.text(orvelt::holdings::FldPropNo, r) == prop) editor->m_Row = r;
    EXPECT_GE(editor->m_Row, 0) << prop.toStdString();
    for (int r = 1; r < window->spdProject->rows(); ++r)
      if (window->spdProject->textMatrix(r, 2) == prop) window->spdProject->setCurrentCell(r, 2);
    editor->m_strDocType = QStringLiteral("11");
    editor->m_strMarcNo = QStringLiteral("0000000001");
    editor->m_strCallNo = g_varItemRows.text(orvelt::holdings::FldCallNo, editor->m_Row);
    editor->m_strBookStat = g_varItemRows.text(orvelt::holdings::FldBookStat, editor->m_Row);
    editor->strCls = QStringLiteral("TP312/");
    editor->strMarcType = QStringLiteral("C");
    editor->show();
    QApplication::processEvents();
    return editor.get();
  }
  // A statement on table that fails, on either backend.
  void fault(const QString &event, const QString &table) {
    if (GetParam() == Backend::SQLite) {
      exec(QStringLiteral("CREATE TRIGGER fault BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                          "'injected'); END")
               .arg(event, table));
    } else {
      exec(
          "CREATE OR REPLACE FUNCTION fault_fn() RETURNS trigger LANGUAGE plpgsql AS "
          "$$BEGIN RAISE EXCEPTION 'injected'; END$$");
      exec(QStringLiteral(
               "CREATE TRIGGER fault BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION fault_fn()")
               .arg(event, table));
    }
  }

  std::unique_ptr<frmItemEdit> editor;
};

}  // namespace orvelt::test
