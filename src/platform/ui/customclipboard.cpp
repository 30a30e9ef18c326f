/*
 * Presents Qt's clipboard as a set of numbered formats. Reads and writes turn a number into a MIME
 * type and then work on the QMimeData that QClipboard holds; listing goes the other way, from MIME
 * types to numbers, and registers names it has not met. The numbers live in one registry for the
 * whole process, and s_holder records which object has the clipboard open. Writing needs
 * ClipboardOpen with a nonzero window first and ClipboardClose afterwards, while the const readers
 * work without either.
 */
#include "platform/ui/customclipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QUrl>

#include "platform/gbk.h"

namespace orvelt::ui {

namespace {

const QString kText = QStringLiteral("text/plain");
const QString kUriList = QStringLiteral("text/uri-list");
// A registered name that is no MIME type of its own travels under this one.
const QString kNamedPrefix = QStringLiteral("application/x-orvelt-format;value=");

// The object that holds the clipboard open, if any.
const cCustomClipboard *s_holder = nullptr;

// Both directions of the name and number mapping. registerName fills the two hashes together and
// nothing removes an entry, so a number keeps its name until the process ends.
struct Registry {
  QHash<QString, long> ids;
  QHash<long, QString> names;
  long next = cCustomClipboard::kFirstRegisteredFormat;
};

Registry &registry() {
  static Registry r;
  return r;
}

// Returns the number a name already has, or hands out the next one: the first new name gets 49153,
// the second 49154. The lookup is case-sensitive, so names that differ only in case get different
// numbers.
long registerName(const QString &name) {
  if (name.isEmpty()) return 0;
  Registry &r = registry();
  const auto it = r.ids.constFind(name);
  if (it != r.ids.constEnd()) return it.value();
  const long id = r.next++;
  r.ids.insert(name, id);
  r.names.insert(id, name);
  return id;
}

// A slash decides whether a name already is a MIME type: "text/html" stays as it is, while "Foo"
// gets the prefix. nameOfMime must undo exactly this, or a format written here would be listed
// under another name.
QString mimeOfName(const QString &name) {
  return name.contains(u'/') ? name : kNamedPrefix + name;
}

QString nameOfMime(const QString &mime) {
  return mime.startsWith(kNamedPrefix) ? mime.mid(kNamedPrefix.size()) : mime;
}

// The MIME type of a format: "" for one that has none here.
QString mimeOf(long id) {
  // Both text numbers share one MIME type, so writing either of them replaces the other.
  if (id == cCustomClipboard::kFormatText || id == cCustomClipboard::kFormatUnicodeText)
    return kText;
  if (id == cCustomClipboard::kFormatFileList) return kUriList;
  const QString name = registry().names.value(id);
  return name.isEmpty() ? QString() : mimeOfName(name);
}

const QMimeData *clipboardData() {
  QClipboard *c = QGuiApplication::clipboard();
  return c ? c->mimeData() : nullptr;
}

// The clipboard's formats as numbers, the text ones first.
QVector<long> currentFormats() {
  QVector<long> out;
  const QMimeData *data = clipboardData();
  if (!data) return out;
  for (const QString &mime : data->formats()) {
    if (mime == kText) {
      // One MIME type yields two numbers here, so a clipboard with nothing but plain text counts
      // as two formats.
      out << cCustomClipboard::kFormatText << cCustomClipboard::kFormatUnicodeText;
    } else if (mime == kUriList) {
      out << cCustomClipboard::kFormatFileList;
    } else {
      // A format put there by another program gets its number at this point, which lets mimeOf
      // find its data later.
      const long id = registerName(nameOfMime(mime));
      if (id > 0) out << id;
    }
  }
  return out;
}

// What the clipboard holds now plus one format, as one new set.
void putOnClipboard(const QString &mime, const QByteArray &bytes) {
  QClipboard *c = QGuiApplication::clipboard();
  if (!c) return;
  // The current data is const and setMimeData replaces the whole set, so the other formats are
  // copied into a new object first. The clipboard takes ownership of that object.
  auto *next = new QMimeData;
  if (const QMimeData *now = c->mimeData())
    for (const QString &f : now->formats())
      if (f != mime) next->setData(f, now->data(f));
  next->setData(mime, bytes);
  c->setMimeData(next);
}

}  // namespace

cCustomClipboard::~cCustomClipboard() {
  ClipboardClose();
}

long cCustomClipboard::AddFormat(const QString &name) {
  return registerName(name);
}

int cCustomClipboard::FormatCount() const {
  return int(currentFormats().size());
}

long cCustomClipboard::GetCurrentFormats(quintptr hWndOwner) {
  // Cleared before the open, so a failed open leaves an empty listing instead of the previous one.
  m_alFormatID.clear();
  m_asFormatName.clear();
  m_lFormatCount = 0;
  if (!ClipboardOpen(hWndOwner)) return 0;
  for (long id : currentFormats()) {
    m_alFormatID << id;
    m_asFormatName << FormatName(id);
  }
  m_lFormatCount = long(m_alFormatID.size());
  // Also ends an open this object already had, because ClipboardOpen succeeds for its own holder.
  // Writing after a listing needs a new ClipboardOpen.
  ClipboardClose();
  return m_lFormatCount;
}

QVariant cCustomClipboard::GetCurrentFormatID(int index) const {
  // Indexes start at 1: with two formats listed, 1 reads element 0, 2 reads element 1, and 0 or 3
  // gives an invalid QVariant.
  if (index < 1 || index > m_lFormatCount) return {};
  return QVariant::fromValue(qlonglong(m_alFormatID[index - 1]));
}

QVariant cCustomClipboard::GetCurrentFormatName(int index) const {
  if (index < 1 || index > m_lFormatCount) return {};
  return m_asFormatName[index - 1];
}

bool cCustomClipboard::HasCurrentFormat(long formatID) const {
  return m_alFormatID.contains(formatID);
}

QString cCustomClipboard::FormatName(long formatID) const {
  static const char *const kStandard[] = {"",
                                          "Text",
                                          "Bitmap Picture",
                                          "Meta-File Picture",
                                          "Microsoft Symbolic Link (SYLK) data.",
                                          "Software Arts' Data Interchange information.",
                                          "Tagged Image File Format (TIFF) Picture",
                                          "Text (OEM)",
                                          "DIB Bitmap Picture",
                                          "Colour Palette",
                                          "Pen Data",
                                          "RIFF Audio data",
                                          "Wave File",
                                          "Text (Unicode)",
                                          "Enhanced Meta-File Picture",
                                          "File List",
                                          "Text Locale Identifier",
                                          ""};
  if (formatID >= 1 && formatID <= 17) return QString::fromLatin1(kStandard[formatID]);
  return registry().names.value(formatID);
}

// Takes a fresh listing first, so it replaces what GetCurrentFormatID and GetCurrentFormatName
// return and has the same effect on the open state. The first match wins; 0 means the name is not
// on the clipboard.
long cCustomClipboard::FormatIDForName(quintptr hWndOwner, const QString &name) {
  GetCurrentFormats(hWndOwner);
  for (int i = 0; i < m_lFormatCount; ++i)
    if (m_asFormatName[i] == name) return m_alFormatID[i];
  return 0;
}

bool cCustomClipboard::IsDataAvailableForFormatName(quintptr hWndOwner, const QString &name) {
  const long id = FormatIDForName(hWndOwner, name);
  return id > 0 && IsDataAvailableForFormat(id);
}

bool cCustomClipboard::IsDataAvailableForFormat(long formatID) const {
  const QString mime = mimeOf(formatID);
  const QMimeData *data = clipboardData();
  return !mime.isEmpty() && data && data->hasFormat(mime);
}

bool cCustomClipboard::GetBinaryData(long formatID, QByteArray &bytes) const {
  const QString mime = mimeOf(formatID);
  const QMimeData *data = clipboardData();
  // On failure the caller's bytes are left as they were.
  if (mime.isEmpty() || !data || !data->hasFormat(mime)) return false;
  const QByteArray got = data->data(mime);
  if (got.isEmpty()) return false;
  bytes = got;
  return true;
}

bool cCustomClipboard::SetBinaryData(long formatID, const QByteArray &bytes) {
  if (!CheckOpen()) return false;
  const QString mime = mimeOf(formatID);
  if (mime.isEmpty()) return false;
  putOnClipboard(mime, bytes);
  return true;
}

bool cCustomClipboard::GetTextData(long formatID, QString &text) const {
  if (formatID == kFormatText || formatID == kFormatUnicodeText) {
    QClipboard *c = QGuiApplication::clipboard();
    // For the text formats the result is true even when the clipboard has no text; the text is
    // then empty.
    text = c ? c->text() : QString();
    return true;
  }
  QByteArray bytes;
  if (!GetBinaryData(formatID, bytes)) return false;
  // Stops at the first zero byte, the terminator SetTextData appends, so it and whatever follows
  // stay out of the text.
  const qsizetype zero = bytes.indexOf('\0');
  text = gbk::decode(zero >= 0 ? bytes.left(zero) : bytes);
  return true;
}

bool cCustomClipboard::SetTextData(long formatID, const QString &text) {
  if (text.isEmpty()) return false;
  if (formatID == kFormatText || formatID == kFormatUnicodeText) {
    if (!CheckOpen()) return false;
    putOnClipboard(kText, text.toUtf8());
    return true;
  }
  return SetBinaryData(formatID, gbk::encode(text) + QByteArray(1, '\0'));
}

bool cCustomClipboard::GetFileList(QStringList &files, int &count) const {
  count = 0;
  const QMimeData *data = clipboardData();
  if (!data || !data->hasUrls()) return false;
  QStringList out;
  // Links that are not local files are skipped. If none remain the call fails with count 0 and
  // files unchanged.
  for (const QUrl &u : data->urls())
    if (u.isLocalFile()) out << u.toLocalFile();
  if (out.isEmpty()) return false;
  files = out;
  count = int(out.size());
  return true;
}

bool cCustomClipboard::SetFileList(const QStringList &files) {
  if (!CheckOpen()) return false;
  QByteArray list;
  // The text/uri-list format ends each entry with CR LF and wants encoded URLs, so a space in a
  // path becomes %20.
  for (const QString &f : files) list += QUrl::fromLocalFile(f).toEncoded() + "\r\n";
  putOnClipboard(kUriList, list);
  return true;
}

void cCustomClipboard::ClearClipboard() {
  if (!CheckOpen()) return;
  if (QClipboard *c = QGuiApplication::clipboard()) c->clear();
}

void cCustomClipboard::ClipboardClose() {
  if (!m_bOpen) return;
  if (s_holder == this) s_holder = nullptr;
  m_bOpen = false;
  m_hWndOwner = 0;
}

bool cCustomClipboard::ClipboardOpen(quintptr hWndOwner) {
  // Opening again from the object that holds it only changes the window; no second close is
  // needed.
  if (m_bOpen && s_holder == this) {
    m_hWndOwner = hWndOwner;
    return true;
  }
  // Another object holds the clipboard, or there is none to open. The holder is left alone.
  if (s_holder || !QGuiApplication::clipboard()) {
    m_bOpen = false;
    m_hWndOwner = 0;
    setError(kErrCannotOpen, QStringLiteral("Unable to Open Clipboard."));
    return false;
  }
  s_holder = this;
  m_bOpen = true;
  m_hWndOwner = hWndOwner;
  return true;
}

bool cCustomClipboard::CheckOpen() {
  // A window of 0 can open the clipboard but not write to it: this check then fails as if it were
  // closed.
  if (m_bOpen && m_hWndOwner != 0) return true;
  setError(kErrNotOpen, QStringLiteral("Attempt to access the clipboard when clipboard not Open."));
  return false;
}

void cCustomClipboard::setError(quint32 number, const QString &description) {
  // The only place that writes the error. Successful calls do not reset it, so lastError() may
  // describe an earlier failure; check the return value first.
  m_lastError.number = number;
  m_lastError.source = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                       QStringLiteral(".cCustomClipboard");
  m_lastError.description = description;
}

}  // namespace orvelt::ui
