#pragma once
// The thesis search without its window: the request's address, the checks
// of a reply in the order the window makes them, and the field map applied
// to one thesis of the reply.

#include <QString>
#include <QVector>

#include "marc/marcfromfields.h"
#include "marc/paperfieldmap.h"
#include "remote/core/json.h"

// The root of the latest reply that was not empty; the record window of
// load mode 5 builds its records from it.
extern JsonValue g_objPaperReply;

namespace orvelt::remote {

// The search of one keyword, the first page of twenty:
// url/searchpaper.action?sfield=all&keyword=<every UTF-8 byte as %XX>&curpage=1&pagesize=20&isobj=1
QString strPaperSearchAddress(const QString &url, const QString &keyword);

// The service's word for a successful search.
inline constexpr char16_t kPaperSearchOk[] = u"检索成功";
// Replies of at most this many hits are taken over: the first page.
inline constexpr int kPaperPageSize = 20;

// What a reply comes to, in the window's order: an empty reply (nothing to
// say), no JSON, JSON read with problems, no paperinfo object, a bad count,
// no hits, too many, the service's own failure, or hits.
struct PaperReplyCheck {
  enum Outcome {
    Empty,
    NotJson,
    ReadWithProblems,
    NoPaperInfo,
    BadCount,
    NoHits,
    TooMany,
    ServiceError,
    Hits
  };
  Outcome outcome = Empty;
  int hits = 0;      // Hits: 1..20
  QString message;   // the message box text ("" for Empty and Hits)
  bool log = false;  // the reply goes to the daily log
  JsonValue root;    // the reply's root as read (empty when none)
};
PaperReplyCheck checkPaperReply(const QString &reply);

// The reply as messages show it: long replies are cut (the log keeps them whole).
QString strReplyForMessage(const QString &reply);

// The subfield entries the map gives for one thesis, in map order; false
// with the reason when the thesis is no object or a member the map names
// cannot be read as text (an object or a list).
bool blnPaperItemFields(const JsonValue &thesis, const QVector<typPaperFieldMap> &map,
                        QVector<typSubFieldValue> &fields, QString &reason);

}  // namespace orvelt::remote
