#pragma once
// The field-rule editor: the field rules of one MARC format at a time, a
// grid of fields and a grid of the current field's subfields. Saving
// rewrites the format's field-info file and reloads that format's rows of
// the field-info table, which every record window reads at its next action.

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include "platform/ui/keyedbars.h"
#include "platform/ui/ogrid.h"

class frmMarcFieldSet : public QWidget {
  Q_OBJECT
 public:
  explicit frmMarcFieldSet(QWidget *parent = nullptr);

  orvelt::ui::KeyedToolBar *tbToolBar;
  QLabel *lblType;
  QComboBox *cboType;
  orvelt::ui::OGrid *spdField;
  orvelt::ui::OGrid *spdSubField;
  orvelt::ui::ImageList imlIcons;

  // Field-grid columns; the 8th (hidden) holds the subfield rules in their
  // file form.
  enum FieldCol { FTag = 1, FName, FDesc, FInd1, FInd2, FMandatory, FRepeatable, FSubFields };
  enum SubCol { SCode = 1, SDesc, SMandatory, SRepeatable };

  void Form_Load();
  void subFillFormatCombo();
  void subFillFieldGrid(int intFormat);
  void subLoadFieldInfo(int intFormat);
  // 0, or -1 with the message shown and the grid and its unsaved state kept.
  int subSaveFieldInfo(int intFormat);
  void subNewGridRow(orvelt::ui::OGrid *grid);
  void subCopyGridRow(orvelt::ui::OGrid *grid);
  void subDeleteGridRow(orvelt::ui::OGrid *grid);

  void cboType_Click();
  void spdField_Click(int col, int row);
  void spdSubField_Click(int col, int row);
  void spdSubField_LostFocus();
  // False (after its message) when a subfield row lacks its code or its
  // description; the focus then stays in the subfield grid.
  bool spdSubField_Validate();
  void tbToolBar_ButtonClick(const QString &key);

  // The format shown (-1 none yet) and the current field's row (0 none).
  int shownFormat() const { return m_iFormat; }
  int currentField() const { return m_iCurField; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void setupGrid(orvelt::ui::OGrid *grid, const QStringList &heads, const QList<int> &widths,
                 const QList<int> &checkCols);
  void subSetChanged();
  void subSetCount(orvelt::ui::OGrid *grid);
  void subToggleCheck(orvelt::ui::OGrid *grid, int row, int col);
  void subCommitEdit(orvelt::ui::OGrid *grid);
  bool isCheckCol(const orvelt::ui::OGrid *grid, int col) const;
  void enable(const char *key, bool on);
  bool enabled(const char *key) const;
  void focusChanged(QWidget *old, QWidget *now);

  int m_iFormat = -1;
  int m_iCurField = 0;
  bool m_filling = false;
  // The subfield grid differs from the current field's stored rules.
  bool m_subDirty = false;
  // A field click that came with a refused leave of the subfield grid.
  bool m_refuseFieldClick = false;
  bool m_validating = false;
};
