#include "marc/marcindex.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/strutil.h"
#include "marc/marcidxparam.h"
#include "marc/marckeys.h"

namespace {

using Pending = typMarcIdxRow;

DbStatement rowCall(const QString &proc, const QVector<QVariant> &v) {
  DbStatement st = DbStatement::call(proc);
  st.text(v[0].toString()).text(v[1].toString()).text(v[2].toString()).stored(v[3].toString());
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

struct Writer {
  const typMarcRecord &record;
  QString proc;
  QString group;
  QString code;
  QVector<Pending> &pending;

  void row(const QString &key) {
    pending.append({false, {}, {record.strMarcNo, group, code, key}});
  }

  // The key cut to the key length and upper-cased, then its folded form.
  void key(const QString &value) {
    for (const QString &k : indexKeyForms(strCutIndexKey(value))) row(k);
  }
};

void lcClass(const typMarcRecord &record, const QString &value, QVector<Pending> &pending) {
  qsizetype i = 0;
  while (i < value.size() && value[i] >= u'A' && value[i] <= u'Z') ++i;
  const QString letters = value.left(i);
  qsizetype j = i;
  while (j < value.size() && ((value[j] >= u'0' && value[j] <= u'9') || value[j] == u'.')) ++j;
  QString number = value.mid(i, j - i);
  if (number.endsWith(u'.')) number.chop(1);
  if (number.isEmpty()) return;
  DbStatement st = DbStatement::sql(u"INSERT INTO lc_class(marc_rec_no,lc,cls,value) VALUES(");
  st.text(record.strMarcNo).append(u",").text(value).append(u",").text(letters);
  // The number is digits and points only.
  st.append(u',' + number + u')');
  pending.append({true, std::move(st), {}});
}

// A key no column holds as it is is refused before any row is written.
int checkPending(const QVector<Pending> &pending) {
  for (const Pending &p : pending) {
    const QString cause =
        p.lcClass ? p.insert.unstorableText() : strUnstorableText(p.values[3].toString());
    if (cause.isEmpty()) continue;
    const QString tag = p.lcClass ? QStringLiteral("050") : p.values[2].toString().left(3);
    subMarcSetError(QStringLiteral("intSaveMarcIdx"), tag + QStringLiteral(": ") + cause);
    intShowMsg(QStringLiteral("E字段%1的检索点含有%2，记录不能保存！").arg(tag, cause));
    g_intDbRet = -1;
    return -1;
  }
  return 0;
}

// Writes the rows. The index rows go as one statement when they can;
// when a row is refused, one by one, which gives every row the outcome it
// would have had alone.
int writePending(const QString &proc, const QVector<Pending> &pending) {
  QVector<QVector<QVariant>> rows;
  for (const Pending &p : pending)
    if (!p.lcClass) rows << p.values;
  const int together = rows.isEmpty() ? 1 : LIB_DB_CallProcRows(proc, rows);
  if (together < 0) {
    g_intDbRet = -1;
    LIB_ReportError();
    return -1;
  }
  for (const Pending &p : pending) {
    if (p.lcClass ? !runRow(p.insert) : together == 1 && !runRow(rowCall(proc, p.values)))
      return -1;
  }
  g_intDbRet = 0;
  return 0;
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
  out->strProc = QLatin1String(proc);
  out->rows.clear();
  QVector<Pending> &pending = out->rows;
  for (int g = 0; g < rows; ++g) {
    const typIdxGroup &grp = groups[g];
    if (grp.strFields.isEmpty()) continue;
    QString list = grp.strFields;
    while (!list.isEmpty()) {
      const QString spec = strPopToken(list, QStringLiteral(","));
      Writer w{record, QLatin1String(proc), grp.strGrp, spec.left(4), pending};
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
          lcClass(record, value, pending);
        QString key = strIndexKey(value, grp.strGrp, format);
        if (key.isEmpty()) break;
        if (format == 1 && (spec == u"260c" || spec == u"264c"))
          key = QString::number(dblFirstNumber(key), 'g', 15);
        w.key(key);
        if (!second.isEmpty()) w.key(second);
        // The scan of a joined specification reads one value.
        if (joined) break;
      }
    }
  }
  return checkPending(pending);
}

bool blnQueueMarcIdx(const typMarcIdxRows &rows) {
  QVector<QVector<QVariant>> values;
  for (const Pending &p : rows.rows)
    if (!p.lcClass) values << p.values;
  if (!values.isEmpty() && LIB_DB_CallProcRows(rows.strProc, values) != 0) return false;
  for (const Pending &p : rows.rows) {
    if (!p.lcClass) continue;
    DbStatement st = p.insert;
    if (LIB_DB_Run(st) < 0) return false;
  }
  return true;
}

int intWriteMarcIdx(const typMarcIdxRows &rows) {
  return writePending(rows.strProc, rows.rows);
}

int intSaveMarcIdx(typMarcRecord &record) {
  typMarcIdxRows rows;
  if (intMakeMarcIdx(record, &rows) < 0) return -1;
  return intWriteMarcIdx(rows);
}
