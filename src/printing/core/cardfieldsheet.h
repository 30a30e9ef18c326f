#pragma once
// The sheets of the card field-parameter dialog without their widgets: one
// sheet per format and paragraph, one row per subfield entry. An empty
// section cell means the section of the row above, empty tag and repeat
// cells the field entry of the row above. Also the save checks and the
// writer of the ".inf" file, which walk the sheets.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

#include "printing/core/cardparams.h"

namespace orvelt::printing {

class CardFieldSheet : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { Section, Tag, Repeat, Code, FirstStart, SecondStart, LeadIn, Closing, Columns };
  // True for a cell drawn without its top border: the row continues the
  // section (first column) or the field entry (tag and repeat columns).
  static constexpr int BlankTopBorderRole = Qt::UserRole + 1;

  explicit CardFieldSheet(QObject *parent = nullptr);

  // One row per subfield entry; a field entry without any gets one row with
  // empty subfield cells, so it is kept. The font is carried through.
  void fill(const typCardParagraph &paragraph);
  void clear();

  int rows() const { return int(m_rows.size()); }
  QString cell(int row, int col) const;
  void setCell(int row, int col, const QString &text);
  bool blankTopBorder(int row, int col) const;

  // The row editing of the dialog at the active cell; true when the sheet
  // changed. Inserting in the tag column puts an empty field entry above
  // the active one; in the subfield column an empty subfield row above a
  // row that continues a field. Deleting in the tag column removes the
  // field entry, in the subfield column the subfield row; a section keeps
  // at least one field entry and a field entry at least one subfield row.
  bool insertAt(int row, int col);
  bool deleteAt(int row, int col);

  // The paragraph font as the file gave it; the dialog does not change it.
  QString fontName;
  QString fontSize;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Row {
    std::array<QString, Columns> cells;
    bool blankSection = false;  // top border of the section cell left out
    bool blankField = false;    // top borders of the tag and repeat cells left out
  };
  std::vector<Row> m_rows;
};

// Sheet index: format * 5 + paragraph (0 to 4).
constexpr int kCardFieldSheets = 10;
using CardFieldSheets = std::array<const CardFieldSheet *, kCardFieldSheets>;

// The tab captions of a sheet, e.g. "中文CN MARC" and "题名/出版".
QString strCardFieldFormatCaption(int format);
QString strCardFieldParagraphCaption(int format, int paragraph);

// Fills the ten sheets from a set (paragraphs a format lacks leave theirs
// empty).
void subCardFieldParamToSheets(const CardFieldParams &params,
                               const std::array<CardFieldSheet *, kCardFieldSheets> &sheets);

// Why the sheets cannot be saved, naming sheet and row, or "" when they can:
// a sheet without rows, a "|" in any cell, a tag that is not three
// characters or a repeat count that is not one digit.
QString strCheckCardFieldSheets(const CardFieldSheets &sheets);

// The file text: GBK, CR LF, the fixed paragraph-to-section lists.
QByteArray cardFieldParamFileBytes(const CardFieldSheets &sheets);

}  // namespace orvelt::printing
