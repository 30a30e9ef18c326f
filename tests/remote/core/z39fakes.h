/*
 * Lets a search run with no network: it drives FakeClient as its Z39Client and reports to
 * FakeWindow as its Z39SearchWindow. Connect, Init, Search, Present, PresentFull and Close return
 * true at once; the answer comes as a signal from a zero-delay timer, so a test has to turn the
 * event loop before it sees one. A present stores its records first and then emits OnPresent.
 * FakeWindow keeps what it is told in public fields, which a test reads and may also preset.
 */
#pragma once
// A scripted Z39.50 client and a scripted record window for the search's
// tests: the client answers from its script on the next turn of the event
// loop (or never, when told to be silent); the window keeps what it is
// told.

#include <QTimer>

#include <map>

#include "marc/iso2709.h"
#include "marc/marcfixture.h"
#include "platform/gbk.h"
#include "remote/core/z39search.h"

namespace z39test {

using namespace orvelt::z39;

inline QByteArray gbkRecord(const marctest::Fields &fields,
                            const QString &leader = marctest::kLeader) {
  return gbk::encode(marctest::isoText(fields, false, leader));
}

inline QByteArray utf16Record(const marctest::Fields &fields,
                              const QString &leader = marctest::kLeader) {
  const QString text = marctest::isoText(fields, true, leader);
  // Byte order mark FE FF, then each 16-bit unit with its high byte first: U+4E2D goes out as 4E
  // 2D.
  QByteArray out("\xFE\xFF", 2);
  for (const QChar c : text) {
    out += char(c.unicode() >> 8);
    out += char(c.unicode() & 0xFF);
  }
  return out;
}

inline const QString kUnimarc = QStringLiteral("1.2.840.10003.5.1");
inline const QString kUsmarc = QStringLiteral("1.2.840.10003.5.10");

// The defaults describe a target that connects, accepts the init and finds nothing.
struct Script {
  short connectStatus = 0;
  bool initResult = true;
  qint64 hits = 0;
  bool searchResult = true;
  QString searchError;
  // The answer of each position: its records (usually one); a position
  // not here answers with the record made by makeRecord.
  std::map<int, QVector<Z39RecordBytes>> answers;
  // Empty by default, and calling an empty std::function throws, so a test that presents a
  // position without an entry in answers must set it.
  std::function<Z39RecordBytes(int position)> makeRecord;
  // A position not here gets an empty list with status 0; makeRecord is not used for full records.
  std::map<int, QVector<Z39RecordBytes>> fullAnswers;
  QSet<int> failPresentAt;  // the connection drops at these positions
  bool silentFull = false;  // the full record is answered only by answerFullNow
  int presents = 0;
};

class FakeClient final : public Z39Client {
 public:
  explicit FakeClient(Script s) : script(std::move(s)) {}
  Script script;
  QStringList calls;
  QString lastQuery, lastCharset, lastDatabase;

  bool Connect() override {
    calls << "connect " + Host + ":" + Port;
    // The script is read when the timer fires, not when the request is made, so a test can still
    // change it in between.
    later([this] { emit OnConnect(script.connectStatus); });
    return true;
  }
  bool Init(const QString &, const QString &, const QString &charset, int) override {
    calls << "init";
    lastCharset = charset;
    later([this] {
      // The text "refused" goes out on success too; only the result and the code (0 or 235) tell
      // the two apart.
      emit OnInit({}, {}, {}, {}, {}, {}, script.initResult, script.initResult ? 0 : 235,
                  "refused");
    });
    return true;
  }
  bool Search(const QString &, const QString &, const QString &db, const QString &q) override {
    calls << "search";
    lastQuery = q;
    lastDatabase = db;
    later([this] {
      emit OnSearch({}, script.hits, {}, script.searchResult, script.searchResult ? 0 : 109,
                    script.searchError, {});
    });
    return true;
  }
  bool Present(const QString &, const QString &, int start, int, const QString &) override {
    // Presents are counted here and not added to calls; PresentFull does the reverse.
    ++script.presents;
    later([this, start] {
      if (script.failPresentAt.contains(start)) {
        // A drop leaves the answer records as the previous present set them; only the status 10004
        // marks it.
        emit OnPresent({}, 0, {}, 10004, "Connection lost");
        return;
      }
      auto it = script.answers.find(start);
      QVector<Z39RecordBytes> recs = it != script.answers.end()
                                         ? it->second
                                         : QVector<Z39RecordBytes>{script.makeRecord(start)};
      // Must come before the emit: a directly connected slot runs inside it and reads these
      // records.
      setAnswerRecords(recs);
      emit OnPresent({}, 1, {}, 0, {});
    });
    return true;
  }
  bool PresentFull(const QString &, const QString &, int position, int) override {
    calls << QString("full %1").arg(position);
    fullPosition = position;
    if (!script.silentFull) later([this] { answerFullNow(); });
    return true;
  }
  // Answers for the position last asked for. With silentFull set, the test calls this itself to
  // choose the moment.
  void answerFullNow() {
    auto it = script.fullAnswers.find(fullPosition);
    setAnswerRecords(it != script.fullAnswers.end() ? it->second : QVector<Z39RecordBytes>{});
    emit OnPresent({}, 1, {}, 0, {});
  }
  // Refuses at once and emits nothing, so no OnUpdate follows.
  bool Update(const QString &, int, short, short, const QString &, short) override {
    calls << "update";
    return false;
  }
  bool Close(const QString &, int) override {
    calls << "close";
    later([this] { emit OnClose(0, 0); });
    return true;
  }
  void Disconnect() override { calls << "disconnect"; }
  int fullPosition = 0;

 private:
  // With this as the timer's context, answers still waiting are dropped when the client is
  // destroyed.
  void later(std::function<void()> f) { QTimer::singleShot(0, this, std::move(f)); }
};

class FakeWindow final : public Z39SearchWindow {
 public:
  QVector<typMarcRecord> records;
  QVector<QStringList> rows;
  QStringList messages;
  QStringList statuses;
  QString caption;
  QStringList targets;
  QVector<int> counts;
  int rejected = 0;
  bool pending = false;
  // Zero-based index into records, -1 for none; pointer and shown count from 1, with 0 for none.
  int completing = -1;
  int pointer = 0;
  int shown = 0;
  bool fullEnabled = true, fullVisible = false, ended = false, toolbarShown = false;
  QVector<bool> fullEnabledSeen;
  QStringList taken;
  std::function<short(const QString &)> answer = [](const QString &) { return short(1); };

  int recordCount() const override { return int(records.size()); }
  void appendRecord(const typMarcRecord &r, const QStringList &cols) override {
    records << r;
    rows << cols;
  }
  void recordRejected() override { ++rejected; }
  void setTargets(const QStringList &n) override {
    targets = n;
    // Sizes the counts, so setTargetCount may only be called after this, with an index below the
    // number of targets.
    counts = QVector<int>(n.size(), 0);
  }
  void setTargetCount(int t, int c) override { counts[t] = c; }
  bool fullRecordPending() const override { return pending; }
  void setFullRecordPending(bool p) override { pending = p; }
  typMarcRecord *recordBeingCompleted() override {
    // Points into the vector itself: appending a record may move the storage and leave the pointer
    // dangling.
    return completing >= 0 && completing < records.size() ? &records[completing] : nullptr;
  }
  void stopDownloadTimer() override {}
  // Row and column both count from 1, so showRecordAt must have set pointer first: pointer 2,
  // column 1 reads rows[1][0].
  QString pointerRowText(int col) const override { return rows[pointer - 1][col - 1]; }
  void setPointerRowText(int col, const QString &t) override { rows[pointer - 1][col - 1] = t; }
  void showRecordAt(int n) override {
    pointer = n;
    shown = n;
  }
  void showPointerRecord() override { shown = pointer; }
  bool currentIsZ39() const override { return shown >= 1; }
  void setFullMarcEnabled(bool e) override {
    fullEnabled = e;
    // Keeps the whole sequence, so a test can see a button disabled and enabled again, which the
    // last value alone would hide.
    fullEnabledSeen << e;
  }
  void setFullMarcVisible(bool v) override { fullVisible = v; }
  void showBrowseToolbarIfEditHidden() override { toolbarShown = true; }
  short showMessage(const QString &t) override {
    messages << t;
    return answer(t);
  }
  void setCaption(const QString &t) override { caption = t; }
  void showCaptionStatus(const QString &s) override {
    // Repeats in a row are kept once: a, a, b, a is stored as a, b, a.
    if (statuses.isEmpty() || statuses.last() != s) statuses << s;
  }
  void showSource() override {}
  void searchEnded() override { ended = true; }
  void fullRecordTaken(const QString &title) override { taken << title; }
};

}  // namespace z39test
