#pragma once
// The network ISBN search without its window: the request of one ISBN at
// one web catalogue, the answer's decoding, one ISBN asked of every server
// of the list (three attempts each while the answers are no answer, one
// when a request fails; a server dropped for the run after its third
// failed ISBN, the longest answer winning), and a found record turned into
// the line the MARC file gets.

#include <QString>
#include <QVector>

#include <functional>

#include "remote/core/websites.h"

namespace orvelt::remote {

// Each character's code in the ANSI code page (GBK) as upper-case
// hexadecimal digits without leading zeros: one digit below 16, two for
// the other single-byte codes, four for a double-byte character.
QString strHexAnsiCodes(const QString &text);
// The ISBN as it travels: the text scrambler's form of it in
// strHexAnsiCodes; "" when the scrambler has no key.
QString strObscureIsbn(const QString &isbn);
// address + "/test/reader/opac_search.php?isbn=" + the obscured ISBN.
QString strIsbnSearchUrl(const QString &address, const QString &isbn);

// What an answer is: none (empty, or an error page holding "<BODY>" in any
// case), the server's "no record" (it holds "null"), or a record.
enum class IsbnAnswer { None, NoRecord, Record };
IsbnAnswer isbnAnswerKind(const QString &answer);

// The record of an answer: tokens ended by ";", of each only its last four
// characters, four hexadecimal digits giving one UTF-16 code unit (high
// byte first); blanks after a ";" are skipped and a final "<br>" ends it.
// The text is walked once, by index. False (decoded empty) when a token is
// empty or does not end in four hexadecimal digits: such an answer is no
// record.
bool blnDecodeAnswer(const QString &answer, QString &decoded);
// The same, "" for an answer that does not decode.
QString strDecodeAnswer(const QString &answer);

// One request's outcome: the answer's text, or why no whole answer came.
struct IsbnFetch {
  QString answer;
  QString failure;  // "" when the request brought a whole answer, however empty
};

// What searching one ISBN needs of its window and of HTTP.
struct IsbnSearchHooks {
  // One GET of the URL.
  std::function<IsbnFetch(const QString &url)> get;
  // Lets pending events run before each attempt; false ends the search of
  // the ISBN at once without a result (the window went, or the transfer
  // is busy with an earlier request).
  std::function<bool()> yield;
  // The ISBN as the row holds it now (read for each attempt).
  std::function<QString()> isbn;
  // The server being asked (-1 when none any more), and its "连接状态"
  // set (answered) or cleared (dropped for the run).
  std::function<void(int site)> asking;
  std::function<void(int site, bool answered)> connection;
};

struct IsbnSearchResult {
  bool ended = false;  // ended early: no result, the row keeps what it had
  int site = -1;       // the server whose answer was taken; -1: a miss
  QString record;      // its decoded answer
};

// Asks every enabled, still active server of the list in list order, up
// to three attempts each, a request that failed ending the server's turn;
// sets each server's strAnswer, counts its failed ISBNs (strFailure says
// why the last one failed) and drops it at the third. The longest answer
// wins, the earlier server among equals.
IsbnSearchResult isbnSearchOne(QVector<typWebSite> &sites, const IsbnSearchHooks &hooks);

// The line the MARC file gets for a found record. GBK: the decoded text as
// it is. Unicode: when it parses as an ISO 2709 record counted in GBK, its
// fields cut out by its own directory and rebuilt in UTF-16 with every
// length and offset in UTF-16 bytes (leader 21-24 as received, nothing
// stamped); otherwise the text as it is. parsed says which.
QString strIsbnRecordLine(const QString &record, bool unicode, int editMode, bool *parsed = nullptr);

}  // namespace orvelt::remote
