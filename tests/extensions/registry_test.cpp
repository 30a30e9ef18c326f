// The keyed registry: values of each type written and read back, keys made
// and deleted children first, enumeration, names that survive the file, and
// a file that cannot be read refusing every change.

#include <gtest/gtest.h>

#include <QFile>
#include <QSaveFile>
#include <QTest>

#include "extensions/core/registry.h"
#include "extensionstest.h"

using namespace orvelt::test;

namespace {

// Exercises cRegistry mainly by writing through one object and reading through a fresh one aimed
// at the same key, so that nothing held in the writer can answer for what was stored. The at()
// helper builds such objects, and a test sets the value type itself before it writes. Tests about
// the file's own format bypass the class: they put text into the file directly or look at its
// bytes with fileText(). The fixture deletes the file around each test, so each starts from an
// empty registry.
class Registry : public testing::Test {
 protected:
  void SetUp() override { QFile::remove(strRegistryFile()); }
  void TearDown() override { QFile::remove(strRegistryFile()); }

  // A registry object at HKEY_CLASSES_ROOT\section, value name.
  static cRegistry at(const QString &section, const QString &name = {}) {
    cRegistry r;
    r.setClassKey(HKEY_CLASSES_ROOT);
    r.setSectionKey(section);
    r.setValueKey(name);
    return r;
  }
  static QByteArray fileText() {
    QFile f(strRegistryFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// The type that is stored can differ from the one asked for. A text holding a %name% pair becomes
// REG_EXPAND_SZ even when written as REG_SZ, so "%ORVELT_TEST_REG_DIR%/bin" reads back as
// "/opt/orvelt/bin"; with an unknown variable the text stays as it is but keeps that type. "50%"
// and "a%%b" hold no name between percent signs and end as REG_SZ. A number written as big-endian
// is stored as plain REG_DWORD.
TEST_F(Registry, ValuesOfEachTypeReadBackAsTheyWereStored) {
  qputenv("ORVELT_TEST_REG_DIR", "/opt/orvelt");
  struct Case {
    const char *name;
    int writeType;
    QVariant written;
    int storedType;
    QVariant read;
  } cases[] = {
      {"path", REG_SZ, QStringLiteral("%ORVELT_TEST_REG_DIR%/bin"), REG_EXPAND_SZ,
       QStringLiteral("/opt/orvelt/bin")},
      {"unknown", REG_SZ, QStringLiteral("%NO_SUCH_VARIABLE_HERE%/bin"), REG_EXPAND_SZ,
       QStringLiteral("%NO_SUCH_VARIABLE_HERE%/bin")},
      {"percent", REG_SZ, QStringLiteral("50%"), REG_SZ, QStringLiteral("50%")},
      {"adjacent", REG_EXPAND_SZ, QStringLiteral("a%%b"), REG_SZ, QStringLiteral("a%%b")},
      {"chinese", REG_SZ, u8("编目插件：读者%工具"), REG_SZ, u8("编目插件：读者%工具")},
      {"empty", REG_SZ, QString(), REG_SZ, QString()},
      {"dword", REG_DWORD, 0x01020304, REG_DWORD, 0x01020304},
      {"negative", REG_DWORD, -5, REG_DWORD, -5},
      {"short", REG_DWORD, QVariant::fromValue<short>(7), REG_DWORD, 7},
      {"bigendian", REG_DWORD_BIG_ENDIAN, 0x01020304, REG_DWORD, 0x01020304},
      {"bytes", REG_BINARY, QByteArray("\x00\x01%=\xff", 5), REG_BINARY,
       QByteArray("\x00\x01%=\xff", 5)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    cRegistry w = at("Tests\\Values", QString::fromLatin1(c.name));
    w.setValueType(c.writeType);
    ASSERT_TRUE(w.setValue(c.written)) << w.lastError().text.toStdString();
    // Reads with the section and the name in another case than they were written in, since both
    // are matched without regard to case.
    cRegistry r = at("tests\\VALUES", QString::fromLatin1(c.name).toUpper());
    // 99 is none of the stored types, so a right answer from ValueType() below can only have been
    // set by reading the value.
    r.setValueType(99);
    EXPECT_EQ(r.Value(), c.read);
    EXPECT_EQ(r.ValueType(), c.storedType);
  }
  qunsetenv("ORVELT_TEST_REG_DIR");
}

TEST_F(Registry, StoredBytesAreReadAsTheirTypeSays) {
  // A text stored with no bytes, one with only its zero, a big-endian
  // number, a multi-text and a type of its own, as another writer left them.
  writeFile(strRegistryFile(),
            "[-2147483648\\Raw]\n"
            "none=1:\n"
            "zero=1:%00\n"
            "be=5:%01%02%03%04\n"
            "multi=7:a%00b%00%00\n"
            "odd=11:%10%20\n");
  // In the file the number before the colon is the type, and %XX is one byte in hexadecimal. The
  // big-endian bytes 01 02 03 04 give 0x01020304, and here the type is reported as stored, unlike
  // after a write through setValue. The multi-text loses only its last zero: the five bytes a, 0,
  // b, 0, 0 read as four characters. A type without a reading of its own, 11, gives the raw bytes.
  const struct {
    const char *name;
    QVariant value;
    int type;
  } cases[] = {{"none", QString(), REG_SZ},
               {"zero", QString(), REG_SZ},
               {"be", 0x01020304, REG_DWORD_BIG_ENDIAN},
               {"multi", QString::fromLatin1("a\0b\0", 4), REG_MULTI_SZ},
               {"odd", QByteArray("\x10\x20"), 11}};
  for (const auto &c : cases) {
    cRegistry r = at("Raw", QString::fromLatin1(c.name));
    EXPECT_EQ(r.Value(), c.value) << c.name;
    EXPECT_EQ(r.ValueType(), c.type) << c.name;
  }
}

TEST_F(Registry, MissingValuesGiveTheDefaultAndLeaveTheType) {
  cRegistry w = at("Present", "v");
  w.setValueType(REG_SZ);
  ASSERT_TRUE(w.setValue(QStringLiteral("x")));
  // The first pair is a key without that value, the second a key that does not exist; both must
  // act alike.
  for (const auto &[section, name] : {std::pair{"Present", "absent"}, {"Absent", "v"}}) {
    cRegistry r = at(section, name);
    r.setValueType(REG_DWORD);
    EXPECT_EQ(r.Value(), QVariant()) << section << " " << name;
    r.setDefault(QStringLiteral("默认"));
    EXPECT_EQ(r.Value(), QVariant(u8("默认")));
    // A read that finds nothing leaves the caller's type alone, so ValueType() by itself does not
    // tell that a value was found.
    EXPECT_EQ(r.ValueType(), REG_DWORD);
  }
  cRegistry noRoot = at("Present", "v");
  // Zero is no root key. Reading there falls back to the default as for any missing value.
  noRoot.setClassKey(0);
  noRoot.setDefault(1);
  EXPECT_EQ(noRoot.Value(), QVariant(1));
  EXPECT_FALSE(noRoot.KeyExists());
}

TEST_F(Registry, WritesThatAreRefusedSayWhy) {
  const QString setText =
      "Failed to set registry value Key: '-2147483648',Section: 'W',Key: 'v' to value: '1'";
  cRegistry r = at("W", "v");
  r.setValueType(REG_MULTI_SZ);
  EXPECT_FALSE(r.setValue(QStringLiteral("1")));
  // The error number tells the cases apart: a type that setValue does not write gives
  // kRegistrySetValueError, while data that does not fit its type, or a root that cannot be used,
  // gives kRegistryError.
  EXPECT_EQ(r.lastError().number, kRegistrySetValueError);
  EXPECT_EQ(r.lastError().source, "orvelt.cRegistry");
  EXPECT_EQ(r.lastError().text, setText);
  EXPECT_TRUE(r.KeyExists()) << "the key is made before the type is refused";

  r.setValueType(REG_BINARY);
  EXPECT_FALSE(r.setValue(QStringLiteral("not bytes")));
  EXPECT_EQ(r.lastError().number, kRegistryError);

  // A number of another width writes nothing and is no failure.
  r.setValueType(REG_DWORD);
  EXPECT_TRUE(r.setValue(qint64(5)));
  cRegistry read = at("W", "v");
  // Since setValue answered true without writing, only a read can show that nothing is there; no
  // default is set, so an invalid QVariant means no value.
  EXPECT_EQ(read.Value(), QVariant());

  r.setClassKey(0);
  r.setValueType(REG_SZ);
  EXPECT_FALSE(r.setValue(1));
  EXPECT_EQ(r.lastError().number, kRegistryError);
  EXPECT_EQ(r.lastError().text,
            "Failed to set registry value Key: '0',Section: 'W',Key: 'v' to value: '1'");
}

TEST_F(Registry, KeysWithSubkeysAreDeletedChildrenFirst) {
  cRegistry r = at("Tools.Reader\\InprocServer32");
  ASSERT_TRUE(r.CreateKey());
  EXPECT_TRUE(at("tools.reader").KeyExists()) << "the level above is made too";
  cRegistry parent = at("Tools.Reader");
  // A key that still has a subkey is refused, so whoever removes a tree must start at the deepest
  // level. Once InprocServer32 is deleted, the same call succeeds.
  EXPECT_FALSE(parent.DeleteKey());
  EXPECT_EQ(parent.lastError().number, kRegistryError);
  EXPECT_EQ(parent.lastError().text,
            "Failed to delete registry Key: '-2147483648',Section: 'Tools.Reader");
  EXPECT_TRUE(r.DeleteKey());
  EXPECT_TRUE(parent.DeleteKey());
  EXPECT_FALSE(parent.KeyExists());
  EXPECT_FALSE(parent.DeleteKey()) << "a key that is not there";

  cRegistry v = at("Vals", "a");
  v.setValueType(REG_SZ);
  ASSERT_TRUE(v.setValue(QStringLiteral("1")));
  EXPECT_TRUE(v.DeleteValue());
  // The key is still there and only the value is gone; a missing key, tried next, fails with a
  // different text.
  EXPECT_FALSE(v.DeleteValue());
  EXPECT_EQ(v.lastError().text,
            "Failed to delete registry Key: '-2147483648',Section: 'Vals',Key: 'a");
  cRegistry none = at("NoSuchKey", "a");
  EXPECT_FALSE(none.DeleteValue());
  EXPECT_EQ(none.lastError().text,
            "Failed to open key '-2147483648',Section: 'NoSuchKey' for delete access");
}

TEST_F(Registry, EnumerationListsNamesInOrder) {
  for (const char *name : {"zeta", "", "Alpha"}) {
    cRegistry w = at("E", QString::fromLatin1(name));
    w.setValueType(REG_SZ);
    ASSERT_TRUE(w.setValue(QStringLiteral("x")));
  }
  // The third path also makes E\c on its way to deep; only c may be listed below, as enumeration
  // goes one level down.
  for (const char *key : {"E\\b", "E\\A", "E\\c\\deep"}) ASSERT_TRUE(at(key).CreateKey());
  QStringList names;
  int count = -1;
  EXPECT_TRUE(at("E").EnumerateValues(names, count));
  // Values keep the order they were written in, while the sections below come sorted: b was made
  // before A but is listed after it.
  EXPECT_EQ(names, QStringList({"zeta", "", "Alpha"}));
  EXPECT_EQ(count, 3);
  cRegistry e = at("E");
  EXPECT_TRUE(e.EnumerateSections(names, count));
  EXPECT_EQ(names, QStringList({"A", "b", "c"}));
  EXPECT_EQ(count, 3);
  cRegistry leaf = at("E\\b");
  // The list still holds three names from the call before, so this also checks that it is cleared.
  EXPECT_TRUE(leaf.EnumerateSections(names, count));
  EXPECT_TRUE(names.isEmpty());
  EXPECT_EQ(count, 0);
  cRegistry missing = at("Missing");
  // A missing key counts as an empty one here, not as an error.
  EXPECT_TRUE(missing.EnumerateValues(names, count));
  EXPECT_EQ(count, 0);
}

TEST_F(Registry, AnyNameAndTextSurvivesTheFile) {
  // These names hold characters with a meaning in the file, such as the equals sign, brackets and
  // the percent sign. "%41" is the telling one: written without escaping, it would come back as
  // "A".
  const QString odd[] = {u8("名 称"), "a=b",   "[x]",       "@",           "%41",
                         ";c",        " lead", "tab\there", "back\\slash", u8("行\n二")};
  for (const QString &name : odd) {
    cRegistry w = at(u8("键[一]=%;@ 空格"), name);
    w.setValueType(REG_SZ);
    ASSERT_TRUE(w.setValue(name + u8("的值\r\n=%00")));
  }
  QStringList names;
  int count = 0;
  EXPECT_TRUE(at(u8("键[一]=%;@ 空格")).EnumerateValues(names, count));
  // Comparing whole lists also shows that no two names fell together and that the order was kept.
  EXPECT_EQ(names, QStringList(std::begin(odd), std::end(odd)));
  for (const QString &name : odd)
    EXPECT_EQ(at(u8("键[一]=%;@ 空格"), name).Value(), name + u8("的值\r\n=%00"))
        << name.toStdString();
  EXPECT_TRUE(QString::fromUtf8(fileText()).contains(u8("的值"))) << "texts stay readable";
}

// Reads are served from the last parse while the file stays as it was; a
// change by another program, however soon and however alike in size, is
// read, and so is a file that went away.
TEST_F(Registry, ReadsFollowTheFileWhoeverChangesIt) {
  cRegistry w = at("Shared", "v");
  w.setValueType(REG_SZ);
  ASSERT_TRUE(w.setValue(QStringLiteral("aaaa")));
  QTest::qWait(120);  // past the file times' grain: the parse is trusted
  EXPECT_EQ(at("Shared", "v").Value(), "aaaa");
  EXPECT_EQ(at("Shared", "v").Value(), "aaaa");
  struct Step {
    const char *what;
    QByteArray from, to;
  } steps[] = {{"in place, same size", "aaaa", "bbbb"}, {"in place again at once", "bbbb", "cccc"}};
  // Each step swaps four bytes for four others, so the size of the file gives nothing away. The
  // second follows directly on the read that parsed the first, when the file's time may not have
  // moved on either.
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    QByteArray text = fileText();
    ASSERT_TRUE(text.contains(s.from));
    text.replace(s.from, s.to);
    QFile f(strRegistryFile());
    // ReadWrite does not truncate, so the same file is overwritten in place and not replaced by a
    // new one.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(text);
    f.close();
    EXPECT_EQ(at("Shared", "v").Value(), QString::fromLatin1(s.to));
  }
  QFile::remove(strRegistryFile());
  cRegistry gone = at("Shared", "v");
  gone.setDefault(QStringLiteral("none"));
  EXPECT_EQ(gone.Value(), "none");
  EXPECT_FALSE(at("Shared").KeyExists());
}

TEST_F(Registry, AFileThatCannotBeReadRefusesChangesAndIsKept) {
  // The first two lines are well formed and only the third has no equals sign, yet that one line
  // makes the whole file count as unreadable.
  const QByteArray broken = "[-2147483648\\Keep]\n@=1:x%00\nthis line is no value\n";
  writeFile(strRegistryFile(), broken);
  cRegistry w = at("Other", "v");
  w.setValueType(REG_SZ);
  EXPECT_FALSE(w.setValue(QStringLiteral("1")));
  EXPECT_FALSE(at("New").CreateKey());
  cRegistry e = at("Keep");
  QStringList names;
  int count = 0;
  // Keep stands before the bad line and still cannot be listed. This false is what separates an
  // unreadable registry from a missing key, which gives true and a count of 0.
  EXPECT_FALSE(e.EnumerateSections(names, count));
  EXPECT_EQ(e.lastError().number, kRegistryEnumerateError);
  // The refused changes must leave every byte in place, the bad line included.
  EXPECT_EQ(fileText(), broken);
}

}  // namespace
