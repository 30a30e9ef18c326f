#include "exchange/core/xlsxtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <xlsxwriter.h>

namespace orvelt::exchange {

namespace {

XlsxRowFault &rowFault() {
  static XlsxRowFault f;
  return f;
}

QString lxwText(lxw_error e) {
  return QString::fromUtf8(lxw_strerror(e));
}

}  // namespace

void setXlsxRowFault(XlsxRowFault fault) {
  rowFault() = std::move(fault);
}

QString strSheetNameFault(const QString &name) {
  if (name.isEmpty()) return QStringLiteral("工作表名称不能为空。");
  if (name.size() > 31) return QStringLiteral("工作表名称“%1”超过31个字符。").arg(name);
  for (QChar c : name)
    if (QStringLiteral(":\\/?*[]").contains(c))
      return QStringLiteral("工作表名称“%1”不能含有字符 %2。").arg(name, c);
  return {};
}

struct XlsxTable::Book {
  lxw_workbook *workbook = nullptr;
  lxw_worksheet *sheet = nullptr;
  ~Book() {
    // A workbook never closed still holds its files; closing it is the
    // only way the library lets them go (the caller removes the output).
    if (workbook) workbook_close(workbook);
  }
};

XlsxTable::XlsxTable(const QString &fileName, const QString &sheetName)
    : m_name(fileName), m_sheet(sheetName) {}

XlsxTable::~XlsxTable() {
  if (m_book) discard();
}

bool XlsxTable::isOpen() const {
  return m_book != nullptr;
}

bool XlsxTable::fail(const QString &what) {
  m_error = what;
  return false;
}

bool XlsxTable::open(const QStringList &titles) {
  m_error.clear();
  m_rows = 0;
  if (m_name.isEmpty()) return fail(QStringLiteral("没有文件名，无法写入文件。"));
  const QString fault = strSheetNameFault(m_sheet);
  if (!fault.isEmpty()) return fail(fault);
  const QFileInfo target(m_name);
  if (target.isDir()) return fail(QStringLiteral("无法写入文件 %1：这是一个文件夹。").arg(m_name));
  // The name beside the target, made here so that a folder that takes no
  // files is found before any row is written.
  {
    QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".XXXXXX"));
    probe.setAutoRemove(false);
    if (!probe.open())
      return fail(QStringLiteral("无法写入文件 %1：%2").arg(m_name, probe.errorString()));
    m_temp = probe.fileName();
  }
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  const QByteArray temp = QFile::encodeName(m_temp);
  const QByteArray sheet = m_sheet.toUtf8();
  m_book = std::make_unique<Book>();
  m_book->workbook = workbook_new_opt(temp.constData(), &options);
  if (m_book->workbook) m_book->sheet = workbook_add_worksheet(m_book->workbook, sheet.constData());
  if (!m_book->workbook || !m_book->sheet) {
    discard();
    return fail(QStringLiteral("无法写入文件 %1").arg(m_name));
  }
  if (!writeRow(0, titles)) {
    const QString error = m_error;
    discard();
    return fail(error);
  }
  return true;
}

bool XlsxTable::writeRow(qint64 row, const QStringList &cells) {
  if (row > LXW_ROW_MAX - 1)
    return fail(QStringLiteral("写入文件 %1 失败：超过工作表的最大行数").arg(m_name));
  if (cells.size() > LXW_COL_MAX)
    return fail(QStringLiteral("写入文件 %1 失败：超过工作表的最大列数").arg(m_name));
  if (row > 0 && rowFault() && rowFault()(row))
    return fail(QStringLiteral("写入文件 %1 失败：磁盘已满").arg(m_name));
  for (qsizetype c = 0; c < cells.size(); ++c) {
    const QString &text = cells[c];
    if (text.isEmpty()) continue;
    if (text.size() > kXlsxCellMaxChars)
      return fail(QStringLiteral("写入文件 %1 失败：第%2行第%3列超过%4个字符")
                      .arg(m_name)
                      .arg(row + 1)
                      .arg(c + 1)
                      .arg(kXlsxCellMaxChars));
    const QByteArray utf8 = text.toUtf8();
    const lxw_error e = worksheet_write_string(m_book->sheet, lxw_row_t(row), lxw_col_t(c),
                                               utf8.constData(), nullptr);
    if (e != LXW_NO_ERROR)
      return fail(QStringLiteral("写入文件 %1 失败：%2").arg(m_name, lxwText(e)));
  }
  return true;
}

bool XlsxTable::addRow(const QStringList &cells) {
  if (!m_book) return fail(QStringLiteral("文件 %1 没有打开").arg(m_name));
  if (!writeRow(m_rows + 1, cells)) {
    const QString error = m_error;
    discard();
    return fail(error);
  }
  ++m_rows;
  return true;
}

bool XlsxTable::close() {
  if (!m_book) return fail(QStringLiteral("文件 %1 没有打开").arg(m_name));
  lxw_workbook *wb = m_book->workbook;
  m_book->workbook = nullptr;
  const lxw_error e = workbook_close(wb);
  m_book.reset();
  if (e != LXW_NO_ERROR) {
    QFile::remove(m_temp);
    return fail(QStringLiteral("写入文件 %1 失败：%2").arg(m_name, lxwText(e)));
  }
  // rename(2) puts the whole file in the old one's place in one step.
  if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_name).constData()) !=
      0) {
    const QString cause = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(m_temp);
    return fail(QStringLiteral("无法写入文件 %1：%2").arg(m_name, cause));
  }
  m_temp.clear();
  return true;
}

void XlsxTable::discard() {
  m_book.reset();
  if (!m_temp.isEmpty()) QFile::remove(m_temp);
  m_temp.clear();
}

}  // namespace orvelt::exchange
