#include "marc/marcindex.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/strutil.h"
#include "marc/marcidxparam.h"
#include "marc/marckeys.h"

#include <algorithm>
#include <vector>

namespace {

DbStatement rowCall(const QString &proc, const QVector<QVariant> &v, qsizetype row) {
  const QVariant *a = v.constData() + 4 * row;
  DbStatement st = DbStatement::call(proc);
  st.text(a[0].toString()).text(a[1].toString()).text(a[2].toString()).stored(a[3].toString());
  return st;
}

// One row; false when the database failed (reported). Only a row refused
// for what it holds (a duplicate, say) is skipped: a row lost to lack of
// space, an I/O error or a transaction the database undid would leave the
// record unfindable while its save reported success.
bool runRow(DbStatement st) {
  g_intDbRet = LIB_DB_Run(st);
  if (g_intDbRet >= 0) return true;
  if (!blnDbFailureIsRefusal()) {
    LIB_ReportError();
    return false;
  }
  // Its error must not be reported later as if it belonged to the next
  // failure.
  LIB_DB_ClearError();
  return true;
}

// The rows as they arise. A row repeated is kept once: the table's key
// would refuse it anyway. The first key no column holds as it is, in the
// order the rows arise, refuses the record before any row is written.
struct Writer {
  const typMarcRecord &record;
  typMarcIdxRows &out;
  std::vector<size_t> hashes;  // of each index row kept
  QString refusedTag, refusedCause;

  void refuse(const QString &tag, const QString &cause) {
    if (refusedCause.isEmpty() && !cause.isEmpty()) {
      refusedTag = tag;
      refusedCause = cause;
    }
  }

  // seed: the hash of the row's group and field.
  void row(const QString &group, const QString &code, size_t seed, const QString &key) {
    const QString cause = strUnstorableText(key);
    if (!cause.isEmpty()) refuse(code.left(3), cause);
    const size_t h = qHashMulti(seed, key);
    const QVariant *v = out.values.constData();
    auto same = [](const QVariant &a, const QString &b) {
      return *static_cast<const QString *>(a.constData()) == b;
    };
    for (size_t i = 0; i < hashes.size(); ++i) {
      if (hashes[i] != h) continue;
      const QVariant *r = v + 4 * i;
      if (same(r[1], group) && same(r[2], code) && same(r[3], key)) return;
    }
    hashes.push_back(h);
    out.values << QVariant(record.strMarcNo) << QVariant(group) << QVariant(code) << QVariant(key);
  }

  // The key cut to the key length and upper-cased, then its folded form
  // (indexKeyForms).
  void key(const QString &group, const QString &code, size_t seed, const QString &value) {
    const QString k = strCutIndexKey(value);
    row(group, code, seed, k);
    if (!g_blnUnicodeDb || k.isEmpty()) return;
    const QString folded = strFoldDiacritics(k);
    if (g_blnKeyFolded) row(group, code, seed, strCutIndexKey(folded));
  }

  void lcClass(const QString &value) {
    qsizetype i = 0;
    while (i < value.size() && value[i] >= u'A' && value[i] <= u'Z') ++i;
    const QString letters = value.left(i);
    qsizetype j = i;
    while (j < value.size() && ((value[j] >= u'0' && value[j] <= u'9') || value[j] == u'.')) ++j;
    QString number = value.mid(i, j - i);
    if (number.endsWith(u'.')) number.chop(1);
    if (number.isEmpty()) return;
    DbStatement st =
        DbStatement::sql(u"INSERT INTO lc_class(marc_rec_no,lc,cls,value) VALUES(");
    st.text(record.strMarcNo).append(u",").text(value).append(u",").text(letters);
    // The number is digits and points only.
    st.append(u',' + number + u')');
    refuse(QStringLiteral("050"), st.unstorableText());
    out.lcClass << std::move(st);
    out.lcAfter << int(out.count());
  }

  int checked() const {
    if (refusedCause.isEmpty()) return 0;
    subMarcSetError(QStringLiteral("intSaveMarcIdx"), refusedTag + QStringLiteral(": ") + refusedCause);
    intShowMsg(QStringLiteral("E字段%1的检索点含有%2，记录不能保存！").arg(refusedTag, refusedCause));
    g_intDbRet = -1;
    return -1;
  }
};

// Writes the rows. The index rows go as one statement when they can;
// when a row is refused, one by one, which gives every row the outcome it
// would have had alone.
int writePending(const typMarcIdxRows &rows) {
  const qsizetype n = rows.count();
  const int together = n == 0 ? 1 : LIB_DB_CallProcRows(rows.strProc, rows.values, 4);
  if (together < 0) {
    g_intDbRet = -1;
    LIB_ReportError();
    return -1;
  }
  qsizetype lc = 0;
  for (qsizetype i = 0; i <= n; ++i) {
    for (; lc < rows.lcClass.size() && rows.lcAfter[lc] <= i; ++lc)
      if (!runRow(rows.lcClass[lc])) return -1;
    if (i < n && together == 1 && !runRow(rowCall(rows.strProc, rows.values, i))) return -1;
  }
  g_intDbRet = 0;
  return 0;
}

// The record's tags, so that an entry of a field list whose field the record lacks
// is passed over without a scan of the directory: its scan would find
// nothing and leave the cursor reset, as it is before the scan.
class Tags {
 public:
  explicit Tags(const typMarcRecord &r) {
    // A directory shorter than its count is scanned as it comes, to meet
    // its error where the scan meets it.
    m_known = r.intFieldCount <= r.arrDir.size();
    for (int i = 0; m_known && i < r.intFieldCount; ++i)
      if (r.arrDir[i].strTag.size() == 3) m_tags.push_back(pack(r.arrDir[i].strTag));
    std::sort(m_tags.begin(), m_tags.end());
  }
  // True when the entry is a data field's subfield and the record
  // has no field of its tag.
  bool lacks(const QString &spec) const {
    const QStringView s = QStringView(spec).trimmed();
    if (!m_known || s.size() != 4 || s.left(3).compare(u"009") <= 0) return false;
    return !std::binary_search(m_tags.begin(), m_tags.end(), pack(s.left(3)));
  }

 private:
  static quint64 pack(QStringView t) {
    return quint64(t[0].unicode()) << 32 | quint64(t[1].unicode()) << 16 | t[2].unicode();
  }
  bool m_known = false;
  std::vector<quint64> m_tags;
};

// A group's field list cut into its entries ("200a", "701a+701b"), as strPopToken takes
// them from the front (an empty one between two commas, none after the
// last), each with its field code; kept while the list stays the same.
struct Specs {
  QString fields;
  QStringList specs, codes;
};

const Specs &specsOf(const QString &fields) {
  thread_local std::vector<Specs> known;
  for (const Specs &k : known)
    if (k.fields.isSharedWith(fields)) return k;
  if (known.size() >= 256) known.clear();
  Specs s;
  s.fields = fields;
  QString list = fields;
  while (!list.isEmpty()) {
    const QString spec = strPopToken(list, QStringLiteral(","));
    s.specs << spec;
    s.codes << spec.left(4);
  }
  known.push_back(std::move(s));
  return known.back();
}

bool embedded(int format, const QString &spec) {
  if (spec.size() != 8) return false;
  const QString tag = spec.left(3);
  if (format == 0) return tag > u"400" && tag < u"500";
  return format == 1 && tag == u"880";
}

}  // namespace

int intMakeMarcIdx(typMarcRecord &record, typMarcIdxRows *out) {
  const int format = intMarcFormat(record);
  const char *proc = record.intKind == MarcKindAcqPool     ? "INSERT_asord_MARC_IDX"
                     : record.intKind == MarcKindAuthority ? "INSERT_AU_MARC_IDX"
                                                           : "INSERT_MARC_IDX";
  const auto &groups = g_arrIdxGroup[size_t(format)];
  const int rows = qMin<int>(g_intIdxGroupMax, groups.size());
  *out = {};
  out->strProc = QLatin1String(proc);
  Writer w{record, *out, {}, {}, {}};
  const Tags tags(record);
  w.hashes.reserve(64);
  out->values.reserve(4 * 64);
  for (int g = 0; g < rows; ++g) {
    const typIdxGroup &grp = groups[g];
    if (grp.strFields.isEmpty()) continue;
    const bool normalized = blnIndexKeyNormalized(grp.strGrp, format);
    const Specs &specs = specsOf(grp.strFields);
    for (qsizetype at = 0; at < specs.specs.size(); ++at) {
      const QString &spec = specs.specs[at];
      const QString &code = specs.codes[at];
      const size_t seed = qHashMulti(0, grp.strGrp, code);
      const bool joined = spec.contains(u'+');
      const bool embed = !joined && embedded(format, spec);
      QString joinedValue;
      if (joined) {
        const qsizetype plus = spec.indexOf(u'+');
        subResetFieldCursor();
        const QString left = strGetNextSubField(record, spec.left(plus)).trimmed();
        subResetFieldCursor();
        const QString right = strGetNextSubField(record, spec.mid(plus + 1)).trimmed();
        joinedValue = left + u' ' + right;
      }
      subResetFieldCursor();
      if (!joined && !embed && tags.lacks(spec)) continue;
      for (bool first = true;; first = false) {
        QString value;
        if (joined)
          value = first ? joinedValue : QString();
        else
          value = embed ? strGetEmbedSubField(record, spec) : strGetNextSubField(record, spec);
        if (value.trimmed().isEmpty()) break;
        value = strCollapseBlanks(value);

        QString second;
        if (format == 0 && grp.strGrp != u"02" && g_strAbbrevGroups[0].contains(grp.strGrp)) {
          second = strAbbrevKey(value, 0);
          value.remove(u' ');
        } else if (format == 1 && (spec == u"245a" || spec == u"111a")) {
          second = strAbbrevKey(value, 1);
        }
        if (format == 1 && spec == u"050a" && !value.isEmpty() && value[0] >= u'A' &&
            value[0] <= u'Z')
          w.lcClass(value);
        QString key = strIndexKeyOf(value, normalized);
        if (key.isEmpty()) break;
        if (format == 1 && (spec == u"260c" || spec == u"264c"))
          key = QString::number(dblFirstNumber(key), 'g', 15);
        w.key(grp.strGrp, code, seed, key);
        if (!second.isEmpty()) w.key(grp.strGrp, code, seed, second);
        // The scan of a joined entry reads one value.
        if (joined) break;
      }
    }
  }
  return w.checked();
}

bool blnQueueMarcIdx(const typMarcIdxRows &rows) {
  if (rows.count() && LIB_DB_CallProcRows(rows.strProc, rows.values, 4) != 0) return false;
  for (const DbStatement &insert : rows.lcClass) {
    DbStatement st = insert;
    if (LIB_DB_Run(st) < 0) return false;
  }
  return true;
}

int intWriteMarcIdx(const typMarcIdxRows &rows) {
  return writePending(rows);
}

int intSaveMarcIdx(typMarcRecord &record) {
  typMarcIdxRows rows;
  if (intMakeMarcIdx(record, &rows) < 0) return -1;
  return intWriteMarcIdx(rows);
}
