#include "acquisition/open.h"

#include <QApplication>

#include "acquisition/core/acqbasedata.h"
#include "acquisition/core/importsource.h"
#include "common/ui/frmcatamarctablelist.h"

namespace orvelt::acquisition {

int loadAcqBaseData() {
  return intLoadAcqBaseData();
}

void installAcquisitionWindows() {
  tableChooser() = [](const QStringList &names) {
    return ui::intChooseTable(names, QApplication::activeWindow());
  };
}

}  // namespace orvelt::acquisition
