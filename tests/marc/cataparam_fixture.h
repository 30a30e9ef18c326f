#pragma once
// A temporary program home with the shipped base-parameter files, its folders
// known to the session, a fixed log date, and helpers to rewrite one file and
// read the daily log.

#include "common/environment.h"
#include "common/errorreport.h"
#include "platform/gbk.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace orvelt::test {

class CataParamHome {
 public:
  CataParamHome() : m_home(std::make_unique<TempHome>()) {
    intReadEnvironment();
    setLogClock([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0)); });
    QFile::remove(logPath());
  }
  ~CataParamHome() { setLogClock(nullptr); }

  QString folder() const { return varGetSysValue(17).toString(); }
  QString file(const QString &name) const { return folder() + name; }
  QString logPath() const { return varGetSysValue(15).toString() + "2026-03-04_Log.log"; }

  // Writes the lines as GBK with CR LF ends.
  void write(const QString &name, const QStringList &lines) const {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString &line : lines) f.write(gbk::encode(line) + "\r\n");
  }
  QStringList read(const QString &name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = gbk::decode(f.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  // The texts of the daily log lines, without their time stamps.
  QStringList logLines() const {
    QFile f(logPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QString &line : gbk::decode(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
      out << line.mid(line.indexOf(u';') + 1);
    return out;
  }

 private:
  std::unique_ptr<TempHome> m_home;
};

// The two lines a fault of a parameter file leaves in the daily log.
inline QStringList paramFaultLines(const QString &path) {
  return {QString::fromUtf8("初始化编目数据参数出错，请请恢复cfg\\bm\\baseparam。"),
          QString::fromUtf8("文件出错在") + path};
}

}  // namespace orvelt::test
