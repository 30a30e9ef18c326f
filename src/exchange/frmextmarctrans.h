#pragma once
// The MARC import manager: the import batches of the acquisition pool,
// the records of one batch shown one at a time, a new import (the
// new-batch dialog, the file read into the record set, then 转入 with the
// type dialog, which stores the set as the batch), and whole batches
// deleted. A child window of the main window; one at a time
// (exchange/open.h).
//
// The reading and the storing are plain code (exchange/core/importreader.h,
// importstore.h). While the set is stored the window is disabled by the
// progress window, whose cancel stops before the next record. After a
// failure of the database the set stays pending, and 转入 goes on with
// the same batch where the failure stopped it.

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>

#include "exchange/core/importreader.h"
#include "exchange/core/importstore.h"
#include "marc/marcrecord.h"

namespace orvelt::ui {
class OGrid;
}

class frmExtMarcTrans : public QWidget {
  Q_OBJECT
 public:
  explicit frmExtMarcTrans(QWidget *parent = nullptr);
  ~frmExtMarcTrans() override;

  orvelt::ui::OGrid *spdBatch;
  QGroupBox *fraMarc;
  QPlainTextEdit *txtMarc;
  QLabel *lblCount;
  QLineEdit *txtIndex;
  QToolBar *tbStandard;
  QAction *btnFirst, *btnPrevious, *btnNext, *btnLast;
  QPushButton *cmdNew;
  QPushButton *cmdOk;
  QPushButton *cmdCancel;
  QPushButton *cmdDelete;
  QPushButton *cmdExit;

  enum class State { Idle, Pending, Storing };
  State state() const { return m_state; }

  // The reset: run when the window opens and after cancel, deletion and
  // import.
  void Form_Load();
  // 0 first, 1 previous, 2 next, 3 last, 4 the record numbered iIndex (1-based).
  void subShowExtInfo(int iCallMode, int iIndex = 0);
  // Reads g_strMarcFileName into the record set; the number of records.
  int intReadMarcFile();
  int recordCount() const;
  int currentIndex() const { return m_current; }

  void cmdNew_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdDelete_Click();
  void cmdExit_Click();
  void spdBatch_Click(int col, int row);
  void tbStandard_ButtonClick(const QString &key);
  void txtIndex_Enter();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void subSetCaptions();
  void subShowBatch(const QString &batch);
  bool subDeleteBatch(const QString &batch);
  void enterPending();
  void setNavigation(bool on);
  typMarcRecord recordAt(int i);
  QString recordText(const typMarcRecord &r) const;

  State m_state = State::Idle;
  // After a run that failed with its batch row stored: where 转入 of the
  // same set goes on.
  orvelt::exchange::ImportResume m_resume;
  // The record set: a file's records, or a stored batch's numbers with the
  // records loaded as they are shown.
  orvelt::exchange::ImportSet m_file;
  bool m_fromFile = false;
  QStringList m_numbers;
  QVector<typMarcRecord> m_loaded;
  QVector<bool> m_isLoaded;
  int m_current = 0;
};
