// The record window's side of the call numbers into the record: its
// record's call numbers read, the subject dialog through the hooks.

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "recordwindow/editor/callnofields.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

int frmMarcBrowse::intWriteCallNoToMarc() {
  if (m_iEditMode == 0) return -1;
  DbStatement st = DbStatement::sql(u"SELECT call_no,cls_id FROM call_no_lst WHERE marc_rec_no=");
  st.text(m_typCurMarc.strMarcNo).append(u" ORDER BY cls_id,call_no");
  typSelectResult numbers;
  g_intDbRet = LIB_DB_Select(st, numbers);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  if (numbers.lngRecordCount == 0) return -1;
  QVector<orvelt::editor::typRecordCallNo> list;
  list.reserve(numbers.lngRecordCount);
  for (int r = 0; r < numbers.lngRecordCount; ++r)
    list.append({numbers.text(0, r), numbers.text(1, r)});
  orvelt::editor::CallNoFieldSettings s = orvelt::editor::callNoFieldSettings();
  s.strServerDate = varGetSysValue(1).toString();
  QPointer<frmMarcBrowse> self(this);
  s.chooseSubjects = [self](const QString &classNumbers) {
    return self ? rw::recordWindowHooks().chooseSubjects(*self, classNumbers) : QString();
  };
  bool changed = false;
  const int result = orvelt::editor::intWriteCallNosToGrid(
      editGrid(), m_typCurMarc.strMarcType, m_typCurMarc.strMarcNo, list, s, &changed);
  if (!self) return -1;
  // The fields are edits like any other: the record asks to be saved.
  if (changed) {
    editGrid().subSetGridColors();
    subSetEditToolState(
        m_typCurMarc.strUseFlag == u"4" ? QStringLiteral("Audit") : QStringLiteral("Save"), true);
  }
  return result;
}

void frmMarcBrowse::MARC_EDIT_Select() {
  if (vsfBM) editGrid().subMarkGridRow(vsfBM->row());
}
