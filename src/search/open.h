#pragma once
// What src/main.cpp installs into the shell's neighbours for the search
// dialogs, and what it installs into them.

#include "common/ui/recordwindowrequest.h"

#include <QString>

#include <functional>

class QWidget;

namespace orvelt::search {

// Shows the book-search dialog modally for the record kind (0 catalogue, 1
// store, 2 authority) as the commands of the main window and the record
// window open it: the store's dialog with its own caption, the catalogue's
// with the export when the data-export dialog exists. When it returns,
// g_varResultList holds what the opener reads: hits, no records (none
// found, or exported), or nothing at all (cancelled).
void subShowBookSearch(int kind, QWidget *parent);

// Shows the duplicate-check dialog modally over the proposed values in
// g_arrDupStrategyUse, as the record window's check opens it: the record
// left out of the hits ("" none), the catalogue (0) or the store (1), and
// the checked record's document type. Its hits open in a new record window.
// Without any strategy configured there is nothing to tick: a message says
// so and no dialog opens.
void subShowFindSame(const QString &marcNo, int libType, const QString &docType, QWidget *parent);

// 启动Z39.50: the common search's target dialog, modal; its choice opens
// the condition dialog on the immediate set or on a favourite.
void showCommonSearchSel(QWidget *parent);
// The common search's condition dialog on search set n (0 the immediate
// set, 1.. the favourites), modal, as the main window's favourite buttons
// and a record window's search-again open it. A record window it opened
// for a favourite keeps the favourite's name: its search-again (caller)
// finds the favourite by name, and says so when it was deleted.
void showCommonSearchBox(int setId, QWidget *caller = nullptr);

// The windows the search dialogs open. The record window lies above this
// folder, so main.cpp installs its opener; until then a message says the
// window is missing and nothing opens.
struct SearchWindowHooks {
  // A new record window on the request; null when none opened.
  std::function<QWidget *(const orvelt::ui::RecordWindowRequest &request)> openRecordWindow;
};
SearchWindowHooks &searchWindowHooks();
void resetSearchWindowHooks();

}  // namespace orvelt::search
