/*
 * Writes a record window's unsaved grid to a JSON file and turns such files back into records at a
 * later start. blnKeepRecovery writes, refreshes and removes a window's file; intOfferRecoveries
 * reads leftovers and passes each accepted record to a new window, whose own file then replaces
 * the old one. Both rest on one session state for the whole process: without an id no window
 * writes, and once the ending flag is set the windows neither write nor remove files.
 * intKeepRecoveriesForNextStart sets that flag after a last pass over the windows.
 */
#include "recordwindow/recovery.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <csignal>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "marc/marcedit.h"
#include "platform/ui/ogridcelledit.h"
#include "recordwindow/editor/editorgrid.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/open.h"

using orvelt::editor::ColData;
using orvelt::editor::ColInd;
using orvelt::editor::ColTag;
using orvelt::editor::FirstFieldRow;
using orvelt::editor::LeaderRow;

namespace {

struct RecoverySession {
  QString id;           // "" until the program's login began one
  bool ending = false;  // the files stay for the next start
  int next = 0;         // numbers the files of this session
};
RecoverySession &session() {
  static RecoverySession s;
  return s;
}

const char kSuffix[] = ".json";

// "<pid>-<session>-<n>.json": the process and session that wrote it.
struct FileName {
  qint64 pid = 0;
  QString session;
};
// Takes "4711-ab12cd34ef56-3.json" apart into pid 4711 and session "ab12cd34ef56". The middle
// parts are joined again, so a session holding hyphens survives; the last part is dropped
// unchecked.
bool parseName(const QString &name, FileName &out) {
  if (!name.endsWith(QLatin1String(kSuffix))) return false;
  // sizeof counts the terminating NUL: 6 - 1 = 5 characters are cut.
  const QStringList parts = name.chopped(int(sizeof(kSuffix)) - 1).split(u'-');
  if (parts.size() < 3) return false;
  bool ok = false;
  out.pid = parts[0].toLongLong(&ok);
  // kill() takes zero and negative numbers for process groups, so such a pid must not reach
  // processRuns.
  if (!ok || out.pid <= 0) return false;
  out.session = parts.mid(1, parts.size() - 2).join(u'-');
  return !out.session.isEmpty();
}

// Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but
// belongs to another user.
bool processRuns(qint64 pid) {
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The keys must match those recordOf reads back. Leader and fields are stored beside this object,
// not in it.
QJsonObject headOf(const typMarcRecord &r) {
  return {{"kind", r.intKind},
          {"marcNo", r.strMarcNo},
          {"marcType", r.strMarcType},
          {"docType", r.strDocType},
          {"langCode", r.strLangCode},
          {"countryCode", r.strCountryCode},
          {"useFlag", r.strUseFlag},
          {"cataOper", r.strCataOper},
          {"cataDate", r.strCataDate},
          {"createOper", r.strCreateOper},
          {"createDate", r.strCreateDate},
          {"opacFlag", r.strOpacFlag},
          {"catalogLevel", r.strCatalogLevel},
          {"unicode", r.intUnicode}};
}

// The record a recovery file holds; false when it holds none.
bool recordOf(const QJsonObject &o, typMarcRecord &r, QString &title) {
  const QJsonObject h = o.value(QLatin1String("head")).toObject();
  const QJsonArray fields = o.value(QLatin1String("fields")).toArray();
  const QString leader = o.value(QLatin1String("leader")).toString();
  // A file that could not be opened or parsed arrives as an empty object and is turned away here,
  // as is a leader of any length but 24.
  if (h.isEmpty() || leader.size() != 24) return false;
  title = o.value(QLatin1String("title")).toString();
  r = typMarcRecord();
  r.intKind = h.value(QLatin1String("kind")).toInt();
  r.strMarcNo = h.value(QLatin1String("marcNo")).toString();
  // The second argument keeps the default of a fresh typMarcRecord when the key is missing or is
  // no string.
  r.strMarcType = h.value(QLatin1String("marcType")).toString(r.strMarcType);
  r.strDocType = h.value(QLatin1String("docType")).toString(r.strDocType);
  r.strLangCode = h.value(QLatin1String("langCode")).toString(r.strLangCode);
  r.strCountryCode = h.value(QLatin1String("countryCode")).toString(r.strCountryCode);
  r.strUseFlag = h.value(QLatin1String("useFlag")).toString(r.strUseFlag);
  r.strCataOper = h.value(QLatin1String("cataOper")).toString(r.strCataOper);
  r.strCataDate = h.value(QLatin1String("cataDate")).toString(r.strCataDate);
  r.strCreateOper = h.value(QLatin1String("createOper")).toString(r.strCreateOper);
  r.strCreateDate = h.value(QLatin1String("createDate")).toString(r.strCreateDate);
  r.strOpacFlag = h.value(QLatin1String("opacFlag")).toString(r.strOpacFlag);
  r.strCatalogLevel = h.value(QLatin1String("catalogLevel")).toString(r.strCatalogLevel);
  r.intUnicode = h.value(QLatin1String("unicode")).toInt();
  r.strLeader = leader;
  // Starts with no fields, just the record end mark; the loop then appends the stored ones in
  // order.
  r.strData = QChar(MarcRecordEnd);
  for (const QJsonValue &v : fields) {
    const QJsonArray f = v.toArray();
    // One malformed field rejects the whole record, and r is then left partly filled, so callers
    // must drop it on false.
    if (f.size() != 3) return false;
    if (intAppendField(r, NewFieldEntry(f[0].toString(), f[1].toString(), f[2].toString())) < 0)
      return false;
  }
  return true;
}

QString recordLabel(const typMarcRecord &r) {
  return r.strMarcNo.trimmed().isEmpty() ? QStringLiteral("新编记录")
                                         : QStringLiteral("记录") + r.strMarcNo.trimmed();
}

}  // namespace

namespace orvelt::recordwindow {

QString strRecoveryFolder() {
  return programHome() + QStringLiteral("/RECOVERY");
}

int intKeepRecoveriesForNextStart() {
  if (session().id.isEmpty()) return 0;
  int kept = 0;
  for (QWidget *widget : QApplication::allWidgets())
    if (auto *w = qobject_cast<frmMarcBrowse *>(widget))
      if (w->blnKeepRecovery()) ++kept;
  // Set only after the loop: with the flag up, blnKeepRecovery no longer writes and just reports
  // whether a file exists.
  session().ending = true;
  return kept;
}

void subBeginRecoverySession() {
  RecoverySession &s = session();
  // Id128 gives hex digits without hyphens, so the id stays one part of the file name. A new id
  // also lets the numbering restart at 0 without name clashes.
  s.id = QUuid::createUuid().toString(QUuid::Id128).left(12);
  s.ending = false;
  s.next = 0;
}

int intOfferRecoveries(QWidget *parent) {
  (void)parent;
  RecoverySession &s = session();
  if (s.id.isEmpty()) subBeginRecoverySession();

  struct Left {
    QString file;
    typMarcRecord record;
    QString title;
  };
  QList<Left> left;
  const QDir folder(strRecoveryFolder());
  const qint64 own = QCoreApplication::applicationPid();
  // QDir::Time lists the newest first; reversed, the oldest file is offered and opened first.
  for (const QFileInfo &info :
       folder.entryInfoList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files,
                            QDir::Time | QDir::Reversed)) {
    FileName name;
    if (!parseName(info.fileName(), name) || name.session == s.id) continue;
    // A program running on the same home keeps its own.
    if (name.pid != own && processRuns(name.pid)) continue;
    QFile f(info.filePath());
    Left l;
    l.file = info.filePath();
    const QJsonDocument doc =
        f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()) : QJsonDocument();
    // An unreadable file is logged and left on disk, so it is not among those deleted when the
    // offer is declined.
    if (!recordOf(doc.object(), l.record, l.title)) {
      LIB_WriteLogFile(QStringLiteral("intOfferRecoveries"),
                       QStringLiteral("无法读取未保存记录的恢复文件：") + l.file);
      continue;
    }
    left << l;
  }
  if (left.isEmpty()) return 0;

  QStringList names;
  for (const Left &l : left) names << recordLabel(l.record);
  const short answer = intShowMsg(
      QStringLiteral("S上次退出时有%1条记录的修改尚未保存：%2。\n"
                     "确定：在新窗口中打开这些记录，保存后修改才存入数据库；取消：放弃这些修改。")
          .arg(left.size())
          .arg(names.join(QStringLiteral("、"))));
  // Any answer other than 1 gives up the edits and deletes every file that was offered.
  if (answer != 1) {
    for (const Left &l : left) QFile::remove(l.file);
    return 0;
  }
  int opened = 0;
  for (const Left &l : left) {
    orvelt::ui::RecordWindowRequest request;
    request.title = QStringLiteral("【MARC】恢复未保存的修改-") + recordLabel(l.record);
    request.loadMode = 3;
    request.kind = l.record.intKind;
    request.marcBuf = l.record;
    // The QPointer turns null if the window is destroyed, which is why w is tested again after
    // subMarkEdited.
    QPointer<frmMarcBrowse> w = qobject_cast<frmMarcBrowse *>(openRecordWindow(request));
    // Without a window in edit mode 1 nothing could take the record over, so its file stays and it
    // is not counted.
    if (!w || w->m_iEditMode != 1) continue;
    // Has to precede blnKeepRecovery, which writes a file only while m_bModified is set.
    w->subMarkEdited();
    // The window's own file takes over; the old one goes only then.
    if (w && w->blnKeepRecovery()) QFile::remove(l.file);
    ++opened;
  }
  return opened;
}

}  // namespace orvelt::recordwindow

// True when a recovery file stands for the window's edits afterwards. The early returns go from
// the states that must leave the file alone to the one that removes it; only a modified window in
// edit mode 1 that is not closing gets past them.
bool frmMarcBrowse::blnKeepRecovery() {
  RecoverySession &s = session();
  if (s.id.isEmpty()) return false;
  // Windows closed during shutdown pass here too, and must not reach the removal below.
  if (s.ending) return !m_strRecoveryFile.isEmpty();
  // The simple view's grid is no record: what was kept stays.
  if (m_iEditMode == 2) return !m_strRecoveryFile.isEmpty();
  if (m_iEditMode != 1 || !m_bModified || m_bClosing) {
    if (!m_strRecoveryFile.isEmpty()) QFile::remove(m_strRecoveryFile);
    m_strRecoveryFile.clear();
    m_recoveryWritten.clear();
    return false;
  }
  orvelt::editor::EditorGrid &g = editGrid();
  const QChar shown = g.displayDelimiter();
  const orvelt::ui::OGridCellEdit *editing = vsfBM ? vsfBM->cellEdit() : nullptr;
  // A cell still being typed in is read from its open editor, so the latest keystrokes are kept
  // without ending the edit.
  auto text = [&](int row, int col) {
    if (editing && editing->row() == row && editing->col() == col) return editing->text();
    if (col == ColTag) return g.varGetGridTag(row);
    if (col == ColInd) return g.varGetGridInd(row);
    return g.strGetGridData(row);
  };
  QJsonArray fields;
  for (int r = FirstFieldRow; r < g.rows(); ++r) {
    const QString tag = text(r, ColTag).trimmed();
    QString data = text(r, ColData);
    // Tag and data decide alone: a row with nothing but indicators is dropped.
    if (tag.isEmpty() && data.trimmed().isEmpty()) continue;
    // The grid shows subfield marks as a display character; the file stores the real delimiter, so
    // recordOf can use the data as it is.
    data.replace(shown, QChar(MarcSubfieldDelim));
    fields.append(QJsonArray{tag, text(r, ColInd), data});
  }
  // recordOf accepts exactly 24 characters: a leader of 20 gets four spaces, a longer one is cut.
  QString leader = text(LeaderRow, ColData).left(24);
  leader = leader.leftJustified(24, u' ');
  const QJsonObject o{{"title", windowTitle()},
                      {"head", headOf(m_typCurMarc)},
                      {"leader", leader},
                      {"fields", fields}};
  const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
  // Unchanged content costs no disk write, so frequent calls are cheap.
  if (!m_strRecoveryFile.isEmpty() && bytes == m_recoveryWritten) return true;
  // The name is chosen once and reused until the file is removed, so a window has one file at a
  // time.
  if (m_strRecoveryFile.isEmpty()) {
    if (!QDir().mkpath(orvelt::recordwindow::strRecoveryFolder())) return false;
    m_strRecoveryFile = orvelt::recordwindow::strRecoveryFolder() +
                        QStringLiteral("/%1-%2-%3")
                            .arg(QCoreApplication::applicationPid())
                            .arg(s.id)
                            .arg(++s.next) +
                        QLatin1String(kSuffix);
  }
  QSaveFile f(m_strRecoveryFile);
  // QSaveFile replaces the target only on commit, so a failed write leaves the previous file
  // intact.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    LIB_WriteLogFile(QStringLiteral("frmMarcBrowse.blnKeepRecovery"),
                     QStringLiteral("无法写入未保存记录的恢复文件 %1：%2")
                         .arg(m_strRecoveryFile, f.errorString()));
    // Forgetting the last content makes the next call write again, even if the grid has not
    // changed by then.
    m_recoveryWritten.clear();
    return false;
  }
  m_recoveryWritten = bytes;
  return true;
}
