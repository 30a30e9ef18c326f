#pragma once
// The conversion window: a UTF-8 MARC file from another system appended to
// a UTF-16 MARC stream file that the record window opens, every count made
// again (exchange/core/utf8conversion.h). A child window of the main
// window, fixed in size; one at a time (exchange/open.h).
//
// While a conversion runs, 转换 and 取消 are disabled, the wait pointer
// shows and events run every 25 ms. Closing the window then asks whether to
// stop; a stop writes nothing of that run. A run that cannot write is cut
// back and reported with the file and the record. A run with records
// skipped, cut or short pieces ends with a message that lists them.
// Offered a file by the record window, the window opens the converted file
// in a record window when the run is done.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class frmUTF8MarcTrans : public QWidget {
  Q_OBJECT
 public:
  explicit frmUTF8MarcTrans(QWidget *parent = nullptr);

  QLabel *lblUTF8FileName;
  QLineEdit *txtUTF8FileName;
  QPushButton *cmdUTF8FileOpen;
  QLabel *lblUTF16FileName;
  QLineEdit *txtUTF16FileName;
  QPushButton *cmdUTF16FileOpen;
  QPushButton *cmdSave;
  QPushButton *cmdCancel;
  QLabel *lblInfo;

  void Form_Load();
  void cmdUTF8FileOpen_Click();
  void cmdUTF16FileOpen_Click();
  void cmdSave_Click();
  void cmdCancel_Click();

  bool isConverting() const { return m_running; }

  // A file the record window would not read as GBK: the file to convert,
  // a new file beside it to write ("name-UTF16.ext", numbered when taken),
  // and the kind the converted file opens as in a record window when its
  // conversion is done.
  void offerFile(const QString &input, const QString &kind);

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void convert(const QString &input, const QString &output);
  // The status line, shown at once.
  void setInfo(const QString &text);

  bool m_loaded = false;
  bool m_running = false;
  bool m_stop = false;        // a close asked to stop the run
  bool m_closeAfter = false;  // and to close when it has stopped
  QString m_openKind;         // the kind the converted file opens as ("" none)
  bool m_converted = false;   // the last run wrote its records
};
