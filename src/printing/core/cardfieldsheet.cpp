/*
 * Keeps a paragraph's tree of sections, fields and subfields as flat rows, in which an empty
 * section, tag or repeat cell stands for the value above. fill flattens the tree, insertAt and
 * deleteAt edit rows while keeping group starts in place, and fieldEnd and sectionEnd find the
 * groups again for the writer. Ten sheets form a set, indexed by format and paragraph.
 * strCheckCardFieldSheets has to pass before cardFieldParamFileBytes is called, as the writer
 * joins cells without checking them.
 */
#include "printing/core/cardfieldsheet.h"

#include "platform/gbk.h"

namespace orvelt::printing {
namespace {

// UTF-8 bytes in the order of the Column enum; headerData indexes this by column.
const char *const kHeadings[CardFieldSheet::Columns] = {
    "章节", "字段", "重复次数", "子字段", "第一起始符", "第二起始符", "引导语", "结束语"};

const char *const kParagraphCaptions[2][5] = {
    {"题名/出版", "稽核/从编", "附注", "标准编号", "提要"},
    {"作者标目", "题名标目", "稽核/从编", "附注", "标准编号"}};

// The paragraph-to-section lists every written file carries.
struct SectionList {
  int count;
  const char *list;
};
// Indexed by format, then paragraph, like kParagraphCaptions. The count is written to the file
// apart from the list, so the two must agree: "5,6" goes with 2.
const SectionList kSectionLists[2][5] = {
    {{4, "1,2,3,4"}, {2, "5,6"}, {1, "7"}, {1, "8"}, {1, "9"}},
    {{1, "1"}, {4, "2,3,4,5"}, {2, "6,7"}, {1, "8"}, {1, "9"}}};

QString twoDigits(int n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The rows of a field entry: from its first row up to the next row with a
// tag, inside [first, end).
int fieldEnd(const CardFieldSheet &s, int first, int end) {
  // Starting one past first makes a group at least one row long, even when that row's own tag is
  // empty, so the writer's loops move on.
  int q = first + 1;
  while (q < end && s.cell(q, CardFieldSheet::Tag).isEmpty()) ++q;
  return q;
}

int sectionEnd(const CardFieldSheet &s, int first) {
  int q = first + 1;
  while (q < s.rows() && s.cell(q, CardFieldSheet::Section).isEmpty()) ++q;
  return q;
}

// Index 7 is format 1, paragraph 2: 西文US MARC“稽核/从编”.
QString sheetName(int index) {
  return strCardFieldFormatCaption(index / 5) + QStringLiteral("“") +
         strCardFieldParagraphCaption(index / 5, index % 5) + QStringLiteral("”");
}

}  // namespace

CardFieldSheet::CardFieldSheet(QObject *parent) : QAbstractTableModel(parent) {}

// A section holding field 200 with subfields a and b, then field 210, becomes three rows: section
// and 200 on the first, both blank on the second, 210 with a blank section on the third. A section
// without fields leaves no row.
void CardFieldSheet::fill(const typCardParagraph &paragraph) {
  beginResetModel();
  m_rows.clear();
  for (const typCardSection &section : paragraph.arrSection) {
    bool firstOfSection = true;
    for (const typCardField &field : section.arrField) {
      bool firstOfField = true;
      // A field entry without subfield entries keeps one row of its own.
      const std::vector<typCardSubfield> none(1);
      // Both choices are const lvalues, so the reference binds without copying; none must live
      // until the loop ends.
      const std::vector<typCardSubfield> &subs =
          field.arrSubfield.empty() ? none : field.arrSubfield;
      for (const typCardSubfield &sub : subs) {
        Row r;
        if (firstOfSection)
          r.cells[Section] = section.strSectionName;
        else
          r.blankSection = true;
        if (firstOfField) {
          r.cells[Tag] = field.strTag;
          r.cells[Repeat] = QString::number(field.intRepeat);
        } else {
          r.blankField = true;
        }
        r.cells[Code] = sub.strCode;
        r.cells[FirstStart] = sub.strFirstStart;
        r.cells[SecondStart] = sub.strSecondStart;
        r.cells[LeadIn] = sub.strLeadIn;
        r.cells[Closing] = sub.strClosing;
        m_rows.push_back(std::move(r));
        firstOfSection = firstOfField = false;
      }
    }
  }
  fontName = paragraph.strFontName;
  fontSize = QString::number(paragraph.intFontSize);
  endResetModel();
}

void CardFieldSheet::clear() {
  beginResetModel();
  m_rows.clear();
  fontName.clear();
  fontSize.clear();
  endResetModel();
}

QString CardFieldSheet::cell(int row, int col) const {
  if (row < 0 || row >= rows() || col < 0 || col >= Columns) return {};
  return m_rows[size_t(row)].cells[size_t(col)];
}

// Changes the text alone; the border flags are set by fill, insertAt and deleteAt.
void CardFieldSheet::setCell(int row, int col, const QString &text) {
  if (row < 0 || row >= rows() || col < 0 || col >= Columns) return;
  m_rows[size_t(row)].cells[size_t(col)] = text;
  emit dataChanged(index(row, col), index(row, col));
}

bool CardFieldSheet::blankTopBorder(int row, int col) const {
  if (row < 0 || row >= rows()) return false;
  if (col == Section) return m_rows[size_t(row)].blankSection;
  if (col == Tag || col == Repeat) return m_rows[size_t(row)].blankField;
  return false;
}

bool CardFieldSheet::insertAt(int row, int col) {
  if (row < 0 || row >= rows()) return false;
  Row fresh;
  if (col == Tag) {
    // Inserting above a continuation row would hand the rest of the field to the new entry.
    if (cell(row, Tag).isEmpty()) return false;
    Row &old = m_rows[size_t(row)];
    // The section name moves up to the new row, which now begins the section; the old row becomes
    // a continuation.
    if (!old.cells[Section].isEmpty()) {
      fresh.cells[Section] = old.cells[Section];
      old.cells[Section].clear();
    } else {
      fresh.blankSection = true;
    }
    old.blankSection = true;
    // Announced before the insertion, while the changed row still has this index.
    emit dataChanged(index(row, 0), index(row, Columns - 1));
  } else if (col == Code) {
    // Above a field's first row the new subfield would fall to the preceding field.
    if (!cell(row, Tag).isEmpty()) return false;
    fresh.blankSection = fresh.blankField = true;
  } else {
    return false;
  }
  beginInsertRows({}, row, row);
  m_rows.insert(m_rows.begin() + row, std::move(fresh));
  endInsertRows();
  return true;
}

bool CardFieldSheet::deleteAt(int row, int col) {
  if (row < 0 || row >= rows() || (col != Tag && col != Code) || cell(row, col).isEmpty())
    return false;
  // A row that starts its group goes only when the group has another member.
  const int left = col - 1;
  if (!cell(row, left).isEmpty()) {
    bool another = false;
    for (int q = row + 1; q < rows() && cell(q, left).isEmpty(); ++q)
      if (!cell(q, col).isEmpty()) {
        another = true;
        break;
      }
    if (!another) return false;
  }
  if (col == Tag) {
    // The field's subfield rows go together with its first row.
    const int end = fieldEnd(*this, row, rows());
    const QString name = cell(row, Section);
    beginRemoveRows({}, row, end - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + end);
    endRemoveRows();
    // After the erase this index holds the next field, which inherits the section name if the
    // removed one carried it.
    if (!name.isEmpty() && row < rows() && cell(row, Section).isEmpty()) {
      m_rows[size_t(row)].cells[Section] = name;
      m_rows[size_t(row)].blankSection = false;
      emit dataChanged(index(row, Section), index(row, Section));
    }
    return true;
  }
  // The next row takes over what the removed row began (section, field).
  if (row + 1 < rows()) {
    Row &cur = m_rows[size_t(row)];
    Row &next = m_rows[size_t(row) + 1];
    // Deleting the row 200, 1, a above a row blank, blank, b leaves 200, 1, b. Cells the next row
    // already fills are kept, as it begins a group itself.
    for (int c : {int(Section), int(Tag), int(Repeat)})
      if (next.cells[size_t(c)].isEmpty() && !cur.cells[size_t(c)].isEmpty())
        next.cells[size_t(c)] = cur.cells[size_t(c)];
    if (!next.cells[Section].isEmpty()) next.blankSection = false;
    if (!next.cells[Tag].isEmpty()) next.blankField = false;
  }
  beginRemoveRows({}, row, row);
  m_rows.erase(m_rows.begin() + row);
  endRemoveRows();
  if (row < rows()) emit dataChanged(index(row, 0), index(row, Columns - 1));
  return true;
}

int CardFieldSheet::rowCount(const QModelIndex &parent) const {
  // A table has no children, so a valid parent must report none.
  return parent.isValid() ? 0 : rows();
}

int CardFieldSheet::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : Columns;
}

QVariant CardFieldSheet::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return cell(index.row(), index.column());
  if (role == BlankTopBorderRole) return blankTopBorder(index.row(), index.column());
  return {};
}

bool CardFieldSheet::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  setCell(index.row(), index.column(), value.toString());
  return true;
}

Qt::ItemFlags CardFieldSheet::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant CardFieldSheet::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal)
    return section >= 0 && section < Columns ? QString::fromUtf8(kHeadings[section]) : QVariant();
  // Counts from 1, as the row numbers in the save messages do.
  return section + 1;
}

QString strCardFieldFormatCaption(int format) {
  // Any format other than 0 gets the second caption, whereas the paragraph caption is empty
  // outside its range.
  return format == 0 ? QStringLiteral("中文CN MARC") : QStringLiteral("西文US MARC");
}

QString strCardFieldParagraphCaption(int format, int paragraph) {
  if (format < 0 || format > 1 || paragraph < 0 || paragraph > 4) return {};
  return QString::fromUtf8(kParagraphCaptions[format][paragraph]);
}

void subCardFieldParamToSheets(const CardFieldParams &params,
                               const std::array<CardFieldSheet *, kCardFieldSheets> &sheets) {
  for (int f = 0; f < 2; ++f) {
    const std::vector<typCardParagraph> &paras = params.g_arrCardFieldParam[size_t(f)];
    for (int p = 0; p < 5; ++p) {
      CardFieldSheet *s = sheets[size_t(f * 5 + p)];
      if (size_t(p) < paras.size())
        s->fill(paras[size_t(p)]);
      else
        s->fill(typCardParagraph{});
    }
  }
}

// Stops at the first fault, going by sheet and then by row, and the message names that place.
QString strCheckCardFieldSheets(const CardFieldSheets &sheets) {
  for (int i = 0; i < kCardFieldSheets; ++i) {
    const CardFieldSheet &s = *sheets[size_t(i)];
    const QString name = sheetName(i);
    if (s.rows() == 0) return name + QStringLiteral("没有任何字段，不能保存。");
    for (int r = 0; r < s.rows(); ++r) {
      const QString at =
          name + QStringLiteral("第") + QString::number(r + 1) + QStringLiteral("行");
      // The bar ends each subfield cell in the file, so one inside a cell would shift the cells
      // after it.
      for (int c = 0; c < CardFieldSheet::Columns; ++c)
        if (s.cell(r, c).contains(u'|')) return at + QStringLiteral("含有字符“|”，不能保存。");
      // The first row of a section always begins a field entry.
      const bool fieldStart = !s.cell(r, CardFieldSheet::Tag).isEmpty() ||
                              !s.cell(r, CardFieldSheet::Section).isEmpty() || r == 0;
      if (!fieldStart) continue;
      // The writer puts tag and repeat side by side, as in 2001 for tag 200 and repeat count 1;
      // the fixed widths of three and one are what separates them.
      if (s.cell(r, CardFieldSheet::Tag).size() != 3)
        return at + QStringLiteral("的字段须为三个字符，不能保存。");
      const QString repeat = s.cell(r, CardFieldSheet::Repeat);
      if (repeat.size() != 1 || repeat[0] < u'0' || repeat[0] > u'9')
        return at + QStringLiteral("的重复次数须为一位数字（0-9），不能保存。");
    }
  }
  return {};
}

QByteArray cardFieldParamFileBytes(const CardFieldSheets &sheets) {
  QByteArray out;
  auto line = [&out](const QString &text) {
    out += gbk::encode(text);
    out += "\r\n";
  };
  line(QStringLiteral("<FieldParam>"));
  for (int f = 0; f < 2; ++f) {
    line(f == 0 ? QStringLiteral("[CNMARCParam]") : QStringLiteral("[USMARCParam]"));
    line(QStringLiteral("paragraph = 5"));
    for (int p = 0; p < 5; ++p) {
      const CardFieldSheet &s = *sheets[size_t(f * 5 + p)];
      int r = 0;
      while (r < s.rows()) {
        line(u'[' + s.cell(r, CardFieldSheet::Section) + u']');
        const int end = sectionEnd(s, r);
        // Numbering restarts in each section.
        int counter = 0;
        int q = r;
        while (q < end) {
          const int next = fieldEnd(s, q, end);
          // Tag 200, repeat 1 and a lone subfield code a give field01=2001{a|||||}: five cells,
          // each closed by a bar.
          QString value = QStringLiteral("field") + twoDigits(++counter) + u'=' +
                          s.cell(q, CardFieldSheet::Tag) + s.cell(q, CardFieldSheet::Repeat) + u'{';
          // A field entry whose rows hold no subfield is written without any.
          bool any = false;
          // Without this test an empty entry would be written with five bars instead of as {}.
          for (int k = q; k < next && !any; ++k)
            for (int c = CardFieldSheet::Code; c <= CardFieldSheet::Closing; ++c)
              if (!s.cell(k, c).isEmpty()) any = true;
          if (any)
            for (int k = q; k < next; ++k)
              for (int c = CardFieldSheet::Code; c <= CardFieldSheet::Closing; ++c)
                value += s.cell(k, c) + u'|';
          line(value + u'}');
          q = next;
        }
        // Written after the fields, once the counter holds their number.
        line(QStringLiteral("FieldNum=") + QString::number(counter));
        r = end;
      }
      line((f == 0 ? QStringLiteral("[cnparagraph") : QStringLiteral("[usparagraph")) +
           twoDigits(p + 1) + u']');
      line(QStringLiteral("font=") + s.fontName + u',' + s.fontSize);
      const SectionList &list = kSectionLists[f][p];
      line(QStringLiteral("SectionNum = ") + QString::number(list.count));
      line(QStringLiteral("section=") + QString::fromLatin1(list.list));
    }
  }
  return out;
}

}  // namespace orvelt::printing
