/*
 * Reads and edits INI files as a list of lines, each holding its raw bytes beside the kind, name
 * and value parsed from them. load splits the file and parse classifies each line; lookups walk
 * that list, and setValue changes it in memory until save writes it out. Since save uses the raw
 * bytes, lines that were not edited keep their spacing and spelling. Names compare without regard
 * to case and the first match wins. The cProfile methods pass their path to the profile functions
 * on every call.
 */
#include "common/profile.h"

#include "platform/gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace orvelt {
namespace {

bool isBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f' || u == 0x1A;
}

// The result is a view into s, so the text behind it must outlive it.
QStringView trimmed(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.sliced(b, e - b);
}

bool sameName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The longest prefix of text that fits maxBytes GBK bytes.
QString cutToBytes(const QString &text, qsizetype maxBytes) {
  // With characters two bytes wide, a limit of 5 keeps two of them (4 bytes), as the third would
  // make 6.
  qsizetype bytes = 0, i = 0;
  for (; i < text.size(); ++i) {
    const int w = gbk::charWidth(text[i].unicode());
    if (bytes + w > maxBytes) break;
    bytes += w;
  }
  // Never keep half of a surrogate pair.
  if (i > 0 && i < text.size() && text[i - 1].isHighSurrogate()) --i;
  return text.left(i);
}

}  // namespace

IniFile::Line IniFile::parse(const QByteArray &raw) {
  Line line;
  line.raw = raw;
  // Decode before looking for "[", "]" or "=": GBK trail bytes can be 0x5B and 0x5D.
  const QString text = gbk::decode(raw);
  const QStringView t = trimmed(text);
  if (t.isEmpty()) return line;
  if (t.front() == u'[') {
    // The last "]" closes the name, so "[a]b]" names the section "a]b", and text behind it is
    // ignored. Without a "]" the line is neither section nor key.
    const qsizetype close = t.lastIndexOf(u']');
    if (close > 0) {
      line.kind = Line::Section;
      line.name = trimmed(t.sliced(1, close - 1)).toString();
    }
    return line;
  }
  line.kind = Line::Key;
  // Splits at the first "=", so "a=b=c" gives the key "a" and the value "b=c". A line without "="
  // is a key with an empty value.
  const qsizetype eq = t.indexOf(u'=');
  if (eq < 0) {
    line.name = t.toString();
    return line;
  }
  line.name = trimmed(t.first(eq)).toString();
  QStringView v = trimmed(t.sliced(eq + 1));
  // Removes one matching pair of quotes. Trimming came first, so blanks inside the quotes survive;
  // a lone quote stays because two characters are required.
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    v = v.sliced(1, v.size() - 2);
  line.value = v.toString();
  return line;
}

bool IniFile::load(const QString &path) {
  m_path = path;
  // Everything is reset before the file is opened, so a failed load leaves an empty list with the
  // path set. writeProfileString builds a new file from that state.
  m_lines.clear();
  m_eol = "\r\n";
  m_lastLineEnded = true;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError) return false;
  const qsizetype firstLf = data.indexOf('\n');
  // The first line end decides for the whole file: a bare LF selects LF, anything else CRLF. save
  // then uses it for every line, so mixed line ends become uniform.
  if (firstLf >= 0 && (firstLf == 0 || data[firstLf - 1] != '\r')) m_eol = "\n";
  qsizetype start = 0;
  while (start < data.size()) {
    qsizetype end = data.indexOf('\n', start);
    const bool ended = end >= 0;
    if (!ended) end = data.size();
    qsizetype stop = end;
    if (stop > start && data[stop - 1] == '\r') --stop;
    m_lines.push_back(parse(data.mid(start, stop - start)));
    // After the loop this tells whether the last line had a line end, so that save can reproduce
    // it.
    m_lastLineEnded = ended;
    start = end + 1;
  }
  return true;
}

int IniFile::findSection(const QString &section) const {
  for (size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].kind == Line::Section && sameName(m_lines[i].name, section)) return int(i);
  return -1;
}

// Index one past the section's last line: the next header, or the size of the list.
int IniFile::sectionEnd(int header) const {
  size_t i = size_t(header) + 1;
  while (i < m_lines.size() && m_lines[i].kind != Line::Section) ++i;
  return int(i);
}

int IniFile::findKey(int header, const QString &key) const {
  const int end = sectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (m_lines[size_t(i)].kind == Line::Key && sameName(m_lines[size_t(i)].name, key)) return i;
  return -1;
}

// nullopt means a missing section or key, as distinct from a key with an empty value;
// getProfileString uses its default only for the former.
std::optional<QString> IniFile::value(const QString &section, const QString &key) const {
  const int header = findSection(section);
  if (header < 0) return std::nullopt;
  const int k = findKey(header, key);
  if (k < 0) return std::nullopt;
  return m_lines[size_t(k)].value;
}

QStringList IniFile::sections() const {
  QStringList out;
  for (const Line &l : m_lines)
    if (l.kind == Line::Section && !out.contains(l.name, Qt::CaseInsensitive)) out << l.name;
  return out;
}

// Lists repeated keys each time they occur, whereas value finds only the first.
QList<QPair<QString, QString>> IniFile::entries(const QString &section) const {
  QList<QPair<QString, QString>> out;
  const int header = findSection(section);
  if (header < 0) return out;
  const int end = sectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (m_lines[size_t(i)].kind == Line::Key)
      out.append({m_lines[size_t(i)].name, m_lines[size_t(i)].value});
  return out;
}

QStringList IniFile::keys(const QString &section) const {
  QStringList out;
  for (const auto &e : entries(section)) out << e.first;
  return out;
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value) {
  // A line break would add lines of its own to the file; "=" and "]" would
  // not read back as the same name.
  auto breaksLine = [](const QString &s) { return s.contains(u'\n') || s.contains(u'\r'); };
  const QString sec = trimmed(section).toString(), k = trimmed(key).toString();
  // A key starting with "[" would be read back as a section header.
  if (sec.isEmpty() || k.isEmpty() || breaksLine(sec) || breaksLine(k) || breaksLine(value) ||
      k.contains(u'=') || sec.contains(u']') || k.startsWith(u'['))
    return false;

  // Encoding and parsing the new line gives its fields the values that a reload would, for
  // instance without outer quotes.
  const Line entry = parse(gbk::encode(QString(k + u'=' + value)));
  const int header = findSection(sec);
  if (header >= 0) {
    const int found = findKey(header, k);
    if (found >= 0) {
      // Keep the key's spelling as the file has it.
      Line &l = m_lines[size_t(found)];
      l = parse(gbk::encode(QString(l.name + u'=' + value)));
      return true;
    }
    // After the section's last non-blank line, before the blank lines that part it.
    int at = sectionEnd(header);
    while (at - 1 > header && m_lines[size_t(at - 1)].kind == Line::Other &&
           trimmed(gbk::decode(m_lines[size_t(at - 1)].raw)).isEmpty())
      --at;
    m_lines.insert(m_lines.begin() + at, entry);
    // The new entry became the last line, so it gets a line end even if the old last line had
    // none.
    if (at == int(m_lines.size()) - 1) m_lastLineEnded = true;
    return true;
  }
  m_lines.push_back(parse(gbk::encode(QString(u'[' + sec + u']'))));
  m_lines.push_back(entry);
  m_lastLineEnded = true;
  return true;
}

bool IniFile::save() const {
  QByteArray out;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    out += m_lines[i].raw;
    if (i + 1 < m_lines.size() || m_lastLineEnded) out += m_eol;
  }
  QSaveFile f(m_path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // Returning without commit discards the temporary file and leaves the old one as it was.
  if (f.write(out) != out.size()) return false;
  return f.commit();
}

QString getProfileString(const QString &file, const QString &section, const QString &key,
                         const QString &defaultValue, int bufferBytes) {
  if (bufferBytes <= 0) return {};
  const std::optional<QString> v = IniFile(file).value(section, key);
  QString out;
  if (v) {
    out = *v;
  } else {
    out = defaultValue;
    while (!out.isEmpty() && out.back() == u' ') out.chop(1);
  }
  // One byte of the buffer is kept for a terminator: a size of 255 returns at most 254 bytes.
  return cutToBytes(out, bufferBytes - 1);
}

int writeProfileString(const QString &file, const QString &section, const QString &key,
                       const QString &value) {
  IniFile ini;
  if (!ini.load(file) && QFileInfo::exists(file))
    return 0;  // present but unreadable: writing would lose it
  // save runs only if setValue accepted the names and the value.
  return ini.setValue(section, key, value) && ini.save() ? 1 : 0;
}

}  // namespace orvelt

short cProfile::SetValue(const QString &section, const QString &key, const QString &value,
                         bool /*unused*/) {
  return short(orvelt::writeProfileString(m_file, section, key, value));
}

bool cProfile::ReadFile(const QString &path) {
  // The path is kept even when no file is there, so a later SetValue can create it.
  m_file = path;
  return Read();
}

bool cProfile::Read() const {
  return QFileInfo(m_file).isFile();
}

QString cProfile::GetValues(const QString &section, const QString &key,
                            const QString &defaultValue) const {
  // A missing key and an empty value both come back empty, so both give the default.
  const QString v = orvelt::getProfileString(m_file, section, key, QString(), 255);
  return v.isEmpty() ? defaultValue : v;
}

short cProfile::GetValueI(const QString &section, const QString &key, short defaultValue) const {
  const QString v = orvelt::getProfileString(m_file, section, key, QString(), 255);
  if (v.isEmpty()) return defaultValue;
  bool ok = false;
  const double d = v.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return 0;
  // So 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(d);  // the default rounding mode: half to even
  // Tested after rounding: 32767.4 becomes 32767 and passes, while 32767.6 becomes 32768 and gives
  // 0.
  if (r < -32768.0 || r > 32767.0) return 0;
  return short(r);
}
