/*
 * Exercises cCustomClipboard against the clipboard that Qt holds for the process. Writing needs
 * ClipboardOpen with a non-zero window and ends with ClipboardClose, while reading and listing
 * also work on a closed object. One object at a time can hold the clipboard open. Standard formats
 * have fixed numbers; others get theirs by name from AddFormat, shared between objects.
 * GetCurrentFormats takes the listing on which the count and the lookups by position are then
 * checked.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "platform/ui/customclipboard.h"

using orvelt::ui::cCustomClipboard;

namespace {

// The clipboard outlives a test, so it is emptied before and after; formats left behind would
// change the exact counts checked here.
class CustomClipboard : public ::testing::Test {
 protected:
  void SetUp() override { QGuiApplication::clipboard()->clear(); }
  void TearDown() override { QGuiApplication::clipboard()->clear(); }
  static constexpr quintptr kWindow = 0x1234;
};

TEST_F(CustomClipboard, NamesOfStandardAndRegisteredFormats) {
  cCustomClipboard c;
  struct Case {
    long id;
    const char *name;
  };
  for (const Case &k :
       {Case{1, "Text"}, Case{13, "Text (Unicode)"}, Case{15, "File List"},
        Case{16, "Text Locale Identifier"}, Case{17, ""}, Case{0, ""}, Case{40000, ""}}) {
    // Numbers without a known name, such as 17, 0 and 40000, give an empty string.
    SCOPED_TRACE(k.id);
    EXPECT_EQ(c.FormatName(k.id), QString::fromLatin1(k.name));
  }
  const long a = c.AddFormat("Orvelt Test Format A");
  const long b = c.AddFormat("Orvelt Test Format B");
  EXPECT_GE(a, cCustomClipboard::kFirstRegisteredFormat);
  EXPECT_NE(a, b);
  // A name registered again keeps its number, in any object.
  EXPECT_EQ(cCustomClipboard().AddFormat("Orvelt Test Format A"), a);
  EXPECT_EQ(c.FormatName(b), "Orvelt Test Format B");
  EXPECT_EQ(c.AddFormat(""), 0);
}

TEST_F(CustomClipboard, WritingNeedsTheClipboardOpenForAWindow) {
  cCustomClipboard c;
  EXPECT_FALSE(c.SetTextData(13, "x"));
  EXPECT_EQ(c.lastError().number, cCustomClipboard::kErrNotOpen);
  EXPECT_EQ(c.lastError().description, "Attempt to access the clipboard when clipboard not Open.");
  EXPECT_TRUE(c.lastError().source.endsWith(".cCustomClipboard"));
  // Something must stand in front of the class name, which the check above would let be missing.
  EXPECT_FALSE(c.lastError().source.startsWith("."));
  // Open without a window is open, but not for writing.
  ASSERT_TRUE(c.ClipboardOpen(0));
  EXPECT_FALSE(c.SetBinaryData(15, "x"));
  c.ClipboardClose();
  // One object at a time.
  ASSERT_TRUE(c.ClipboardOpen(kWindow));
  cCustomClipboard other;
  EXPECT_FALSE(other.ClipboardOpen(kWindow));
  EXPECT_FALSE(other.isOpen());
  EXPECT_EQ(other.lastError().number, cCustomClipboard::kErrCannotOpen);
  EXPECT_EQ(other.lastError().description, "Unable to Open Clipboard.");
  c.ClipboardClose();
  EXPECT_TRUE(other.ClipboardOpen(kWindow));
  other.ClipboardClose();
  // An object that goes away gives the clipboard back.
  {
    cCustomClipboard scoped;
    ASSERT_TRUE(scoped.ClipboardOpen(kWindow));
  }
  EXPECT_TRUE(c.ClipboardOpen(kWindow));
}

TEST_F(CustomClipboard, TextFileListAndRegisteredDataTogether) {
  cCustomClipboard c;
  const long fmt = c.AddFormat("Orvelt Test Record");
  ASSERT_TRUE(c.ClipboardOpen(kWindow));
  // Being open for writing is not enough: empty text is refused.
  EXPECT_FALSE(c.SetTextData(13, ""));
  ASSERT_TRUE(c.SetTextData(13, QString::fromUtf8("题名 Title")));
  ASSERT_TRUE(c.SetFileList({"/tmp/a b.txt", "/tmp/题名.mrc"}));
  ASSERT_TRUE(c.SetTextData(fmt, QString::fromUtf8("中文")));
  c.ClipboardClose();

  // The text is the system clipboard's text for both text formats.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("题名 Title"));
  QString text;
  EXPECT_TRUE(c.GetTextData(1, text));
  EXPECT_EQ(text, QString::fromUtf8("题名 Title"));
  // A registered format holds system code page bytes with their zero.
  QByteArray bytes;
  ASSERT_TRUE(c.GetBinaryData(fmt, bytes));
  // Two characters of two bytes each and the closing zero make 5. The length is passed because a
  // QByteArray built from the literal alone would stop before that zero.
  EXPECT_EQ(bytes, QByteArray("\xd6\xd0\xce\xc4\0", 5));
  ASSERT_TRUE(c.GetTextData(fmt, text));
  EXPECT_EQ(text, QString::fromUtf8("中文"));
  QStringList files;
  int count = -1;
  ASSERT_TRUE(c.GetFileList(files, count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(files, (QStringList{"/tmp/a b.txt", QString::fromUtf8("/tmp/题名.mrc")}));

  // The listing: text as 1 and 13, the file list, the registered name.
  EXPECT_EQ(c.GetCurrentFormats(kWindow), 4);
  // Taking the listing does not leave the clipboard held: the object is closed afterwards, as it
  // was before.
  EXPECT_FALSE(c.isOpen());
  EXPECT_EQ(c.FormatCount(), 4);
  for (long id : {1L, 13L, 15L, fmt}) {
    EXPECT_TRUE(c.HasCurrentFormat(id)) << id;
    EXPECT_TRUE(c.IsDataAvailableForFormat(id)) << id;
  }
  EXPECT_FALSE(c.HasCurrentFormat(2));
  EXPECT_EQ(c.GetCurrentFormatName(1).toString(), "Text");
  // Positions run from 1, so with four formats both 0 and 5 lie outside.
  EXPECT_FALSE(c.GetCurrentFormatID(0).isValid());
  EXPECT_FALSE(c.GetCurrentFormatID(5).isValid());
  EXPECT_EQ(c.FormatIDForName(kWindow, "Orvelt Test Record"), fmt);
  EXPECT_TRUE(c.IsDataAvailableForFormatName(kWindow, "Orvelt Test Record"));
  EXPECT_FALSE(c.IsDataAvailableForFormatName(kWindow, "Orvelt Nothing"));
  EXPECT_FALSE(c.GetBinaryData(2, bytes));

  // Emptied by the object that holds it open.
  c.ClearClipboard();
  // The clipboard was closed above, so this clear is refused and the four formats stay; the one
  // after ClipboardOpen removes them.
  EXPECT_EQ(c.lastError().number, cCustomClipboard::kErrNotOpen);
  EXPECT_EQ(c.FormatCount(), 4);
  ASSERT_TRUE(c.ClipboardOpen(kWindow));
  c.ClearClipboard();
  c.ClipboardClose();
  EXPECT_EQ(c.FormatCount(), 0);
  EXPECT_FALSE(c.GetFileList(files, count));
  // A failed read resets count, which still held 2 from the earlier call.
  EXPECT_EQ(count, 0);
}

TEST_F(CustomClipboard, FormatsPutThereByOthersAreListedByName) {
  // Put there through Qt and not through the class, so the listing itself must find a number for
  // the MIME name. setMimeData takes ownership, hence no delete here.
  auto *data = new QMimeData;
  data->setHtml("<b>x</b>");
  QGuiApplication::clipboard()->setMimeData(data);
  cCustomClipboard c;
  ASSERT_EQ(c.GetCurrentFormats(kWindow), 1);
  const long id = c.GetCurrentFormatID(1).toLongLong();
  EXPECT_GE(id, cCustomClipboard::kFirstRegisteredFormat);
  EXPECT_EQ(c.GetCurrentFormatName(1).toString(), "text/html");
  QByteArray bytes;
  ASSERT_TRUE(c.GetBinaryData(id, bytes));
  EXPECT_EQ(bytes, "<b>x</b>");
}

}  // namespace
