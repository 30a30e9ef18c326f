// The information line above the editor grid: the shown record's facts that
// are not fields of it. This first form names the MARC type and the
// document type; the full line comes with the record's validation.

#include "common/codetables.h"
#include "recordwindow/frmmarcbrowse.h"

void frmMarcBrowse::intRecordInfoLine(typMarcRecord &record) {
  QString line = QString::fromUtf8("[ MARC 类型:") + strMarcTypeName(record.strMarcType) +
                 QStringLiteral(" ]");
  if (!record.strDocType.trimmed().isEmpty())
    line += QString::fromUtf8(" [ 文献类型:") + strDocTypeName(record.strDocType) +
            QStringLiteral(" ]");
  txtMarcInfo->setText(line);
  txtMarcInfo->setToolTip(line);
}
