#include "recordwindow/editor/derivedwindows.h"

#include "aids/frmautofield.h"

#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::recordwindow {

DerivedWindows defaultDerivedWindows() {
  DerivedWindows d;
  // The window keeps its own ticks between uses (a Cancel clears the
  // choices but not the ticks), so the choices given are not read.
  d.chooseAutoFields = [](frmMarcBrowse &w, int format, const QStringList &items,
                          const QVector<bool> &) -> std::optional<QVector<bool>> {
    return orvelt::aids::chooseAutoFields(&w, format, items);
  };
  d.choosePublisher = [](frmMarcBrowse &, const QVector<QStringList> &) {
    subServiceNotBuilt(QString::fromUtf8("请选择出版社"));
    return 0;
  };
  // Without the dialog the name goes in as built.
  d.authorHeading = [](frmMarcBrowse &w, int, const QString &tag, const QString &,
                       const QString &field, const QString &role, const QString &ind) {
    w.MARC_EDIT_AddField(tag, ind + field + role);
  };
  d.meshHeading = [](frmMarcBrowse &, int, const QString &, const QString &) {
    subServiceNotBuilt(QString::fromUtf8("MeSH主题词"));
    return QString();
  };
  d.subjectClass = [](frmMarcBrowse &, const QString &, int) {
    subServiceNotBuilt(QString::fromUtf8("606主题和690分类相互生成"));
    return QString();
  };
  d.attachmentWindow = [](frmMarcBrowse &, const QString &, const QString &) {
    subServiceNotBuilt(QString::fromUtf8("附件管理"));
  };
  d.z39Attributes = [] { return QVector<QStringList>(); };
  return d;
}

}  // namespace orvelt::recordwindow
