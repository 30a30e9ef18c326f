/*
 * Builds the table of functions through which a record window reaches its list loaders, remote
 * searches, printing and other windows. The single table is filled from the defaults on first use
 * and handed out by reference, so an owner installs a real service by assigning to its entry. Some
 * defaults forward to the window's own methods or to printing and search; others show a notice and
 * return the value for nothing done, or stay silent. Every entry gets a callable, because calling
 * an empty std::function throws.
 */
#include "recordwindow/recordwindowhooks.h"

#include <QMdiArea>

#include "common/messages.h"
#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "marc/marcrecord.h"
#include "printing/open.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/printmarclist.h"
#include "recordwindow/uploadmenu.h"
#include "search/open.h"

namespace orvelt::recordwindow {

void subServiceNotBuilt(const QString &caption) {
  intShowMsg(QStringLiteral("I") + caption + QString::fromUtf8("：此功能尚未完成。"));
}

namespace {

RecordWindowHooks defaults() {
  RecordWindowHooks h;
  static const char *const kLoaderNames[] = {"检索结果列表", "组合检索", "MARC文件",
                                             "父窗口记录",   "数据中心", "学位论文检索"};
  // Each mode first gets a notice that returns 0, which a window reads as a failed load. The name
  // array must keep one entry per loader, or this index runs past its end.
  for (int mode = 0; mode < int(h.loaders.size()); ++mode) {
    const QString name = QString::fromUtf8(kLoaderNames[mode]);
    // The name is captured by value because the lambda outlives the loop pass that made it.
    h.loaders[size_t(mode)] = [name](frmMarcBrowse &) {
      subServiceNotBuilt(name);
      return 0;
    };
  }
  // Modes 0 to 3 replace the notice set above; modes 4 and 5 keep it.
  h.loaders[0] = [](frmMarcBrowse &w) { return w.intLoadListFromResult(); };
  h.loaders[1] = [](frmMarcBrowse &w) { return w.intLoadListFromSearch(); };
  h.loaders[2] = [](frmMarcBrowse &w) { return w.intLoadListFromMarcFile(); };
  h.loaders[3] = [](frmMarcBrowse &w) { return w.intLoadListFromParent(); };
  // Shrinking the grid to one row drops the copy rows of a record shown earlier.
  h.showItemInfo = [](frmMarcBrowse &w, const QString &) {
    if (w.spdProject) w.spdProject->setRows(1);
  };
  h.holdingsClick = [](frmMarcBrowse &, int, int) {};
  h.holdingsKeyDown = [](frmMarcBrowse &, int, int) {
    subServiceNotBuilt(QString::fromUtf8("复本"));
  };
  h.callNoCheck = [](frmMarcBrowse &) {
    subServiceNotBuilt(QString::fromUtf8("复本索书号分配检查"));
  };
  h.holdingsToPrintQueue = [](frmMarcBrowse &) {
    subServiceNotBuilt(QString::fromUtf8("添加书标到序列"));
  };
  h.authorNumberValues = [](frmMarcBrowse &w) { return w.strGetAuthorNumber(); };
  h.classNumber = [](frmMarcBrowse &w) { return w.strGetClassNo(); };
  h.attachmentText = [](frmMarcBrowse &w) { return w.strGetAttachmentText(); };
  // Called for its effect on the duplicate-check values; the hook itself returns nothing.
  h.findSameValues = [](frmMarcBrowse &w) { w.strGetFindSameValue(); };
  h.chooseSubjects = [](frmMarcBrowse &, const QString &) { return QString(); };
  h.startZ3950Search = [](frmMarcBrowse &) {
    subServiceNotBuilt(QString::fromUtf8("Z39.50检索"));
    return false;
  };
  // Zero clients asked means a closing window has no one to wait for.
  h.closeZ3950Clients = [](frmMarcBrowse &) { return 0; };
  h.closeTimer = [](frmMarcBrowse &w) {
    if (w.tmrClose) w.tmrClose->stop();
  };
  h.dropZ3950Clients = [](frmMarcBrowse &) {};
  h.requestFullMarc = [](frmMarcBrowse &, int, int) {
    subServiceNotBuilt(QString::fromUtf8("下载完整MARC"));
    return false;
  };
  h.showCaptionStatus = [](frmMarcBrowse &w) {
    w.subShowCaptionCount();
    w.MARC_Edit_ShowSrc();
    // The status is added to the title as the two calls above leave it: title "A" with status "B"
    // becomes "A  B". An empty status adds no trailing blanks.
    if (!w.m_strStatusText.isEmpty())
      w.setWindowTitle(w.windowTitle() + QStringLiteral("  ") + w.m_strStatusText);
  };
  h.downloadDataCentreMarc = [](frmMarcBrowse &, int) {
    subServiceNotBuilt(QString::fromUtf8("数据中心记录下载"));
    return -1;
  };
  // Only the record and its type name are passed on; the composed card text of the request is not
  // used here.
  h.showCard = [](frmMarcBrowse &, const CardWindowRequest &r) {
    orvelt::printing::showRecordCards(r.record, r.m_strDocTypeName);
  };
  h.printShownCard = [](frmMarcBrowse &) { return orvelt::printing::printShownCards(); };
  h.printWorkList = [](frmMarcBrowse &, const WorkListRequest &) {
    subServiceNotBuilt(QString::fromUtf8("打印工作单"));
    return QString();
  };
  h.findSame = [](frmMarcBrowse &w, const FindSameRequest &r) {
    orvelt::search::subShowFindSame(r.m_MarcNo, r.m_MarcLibType, r.m_strDocType, &w);
  };
  h.bookSearch = [](frmMarcBrowse &w, int kind) { orvelt::search::subShowBookSearch(kind, &w); };
  h.commonSearch = [](frmMarcBrowse &, int) { subServiceNotBuilt(QString::fromUtf8("组合检索")); };
  h.showBookMark = [](frmMarcBrowse &, int) { subServiceNotBuilt(QString::fromUtf8("书标打印")); };
  h.showCover = [](frmMarcBrowse &, const QString &) {
    subServiceNotBuilt(QString::fromUtf8("封面"));
  };
  h.showAuthLink = [](frmMarcBrowse &, int, const QString &, const QString &) {
    subServiceNotBuilt(QString::fromUtf8("规范控制"));
  };
  h.showLinkedAuthorities = [](frmMarcBrowse &, const QStringList &) {
    subServiceNotBuilt(QString::fromUtf8("与此MARC记录联系的规范记录"));
  };
  h.showLinkedRecords = [](frmMarcBrowse &, const QStringList &) {
    subServiceNotBuilt(QString::fromUtf8("与此规范记录相联系的MARC记录"));
  };
  // Until authority control exists the offer only tells which records
  // carry the old heading; none is changed.
  h.offerHeadingChange = [](frmMarcBrowse &, const QString &, const QString &oldHeading,
                            const QString &newHeading,
                            const QVector<orvelt::authority::typAuthLinkRef> &,
                            const QStringList &lines) {
    // Both headings are shown without their field codes, and the linked records follow one to a
    // line.
    intShowMsg(QString::fromUtf8("I规范词已修改：") + strFieldTextNoCodes(oldHeading) +
               QString::fromUtf8(" → ") + strFieldTextNoCodes(newHeading) +
               QString::fromUtf8("\n与此规范记录相联系的MARC记录：\n") + lines.join(u'\n') +
               QString::fromUtf8("\n规范控制尚未完成，以上记录中的旧规范词没有替换。"));
  };
  h.z39Targets = [] { return QVector<typZ39Server>(); };
  // The parameter text holds a password: it is never shown.
  h.uploadCalis = [](frmMarcBrowse &, const QString &) {
    subServiceNotBuilt(QString::fromUtf8("上载书目中心MARC"));
  };
  h.linkedSearch = [](frmMarcBrowse &) {};
  h.z39AutoSearch = [](frmMarcBrowse &) {
    subServiceNotBuilt(QString::fromUtf8("Z39.50关联检索"));
  };
  h.printMarcList = [](frmMarcBrowse &w) { intPrintMarcList(w); };
  h.showAttachments = [](frmMarcBrowse &w) { w.subShowAttachments(); };
  h.choosePinyin = [](frmMarcBrowse &, const QString &sentence,
                      const QVector<orvelt::editor::PinyinOffer> &offers) {
    return orvelt::editor::pinyinPreselected(sentence, offers);
  };
  // Until the work spaces exist nothing is chosen, so nothing is added.
  h.chooseWorkSpace = [](frmMarcBrowse &) {
    subServiceNotBuilt(QString::fromUtf8("选择工作区"));
    // Leaves the same state as a cancelled chooser, so a choice from an earlier use cannot be
    // taken for a new one.
    g_blnDlgOK = false;
    g_strWsWorker.clear();
    g_strWsCataNo.clear();
  };
  h.convertUtf8File = [](const QString &, const QString &) {
    // The command is looked up by name on the top-level window, so its class need not be known
    // here. Without an area or such a method nothing happens; file and kind are not passed on.
    QMdiArea *area = orvelt::ui::mainWindowServices().mdiArea();
    QWidget *main = area ? area->window() : nullptr;
    if (main && main->metaObject()->indexOfMethod("mnuUTF8MarcTrans_Click()") >= 0)
      QMetaObject::invokeMethod(main, "mnuUTF8MarcTrans_Click");
  };
  return h;
}

}  // namespace

// Built on the first call rather than during static initialisation, so it does not depend on the
// order in which other globals are set up.
RecordWindowHooks &recordWindowHooks() {
  static RecordWindowHooks h = defaults();
  return h;
}

// Assigns into the same object, so references already taken stay valid, while every installed
// entry is lost, editor aids and derived windows included.
void resetRecordWindowHooks() {
  recordWindowHooks() = defaults();
}

}  // namespace orvelt::recordwindow
