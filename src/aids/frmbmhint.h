#pragma once
// frmBMHint ("编目提示框"): the small window that stays above the others
// and says what the field under the editor's cursor is: its name, whether
// it is mandatory and repeatable, its indicators and its subfields, from
// the field information loaded at start-up. Help opens the field's page of
// the format's documentation in the browser. A tool window without a close
// box or a task-bar button; it does not take the focus when shown. F1 and
// Close hide it, and so does Help once the page is opened.

#include <QString>
#include <QWidget>

class QLabel;
class QTreeWidget;

namespace orvelt::ui {
class KeyedToolBar;
}

class frmBMHint : public QWidget {
  Q_OBJECT
 public:
  explicit frmBMHint(QWidget *parent = nullptr);

  QLabel *lblFieldName = nullptr;
  orvelt::ui::KeyedToolBar *tbStandard = nullptr;
  QTreeWidget *lsvFieldInfo = nullptr;

  // Shows the field of the format (0 CNMARC, 1 USMARC, 2 and 3 their
  // authority formats). A tag the format has no row for leaves the lines as
  // they were; Help still goes to the new tag and format.
  void subShowHint(short iMarcType, const QString &strField);
  void tbStandard_ButtonClick(const QString &key);

  short helpFormat() const { return m_iMarcType; }
  QString helpField() const { return m_strField; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  short m_iMarcType = -1;
  QString m_strField;
};

namespace orvelt::aids {

// The program's one hint, made at its first showing; null before.
frmBMHint *fieldHintWindow();
// Whether it is shown.
bool blnFieldHintVisible();
// Shows it (without taking the focus) on the field of the format.
void subShowFieldHint(int iMarcType, const QString &strField);
void subHideFieldHint();

}  // namespace orvelt::aids
