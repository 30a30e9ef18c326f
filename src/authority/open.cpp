#include "authority/open.h"

#include "authority/frmauthor.h"
#include "authority/frmbmauthlink.h"
#include "authority/frmbmauthshow.h"
#include "authority/frmbmauthusemarc.h"
#include "common/ui/formhelpers.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::authority {

void installAuthorityWindows() {
  auto &h = recordwindow::recordWindowHooks();
  h.showAuthLink = [](frmMarcBrowse &window, int format, const QString &field,
                      const QString &content) {
    frmBMAuthLink d(&window, &window);
    d.m_iMarcType = short(format == 1 ? 1 : 0);
    d.subFillTargets();
    d.txtField->setText(field.left(3));
    d.txtFieldContent->setText(content);
    subCenterForm(&d);
    d.exec();
  };
  h.showLinkedAuthorities = [](frmMarcBrowse &window, const QStringList &numbers) {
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
}

}  // namespace orvelt::authority
