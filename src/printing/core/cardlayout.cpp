/*
 * Places a card's texts as labels in twips, page by page. The free functions split text into break
 * tokens, fit the tokens into lines and build the holdings and tracing texts. CardLayout turns
 * these into body captions for five card kinds, and intLayoutCardPage stacks the current kind's
 * labels until one passes the bottom, noting in m_arrPageFirstLine where the next page begins.
 * Holdings and rows have to be built before subRefreshCard, which finds the page starts in order
 * and then lays out the current page again, since one m_page holds the labels of whichever page
 * was laid out last.
 */
#include "printing/core/cardlayout.h"

#include <cmath>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"

using orvelt::printing::blnIsCardBreakChar;

namespace {

constexpr QChar kCR = QChar(13);
constexpr QChar kLF = QChar(10);
constexpr int kUnit = 180;  // one 9-point line or character column

bool isBlank(const QString &s) {
  for (const QChar c : s)
    if (c != u' ') return false;
  return true;
}

int twips(double d) {
  return int(std::lround(d));
}

// Length of the next break token at `from`.
qsizetype tokenEnd(QStringView text, qsizetype from) {
  // Returns the position after the token, whose break character belongs to it: "ab cd" gives 3,
  // then 5.
  const qsizetype n = text.size();
  qsizetype i = from;
  while (i < n) {
    const QChar c = text[i];
    char32_t cp = c.unicode();
    qsizetype len = 1;
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(c, text[i + 1]);
      len = 2;
    }
    i += len;
    if (cp == u' ' || cp == 13 || blnIsCardBreakChar(cp)) return i;
  }
  return n;
}

// The text without its CRs and LFs.
QString plainOf(QStringView token) {
  QString s = token.toString();
  s.remove(kCR);
  s.remove(kLF);
  return s;
}

}  // namespace

QString strNextCardToken(QString &text) {
  const qsizetype end = tokenEnd(text, 0);
  const QString token = text.left(end);
  text.remove(0, end);
  return token;
}

QString strFirstCardTokens(const QString &text, int n) {
  qsizetype at = 0;
  // Two tokens of "ab cd ef" are "ab cd ", trailing space included; a shorter text is returned
  // whole.
  for (int i = 0; i < n && at < text.size(); ++i) at = tokenEnd(text, at);
  return text.left(at);
}

// Sums the widths token by token, as fitCardLines does, so that a text without line breaks
// measured here fits one line of the same width there.
double dblCardTextWidth(const QString &text, const CardFont &font, const TextMeasurer &m) {
  double w = 0;
  for (qsizetype at = 0; at < text.size();) {
    const qsizetype end = tokenEnd(text, at);
    w += m.dblTextWidth(text.mid(at, end - at), font);
    at = end;
  }
  return w;
}

CardLineFit fitCardLines(const QString &text, double width, const CardFont &font,
                         const TextMeasurer &m) {
  // intCount and arrLines come from separate tallies in one pass, so neither can stand in for the
  // other: ten characters of width 1 without a break, in a width of 4, count as 2 lines but are
  // broken into 3 strings.
  CardLineFit fit;
  if (text.isEmpty()) return fit;
  // The count: the running line grows by whole tokens and restarts with the
  // token that made it too wide, or after a CR.
  int count = 1;
  double line = 0;
  // The lines: filled greedily, a token too wide for any line broken
  // between characters.
  QStringList &lines = fit.arrLines;
  QString cur;
  double curW = 0;
  bool open = false;  // a line has begun, perhaps empty after a CR
  auto push = [&] {
    lines << cur;
    cur.clear();
    curW = 0;
    open = false;
  };
  for (qsizetype at = 0; at < text.size();) {
    const qsizetype end = tokenEnd(text, at);
    const QStringView token = QStringView(text).mid(at, end - at);
    at = end;
    // tokenEnd moves on by at least one character, so back() is valid. In a CR LF pair the LF
    // opens the next token and is stripped there.
    const bool endsLine = token.back() == kCR;
    const bool plain = !endsLine && !token.contains(kLF);
    const QString body = plain ? token.toString() : plainOf(token);
    const double w = body.isEmpty() ? 0 : m.dblTextWidth(body, font);

    line += w;
    if (line > width) {
      ++count;
      line = w;
    }

    // A token that fits exactly stays on the line. Its trailing space counts towards the width.
    if (!cur.isEmpty() && curW + w > width) push();
    if (cur.isEmpty() && w > width) {
      for (qsizetype i = 0; i < body.size();) {
        const qsizetype len = body[i].isHighSurrogate() && i + 1 < body.size() ? 2 : 1;
        const QString ch = body.mid(i, len);
        i += len;
        const double cw = m.dblTextWidth(ch, font);
        // The test on cur lets one character through even when it is wider than the line, so the
        // loop does not emit empty lines.
        if (!cur.isEmpty() && curW + cw > width) push();
        cur += ch;
        curW += cw;
      }
    } else {
      cur += body;
      curW += w;
    }
    open = true;
    if (endsLine) {
      ++count;
      line = 0;
      push();
      // A CR opens a new line even if nothing follows: "ab" and a CR give the two lines "ab" and
      // "", which matches the count.
      open = true;
    }
  }
  if (open || !cur.isEmpty()) push();
  fit.intCount = count;
  return fit;
}

int intCountCardLines(const QString &text, double width, const CardFont &font,
                      const TextMeasurer &m) {
  return fitCardLines(text, width, font, m).intCount;
}

QStringList arrBreakCardLines(const QString &text, double width, const CardFont &font,
                              const TextMeasurer &m) {
  return fitCardLines(text, width, font, m).arrLines;
}

// --- Holdings ----------------------------------------------------------------------

namespace {

// The trailing run of digits and the text before it.
void splitTrailingDigits(const QString &s, QStringView *head, QStringView *run) {
  // Both views point into s, which must outlive them; "B0012" splits into "B" and "0012".
  qsizetype i = s.size();
  while (i > 0 && s[i - 1] >= u'0' && s[i - 1] <= u'9') --i;
  *head = QStringView(s).left(i);
  *run = QStringView(s).mid(i);
}

// True when b is a plus one, both digit strings of one length.
bool succeeds(QStringView a, QStringView b) {
  if (a.isEmpty() || a.size() != b.size()) return false;
  QString next = a.toString();
  // Adds one to the text with a carry from the right, so leading zeros and long numbers survive:
  // "0199" becomes "0200".
  qsizetype i = next.size() - 1;
  for (; i >= 0; --i) {
    if (next[i] == u'9') {
      next[i] = u'0';
      continue;
    }
    next[i] = QChar(next[i].unicode() + 1);
    break;
  }
  if (i < 0) return false;  // all nines: the successor is longer
  return next == b;
}

}  // namespace

// "A0009" is followed by "A0010"; "A9" and "A10" differ in length of digits and "A1" and "B2" in
// the head, so neither pair counts.
bool blnIsNextNumber(const QString &previous, const QString &current) {
  QStringView headA, runA, headB, runB;
  splitTrailingDigits(previous, &headA, &runA);
  splitTrailingDigits(current, &headB, &runB);
  return headA == headB && succeeds(runA, runB);
}

bool blnIsNextPropNo(const QString &previous, const QString &current) {
  if (previous.size() != current.size()) return false;
  const qsizetype dash = previous.indexOf(u'-');
  // Up to the first dash the numbers must be identical: "12-009" goes on to "12-010", not to
  // "13-010".
  if (dash >= 0) {
    if (QStringView(previous).left(dash + 1) != QStringView(current).left(dash + 1)) return false;
    return blnIsNextNumber(previous.mid(dash + 1), current.mid(dash + 1));
  }
  return blnIsNextNumber(previous, current);
}

QString strBuildHoldingText(const std::vector<CardHoldingRow> &rows, bool yearVol) {
  QString text;
  if (yearVol) {
    QString location;
    for (size_t i = 0; i < rows.size(); ++i) {
      const CardHoldingRow &r = rows[i];
      if (r.dis_location != location) {
        // Drops the "; " left by the previous row, so a change of location reads "X: 1 Y: 2". At
        // the first row there is nothing to drop.
        if (text.size() > 2) text.chop(2);
        text += strLocationShortName(r.dis_location) + QStringLiteral(": ");
        location = r.dis_location;
      }
      text += r.prop_no;
      if (!r.year.isEmpty()) text += QStringLiteral(" - ") + r.year;
      if (!r.vol_peri.isEmpty()) text += QStringLiteral(" - ") + r.vol_peri;
      if (i + 1 < rows.size()) text += QStringLiteral(" ; ");
    }
    return text;
  }
  // Groups adjacent rows, so the rows of a location must come together; a location that returns
  // later starts a new group.
  for (size_t g = 0; g < rows.size();) {
    size_t end = g;
    while (end < rows.size() && rows[end].dis_location == rows[g].dis_location) ++end;
    text += strLocationShortName(rows[g].dis_location) + QStringLiteral(": ");
    int run = 0;
    // Writes how many numbers a run holds, not its last one: 001, 002, 003 and 007 become "001/3;
    // 007".
    auto closeRun = [&] {
      if (run > 1) text += QStringLiteral("/%1; ").arg(run);
    };
    for (size_t i = g; i < end; ++i) {
      const QString &no = rows[i].prop_no;
      if (i > g && blnIsNextPropNo(rows[i - 1].prop_no, no)) {
        ++run;
        continue;
      }
      closeRun();
      // closeRun has already put a separator after a run longer than one; the trim looks past its
      // trailing space.
      if (i > g && !text.trimmed().endsWith(u';')) text += QStringLiteral("; ");
      text += no;
      run = 1;
    }
    closeRun();
    text += u' ';
    g = end;
  }
  return text;
}

// --- Tracing texts -----------------------------------------------------------------

std::array<QString, 2> arrCardTracingTexts(const CardText &text, const CardBaseParams &base) {
  const int f = text.intFormat;
  QString full, brief;
  const auto &traceId = base.g_arrCardTraceID[f];
  const auto &subTraceId = base.g_arrCardSubTraceID[f];
  const int lead = base.g_arrCardTraceOmitLead[f];
  const QString &omit = base.g_strCardOmitChar;
  const auto &lists = text.g_arrCardTracings;
  if (f == 0) {
    for (int t = 0; t < 4; ++t) {
      full += traceId[t];
      brief += traceId[t];
      const auto &v = lists[t];
      // When the second slot is empty the first entry stands alone, without a mark from
      // subTraceId. Otherwise each entry keeps the mark of its own slot, so skipped blanks leave
      // gaps.
      if (!isBlank(v[0]) && v[1].isEmpty()) {
        full += v[0];
        brief += strFirstCardTokens(v[0], lead) + omit;
      } else {
        for (int n = 0; n < 10; ++n) {
          if (isBlank(v[n])) continue;
          full += subTraceId[n] + v[n];
          brief += subTraceId[n] + strFirstCardTokens(v[n], lead) + omit;
        }
      }
      full += u' ';
      brief += u' ';
    }
    return {full, brief};
  }
  for (int n = 0; n < 10; ++n) {
    const QString &v = lists[0][n];
    if (isBlank(v)) continue;
    const QString s = strFirstCardTokens(v, lead);
    full += subTraceId[n] + v;
    // Here the omission mark is added when the text was really cut; in format 0 it follows each
    // entry.
    brief += subTraceId[n] + s + (s != v ? omit : QString());
  }
  full += u' ';
  brief += u' ';
  int r = 0;
  const QString labels[4] = {QString(), QString(), QStringLiteral("Title:"),
                             QStringLiteral("Series:")};
  for (int t = 1; t < 4; ++t) {
    for (int n = 0; n < 10; ++n) {
      const QString &v = lists[t][n];
      if (isBlank(v)) continue;
      const QString s = strFirstCardTokens(v, lead);
      full += traceId[r] + labels[t] + v;
      brief += traceId[r] + labels[t] + s + (s != v ? omit : QString());
      // Unlike n, r counts printed entries across the three lists; past the tenth the last mark is
      // repeated.
      r = std::min(r + 1, 9);
    }
    full += u' ';
    brief += u' ';
  }
  return {full, brief};
}

// --- The card face -------------------------------------------------------------------

std::vector<const CardLabel *> CardPage::labels() const {
  // This is the painting order, later labels over earlier ones. The overload below has to list the
  // same order.
  std::vector<const CardLabel *> out = {&lblCallNo, &lblHeading, &lblTitle, &lblOutLine};
  for (const CardLabel &l : lblBody) out.push_back(&l);
  for (const CardLabel &l : lblFooter) out.push_back(&l);
  for (const CardLabel &l : lblPage) out.push_back(&l);
  return out;
}

std::vector<CardLabel *> CardPage::labels() {
  std::vector<CardLabel *> out = {&lblCallNo, &lblHeading, &lblTitle, &lblOutLine};
  for (CardLabel &l : lblBody) out.push_back(&l);
  for (CardLabel &l : lblFooter) out.push_back(&l);
  for (CardLabel &l : lblPage) out.push_back(&l);
  return out;
}

namespace {

CardLabel makeLabel(const char *name, int index = -1) {
  CardLabel l;
  l.strName = QString::fromLatin1(name);
  l.intIndex = index;
  return l;
}

}  // namespace

CardLayout::CardLayout(const CardText &text, const TextMeasurer &measurer,
                       const CardParamStore &params)
    : m_text(text), m_measurer(&measurer), m_params(&params) {
  // The measurer and the parameter store are held by pointer and must outlive the layout.
  m_iMarcType = text.intFormat;
  m_iBodyIndent = m_iMarcType == 0 ? params.cardBase.g_intCardIndent : 0;
  m_strCallNoSeparators = varGetSysPara(20).toString();

  m_page.lblCallNo = makeLabel("lblCallNo");
  if (params.cardBase.g_intCardClsFontSize > 0)
    m_page.lblCallNo.font.dblSize = params.cardBase.g_intCardClsFontSize;
  m_page.lblHeading = makeLabel("lblHeading");
  m_page.lblTitle = makeLabel("lblTitle");
  m_page.lblOutLine = makeLabel("lblOutLine");
  m_page.lblBody.push_back(makeLabel("lblBody", 0));
  for (int n = 0; n < 3; ++n) m_page.lblFooter[n] = makeLabel("lblFooter", n);
  for (int n = 0; n < 2; ++n) m_page.lblPage[n] = makeLabel("lblPage", n);
  // The page marks stand under the body, the continuation mark before the
  // page number.
  CardLabel &mark = m_page.lblPage[0];
  mark.rect = QRect(6300, 3600, 720, twips(lineHeight(mark.font)));
  mark.blnVisible = true;
  CardLabel &more = m_page.lblPage[1];
  more.strText =
      m_iMarcType == 0 ? QString::fromUtf8("(接下片...)") : QStringLiteral("(continued...)");
  more.rect = QRect(4860, 3600, 1440, twips(lineHeight(more.font)));
  more.arrLines = {more.strText};
  // Inset by 15 twips from a face of 7200 by 4320, so the border pen is not cut off at the edge.
  m_page.Line1 = {CardLine{{15, 15}, {7185, 15}}, CardLine{{15, 15}, {15, 4305}},
                  CardLine{{7185, 15}, {7185, 4305}}, CardLine{{15, 4305}, {7185, 4305}}};
}

void CardLayout::subBuildHoldingText() {
  // Cleared first, so that a failed query or one without rows leaves no text from an earlier call.
  m_strHolding.clear();
  typSelectResult rs;
  DbStatement st = DbStatement::sql(
      u"SELECT prop_no, dis_location, year, vol_peri FROM indi_acct WHERE marc_rec_no=");
  st.text(m_strMarcNo).append(u" ORDER BY location,prop_no");
  g_intDbRet = LIB_DB_Select(st, rs);
  if (g_intDbRet < 0 || rs.lngRecordCount < 1) return;
  std::vector<CardHoldingRow> rows;
  rows.reserve(rs.lngRecordCount);
  for (int r = 0; r < rs.lngRecordCount; ++r)
    rows.push_back({rs.text(0, r), rs.text(1, r), rs.text(2, r), rs.text(3, r)});
  m_strHolding = strBuildHoldingText(rows, m_params->g_intCardYearVol != 0);
}

void CardLayout::subBuildCardRows() {
  const CardBaseParams &b = m_params->cardBase;
  const bool cn = m_iMarcType == 0;
  m_arrTracing = arrCardTracingTexts(m_text, b);
  const int last = m_text.intLastParagraph();
  auto para = [&](int k, int p) -> QString {
    const auto &col = m_text.g_arrCardParagraphs[k];
    return p >= 0 && p < int(col.size()) ? col[p] : QString();
  };

  const int kind = std::clamp(m_iCardKind, 0, 4);
  // Outside format 0, a card without a main heading shows its title paragraph in the heading's
  // place.
  m_strMainHeading = cn || m_text.g_blnCardMainHeading ? para(kind, 0) : para(kind, 1);

  for (int k = 0; k <= 4; ++k) {
    QStringList joined;
    for (int p = 2; p <= last - 1; ++p)
      if (!isBlank(para(k, p))) joined << para(k, p);
    std::vector<QString> &rows = m_arrCardRows[k];
    rows.assign(1, para(k, 1));
    // Paragraphs with CRs of their own are split too, so each line becomes a row and can start a
    // page.
    if (!joined.isEmpty())
      for (const QString &line : joined.join(kCR).split(kCR)) rows.push_back(line);
    // This text is not empty even without tracings, as a space is added after each list. It
    // therefore passes the isEmpty tests below and stays next to last, where intLayoutCardPage
    // looks for it.
    rows.push_back(m_arrTracing[0]);

    std::vector<QString> &caps = m_arrBodyCaption[k];
    caps.clear();
    const bool heading = m_text.g_blnCardMainHeading != 0;
    if (cn || heading) {
      // Spaces carry the indent into the text, so it is measured along with it; an indent of 2
      // gives 4 of them outside format 0.
      const QString prefix(cn ? m_iBodyIndent : b.g_intCardIndent * 2, u' ');
      for (const QString &row : rows)
        if (!row.isEmpty()) caps.push_back(prefix + row);
    } else {
      // The heading paragraph is the title paragraph: not repeated below.
      for (size_t r = 1; r < rows.size(); ++r)
        if (!rows[r].isEmpty()) caps.push_back(rows[r]);
    }
    caps.push_back(QString());  // the holdings label
  }
  m_arrCardRows[5].clear();
  subPrepareBodyLabels();
}

void CardLayout::setBodyCaption(int index, const QString &text) {
  // Applies to the current kind until subBuildCardRows runs again. The last two captions are
  // placeholders: the layout takes the tracing and holdings texts from m_arrTracing and
  // m_strHolding.
  std::vector<QString> &caps = m_arrBodyCaption[std::clamp(m_iCardKind, 0, 4)];
  if (index >= 0 && index < int(caps.size())) caps[index] = text;
}

void CardLayout::subPrepareBodyLabels() {
  m_iBodyLines = int(m_arrBodyCaption[std::clamp(m_iCardKind, 0, 4)].size());
  std::vector<CardLabel> &body = m_page.lblBody;
  // Copied, since push_back may move the labels.
  const CardFont first = body.empty() ? CardFont() : body[0].font;
  // One label is kept even with no captions, so its font is there to pass on.
  const size_t want = std::max(1, m_iBodyLines);
  while (body.size() < want) {
    CardLabel l = makeLabel("lblBody", int(body.size()));
    l.font = first;  // a label loaded at run time takes the first one's font
    body.push_back(l);
  }
  body.resize(want);
}

// The reference returned points into the memo and holds until the next call, which may grow or
// clear it.
const CardLineFit &CardLayout::fit(const QString &text, double width, const CardFont &f) const {
  // Every page of a card places the same labels again: each text is
  // measured once.
  std::vector<Memo> &slot = m_memo[text];
  for (const Memo &e : slot)
    if (e.dblWidth == width && e.font == f) return e.fit;
  if (m_memoSize >= 4096) {
    // Clearing destroys slot as well, so the lookup starts over; with the size at 0 it recurses
    // just once.
    m_memo.clear();
    m_memoSize = 0;
    return fit(text, width, f);
  }
  ++m_memoSize;
  slot.push_back({width, f, fitCardLines(text, width, f, *m_measurer)});
  return slot.back().fit;
}

void CardLayout::setLines(CardLabel &label, double width) const {
  const double lh = lineHeight(label.font);
  QStringList lines = fit(label.strText, width, label.font).arrLines;
  // Half a twip makes up for the rounded height: 3 lines of 180.4 are stored as 541, which alone
  // would divide to just under 3 and lose a line.
  const int fit = lh > 0 ? int(std::floor((label.rect.height() + 0.5) / lh)) : 0;
  if (lines.size() > fit) lines.resize(std::max(0, fit));
  label.arrLines = lines;
}

void CardLayout::setLabelCaption(CardLabel &label, const QString &text) const {
  label.strText = text;
  setLines(label, label.rect.width());
}

// Returns 1 when a further page follows, having stored its first body label, and 0 on the last
// page or for a page whose start is not known yet. Pages must therefore be laid out in rising
// order the first time.
int CardLayout::intLayoutCardPage(int page) {
  const CardBaseParams &b = m_params->cardBase;
  const int f = std::clamp(m_iMarcType, 0, 1);
  const int kind = std::clamp(m_iCardKind, 0, 4);
  if (m_iBodyLines != int(m_arrBodyCaption[kind].size())) subPrepareBodyLabels();
  if (page < 0 || page >= int(m_arrPageFirstLine.size())) return 0;

  m_page.blnBorderVisible = b.g_intCardPrintBorder == 1;

  // Call number.
  {
    CardLabel &l = m_page.lblCallNo;
    QString text = m_text.g_strCardCallNo;
    const QString &lr = b.g_strCardClsLineReturn;
    int lines = 1;
    if (b.g_intCardClassOnly == 1) {
      const qsizetype at = lr.isEmpty() ? -1 : text.indexOf(lr);
      if (at >= 0) text.truncate(at + lr.size());
    } else if (!lr.isEmpty()) {
      lines += int(text.count(lr));
    }
    // Each character of m_strCallNoSeparators, not the string as a whole, becomes a line break.
    for (const QChar c : m_strCallNoSeparators) text.replace(c, QStringLiteral("\r\n"));
    if (b.g_arrCardClsPrintDocType[f] == 1 && !isBlank(m_text.g_strCardDocTypeMark)) {
      text = m_text.g_strCardDocTypeMark + QStringLiteral("\r\n") + text;
      ++lines;
    }
    l.strText = text;
    l.blnVisible = true;
    l.rect = QRect(b.g_intCardClsCol * kUnit, b.g_intCardClsRow * kUnit,
                   b.g_intCardClsMaxLineChars * kUnit, twips(lines * lineHeight(l.font)));
    setLines(l, l.rect.width());
  }

  // Footer.
  if (b.g_arrCardPrintFooter[f] == 1) {
    const int h = twips(lineHeight(m_page.lblFooter[0].font));
    for (int n = 0; n < 3; ++n) {
      CardLabel &l = m_page.lblFooter[n];
      l.strText = m_text.g_arrCardFooterValue[n];
      l.blnVisible = true;
      const int top = b.g_intCardFootLine * kUnit;
      if (n < 2) {
        const int left = b.g_arrCardFooterCol[f][n] * kUnit;
        l.rect = QRect(left, top, kCardFaceWidth - left, h);
        setLines(l, l.rect.width());
      } else {
        const double w = dblCardTextWidth(l.strText, l.font, *m_measurer);
        // Right-aligned at 7000: a text 900 twips wide starts at 6100. setLines below gets the
        // unrounded width, as one rounded down could push the last token onto a second line.
        l.rect = QRect(7000 - twips(w), top, twips(w), h);
        setLines(l, w);
      }
    }
  }

  // Text area.
  const int x = b.g_intCardLeftMargin * kUnit;
  int y = b.g_intCardTopMargin * kUnit;
  const int w = (b.g_intCardCols - b.g_intCardLeftMargin - b.g_intCardRightMargin) * kUnit;

  // Heading line.
  {
    CardLabel &l = m_page.lblHeading;
    int lines = 0;
    if (kind == 0) {
      l.strText.clear();
      if (b.g_intCardPrintPinyin == 1) {
        l.strText = b.g_intCardPinyinUpper == 1 ? m_text.g_strCardTitlePinyin.toUpper()
                                                : m_text.g_strCardTitlePinyin;
        lines = count(l.strText, w, l.font);
      }
    } else {
      l.strText = b.g_intCardHeadingUpCase == 1 ? m_strAddedHeading.toUpper() : m_strAddedHeading;
      // An added heading is held to two lines.
      lines = std::min(2, count(l.strText, w, l.font));
    }
    l.rect = QRect(x, y, w, twips(lines * lineHeight(l.font)));
    l.blnVisible = true;
    setLines(l, w);
    y += l.rect.height();
    // Added even when the heading has no lines and so no height.
    if (!m_blnCompress) y += kUnit;
  }

  // Heading paragraph.
  {
    CardLabel &t = m_page.lblTitle;
    CardLabel &o = m_page.lblOutLine;
    QString text;
    if (m_iMarcType == 0) {
      text = QString(m_iBodyIndent, u' ') + m_strMainHeading;
    } else {
      const int out = b.g_intCardIndent * 2;
      // The first characters hang at the left in lblOutLine and the rest starts beside them; an
      // indent of 2 cuts after 4.
      o.strText = m_strMainHeading.left(out);
      text = m_strMainHeading.mid(out);
      const double ow = dblCardTextWidth(o.strText, o.font, *m_measurer);
      o.rect = QRect(x, y, twips(ow), twips(lineHeight(o.font)));
      o.blnVisible = true;
      setLines(o, ow);
    }
    t.strText = text;
    // A type name containing 俄 gets a fixed offset of 250; otherwise the title starts 20 twips
    // after lblOutLine, or at x + 20 while that is empty.
    const int left = m_strDocTypeName.contains(QString::fromUtf8("俄"))
                         ? x + 250
                         : x + twips(dblCardTextWidth(o.strText, t.font, *m_measurer)) + 20;
    t.rect = QRect(left, y, w, twips(count(text, w, t.font) * lineHeight(t.font)));
    t.blnVisible = true;
    setLines(t, w);
    y += t.rect.height();
    if (page > 0) y += kUnit;
  }

  // Body.
  const int bottom = b.g_intCardLines * kUnit - 720;
  for (CardLabel &l : m_page.lblBody) l.blnVisible = false;
  const std::vector<QString> &caps = m_arrBodyCaption[kind];
  const int first = m_arrPageFirstLine[page];
  const int tracing = m_iBodyLines - 2, holding = m_iBodyLines - 1;
  for (int i = first; i < m_iBodyLines; ++i) {
    CardLabel &l = m_page.lblBody[i];
    int lines = 0;
    if (i == tracing) {
      l.strText.clear();
      if (b.g_arrCardKindTrace[kind] == 1) {
        l.strText = m_arrTracing[0];
        lines = count(l.strText, w, l.font);
        if (lines >= 3) {
          l.strText = m_arrTracing[1];
          lines = std::min(2, count(l.strText, w, l.font));
        }
      }
    } else if (i == holding) {
      l.strText = b.g_intCardHoldingYorn == 1 ? m_strHolding : QString();
      lines = count(l.strText, w, l.font);
    } else {
      l.strText = caps[i];
      lines = count(l.strText, w, l.font);
    }
    l.rect = QRect(x, y, w, twips(lines * lineHeight(l.font)));
    if (l.rect.y() + l.rect.height() > bottom) {
      if (i != first) {
        // This label starts the next page; the first label of a page always
        // stays, so every page moves on and paging ends.
        if (int(m_arrPageFirstLine.size()) < page + 2) m_arrPageFirstLine.resize(page + 2);
        m_arrPageFirstLine[page + 1] = i;
        return 1;
      }
      // max covers a heading that has already passed the bottom.
      l.rect.setHeight(std::max(0, bottom - y));
    }
    setLines(l, w);
    y += l.rect.height();
    // Blank lines follow the first row, the last one before the tracing, and the tracing.
    if (!m_blnCompress && (i == 0 || i == tracing - 1 || i == tracing)) y += kUnit;
    l.blnVisible = true;
  }
  return 0;
}

void CardLayout::subSetPageMarks(int page) {
  CardLabel &mark = m_page.lblPage[0];
  CardLabel &more = m_page.lblPage[1];
  const int last = intPageCount() - 1;
  if (last <= 0) {
    mark.strText.clear();
    more.blnVisible = false;
  } else {
    mark.strText = QStringLiteral("%1/%2").arg(page + 1).arg(last + 1);
    more.blnVisible = page < last;
  }
  mark.arrLines = mark.strText.isEmpty() ? QStringList() : QStringList{mark.strText};
}

void CardLayout::subRefreshCard() {
  // Old page starts are dropped because texts or parameters may have changed. Each pass that
  // returns 1 has stored the next start, so the loop can go on.
  m_arrPageFirstLine.assign(1, 0);
  int last = 0;
  while (intLayoutCardPage(last) == 1) ++last;
  // A card that shrank to 3 pages moves a page index of 5 back to 2.
  m_iPage = std::clamp(m_iPage, 0, last);
  intLayoutCardPage(m_iPage);
  subSetPageMarks(m_iPage);
}

void CardLayout::subNextCardPage() {
  if (intPageCount() <= 1) return;
  // After the last page comes the first again: with 3 pages, 2 goes to 0. The page starts are
  // those found by subRefreshCard.
  m_iPage = (m_iPage + 1) % intPageCount();
  intLayoutCardPage(m_iPage);
  subSetPageMarks(m_iPage);
}
