/*
 * Ties the acquisition core's hooks to real dialogs and opens its two child windows.
 * installAcquisitionWindows stores the lambdas, so it has to run before the hooks are used. Both
 * openers go through openChild, each with its own static pointer to the open form.
 */
#include "acquisition/open.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "acquisition/core/acqbasedata.h"
#include "acquisition/core/importsource.h"
#include "acquisition/frmasordautoin.h"
#include "acquisition/frmcheckauto.h"
#include "acquisition/frmnewdatatype.h"
#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/formhelpers.h"
#include "common/ui/frmcatamarctablelist.h"
#include "common/ui/mainwindowservices.h"

namespace orvelt::acquisition {

int loadAcqBaseData() {
  return intLoadAcqBaseData();
}

void installAcquisitionWindows() {
  // The active window is looked up at each call, not when the hook is installed.
  tableChooser() = [](const QStringList &names) {
    return ui::intChooseTable(names, QApplication::activeWindow());
  };
  formatEditorOpener() = [](QWidget *parent, const QString &publCode, const QString &dataType,
                            int mode) {
    // The editor lives on the stack and its fields must be set before exec() shows it. exec()'s
    // result is dropped, so the caller is not told whether OK or Cancel closed it.
    frmNewDataType editor(parent);
    editor.m_strPublcode = publCode;
    editor.m_strDataType = dataType;
    editor.iLoadMode = mode;
    editor.exec();
  };
}

template <class Form>
QWidget *openChild(QPointer<Form> &open) {
  return ui::openOneChild(open, [](Form *w) {
    QMdiSubWindow *sub =
        ui::addChildWindow(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (sub) {
      ui::fitChildToArea(sub);
      sub->show();
    } else {
      // No close box: 退出(&Q) closes it.
      w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
      w->show();
    }
    subCenterForm(w);
  });
}

QWidget *openAsordAutoIn() {
  // QPointer turns null when the form is destroyed, so a later call never sees a dangling pointer.
  static QPointer<frmAsordAutoIn> open;
  return openChild(open);
}

QWidget *openCheckAuto() {
  static QPointer<frmCheckAuto> open;
  return openChild(open);
}

}  // namespace orvelt::acquisition
