#pragma once
// A temporary program home with the shipped card files, the daily log on a
// fixed date, and helpers that write edited copies of the card fixtures.

#include <gtest/gtest.h>

#include <QFile>

#include <optional>
#include <utility>
#include <vector>

#include "common/environment.h"
#include "common/errorreport.h"
#include "platform/gbk.h"
#include "printing/core/cardparams.h"
#include "support/testenv.h"

namespace orvelt::test {

inline QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray cardFixture(const char *name) {
  const QByteArray b = fileBytes(fixture(QStringLiteral("cards/") + QLatin1String(name)));
  EXPECT_FALSE(b.isEmpty()) << name;
  return b;
}

// One edit of a file's lines: the whole line `from` becomes `to`, or goes
// when `to` is empty.
using LineEdit = std::pair<QString, std::optional<QString>>;

// The file with the edits applied, in GBK with CR LF; every `from` must be
// a line of it.
inline QByteArray editedLines(const QByteArray &file, const std::vector<LineEdit> &edits) {
  QStringList lines = gbk::decode(file).split(QStringLiteral("\r\n"));
  for (const LineEdit &e : edits) {
    const qsizetype at = lines.indexOf(e.first);
    EXPECT_GE(at, 0) << "no line " << e.first.toStdString();
    if (at < 0) continue;
    if (e.second)
      lines[at] = *e.second;
    else
      lines.removeAt(at);
  }
  return gbk::encode(lines.join(QStringLiteral("\r\n")));
}

class CardFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    orvelt::setLogClock([] { return QDateTime(QDate(2026, 4, 1), QTime(9, 30)); });
    m_saved = cardParams();
  }
  void TearDown() override {
    cardParams() = m_saved;
    orvelt::setLogClock({});
    g_arrPath.clear();
  }
  QString folder() const { return home.file(QStringLiteral("CFG/BM/CardParam/")); }
  // Writes bytes into the card folder; returns the full path.
  QString put(const QString &name, const QByteArray &bytes) const {
    QFile f(folder() + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    f.write(bytes);
    return f.fileName();
  }
  // The texts of the daily log's lines, without their time stamps.
  QStringList logLines() const {
    const QString text =
        gbk::decode(fileBytes(home.file(QStringLiteral("LOG/2026-04-01_Log.log"))));
    QStringList out;
    for (const QString &l : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      out << l.mid(l.indexOf(u';') + 1);
    return out;
  }

  TempHome home;

 private:
  CardParamStore m_saved;
};

inline const QString kBaseLogLine = QString::fromUtf8(
    "初始化卡片基本参数出错，请编目代码管理员检查cfg\\bm\\cardparam\\下数据是否正确。");
inline const QString kFieldLogLine = QString::fromUtf8(
    "初始化卡片字段参数出错，请编目代码管理员检查cfg\\bm\\cardparam\\下数据是否正确。");
inline const QString kBookMarkLogLine = QString::fromUtf8(
    "初始化书标参数出错，请编目代码管理员检查cfg\\bm\\cardparam\\下数据是否正确。");

}  // namespace orvelt::test
