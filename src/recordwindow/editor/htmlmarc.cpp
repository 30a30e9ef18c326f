/*
 * Turns the text of a web page's MARC view into grid rows. The Reader constructor unifies the line
 * breaks; run() then takes line after line, handing each to recognise() until one fits a layout
 * and from then on to fieldLine(). That method first moves a line's characters to the positions
 * its layout calls for, then lets typParseHtmlLine() split it into tag, indicators and data. The
 * layout number in m_out steers both steps. m_text and m_pos hold the shared unread text, which
 * recognise() may also rewrite so that subfields are marked by "|".
 */
#include "recordwindow/editor/htmlmarc.h"

#include "marc/displayitem.h"

namespace orvelt::editor {

namespace {

const QString kBreak = QStringLiteral("\r\n");
const QString kDoubleBreak = QStringLiteral("\r\n\r\n");
const QChar kDown(0x25BC);  // ▼
const QChar kUp(0x25B2);    // ▲

// The text has at least n characters and its first n are digits 0-9.
bool blnDigits(const QString &text, int n) {
  if (text.size() < n) return false;
  for (int i = 0; i < n; ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

bool blnNumericTag(const QString &line) {
  return blnDigits(line, 3);
}

// A marker that is not configured never matches.
bool blnHasMarker(const QString &text, const QString &marker) {
  return !marker.isEmpty() && text.contains(marker);
}

// An underscore in the indicators stands for a blank: "1_" becomes "1 ".
QString blanksFor(QString ind) {
  return ind.replace(u'_', u' ');
}

class Reader {
 public:
  Reader(const QString &text, const HtmlMarcOptions &o) : m_o(o) {
    // Every kind of line break is read as CR LF.
    QString t = text;
    // CR LF must go first: if the lone CRs were replaced before it, each CR LF would count as two
    // breaks.
    t.replace(kBreak, QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), kBreak);
    while (t.startsWith(kBreak)) t.remove(0, 2);
    // A single pass, so one blank line between fields vanishes but two do not: three breaks in a
    // row become two. The empty line left over ends the reading in fieldLine().
    t.replace(kDoubleBreak, kBreak);
    t = t.trimmed();
    t.remove(QChar(30));
    m_text = t;
  }

  HtmlMarcResult run() {
    do {
      QString line = popLine();
      const int layout = m_out.intLayout;
      // The blank after the tag goes, "245 10" becoming "24510", except in layouts 2, 6 and 11,
      // whose later steps count with it. Before recognition the layout is 9999, so the line being
      // recognised loses it too.
      if (layout != 2 && layout != 6 && layout != 11 && line.size() > 3 && blnNumericTag(line) &&
          line[3] == u' ')
        line.remove(3, 1);
      if (!m_out.blnRecognised) {
        recognise(line);
      } else if (!fieldLine(line)) {
        break;
      }
    } while (m_pos < m_text.size());
    return m_out;
  }

 private:
  // The text still to be read (what the layouts call the rest) is m_text
  // from m_pos; a line read only moves m_pos.
  // The text before the next line break, trimmed; the rest begins after it.
  QString popLine() {
    const qsizetype k = m_text.indexOf(kBreak, m_pos);
    const qsizetype end = k < 0 ? m_text.size() : k;
    const QString line = m_text.mid(m_pos, end - m_pos).trimmed();
    m_pos = k < 0 ? m_text.size() : k + 2;
    return line;
  }
  // The rest as a text of its own, to be changed.
  QString &rest() {
    // Dropping the part already read keeps the replacements in recognise() to unread text. The
    // reference is to m_text itself, so popLine() goes on in the changed text.
    if (m_pos > 0) {
      m_text.remove(0, m_pos);
      m_pos = 0;
    }
    return m_text;
  }
  void keep(int rows) { m_out.intKeepRows = rows; }
  void found(int layout) {
    m_out.intLayout = layout;
    m_out.blnRecognised = true;
  }
  void row2(const QString &tag, const QString &data) {
    HtmlMarcRow r;
    r.strTag = tag;
    r.strData = data;
    r.blnWriteNameInd = false;
    m_out.rows << r;
  }

  // The order of the tests matters, as later ones rely on earlier ones having failed: a "000" line
  // reaches layout 4 only when "$a" occurs in the rest, and "001" means layout 3 only after layout
  // 1 was ruled out by the host marker. A line that fits nothing is skipped and run() tries the
  // next. line was taken before the marks are replaced, so it keeps its original ones.
  void recognise(const QString &line) {
    QString &rest = this->rest();
    const bool down = rest.contains(kDown), up = rest.contains(kUp);
    const QString upper = line.toUpper();
    if (down && up && line.startsWith(QLatin1String("LDR"))) {
      found(9);
      rest.replace(kDown, u'|');
      rest.remove(kUp);
      keep(2);
      m_out.leader = line.mid(5);
    } else if (down && !up && rest.contains(QLatin1String("(KERIS)")) &&
               rest.contains(QLatin1String("Leader"))) {
      found(10);
      rest.replace(kDown, u'|');
      rest.remove(kUp);
      rest = rest.mid(rest.indexOf(QLatin1String("Leader")) + 6);
      popLine();
      const QString first = popLine();
      keep(3);
      row2(first.left(3), first.mid(6));
    } else if (down && !up && blnDigits(line.left(5), 5)) {
      found(6);
      rest.replace(kDown, u'|');
      keep(2);
      m_out.leader = line;
    } else if (rest.contains(QChar(31))) {
      found(8);
      rest.replace(QChar(31), u'|');
      // One line is skipped, the next holds the leader from its fourth character, and three more
      // are skipped before the fields begin.
      popLine();
      const QString second = popLine();
      m_out.leader = second.mid(3);
      keep(2);
      for (int i = 0; i < 3; ++i) popLine();
    } else if (line.startsWith(QLatin1String("000")) && !rest.contains(QLatin1String("$a")) &&
               !line.isEmpty()) {
      keep(2);
      // A bare "000" means that tag and content stand on separate lines: the leader is the next
      // line, and the line after it is skipped.
      if (line == u"000") {
        found(13);
        const qsizetype k = rest.indexOf(kBreak);
        m_out.leader = k < 0 ? rest : rest.left(k);
        m_pos = k < 0 ? rest.size() : k + 2;
        popLine();
      } else {
        found(0);
        m_out.leader = line.mid(3);
      }
    } else if (line.startsWith(QLatin1String("000")) && !line.isEmpty()) {
      found(4);
      rest.replace(u'$', u'|');
      keep(2);
      m_out.leader = line.mid(9);
    } else if (line.startsWith(QLatin1String("001")) && !blnHasMarker(rest, m_o.strUnivOpacHost)) {
      found(1);
      keep(3);
      row2(QStringLiteral("001"), line.mid(3).trimmed());
      rest.replace(u'$', u'|');
    } else if (upper.startsWith(QLatin1String("LDR")) && !upper.startsWith(QLatin1String("LDR:"))) {
      if (blnHasMarker(rest, m_o.strNlcOpacAddress)) {
        found(11);
        keep(3);
        const typMarcFieldEntry e = typParseHtmlLine(popLine(), 11, m_o.delimiter);
        m_out.rows << HtmlMarcRow{e.strTag, e.strInd, e.strData, true};
      } else {
        found(2);
        keep(2);
        QString leader = line.mid(3);
        if (leader.startsWith(QLatin1String(" -----"))) leader.remove(0, 1);
        m_out.leader = leader;
      }
    } else if (line.startsWith(QLatin1String("001"))) {
      found(3);
      rest.replace(u'$', u'|');
      keep(3);
      row2(QStringLiteral("001"), line.mid(3).trimmed());
    } else if (upper.startsWith(QLatin1String("LDR:"))) {
      found(5);
      keep(2);
      rest.replace(u'$', u'|');
      rest.replace(kDoubleBreak, kBreak);
      rest.remove(0, 2);
      m_out.leader = line.mid(7).trimmed();
    } else if (line.startsWith(QLatin1String("LEADER"))) {
      if (rest.contains(QLatin1String("Powered by Inera")) ||
          rest.contains(QLatin1String("Realizzato da Inera"))) {
        found(12);
        rest.replace(u'$', u'|');
      } else {
        found(7);
        // Joins continuation lines, which are indented by seven blanks, to the line before them.
        if (rest.contains(QLatin1String("HKALL"))) rest.remove(kBreak + QString(7, u' '));
      }
      keep(2);
      m_out.leader = line.mid(7).trimmed();
    }
  }

  // False ends the reading.
  bool fieldLine(QString line) {
    if (line.isEmpty()) return false;
    const int layout = m_out.intLayout;
    if (!blnNumericTag(line)) {
      // In layout 1 a line without a tag continues the field above and is joined to it by a blank.
      // In layout 11 the line after it is skipped as well; elsewhere only the line itself is.
      if (layout == 1 && !m_out.rows.isEmpty())
        m_out.rows.last().strData += u' ' + line;
      else if (layout == 11)
        popLine();
      return true;
    }
    const QString tag = line.left(3);
    switch (layout) {
      case 0:
      case 3:
        if (tag == u"003") line = QStringLiteral("003  ") + line.mid(3);
        break;
      case 1:
      case 7:
        if (blnIsFixedField(tag)) line = tag + line.mid(3).trimmed();
        // A field whose first subfield is unmarked gets "|a". "245 10 Title" arrives as "24510
        // Title", becomes "24510 |aTitle" here, and is split into "10" and "|aTitle".
        if (tag != u"003" && !blnIsFixedField(tag) && (line.size() < 7 || line[6] != u'|'))
          line = line.left(6) + QStringLiteral("|a") + line.mid(6);
        if (tag == u"003") line = QStringLiteral("003  ") + line.mid(6);
        break;
      case 4:
        line = tag == u"009" ? tag + u' ' + line.mid(3) : tag + line.mid(4);
        break;
      case 5:
        // Both branches drop what stands between tag and data; from 009 on the two indicator
        // characters at positions 5 and 6 are kept.
        line = tag < u"009" ? tag + line.mid(7) : tag + line.mid(5, 2) + line.mid(7);
        break;
      case 6:
        if (tag <= u"009") line = tag + line.mid(4);
        break;
      case 11:
        line.replace(QStringLiteral(" |"), QStringLiteral("|"));
        break;
      case 13: {
        // A field is spread over lines: "245", "10" and "|aTitle" are joined to "24510|aTitle",
        // while tags up to 009 have one content line. The line after the field is skipped, which
        // keeps the next read on a tag.
        const QString next = popLine();
        line = tag <= u"009" ? line + next : (line + next + popLine()).trimmed();
        line.replace(QStringLiteral(" |"), QStringLiteral("|"));
        popLine();
        break;
      }
      default:
        break;
    }
    if (m_o.intPyMode == 0 && m_o.strMarcType == u"C")
      line.replace(QStringLiteral("|9"), QStringLiteral("|A"));
    // Tested only now because layout 13 must take up all lines of a dropped field. The tag is
    // searched as plain text, so a filter written "100300" would also drop 003.
    if (!m_o.strFilterField.isEmpty() && m_o.strFilterField.contains(tag)) return true;
    const typMarcFieldEntry e = typParseHtmlLine(line, layout, m_o.delimiter);
    m_out.rows << HtmlMarcRow{e.strTag, e.strInd, e.strData, true};
    return true;
  }

  const HtmlMarcOptions &m_o;
  QString m_text;
  qsizetype m_pos = 0;
  HtmlMarcResult m_out;
};

}  // namespace

typMarcFieldEntry typParseHtmlLine(const QString &line, int layout, QChar delimiter) {
  const QChar d = delimiter;
  QString s = line.trimmed();
  // In the excepted layouts the blank before the first mark can be the second indicator. Closed
  // up, "2451 |aT" would be cut at fixed positions into "1|" and "aT".
  if (layout != 6 && layout != 8 && layout != 9 && layout != 10 && layout != 12)
    s.replace(QStringLiteral(" |"), QString(d));
  s.replace(u'|', d);
  // The blank after a subfield code goes.
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n && i < s.size(); ++i)
    if (s[i] == d && i + 2 < s.size() && s[i + 2] == u' ') s.remove(i + 2, 1);
  typMarcFieldEntry e;
  e.strTag = s.left(3);
  const QString &tag = e.strTag;
  if (blnIsFixedField(tag) || tag == u"003") {
    e.strData = s.mid(layout == 10 ? 5 : 3);
    return e;
  }
  const QString dataAfterFirst = [&] {
    const qsizetype k = s.indexOf(d);
    return k < 0 ? QString(d) : d + s.mid(k + 1);
  }();
  switch (layout) {
    case 12:
      // A mark right after the tag means that no indicators were given, so two blanks stand in for
      // them.
      if (s.size() > 3 && s[3] == d) {
        e.strInd = QStringLiteral("  ");
        e.strData = s.mid(3);
      } else {
        e.strInd = s.mid(3, 2);
        e.strData = s.mid(5);
      }
      break;
    case 6:
    case 8:
      e.strInd = s.mid(3, 2);
      e.strData = s.mid(5);
      break;
    case 9:
      if (tag > u"009" && !(s.size() > 3 && s[3] == d)) {
        e.strInd = s.mid(3, 2);
        e.strData = s.mid(5);
      } else {
        e.strInd = QStringLiteral("  ");
        e.strData = s.mid(3);
      }
      // Blanks before the marks go only now, after the indicators have been cut off by position.
      e.strData.replace(QString(u' ') + d, QString(d));
      break;
    case 10: {
      const QString t = s.mid(3);
      const qsizetype k = t.indexOf(d);
      e.strInd = (k < 0 ? t : t.left(k)).mid(1, 2);
      e.strData = d + (k < 0 ? QString() : t.mid(k + 1));
      break;
    }
    case 2:
    case 3:
    case 11: {
      const qsizetype k = s.indexOf(d);
      // Padding to five characters turns missing indicators into blanks: "2451|aT" gives "1 ", and
      // "245|aT" gives two blanks.
      e.strInd = blanksFor((k < 0 ? s : s.left(k)).leftJustified(5, u' ').mid(3, 2));
      e.strData = dataAfterFirst;
      break;
    }
    default:  // 0, 1, 4, 5, 7, 13
      e.strInd = blanksFor(s.mid(3, 2));
      e.strData = s.mid(5);
      break;
  }
  return e;
}

HtmlMarcResult htmlMarcRows(const QString &strMarc, const HtmlMarcOptions &options) {
  return Reader(strMarc, options).run();
}

}  // namespace orvelt::editor
