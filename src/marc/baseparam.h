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

// The character a preview (a text box, a list) shows for the delimiter:
// g_intSubIdRep, or ▼ when that is a control character, as the default 31
// is, which fonts draw as an empty box.
QChar chrShownSubfieldDelimiter();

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

// Why a writer refused a table or could not write its file: for a file of
// several lists the list, the row (from 1, as the editor numbers it; 0 when
// the fault is of no row), the column of the editor's grid (from 1; 0
// none), for a field rule the subfield row (from 1; 0 the field row
// itself), and the message, ready for intShowMsg.
struct ParamFault {
  int list = 0;
  int row = 0;
  int column = 0;
  int subRow = 0;
  QString text;
};

}  // namespace orvelt::cataparam
