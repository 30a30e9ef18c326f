#include "reports/open.h"

#include <QPointer>

#include "common/ui/gridreport.h"
#include "platform/ui/ogrid.h"
#include "reports/frmflexprint.h"

namespace orvelt::reports {

namespace {

QPointer<frmFlexPrint> &window() {
  static QPointer<frmFlexPrint> w;
  return w;
}

void open(const orvelt::ui::GridReportRequest &r) {
  // A report still open is closed first: the window exists once and is
  // built from the input only when it loads.
  if (window()) {
    window()->close();
    delete window().data();
  }
  auto *w = new frmFlexPrint(r.parent);
  window() = w;
  w->m_strApp = r.m_strApp;
  w->m_iSimplePrint = r.m_iSimplePrint;
  w->m_iAddOrder = r.m_iAddOrder;
  w->Form_Load();
  for (size_t i = 0; i < r.lblInfo.size() && i < w->lblInfo.size(); ++i)
    w->lblInfo[i]->setPlainText(r.lblInfo[i]);
  if (r.adjust) r.adjust(*w->grdOrder);
  w->setWindowState(Qt::WindowMaximized);
  if (r.modal) {
    w->exec();
  } else {
    w->setModal(false);
    w->showMaximized();
  }
}

}  // namespace

void installGridReport() {
  orvelt::ui::setGridReportOpener(open);
}

frmFlexPrint *openReportWindow() {
  return window();
}

}  // namespace orvelt::reports
