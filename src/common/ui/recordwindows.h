#pragma once
// What the main window asks of the record windows and the searches that
// fill them: opening a window on records, the records left unsaved across
// sessions, the record clipboard, the book search and the common search.
// The record window's folder provides it; until then nothing opens.

#include <QString>

#include <memory>

#include "common/ui/recordwindowrequest.h"

class QWidget;
struct typMarcRecord;

namespace orvelt::ui {

class RecordWindows {
 public:
  virtual ~RecordWindows() = default;
  // Opens a record window on the request's records in the main window's
  // area; returns the window, or null when its load closed it.
  virtual QWidget *openRecordWindow(const orvelt::ui::RecordWindowRequest &request) = 0;
  // Unsaved records across sessions: a program run's session begun at its
  // login, the records earlier sessions left offered (the windows opened),
  // and the records of this one kept for the next start when it ends
  // without its questions (the number kept).
  virtual void beginRecoverySession() = 0;
  virtual int offerRecoveries(QWidget *mainWindow) = 0;
  virtual int keepRecoveries() = 0;
  // The record clipboard the record window's copy commands fill, and the
  // ISO 2709 text of the record last built for a new copy; null and "" while
  // no record window gives them.
  virtual typMarcRecord *marcClipboard() = 0;
  virtual QString marcIsoText() = 0;
  // The book-search dialog, modal, for the record kind (0 catalogue, 1
  // store, 2 authority): afterwards g_varResultList holds its hits (none
  // when cancelled) and g_arrHitList their summary rows.
  virtual void showBookSearch(int kind, QWidget *parent) = 0;
  // The common search: the target dialog (启动Z39.50), and the condition
  // dialog on a saved set (CommonSearch1-3), both modal.
  virtual void showCommonSearchSel(QWidget *parent) = 0;
  virtual void showCommonSearchBox(int setId) = 0;
  // Whether the copies table has the OPAC flag column.
  virtual bool hasOpacFlagColumn() = 0;
};

// No record window: nothing opens, the search finds nothing.
class NoRecordWindows : public RecordWindows {
 public:
  QWidget *openRecordWindow(const orvelt::ui::RecordWindowRequest &) override { return nullptr; }
  void beginRecoverySession() override {}
  int offerRecoveries(QWidget *) override { return 0; }
  int keepRecoveries() override { return 0; }
  typMarcRecord *marcClipboard() override { return nullptr; }
  QString marcIsoText() override { return {}; }
  void showBookSearch(int kind, QWidget *parent) override;
  void showCommonSearchSel(QWidget *) override {}
  void showCommonSearchBox(int) override {}
  bool hasOpacFlagColumn() override { return false; }
};

RecordWindows &recordWindows();
void setRecordWindows(std::unique_ptr<RecordWindows> provider);

}  // namespace orvelt::ui
