/*
 * Fills the table of functions that the editor's keys and commands call for work outside the
 * editor. Some entries go straight to the aids and the print queue, others look for a method by
 * name on the record window, and what cannot be served shows the not-built notice. Answers come
 * back as return values or through the shared globals g_strEditBuffer and g_strDlgResult.
 */
#include "recordwindow/editor/editoraids.h"

#include "aids/core/phrasestore.h"
#include "aids/frmbmhint.h"
#include "aids/frmchangemarcinfo.h"
#include "aids/frmgotofield.h"
#include "common/callbyname.h"
#include "common/windowglobals.h"
#include "platform/prompter.h"
#include "printing/core/printqueue.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::recordwindow {

namespace {

void notBuilt(const char *caption) {
  subServiceNotBuilt(QString::fromUtf8(caption));
}

}  // namespace

EditorAids defaultEditorAids() {
  EditorAids a;
  a.fieldHintVisible = [](frmMarcBrowse &) { return orvelt::aids::blnFieldHintVisible(); };
  a.showFieldHint = [](frmMarcBrowse &, int format, const QString &tag) {
    orvelt::aids::subShowFieldHint(format, tag);
  };
  a.hideFieldHint = [](frmMarcBrowse &) { orvelt::aids::subHideFieldHint(); };
  a.cnFixFieldInput = [](frmMarcBrowse &, int) {
    notBuilt("定长字段编辑");
    // An empty buffer is what Cancel leaves, so the caller takes no edited text from an editor
    // that did not open.
    g_strEditBuffer.clear();
  };
  a.usFixFieldInput = [](frmMarcBrowse &, int, int, const QString &) {
    notBuilt("定长字段编辑");
    g_strEditBuffer.clear();
  };
  a.phrase = [](int n) { return orvelt::aids::strPhraseText(n); };
  // F5 and F6 queue as the holdings panel and the main window's 添加到序列 do.
  a.holdingsToPrintQueue = [](frmMarcBrowse &w) {
    orvelt::recordwindow::recordWindowHooks().holdingsToPrintQueue(w);
  };
  a.addToCardQueue = [](frmMarcBrowse &, const QString &strMarcNo) {
    orvelt::printing::subQueueCard(strMarcNo);
  };
  a.addOneToWorkSpace = [](frmMarcBrowse &w) {
    // A false answer means the call by name was not made, and only then does the notice appear.
    if (!blnCallByName(w, "MARC_BROWSE_AddOneToWorkSpace", {0})) notBuilt("添加到工作区");
  };
  a.convertScript = [](frmMarcBrowse &w, const QString &text,
                       bool toTraditional) -> std::optional<QString> {
    QVariant out;
    if (blnCallByName(w, toTraditional ? "strSc2Tc" : "strTc2Sc", {text}, &out))
      return out.toString();
    notBuilt(toTraditional ? "简体->繁体" : "繁体->简体");
    // nullopt keeps "no conversion" apart from a conversion whose result is an empty text.
    return std::nullopt;
  };
  a.pinyin = [](frmMarcBrowse &w, const QString &text) -> std::optional<QString> {
    QVariant out;
    if (blnCallByName(w, "strPinyin", {text}, &out)) return out.toString();
    notBuilt("生成拼音");
    return std::nullopt;
  };
  a.autoFieldByTag = [](frmMarcBrowse &w, const QString &tag, int fieldIndex) {
    if (!blnCallByName(w, "subAutoFieldByTag", {tag, fieldIndex})) notBuilt("生成相应字段");
  };
  a.linkSubjectClass = [](frmMarcBrowse &w, const QString &tag) {
    // Tries the method with the tag alone, then with a second argument of 0, so either signature
    // serves; the notice comes only when both fail.
    if (!blnCallByName(w, "subLinkSubjectClass", {tag}) &&
        !blnCallByName(w, "subLinkSubjectClass", {tag, 0}))
      notBuilt("606主题和690分类相互生成");
  };
  a.meshHeading = [](frmMarcBrowse &w, const QString &tag) {
    if (!blnCallByName(w, "subMeshHeading", {tag})) notBuilt("MeSH主题词");
  };
  // The returned text is dropped because callers read g_strDlgResult.
  a.gotoFieldDialog = [](frmMarcBrowse &w) { strGotoField(&w); };
  a.changeMarcInfoDialog = [](frmMarcBrowse &w) { strChangeMarcInfo(&w); };
  return a;
}

}  // namespace orvelt::recordwindow
