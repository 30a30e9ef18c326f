#pragma once
// The base-parameter folder and what its file readers share: the folder
// itself, the INI and GBK line readers, the number and width rules of the
// files, the report of a faulty file, and the delimiter display code that
// several files are read with.

#include "common/profile.h"

#include <QString>
#include <QStringList>

// Character code shown in place of the subfield delimiter 0x1F.
extern short g_intSubIdRep;

// The base-parameter folder, ending in a separator.
QString strBaseParamFolder();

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

}  // namespace orvelt::cataparam
