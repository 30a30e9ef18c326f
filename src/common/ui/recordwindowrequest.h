#pragma once
// What an opener hands to a new record window: the window title, the load
// mode, the record kind and the inputs of that mode. The shell builds one
// and opens the window through its neighbours (it never includes the record
// window); the record window's opener writes the shared opener inputs of
// the mode from it, sets the window's public variables and shows it.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "common/dbresult.h"
#include "marc/marcrecord.h"

namespace orvelt::ui {

struct RecordWindowRequest {
  // g_strMarcWinTitle: the caption, and what the window tests to open the
  // editor at once ("【MARC】新编", "【MARC】套录", "【MARC】查重").
  QString title;
  // m_iLoadMode 0-5 and m_iMarcLibType (0 catalogue, 1 copy-cataloguing
  // store, 2 authority, 5 data centre).
  int loadMode = 0;
  int kind = 0;

  // Load mode 0: the record numbers in column 0 (g_varResultList). The
  // summary rows are the opener's g_arrHitList, loaded for the same numbers.
  typSelectResult resultList;
  // Load mode 1: the statements, the search set and the Z39.50 search.
  int commonSearchId = 0;
  QString mainSql;
  QString asordSql;
  QString searchAddr;
  QString searchAttr;
  QString searchAttrUnicode;
  QString z39Field;
  // Load mode 2: the MARC stream file, its kind code and encoding.
  QString marcFileName;
  QString marcFileKind;
  bool marcFileUnicode = false;
  int marcFileCharset = 0;  // g_intMarcFileCharset
  // Load mode 3: the record handed over (g_typMarcBuf), the window it comes
  // from (a record window) and its 0-based position there.
  typMarcRecord marcBuf;
  QPointer<QWidget> parent;
  int parentNo = 0;
  // Load mode 4: the data-centre reply. Load mode 5: the document type of
  // the records built from the thesis results.
  QString html;
  QString docType;

  // The copy to select in the holdings panel, and the window's role (0
  // ordinary, 1 the linked Z39.50 search window, 2 a MARC-file window).
  QString propNo;
  QString barCode;
  int formType = 0;
};

}  // namespace orvelt::ui
