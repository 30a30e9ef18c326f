#pragma once
// The open and save file dialogs of the windows, through one seam: a
// window asks with a request in the old dialog's terms (title, the filter
// text of descriptions and patterns joined by "|", the name it starts with)
// and gets the chosen file and which filter was in use. Tests install a
// runner with scripted answers.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace orvelt::ui {

struct FileDialogRequest {
  QString title;
  // "GBK编码文件(*.*)|*.*|Unicode编码文件(*.*)|*.*": description, pattern, ...
  QString filter;
  QString fileName;   // the name the dialog starts with
  QString folder;     // where it opens; "" where the last dialog chose a file
  bool save = false;  // a save dialog (any name) instead of an open one (an existing file)
  QString defaultSuffix;
  // A save dialog asks before an existing file is chosen; off for files
  // that are appended to.
  bool confirmOverwrite = true;
};

struct FileDialogAnswer {
  QString fileName;     // "" when the dialog was cancelled
  int filterIndex = 0;  // 1-based: the filter in use when it closed
};

using FileDialogRunner =
    std::function<FileDialogAnswer(QWidget *parent, const FileDialogRequest &request)>;

FileDialogAnswer runFileDialog(QWidget *parent, const FileDialogRequest &request);
// An empty runner puts the real dialog back.
void setFileDialogRunner(FileDialogRunner runner);

// Where the last dialog chose a file, kept in the settings store across
// runs; "" when none has yet (a dialog then opens in the current folder).
// Every answer with a file moves it.
QString lastFileDialogFolder();
void setLastFileDialogFolder(const QString &folder);

// The filter text as the dialog's name filters, one per pair. "*.*" means
// every file, with or without a dot, as it did where the texts come from.
QStringList fileDialogNameFilters(const QString &filter);

}  // namespace orvelt::ui
