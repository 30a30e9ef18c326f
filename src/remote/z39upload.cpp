/*
 * Connects the record window's upload hook to an Upload object kept as a child of the window.
 * WindowView gives the upload its access to the window: the current record, the edit grid, the
 * save and check routines, the status line and the timer. The hook finds or makes the window's
 * upload, renews its settings when none is running, and starts it. The client factory and the mode
 * chooser are held for the whole program, not for one window.
 */
#include "remote/z39upload.h"

#include <QPointer>

#include "common/settingsregistry.h"
#include "common/windowglobals.h"
#include "platform/ui/keyedbars.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"
#include "remote/core/upload.h"
#include "remote/frmnlcuploadselect.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::remote {

namespace {

// Held in a function's static, so it exists by the first call, even one made while other statics
// are still being set up.
std::function<z39::Z39Client *()> &clientFactory() {
  static std::function<z39::Z39Client *()> f;
  return f;
}

std::function<QString(frmMarcBrowse &)> &modeChooser() {
  static std::function<QString(frmMarcBrowse &)> f;
  return f;
}

// The window as its uploads see it.
class WindowView final : public z39::UploadWindow {
 public:
  explicit WindowView(frmMarcBrowse &w) : w(w) {}
  frmMarcBrowse &w;

  typMarcRecord &record() override { return w.m_typCurMarc; }
  bool uploading() const override { return w.m_bUploading; }
  void setUploading(bool on) override {
    w.m_bUploading = on;
    if (auto *b = w.tbEditWindow->button(u"Upload"_s)) b->setEnabled(!on);
  }
  int checkRecord() override { return w.MARC_EDIT_bCheck(1); }
  int save(int mode) override { return w.MARC_EDIT_iSave(mode); }
  // As the editor's save decides it.
  bool saveChecks(int mode) const override {
    // Mode 1 checks whatever the setting says. In other modes a stored MarcCheck decides, and the
    // default counts only when none is stored: a stored 0 gives false even where the default is 1.
    const QVariant check = orvelt::settings().value(u"MarcCheck"_s);
    return mode == 1 ||
           (check.isValid() ? check : orvelt::settingDefault(u"MarcCheck"_s)).toInt() == 1;
  }
  void clearModified() override { w.m_bModified = false; }
  // Does nothing when m_iCurMarc is no index into the list, so a current record without a list
  // entry is left as it is.
  void replaceListCopy() override {
    if (w.m_iCurMarc >= 0 && w.m_iCurMarc < w.m_arrMarc.size())
      w.m_arrMarc[w.m_iCurMarc] = w.m_typCurMarc;
  }
  void setEditToolState(const QString &key, bool enabled) override {
    w.subSetEditToolState(key, enabled);
  }
  void refreshParentRow() override { w.subRefreshParentRow(); }
  void autoSizeDataCol() override { w.editGrid().subAutoSizeDataCol(); }
  void recordInfoLine() override { w.intRecordInfoLine(w.m_typCurMarc); }
  int gridRows() const override { return w.editGrid().rows(); }
  QString gridTag(int row) const override { return w.editGrid().varGetGridTag(row); }
  QString gridData(int row) const override { return w.editGrid().strGetGridData(row); }
  void setGridData(int row, const QString &text) override { w.subSetGridData(row, text); }
  void deleteGridRow(int row) override { w.subDeleteGridRow(row); }
  void insertGridField(const typMarcFieldEntry &entry) override {
    int row = 0;
    w.editGrid().intInsertGridField(entry, row);
  }
  QChar displayDelimiter() const override { return w.editGrid().displayDelimiter(); }
  // The window's methods take the flag the other way round: stamp true is passed as 0, false as 1.
  int gridToRecord(bool unicode, bool stamp) override {
    return unicode ? w.intGridToRecordUnicode(w.m_typCurMarc, stamp ? 0 : 1)
                   : w.intGridToRecord(w.m_typCurMarc, stamp ? 0 : 1);
  }
  void setStatus(const QString &status) override {
    w.m_strStatusText = status;
    recordwindow::recordWindowHooks().showCaptionStatus(w);
  }
  // The dialog's answer comes through g_strDlgResult, so it is read only after exec returns.
  QString chooseNlcMode() override {
    if (modeChooser()) return modeChooser()(w);
    frmNLCUploadSelect d(&w);
    d.exec();
    return g_strDlgResult;
  }
  QTimer *calisTimer() override { return w.tmrCalis; }
};

// The upload of one window and its view, a child of the window: an answer
// that comes after the window has gone reaches nothing.
class WindowUpload final : public QObject {
 public:
  // The settings and the client factory are handed over when the window's upload is made; the hook
  // later renews only the settings.
  explicit WindowUpload(frmMarcBrowse &w)
      : QObject(&w), view(w), upload(view, z39::UploadSettings::fromSettings(), clientFactory()) {
    setObjectName(u"z39upload"_s);
  }
  WindowView view;
  z39::Upload upload;
};

}  // namespace

// The reference is good as long as the window lives, since the window owns the object behind it.
z39::Upload &z39UploadOf(frmMarcBrowse &w) {
  auto *u = w.findChild<WindowUpload *>(u"z39upload"_s, Qt::FindDirectChildrenOnly);
  if (!u) u = new WindowUpload(w);
  return u->upload;
}

void setUploadClientFactory(std::function<z39::Z39Client *()> factory) {
  clientFactory() = std::move(factory);
}

void setNlcModeChooser(std::function<QString(frmMarcBrowse &)> chooser) {
  modeChooser() = std::move(chooser);
}

void installZ39Upload() {
  recordwindow::recordWindowHooks().uploadCalis = [](frmMarcBrowse &w, const QString &param) {
    z39::Upload &u = z39UploadOf(w);
    // Settings changed since the last upload are picked up here, but an upload still running keeps
    // those it began with.
    if (!w.m_bUploading) u.setSettings(z39::UploadSettings::fromSettings());
    u.Upload_CALIS(param);
  };
}

}  // namespace orvelt::remote
