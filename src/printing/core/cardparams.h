#pragma once
// The card and spine-label parameters: the three sets as values, the one
// live store that card composition, layout, the card window and label
// printing read, and the readers and writers of their files in the
// card-parameter folder (CFG/BM/CardParam/).
//
// Indexes used throughout: card kind 0 main, 1 title, 2 author, 3 subject,
// 4 series; format 0 CNMARC, 1 USMARC. Arrays that exist for kinds 1 to 4
// only are sized 5 and leave element 0 unused, so a kind is its own index.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/paramfile.h"

#include <array>
#include <optional>
#include <vector>

// The card base parameters (an ".inb" file). Integers are 16-bit, the card
// indexes single floats, as the files have always held them.
struct CardBaseParams {
  short g_intCardLines = 0;  // card height in lines
  short g_intCardCols = 0;   // card width in character columns
  QString g_strCardOmitChar;
  QString g_strCardSectionChar;  // the area separator, the value with one blank after it
  QString g_strCardSepChars;     // separator characters stripped from value ends

  short g_intCardUseStock = 0;
  short g_intCardPrintPinyin = 0;
  short g_intCardPinyinUpper = 0;
  short g_intCardPinyinMaxLines = 0;
  std::array<QString, 5> g_arrCardKindName;
  std::array<short, 5> g_arrCardKindPrint{};
  std::array<short, 5> g_arrCardKindBaseNumber{};
  std::array<float, 5> g_arrCardKindIndex{};
  std::array<short, 5> g_arrCardKindContinue{};
  std::array<short, 5> g_arrCardKindNote{};
  std::array<short, 5> g_arrCardKindTrace{};
  std::array<short, 5> g_arrCardKindSumary{};
  std::array<short, 5> g_arrCardKindISBN{};

  std::array<short, 2> g_arrCardClsPrintDocType{};
  std::array<QString, 2> g_arrCardClsFieldTag;     // 3 characters
  std::array<QString, 2> g_arrCardClsSubfldId;     // 1 character
  std::array<QString, 2> g_arrCardAccessSubfldId;  // 1 character
  short g_intCardClsRow = 0;
  short g_intCardClsCol = 0;
  short g_intCardClsMaxChars = 0;
  short g_intCardClsMaxLineChars = 0;
  short g_intCardClsMaxLines = 0;
  QString g_strCardClsLineReturn;
  short g_intCardClassOnly = 0;
  short g_intCardClsFontSize = 0;

  short g_intCardLeftMargin = 0;
  short g_intCardRightMargin = 0;
  short g_intCardTopMargin = 0;
  short g_intCardBottomMargin = 0;
  short g_intCardIndent = 0;
  short g_intCardPrintBorder = 0;
  short g_intCardCompressLine = 0;

  short g_intCardHeadingLines = 0;
  short g_intCardHeadingUpCase = 0;
  std::array<std::array<QString, 5>, 2> g_arrCardHeading;  // [format][kind 1..4]

  std::array<short, 2> g_arrCardPrintFooter{};
  short g_intCardFootLine = 0;
  std::array<std::array<short, 3>, 2> g_arrCardFooterCol{};
  std::array<std::array<QString, 3>, 2> g_arrCardFooterText;

  std::array<QString, 2> g_arrCardSpecialNote;
  std::array<QString, 2> g_arrCardSpecialISBN;
  std::array<QString, 2> g_arrCardSpecialSummary;

  short g_intCardHoldingYorn = 0;
  short g_intCardHoldingRow = 0;
  short g_intCardHoldingCol = 0;
  short g_intCardHoldingMax = 0;

  std::array<std::array<QString, 10>, 2> g_arrCardTraceID;
  std::array<std::array<QString, 10>, 2> g_arrCardSubTraceID;
  std::array<short, 2> g_arrCardTraceOmitLead{};
  std::array<std::array<QString, 5>, 2> g_arrCardTracingList;  // [format][kind 1..4]

  bool operator==(const CardBaseParams &) const = default;
};

// The card field parameters (an ".inf" file): per format, paragraphs made
// of card sections, sections of field entries, fields of subfield entries.
struct typCardSubfield {
  QString strCode;         // one character
  QString strLeadIn;       // words after the punctuation, before the value
  QString strClosing;      // words after the value
  QString strFirstStart;   // punctuation before the value
  QString strSecondStart;  // the alternative punctuation of the composition rules
  bool operator==(const typCardSubfield &) const = default;
};

struct typCardField {
  QString strTag;       // three characters
  short intRepeat = 0;  // occurrences of the tag taken, 0 to 9
  std::vector<typCardSubfield> arrSubfield;
  int intSubfieldNum() const { return int(arrSubfield.size()); }
  bool operator==(const typCardField &) const = default;
};

struct typCardSection {
  QString strSectionName;  // the file's section name, e.g. "CNsection01"
  std::vector<typCardField> arrField;
  int intFieldNum() const { return int(arrField.size()); }
  bool operator==(const typCardSection &) const = default;
};

struct typCardParagraph {
  QString strFontName;
  short intFontSize = 0;
  std::vector<typCardSection> arrSection;
  int intSectionNum() const { return int(arrSection.size()); }
  bool operator==(const typCardParagraph &) const = default;
};

struct CardFieldParams {
  // [format][paragraph]. Both rows are one longer than the larger of the
  // two formats' paragraph counts; the slots a format does not define have
  // no sections. Composition walks every slot.
  std::array<std::vector<typCardParagraph>, 2> g_arrCardFieldParam;
  bool operator==(const CardFieldParams &) const = default;
};

// The spine-label template (an ".ini" file), written by the label designer.
struct typBookMarkPrintItem {
  short intPrint = 0;
  short intLeft = 0;  // twips on the label
  short intTop = 0;
  short intFontBold = 0;    // -1 bold
  short intFontItalic = 0;  // -1 italic
  QString strFontName;
  short intFontSize = 0;
  bool operator==(const typBookMarkPrintItem &) const = default;
};

struct typBookMarkParam {
  double dblWidth = 0;  // millimetres
  double dblHeight = 0;
  short intCallNoReturn = 0;  // 1 break the call number, 2 at the book number's subdivision, 3 both
  short intCallNoStop = 0;
  short intNumPerItem = 0;
  short intCenter = 0;  // 0 centred across, 1 the items' own positions
  short intCallNoAlign = 0;
  double dblTop = 0;
  double dblBottom = 0;
  double dblLeft = 0;
  double dblRight = 0;
  // Document mark, call number, year/volume/issue, location, accession
  // number, barcode, year, custom text.
  std::array<typBookMarkPrintItem, 8> arrPrintItem;
  short intAttachment = 0;
  short intRows = 0;
  short intCols = 0;
  short intCenterV = 0;  // 0 centred down, 1 the items' own positions
  QString strCustomText;
  short intAutoSize = 0;
  bool operator==(const typBookMarkParam &) const = default;
};

// The spine-label designer's values as its boxes hold them, before a save
// rounds them: counts, positions and font sizes may carry fractions. The
// switches keep the meaning they have in typBookMarkParam; a save writes
// each as the 0/1 (or -1/0) form of its meaning.
struct typBookMarkDesignItem {
  short intPrint = 0;
  double dblLeft = 0;  // twips on the label picture
  double dblTop = 0;
  short intFontBold = 0;
  short intFontItalic = 0;
  QString strFontName;
  double dblFontSize = 0;  // points, fraction kept
  bool operator==(const typBookMarkDesignItem &) const = default;
};

struct typBookMarkDesign {
  double dblWidth = 0;  // millimetres
  double dblHeight = 0;
  double dblTop = 0;
  double dblBottom = 0;
  double dblLeft = 0;
  double dblRight = 0;
  double dblRows = 0;
  double dblCols = 0;
  double dblNumPerItem = 0;
  short intCenter = 0;
  short intCenterV = 0;
  short intCallNoAlign = 0;
  short intCallNoReturn = 0;
  short intAttachment = 0;
  short intCallNoStop = 0;
  QString strCustomText;
  short intAutoSize = 0;
  std::array<typBookMarkDesignItem, 8> arrPrintItem;
  bool operator==(const typBookMarkDesign &) const = default;
};

// The live parameters of the process: the file loaded last wins, whoever
// loaded it (start-up, the template dialog, a parameter dialog, the label
// designer). A load that fails leaves its set as it was.
struct CardParamStore {
  CardBaseParams cardBase;
  CardFieldParams cardFields;
  typBookMarkParam g_typBookMarkParam;
  // The per-user setting BM_CardYearVol (year and volume with the holdings);
  // not part of any file. Read from the settings store when the store is
  // first used.
  short g_intCardYearVol = 0;
};
CardParamStore &cardParams();

namespace orvelt::printing {

// The card-parameter folder (folder code 18), ending with "/".
QString cardParamFolder();

// Reads a card base-parameter file into a new set, starting from the set it
// is to replace (an empty CompressLine keeps that set's value). Nothing at
// the first key that does not convert; failedKey then names it
// ("Section/Key"). A missing file reads as all keys empty.
std::optional<CardBaseParams> readCardBaseParamFile(const QString &path,
                                                    const CardBaseParams &previous,
                                                    QString *failedKey = nullptr);
// The file text of a set: GBK, CR LF, the fixed BaseParam lines.
QByteArray cardBaseParamFileBytes(const CardBaseParams &p);

// Reads a card field-parameter file. Nothing on the first failure, which
// `why` then describes.
std::optional<CardFieldParams> readCardFieldParamFile(const QString &path, QString *why = nullptr);

// Reads a spine-label template. Nothing only for a whole number beyond the
// 16-bit range (failedKey names it); a missing file reads as zeros.
std::optional<typBookMarkParam> readBookMarkParamFile(const QString &path,
                                                      QString *failedKey = nullptr);

// The caption of print item index 0 to 7 as the designer shows it
// ("文献标识", "索书号", ... "自定义内容"); "" for any other index.
QString strBookMarkItemCaption(int index);

// The designer's values of a template set (what the designer shows when it
// opens a template).
typBookMarkDesign bookMarkDesignOf(const typBookMarkParam &p);

// The set a save of the design leaves live: the counts, positions and font
// sizes rounded half to even, the switches in their written form. Nothing
// when a value cannot be written so that it reads back as it is (a number
// beyond its range, a text with a line break, a character outside GBK,
// more than 255 bytes); why then says which, as a message text ("E...").
std::optional<typBookMarkParam> bookMarkParamOfDesign(const typBookMarkDesign &d,
                                                      QString *why = nullptr);

// The template file of the design: GBK, CR LF, the 82 lines in the
// designer's order ([BaseParam] and its 17 keys, then [PrintItem1] to
// [PrintItem8] with 7 keys each), numbers in their shortest decimal form,
// FontSize with its fraction. Empty when the design cannot be written
// (bookMarkParamOfDesign gives nothing).
QByteArray bookMarkParamFileBytes(const typBookMarkDesign &d);

// The designer's save: writes the template file whole (writeParamFile)
// and only then makes the saved set live in cardParams(). 0, or -1 with
// the file and the live set as they were and why saying what failed.
int intWriteBookMarkTemplate(const QString &path, const typBookMarkDesign &d,
                             QString *why = nullptr);

// The whole-file write of every parameter file (common/paramfile.h).
using orvelt::writeParamFile;

// The three lines of BM_ComposeParam as read (not trimmed); false when the
// file cannot be read or has fewer than three lines.
bool readComposeParam(QStringList *lines);

// Replaces BM_ComposeParam with the three default names (base, field,
// spine label), GBK, each line ended by CR LF. False, with nothing written
// and why saying what, when there are not three names or a name cannot be
// read back as it is (empty, a line break, a character outside GBK).
bool writeComposeParam(const QStringList &names, QString *why);

// The file a parameter dialog edits: g_strMarcFileName when it ends with
// the extension (".inb", ".inf"), else the default of that kind, line
// `line` (0-based) of BM_ComposeParam; g_strMarcFileName when that cannot
// be read.
QString strCardParamFileToEdit(const QString &extension, int line);

}  // namespace orvelt::printing

// The loaders of the live store: 0 when the whole file was read and the set
// replaced, -1 otherwise (the set unchanged and one line in the daily log).
short intLoadCardBaseParam(const QString &path);
short intLoadCardFieldParam(const QString &path);
short intLoadBookMarkParam(const QString &path);

// The full path of the default spine-label template: the card-parameter
// folder and the third line of BM_ComposeParam, set by intLoadComposeParam
// once it has read that file, and by the template chooser when it opens
// and when it makes another template the default. The main window reads
// it back into the live set after a designer opened from the chooser
// closes.
extern QString g_strBookMarkParamFile;

// Loads the three defaults that BM_ComposeParam names, in order (base,
// field, spine label), stopping at the first that fails: 0 or -1. An
// unreadable BM_ComposeParam, or one of fewer than three lines, fails with a
// log line naming it before any file is loaded.
short intLoadComposeParam();
