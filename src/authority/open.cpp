/*
 * Connects the record window to the authority dialogs by filling its hooks with functions. Each
 * one builds its dialog on the stack, copies the request into it and runs it modally, so the
 * dialog lives only for that call. The subject and MeSH choosers also hand back text, read from
 * the dialog after exec returns and before it is destroyed.
 */
#include "authority/open.h"

#include "authority/frmauthor.h"
#include "authority/frmbmauthlink.h"
#include "authority/frmbmauthshow.h"
#include "authority/frmbmauthusemarc.h"
#include "authority/frmmesh.h"
#include "authority/frmsubject.h"
#include "common/ui/formhelpers.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::authority {

namespace {

// frmSubject on the record window, modal; "" when its look-up failed.
QString strChooseSubjects(frmMarcBrowse &window, const QString &src, int mode) {
  // Source and mode are set before Form_Load, and the dialog runs only if loading succeeds. Any
  // mode other than 0 becomes 1, so 2 opens as 1.
  frmSubject d(&window);
  d.m_strSrc = src;
  d.m_iMode = short(mode == 0 ? 0 : 1);
  if (!d.Form_Load()) return {};
  d.exec();
  return d.m_strResult;
}

}  // namespace

void installAuthorityWindows() {
  auto &h = recordwindow::recordWindowHooks();
  // The functions set here capture nothing, so they can be called long after this one has
  // returned.
  h.showAuthLink = [](frmMarcBrowse &window, int format, const QString &field,
                      const QString &content) {
    frmBMAuthLink d(&window, &window);
    // Only format 1 is passed on as 1; any other value becomes 0.
    d.m_iMarcType = short(format == 1 ? 1 : 0);
    d.subFillTargets();
    // Keeps the first three characters, so "6060" is shown as "606".
    d.txtField->setText(field.left(3));
    d.txtFieldContent->setText(content);
    subCenterForm(&d);
    d.exec();
  };
  h.showLinkedAuthorities = [](frmMarcBrowse &window, const QStringList &numbers) {
    // With no numbers there is nothing to show, so no empty dialog opens.
    if (numbers.isEmpty()) return;
    frmBMAuthShow d(&window);
    for (const QString &n : numbers) d.ShowOneAu(n);
    subCenterForm(&d);
    d.exec();
  };
  h.showLinkedRecords = [](frmMarcBrowse &window, const QStringList &numbers) {
    if (numbers.isEmpty()) return;
    frmBMAuthShowMarc d(&window);
    for (const QString &n : numbers) d.ShowOneMarc(n);
    subCenterForm(&d);
    d.exec();
  };
  h.offerHeadingChange = [](frmMarcBrowse &window, const QString &, const QString &oldHeading,
                            const QString &newHeading, const QVector<typAuthLinkRef> &links,
                            const QStringList &lines) {
    if (links.isEmpty()) return;
    frmBMAuthUseMarc d(&window);
    d.setHeadings(oldHeading, newHeading);
    // Links and lines are paired by position. value(i) gives an empty string past the end, so with
    // three links and two lines the third link gets empty text.
    for (qsizetype i = 0; i < links.size(); ++i) d.addLink(links[i], lines.value(i));
    subCenterForm(&d);
    d.exec();
  };
  h.derivedWindows.authorHeading = [](frmMarcBrowse &window, int format, const QString &tag,
                                      const QString &search, const QString &field,
                                      const QString &role, const QString &ind) {
    frmAuthor d(&window, &window);
    d.m_iMarcType = short(format == 1 ? 1 : 0);
    d.txtField->setText(tag);
    d.txtFieldContent->setText(search);
    d.m_strField = field;
    d.m_strAuthMethod = role;
    d.m_strInd = ind;
    subCenterForm(&d);
    d.exec();
  };
  h.derivedWindows.subjectClass = &strChooseSubjects;
  // The same chooser as subjectClass, with the mode fixed at 0.
  h.chooseSubjects = [](frmMarcBrowse &window, const QString &classNumbers) {
    return strChooseSubjects(window, classNumbers, 0);
  };
  h.derivedWindows.meshHeading = [](frmMarcBrowse &window, int mode, const QString &caption,
                                    const QString &subject) {
    frmMesh d(&window);
    d.m_iMode = short(mode == 0 ? 0 : 1);
    // Loading comes before the caption and subject are set, so the caller's values have the last
    // word.
    d.Form_Load();
    d.setWindowTitle(caption);
    d.txtSubject->setText(subject);
    d.exec();
    return d.m_strResult;
  };
}

}  // namespace orvelt::authority
