#pragma once
// What the main window and start-up ask of the business windows: the class
// serials, the work space, the batches and location orders, the attachments,
// the exchange of MARC files, the acquisition pool, the subject table and the
// statistics. The attachments folder, which may use all of them, provides it.

#include <QString>

#include <memory>

class QWidget;

namespace orvelt::ui {

class BusinessWindows {
 public:
  virtual ~BusinessWindows() = default;
  // The acquisition base data, loaded at start-up; 0 or -1.
  virtual int loadAcqBaseData() = 0;
  // Opens the class-serial manager (or brings the open one forward).
  virtual void openClassManager() = 0;
  // Opens the work-space window (or brings the open one forward).
  virtual void openWorkSpace() = 0;
  // Opens the worker's location order of a business (or brings the open
  // one forward, unchanged).
  virtual void openLocationSortWkr(int operType) = 0;
  // Opens a child window the main window knows only by its object name,
  // with its caption, when none of that name is open (the batches' windows
  // and the class-serial import).
  virtual void openChildWindow(const QString &window, const QString &caption) = 0;
  // Opens the attachment query window (or brings the open one forward).
  virtual void openAttachmentList() = 0;
  // Opens the UTF-8 MARC file conversion window, the MARC import manager of
  // the acquisition pool and the bibliographic data export (or brings the
  // open one forward).
  virtual void openUtf8MarcTrans() = 0;
  virtual void openExtMarcTrans() = 0;
  virtual void openMarcOut() = 0;
  // Opens the order-import window of the acquisition pool and the
  // acceptance window of vendors' MARC files (or brings the open one
  // forward).
  virtual void openAsordAutoIn() = 0;
  virtual void openCheckAuto() = 0;
  // Opens the subject table's window (or brings the open one forward).
  virtual void openSubjectManager() = 0;
  // The workload statistics for the job types of a pattern, and the one
  // operation-log search and statistics window with its head, each
  // modeless beside the owner (an open one brought forward).
  virtual void openStatJob(QWidget *owner, const QString &jobHead) = 0;
  virtual void openLogSearch(QWidget *owner, const QString &logHead) = 0;
  virtual void openLogStat(QWidget *owner, const QString &logHead) = 0;
  // The one accession detail report, a child window (an open one brought
  // forward).
  virtual void openMarcInDate() = 0;
};

// No business windows: nothing opens, no base data to load.
class NoBusinessWindows : public BusinessWindows {
 public:
  int loadAcqBaseData() override { return 0; }
  void openClassManager() override {}
  void openWorkSpace() override {}
  void openLocationSortWkr(int) override {}
  void openChildWindow(const QString &, const QString &) override {}
  void openAttachmentList() override {}
  void openUtf8MarcTrans() override {}
  void openExtMarcTrans() override {}
  void openMarcOut() override {}
  void openAsordAutoIn() override {}
  void openCheckAuto() override {}
  void openSubjectManager() override {}
  void openStatJob(QWidget *, const QString &) override {}
  void openLogSearch(QWidget *, const QString &) override {}
  void openLogStat(QWidget *, const QString &) override {}
  void openMarcInDate() override {}
};

BusinessWindows &businessWindows();
void setBusinessWindows(std::unique_ptr<BusinessWindows> provider);

}  // namespace orvelt::ui
