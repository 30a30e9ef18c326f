/*
 * Writes rows of text into an xlsx workbook with libxlsxwriter and replaces the target file once
 * the workbook is complete. XlsxBook works on a temporary file beside the target: open() makes it,
 * addSheet() starts a sheet, addRow() fills the latest sheet downwards, and close() finishes the
 * file and renames it over the target. discard() drops the temporary file and leaves the target as
 * it was. XlsxTable wraps this for a single sheet whose first row is the titles. Failures return
 * false and leave their text in m_error.
 */
#include "exchange/core/xlsxtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <sys/stat.h>

#include <xlsxwriter.h>

namespace orvelt::exchange {

namespace {

// One hook serves every book in the process; an empty function switches it off.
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

// Returns an empty string for a usable name. The library may still refuse a name that passes,
// which addSheet() checks for.
QString strSheetNameFault(const QString &name) {
  if (name.isEmpty()) return QStringLiteral("工作表名称不能为空。");
  if (name.size() > 31) return QStringLiteral("工作表名称“%1”超过31个字符。").arg(name);
  for (QChar c : name)
    if (QStringLiteral(":\\/?*[]").contains(c))
      return QStringLiteral("工作表名称“%1”不能含有字符 %2。").arg(name, c);
  return {};
}

// Owns the library's workbook. The sheet and format pointers belong to that workbook and are dead
// once it is closed.
struct XlsxBook::Book {
  lxw_workbook *workbook = nullptr;
  lxw_worksheet *sheet = nullptr;
  lxw_worksheet *firstVisible = nullptr;
  bool firstHidden = false;
  // The number formats of typed cells, made when first used.
  std::map<QString, lxw_format *> formats;
  // Makes one format per code and reuses it, so a long column of dates does not add a format for
  // each cell.
  lxw_format *format(const QString &code) {
    auto it = formats.find(code);
    if (it != formats.end()) return it->second;
    lxw_format *f = workbook_add_format(workbook);
    if (f) format_set_num_format(f, code.toUtf8().constData());
    return formats.emplace(code, f).first->second;
  }
  ~Book() {
    // A workbook never closed still holds its files; closing it is the
    // only way the library lets them go (the caller removes the output).
    if (workbook) workbook_close(workbook);
  }
};

XlsxBook::XlsxBook(const QString &fileName) : m_name(fileName) {}

// After a successful close() m_book is null, so the finished file is left alone; an unfinished one
// is removed.
XlsxBook::~XlsxBook() {
  if (m_book) discard();
}

bool XlsxBook::isOpen() const {
  return m_book != nullptr;
}

bool XlsxBook::fail(const QString &what) {
  m_error = what;
  return false;
}

bool XlsxBook::open() {
  m_error.clear();
  m_sheets.clear();
  m_row = m_dataRow = 0;
  if (m_name.isEmpty()) return fail(QStringLiteral("没有文件名，无法写入文件。"));
  const QFileInfo target(m_name);
  if (target.isDir()) return fail(QStringLiteral("无法写入文件 %1：这是一个文件夹。").arg(m_name));
  // The name beside the target, made here so that a folder that takes no
  // files is found before any row is written.
  {
    // Standing in the target's own folder also keeps the final rename within one directory, since
    // rename cannot move a file across file systems.
    QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".XXXXXX"));
    // The empty file must outlive the probe: it holds the name until the library opens it by that
    // name.
    probe.setAutoRemove(false);
    if (!probe.open())
      return fail(QStringLiteral("无法写入文件 %1：%2").arg(m_name, probe.errorString()));
    m_temp = probe.fileName();
  }
  lxw_workbook_options options = {};
  // In this mode the library writes a row out once a later one begins, so cells must arrive in row
  // order, as addRow() delivers them.
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  const QByteArray temp = QFile::encodeName(m_temp);
  m_book = std::make_unique<Book>();
  m_book->workbook = workbook_new_opt(temp.constData(), &options);
  if (!m_book->workbook) {
    discard();
    return fail(QStringLiteral("无法写入文件 %1").arg(m_name));
  }
  return true;
}

bool XlsxBook::addSheet(const QString &name, bool hidden) {
  if (!m_book) return fail(QStringLiteral("文件 %1 没有打开").arg(m_name));
  const QString fault = strSheetNameFault(name);
  if (!fault.isEmpty()) return fail(fault);
  // Excel treats sheet names that differ only in case as the same name.
  for (const QString &s : m_sheets)
    if (s.compare(name, Qt::CaseInsensitive) == 0)
      return fail(QStringLiteral("工作表“%1”已经存在。").arg(name));
  const QByteArray utf8 = name.toUtf8();
  lxw_worksheet *sheet = workbook_add_worksheet(m_book->workbook, utf8.constData());
  if (!sheet) return fail(QStringLiteral("工作表名称“%1”不能使用。").arg(name));
  if (m_sheets.isEmpty()) m_book->firstHidden = hidden;
  if (hidden)
    worksheet_hide(sheet);
  else if (!m_book->firstVisible)
    m_book->firstVisible = sheet;
  m_book->sheet = sheet;
  m_sheets << name;
  // Row numbers start again on each sheet, while m_dataRow runs on through the whole book.
  m_row = 0;
  return true;
}

// col counts from 0. Unlike a failed addRow(), a failure here leaves the book open.
bool XlsxBook::hideColumn(int col) {
  if (!m_book || !m_book->sheet) return fail(QStringLiteral("文件 %1 没有打开").arg(m_name));
  if (col < 0 || col >= kXlsxMaxColumns)
    return fail(QStringLiteral("写入文件 %1 失败：超过工作表的最大列数").arg(m_name));
  lxw_row_col_options o = {};
  o.hidden = LXW_TRUE;
  const lxw_error e = worksheet_set_column_opt(m_book->sheet, lxw_col_t(col), lxw_col_t(col),
                                               LXW_DEF_COL_WIDTH, nullptr, &o);
  if (e != LXW_NO_ERROR) return fail(QStringLiteral("写入文件 %1 失败：%2").arg(m_name, lxwText(e)));
  return true;
}

bool XlsxBook::addRow(const QStringList &cells) {
  return addRow(cells, {});
}

namespace {

// The decimals a number's text shows, when they are more than its shortest
// form's: "30.60" 2, "30.6" and "30" 0.
int shownDecimals(const QString &text, double value) {
  const qsizetype dot = text.indexOf(u'.');
  if (dot < 0) return 0;
  for (qsizetype i = dot + 1; i < text.size(); ++i)
    if (!text[i].isDigit()) return 0;
  const int decimals = int(text.size() - dot - 1);
  const QString shortest = QString::number(value, 'f', QLocale::FloatingPointShortest);
  const qsizetype sdot = shortest.indexOf(u'.');
  const int least = sdot < 0 ? 0 : int(shortest.size() - sdot - 1);
  // "30.60" shows 2 decimals against 1 in the shortest form "30.6", so 2 is returned and the zero
  // stays visible. "30.6" has 1 against 1 and gives 0, meaning no special format is needed.
  return decimals > least && decimals <= 15 ? decimals : 0;
}

}  // namespace

// Cells beyond the end of types are text. Any failure discards the whole book, so later calls
// report that it is not open.
bool XlsxBook::addRow(const QStringList &cells, const std::vector<XlsxCellType> &types) {
  if (!m_book || !m_book->sheet) return fail(QStringLiteral("文件 %1 没有打开").arg(m_name));
  const auto failed = [&](const QString &why) {
    discard();
    return fail(why);
  };
  const qint64 row = m_row;
  if (row >= kXlsxMaxRows)
    return failed(QStringLiteral("写入文件 %1 失败：超过工作表的最大行数").arg(m_name));
  if (cells.size() > kXlsxMaxColumns)
    return failed(QStringLiteral("写入文件 %1 失败：超过工作表的最大列数").arg(m_name));
  // The first row of each sheet is exempt. The hook is given the number, from 1, of the data row
  // about to be written; true makes the row fail as a full disk would.
  if (row > 0 && rowFault() && rowFault()(m_dataRow + 1))
    return failed(QStringLiteral("写入文件 %1 失败：磁盘已满").arg(m_name));
  for (qsizetype c = 0; c < cells.size(); ++c) {
    const QString &text = cells[c];
    // An empty cell is not written, but its column still counts, so the cells after it keep their
    // places.
    if (text.isEmpty()) continue;
    if (text.size() > kXlsxCellMaxChars)
      return failed(QStringLiteral("写入文件 %1 失败：第%2行第%3列超过%4个字符")
                        .arg(m_name)
                        .arg(row + 1)
                        .arg(c + 1)
                        .arg(kXlsxCellMaxChars));
    const XlsxCellType type = size_t(c) < types.size() ? types[size_t(c)] : XlsxCellType::Text;
    const lxw_row_t r = lxw_row_t(row);
    const lxw_col_t col = lxw_col_t(c);
    bool ok = false;
    // ok stays false for text that is no number, which sends the cell to the string branch below.
    const double value = type == XlsxCellType::Text ? 0 : text.toDouble(&ok);
    lxw_error e;
    if (ok && std::isfinite(value) && type == XlsxCellType::Number) {
      const int decimals = shownDecimals(text, value);
      e = worksheet_write_number(
          m_book->sheet, r, col, value,
          decimals > 0 ? m_book->format(QStringLiteral("0.") + QString(decimals, u'0')) : nullptr);
    } else if (ok && type == XlsxCellType::Boolean && (value == 0 || value == 1)) {
      e = worksheet_write_boolean(m_book->sheet, r, col, value == 1, nullptr);
    } else if (ok && std::isfinite(value) && type == XlsxCellType::Date && value >= 0) {
      // The fraction of a date value is its time of day: 45000 shows as 2023-03-15, 45000.5 as
      // 2023-03-15 12:00:00.
      const bool time = value != std::trunc(value);
      e = worksheet_write_number(m_book->sheet, r, col, value,
                                 m_book->format(time ? QStringLiteral("yyyy-mm-dd hh:mm:ss")
                                                     : QStringLiteral("yyyy-mm-dd")));
    } else {
      // A typed cell whose value does not fit its type, such as a Boolean of 2, keeps its text
      // here. A text beginning with "=" is stored as a string, not as a formula.
      const QByteArray utf8 = text.toUtf8();
      e = worksheet_write_string(m_book->sheet, r, col, utf8.constData(), nullptr);
    }
    if (e != LXW_NO_ERROR)
      return failed(QStringLiteral("写入文件 %1 失败：%2").arg(m_name, lxwText(e)));
  }
  ++m_row;
  if (row > 0) ++m_dataRow;
  return true;
}

bool XlsxBook::close() {
  if (!m_book) return fail(QStringLiteral("文件 %1 没有打开").arg(m_name));
  // A workbook needs one sheet.
  if (m_sheets.isEmpty() && !addSheet(QStringLiteral("Sheet1"))) {
    const QString error = m_error;
    discard();
    return fail(error);
  }
  // A hidden sheet cannot be the one the workbook opens on.
  if (m_book->firstHidden && m_book->firstVisible) {
    worksheet_activate(m_book->firstVisible);
    worksheet_set_first_sheet(m_book->firstVisible);
  }
  lxw_workbook *wb = m_book->workbook;
  // workbook_close() frees the workbook even when it fails, so the pointer is cleared first to
  // keep ~Book() from closing it again.
  m_book->workbook = nullptr;
  const lxw_error e = workbook_close(wb);
  m_book.reset();
  if (e != LXW_NO_ERROR) {
    QFile::remove(m_temp);
    return fail(QStringLiteral("写入文件 %1 失败：%2").arg(m_name, lxwText(e)));
  }
  // The temporary name was made for the owner alone; the workbook gets the
  // permissions of any file the program writes (the PDFs): all the umask
  // leaves of read and write.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(QFile::encodeName(m_temp).constData(), 0666 & ~mask);
  // rename(2) puts the whole file in the old one's place in one step.
  if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_name).constData()) !=
      0) {
    // errno is read before the remove, which could overwrite it.
    const QString cause = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(m_temp);
    return fail(QStringLiteral("无法写入文件 %1：%2").arg(m_name, cause));
  }
  m_temp.clear();
  return true;
}

// The order matters: destroying the book closes the workbook, which writes the temporary file, so
// the removal has to follow. A second call does nothing.
void XlsxBook::discard() {
  m_book.reset();
  if (!m_temp.isEmpty()) QFile::remove(m_temp);
  m_temp.clear();
}

XlsxTable::XlsxTable(const QString &fileName, const QString &sheetName)
    : m_name(fileName), m_sheet(sheetName) {}

// A table never closed leaves no file behind, because destroying m_book discards the unfinished
// workbook.
XlsxTable::~XlsxTable() = default;

bool XlsxTable::isOpen() const {
  return m_book && m_book->isOpen();
}

bool XlsxTable::fail(const QString &what) {
  m_error = what;
  return false;
}

// The titles become the sheet's first row and are not counted in m_rows.
bool XlsxTable::open(const QStringList &titles) {
  m_error.clear();
  m_rows = 0;
  if (m_name.isEmpty()) return fail(QStringLiteral("没有文件名，无法写入文件。"));
  const QString fault = strSheetNameFault(m_sheet);
  if (!fault.isEmpty()) return fail(fault);
  m_book = std::make_unique<XlsxBook>(m_name);
  if (!m_book->open() || !m_book->addSheet(m_sheet) || !m_book->addRow(titles)) {
    // The text is taken before the reset destroys the book it comes from.
    const QString error = m_book->errorString();
    m_book.reset();
    return fail(error);
  }
  return true;
}

bool XlsxTable::addRow(const QStringList &cells) {
  if (!isOpen()) return fail(QStringLiteral("文件 %1 没有打开").arg(m_name));
  // The book has already discarded itself at this point, so isOpen() is false from here on.
  if (!m_book->addRow(cells)) return fail(m_book->errorString());
  ++m_rows;
  return true;
}

bool XlsxTable::close() {
  if (!m_book) return fail(QStringLiteral("文件 %1 没有打开").arg(m_name));
  // After a failed row m_book is still set but no longer open, so this close fails too and the
  // target stays untouched.
  const bool ok = m_book->close();
  if (!ok) fail(m_book->errorString());
  m_book.reset();
  return ok;
}

void XlsxTable::discard() {
  if (m_book) m_book->discard();
  m_book.reset();
}

}  // namespace orvelt::exchange
