#pragma once
// The save dialog of the card parameter dialogs: asks for the name of a file
// to write. Tests install their own chooser with scripted answers.

#include <QString>

#include <functional>

class QWidget;

namespace orvelt::printing {

struct SaveFileRequest {
  QString title;
  QString folder;                 // where the dialog opens
  QString filter;                 // e.g. "用户卡片模板文件 (*.inb)"
  QString defaultSuffix;          // added to a name typed without one
  bool confirmOverwrite = false;  // the dialog asks before an existing file is replaced
};

// "" when the user cancels. An existing file may be chosen; it is replaced
// without a question unless the request asks for one.
using SaveFileChooser = std::function<QString(QWidget *parent, const SaveFileRequest &request)>;
QString strChooseSaveFile(QWidget *parent, const SaveFileRequest &request);
// An empty chooser puts the file dialog back.
void setSaveFileChooser(SaveFileChooser chooser);

}  // namespace orvelt::printing
