/*
 * Connects the remote sources to the record window and opens the thesis search.
 * installRemoteSources fills the shared hooks with loaders and with two readers of the
 * configuration tables, and it must run before a record window asks for either.
 */
#include "remote/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/mainwindowservices.h"
#include "recordwindow/recordwindowhooks.h"
#include "remote/core/z39config.h"
#include "remote/frmpapersearch.h"
#include "remote/frmz39autocond.h"
#include "remote/linkedsearch.h"
#include "remote/z39download.h"
#include "remote/z39upload.h"

namespace orvelt::remote {

void installRemoteSources() {
  recordwindow::RecordWindowHooks &h = recordwindow::recordWindowHooks();
  h.loaders[4] = intLoadListFromDataCentre;
  h.downloadDataCentreMarc = intDownloadDataCentreMarc;
  h.loaders[5] = intLoadListFromPaperSearch;
  installZ39Download();
  installZ39Upload();
  installLinkedSearch();
  // The tables are read at each call and copied out, so sites loaded or changed after installation
  // are seen by the next caller.
  h.z39Targets = [] {
    QVector<recordwindow::typZ39Server> out;
    for (const typZ39Host &host : g_typZ39Host) {
      recordwindow::typZ39Server s;
      s.strName = host.strHostName;
      for (const typZ39Db &db : host.arrDb)
        s.arrDatabases << recordwindow::typZ39Database{db.strDbName,    db.strAddress,
                                                       db.strUser,      db.strPassword,
                                                       0,               db.strUploadType,
                                                       db.strCtlField};
      out << s;
    }
    return out;
  };
  h.derivedWindows.z39Attributes = [] {
    QVector<QStringList> out;
    for (const typZ39Attr &a : g_typZ39Attr) out << QStringList{a.strAttrName, a.strUseAttr, a.strIdxGrp};
    return out;
  };
}

void loadZ39AutoCond() {
  // Called for its effect alone: it creates the hidden window if there is none.
  z39AutoCond();
}

QWidget *showPaperSearch() {
  // The pointer becomes null by itself when the window is destroyed, which lets the next call tell
  // a closed window from an open one and create it anew.
  static QPointer<frmPaperSearch> open;
  return ui::openOneChild(
      open,
      [](frmPaperSearch *w) {
        QMdiSubWindow *sub = ui::addChildWindow(w, ui::kFixedChildFrame);
        if (!sub) {
          w->show();
          return;
        }
        // The frame deletes it.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        ui::showFixedChild(sub);
      },
      ui::subRestoreAndBringForward);
}

}  // namespace orvelt::remote
