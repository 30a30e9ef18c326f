/*
 * Picks the name of a file to write through one process-wide function slot: an installed chooser
 * answers the request, and while the slot is empty Qt's own save dialog does.
 */
#include "printing/savefilechooser.h"

#include <QFileDialog>

namespace orvelt::printing {
namespace {

SaveFileChooser &chooser() {
  static SaveFileChooser c;
  return c;
}

QString fileDialog(QWidget *parent, const SaveFileRequest &request) {
  QFileDialog dialog(parent, request.title, request.folder, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  // Cancelling gives a null string, which callers see as empty.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

}  // namespace

QString strChooseSaveFile(QWidget *parent, const SaveFileRequest &request) {
  // The slot is tested on each call, so a chooser installed or removed between two calls takes
  // effect at once.
  return chooser() ? chooser()(parent, request) : fileDialog(parent, request);
}

void setSaveFileChooser(SaveFileChooser c) {
  chooser() = std::move(c);
}

}  // namespace orvelt::printing
