/*
 * Turns one MARC record into the texts of its catalogue cards. subBuildCardText checks the record,
 * takes the single values (footer, call number, pinyin, headings, tracings) straight from
 * subfields, then hands each configured section to one Composer. Its section method walks fields
 * and subfields, subfield adds the punctuation, and the finished section is appended to the
 * paragraph of each card kind that wants it. The scans share one field cursor outside the record,
 * so each independent scan must start with subResetFieldCursor, while related reads leave it out
 * on purpose to read on.
 */
#include "printing/core/cardtext.h"

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "marc/isbn.h"

namespace {

// Ends lines inside a text: headings within an element and field occurrences within a special
// section.
constexpr QChar kCR = QChar(13);

// An empty string counts as blank; only the plain space is skipped, so a CR or tab makes the text
// non-blank.
bool isBlank(const QString &s) {
  for (const QChar c : s)
    if (c != u' ') return false;
  return true;
}

// The first character of system parameter 20: the call-number separator.
QString callNoSeparator() {
  // An empty parameter falls back to a space, so callers get one character in either case.
  const QString v = varGetSysPara(20).toString();
  return v.isEmpty() ? QStringLiteral(" ") : v.left(1);
}

// The record's first call number as the copies gave it (in the order the
// call numbers are written into records), split at its first separator
// into class and book number; "" when it has none or the database gives
// no answer. Copies given while the record is only browsed write no
// call-number field into it.
QString strStoredCallNo(const QString &marcNo, const QString &sep) {
  if (marcNo.trimmed().isEmpty() || !LIB_DB_Connection()) return {};
  DbStatement st = DbStatement::sql(u"SELECT call_no FROM call_no_lst WHERE marc_rec_no=");
  st.text(marcNo).append(u" ORDER BY cls_id,call_no");
  typSelectResult rows;
  // A failed query counts as no stored call number; the error is cleared here because the card is
  // still composed without it.
  if (LIB_DB_Select(st, rows) < 0) {
    LIB_DB_ClearError();
    return {};
  }
  const QString callNo = rows.lngRecordCount > 0 ? rows.text(0, 0).trimmed() : QString();
  if (callNo.isEmpty()) return {};
  // The result holds the separator even when the stored value has none: with "/" as separator,
  // "I247.5" becomes "I247.5/", a class number with an empty book number.
  const qsizetype at = callNo.indexOf(sep);
  return at < 0 ? callNo + sep : callNo;
}

// Adds a heading line unless the element already holds that very line.
void addHeading(QString &element, const QString &value) {
  if (value.trimmed().isEmpty()) return;
  // Whole lines are compared, so "Li" is still added beside "Li Ming". The trailing CR gives an
  // empty last item, which cannot match because blank values have returned already.
  const QStringList lines = element.split(kCR);
  if (lines.contains(value)) return;
  element += value;
  element += kCR;
}

// Appends the headings one spec asks for. A spec of up to four characters, such as "701a", gives a
// line for each value until a blank one comes back, which is the loop's only exit. A longer one,
// such as "701ab", is read as 701a and then 701b and joined without a space: "Wang" and "Li" give
// the single line "WangLi".
void headingsOfSpec(const typMarcRecord &rec, const QString &spec, QString &element) {
  subResetFieldCursor();
  if (spec.size() <= 4) {
    for (;;) {
      const QString v = strGetNextSubField(rec, spec);
      if (v.trimmed().isEmpty()) return;
      addHeading(element, v);
    }
  }
  // A tag and several codes: one value, each code read on from one cursor.
  const QString tag = spec.left(3);
  QString v;
  for (qsizetype i = 3; i < spec.size(); ++i) v += strGetNextSubField(rec, tag + spec[i]);
  addHeading(element, v);
}

// What the paragraph rules remember across the sections of one record.
struct ComposeState {
  // Set by the first CNMARC 200$a; later ones then take strSecondStart. Like the part-number flags
  // it lasts for the whole record, so a title in a later section still counts as a repeat.
  bool blnFirst200a = false;
  bool blnPartNo = false;        // 200$h / 245$n seen
  bool blnSeriesPartNo = false;  // 225$h seen
  bool blnHeld = false;          // a closing of 210$e / 260$e held back
  QString strHeldClosing;
  QString strHeldKey;
  // Set while a section reads a series field and cleared at that section's end, where it decides
  // on the parentheses.
  bool blnSeries = false;
  // USMARC meeting and corporate names, [0] 110, [1] 111.
  std::array<bool, 2> blnNameN{};
  std::array<bool, 2> blnNameD{};
};

// Composes the sections of one record. It keeps references to the record, the parameters and the
// result, so all three must outlive it, and one object must serve all sections because st carries
// over between them.
class Composer {
 public:
  Composer(const typMarcRecord &rec, const CardBaseParams &base, int format, CardText &out)
      : m_rec(rec), m_base(base), m_f(format), m_out(out) {}

  void section(const typCardSection &sec, int p);

 private:
  void subfield(const QString &tag, QChar code, QString value, const typCardSubfield &entry,
                QString &text);
  const typMarcRecord &m_rec;
  const CardBaseParams &m_base;
  const int m_f;
  CardText &m_out;

 public:
  ComposeState st;
  bool blnIssn = false;
};

// Appends one subfield value to the section text as punctuation, lead-in, value, closing. The
// special cases first choose between the entry's two starting marks, then decide where the closing
// goes.
void Composer::subfield(const QString &tag, QChar code, QString value, const typCardSubfield &entry,
                        QString &text) {
  const bool cn = m_f == 0;
  const QString key = tag + code;
  if (!cn && key == u"020a") value = strHyphenateIsbn(value);
  // Cuts one trailing separator character so that it does not double the punctuation added from
  // the parameters: with ":" in the set, "London:" becomes "London".
  if (!value.isEmpty() && m_base.g_strCardSepChars.contains(value.back())) value.chop(1);

  QString punct = entry.strFirstStart;
  QString leadIn = entry.strLeadIn;
  QString closing = entry.strClosing;
  bool holdsClosing = false;

  // These flags are set before the early returns below, so a part number that opens a section
  // still changes the mark of a part name after it.
  if (cn) {
    if (key == u"200h") st.blnPartNo = true;
    if (key == u"225h") st.blnSeriesPartNo = true;
    if (key == u"200a") {
      if (st.blnFirst200a) punct = entry.strSecondStart;
      st.blnFirst200a = true;
    }
    if (key == u"200i" && st.blnPartNo) punct = entry.strSecondStart;
    if (key == u"225i" && st.blnSeriesPartNo) punct = entry.strSecondStart;
  } else {
    if (key == u"245n") st.blnPartNo = true;
    if ((key == u"245p" || key == u"830p") && st.blnPartNo) punct = entry.strSecondStart;
    if (tag.startsWith(u'1')) m_out.g_blnCardMainHeading = -1;
  }
  if (key == (cn ? u"210e" : u"260e")) holdsClosing = true;
  // Without an ISSN in 011$a, 530$a is used only where it opens the section.
  if (key == u"530a" && !text.isEmpty() && !blnIssn) return;

  if (text.isEmpty()) {
    // The first text of a section takes its own lead-in and closing; with
    // the closing in place there is nothing to hold back.
    text = leadIn + value + closing;
    return;
  }
  // The closing of 210$e or 260$e waits until a different subfield or the section's end, so
  // repeats share one pair of marks. With "(" as lead-in, ")" as closing and "," as start, A and B
  // add ",(A" and then ",B", and the ")" follows later.
  if (holdsClosing) {
    if (st.blnHeld) leadIn.clear();
    st.blnHeld = true;
    st.strHeldClosing = closing;
    st.strHeldKey = key;
    closing.clear();
  } else if (st.blnHeld) {
    text += st.strHeldClosing;
    st.blnHeld = false;
    st.strHeldClosing.clear();
  }
  // Number, date and place of a corporate or meeting name share one pair of marks. With ")" as
  // closing, "Name (2nd)" loses its last character, and a date with second start " : " makes it
  // "Name (2nd : 1990)". Exactly one character is cut, so the rule relies on a closing mark of one
  // character.
  if (!cn && (tag == u"110" || tag == u"111")) {
    const int t = tag == u"110" ? 0 : 1;
    bool second = false;
    if (code == u'n') st.blnNameN[t] = true;
    if (code == u'd') {
      second = st.blnNameN[t];
      st.blnNameD[t] = true;
    }
    if (code == u'c') second = st.blnNameN[t] || st.blnNameD[t];
    if (second) {
      // The closing mark after the earlier part stands only once, after
      // the last part.
      punct = entry.strSecondStart;
      text.chop(1);
    }
  }
  text += punct + leadIn + value + closing;
}

// Builds the text of one section from its fields in parameter order and appends it to paragraph p
// of the card kinds that print it.
void Composer::section(const typCardSection &sec, int p) {
  QString text;
  const bool special = blnInCardTagLists(m_base, sec.strSectionName, m_f);
  // Length of the text after the last CR; a field occurrence that added nothing leaves it equal to
  // the text size and so gets no empty line.
  qsizetype lineEnd = 0;
  for (const typCardField &field : sec.arrField) {
    // Each field entry searches from the start of the record, so the parameters may list tags in
    // any order. The occurrences of one tag are then read on from the same cursor.
    subResetFieldCursor();
    for (int occ = 0; occ < field.intRepeat; ++occ) {
      const QString data = strGetNextField(m_rec, field.strTag);
      if (data.isEmpty()) break;
      if (m_f == 0 ? field.strTag == u"225" : (field.strTag == u"440" || field.strTag == u"490"))
        st.blnSeries = true;
      // Subfields in the order they stand; each entry naming the code applies.
      const QStringView body = QStringView(data).mid(2);
      // The first two characters of the field, its indicators, were skipped above; anything before
      // the first delimiter is ignored too.
      qsizetype at = body.indexOf(QChar(MarcSubfieldDelim));
      while (at >= 0) {
        const qsizetype next = body.indexOf(QChar(MarcSubfieldDelim), at + 1);
        const QStringView sub = body.mid(at + 1, next < 0 ? -1 : next - at - 1);
        // Moves on before the continue statements below, which would otherwise repeat the same
        // subfield forever.
        at = next;
        if (sub.isEmpty()) continue;
        const QChar code = sub[0];
        const QString value = sub.mid(1).toString();
        if (isBlank(value)) continue;
        for (const typCardSubfield &entry : field.arrSubfield)
          if (entry.strCode.size() == 1 && entry.strCode[0] == code)
            subfield(field.strTag, code, value, entry, text);
      }
      if (special && text.size() != lineEnd) {
        text += kCR;
        lineEnd = text.size();
      }
    }
  }
  // A closing still held back belongs to this section: a card never shows
  // an unclosed parenthesis.
  if (st.blnHeld) {
    // The closing has to go before the final CR, or it would land on a line of its own.
    if (text.endsWith(kCR))
      text.insert(text.size() - 1, st.strHeldClosing);
    else
      text += st.strHeldClosing;
    st.blnHeld = false;
    st.strHeldClosing.clear();
  }
  const bool series = st.blnSeries;
  // The series mark belongs to the section whose field set it, blank or not,
  // so it never puts a later section in parentheses.
  st.blnSeries = false;
  if (isBlank(text)) return;
  // The CR only parts lines within the section; the last one goes before parentheses or the next
  // section follow.
  if (text.endsWith(kCR)) text.chop(1);
  for (int k = 0; k <= 4; ++k) {
    if (!blnCardTagOption(m_base, sec.strSectionName, m_f, k)) continue;
    QString &para = m_out.g_arrCardParagraphs[k][p];
    // Avoids a double full stop: with ". -- " as section mark, a paragraph ending in "." takes
    // only " -- ".
    if (!para.isEmpty())
      para +=
          para.endsWith(u'.') ? m_base.g_strCardSectionChar.mid(1) : m_base.g_strCardSectionChar;
    para += series ? QStringLiteral("(") + text + QStringLiteral(")") : text;
  }
}

}  // namespace

bool blnInCardTagLists(const CardBaseParams &base, const QString &sectionName, int format) {
  if (format < 0 || format > 1) return false;
  for (const QString *name :
       {&base.g_arrCardSpecialNote[format], &base.g_arrCardSpecialISBN[format],
        &base.g_arrCardSpecialSummary[format]})
    if (sectionName.compare(*name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// A format or kind out of range answers true, so the section is not suppressed. The names are
// tried in the order note, ISBN, summary, and the first match decides even if a later name is the
// same.
bool blnCardTagOption(const CardBaseParams &base, const QString &sectionName, int format,
                      int kind) {
  if (format < 0 || format > 1 || kind < 0 || kind > 4) return true;
  if (sectionName.compare(base.g_arrCardSpecialNote[format], Qt::CaseInsensitive) == 0)
    return base.g_arrCardKindNote[kind] != 0;
  if (sectionName.compare(base.g_arrCardSpecialISBN[format], Qt::CaseInsensitive) == 0)
    return base.g_arrCardKindISBN[kind] != 0;
  if (sectionName.compare(base.g_arrCardSpecialSummary[format], Qt::CaseInsensitive) == 0)
    return base.g_arrCardKindSumary[kind] != 0;
  return true;
}

CardText subBuildCardText(const typMarcRecord &rec, const CardParamStore &params) {
  CardText out;
  const int f = intMarcFormat(rec);
  if (f > 1 || rec.intKind == MarcKindAuthority) {
    out.intStatus = CardTextNotBibliographic;
    out.strError = QStringLiteral("cards are printed for bibliographic records only (type \"%1\")")
                       .arg(rec.strMarcType);
    return out;
  }
  QString why;
  // Must come before the first subfield is read, since the reads below rely on the directory.
  if (!blnMarcDirMatchesData(rec, &why)) {
    out.intStatus = CardTextBadRecord;
    out.strError = QStringLiteral("the record cannot be read: %1").arg(why);
    return out;
  }
  out.intFormat = f;
  const CardBaseParams &base = params.cardBase;

  // Footer values.
  for (int n = 0; n < 3; ++n) {
    // TYPE, DOC and USER are keywords for values kept beside the record's fields; other text is
    // taken as tag and subfield code, and its first value is printed.
    const QString &s = base.g_arrCardFooterText[f][n];
    if (s == u"TYPE") {
      out.g_arrCardFooterValue[n] = strMarcTypeName(rec.strMarcType);
    } else if (s == u"DOC") {
      out.g_arrCardFooterValue[n] = strDocTypeName(rec.strDocType);
    } else if (s == u"USER") {
      out.g_arrCardFooterValue[n] = rec.strCataOper;
    } else {
      subResetFieldCursor();
      out.g_arrCardFooterValue[n] = strGetNextSubField(rec, s);
    }
  }

  subResetFieldCursor();
  const bool issn = !strGetNextSubField(rec, QStringLiteral("011a")).isEmpty();

  if (base.g_arrCardClsPrintDocType[f] == 1) {
    subResetFieldCursor();
    if (rec.strMarcType == u"C")
      out.g_strCardDocTypeMark = strGetNextSubField(rec, QStringLiteral("200b"));
    else if (rec.strMarcType == u"U")
      out.g_strCardDocTypeMark = strGetNextSubField(rec, QStringLiteral("245h"));
  }

  subResetFieldCursor();
  const QString &clsTag = base.g_arrCardClsFieldTag[f];
  out.g_strCardCallNo = strGetNextSubField(rec, clsTag + base.g_arrCardClsSubfldId[f]);
  out.g_strCardCallNo += callNoSeparator();
  // No cursor reset before this read: it goes on from where the class number was found instead of
  // starting over.
  out.g_strCardCallNo += strGetNextSubField(rec, clsTag + base.g_arrCardAccessSubfldId[f]);
  // A bare separator means that neither part was found in the record; only then is the database
  // asked, and only for a bibliographic record.
  if (out.g_strCardCallNo == callNoSeparator() && rec.intKind == MarcKindBiblio) {
    const QString stored = strStoredCallNo(rec.strMarcNo, callNoSeparator());
    if (!stored.isEmpty()) out.g_strCardCallNo = stored;
  }

  subResetFieldCursor();
  out.g_strCardTitlePinyin = strGetNextSubField(rec, QStringLiteral("200A"));
  if (out.g_strCardTitlePinyin.isEmpty()) {
    subResetFieldCursor();
    out.g_strCardTitlePinyin = strGetNextSubField(rec, QStringLiteral("2009"));
  }

  // Parameter lists count from 1 and the result from 0. All specs of one list fill the same
  // element, so a heading repeated under another tag is dropped there.
  for (int k = 1; k <= 4; ++k)
    for (const QString &spec : base.g_arrCardHeading[f][k].split(u','))
      headingsOfSpec(rec, spec.trimmed(), out.g_arrCardAddedHeadings[k - 1]);

  for (int t = 0; t < 4; ++t) {
    const QString &list = base.g_arrCardTracingList[f][t + 1];
    int count = 0;
    // The list has fixed steps of five characters, a four-character spec and one separator:
    // "600a,606a" is read at 0 and 5. The ten places are shared by all specs of the list, and a
    // blank rest ends it.
    for (qsizetype pos = 0; count < 10 && !isBlank(list.mid(pos)); pos += 5) {
      const QString spec = list.mid(pos, 4);
      subResetFieldCursor();
      while (count < 10) {
        const QString v = strGetNextSubField(rec, spec);
        if (v.isEmpty()) break;
        out.g_arrCardTracings[t][count++] = v;
      }
    }
  }

  const std::vector<typCardParagraph> &paras = params.cardFields.g_arrCardFieldParam[f];
  // Sized for the longer of the two formats, so the paragraph count does not depend on the
  // record's format and index p stays within each column.
  const size_t paraSlots = std::max(params.cardFields.g_arrCardFieldParam[0].size(),
                                    params.cardFields.g_arrCardFieldParam[1].size());
  for (auto &column : out.g_arrCardParagraphs) column.assign(paraSlots, QString());
  Composer c(rec, base, f, out);
  // Has to be set before the first section, because subfield consults it for 530$a.
  c.blnIssn = issn;
  for (size_t p = 0; p < paras.size(); ++p)
    for (const typCardSection &sec : paras[p].arrSection) c.section(sec, int(p));
  subResetFieldCursor();
  return out;
}
