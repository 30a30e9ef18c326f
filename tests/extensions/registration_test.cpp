// Add-in libraries registered by their metadata: the keys written for each
// class and the library, files that are no add-in library refused with
// nothing written, unregistering children first, and objects created by
// class name from the keys. The test libraries are built with the tests.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryDir>

#include "extensions/core/addinlibrary.h"
#include "extensions/core/libraryregistration.h"
#include "extensions/core/registry.h"
#include "extensionstest.h"

using namespace orvelt::test;
using orvelt::extensions::createAddinObject;
using orvelt::extensions::readAddinLibraryInfo;

namespace {

// Registers real, separately built libraries and judges the outcome by the registry keys as well
// as by the return values. The fixture removes the registry file before and after each test, so
// keys made by one test do not reach the next. Single keys are looked at through value() and
// exists(), while registryText() takes the whole file, to show that a call changed nothing. The
// load counter lives in the process environment and is not reset, so tests compare it with a
// reading taken earlier.
const QString kTools = QStringLiteral(ORVELT_TEST_ADDIN_TOOLS);
const QString kEmpty = QStringLiteral(ORVELT_TEST_ADDIN_EMPTY);
const QString kOther = QStringLiteral(ORVELT_TEST_ADDIN_OTHER);
const QString kNoPlugin = QStringLiteral(ORVELT_TEST_ADDIN_NOPLUGIN);

int loads() {
  return qEnvironmentVariableIntValue("ORVELT_TEST_ADDIN_LOADS");
}

// An absent value comes back as "<missing>", which keeps it apart from one stored as an empty
// text. Without a name it reads the value under the empty name, where a class key holds its
// ProgID.
QString value(const QString &section, const QString &name = {}) {
  cRegistry r;
  r.setClassKey(HKEY_CLASSES_ROOT);
  r.setSectionKey(section);
  r.setValueKey(name);
  r.setDefault(QStringLiteral("<missing>"));
  return r.Value().toString();
}

bool exists(const QString &section) {
  cRegistry r;
  r.setClassKey(HKEY_CLASSES_ROOT);
  r.setSectionKey(section);
  return r.KeyExists();
}

// A missing file gives a text of its own, so it cannot compare equal to an empty one.
QByteArray registryText() {
  QFile f(strRegistryFile());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

class Registration : public testing::Test {
 protected:
  void SetUp() override { QFile::remove(strRegistryFile()); }
  void TearDown() override { QFile::remove(strRegistryFile()); }
};

TEST_F(Registration, MetadataIsReadWithoutRunningTheLibrary) {
  const int before = loads();
  const auto info = readAddinLibraryInfo(kTools);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->library, "Tools");
  EXPECT_EQ(info->description, u8("编目工具"));
  EXPECT_EQ(info->major, 1);
  EXPECT_EQ(info->minor, 10);
  ASSERT_EQ(info->classes.size(), 2);
  EXPECT_EQ(info->progId(info->classes[0]), "Tools.Reader");
  EXPECT_EQ(info->classes[1].major, 2);
  EXPECT_EQ(info->classes[1].minor, 3);
  // The library counts its loads in a static initializer, so an unchanged count means the metadata
  // was read from the file without loading the library.
  EXPECT_EQ(loads(), before);
}

TEST_F(Registration, EachClassGetsItsKeysAndTheLibraryItsDescription) {
  const int before = loads();
  // The answer has three values: 1 for registered, 0 for a good library that is not registered,
  // and -1 for a file that is no add-in library.
  EXPECT_EQ(intComLibraryRegistered(kTools), 0);
  ASSERT_TRUE(blnRegisterComLibrary(kTools, true));
  EXPECT_EQ(value("Tools.Reader"), "Tools.Reader");
  EXPECT_EQ(value("Tools.Reader\\InprocServer32"), kTools);
  EXPECT_EQ(value("Tools.Reader\\VERSION"), "1.0");
  EXPECT_EQ(value("Tools.Writer"), "Tools.Writer");
  EXPECT_EQ(value("Tools.Writer\\VERSION"), "2.3");
  // The minor version is hexadecimal in the TypeLib key: the metadata's 1.10 (major 1, minor 10)
  // becomes 1.a.
  EXPECT_EQ(value("TypeLib\\Tools\\1.a"), u8("编目工具"));
  EXPECT_EQ(intComLibraryRegistered(kTools), 1);

  // Registering again must leave the file the same byte for byte, not just keep the keys readable.
  const QByteArray once = registryText();
  EXPECT_TRUE(blnRegisterComLibrary(kTools, true)) << "registering again";
  EXPECT_EQ(registryText(), once);
  EXPECT_EQ(loads(), before) << "registration ran the library's code";

  // A library without classes still gets its TypeLib key, and that alone makes it read as
  // registered.
  ASSERT_TRUE(blnRegisterComLibrary(kEmpty, true));
  EXPECT_EQ(value("TypeLib\\Empty\\2.0"), u8("没有类的库"));
  EXPECT_EQ(intComLibraryRegistered(kEmpty), 1);

  ASSERT_TRUE(blnRegisterComLibrary(kTools, false));
  // The list includes TypeLib\Tools, the level above the version key: unregistering must not leave
  // it behind empty.
  for (const char *key : {"Tools.Reader", "Tools.Reader\\InprocServer32", "Tools.Writer",
                          "TypeLib\\Tools\\1.a", "TypeLib\\Tools"})
    EXPECT_FALSE(exists(QString::fromLatin1(key))) << key;
  EXPECT_TRUE(exists("TypeLib\\Empty\\2.0"));
  EXPECT_EQ(intComLibraryRegistered(kTools), 0);
  EXPECT_FALSE(blnRegisterComLibrary(kTools, false)) << "its keys are gone";
  ASSERT_TRUE(blnRegisterComLibrary(kEmpty, false));
  EXPECT_FALSE(exists("TypeLib\\Empty"));
}

TEST_F(Registration, FilesThatAreNoAddinLibraryWriteNothing) {
  QTemporaryDir dir;
  const QString text = dir.filePath("libnotes.so");
  writeFile(text, "just some text\n");
  const QString missing = dir.filePath("libmissing.so");
  // kOther is built with the same tools.json as the Tools library, so its class list looks right
  // and only its interface id gives it away. The last two entries are a folder and an empty path.
  for (const QString &file : {text, kNoPlugin, kOther, missing, dir.path(), QString()}) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_FALSE(blnRegisterComLibrary(file, true));
    EXPECT_FALSE(blnRegisterComLibrary(file, false));
    EXPECT_EQ(intComLibraryRegistered(file), -1);
    EXPECT_FALSE(QFile::exists(strRegistryFile())) << registryText().toStdString();
  }
}

TEST_F(Registration, ALibraryGoneWithItsFolderCannotBeUnregistered) {
  // Held by pointer so that reset() can delete the folder, and the library in it, in the middle of
  // the test.
  auto folder = std::make_unique<QTemporaryDir>();
  const QString copy = folder->filePath("libtools.so");
  ASSERT_TRUE(QFile::copy(kTools, copy));
  ASSERT_TRUE(blnRegisterComLibrary(copy, true));
  // The same library from another file does not read as registered.
  EXPECT_EQ(intComLibraryRegistered(kTools), 0);
  EXPECT_EQ(intComLibraryRegistered(copy), 1);
  folder.reset();
  // With the file gone, unregistering fails and must leave the keys whole, as the next two checks
  // show.
  EXPECT_FALSE(blnRegisterComLibrary(copy, false));
  EXPECT_EQ(value("Tools.Reader\\InprocServer32"), copy);
  EXPECT_EQ(value("TypeLib\\Tools\\1.a"), u8("编目工具"));
}

TEST_F(Registration, AStepThatFailsEndsTheRegistration) {
  // A registry that cannot be written: the first key fails and nothing
  // reads as registered.
  ASSERT_TRUE(QDir().mkpath(strRegistryFile()));
  // The path of the registry file is now a folder, so it cannot be opened as a file for writing.
  EXPECT_FALSE(blnRegisterComLibrary(kTools, true));
  EXPECT_EQ(intComLibraryRegistered(kTools), 0);
  // TearDown uses QFile::remove, which does not delete a folder; left here, it would block the
  // registry for later tests.
  QDir(strRegistryFile()).removeRecursively();
}

TEST_F(Registration, ObjectsAreCreatedByClassNameFromTheKeys) {
  QString error;
  EXPECT_EQ(createAddinObject("Tools.Reader", &error), nullptr);
  EXPECT_EQ(error, u8("类Tools.Reader没有注册"));
  ASSERT_TRUE(blnRegisterComLibrary(kTools, true));
  const int before = loads();
  // The class name is looked up without regard to case. The caller owns the object it gets, hence
  // the unique_ptr.
  std::unique_ptr<QObject> reader(createAddinObject("tools.READER", &error));
  ASSERT_TRUE(reader) << error.toStdString();
  QString answer;
  // The test has no declaration of Reader, so greet is called by name through the meta-object,
  // which works because it is Q_INVOKABLE.
  ASSERT_TRUE(QMetaObject::invokeMethod(reader.get(), "greet", Q_RETURN_ARG(QString, answer),
                                        Q_ARG(QString, u8("编目员"))));
  EXPECT_EQ(answer, u8("你好，编目员"));
  // At most one more load, not exactly one: the library may already be in the process, and then
  // its static initializer does not run again.
  EXPECT_LE(loads(), before + 1);
  // A class the library lists but does not make, and one it does not list.
  EXPECT_EQ(createAddinObject("Tools.Writer", &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  // Writes the key of a class the library does not list by hand. The lookup in the registry then
  // succeeds, and the failure has to come from the library itself, with a different message from
  // that of an unregistered class.
  cRegistry r;
  r.setClassKey(HKEY_CLASSES_ROOT);
  r.setSectionKey("Tools.Ghost\\InprocServer32");
  r.setValueType(REG_SZ);
  ASSERT_TRUE(r.setValue(kTools));
  EXPECT_EQ(createAddinObject("Tools.Ghost", &error), nullptr);
  EXPECT_EQ(error, u8("插件库%1中没有类Tools.Ghost").arg(kTools));
  // This key exists, but it is the subkey of a class and must not pass for a class name.
  EXPECT_EQ(createAddinObject("Tools.Reader\\InprocServer32", &error), nullptr);
}

// A class belongs to the library file that registered it while that file is
// there: another file of the same library can neither register it (nothing
// written) nor unregister it, and the reason names both files.
TEST_F(Registration, AClassRegisteredByAnotherLibraryFileIsNotTakenOver) {
  QTemporaryDir dir;
  const QString first = dir.filePath("a/libtools.so");
  const QString second = dir.filePath("b/libtools.so");
  // Two copies of one library carry the same metadata and so claim the same class names; only
  // their paths differ.
  for (const QString &f : {first, second}) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(f).path()));
    ASSERT_TRUE(QFile::copy(kTools, f));
  }
  ASSERT_TRUE(blnRegisterComLibrary(first, true));
  const QByteArray once = registryText();
  struct Case {
    bool reg;
    const char *verb;
  };
  // Both directions are refused with the same sentence, and only the verb in the place of %3
  // changes.
  for (const Case &c : {Case{true, "再注册"}, Case{false, "注销"}}) {
    SCOPED_TRACE(c.verb);
    QString why;
    EXPECT_FALSE(blnRegisterComLibrary(second, c.reg, &why));
    EXPECT_EQ(why, u8("类Tools.Reader已由%1注册，%2不能%3它").arg(first, second, u8(c.verb)));
    EXPECT_EQ(registryText(), once);
  }
  EXPECT_EQ(intComLibraryRegistered(first), 1);
  EXPECT_EQ(value("Tools.Writer\\InprocServer32"), first);
  // Registering its own file again is no take-over.
  QString why;
  EXPECT_TRUE(blnRegisterComLibrary(first, true, &why)) << why.toStdString();
  EXPECT_TRUE(why.isEmpty());
  // A registration left by a file that is gone can be taken.
  ASSERT_TRUE(QFile::remove(first));
  // The keys still name the first file here, but that file no longer exists, so its claim has
  // lapsed and the second may overwrite it.
  EXPECT_TRUE(blnRegisterComLibrary(second, true, &why)) << why.toStdString();
  EXPECT_EQ(intComLibraryRegistered(second), 1);
  EXPECT_EQ(value("Tools.Reader\\InprocServer32"), second);
}

}  // namespace
