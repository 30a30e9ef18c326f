#include "common/ui/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/settings.h"

namespace orvelt::ui {

namespace {

// A name filter as the dialog's list shows it with the details hidden: its
// description without the patterns in brackets at its end.
QString strippedFilter(const QString &filter) {
  static const QRegularExpression details(
      QStringLiteral("^(.*)\\(([a-zA-Z0-9_.,*? +;#\\-\\[\\]@\\{\\}/!<>\\$%&=^~:\\|]*)\\)$"));
  const QRegularExpressionMatch m = details.match(filter);
  return (m.hasMatch() ? m.captured(1) : filter).simplified();
}

// Which filter, 1-based, the dialog names: Qt gives it whole, or (with the
// details hidden, in some versions) as the list shows it.
int filterIndexOf(const QStringList &filters, const QString &selected) {
  const qsizetype whole = filters.indexOf(selected);
  if (whole >= 0) return int(whole) + 1;
  const QString shown = selected.simplified();
  for (qsizetype i = 0; i < filters.size(); ++i)
    if (strippedFilter(filters[i]) == shown) return int(i) + 1;
  return 1;
}

FileDialogAnswer runRealDialog(QWidget *parent, const FileDialogRequest &request) {
  QFileDialog dialog(parent, request.title, request.folder);
  const QStringList filters = fileDialogNameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  // The descriptions carry their patterns already.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  FileDialogAnswer answer;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
  answer.fileName = dialog.selectedFiles().first();
  answer.filterIndex = filterIndexOf(filters, dialog.selectedNameFilter());
  return answer;
}

FileDialogRunner &runner() {
  static FileDialogRunner r;
  return r;
}

}  // namespace

QStringList fileDialogNameFilters(const QString &filter) {
  QStringList out;
  const QStringList parts = filter.split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString &p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    out << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return out;
}

FileDialogAnswer runFileDialog(QWidget *parent, const FileDialogRequest &request) {
  FileDialogRequest r = request;
  // A name with a folder of its own opens there.
  if (r.folder.isEmpty() && !QFileInfo(r.fileName).isAbsolute()) r.folder = lastFileDialogFolder();
  const FileDialogAnswer answer = runner() ? runner()(parent, r) : runRealDialog(parent, r);
  if (!answer.fileName.isEmpty())
    setLastFileDialogFolder(QFileInfo(answer.fileName).absolutePath());
  return answer;
}

void setFileDialogRunner(FileDialogRunner r) {
  runner() = std::move(r);
}

namespace {
const char kFolderSection[] = "FileDialog";
const char kFolderKey[] = "LastFolder";
}  // namespace

QString lastFileDialogFolder() {
  return getSetting(QLatin1String(kFolderSection), QLatin1String(kFolderKey));
}

void setLastFileDialogFolder(const QString &folder) {
  if (folder == lastFileDialogFolder()) return;
  saveSetting(QLatin1String(kFolderSection), QLatin1String(kFolderKey), folder);
}

}  // namespace orvelt::ui
