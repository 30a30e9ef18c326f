#pragma once
// Windows profile (INI) files in GBK, read and written the way the Windows
// private-profile functions do: section and key names compare without case,
// the first section and the first key of a name win, names and values are
// trimmed and one pair of surrounding quotes is dropped from a value.
// A write changes one line and keeps every other byte of the file.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvelt {

class IniFile {
 public:
  IniFile() = default;
  // Reads the file; a missing or unreadable file reads as empty.
  explicit IniFile(const QString &path) { load(path); }

  // False when the file cannot be read (it is then empty, but keeps the path).
  bool load(const QString &path);
  const QString &path() const { return m_path; }

  // The value of a key; nullopt when the section or the key is missing.
  // A key present with nothing after "=" (or without "=") gives "".
  std::optional<QString> value(const QString &section, const QString &key) const;

  // Section names in file order (duplicates once, first spelling).
  QStringList sections() const;
  // Key names and values of a section in file order, duplicates included
  // (as a whole-section read returns them); the first of a name is the one
  // value() gives.
  QList<QPair<QString, QString>> entries(const QString &section) const;
  QStringList keys(const QString &section) const;

  // Changes or adds one key. False when a name or the value cannot stand in
  // an INI line (a line break, "=" in a key, "]" in a section, empty names).
  bool setValue(const QString &section, const QString &key, const QString &value);
  // Writes the file back atomically; false on failure.
  bool save() const;

 private:
  struct Line {
    QByteArray raw;  // without its line ending
    enum Kind { Other, Section, Key } kind = Other;
    QString name;   // section or key name, trimmed
    QString value;  // key value, trimmed and unquoted
  };
  int findSection(const QString &section) const;  // line index of the header or -1
  int sectionEnd(int header) const;               // index of the next header or line count
  int findKey(int header, const QString &key) const;
  static Line parse(const QByteArray &raw);

  QString m_path;
  std::vector<Line> m_lines;
  QByteArray m_eol = "\r\n";
  bool m_lastLineEnded = true;
};

// GetPrivateProfileString, reading the file on each call (load one IniFile
// to read many keys): the value cut to bufferBytes - 1 GBK bytes (never
// in the middle of a character); the default, less its trailing blanks, when
// the file, the section or the key is missing. A present empty value is "".
QString getProfileString(const QString &file, const QString &section, const QString &key,
                         const QString &defaultValue, int bufferBytes = 255);

// WritePrivateProfileString: non-zero on success, 0 on failure.
int writeProfileString(const QString &file, const QString &section, const QString &key,
                       const QString &value);

}  // namespace orvelt

// A small object over one INI file, as the news centre uses it.
class cProfile {
 public:
  // Writes value under key of section in File, creating what is missing.
  // The last argument has no effect. Non-zero on success, 0 on failure.
  short SetValue(const QString &section, const QString &key, const QString &value,
                 bool unused = false);
  // Sets File and tells whether that file exists.
  bool ReadFile(const QString &path);
  // Tells whether File exists.
  bool Read() const;
  // The value (at most 254 bytes), or the default when the key is missing
  // or empty.
  QString GetValues(const QString &section, const QString &key, const QString &defaultValue) const;
  // The value as a whole number (a decimal rounded half to even), 0 when it
  // is not a number in range, the default when the key is missing or empty.
  short GetValueI(const QString &section, const QString &key, short defaultValue) const;

  const QString &File() const { return m_file; }
  void setFile(const QString &path) { m_file = path; }

 private:
  QString m_file;
};
