/*
 * Turns the record shown in one window into a search and shows its hits in a second, linked
 * window. The conditions dialog supplies the flags and the search set, linkedSearchOf builds two
 * local statements and one postfix query from the record, and subLinkedSearch passes them on with
 * the targets of the set. The current pair of windows is kept in g_frmZ39LinkWindow and
 * g_frmZ39LinkOwner. The record window reaches all this through hooks, so installLinkedSearch has
 * to run before the first search.
 */
#include "remote/linkedsearch.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/db.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/recordwindowrequest.h"
#include "common/windowglobals.h"
#include "marc/marcidxparam.h"
#include "platform/ui/twips.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/open.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"
#include "remote/core/z39config.h"
#include "remote/core/z39query.h"
#include "remote/frmz39autocond.h"
#include "remote/open.h"
#include "search/core/findsamequery.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::remote {

namespace {

constexpr int kLinkedConditions = 5;

// A "0" switches a condition off; anything else, or nothing, leaves it on.
bool flagOn(const QString &flags, int position) {
  return position >= flags.size() || flags.at(position) != u'0';
}

QString fieldsOfGroup(int format, const QString &group) {
  // The clamp keeps an unexpected format inside the four tables: 7 reads table 3 and -1 reads
  // table 0. A group the table lacks gives an empty field list.
  const QVector<typIdxGroup> &rows = g_arrIdxGroup[size_t(std::clamp(format, 0, 3))];
  for (const typIdxGroup &g : rows)
    if (g.strGrp == group) return g.strFields;
  return QString();
}

}  // namespace

bool LinkedSearch::blnAnyValue() const {
  for (const QString &v : values)
    if (!v.isEmpty()) return true;
  return false;
}

LinkedSearch linkedSearchOf(frmMarcBrowse &owner) {
  LinkedSearch out;
  typMarcRecord r = owner.m_typCurMarc;
  owner.intGridToRecord(r, 1);
  const int format = intMarcFormat(r);
  const QString &flags = owner.m_strZ39Field;
  const int n = std::min<int>(kLinkedConditions, int(g_typZ39Attr.size()));
  // Sized for every attribute although at most five are filled, so later entries stay empty. This
  // shared list is rewritten even when the search then finds no value and stops.
  g_arrSearchCondValue = QStringList(g_typZ39Attr.size());
  search::FindSameConditions main, store;
  main.kind = search::kKindCatalogue;
  store.kind = search::kKindStore;
  QVector<z39::Z39QueryRow> rows;
  for (int i = 0; i < n; ++i) {
    const typZ39Attr &a = g_typZ39Attr[i];
    QString v;
    if (flagOn(flags, i)) {
      v = strGetFirstValue(r, fieldsOfGroup(format, a.strIdxGrp));
      // In this format and group the value ends before the first half-width bracket: "Smith (ed.)"
      // becomes "Smith " here and "Smith" after the trim.
      if (format == 1 && a.strIdxGrp == u"05"_s) v = v.section(u'(', 0, 0);
      v = v.trimmed();
    }
    g_arrSearchCondValue[i] = v;
    out.values << v;
    // A blank value still adds its row, marked as not taking part, so row i belongs to attribute i
    // in all three lists.
    const search::FindSameRow row{a.strIdxGrp, !v.isEmpty(), v};
    main.rows << row;
    store.rows << row;
    rows << z39::Z39QueryRow{v, a.strUseAttr, 0, a.strAttrName};
  }
  // Only a record of this kind can set the two options below. With flags "111110" sameDoc is off,
  // while marcNo is filled because position 6 lies past the end and counts as on.
  const bool ownCatalogueRecord = r.intKind == MarcKindBiblio;
  // Flags 6 and 7 are on when the stored text is too short to hold them.
  main.sameDoc = ownCatalogueRecord && flagOn(flags, 5);
  main.docType = r.strDocType;
  if (ownCatalogueRecord && flagOn(flags, 6)) main.marcNo = r.strMarcNo;
  const search::SqlLiteralStyle style = search::SqlLiteralStyle::current();
  out.mainSql = search::strFindSameStatement(main, style);
  out.asordSql = search::strFindSameStatement(store, style);
  const z39::Z39Query q = z39::buildZ39Query(rows, g_blnUnicodeDb);
  out.query = q.strQuery;
  out.queryUnicode = q.strQueryUnicode;
  return out;
}

void subLinkedSearch(frmMarcBrowse &owner) {
  const LinkedSearch s = linkedSearchOf(owner);
  if (!s.blnAnyValue()) return;
  const int id = owner.m_CommonSearchID;
  // An id outside the list, such as -1, gives a default-constructed set instead of a read out of
  // bounds.
  const typSearchSet set =
      id >= 0 && id < g_typSearchSet.size() ? g_typSearchSet[id] : typSearchSet{};
  QString addr;
  for (const typZ39SetTarget &t : set.arrZ39Target) addr += t.strTargetAddr;
  const QString mainSql = set.blnMainLib ? s.mainSql : QString();
  const QString asordSql = set.blnAsordLib ? s.asordSql : QString();
  g_strMarcWinTitle = u"Z39.50关联检索"_s;
  g_frmZ39LinkOwner = &owner;

  // The linked window is reused unless the search starts from that very window; then another one
  // opens and takes over as the linked window, and the owner's own list stays.
  if (QPointer<frmMarcBrowse> linked = g_frmZ39LinkWindow; linked && linked != &owner) {
    linked->m_strMainSQL = mainSql;
    linked->m_strAsordSQL = asordSql;
    linked->m_strSearchAddr = addr;
    linked->m_strSearchAttr = s.query;
    linked->m_strSearchAttrUnicode = s.queryUnicode;
    linked->m_CommonSearchID = id;
    linked->m_iLoadMode = 1;
    linked->m_iFormType = 1;
    // The old Z39.50 work is closed before InitForm starts the new search from the fields set
    // above. The window may be gone after this call, hence the second test of the pointer.
    linked->subCloseZ39();
    if (linked) linked->InitForm();
    return;
  }

  ui::RecordWindowRequest r;
  r.title = g_strMarcWinTitle;
  r.loadMode = 1;
  r.formType = 1;
  r.commonSearchId = id;
  r.mainSql = mainSql;
  r.asordSql = asordSql;
  r.searchAddr = addr;
  r.searchAttr = s.query;
  r.searchAttrUnicode = s.queryUnicode;
  QPointer<frmMarcBrowse> self(&owner);
  QPointer<frmMarcBrowse> linked = qobject_cast<frmMarcBrowse *>(recordwindow::openRecordWindow(r));
  if (!linked || !self) return;
  g_frmZ39LinkWindow = linked;
  g_frmZ39LinkOwner = &owner;
  // Only a newly opened window is tiled; a reused one returned earlier and keeps the place the
  // user gave it.
  frmZ39AutoCond *cond = z39AutoCond();
  if (!cond || !cond->chkWindow->isChecked()) return;
  auto *ownerSub = qobject_cast<QMdiSubWindow *>(owner.parentWidget());
  auto *linkedSub = qobject_cast<QMdiSubWindow *>(linked->parentWidget());
  QMdiArea *area = ownerSub ? ownerSub->mdiArea() : nullptr;
  if (!ownerSub || !linkedSub || !area) return;
  const QSize inner = area->viewport()->size();
  const int width = inner.width() / 2 + ui::twipsToPixels(120);
  ownerSub->showNormal();
  linkedSub->showNormal();
  ownerSub->setGeometry(0, 0, width, inner.height());
  linkedSub->setGeometry(width, 0, width, inner.height());
}

void z39AutoSearch(frmMarcBrowse &owner) {
  frmZ39AutoCond *cond = z39AutoCond();
  if (!cond) return;
  QPointer<frmMarcBrowse> self(&owner);
  // Runs the dialog's OK without showing it, which leaves its outcome in g_blnDlgOK and
  // g_strDlgResult. Both must be read before another dialog overwrites them.
  cond->cmdSearch_Click();
  if (!self) return;
  if (g_blnDlgOK) {
    owner.m_strZ39Field = g_strDlgResult;
    subLinkedSearch(owner);
    return;
  }
  showZ39AutoCond();
}

void installLinkedSearch() {
  recordwindow::RecordWindowHooks &h = recordwindow::recordWindowHooks();
  h.linkedSearch = [](frmMarcBrowse &w) { subLinkedSearch(w); };
  h.z39AutoSearch = [](frmMarcBrowse &w) { z39AutoSearch(w); };
}

}  // namespace orvelt::remote
