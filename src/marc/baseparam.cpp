/*
 * Finds the base-parameter folder and gives the parameter loaders their means of reading it.
 * ParamIni answers single keys of an INI file, readGbkLines splits a whole text file, and
 * leadingNumber and fixedWidth shape the pieces; a loader that fails passes the file's path to
 * reportParamFault. The one shared value is g_intSubIdRep, from which the preview character is
 * worked out at each call.
 */
#include "marc/baseparam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/environment.h"
#include "common/errorreport.h"
#include "platform/gbk.h"

short g_intSubIdRep = 31;

QChar chrShownSubfieldDelimiter() {
  const QChar rep{char16_t(g_intSubIdRep)};
  return rep.isPrint() ? rep : QChar(u'\u25BC');
}

QString strBaseParamFolder() {
  QString folder = varGetSysValue(17).toString();
  if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\')) folder += u'/';
  return folder;
}

namespace orvelt::cataparam {

ParamIni::ParamIni(const QString &path) : m_path(path) {
  // True only when the file is there and was also loaded, so value() needs to test just this flag.
  m_exists = QFileInfo(path).isFile() && m_ini.load(path);
}

QString ParamIni::value(const QString &section, const QString &key) const {
  if (!m_exists) return {};
  const std::optional<QString> v = m_ini.value(section, key);
  if (!v) return {};
  // The 256-byte buffer: cut at 255 bytes, never inside a character.
  int bytes = 0;
  qsizetype i = 0;
  for (; i < v->size(); ++i) {
    const int w = gbk::charWidth(v->at(i).unicode());
    // With 254 bytes used, a two-byte character would make 256, so it is dropped whole and the
    // value ends at 254.
    if (bytes + w > 255) break;
    bytes += w;
  }
  return v->left(i);
}

bool readGbkLines(const QString &path, QStringList &lines) {
  lines.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  qsizetype start = 0;
  const qsizetype n = data.size();
  // The bytes are split before decoding. That works because the second byte of a GBK pair is 0x40
  // or above and so is never CR or LF.
  while (start < n) {
    qsizetype end = start;
    while (end < n && data[end] != '\r' && data[end] != '\n') ++end;
    lines << gbk::decode(data.constData() + start, end - start);
    // One line end: CR LF, CR or LF.
    if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n')
      end += 2;
    else if (end < n)
      end += 1;
    start = end;
  }
  return true;
}

int leadingNumber(const QString &text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    negative = t[i] == u'-';
    ++i;
  }
  long long v = 0;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    v = v * 10 + (t[i].unicode() - u'0');
    // Tested after every digit, so v cannot overflow however long the text is: "40000" gives 0,
    // not 4000.
    if (v > 32767) return 0;  // out of a 16-bit range: not a usable number
  }
  return static_cast<int>(negative ? -v : v);
}

QString fixedWidth(const QString &text, int n) {
  return text.left(n).leftJustified(n, u' ');
}

void reportParamFault(const QString &filePath) {
  LIB_ReportError();
  LIB_WriteLogFile(QStringLiteral("intInitCataParam"),
                   QString::fromUtf8("初始化编目数据参数出错，请请恢复cfg\\bm\\baseparam。"), 0);
  LIB_WriteLogFile(QStringLiteral("intInitCataParam"),
                   QString::fromUtf8("文件出错在") + QDir::toNativeSeparators(filePath), 0);
}

}  // namespace orvelt::cataparam
