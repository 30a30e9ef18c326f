#pragma once
// The windows of other topics that the derived fields and the values for
// neighbouring windows open: the rule window, the publisher chooser, the
// author, MeSH and subject windows of authority control and the attachment
// window, with the Z39.50 search attributes. Part of RecordWindowHooks
// (recordWindowHooks().derivedWindows). Each default does the least: a
// window that is not built says so and chooses nothing.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class frmMarcBrowse;

namespace orvelt::recordwindow {

struct DerivedWindows {
  // frmAutoField ("字段自动转换模板"), modal, multi-select: the rules of
  // format iMarcType as items ("source flag target") with their choice of
  // the last use; OK answers each item's choice, Cancel nullopt. The window
  // keeps its list: the choices given are those it answered last for the
  // same format.
  std::function<std::optional<QVector<bool>>(frmMarcBrowse &window, int iMarcType,
                                             const QStringList &items, const QVector<bool> &chosen)>
      chooseAutoFields;
  // frmPubSel ("请选择出版社"), modal: rows of press_name, press_address,
  // country_code and area_code; the 1-based row chosen by OK, 0 for Cancel.
  std::function<int(frmMarcBrowse &window, const QVector<QStringList> &rows)> choosePublisher;
  // frmAuthor ("规范控制"), modal, for a name found in the authority
  // index: the format, target tag, search form, the name's subfields, the
  // role ($4 and the word, or "") and the indicators the field gets when
  // added as built. It adds what the cataloguer confirms, or the field as
  // built, by MARC_EDIT_AddField and MARC_EDIT_AddAuth on the window.
  std::function<void(frmMarcBrowse &window, int iMarcType, const QString &txtField,
                     const QString &txtFieldContent, const QString &strField,
                     const QString &strAuthMethod, const QString &strInd)>
      authorHeading;
  // frmMesh ("MeSH主题词"), modal: mode 0 CNMARC, 1 otherwise, the caption
  // and the heading to change ("" to add); the heading and its subdivisions
  // joined by "|", "" when nothing was chosen.
  std::function<QString(frmMarcBrowse &window, int iMode, const QString &caption,
                        const QString &txtSubject)>
      meshHeading;
  // frmSubject, modal: mode 0 class number to subjects, 1 subject to class
  // numbers; the answers joined by "|", "" when cancelled.
  std::function<QString(frmMarcBrowse &window, const QString &strSrc, int iMode)> subjectClass;
  // frmAttachment, modal: the move batches joined by "|" and the record
  // number.
  std::function<void(frmMarcBrowse &window, const QString &strMoveBatch,
                     const QString &strMarcRecNo)>
      attachmentWindow;
  // The Z39.50 search attributes of BM_Z3950Attr.ini, each its three items
  // (the third an index-group code of the display items). Default: none,
  // until the remote sources install their loader.
  std::function<QVector<QStringList>()> z39Attributes;
};

DerivedWindows defaultDerivedWindows();

}  // namespace orvelt::recordwindow
