#pragma once
// Helpers shared by the parts of the cataloguing-parameter loader.

#include "common/profile.h"

#include <QString>
#include <QStringList>

namespace orvelt::cataparam {

// One INI file of the base-parameter folder, read once. Values come back as
// the profile reader returns them through a 256-byte buffer: at most 255
// GBK bytes, and an absent key reads as "".
class ParamIni {
 public:
  explicit ParamIni(const QString &path);
  bool exists() const { return m_exists; }
  const QString &path() const { return m_path; }
  QString value(const QString &section, const QString &key) const;

 private:
  QString m_path;
  bool m_exists = false;
  IniFile m_ini;
};

// Lines of a text file in GBK, without their line ends. A final line end
// adds no empty line. False when the file cannot be read.
bool readGbkLines(const QString &path, QStringList &lines);

// The leading whole number of a text as the system reads numbers ("12ab"
// gives 12, "" or "ab" gives 0).
int leadingNumber(const QString &text);

// Cut or blank-padded to n characters.
QString fixedWidth(const QString &text, int n);

// A run-time fault of a parameter file: the two daily-log lines.
void reportParamFault(const QString &filePath);

// Reset the tables of the other parts (tests read them fresh).
void clearFixFields();
void clearSearchPaths();

}  // namespace orvelt::cataparam
