/*
 * Edits one text in a small fixed window and hands it back through the shared dialog globals.
 * setLabelText() turns the line breaks into the editor's form and labelText() turns them back, and
 * the trip through the special-character dialog uses the same pair. An event filter on the editor
 * sees Enter and F8 before the editor can use them.
 */
#include "printing/frmcardmodify.h"

#include <QKeyEvent>
#include <QTextCursor>

#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/unichar.h"
#include "common/windowglobals.h"
#include "platform/ui/twips.h"

namespace {

// Twips, 1440 to the inch: at 96 dpi 15 make a pixel, so the window is 5160 / 15 = 344 pixels wide
// and 1485 / 15 = 99 high, with about 32 left under the editor for the buttons.
constexpr int kWidthTwips = 5160;
constexpr int kHeightTwips = 1485;
constexpr int kEditorHeightTwips = 1000;

}  // namespace

frmCardModify::frmCardModify(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCardModify"));
  setWindowTitle(QString::fromUtf8("卡片修改"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  orvelt::ui::mainWindowServices().addWindow(this);

  txtLabel = new QPlainTextEdit(this);
  txtLabel->setObjectName(QStringLiteral("txtLabel"));
  // Without this, Tab would put a tab character into the label instead of moving to the buttons.
  txtLabel->setTabChangesFocus(true);
  txtLabel->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txtLabel->installEventFilter(this);
  cmdOK = new QPushButton(QString::fromUtf8("确认(&O)"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QString::fromUtf8("取消(&C)"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  connect(cmdOK, &QPushButton::clicked, this, &frmCardModify::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmCardModify::cmdCancel_Click);
  Form_Load();
}

void frmCardModify::Form_Load() {
  using orvelt::ui::twipsToPixels;
  setWindowTitle(QString::fromUtf8("卡片快速修改"));
  cmdOK->setText(QString::fromUtf8("确定(&O)"));
  cmdCancel->setText(QString::fromUtf8("取消(&C)"));
  const int w = twipsToPixels(kWidthTwips), h = twipsToPixels(kHeightTwips);
  setFixedSize(w, h);
  txtLabel->setGeometry(0, 0, w, twipsToPixels(kEditorHeightTwips));
  subSetEditFont(txtLabel);
  // The 6 pixels are the gaps of 3 above and 3 below the buttons.
  const int bw = 90, bh = h - txtLabel->height() - 6;
  cmdOK->setGeometry(w - 2 * bw - 10, txtLabel->height() + 3, bw, bh);
  cmdCancel->setGeometry(w - bw - 5, txtLabel->height() + 3, bw, bh);
  subCenterForm(this, false);
}

void frmCardModify::setLabelText(const QString &text) {
  QString shown = text;
  // Pairs go first; replacing single CRs first would turn one CR LF into two line breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  txtLabel->setPlainText(shown);
  startEdit();
}

// Each line break comes back as CR LF, even one that went in as a lone CR or LF.
QString frmCardModify::labelText() const {
  QString text = txtLabel->toPlainText();
  text.replace(u'\n', QStringLiteral("\r\n"));
  return text;
}

void frmCardModify::startEdit() {
  QTextCursor c = txtLabel->textCursor();
  c.movePosition(QTextCursor::End);
  txtLabel->setTextCursor(c);
}

void frmCardModify::cmdOK_Click() {
  g_strDlgResult = labelText();
  g_blnDlgOK = true;
  accept();
}

void frmCardModify::cmdCancel_Click() {
  reject();
}

// QDialog sends Escape and the close box here as well as Cancel, so a true left over from an
// earlier dialog is cleared on each of these ways out.
void frmCardModify::reject() {
  g_blnDlgOK = false;
  QDialog::reject();
}

void frmCardModify::txtLabel_F8() {
  g_strUniCharText = labelText();
  // The dialog's caret starts at the beginning of the text.
  g_intUniCharSelStart = 0;
  subShowUniChar(this);
  // Puts the caret back at the end, wherever the characters were inserted.
  setLabelText(g_strUniCharText);
  txtLabel->setFocus();
}

bool frmCardModify::eventFilter(QObject *watched, QEvent *event) {
  if (watched == txtLabel) {
    if (event->type() == QEvent::FocusIn) {
      startEdit();
    } else if (event->type() == QEvent::KeyPress) {
      auto *key = static_cast<QKeyEvent *>(event);
      // Handled here because the editor would take Enter as a new line and the default button
      // would never see it.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        cmdOK_Click();
        return true;
      }
      if (key->key() == Qt::Key_F8) {
        txtLabel_F8();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}
