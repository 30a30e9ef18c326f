// Cover pictures on SQLite and PostgreSQL: the key of an ISBN, pictures
// stored and shown byte for byte, the kind by the first bytes, an upload
// that replaces or, failing, keeps the old picture (a damaged or oversized
// one never replaces it) and the dialog's fit inside the screen. The record
// window's command that opens it is driven in tests/day.

#include "attachmenttest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include "attachments/coverstore.h"
#include "attachments/frmcover.h"
#include "attachments/open.h"
#include "common/ui/filedialog.h"
#include "support/handzip.h"

using namespace attest;
namespace at = orvelt::attachments;

namespace {

// A picture of a size in a format ("JPG", "BMP"), padded with trailing
// bytes to exactly n bytes when n is given (readers stop at the picture's
// end).
QByteArray picture(int w, int h, const char *format, int n = 0) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  if (n) {
    EXPECT_LE(bytes.size(), n);
    for (int i = int(bytes.size()); i < n; ++i) bytes += char(i * 7);
  }
  return bytes;
}

// A 1 by 2 GIF89a picture.
QByteArray gif() {
  static const unsigned char b[] = {
      'G', 'I', 'F', '8', '9', 'a', 1, 0, 2, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0x2c, 0,
      0, 0,   0,   1,   0,   2, 0, 0, 2,    2, 0x44, 0x01, 0, 0x3b};
  return QByteArray(reinterpret_cast<const char *>(b), sizeof b);
}

class Cover : public AttachmentTest {
 protected:
  void SetUp() override {
    AttachmentTest::SetUp();
    if (HasFatalFailure()) return;
    doc = varGetSysValue(12).toString();
    ASSERT_FALSE(doc.isEmpty());
    QDir().mkpath(doc);
    for (const char *n : {"portrait.bmp", "portrait.gif", "portrait.jpg"})
      QFile::remove(QDir(doc).filePath(QLatin1String(n)));
  }
  void TearDown() override {
    orvelt::ui::setFileDialogRunner({});
    AttachmentTest::TearDown();
  }
  QString file(const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // The file dialog answers with this file (or is cancelled with "").
  static void chooseFile(const QString &path) {
    orvelt::ui::setFileDialogRunner([path](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      EXPECT_EQ(r.filter, u8("所有图片文件(*.jpg,*.gif)|*.jpg;*.gif|JPEG图像(*.jpg)|*.jpg|GIF图像("
                             "*.gif)|*.gif"));
      return orvelt::ui::FileDialogAnswer{path, 1};
    });
  }
  std::unique_ptr<frmCover> open(const QString &isbns) {
    auto d = std::make_unique<frmCover>();
    d->m_strISBN = isbns;
    d->show();
    d->Form_Load();
    return d;
  }
  static QByteArray stored(const QString &key) {
    QByteArray b;
    bool found = false;
    EXPECT_EQ(at::intLoadCover(key, b, &found), 0);
    return b;
  }
  QByteArray shownFile(const char *name) const {
    QFile f(QDir(doc).filePath(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }

  QString doc;
  QTemporaryDir tmp;
  QDir dir{tmp.path()};
};

TEST(CoverKey, TheLeadingRunOfDigitsAndX) {
  const struct {
    const char *isbn;
    const char *key;
  } cases[] = {{"7301048157 (精装)", "7301048157"}, {"730104815X", "730104815X"},
               {"  7301  ", "7301"},                {"ISBN 7301", ""},
               {"730104815x", "730104815"},         {"", ""}};
  for (const auto &c : cases)
    EXPECT_EQ(at::strCoverIsbnKey(QString::fromUtf8(c.isbn)), QString::fromUtf8(c.key)) << c.isbn;
  EXPECT_EQ(at::intPictureKind("BM.."), 1);
  EXPECT_EQ(at::intPictureKind("GIF89a"), 2);
  EXPECT_EQ(at::intPictureKind("\xff\xd8"), 0);
  EXPECT_EQ(at::intPictureKind(""), 0);
}

TEST_P(Cover, PicturesComeBackByteForByteAndShowByTheirKind) {
  const struct {
    QByteArray bytes;
    const char *file;
    int kind;
  } cases[] = {{picture(40, 60, "JPG", 10241), "portrait.jpg", 0},
               {picture(40, 60, "JPG", 20480), "portrait.jpg", 0},
               {picture(30, 20, "BMP"), "portrait.bmp", 1},
               {gif(), "portrait.gif", 2}};
  for (const auto &c : cases) {
    QString error;
    ASSERT_EQ(at::uploadCoverBytes("7301", c.bytes, &error), at::UploadResult::Stored)
        << error.toStdString();
    EXPECT_EQ(stored("7301"), c.bytes) << c.file;
    frmCover d;
    EXPECT_EQ(d.iShowCover("7301"), c.kind) << c.file;
    EXPECT_EQ(shownFile(c.file), c.bytes) << c.file;
    EXPECT_FALSE(d.picture().isNull()) << c.file;
  }
  EXPECT_EQ(count("SELECT count(*) FROM cover_img"), 1);
}

TEST_P(Cover, TheDialogListsItsIsbnsAndFitsThePicture) {
  ASSERT_EQ(at::uploadCoverBytes("7301048157", picture(50, 100, "BMP"), nullptr),
            at::UploadResult::Stored);
  {
    auto d = open(u8("7301048157 (精装)|7301048157|"));
    EXPECT_EQ(d->windowTitle(), u8("封面图片"));
    expectInsideSmallScreen(d.get());
    EXPECT_EQ(items(d->cboISBN), (QStringList{u8("7301048157 (精装)"), "7301048157"}));
    // Twice as tall as wide.
    EXPECT_FALSE(d->picture().isNull());
    EXPECT_EQ(d->coverHeightTwips(), 6000);
    EXPECT_EQ(d->formHeightTwips(), 7650);
    EXPECT_EQ(d->height(), orvelt::ui::twipsToPixels(7650));
    shoot(d.get(), "frmCover.png");
    // The other ISBN of the same key shows the same picture.
    d->cboISBN->setFocus();
    QTest::keyClick(d->cboISBN, Qt::Key_Down);
    EXPECT_EQ(d->cboISBN->currentIndex(), 1);
    EXPECT_FALSE(d->picture().isNull());
  }
  auto d = open("A||B|");
  EXPECT_EQ(items(d->cboISBN), QStringList{"A"});
  // A key that is empty: nothing shown, delete and upload do nothing.
  EXPECT_TRUE(d->picture().isNull());
  chooseFile(file("c.jpg", picture(10, 10, "JPG")));
  d->cmdOpen->click();
  d->cmdDel->click();
  EXPECT_EQ(count("SELECT count(*) FROM cover_img"), 1);
  EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_P(Cover, UploadReplacesDeleteEmptiesAndAFailedUploadKeepsTheOldPicture) {
  const QByteArray first = picture(20, 20, "JPG");
  const QByteArray second = picture(20, 40, "BMP");
  auto d = open("7301|");
  EXPECT_TRUE(d->picture().isNull());
  // Deleting nothing: the box empties, nothing is said.
  d->cmdDel->click();
  EXPECT_TRUE(shownTexts().isEmpty());
  chooseFile(file("first.jpg", first));
  d->cmdOpen->click();
  EXPECT_EQ(d->windowTitle(), u8("封面图片已上传"));
  EXPECT_EQ(stored("7301"), first);
  chooseFile(file("second.jpg", second));
  d->cmdOpen->click();
  EXPECT_EQ(stored("7301"), second);
  EXPECT_EQ(count("SELECT count(*) FROM cover_img"), 1);
  EXPECT_EQ(d->coverHeightTwips(), 6000);

  // Not a picture: said, nothing changed.
  chooseFile(file("text.jpg", "plain text, no picture"));
  d->cmdOpen->click();
  ASSERT_EQ(shownTexts().size(), 1);
  EXPECT_EQ(stored("7301"), second);
  // The insert refused: rolled back and reported, the old picture kept.
  ScriptedPrompter::instance().clear();
  fault("INSERT", "cover_img");
  chooseFile(file("third.jpg", first));
  d->cmdOpen->click();
  EXPECT_EQ(shownTexts().size(), 1);
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  EXPECT_EQ(stored("7301"), second);
  clearFault();
  // A cancelled file dialog does nothing; a delete removes the row.
  chooseFile("");
  d->cmdOpen->click();
  EXPECT_EQ(stored("7301"), second);
  d->cmdDel->click();
  EXPECT_TRUE(d->picture().isNull());
  EXPECT_EQ(count("SELECT count(*) FROM cover_img"), 0);
}

// A picture cut short, or larger than a cover can be, is refused before
// the stored one is touched; the dialog goes on showing what is stored.
TEST_P(Cover, ADamagedOrOversizedPictureNeverReplacesAGoodOne) {
  const QByteArray good = picture(20, 40, "BMP");
  // A JPEG with a scan long enough to be cut inside.
  QImage stripes(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) stripes.setPixel(x, y, qRgb(x * 4, (x ^ y) * 4, y * 4));
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(stripes.save(&buffer, "JPG"));
  }
  const qsizetype scan = jpeg.indexOf("\xff\xda");
  ASSERT_GT(scan, 0);
  ASSERT_GT(jpeg.size() - scan, 200);
  const QByteArray png = picture(30, 30, "PNG");
  const QByteArray bmp = picture(30, 30, "BMP");
  // A PNG whose header says it is 1 by 800000 pixels, checksum and all.
  QByteArray tall = picture(1, 1, "PNG");
  tall.replace(20, 4, QByteArray::fromHex("000c3500"));
  const quint32 crc = orvelt::test::crc32Of(tall.mid(12, 17));
  tall.replace(29, 4, QByteArray::fromHex(QByteArray::number(crc, 16).rightJustified(8, '0')));
  const QString notAPicture = u8("所选文件不是可以显示的图片。");
  const QString tooLarge = u8("所选图片过大：封面图片的文件不能超过50MB，长和宽都不能超过20000像素。");
  struct Case {
    const char *what;
    QByteArray bytes;
    at::UploadResult result;
    QString message;
  };
  const QList<Case> cases = {
      {"JPEG cut before its scan", jpeg.left(scan), at::UploadResult::NotAPicture, notAPicture},
      {"JPEG cut after its header", jpeg.left(scan + 16), at::UploadResult::NotAPicture, notAPicture},
      {"JPEG cut in its scan", jpeg.left(jpeg.size() - 40), at::UploadResult::NotAPicture,
       notAPicture},
      {"GIF without its end", gif().chopped(1), at::UploadResult::NotAPicture, notAPicture},
      {"PNG cut", png.left(png.size() - 20), at::UploadResult::NotAPicture, notAPicture},
      {"BMP cut", bmp.left(bmp.size() - 50), at::UploadResult::NotAPicture, notAPicture},
      {"800000 pixels tall", tall, at::UploadResult::TooLarge, tooLarge},
  };
  ASSERT_EQ(at::uploadCoverBytes("7301", good, nullptr), at::UploadResult::Stored);
  auto d = open("7301|");
  ASSERT_EQ(d->picture().size(), QSize(20, 40));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_EQ(at::uploadCoverBytes("7301", c.bytes, &error), c.result);
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(stored("7301"), good);
    ScriptedPrompter::instance().clear();
    chooseFile(file("bad.jpg", c.bytes));
    d->cmdOpen->click();
    EXPECT_EQ(shownTexts(), QStringList{c.message});
    EXPECT_EQ(stored("7301"), good);
    EXPECT_EQ(d->picture().size(), QSize(20, 40));
    EXPECT_EQ(d->windowTitle(), u8("封面图片"));
  }
  // A file over 50 MB is refused without being read (a sparse file here).
  ScriptedPrompter::instance().clear();
  QFile big(dir.filePath("big.jpg"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(jpeg.left(64));
  ASSERT_TRUE(big.resize(at::kMaxCoverBytes + 1));
  big.close();
  QString error;
  EXPECT_EQ(at::uploadCoverFile("7301", big.fileName(), &error), at::UploadResult::TooLarge);
  EXPECT_EQ(error, tooLarge);
  chooseFile(big.fileName());
  d->cmdOpen->click();
  EXPECT_EQ(shownTexts(), QStringList{tooLarge});
  EXPECT_EQ(stored("7301"), good);
  // A good one replaces it and is what the dialog shows.
  ScriptedPrompter::instance().clear();
  chooseFile(file("ok.jpg", jpeg));
  d->cmdOpen->click();
  EXPECT_TRUE(shownTexts().isEmpty());
  EXPECT_EQ(stored("7301"), jpeg);
  EXPECT_EQ(d->picture().size(), QSize(64, 64));
  EXPECT_EQ(d->windowTitle(), u8("封面图片已上传"));
}

// A tall picture keeps its proportions inside the screen's room; the
// dialog never grows past the screen.
TEST_P(Cover, ATallPictureIsFittedToTheScreen) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int w, h;
  };
  for (const Case c : {Case{100, 2000}, Case{1, 2000}, Case{2000, 1}, Case{50, 100}}) {
    SCOPED_TRACE(QString("%1x%2").arg(c.w).arg(c.h).toStdString());
    ASSERT_EQ(at::uploadCoverBytes("7301", picture(c.w, c.h, "BMP"), nullptr),
              at::UploadResult::Stored);
    auto d = open("7301|");
    ASSERT_EQ(d->picture().size(), QSize(c.w, c.h));
    EXPECT_TRUE(room.contains(d->frameGeometry())) << d->frameGeometry().height();
    EXPECT_EQ(d->formHeightTwips(), d->coverHeightTwips() + 1650);
    EXPECT_LE(d->coverWidthTwips(), 3000);
    EXPECT_GE(d->coverHeightTwips(), 15);
    EXPECT_EQ(d->imgCover->width(), orvelt::ui::twipsToPixels(d->coverWidthTwips()));
    // The proportions kept, to a pixel.
    if (d->coverWidthTwips() > 15 && d->coverHeightTwips() > 15) {
      EXPECT_NEAR(double(d->coverHeightTwips()) / d->coverWidthTwips(), double(c.h) / c.w,
                  15.0 * c.h / c.w / d->coverWidthTwips() + 0.01);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Cover, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
