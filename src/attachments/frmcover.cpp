/*
 * Shows, deletes and uploads the cover picture for one of several ISBNs, in a dialog that resizes
 * itself to the picture. The caller sets m_strISBN and then calls Form_Load, which fills the combo
 * box and shows the first cover. Choosing another ISBN or finishing an upload goes through
 * iShowCover, which loads the bytes, decodes them and refits the dialog. The ISBN is turned into a
 * key before each database call.
 */
#include "attachments/frmcover.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <limits>

#include "attachments/coverstore.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "platform/prompter.h"
#include "platform/ui/twips.h"

namespace at = orvelt::attachments;
using orvelt::ui::pixelsToTwips;
using orvelt::ui::twipsToPixels;

namespace {

// In twips: the 3000-wide picture box plus a margin of 120 on either side.
constexpr int kFormWidth = 3240;
constexpr int kCoverWidth = 3000;

}  // namespace

frmCover::frmCover(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCover"));
  setWindowTitle(u8("封面图片"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  Label1 = new QLabel(QStringLiteral("ISBN"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(twipsToPixels(120), twipsToPixels(180), twipsToPixels(600), twipsToPixels(300));
  cboISBN = new QComboBox(this);
  cboISBN->setObjectName(QStringLiteral("cboISBN"));
  cboISBN->setGeometry(twipsToPixels(720), twipsToPixels(120), twipsToPixels(2400),
                       twipsToPixels(330));
  Label1->setBuddy(cboISBN);
  cmdDel = new QPushButton(u8("删除图片"), this);
  cmdDel->setObjectName(QStringLiteral("cmdDel"));
  cmdDel->setGeometry(twipsToPixels(120), twipsToPixels(570), twipsToPixels(1200),
                      twipsToPixels(400));
  cmdOpen = new QPushButton(u8("选择并上传图片"), this);
  cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
  cmdOpen->setGeometry(twipsToPixels(1380), twipsToPixels(570), twipsToPixels(1740),
                       twipsToPixels(400));
  // Push buttons in a QDialog are auto-default, so without this Enter could trigger the delete
  // button.
  for (QPushButton *b : {cmdDel, cmdOpen}) b->setAutoDefault(false);
  imgCover = new QLabel(this);
  imgCover->setObjectName(QStringLiteral("imgCover"));
  imgCover->setFrameShape(QFrame::Box);
  // The pixmap is stretched to fill the label, so the proportions are right only if
  // subFitCoverImage shapes the label like the picture.
  imgCover->setScaledContents(true);
  imgCover->setGeometry(twipsToPixels(120), twipsToPixels(1080), twipsToPixels(kCoverWidth),
                        twipsToPixels(m_coverHeight));
  setFixedSize(twipsToPixels(kFormWidth), twipsToPixels(m_formHeight));
  connect(cboISBN, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Emptying the box reports index -1, which has no ISBN to show.
    if (i >= 0) iShowCover(cboISBN->itemText(i));
  });
  connect(cmdDel, &QPushButton::clicked, this, &frmCover::cmdDel_Click);
  connect(cmdOpen, &QPushButton::clicked, this, &frmCover::cmdOpen_Click);
}

void frmCover::Form_Load() {
  // The first item added becomes current by itself and would load its cover through the signal.
  // The cover is loaded once, directly, after the list is complete.
  cboISBN->blockSignals(true);
  cboISBN->clear();
  for (const QString &piece : m_strISBN.split(u'|')) {
    // The closing "|" leaves an empty last piece: "A|B|" splits into A, B and an empty one.
    // Reading stops at the first empty piece, so "A||B|" offers only A.
    if (piece.isEmpty()) break;
    cboISBN->addItem(piece);
  }
  cboISBN->blockSignals(false);
  if (cboISBN->count()) {
    cboISBN->setCurrentIndex(0);
    iShowCover(cboISBN->itemText(0));
  }
}

// Changes the stored picture and the label together. It does not resize anything; subFitCoverImage
// reads m_picture and must run afterwards.
void frmCover::showPicture(const QImage &picture) {
  m_picture = picture;
  imgCover->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

int frmCover::iShowCover(const QString &isbn, const QImage &defaultPicture) {
  const QString key = at::strCoverIsbnKey(isbn);
  QByteArray bytes;
  bool found = false;
  if (at::intLoadCover(key, bytes, &found) < 0) return 0;  // left as it was, silently
  setWindowTitle(u8("封面图片"));
  int kind = -1;
  if (!found) {
    showPicture(defaultPicture);
  } else {
    kind = at::intPictureKind(bytes);
    QString error;
    // The bytes are also written out under a path built from system value 12. If that fails, the
    // method returns 0 before the picture is replaced.
    const QString path = at::strWritePortrait(varGetSysValue(12).toString(), bytes, &error);
    if (path.isEmpty()) return 0;
    // Decoded from what was written, under the bounds of a cover.
    const QImage image = at::coverPicture(bytes, &error);
    if (image.isNull()) return 0;
    showPicture(image);
  }
  subFitCoverImage();
  return kind;
}

void frmCover::subFitCoverImage() {
  // The dialog stays on the screen: a picture taller than the room left
  // there is shown narrower, in its own proportions.
  const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int frame = std::max(frameGeometry().height() - geometry().height(), 40);
  // Room for the picture alone: 1650 twips are the dialog's other height, 1080 above the picture
  // and 570 below. Without a screen no limit applies.
  const qint64 room =
      screen ? std::max<qint64>(15, pixelsToTwips(screen->availableGeometry().height() - frame) - 1650)
             : std::numeric_limits<int>::max();
  m_coverWidth = kCoverWidth;
  if (!m_picture.isNull() && m_picture.width() > 0) {
    const qint64 w = m_picture.width(), h = m_picture.height();
    // A 600 by 900 picture becomes 3000 * 900 / 600 = 4500 high. If the room is only 4000, the
    // height is 4000 and the width 4000 * 600 / 900 = 2666. The products are 64-bit to avoid
    // overflow, and 15 is the smallest side.
    qint64 height = std::max<qint64>(15, kCoverWidth * h / w);
    if (height > room) {
      height = room;
      m_coverWidth = int(std::max<qint64>(15, room * w / h));
    }
    m_coverHeight = int(height);
  }
  // With no picture the previous height is kept, but still held to the room.
  m_coverHeight = int(std::min<qint64>(m_coverHeight, room));
  m_formHeight = m_coverHeight + 1650;
  imgCover->resize(twipsToPixels(m_coverWidth), twipsToPixels(m_coverHeight));
  setFixedSize(twipsToPixels(kFormWidth), twipsToPixels(m_formHeight));
  // Grown downwards past the screen's edge: moved up into it.
  if (screen && isVisible()) {
    const QRect area = screen->availableGeometry();
    const QRect f = frameGeometry();
    // QRect::bottom() is one less than top plus height, hence the + 1: a 400-high frame in an area
    // ending at 999 goes to 600. The max keeps the title bar on screen.
    if (f.bottom() > area.bottom())
      move(x(), std::max(area.top(), area.bottom() + 1 - f.height()) + (y() - f.y()));
  }
}

void frmCover::cmdDel_Click() {
  const QString key = at::strCoverIsbnKey(cboISBN->currentText());
  if (key.isEmpty()) return;
  if (at::intDeleteCover(key) < 0) LIB_ReportError();
  showPicture(QImage());
}

void frmCover::cmdOpen_Click() {
  orvelt::ui::FileDialogRequest request;
  request.filter =
      u8("所有图片文件(*.jpg,*.gif)|*.jpg;*.gif|JPEG图像(*.jpg)|*.jpg|GIF图像(*.gif)|*.gif");
  const QString file = orvelt::ui::runFileDialog(this, request).fileName;
  if (file.isEmpty()) return;
  // Takes back the "uploaded" title of an earlier upload before a new attempt is made.
  setWindowTitle(u8("封面图片"));
  const QString key = at::strCoverIsbnKey(cboISBN->currentText());
  if (key.isEmpty()) return;
  QString error;
  switch (at::uploadCoverFile(key, file, &error)) {
    case at::UploadResult::Stored:
      // What is stored now, never the picture shown before: the box is
      // emptied first, as a show that fails leaves it as it was.
      showPicture(QImage());
      iShowCover(cboISBN->currentText());
      // Set after iShowCover, which puts the plain title back.
      setWindowTitle(u8("封面图片已上传"));
      return;
    case at::UploadResult::Failed:
      LIB_ReportError();
      return;
    case at::UploadResult::Unreadable:
    case at::UploadResult::NotAPicture:
    // These three share one prompt, with the text uploadCoverFile left in error; a Failed result
    // goes through LIB_ReportError instead.
    case at::UploadResult::TooLarge: {
      orvelt::PromptRequest r;
      r.type = u'E';
      r.icon = orvelt::PromptIcon::Error;
      r.title = u8("错误提示");
      r.text = error;
      orvelt::prompter().ask(r);
      return;
    }
  }
}
