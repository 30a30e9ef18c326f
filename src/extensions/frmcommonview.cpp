/*
 * Shows one text or HTML document in a small fixed-size dialog and prints it. subLoadViewFile
 * reads the file, viewText decides whether it is showable and decodes it, and the box is changed
 * only after both have succeeded. The dialog places itself over its owner in showEvent.
 */
#include "extensions/frmcommonview.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "common/messages.h"
#include "extensions/core/utility.h"
#include "extensions/open.h"
#include "extensions/utilityui.h"
#include "platform/gbk.h"
#include "platform/ui/twips.h"

namespace {

// Twips, 1440 to the inch: 1400 is about 24.7 mm, used on all four sides.
constexpr int kMargin = 1400;

// The file's text, or nothing when the box cannot show it.
std::optional<QString> viewText(const QByteArray &bytes) {
  // The NUL test also turns away UTF-16 files, whose plain Latin letters carry a zero byte.
  if (bytes.contains('\0') || bytes.startsWith("{\\rtf")) return std::nullopt;
  // Stateless makes a character cut off at the end of the file count as an error instead of being
  // held back for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  // Has to follow the assignment to text: decode() converts only when its result is turned into a
  // string, and hasError() knows nothing before that.
  if (utf8.hasError()) text = gbk::decode(bytes);
  return text;
}

}  // namespace

frmCommonView::frmCommonView(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmCommonView"));
  setWindowTitle(QString::fromUtf8("Orvelt 最终用户许可协议"));
  rtxtLicense = new QTextEdit(this);
  rtxtLicense->setObjectName(QStringLiteral("rtxtLicense"));
  rtxtLicense->setAcceptRichText(true);
  cmdOk = new QPushButton(QString::fromUtf8("确定"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  cmdPrint = new QPushButton(QString::fromUtf8("打印(&P)"), this);
  cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
  // Enter goes to OK whichever button has the focus.
  cmdPrint->setAutoDefault(false);
  cmdOk->setAutoDefault(false);
  cmdOk->setDefault(true);
  connect(cmdOk, &QPushButton::clicked, this, &frmCommonView::cmdOK_Click);
  connect(cmdPrint, &QPushButton::clicked, this, &frmCommonView::cmdPrint_Click);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(cmdPrint);
  buttons->addStretch();
  buttons->addWidget(cmdOk);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(rtxtLicense, 1);
  layout->addLayout(buttons);
  setFixedSize(orvelt::ui::twipsToPixels(4695), orvelt::ui::twipsToPixels(5280));
}

void frmCommonView::subLoadViewFile(const QString &path) {
  if (path.isEmpty()) return;
  const QString file = strResolvePath(path);
  QFile f(file);
  if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = f.readAll();
  // readAll() returns what it got even when reading broke off, so the error is asked for
  // separately and half a document is not shown.
  if (f.error() != QFileDevice::NoError) return;
  const std::optional<QString> text = viewText(bytes);
  if (!text) return;
  // The suffix decides first: "a.TXT" full of tags stays plain text, "a.htm" is HTML even without
  // tags. For other names the content decides.
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
      (suffix != QLatin1String("txt") && Qt::mightBeRichText(*text)))
    rtxtLicense->setHtml(*text);
  else
    rtxtLicense->setPlainText(*text);
}

void frmCommonView::cmdPrint_Click() {
  QString error;
  if (subPrintRichText(rtxtLicense, kMargin, kMargin, kMargin, kMargin, windowTitle(), &error) < 0)
    intShowMsg(QStringLiteral("E") + QString::fromUtf8("打印失败：") + error);
}

// Centred on the owner's frame by our own reckoning: Qt's placement guesses
// a title bar, which a screen without a window manager does not draw.
void frmCommonView::showEvent(QShowEvent *event) {
  if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
      owner && owner->isVisible()) {
    // move() places the frame of a window.
    QRect placed(QPoint(), frameGeometry().size());
    placed.moveCenter(owner->frameGeometry().center());
    if (const QScreen *screen = owner->screen()) {
      const QRect room = screen->availableGeometry();
      // Keeps the frame on the screen. With room from 0 to 1919 and a frame 300 wide, left may go
      // up to 1919 - 300 + 1 = 1620. For a frame wider than the screen qMax lifts the upper bound
      // to room.left(), as qBound needs min <= max.
      placed.moveLeft(
          qBound(room.left(), placed.left(), qMax(room.left(), room.right() - placed.width() + 1)));
      placed.moveTop(
          qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() - placed.height() + 1)));
    }
    // Comes before the base call, since QDialog::showEvent leaves a window alone that has been
    // moved explicitly.
    move(placed.topLeft());
  }
  QDialog::showEvent(event);
}

void frmCommonView::cmdOK_Click() {
  accept();
}

namespace orvelt::extensions {

void showLicenceViewer(QWidget *owner) {
  frmCommonView viewer(owner);
  viewer.subLoadViewFile(QString());
  viewer.exec();
}

}  // namespace orvelt::extensions
