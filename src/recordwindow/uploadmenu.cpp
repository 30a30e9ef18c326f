// The edit toolbar's drop-down items: the upload targets, rebuilt for the
// shown record from the Z39.50 target list, the batch audit and the
// function keys of the Fn menu.

#include "recordwindow/uploadmenu.h"

#include <QMenu>

#include "common/settingsregistry.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::recordwindow {

// Joins five parts in fixed order, and empty ones keep their slash: address h and name d alone
// give "h/d///". The stored default targets are compared with this exact text, so the order and
// the separator must not change.
QString strUploadParameter(const typZ39Database &db) {
  return QStringList{db.strAddress, db.strName, db.strUser, db.strPassword, db.strControlField}
      .join(QLatin1Char('/'));
}

QString strDefaultUploadTarget(int index) {
  if (index != 0 && index != 1) return {};
  const QString k = QStringLiteral("BM_Z3950_Upload%1").arg(index);
  // A value in the settings wins even when it is empty; the stored one is asked only when the key
  // is absent.
  return orvelt::settings().contains(k) ? orvelt::settings().text(k)
                                        : orvelt::storedSettingValue(k).toString();
}

QString strNoUploadTarget() {
  return QString::fromUtf8("(没有可以上载该记录的书目中心)");
}

QVector<UploadMenuEntry> uploadMenuEntries(const QVector<typZ39Server> &servers,
                                           const QString &marcType, const QStringList &defaults) {
  QVector<UploadMenuEntry> out;
  for (const typZ39Server &server : servers) {
    for (const typZ39Database &db : server.arrDatabases) {
      // Tested before each database, so the list can stop in the middle of a server; targets keep
      // the order of the server list.
      if (out.size() == kUploadMenuItems) return out;
      // "A" accepts every record type, other values only their own: a record of type "U" is
      // offered databases marked "A" or "U".
      if (db.strUploadType != QLatin1String("A") && db.strUploadType != marcType) continue;
      UploadMenuEntry e;
      e.parameter = strUploadParameter(db);
      e.caption = server.strName + QLatin1Char('-') + db.strName;
      if (defaults.contains(e.parameter)) e.caption += QString::fromUtf8("(默认)");
      out << e;
    }
  }
  // The menu then holds one disabled line. Its empty parameter becomes an empty tag, which
  // subUploadToMenuTarget refuses.
  if (out.isEmpty()) out << UploadMenuEntry{strNoUploadTarget(), QString(), false};
  return out;
}

}  // namespace orvelt::recordwindow

namespace rw = orvelt::recordwindow;

namespace {

// The default targets for CNMARC and USMARC.
QStringList defaultUploadTargets() {
  QStringList out;
  for (int i = 0; i < 2; ++i) {
    const QString v = rw::strDefaultUploadTarget(i);
    if (!v.isEmpty()) out << v;
  }
  return out;
}

QString uploadItemKey(int index) {
  return QStringLiteral("mnuUpload%1").arg(index);
}

}  // namespace

// Runs when the menu is about to open, at a menu click and after an upload, so that captions and
// tags fit the record on show. Slots beyond the last entry are hidden.
void frmMarcBrowse::subBuildUploadMenu() {
  orvelt::ui::KeyedToolButton *upload = tbEditWindow->button(QStringLiteral("Upload"));
  if (!upload) return;
  const QVector<rw::UploadMenuEntry> entries = rw::uploadMenuEntries(
      rw::recordWindowHooks().z39Targets(), m_typCurMarc.strMarcType, defaultUploadTargets());
  for (int i = 0; i < rw::kUploadMenuItems; ++i) {
    orvelt::ui::ToolMenuItem *item = upload->menuItem(uploadItemKey(i));
    if (!item) continue;
    if (i < entries.size()) {
      const rw::UploadMenuEntry &e = entries[i];
      item->caption = e.caption;
      item->tag = e.parameter;
      QString text = e.caption;
      // Qt takes a single & in an action's text as a shortcut mark, so it is doubled. replace
      // works in place, hence the copy: caption and tooltip keep the plain text.
      item->action->setText(text.replace(QLatin1Char('&'), QLatin1String("&&")));
      // The tag carries a password: the tooltip says only what the caption does.
      item->action->setToolTip(e.caption);
      item->action->setEnabled(e.enabled);
      item->setVisible(true);
    } else {
      // A hidden item keeps no target a forward could still reach.
      item->tag.clear();
      item->setVisible(false);
    }
  }
}

void frmMarcBrowse::tbEditWindow_ButtonMenuClick(const QString &itemKey) {
  // Refreshes the tags first, so that the slot number is looked up among the targets of the
  // current record.
  subBuildUploadMenu();
  for (int i = 0; i < rw::kUploadMenuItems; ++i) {
    if (itemKey == uploadItemKey(i)) {
      subUploadToMenuTarget(i);
      return;
    }
  }
  // The Fn menu's items: the function key of the number.
  if (itemKey.startsWith(QLatin1String("mnuF"))) {
    bool ok = false;
    // Drops the four letters of "mnuF": "mnuF11" gives 11. A rest that is no number is ignored.
    const int n = itemKey.mid(4).toInt(&ok);
    if (ok) mnuFnClick(n);
    return;
  }
  if (itemKey == QLatin1String("mnuAuditAll")) {
    // The slot is looked up by name at run time; when the class has none, the user gets the
    // not-built notice instead.
    if (metaObject()->indexOfMethod("mnuAuditAll_Click()") >= 0)
      QMetaObject::invokeMethod(this, "mnuAuditAll_Click", Qt::DirectConnection);
    else
      rw::subServiceNotBuilt(QString::fromUtf8("批量审校MARC"));
  }
}

void frmMarcBrowse::subUploadToMenuTarget(int index) {
  orvelt::ui::KeyedToolButton *upload = tbEditWindow->button(QStringLiteral("Upload"));
  const orvelt::ui::ToolMenuItem *item = upload ? upload->menuItem(uploadItemKey(index)) : nullptr;
  if (!item || item->tag.isEmpty()) return;
  QPointer<frmMarcBrowse> self(this);
  Upload_CALIS(item->tag);
  // The upload may end with the window gone, so the menu is rebuilt only if it still exists.
  if (self) subBuildUploadMenu();
}

void frmMarcBrowse::Upload_CALIS(const QString &strParam) {
  if (strParam.isEmpty() || blnRefuseInSimpleView()) return;
  rw::recordWindowHooks().uploadCalis(*this, strParam);
}
