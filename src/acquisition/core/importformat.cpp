/*
 * Reads, checks and rewrites import formats in marc_transform and lays their rows out for the list
 * and editor grids. The row query returns its columns in the order of TransField, and both
 * ImportFormat and the grid builders pick cells by those indexes. A save goes from the row check
 * through the test for a used name to one transaction that deletes the old rows and inserts the
 * new ones. The queries merely return -1 on failure, while save and delete also report it.
 */
#include "acquisition/core/importformat.h"

#include <cmath>

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/u8.h"
#include "platform/gbk.h"

namespace orvelt::acquisition {

int intQueryDataTypes(const QString &publCode, typSelectResult &result) {
  DbStatement st = DbStatement::sql(u"SELECT DISTINCT data_type FROM marc_transform WHERE publ_code = ");
  st.text(publCode).append(u" AND peri_book_flag = '0' ORDER BY data_type");
  return LIB_DB_Select(st, result) < 0 ? -1 : 0;
}

int intQueryTransDetail(const QString &publCode, const QString &dataType,
                        typSelectResult &result) {
  // The column order must match TransField, and textFormatOf in importsource.cpp reads columns 0,
  // 2 and 3 by bare number. A column added in the middle would shift them all.
  DbStatement st = DbStatement::sql(
      u"SELECT field_code, field_name, field_len, delimited, tran_marc_seg, tran_marc_sub, "
      u"data_format, marc_type, trans_flag, rep_cond, rep_cont FROM marc_transform WHERE "
      u"publ_code = ");
  st.text(publCode).append(u" AND data_type = ").text(dataType).append(u" ORDER BY serial_no");
  return LIB_DB_Select(st, result) < 0 ? -1 : 0;
}

int intLoadImportFormat(const QString &publCode, const QString &dataType, ImportFormat &format) {
  // Built in a local and moved over at the end, so a failed query leaves the caller's format
  // untouched. A format without rows still returns 0, with the kind at -1 and an empty MARC type.
  ImportFormat f;
  if (intQueryTransDetail(publCode, dataType, f.m_varTransDetail) < 0) return -1;
  if (f.rowCount() > 0) {
    // Kind and MARC type belong to the whole format but are stored in each row; saveEditedFormat
    // writes the same values to all of them, so the first row is enough.
    f.m_intExtDataType = f.field(0, TfDataFormat).trimmed().toInt();
    f.m_strMarcType = f.field(0, TfMarcType).trimmed();
  }
  format = std::move(f);
  return 0;
}

QString strExtKindText(int kind) {
  switch (kind) {
    case 0: return u8("定长文本");
    case 1: return u8("非定长文本");
    case 2: return QStringLiteral("DBF/Access/Excel");
    default: return {};
  }
}

// The flag changes only the sixth title; the order of the columns is the same for both windows and
// must match the cells built in listGridRows.
QStringList listGridTitles(bool listWindow) {
  return {u8("外部字段名"), u8("字段说明"),   u8("定长长度"),
          u8("分格符"),     u8("是否转换"),
          listWindow ? u8("对应MARC数据段") : u8("对应MARC字段"),
          u8("子字段"),     u8("替换条件"),   u8("替换内容")};
}

namespace {

// A width shows only where one is stored: a NULL number reads as 0.
QString widthText(const typSelectResult &d, int row) {
  // Only fixed-width formats, kind "0", store a width; saveEditedFormat writes null for the
  // others.
  if (d.text(TfDataFormat, row).trimmed() != u"0") return {};
  return d.text(TfFieldLen, row);
}

}  // namespace

QVector<ListGridRow> listGridRows(const typSelectResult &d) {
  QVector<ListGridRow> rows;
  rows.reserve(d.lngRecordCount);
  for (int r = 0; r < d.lngRecordCount; ++r) {
    ListGridRow g;
    g.cells = {d.text(TfFieldCode, r), d.text(TfFieldName, r), widthText(d, r),
               d.text(TfDelimited, r), QString(), d.text(TfMarcSeg, r), d.text(TfMarcSub, r),
               d.text(TfRepCond, r), d.text(TfRepCont, r)};
    const QString flag = d.text(TfTransFlag, r).trimmed();
    // The stored flag runs opposite to the box: "0" means convert and ticks it, "1" unticks it.
    // Anything else gives -1.
    g.checked = flag == u"0" ? 1 : flag == u"1" ? 0 : -1;
    rows << g;
  }
  return rows;
}

// Unlike the list grid this one has no separator column, and its ninth column has no counterpart
// in EditorRow.
QStringList editorGridTitles() {
  return {u8("外部字段名"), u8("字段说明"), u8("定长长度"), u8("是否转化"), u8("对应MARC字段"),
          u8("子字段"),     u8("替换条件"), u8("替换内容"), u8("MARC字段辅助选择")};
}

QVector<EditorRow> editorRows(const typSelectResult &d) {
  QVector<EditorRow> rows;
  rows.reserve(d.lngRecordCount);
  for (int r = 0; r < d.lngRecordCount; ++r) {
    EditorRow e;
    e.fieldCode = d.text(TfFieldCode, r);
    e.fieldName = d.text(TfFieldName, r);
    e.fieldLen = widthText(d, r);
    // Anything but "1" counts as converted, so a row with an empty flag is ticked in the editor
    // although listGridRows gives it -1.
    e.convert = d.text(TfTransFlag, r).trimmed() != u"1";
    e.marcSeg = d.text(TfMarcSeg, r);
    e.marcSub = d.text(TfMarcSub, r);
    e.repCond = d.text(TfRepCond, r);
    e.repCont = d.text(TfRepCont, r);
    rows << e;
  }
  return rows;
}

// Both lists name the same items in the same order, so an index means the same item in either.
// Each entry has to end in a three-character tag and a one-character subfield, because
// strMappingTag and strMappingSub cut from the right.
const QStringList &defaultMappingList(bool usmarc) {
  static const QStringList cn = {
      u8("ISBN : 010a"),      u8("装订 : 010b"),     u8("价格 : 010d"),     u8("订购号 : 092b"),
      u8("订购数量 : 092x"),  u8("题名 : 200a"),     u8("副题名 : 200e"),   u8("并列题名 : 200d"),
      u8("分辑号 : 200h"),    u8("分辑名 : 200i"),   u8("丛编题名 : 225a"), u8("版本 : 205a"),
      u8("责任者 : 200f"),    u8("其它责任者 : 200g"), u8("出版地 : 210a"), u8("出版社 : 210c"),
      u8("出版年 : 210d"),    u8("页数 : 215a"),     u8("尺寸 : 215d"),     u8("附件 : 215e"),
      u8("一般附注 : 300a"),  u8("摘要附注 : 330a"), u8("中图分类号 : 690a")};
  static const QStringList us = {
      u8("ISBN : 020a"),      u8("装订 : 020q"),     u8("价格 : 020c"),     u8("订购号 : 092b"),
      u8("订购数量 : 092x"),  u8("题名 : 245a"),     u8("副题名 : 245b"),   u8("并列题名 : 246a"),
      u8("分辑号 : 245n"),    u8("分辑名 : 245p"),   u8("丛编题名 : 440a"), u8("版本 : 250a"),
      u8("责任者 : 245c"),    u8("其它责任者 : 700a"), u8("出版地 : 264a"), u8("出版社 : 264b"),
      u8("出版年 : 264c"),    u8("页数 : 300a"),     u8("尺寸 : 300c"),     u8("附件 : 300e"),
      u8("一般附注 : 500a"),  u8("摘要附注 : 520a"), u8("中图分类号 : 093a")};
  return usmarc ? us : cn;
}

// "ISBN : 010a" gives "010a" and then "010"; strMappingSub gives "a".
QString strMappingTag(const QString &entry) {
  return entry.right(4).left(3);
}
QString strMappingSub(const QString &entry) {
  return entry.right(1);
}

// Tests stop at the first fault of the first faulty row. A row that is not converted skips the two
// MARC tests, but its field code (table files) and width (fixed-width text) are still checked. The
// width is rounded down first, so "0.5" is refused just like "0" or a text that is no number.
QString strCheckEditedFormat(const EditedFormat &f, int *row) {
  for (int i = 0; i < f.rows.size(); ++i) {
    const EditorRow &r = f.rows[i];
    QString fault;
    if (f.kind == 2 && r.fieldCode.isEmpty())
      fault = u8("外部字段码不得为空!");
    else if (r.convert && r.marcSeg.size() != 3)
      fault = u8("MARC数据段必须为三位!");
    else if (r.convert && r.marcSub.trimmed().size() != 1)
      fault = u8("MARC数据子字段为一位!");
    else if (f.kind == 0 && (r.fieldLen.trimmed().isEmpty() ||
                             std::floor(r.fieldLen.trimmed().toDouble()) == 0))
      fault = QStringLiteral("ECF007");
    if (!fault.isEmpty()) {
      if (row) *row = i;
      return fault;
    }
  }
  if (row) *row = -1;
  return {};
}

// The custom character is returned as it was typed; for the other kinds the result is empty and
// the save stores null.
QString strStoredDelimiter(const EditedFormat &f) {
  if (f.kind != 1) return {};
  switch (f.delimiterOption) {
    case 0: return QStringLiteral("^");
    case 1: return QStringLiteral(",");
    default: return f.customDelimiter;
  }
}

namespace {

// -1 when the query failed, else whether the vendor has a format of that name.
int intFormatNameUsed(const QString &publCode, const QString &name) {
  DbStatement st = DbStatement::sql(u"SELECT count(*) FROM marc_transform WHERE publ_code = ");
  st.text(publCode).append(u" AND data_type = ").text(name);
  typSelectResult r;
  if (LIB_DB_Select(st, r) < 0) return -1;
  return r.value(0, 0).toInt() > 0 ? 1 : 0;
}

}  // namespace

FormatSaveResult saveEditedFormat(const EditedFormat &f) {
  FormatSaveResult res;
  if (f.publCode.trimmed().isEmpty()) {
    res.outcome = FormatSaveOutcome::Invalid;
    res.message = u8("E转换格式没有书商，不能保存：请先新增书商。");
    return res;
  }
  res.message = strCheckEditedFormat(f, &res.row);
  if (!res.message.isEmpty()) {
    res.outcome = FormatSaveOutcome::Invalid;
    return res;
  }
  // The test is skipped when the name is unchanged, since the format's own rows would be counted
  // as a duplicate.
  if (f.name != f.oldName) {
    const int used = intFormatNameUsed(f.publCode, f.name);
    if (used < 0) {
      LIB_ReportError();
      res.outcome = FormatSaveOutcome::Failed;
      return res;
    }
    if (used > 0) {
      res.outcome = FormatSaveOutcome::Duplicate;
      res.message = u8(kDuplicateFormatText);
      return res;
    }
  }
  // Reports and marks the result but does not roll back; once the transaction has begun, a failed
  // statement has to roll back before calling it.
  auto failed = [&res] {
    LIB_ReportError();
    res.outcome = FormatSaveOutcome::Failed;
    return res;
  };
  DbTransaction tx;
  if (!tx.begun()) return failed();
  // Deletes under the old name, not the new one, so a rename leaves no rows behind. A new format
  // has no old name and nothing to delete.
  if (!f.oldName.isEmpty()) {
    DbStatement del = DbStatement::call(QStringLiteral("delete02_marc_transform"));
    del.text(f.publCode).text(f.oldName);
    if (LIB_DB_Run(del) < 0) {
      tx.rollback();
      return failed();
    }
  }
  const QString delimiter = strStoredDelimiter(f);
  for (int i = 0; i < f.rows.size(); ++i) {
    const EditorRow &r = f.rows[i];
    DbStatement ins = DbStatement::call(QStringLiteral("insert_marc_transform"));
    // serial_no is a number, so that 100 comes after 99.
    ins.text(f.publCode).text(f.name).number(i + 1);
    // An empty field code can get here for text kinds only, as the check refuses it for table
    // files. The third row is then stored as "Default3".
    ins.text(r.fieldCode.isEmpty() ? QStringLiteral("Default%1").arg(i + 1) : r.fieldCode);
    ins.text(r.fieldName);
    if (f.kind == 0)
      ins.decimal(r.fieldLen.trimmed().toDouble());
    else
      ins.null();
    ins.text(r.marcSeg).text(r.marcSub).text(QString::number(f.kind)).text(QStringLiteral("0"));
    if (f.kind == 1)
      ins.text(delimiter);
    else
      ins.null();
    // Any MARC type other than "U" is stored as "C", and a ticked box is stored as "0", which
    // editorRows turns back into a tick.
    ins.text(f.marcType == u"U" ? QStringLiteral("U") : QStringLiteral("C"))
        .text(r.convert ? QStringLiteral("0") : QStringLiteral("1"))
        .text(r.repCond)
        .text(r.repCont);
    if (LIB_DB_Run(ins) < 0) {
      tx.rollback();
      return failed();
    }
  }
  if (tx.commit() < 0) return failed();
  return res;
}

// Reports its own failures, so the caller has only the return value to act on.
int intDeleteImportFormat(const QString &publCode, const QString &dataType) {
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  DbStatement del = DbStatement::call(QStringLiteral("delete02_marc_transform"));
  del.text(publCode).text(dataType);
  if (LIB_DB_Run(del) < 0) {
    LIB_ReportError();
    tx.rollback();
    return -1;
  }
  if (tx.commit() < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}

}  // namespace orvelt::acquisition
