#pragma once
// The card face of one record: the card text broken into lines, labels and
// pages on a 5 by 3 inch card (7200 by 4320 twips), over a text measurer.
//
// The result for one page is a value: every label of the card face with its
// text, the lines it shows, its font, its rectangle in twips and whether it
// shows, and the border lines. The card window and the printer paint it as
// it stands and never measure again.

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include "printing/core/cardparams.h"
#include "printing/core/cardtext.h"
#include "printing/core/textmeasurer.h"

// --- Break tokens and line counts --------------------------------------------

// Cuts the next break token off the front of text and returns it: the
// shortest front part that ends with a double-byte character, a CJK
// character, a blank or a CR; the whole text, leaving "", when none occurs.
QString strNextCardToken(QString &text);
// The first n break tokens of the text, joined ("" for n of 0 or less).
QString strFirstCardTokens(const QString &text, int n);

// Width of a text as the layout measures it: the sum of its break tokens.
double dblCardTextWidth(const QString &text, const CardFont &font, const TextMeasurer &m);

// The line count and the lines of a text at a width, in one pass.
struct CardLineFit {
  int intCount = 0;
  QStringList arrLines;
};
CardLineFit fitCardLines(const QString &text, double width, const CardFont &font,
                         const TextMeasurer &m);

// Lines the text takes at the width: the current line grows token by token
// and starts again with the token that makes it too wide (counting a line
// even for a token too wide on its own), and after a CR. "" takes 0 lines.
int intCountCardLines(const QString &text, double width, const CardFont &font,
                      const TextMeasurer &m);
// The lines the text shows at the width: filled greedily from the same
// tokens, a token wider than the width broken between characters, a CR
// ending its line. CR and LF are not part of the lines.
QStringList arrBreakCardLines(const QString &text, double width, const CardFont &font,
                              const TextMeasurer &m);

// --- Holdings ------------------------------------------------------------------

struct CardHoldingRow {
  QString prop_no;
  QString dis_location;
  QString year;
  QString vol_peri;
};

// The holdings text of the copies in query order: with yearVol set, each
// copy with its year and volume; otherwise the accession numbers of each run
// of one location compressed into runs ("A001/3; A010 ").
QString strBuildHoldingText(const std::vector<CardHoldingRow> &rows, bool yearVol);
// True when current is the accession number after previous: equal length,
// equal text up to and including the first "-" when previous has one, and
// the rest succeeding by blnIsNextNumber.
bool blnIsNextPropNo(const QString &previous, const QString &current);
// True when the texts before their trailing digit runs are equal and the
// runs, of equal length, count on by one (A009 then A010, never B010).
bool blnIsNextNumber(const QString &previous, const QString &current);

// The tracing texts of a card text: [0] in full, [1] with shortened values.
std::array<QString, 2> arrCardTracingTexts(const CardText &text, const CardBaseParams &base);

// --- The card face ---------------------------------------------------------------

// Label colours as the card window holds them: a colour value (blue, green,
// red from the high byte down) or a system colour (0x80000000 + its index).
// A label is white with the system's button-text colour; a selected label
// has the two swapped.
inline constexpr quint32 kCardLabelBack = 0xFFFFFF;
inline constexpr quint32 kCardLabelFore = 0x80000012;

struct CardLabel {
  QString strName;       // objectName: "lblCallNo", "lblBody", ...
  int intIndex = -1;     // index in its control array; -1 for a single label
  QString strText;       // the caption
  QStringList arrLines;  // the lines shown, top to bottom
  CardFont font;
  QRect rect;  // twips on the card face
  bool blnVisible = false;
  quint32 lngBackColor = kCardLabelBack;
  quint32 lngForeColor = kCardLabelFore;
  // Selected on the card face: the back colour is the button-text colour.
  bool blnSelected() const { return lngBackColor == kCardLabelFore; }
};

struct CardLine {
  QPoint from, to;  // twips
};

struct CardPage {
  CardLabel lblCallNo, lblHeading, lblTitle, lblOutLine;
  std::vector<CardLabel> lblBody;
  std::array<CardLabel, 3> lblFooter;
  std::array<CardLabel, 2> lblPage;  // page mark, continuation mark
  std::array<CardLine, 4> Line1;     // the border
  bool blnBorderVisible = false;

  // Every label in the order above.
  std::vector<const CardLabel *> labels() const;
  std::vector<CardLabel *> labels();
};

// The card face width and height in twips.
inline constexpr int kCardFaceWidth = 7200;
inline constexpr int kCardFaceHeight = 4320;

// The layout state of one card window. The card text, the parameters and
// the measurer are the caller's and must outlive the layout.
class CardLayout {
 public:
  // format 0 CNMARC, 1 USMARC; the text is the record's composed card text.
  CardLayout(const CardText &text, const TextMeasurer &measurer,
             const CardParamStore &params = cardParams());

  // The window's public members and form variables.
  QString m_strMarcNo;
  int m_iMarcType = 0;
  QString m_strDocTypeName;
  int m_iCardKind = 0;
  QString m_strMainHeading;
  QString m_strAddedHeading;
  int m_iBodyIndent = 0;
  std::array<QString, 2> m_arrTracing;
  QString m_strHolding;
  int m_iBodyLines = 0;
  std::vector<int> m_arrPageFirstLine{0};
  int m_iPage = 0;
  bool m_blnCompress = false;  // chkCompress ticked

  // The card text, with the title pinyin the window's edits write to.
  CardText m_text;

  // Fills m_strHolding from the record's copies (m_strMarcNo); a failed
  // query or no copies leave it empty.
  void subBuildHoldingText();
  // The tracing texts, the heading paragraph, the display rows of every
  // card kind and the captions of their body labels.
  void subBuildCardRows();
  // Lays out page `page` of card kind m_iCardKind: 1 when the body goes on
  // to a next page (m_arrPageFirstLine then names its first label), 0 when
  // it ends here.
  int intLayoutCardPage(int page);
  // Lays out every page from the first, keeps m_iPage within them, lays
  // out page m_iPage again and sets the page marks.
  void subRefreshCard();
  // The next page, after the last the first; nothing for a one-page card.
  void subNextCardPage();
  // The page marks of page `page`: "p/n" and the continuation mark on
  // every page but the last; none for a one-page card.
  void subSetPageMarks(int page);
  int intPageCount() const { return int(m_arrPageFirstLine.size()); }

  // The rows of card kind k: row 0 the first body paragraph, then the
  // lines of the others, then the full tracing text.
  const std::vector<QString> &cardRows(int kind) const { return m_arrCardRows[kind]; }
  // The captions of the body labels of card kind k, the holdings label last.
  const std::vector<QString> &bodyCaptions(int kind) const { return m_arrBodyCaption[kind]; }
  // A body label's caption edited on the card face; it lasts for this card
  // kind until the rows are built again.
  void setBodyCaption(int index, const QString &text);

  // A caption typed over a label of the face: its lines at the label's
  // width, as many as its height holds. The label keeps its place and size.
  void setLabelCaption(CardLabel &label, const QString &text) const;

  // The card face as last laid out. Moves and font changes made on it
  // last until the layout places those labels again.
  CardPage &page() { return m_page; }
  const CardPage &page() const { return m_page; }

 private:
  void subPrepareBodyLabels();
  void setLines(CardLabel &label, double width) const;
  double lineHeight(const CardFont &f) const { return m_measurer->dblLineHeight(f); }
  const CardLineFit &fit(const QString &text, double width, const CardFont &f) const;
  int count(const QString &text, double width, const CardFont &f) const {
    return fit(text, width, f).intCount;
  }

  const TextMeasurer *m_measurer;
  const CardParamStore *m_params;
  QString m_strCallNoSeparators;  // system parameter 20
  std::array<std::vector<QString>, 6> m_arrCardRows;
  std::array<std::vector<QString>, 5> m_arrBodyCaption;
  CardPage m_page;
  struct Memo {
    double dblWidth;
    CardFont font;
    CardLineFit fit;
  };
  mutable QHash<QString, std::vector<Memo>> m_memo;
  mutable int m_memoSize = 0;
};
