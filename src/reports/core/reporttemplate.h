#pragma once
// A report's user template: three files under the program's CFG folder,
// named by the kind of report (m_strApp) and kept whole or not at all.
//
//   CFG/打印配置1/name      the report grid's format (JSON): grid colours,
//                           lines, font, and each column's width,
//                           alignment, merge flag and header cell style
//   CFG/打印配置2/name      the set-up grid (JSON): every row with its
//                           texts, marks and hidden values, the text-box
//                           column with fonts and colours, the sequence
//                           flag and the page set-up
//   CFG/打印配置2/name.txt  the set-up grid as text: GBK, CR LF, one line
//                           per row, every cell of columns 1 to the last
//                           followed by "|", a ticked mark "-1"
//
// In the text file a "|", "\", CR or LF inside a cell is written "\|",
// "\\", "\r", "\n", and a character GBK cannot hold (or a control
// character) "\u" and four hexadecimal digits per UTF-16 unit, so every
// text comes back whole. Both JSON files carry the save's own mark: files
// of two saves are never applied together.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

#include "reports/core/reportpage.h"
#include "reports/core/setuptable.h"

namespace orvelt::reports {

inline constexpr const char *kTemplateFolder1 = "打印配置1";
inline constexpr const char *kTemplateFolder2 = "打印配置2";

// The report grid's format that a template keeps.
struct ReportGridFormat {
  QColor back = Qt::white, fore = Qt::black, line = QColor(0x80, 0x80, 0x80), border = Qt::black;
  int lineStyle = 1;
  int lineWidth = 1;
  int textStyle = 0;
  QColor fixedBack, fixedFore, fixedLine;  // invalid: as the grid draws them
  int fixedLineStyle = -1;
  ReportFont font;
  struct CellStyle {
    QColor back, fore;
    std::optional<ReportFont> font;
    int alignment = 0;
    int textStyle = -1;
    bool operator==(const CellStyle &) const = default;
  };
  struct Column {
    QString content;  // its hidden title: what the column is found by again
    int width = 0;
    int alignment = 0;
    bool merge = false;
    bool hidden = false;
    CellStyle header;  // the style of its header cell (row 0)
  };
  std::vector<Column> columns;  // report columns 0 to the last
};

// The page set-up text "paper;orientation;left;right;top;bottom": the paper
// size and orientation codes (0 portrait, 1 landscape), margins in twips.
struct PageSetupValues {
  int paper = 9;
  int orientation = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
};
QString strPageSetup(const PageSetupValues &v);
// False unless the text is six whole numbers joined by ";".
bool blnParsePageSetup(const QString &text, PageSetupValues *v);

struct ReportTemplate {
  ReportGridFormat format;
  SetupTable setup;
};

// Why a name cannot name a template's files ("" when it can): empty, "."
// or "..", or holding "/" or NUL.
QString strTemplateNameFault(const QString &name);

struct TemplateFiles {
  QString folder1, folder2;
  QString format, setup, text;
};
// cfgFolder ends with "/" or not.
TemplateFiles templateFiles(const QString &cfgFolder, const QString &name);

// Saves the three files: each folder made when missing (one level, under
// an existing CFG folder), the three written to new files beside the old
// ones and put in their place only when all three are written. 0, or -1
// with why naming the folder or file; the former files are then as they
// were.
int intSaveTemplate(const QString &cfgFolder, const QString &name, const ReportTemplate &t,
                    QString *why);
// Reads and checks the three files; t is set only when all three are
// whole and belong to one save. 0, or -1 with why.
int intLoadTemplate(const QString &cfgFolder, const QString &name, ReportTemplate *t,
                    QString *why);

// The files' contents, for saving and for the tests.
QByteArray bytFormatJson(const ReportGridFormat &f, const QString &mark);
QByteArray bytSetupJson(const SetupTable &t, const QString &mark);
// SaveGridText: the text file's bytes.
QByteArray bytGridText(const SetupTable &t);
// LoadGridText: the text file's cells applied over t (row 0's texts, the
// later rows' texts and ticks, the text-box column's texts and hidden
// marks). False, t unchanged, when the text does not fit the table.
bool blnLoadGridText(const QByteArray &bytes, SetupTable &t, QString *why);

// One cell's text as the text file writes it, and back; false for a text
// the escapes do not make.
QString strEscapeCell(const QString &text);
bool blnUnescapeCell(const QString &written, QString *text);

}  // namespace orvelt::reports
