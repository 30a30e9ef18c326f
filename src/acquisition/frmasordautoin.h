#pragma once
// The order-import window (征订数据转入): the vendor and one of its import
// formats, the format's rows, the vendor's order file opened by the file
// dialog or by a typed name, its rows previewed one at a time as the
// records they will become, and the import (the parameters dialog, then
// the run of acquisition/core/orderimport.h under the progress window).
// New, modify and delete of the vendor's formats reset the window.
//
// States: choosing (the format frame, the source controls enabled once a
// format's rows are loaded), source open (the preview, 确认转入 and
// 转入取消), running (the window locked and not to be closed), and stopped
// (a run that ended early: the file chooser takes the next file of the
// format, or a format action or 退出 ends it).

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "acquisition/core/importformat.h"
#include "acquisition/core/importsource.h"
#include "acquisition/core/orderimport.h"

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::acquisition {
// Opens the format editor modally: mode 0 a new format of the vendor, 1 the
// format of that name. The windows install frmNewDataType.
using FormatEditorOpener =
    std::function<void(QWidget *parent, const QString &publCode, const QString &dataType, int mode)>;
FormatEditorOpener &formatEditorOpener();
}  // namespace orvelt::acquisition

class frmAsordAutoIn : public QWidget {
  Q_OBJECT
 public:
  explicit frmAsordAutoIn(QWidget *parent = nullptr);
  ~frmAsordAutoIn() override;

  QGroupBox *fraSelete;
  QComboBox *cboPubl;
  QPushButton *cmdNewPubl;  // a new vendor, for a database that has none
  QComboBox *cboDataType;
  QPushButton *cmdPrevSel;
  QLineEdit *txtFileName;
  // A text file's first line names its columns (Schema.ini's ColNameHeader).
  QCheckBox *chkColNameHeader;
  QGroupBox *fraTransDetl;
  QLineEdit *txtExtDataType;
  QLabel *lblMarcType;
  orvelt::ui::OGrid *spdMarcTrans;
  QGroupBox *fraPrevAutoIn;
  QPlainTextEdit *txtMarc;
  QLineEdit *txtIndex;
  QPushButton *cmdFirst, *cmdPrev, *cmdNext, *cmdLast;
  QLabel *lblCount;
  QCheckBox *chkAsordno;
  QPushButton *cmdNew, *cmdDelete, *cmdModi;
  QPushButton *cmdOK, *cmdCancel, *cmdExit;
  QPushButton *cmdSetTransFormat;

  // The chosen format, the open source and the import parameters.
  orvelt::acquisition::ImportFormat m_format;
  orvelt::acquisition::ExtSource m_source;
  orvelt::acquisition::OrderImportParams m_params;

  int intInitForm();
  int intGetDataType(const QString &strPublCode);
  int intGetTransDetail(const QString &strPublCode, const QString &strDataType);
  // 0 first, 1 previous, 2 next, 3 last, 4 the row numbered iIndex (1-based).
  void subShowExtInfo(int iCallMode, int iIndex = 0);
  // The 1-based row previewed; 0 when none.
  int currentRow() const;

  void cmdPrevSel_Click();
  void txtFileName_Enter();
  void txtIndex_Enter();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdExit_Click();
  void cmdNewPubl_Click();
  void cmdNew_Click();
  void cmdModi_Click();
  void cmdDelete_Click();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Refused while a run reads the source: the run would read a window
  // that is gone.
  void closeEvent(QCloseEvent *event) override;

 private:
  QString vendorCode() const;
  // The vendor dialog; true when it made one, which is then selected.
  bool addVendor();
  void clearFormat();
  void sourceOpened();
  // The preview's failure: the source closed, the message, the window closed.
  void previewFailed(const QString &why);
  void closeWindow();
  bool colNameHeader() const;
  bool m_closing = false;
  bool m_running = false;
  QString m_lastTyped;
};
