/*
 * Keeps a registry of keys and typed values in one text file, held in memory as a tree of RegKey
 * nodes below numbered roots. Reads go through readStore, which shares one parsed copy while the
 * file's stamp stays the same. Changes go through editStore, which locks, parses afresh, lets a
 * callback alter the tree and replaces the whole file. The cRegistry methods act on the class key,
 * section and value name set beforehand and record a failure through fail. writeKey and parseStore
 * must stay inverses of each other, or a change to one value would damage others, since each save
 * rewrites everything.
 */
#include "extensions/core/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QtEndian>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/db.h"
#include "common/errorreport.h"
#include "platform/settings.h"

namespace {

const char kSource[] = "orvelt.cRegistry";

struct RegValue {
  QString name;
  int32_t type = REG_SZ;
  QByteArray data;
};

// One key of the tree. The children must stay sorted by before, because child finds them by binary
// search; values keep their order of arrival and are searched one by one. Each child is held by
// pointer, so the address of a node stays valid while siblings are added, until the node itself is
// removed.
struct RegKey {
  QString name;
  QList<RegValue> values;
  std::vector<std::unique_ptr<RegKey>> children;  // by name, letter case ignored

  static bool before(const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  }
  RegKey *child(const QString &n) const {
    auto it = std::lower_bound(children.begin(), children.end(), n,
                               [](const auto &c, const QString &v) { return before(c->name, v); });
    if (it != children.end() && QString::compare((*it)->name, n, Qt::CaseInsensitive) == 0)
      return it->get();
    return nullptr;
  }
  RegKey *addChild(const QString &n) {
    // An existing key keeps its first spelling: adding "SOFTWARE" beside "Software" returns the
    // latter.
    if (RegKey *c = child(n)) return c;
    auto it = std::lower_bound(children.begin(), children.end(), n,
                               [](const auto &c, const QString &v) { return before(c->name, v); });
    auto made = std::make_unique<RegKey>();
    made->name = n;
    return children.insert(it, std::move(made))->get();
  }
  bool removeChild(const RegKey *c) {
    for (auto it = children.begin(); it != children.end(); ++it)
      if (it->get() == c) {
        // This destroys the node with everything below it, so c must not be used afterwards.
        children.erase(it);
        return true;
      }
    return false;
  }
  qsizetype valueIndex(const QString &n) const {
    for (qsizetype i = 0; i < values.size(); ++i)
      if (QString::compare(values[i].name, n, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
};

struct Store {
  // Keyed by the signed form of the root number, which is also how the roots appear in the file.
  std::map<int32_t, RegKey> roots;
  QString trouble;  // why the file could not be read; "" when it could
};

bool isRoot(int32_t key) {
  // As int32_t the roots are negative, -2147483648 to -2147483642, so the range is tested on the
  // unsigned value.
  const uint32_t k = uint32_t(key);
  return k >= 0x80000000u && k <= 0x80000006u;
}

QStringList pathParts(const QString &section) {
  // Empty parts are skipped, so "\A\\B\" names the same key as "A\B", and an empty section names
  // the root itself.
  return section.split(u'\\', Qt::SkipEmptyParts);
}

// --- The file's text --------------------------------------------------------

void appendEscapedByte(QString &out, uchar b) {
  static const char kHex[] = "0123456789ABCDEF";
  out += u'%';
  out += QLatin1Char(kHex[b >> 4]);
  out += QLatin1Char(kHex[b & 15]);
}

// A name: every character that would end or mark something in the file,
// and every control character, as the %XX of its UTF-8 bytes.
QString escapeName(const QString &name) {
  QString out;
  out.reserve(name.size());
  for (QChar c : name) {
    const char16_t u = c.unicode();
    // "%" is included so that unescape restores the name exactly, and "@" because a bare "@"
    // stands for the default value. "a=b" becomes "a%3Db".
    const bool special = u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == u'%' ||
                         u == u'=' || u == u'[' || u == u']' || u == u'\\' || u == u'@' ||
                         u == u';';
    if (!special) {
      out += c;
      continue;
    }
    // A character above 0x7F gives more than one group: U+0085 becomes "%C2%85".
    for (char b : QString(c).toUtf8()) appendEscapedByte(out, uchar(b));
  }
  return out;
}

// The length of the UTF-8 sequence of a printable character starting at i,
// or 0 when the bytes there are not one.
int printableUtf8At(const QByteArray &data, qsizetype i) {
  const uchar b = uchar(data[i]);
  // The lead byte gives the length. Continuation bytes and 0xC0 and 0xC1 give 0, as no valid
  // sequence starts with them.
  int n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > data.size()) return 0;
  for (int k = 1; k < n; ++k)
    if ((uchar(data[i + k]) & 0xC0) != 0x80) return 0;
  const QString s = QString::fromUtf8(data.constData() + i, n);
  // Decoding catches what the bit tests let through, such as overlong forms, which come out as the
  // replacement character. A genuine U+FFFD is escaped too, which loses nothing, as its bytes are
  // kept.
  if (s.isEmpty() || s.contains(QChar::ReplacementCharacter)) return 0;
  const char32_t cp = s.toUcs4().value(0);
  if (cp < 0xA0 || (cp >= 0xD800 && cp < 0xE000) || cp == 0xFEFF) return 0;
  return n;
}

// Data: printable ASCII but "%" and printable UTF-8 characters as they
// are, every other byte as %XX.
QString escapeData(const QByteArray &data) {
  QString out;
  out.reserve(data.size());
  for (qsizetype i = 0; i < data.size();) {
    const uchar b = uchar(data[i]);
    // Control bytes fail this test, so a line break in the data becomes "%0A" and a value stays on
    // one line. The text "50%" with its closing NUL is written as "50%25%00".
    if (b >= 0x20 && b < 0x7F && b != '%') {
      out += QLatin1Char(char(b));
      ++i;
    } else if (const int n = b >= 0x80 ? printableUtf8At(data, i) : 0) {
      out += QString::fromUtf8(data.constData() + i, n);
      i += n;
    } else {
      appendEscapedByte(out, b);
      ++i;
    }
  }
  return out;
}

QByteArray unescape(const QString &text) {
  // Characters written as they are turn back into their UTF-8 bytes and each %XX into one byte, so
  // this reverses both escapeName and escapeData.
  return QByteArray::fromPercentEncoding(text.toUtf8());
}

void writeKey(QString &out, const RegKey &key, const QString &path) {
  // A path without "\" is a root, since escapeName turns a "\" inside a name into "%5C". Other
  // keys get their section even without values, or empty keys would be lost on saving.
  if (!path.contains(u'\\') && key.values.isEmpty()) {
    // A root without values of its own needs no section.
  } else {
    out += u'[' + path + QStringLiteral("]\n");
    for (const RegValue &v : key.values)
      out += (v.name.isEmpty() ? QStringLiteral("@") : escapeName(v.name)) + u'=' +
             QString::number(v.type) + u':' + escapeData(v.data) + u'\n';
  }
  // The children follow the key's own values because a value line belongs to the section last
  // opened above it.
  for (const auto &c : key.children) writeKey(out, *c, path + u'\\' + escapeName(c->name));
}

QByteArray storeText(const Store &store) {
  QString out =
      QStringLiteral("; orvelt registry: one section per key, values as name=type:data\n");
  for (const auto &[root, key] : store.roots) writeKey(out, key, QString::number(root));
  return out.toUtf8();
}

Store parseStore(const QByteArray &bytes, const QString &file) {
  Store store;
  RegKey *current = nullptr;
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    QString line = QString::fromUtf8(lines[n]);
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith(u';')) continue;
    const auto bad = [&] {
      // The store returned still holds what was parsed before the bad line. trouble marks it as
      // incomplete, and editStore refuses to save such a store, which would drop the rest of the
      // file. The lambda moves store away, so its result has to be returned at once.
      store.trouble = QString::fromUtf8("注册表文件%1第%2行无法读取").arg(file).arg(n + 1);
      return std::move(store);
    };
    if (line.startsWith(u'[')) {
      if (!line.endsWith(u']')) return bad();
      const QStringList parts = line.mid(1, line.size() - 2).split(u'\\');
      bool ok = false;
      const int32_t root = parts.value(0).toInt(&ok);
      if (!ok || !isRoot(root)) return bad();
      // A section that appears twice continues the same key. The pointer stays valid while more
      // keys are added, as neither the map nor addChild moves existing nodes.
      current = &store.roots[root];
      for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].isEmpty()) return bad();
        // Unescaped only after the split, so a "%5C" within a name does not divide it.
        current = current->addChild(QString::fromUtf8(unescape(parts[i])));
      }
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // The first ":" after the first "=" ends the type, so the data may hold both signs:
    // "a=1:x=y:z" gives name "a", type 1 and data "x=y:z".
    const qsizetype colon = line.indexOf(u':', eq + 1);
    if (!current || eq <= 0 || colon < 0) return bad();
    bool ok = false;
    RegValue v;
    v.type = line.mid(eq + 1, colon - eq - 1).toInt(&ok);
    if (!ok) return bad();
    const QString name = line.left(eq);
    // Compared before unescaping: a value really named "@" is written as "%40" and stays distinct
    // from the default value.
    v.name = name == QLatin1String("@") ? QString() : QString::fromUtf8(unescape(name));
    v.data = unescape(line.mid(colon + 1));
    const qsizetype at = current->valueIndex(v.name);
    if (at >= 0)
      current->values[at] = v;
    else
      current->values.append(v);
  }
  return store;
}

Store loadStore() {
  const QString file = strRegistryFile();
  QFile f(file);
  // A file that does not exist is an empty registry without trouble, so the first edit can create
  // it.
  if (!f.exists()) return {};
  if (!f.open(QIODevice::ReadOnly)) {
    Store s;
    s.trouble = QString::fromUtf8("注册表文件%1无法打开：%2").arg(file, f.errorString());
    return s;
  }
  return parseStore(f.readAll(), file);
}

// What tells one state of the file from another: a save replaces the file
// (a new inode), and a change in place or of its rights moves its times.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  int64_t modifiedNs = -1;
  int64_t changedNs = -1;
  bool operator==(const FileStamp &) const = default;
};

std::optional<FileStamp> stampOf(const QString &file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, st.st_size,
                   int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                   int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The file as the reads see it, parsed again only when it has changed: the
// add-ins ask for many values in a row at each start. File times are
// coarse, so a parse is trusted only when the file was last changed well
// before it was made: a change after the parse then always moves a time.
std::shared_ptr<const Store> readStore() {
  constexpr int64_t kTimeGrainNs = 50'000'000;
  static QString cachedFile;
  static FileStamp cachedStamp;
  static bool trusted = false;
  static std::shared_ptr<const Store> cached;
  const QString file = strRegistryFile();
  // Taken before the parse: if the file is replaced in between, the kept stamp is the older one
  // and the next call parses again.
  const std::optional<FileStamp> stamp = stampOf(file);
  if (!stamp) {
    // Without a stamp the old copy is dropped, so a deleted file is not answered from memory.
    cached.reset();
    return std::make_shared<const Store>(loadStore());
  }
  if (cached && trusted && file == cachedFile && *stamp == cachedStamp) return cached;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  cached = std::make_shared<const Store>(loadStore());
  cachedFile = file;
  cachedStamp = *stamp;
  // With the file last changed at 10.00 s, a parse at 10.03 s is used once and made again on the
  // next call, since 10.05 is not below 10.03; a parse at 10.06 s is kept.
  trusted = std::max(stamp->modifiedNs, stamp->changedNs) + kTimeGrainNs < nowNs;
  // Callers share ownership, so a store they are still reading survives its replacement in the
  // cache.
  return cached;
}

void logTrouble(const QString &text) {
  // Logging may touch the shared database state, so it is put back and the caller finds it as it
  // was.
  const DbSharedState saved = saveDbSharedState();
  LIB_WriteLogFile(QStringLiteral("cRegistry"), text);
  restoreDbSharedState(saved);
}

// Reads the file under its lock, lets edit change the store, and writes it
// back whole when edit answers true. False (the reason in *trouble) when
// the file could not be read, locked or written; edit's own refusals come
// back through its captures.
bool editStore(const std::function<bool(Store &)> &edit, QString *trouble) {
  const QString file = strRegistryFile();
  // The folder must exist before the lock file can be made in it.
  QDir().mkpath(QFileInfo(file).absolutePath());
  QLockFile lock(file + QStringLiteral(".lock"));
  // Waits up to ten seconds for another holder. The lock is released when the function returns,
  // thus after the commit.
  if (!lock.tryLock(10000)) {
    *trouble = QString::fromUtf8("注册表文件%1被占用").arg(file);
    return false;
  }
  // Parsed afresh under the lock and not taken from readStore, so that changes another process has
  // just saved are kept.
  Store store = loadStore();
  if (!store.trouble.isEmpty()) {
    *trouble = store.trouble;
    logTrouble(store.trouble);
    return false;
  }
  // Nothing to save still counts as success. A callback that declines must therefore leave its
  // reason in a captured variable, as DeleteKey does with refused.
  if (!edit(store)) return true;
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(storeText(store)) < 0 || !out.commit()) {
    *trouble = QString::fromUtf8("注册表文件%1无法写入：%2").arg(file, out.errorString());
    logTrouble(*trouble);
    return false;
  }
  return true;
}

RegKey *findKey(Store &store, int32_t root, const QString &section) {
  if (!isRoot(root)) return nullptr;
  auto it = store.roots.find(root);
  if (it == store.roots.end())
    return section.isEmpty() || pathParts(section).isEmpty() ? &store.roots[root] : nullptr;
  RegKey *k = &it->second;
  for (const QString &part : pathParts(section)) {
    k = k->child(part);
    if (!k) return nullptr;
  }
  return k;
}

const RegKey *findKey(const Store &store, int32_t root, const QString &section) {
  // Stands in for a root without an entry, because the shared store is const and cannot gain one.
  static const RegKey kEmpty;
  if (!isRoot(root)) return nullptr;
  const QStringList parts = pathParts(section);
  auto it = store.roots.find(root);
  if (it == store.roots.end()) return parts.isEmpty() ? &kEmpty : nullptr;
  const RegKey *k = &it->second;
  for (const QString &part : parts) {
    k = k->child(part);
    if (!k) return nullptr;
  }
  return k;
}

RegKey *makeKey(Store &store, int32_t root, const QString &section) {
  // This accepts any number, so callers check isRoot first. Keys missing along the path are
  // created as well.
  RegKey *k = &store.roots[root];
  for (const QString &part : pathParts(section)) k = k->addChild(part);
  return k;
}

// The text with each %NAME% of a variable that is set replaced by its value.
QString expandEnvironment(const QString &text) {
  QString out;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype end = text[i] == u'%' ? text.indexOf(u'%', i + 1) : -1;
    // "%%" encloses no name and is copied as it is.
    if (end > i + 1) {
      const QString name = text.mid(i + 1, end - i - 1);
      if (qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
        out += qEnvironmentVariable(name.toLocal8Bit().constData());
        i = end + 1;
        continue;
      }
    }
    // For a name that is not set only the first "%" is copied, so its closing "%" may open the
    // next name: with NO unset, "%NO%HOME%" gives "%NO" and the value of HOME. Inserted values are
    // not expanded again.
    out += text[i];
    ++i;
  }
  return out;
}

// Whether a text written as REG_SZ is stored as REG_EXPAND_SZ: a "%" with
// another "%" at least two places after it.
bool expandable(const QString &text) {
  const qsizetype first = text.indexOf(u'%');
  // "%a%" qualifies, "%%" and "100%" do not. "5% to 10%" qualifies too, though no variable is
  // meant.
  return first >= 0 && text.indexOf(u'%', first + 2) >= 0;
}

}  // namespace

QString strRegistryFile() {
  const auto settings = orvelt::userSettings();
  return QFileInfo(settings->fileName()).absolutePath() + QStringLiteral("/registry.ini");
}

bool cRegistry::fail(int32_t number, const QString &text) {
  // Always answers false, so callers can return it directly. No method here clears m_error on
  // success, so it tells something only right after a call that failed.
  m_error = {number, QString::fromLatin1(kSource), text};
  return false;
}

QString cRegistry::setValueText(const QVariant &value) const {
  return QStringLiteral("Failed to set registry value Key: '") + QString::number(m_classKey) +
         QStringLiteral("',Section: '") + m_sectionKey + QStringLiteral("',Key: '") + m_valueKey +
         QStringLiteral("' to value: '") + value.toString() + u'\'';
}

bool cRegistry::KeyExists() const {
  if (!isRoot(m_classKey)) return false;
  const auto store = readStore();
  return findKey(*store, m_classKey, m_sectionKey) != nullptr;
}

bool cRegistry::CreateKey() {
  const QString text = QStringLiteral("Failed to create registry Key: '") + m_sectionKey;
  if (!isRoot(m_classKey)) return fail(kRegistryError, text);
  QString trouble;
  const bool ok = editStore(
      [&](Store &s) {
        // An existing key is success without a write.
        if (findKey(s, m_classKey, m_sectionKey)) return false;
        makeKey(s, m_classKey, m_sectionKey);
        return true;
      },
      &trouble);
  return ok || fail(kRegistryError, text);
}

bool cRegistry::DeleteKey() {
  const QString text = QStringLiteral("Failed to delete registry Key: '") +
                       QString::number(m_classKey) + QStringLiteral("',Section: '") + m_sectionKey;
  // A path without parts would be the root, which cannot be deleted.
  if (!isRoot(m_classKey) || pathParts(m_sectionKey).isEmpty()) return fail(kRegistryError, text);
  bool refused = false;
  QString trouble;
  const bool ok = editStore(
      [&](Store &s) {
        RegKey *k = findKey(s, m_classKey, m_sectionKey);
        QStringList parts = pathParts(m_sectionKey);
        parts.removeLast();
        RegKey *parent = findKey(s, m_classKey, parts.join(u'\\'));
        // A key with subkeys is refused, so callers delete from the innermost key outwards. The
        // key's own values go with it.
        if (!k || !parent || !k->children.empty()) {
          refused = true;
          return false;
        }
        parent->removeChild(k);
        return true;
      },
      &trouble);
  return (ok && !refused) || fail(kRegistryError, text);
}

bool cRegistry::DeleteValue() {
  const QString root = QString::number(m_classKey);
  const QString openText = QStringLiteral("Failed to open key '") + root +
                           QStringLiteral("',Section: '") + m_sectionKey +
                           QStringLiteral("' for delete access");
  const QString deleteText = QStringLiteral("Failed to delete registry Key: '") + root +
                             QStringLiteral("',Section: '") + m_sectionKey +
                             QStringLiteral("',Key: '") + m_valueKey;
  if (!isRoot(m_classKey)) return fail(kRegistryError, openText);
  enum { Done, NoKey, NoValue } outcome = Done;
  QString trouble;
  const bool ok = editStore(
      [&](Store &s) {
        RegKey *k = findKey(s, m_classKey, m_sectionKey);
        if (!k) {
          outcome = NoKey;
          return false;
        }
        const qsizetype at = k->valueIndex(m_valueKey);
        if (at < 0) {
          outcome = NoValue;
          return false;
        }
        k->values.removeAt(at);
        return true;
      },
      &trouble);
  // A missing key is reported as a failure to open; a store that could not be read, locked or
  // saved gets the delete text, as does a missing value.
  if (!ok || outcome == NoKey) return fail(kRegistryError, ok ? openText : deleteText);
  if (outcome == NoValue) return fail(kRegistryError, deleteText);
  return true;
}

QVariant cRegistry::Value() {
  if (!isRoot(m_classKey)) return m_default;
  const auto store = readStore();
  const RegKey *k = findKey(*store, m_classKey, m_sectionKey);
  const qsizetype at = k ? k->valueIndex(m_valueKey) : -1;
  if (at < 0) return m_default;
  const RegValue &v = k->values[at];
  // Reading overwrites the type that the next setValue uses, so a caller that reads and then
  // writes must set the type again, as Steps::write does. When the default is returned the type
  // stays as it was.
  m_valueType = v.type;
  switch (v.type) {
    case REG_SZ:
    case REG_MULTI_SZ:
      // Drops the closing NUL that setValue adds: "1.0" is stored as four bytes and read as three.
      // In a REG_MULTI_SZ the inner NULs stay in the text.
      return QString::fromUtf8(v.data.chopped(v.data.isEmpty() ? 0 : 1));
    case REG_EXPAND_SZ:
      return expandEnvironment(QString::fromUtf8(v.data.chopped(v.data.isEmpty() ? 0 : 1)));
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
      QByteArray four = v.data.left(4);
      // Short data is filled up with zero bytes at the end, so the four-byte read below stays
      // within the array.
      four.append(4 - four.size(), '\0');
      const auto *p = reinterpret_cast<const uchar *>(four.constData());
      return int(v.type == REG_DWORD ? qFromLittleEndian<qint32>(p) : qFromBigEndian<qint32>(p));
    }
    default:
      return v.data;
  }
}

bool cRegistry::setValue(const QVariant &value) {
  const QString text = setValueText(value);
  if (!isRoot(m_classKey)) return fail(kRegistryError, text);
  RegValue v;
  v.name = m_valueKey;
  // Only Write stores the value. Skip leaves it out and still succeeds; Refuse and NotBytes fail
  // after the edit, each with its own error.
  enum { Write, Skip, Refuse, NotBytes } plan = Write;
  switch (m_valueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      const QString s = value.toString();
      // The text decides the type, not m_valueType: without a pair of "%" even a REG_EXPAND_SZ is
      // stored as REG_SZ.
      v.type = expandable(s) ? REG_EXPAND_SZ : REG_SZ;
      v.data = s.toUtf8() + '\0';
      break;
    }
    case REG_BINARY:
      if (value.typeId() == QMetaType::QByteArray)
        v = {m_valueKey, REG_BINARY, value.toByteArray()};
      else
        plan = NotBytes;
      break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Short) {
        // A big-endian request is stored as a plain little-endian REG_DWORD as well: 258 becomes
        // the bytes 02 01 00 00.
        v.type = REG_DWORD;
        v.data.resize(4);
        qToLittleEndian<qint32>(value.toInt(), v.data.data());
      } else {
        plan = Skip;
      }
      break;
    default:
      plan = Refuse;
  }
  QString trouble;
  const bool ok = editStore(
      [&](Store &s) {
        RegKey *k = findKey(s, m_classKey, m_sectionKey);
        const bool changed = !k;
        if (!k) k = makeKey(s, m_classKey, m_sectionKey);
        // The key is created even when the value is not written, and the file is saved in that
        // case only if the key is new.
        if (plan != Write) return changed;
        const qsizetype at = k->valueIndex(v.name);
        if (at >= 0) {
          // Overwriting keeps the spelling the value was first stored under.
          v.name = k->values[at].name;
          k->values[at] = v;
        } else {
          k->values.append(v);
        }
        return true;
      },
      &trouble);
  if (!ok) return fail(kRegistryError, text);
  if (plan == NotBytes)
    return fail(kRegistryError, QStringLiteral("Application-defined or object-defined error"));
  if (plan == Refuse) return fail(kRegistrySetValueError, text);
  return true;
}

bool cRegistry::EnumerateValues(QStringList &names, int &count) const {
  names.clear();
  count = 0;
  if (!isRoot(m_classKey)) return true;
  const auto store = readStore();
  // A missing key gives an empty list and still true. The default value is listed under its empty
  // name.
  if (const RegKey *k = findKey(*store, m_classKey, m_sectionKey))
    for (const RegValue &v : k->values) names << v.name;
  count = int(names.size());
  return true;
}

bool cRegistry::EnumerateSections(QStringList &names, int &count) {
  names.clear();
  count = 0;
  if (!isRoot(m_classKey)) return true;
  const auto store = readStore();
  // An unreadable file must not pass for a key without subkeys: blnRegisterComLibrary goes on to
  // delete the library's key when the count is 0.
  if (!store->trouble.isEmpty()) return fail(kRegistryEnumerateError, store->trouble);
  if (const RegKey *k = findKey(*store, m_classKey, m_sectionKey))
    for (const auto &c : k->children) names << c->name;
  count = int(names.size());
  return true;
}
