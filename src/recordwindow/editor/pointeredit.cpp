// The edit toolbar's record-number box: digits, Backspace, and Enter, which
// shows the record of that list position (1 to the number of records).

#include "recordwindow/frmmarcbrowse.h"

bool frmMarcBrowse::txtPointerEdit_KeyPress(int keyAscii) {
  if (keyAscii == 13) {
    bool ok = false;
    int n = txtPointerEdit->text().trimmed().toInt(&ok);
    if (!ok || n < 1) n = 1;
    if (n > m_iMarcTotalNum) n = m_iMarcTotalNum;
    if (n < 1) return true;
    txtPointerEdit->setText(QString::number(n));
    subShowRecordAt(n);
    return true;
  }
  return keyAscii == 8 || (keyAscii >= '0' && keyAscii <= '9');
}
