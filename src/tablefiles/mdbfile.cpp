/*
 * Reads the ordinary tables of an Access database through one mdbtools handle. load opens the file
 * and lists the wanted catalogue entries; readTable then copies one table, row by row, out of
 * buffers bound to its columns. m_names and m_entries run in parallel, an index into one being an
 * index into the other. The entries belong to the handle, so they hold only until the destructor
 * closes it.
 */
#include "tablefiles/mdbfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <mdbtools.h>

#include "tablefiles/codepage_p.h"

namespace orvelt::tablefiles {
namespace {

class MdbFile : public TableFile {
 public:
  ~MdbFile() override {
    if (m_mdb) mdb_close(m_mdb);
  }

  bool load(const QString &path, QString *why) {
    const QFileInfo info(path);
    // mdbtools reads the first page without checking that the file has
    // one.
    if (!info.isFile() || info.size() < 4096) {
      *why = path + QStringLiteral(": no Access database");
      return false;
    }
    // The older format keeps text in the machine's code page.
    setenv("MDB_JET3_CHARSET", "CP936", 0);
    // The character set is looked up while the file opens, so the variable has to be set before
    // this call; the 0 above keeps a value the environment already has.
    m_mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_mdb) {
      *why = path + QStringLiteral(": no Access database mdbtools can read");
      return false;
    }
    mdb_set_date_fmt(m_mdb, "%Y-%m-%d %H:%M:%S");
    // Has to agree with the buffers readTable binds, which are one byte larger than this.
    mdb_set_bind_size(m_mdb, size_t(kMdbValueBytes));
    if (!mdb_read_catalog(m_mdb, MDB_TABLE)) {
      *why = path + QStringLiteral(": the database's catalogue cannot be read (damaged or "
                                   "encrypted)");
      return false;
    }
    for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
      auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
      if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
      const QString name = QString::fromUtf8(entry->object_name);
      if (name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)) continue;
      m_names << name;
      m_entries.push_back(entry);
    }
    return true;
  }

  QStringList tableNames() const override { return m_names; }

  std::optional<Table> readTable(const QString &name, QString *why) override {
    const qsizetype at = m_names.indexOf(name);
    if (at < 0) {
      *why = name + QStringLiteral(": no such table");
      return std::nullopt;
    }
    // The definition is this method's to free, on the failure path below as well as at the end.
    MdbTableDef *table = mdb_read_table(m_entries[size_t(at)]);
    if (!table) {
      *why = name + QStringLiteral(": the table cannot be read");
      return std::nullopt;
    }
    if (!mdb_read_columns(table)) {
      mdb_free_tabledef(table);
      *why = name + QStringLiteral(": the table's columns cannot be read");
      return std::nullopt;
    }
    mdb_rewind_table(table);
    const int cols = int(table->num_cols);
    QStringList names;
    std::vector<int> types(static_cast<size_t>(cols));
    std::vector<std::vector<char>> buffers(size_t(cols), std::vector<char>(kMdbValueBytes + 1));
    std::vector<int> lengths(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) {
      auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
      names << QString::fromUtf8(col->name);
      types[size_t(c)] = col->col_type;
      // mdbtools counts columns from 1 and keeps these addresses for the fetches, so neither
      // vector may be resized before the last row is read.
      mdb_bind_column(table, c + 1, buffers[size_t(c)].data(), &lengths[size_t(c)]);
    }
    Table t(name, names);
    while (mdb_fetch_row(table)) {
      const int row = t.appendRow();
      for (int c = 0; c < cols; ++c) {
        const int type = types[size_t(c)];
        // The row was appended as Nulls, so skipping the cell leaves it Null.
        if (type == MDB_OLE || type == MDB_BINARY) continue;
        const int len = std::min(lengths[size_t(c)], kMdbValueBytes);
        const QString raw = QString::fromUtf8(buffers[size_t(c)].data(), len);
        // The threshold is 65,536 - 4 = 65,532 bytes. The text that did arrive is still stored,
        // with the mark set beside it.
        const bool cut = (type == MDB_TEXT || type == MDB_MEMO) && blnMdbValueMayBeCut(len);
        QString v;
        if (type == MDB_BOOL)
          v = raw == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
        else
          v = detail::trimmedOrNull(raw);
        // The suffix is nine characters, so "2024-01-31 00:00:00" becomes "2024-01-31".
        if (type == MDB_DATETIME && v.endsWith(QLatin1String(" 00:00:00"))) v.chop(9);
        if (!v.isNull()) t.setCell(row, c, std::move(v));
        if (cut)
          t.markBad(row, c,
                    QStringLiteral("文本超过%1字节，未能完整读取").arg(kMdbValueBytes - 4));
      }
    }
    mdb_free_tabledef(table);
    return t;
  }

 private:
  MdbHandle *m_mdb = nullptr;
  QStringList m_names;
  std::vector<MdbCatalogEntry *> m_entries;
};

}  // namespace

std::unique_ptr<TableFile> openMdb(const QString &path, QString *why) {
  auto file = std::make_unique<MdbFile>();
  // On failure the unique_ptr destroys the object, which also closes a handle already opened.
  if (!file->load(path, why)) return nullptr;
  return file;
}

}  // namespace orvelt::tablefiles
