#include "common/ui/filedialog.h"

#include <QFileDialog>

namespace orvelt::ui {

namespace {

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
  answer.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (answer.filterIndex < 1) answer.filterIndex = 1;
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
  if (runner()) return runner()(parent, request);
  return runRealDialog(parent, request);
}

void setFileDialogRunner(FileDialogRunner r) {
  runner() = std::move(r);
}

}  // namespace orvelt::ui
