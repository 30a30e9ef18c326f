#include <gtest/gtest.h>

#include "remote/core/stringbuilder.h"

namespace {

QString chars(int n, QChar c = u'x') {
  return QString(n, c);
}

TEST(StringBuilder, GrowsInWholeChunksFromEmpty) {
  struct Case {
    const char *what;
    int appended;  // characters appended to a new builder, in one piece
    int capacity;
  };
  const Case cases[] = {
      {"nothing", 0, 0},
      {"one character", 1, 8192},
      {"a chunk", 8192, 8192},
      {"a chunk and one", 8193, 16384},
      {"20000 characters", 20000, 24576},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cStringBuilder b;
    EXPECT_TRUE(b.Append(chars(c.appended)));
    EXPECT_EQ(b.Length(), c.appended);
    EXPECT_EQ(b.Capacity(), c.capacity);
    EXPECT_EQ(b.toString(), chars(c.appended));
  }
  // A new builder.
  cStringBuilder b;
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.ChunkSize(), 8192);
  EXPECT_EQ(b.toString(), QString());
  // Appending "" changes nothing, also on a builder that holds text.
  b.Append(u"abc");
  b.Append(u"");
  b.AppendByVal(QString());
  EXPECT_EQ(b.Length(), 3);
  EXPECT_EQ(b.Capacity(), 8192);
  // One character at a time grows once per chunk.
  cStringBuilder one;
  int growths = 0;
  for (int i = 0; i < 3 * 8192 + 1; ++i) {
    const int before = one.Capacity();
    one.Append(u"y");
    if (one.Capacity() != before) ++growths;
  }
  EXPECT_EQ(growths, 4);
  EXPECT_EQ(one.toString(), chars(3 * 8192 + 1, u'y'));
}

TEST(StringBuilder, AppendNLInsertAndRemove) {
  cStringBuilder b;
  b.AppendNL(u"ab");
  EXPECT_EQ(b.toString(), QStringLiteral("ab\r\n"));
  EXPECT_EQ(b.Length(), 4);

  struct Edit {
    const char *what;
    int index;
    int count;  // -1: an insert of "xy"
    bool ok;
    const char *after;
  };
  const Edit edits[] = {
      {"insert at the start", 0, -1, true, "xyabc"},
      {"insert in the middle", 1, -1, true, "axybc"},
      {"insert at Length", 3, -1, true, "abcxy"},
      {"insert beyond Length", 4, -1, false, "abc"},
      {"insert before the start", -1, -1, false, "abc"},
      {"remove the middle", 1, 1, true, "ac"},
      {"remove to the end", 1, 2, true, "a"},
      {"remove everything", 0, 3, true, ""},
      {"remove nothing at Length", 3, 0, true, "abc"},
      {"remove past the end", 1, 3, false, "abc"},
      {"remove from beyond", 4, 0, false, "abc"},
      {"remove from before the start", -1, 1, false, "abc"},
      {"remove a negative count", 1, -2, false, "abc"},
  };
  for (const Edit &e : edits) {
    SCOPED_TRACE(e.what);
    cStringBuilder s;
    s.TheString(u"abc");
    const int capacity = s.Capacity();
    const bool ok = e.count == -1 ? s.Insert(e.index, u"xy") : s.Remove(e.index, e.count);
    EXPECT_EQ(ok, e.ok);
    EXPECT_EQ(s.toString(), QString::fromLatin1(e.after));
    EXPECT_EQ(s.Capacity(), capacity);
  }

  // An insert longer than a chunk into a full buffer keeps every character.
  cStringBuilder full;
  full.Append(chars(8192, u'a'));
  ASSERT_EQ(full.Capacity(), 8192);
  EXPECT_TRUE(full.InsertByVal(4096, chars(10000, u'b')));
  EXPECT_EQ(full.Length(), 18192);
  EXPECT_EQ(full.Capacity(), 24576);
  EXPECT_EQ(full.toString(), chars(4096, u'a') + chars(10000, u'b') + chars(4096, u'a'));
}

TEST(StringBuilder, FindLooksAtTheUsedTextOnly) {
  cStringBuilder b;
  b.Append(u"abc");
  struct Case {
    const char16_t *text;
    int start;
    int comparison;
    int found;
  };
  const Case cases[] = {
      {u"b", 0, 0, 2},
      {u"B", 1, 1, 2},
      {u"B", 1, 0, 0},
      {u"c", 4, 0, 0},
      {u"c", 3, 0, 3},
      {u"a", 2, 0, 0},
      {u"a", -5, 0, 1},
      {u"bc", 1, 0, 2},
      {u"cd", 1, 0, 0},
      {u"ABC", 0, 1, 1},
      // The spare capacity is blank, but it is not text.
      {u" ", 0, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(b.Find(QStringView(c.text), c.start, c.comparison), c.found)
        << QString::fromUtf16(c.text).toStdString() << " from " << c.start;
}

TEST(StringBuilder, HeapMinimizeClearAndTheString) {
  cStringBuilder b;
  b.Append(chars(20000));
  ASSERT_EQ(b.Capacity(), 24576);
  b.Remove(1, b.Length() - 1);
  ASSERT_EQ(b.Length(), 1);
  b.HeapMinimize();
  EXPECT_EQ(b.Capacity(), 8192);
  EXPECT_EQ(b.toString(), QStringLiteral("x"));
  b.HeapMinimize();
  EXPECT_EQ(b.Capacity(), 8192);
  // Exactly one chunk spare stays.
  cStringBuilder c;
  c.Append(chars(8192));
  c.Append(u"z");
  c.Remove(0, 8192);
  ASSERT_EQ(c.Capacity(), 16384);
  c.HeapMinimize();
  EXPECT_EQ(c.Capacity(), 8192);

  // TheString("") and Clear empty the builder and give its room back.
  b.Append(chars(10));
  b.TheString(u"");
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  ASSERT_TRUE(b.setChunkSize(100));
  b.Append(chars(250));
  EXPECT_EQ(b.Capacity(), 300);
  b.Clear();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.ChunkSize(), 100);
  // TheString raises the capacity in chunks and never lowers it.
  b.TheString(chars(150, u'q'));
  EXPECT_EQ(b.Capacity(), 200);
  b.TheString(u"r");
  EXPECT_EQ(b.toString(), QStringLiteral("r"));
  EXPECT_EQ(b.Capacity(), 200);

  // A step of 0 or less is refused: the old one stays and growth goes on.
  EXPECT_FALSE(b.setChunkSize(0));
  EXPECT_FALSE(b.setChunkSize(-8));
  EXPECT_FALSE(b.setChunkSize(1 << 30));
  EXPECT_EQ(b.ChunkSize(), 100);
  b.Append(chars(500));
  EXPECT_EQ(b.Capacity(), 600);
}

}  // namespace
