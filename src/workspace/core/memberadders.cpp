/*
 * Fills a work space from a list of record numbers or from search terms. The list is read line by
 * line, each number inserted in its own transaction, so one refusal costs only that row. A search
 * value is split into terms, which become the WHERE clause of one query whose matches go in
 * together or not at all. Both routes carry the last-error record across a rollback, so the
 * insert's failure is the one told.
 */
#include "workspace/core/memberadders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "common/dblike.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/strutil.h"
#include "common/u8.h"
#include "marc/marckeys.h"
#include "platform/gbk.h"
#include "workspace/core/workspacestore.h"

namespace orvelt::workspace {
namespace {

constexpr qint64 kEventsMs = 25;
constexpr qint64 kProgressMs = 100;

QString unreadable(const QFile &f) {
  return QDir::toNativeSeparators(f.fileName()) + u8("：") + f.errorString();
}

// A GBK line without its line end, trimmed.
QString numberOfLine(const QByteArray &line) {
  // Line ends can be cut as bytes before decoding: the second byte of a GBK pair is never CR or
  // LF.
  qsizetype n = line.size();
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
  return gbk::decode(line.constData(), n).trimmed();
}

}  // namespace

int intCountNumberLines(const QString &fileName, QString *error) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = unreadable(f);
    return -1;
  }
  int n = 0;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine();
    // A blank line still brings its line end, so an empty array means nothing was read; the error
    // state tells a failure apart.
    if (line.isEmpty() && f.error() != QFileDevice::NoError) {
      if (error) *error = unreadable(f);
      return -1;
    }
    if (!line.trimmed().isEmpty()) ++n;
  }
  return n;
}

NumberImportResult importMarcNumbers(const QString &cataNo, const QString &fileName,
                                     NumberImportHost &host) {
  NumberImportResult res;
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    res.outcome = NumberImportResult::Outcome::Unreadable;
    res.error = unreadable(f);
    return res;
  }
  QElapsedTimer clock;
  clock.start();
  // Starting at -25 lets the first line run the message loop at once, while the first progress
  // call waits for its 100 ms.
  qint64 lastEvents = -kEventsMs, lastAdvance = 0;
  int pending = 0;
  auto advance = [&](bool force) {
    if (pending == 0 || (!force && clock.elapsed() - lastAdvance < kProgressMs)) return;
    lastAdvance = clock.elapsed();
    // The count is zeroed before the host is called, so no line is reported twice.
    host.advance(std::exchange(pending, 0));
  };
  while (!f.atEnd()) {
    if (clock.elapsed() - lastEvents >= kEventsMs) {
      lastEvents = clock.elapsed();
      host.events();
    }
    const QByteArray line = f.readLine();
    if (line.isEmpty() && f.error() != QFileDevice::NoError) {
      res.outcome = NumberImportResult::Outcome::Unreadable;
      res.error = unreadable(f);
      // Leaves the loop instead of returning, so the lines still pending are reported below.
      break;
    }
    const QString no = numberOfLine(line);
    if (!no.isEmpty()) {
      DbTransaction tx;
      if (!tx.begun() || intAddWorkSpaceMember(cataNo, no) != 0) {
        const DbSharedState failure = saveDbSharedState();
        tx.rollback();
        restoreDbSharedState(failure);
        LIB_ReportError();
        ++res.failed;
      } else if (tx.commit() != 0) {
        LIB_ReportError();
        ++res.failed;
      } else {
        ++res.inserted;
      }
    }
    // Blank and refused lines count too: progress goes by lines, not by rows inserted.
    ++pending;
    if (host.cancelled()) {
      advance(true);
      res.outcome = NumberImportResult::Outcome::Cancelled;
      return res;
    }
    advance(false);
  }
  advance(true);
  return res;
}

const QStringList &conditionScopeTexts() {
  // In the order of the ConditionScope values, 0 to 2.
  static const QStringList texts{u8("MARC中所有著录内容"), u8("题名"), u8("责任者")};
  return texts;
}

QStringList conditionLines(const QString &text) {
  QStringList out;
  QString all = text;
  all.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  for (const QString &line : all.split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

QStringList conditionValues(const QString &line) {
  QStringList out;
  QString all = line;
  all.replace(u8("，"), QStringLiteral(","));
  for (const QString &value : all.split(u','))
    if (!value.trimmed().isEmpty()) out << value.trimmed();
  return out;
}

QString strTermKeyForm(const QString &term) {
  // The cut comes last, so the length limit applies to the finished key.
  return strCutIndexKey(strTrimBlanksDbcs(strNormalizeKey(term.toUpper().trimmed())));
}

QStringList conditionTerms(const QString &value, ConditionScope scope) {
  QStringList out;
  for (const QString &term : value.split(u'+')) {
    // "a+ b" gives "a" and " b" for all data; in the index scopes each term takes its key form
    // first, and one reduced to nothing is dropped.
    const QString t = scope == ConditionScope::AllData ? term : strTermKeyForm(term);
    if (!t.isEmpty()) out << t;
  }
  return out;
}

int intAddMembersByCondition(const QString &cataNo, ConditionScope scope, const QString &value,
                             qint64 *added) {
  if (added) *added = 0;
  const QStringList terms = conditionTerms(value, scope);
  if (terms.isEmpty()) return 1;
  auto source = [&](DbStatement &st) {
    if (scope == ConditionScope::AllData) {
      st.append(u"marc_data WHERE ");
      // "a+b" needs both terms in one row, though each may be in a different column; the
      // parentheses keep OR from being split by AND.
      for (qsizetype k = 0; k < terms.size(); ++k) {
        const LikePattern pattern = likePattern(u"%", terms[k], LikeWildcards::Kept, u"%");
        st.append(k ? u" AND (marc01 LIKE " : u"(marc01 LIKE ").likeStored(pattern);
        st.append(u" OR marc02 LIKE ").likeStored(pattern);
        st.append(u" OR marc03 LIKE ").likeStored(pattern).append(u")");
      }
      return;
    }
    st.append(u"marc_idx WHERE marc_idx_grp=")
        .text(scope == ConditionScope::Title ? QStringLiteral("02") : QStringLiteral("03"));
    // Every term is tested on the same key, so terms spread over two titles of one record do not
    // match.
    for (const QString &t : terms)
      st.append(u" AND marc_idx_cont LIKE ").like(likePattern(u"%", t, LikeWildcards::Kept, u"%"));
  };
  DbTransaction tx;
  if (!tx.begun()) return -1;
  if (intAddWorkSpaceMembersByQuery(cataNo, source, added) != 0) {
    const DbSharedState failure = saveDbSharedState();
    tx.rollback();
    restoreDbSharedState(failure);
    return -1;
  }
  return tx.commit() == 0 ? 0 : -1;
}

}  // namespace orvelt::workspace
