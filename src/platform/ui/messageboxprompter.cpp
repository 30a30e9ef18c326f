/*
 * Puts prompts on the screen as modal Qt dialogs and waits for the answer. ask() maps the
 * request's icon, button set and default answer to QMessageBox values, runs the box and maps the
 * pressed button back; the two text prompts use QInputDialog and report acceptance through an ok
 * flag. Each dialog is parented to the window active at the time and lives for one call, so
 * nothing is kept between prompts.
 */
#include "platform/ui/messageboxprompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace orvelt {
namespace {

QMessageBox::StandardButton toStandard(PromptAnswer a) {
  switch (a) {
    case AnswerOk: return QMessageBox::Ok;
    case AnswerCancel: return QMessageBox::Cancel;
    case AnswerAbort: return QMessageBox::Abort;
    case AnswerRetry: return QMessageBox::Retry;
    case AnswerIgnore: return QMessageBox::Ignore;
    case AnswerYes: return QMessageBox::Yes;
    case AnswerNo: return QMessageBox::No;
  }
  // Reached only by a value outside the listed answers, since every case above returns.
  return QMessageBox::Ok;
}

// Takes an int because QMessageBox::exec() returns one. Cancel has no case of its own: it and any
// unlisted value come out as AnswerCancel.
PromptAnswer fromStandard(int b) {
  switch (b) {
    case QMessageBox::Ok: return AnswerOk;
    case QMessageBox::Abort: return AnswerAbort;
    case QMessageBox::Retry: return AnswerRetry;
    case QMessageBox::Ignore: return AnswerIgnore;
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    default: return AnswerCancel;
  }
}

}  // namespace

PromptAnswer MessageBoxPrompter::ask(const PromptRequest &r) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(r.title);
  box.setText(r.text);
  switch (r.icon) {
    case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::None: break;
  }
  QMessageBox::StandardButtons buttons;
  switch (r.buttons) {
    case PromptButtons::Ok: buttons = QMessageBox::Ok; break;
    case PromptButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case PromptButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case PromptButtons::YesNoCancel:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case PromptButtons::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
    case PromptButtons::AbortRetryIgnore:
      buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      break;
  }
  box.setStandardButtons(buttons);
  // Must follow setStandardButtons(): the box ignores a default button that it does not hold.
  box.setDefaultButton(toStandard(r.defaultAnswer));
  return fromStandard(box.exec());
}

QString MessageBoxPrompter::askText(const QString &title, const QString &label,
                                    const QString &initial, bool *ok) {
  return QInputDialog::getText(QApplication::activeWindow(), title, label, QLineEdit::Normal,
                               initial, ok);
}

QString MessageBoxPrompter::askSecret(const QString &title, const QString &label, bool *ok) {
  QInputDialog box(QApplication::activeWindow());
  box.setObjectName(QStringLiteral("secretPrompt"));
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(title);
  box.setLabelText(label);
  box.setTextEchoMode(QLineEdit::Password);
  // Chinese even where Qt's own translations are not installed.
  box.setOkButtonText(QStringLiteral("确定"));
  box.setCancelButtonText(QStringLiteral("取消"));
  const bool accepted = box.exec() == QDialog::Accepted;
  // The flag is optional, so a caller may pass null and look at the text alone.
  if (ok) *ok = accepted;
  // A cancelled prompt and an empty secret both give an empty string; only ok tells them apart.
  return accepted ? box.textValue() : QString();
}

}  // namespace orvelt
