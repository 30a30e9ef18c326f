#pragma once
// The copy tests that need a record window: a main window of their own, a
// window on catalogue records 1 and 2 with the holdings panel installed,
// and a copy dialog opened on it as the holdings panel opens one.

#include <QDrag>

#include "holdings/copyglobals.h"
#include "holdings/frmcreateitem.h"
#include "holdings/holdingspanel.h"
#include "holdings/holdingsrows.h"
#include "holdings/open.h"
#include "holdingstest.h"
#include "recordwindow/recordwindowtest.h"

namespace orvelt::test {

class CopyWindowDb : public CopyDb {
 protected:
  void SetUp() override {
    CopyDb::SetUp();
    rwtest::setCnDisplayItems();
    orvelt::recordwindow::resetRecordWindowHooks();
    orvelt::holdings::installHoldingsPanel();
    orvelt::holdings::resetCopyDialogHooks();
    main = std::make_unique<rwtest::FakeMain>();
  }
  void TearDown() override {
    dialog.reset();
    main.reset();
    orvelt::recordwindow::resetRecordWindowHooks();
    orvelt::holdings::resetCopyDialogHooks();
    orvelt::holdings::copyDragRunner() = [](QDrag *d) { d->exec(Qt::MoveAction); };
    orvelt::holdings::subClearDragState();
    g_varItemRows = {};
    g_intItemMode = 0;
    g_frmCallerMarc = nullptr;
    g_arrTitleFieldCN.clear();
    g_arrDisplayItem[0].clear();
    CopyDb::TearDown();
  }
  // A record window on catalogue records 1 and 2, the first shown.
  frmMarcBrowse *open() {
    QVector<typMarcRecord> entries;
    for (const char *no : {"0000000001", "0000000002"}) {
      typMarcRecord r = rwtest::wholeRecord(MarcKindBiblio, {{"200", u8("1 $a题名")}});
      r.strMarcNo = QString::fromLatin1(no);
      entries << r;
    }
    orvelt::recordwindow::recordWindowHooks().loaders[0] = rwtest::fixtureLoader(entries);
    orvelt::ui::RecordWindowRequest request;
    request.title = u8("【MARC】书目数据");
    auto *w = qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(request));
    EXPECT_TRUE(w);
    return w;
  }
  // The copy dialog of record 1 in a mode, on the copy with that accession
  // number (none for a new copy), over a record window's holdings panel.
  frmCreateItem *openDialog(int mode, const QString &prop = {}) {
    if (!window) window = open();
    window->ShowItemInfo(QStringLiteral("0000000001"));
    g_varItemRows = orvelt::holdings::HoldingsPanel::of(*window).itemRows();
    g_intItemMode = mode;
    g_frmCallerMarc = window;
    dialog = std::make_unique<frmCreateItem>();
    dialog->m_Row = -1;
    for (int r = 0; r < g_varItemRows.lngRecordCount && !prop.isEmpty(); ++r)
      if (g_varItemRows.text(1, r) == prop) dialog->m_Row = r;
    if (!prop.isEmpty()) {
      EXPECT_GE(dialog->m_Row, 0) << prop.toStdString();
      // The panel's row of the copy is the current one, as a click left it.
      for (int r = 1; r < window->spdProject->rows(); ++r)
        if (window->spdProject->textMatrix(r, 2) == prop) window->spdProject->setCurrentCell(r, 2);
    }
    dialog->m_strDocType = QStringLiteral("11");
    dialog->m_strMarcNo = QStringLiteral("0000000001");
    dialog->m_strCallNo = dialog->m_Row < 0 ? QString() : g_varItemRows.text(0, dialog->m_Row);
    dialog->strCls = QStringLiteral("TP312/");
    dialog->strAuthor = u8("曹雪芹");
    dialog->strMarcType = QStringLiteral("C");
    dialog->show();
    QApplication::processEvents();
    return dialog.get();
  }
  // A call number of record 1.
  static void callNo(const char *no, const char *cls = "1", const char *circ = "11") {
    exec(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, "
                        "marc_rec_no) VALUES ('%1', '%2', 'A', '%3', '0000000001')")
             .arg(u8(no), QLatin1String(cls), QLatin1String(circ)));
  }
  static QStringList column(const frmMarcBrowse *w, int col) {
    QStringList out;
    for (int r = 1; r < w->spdProject->rows(); ++r) out << w->spdProject->textMatrix(r, col);
    return out;
  }

  std::unique_ptr<rwtest::FakeMain> main;
  QPointer<frmMarcBrowse> window;
  std::unique_ptr<frmCreateItem> dialog;
};

}  // namespace orvelt::test
