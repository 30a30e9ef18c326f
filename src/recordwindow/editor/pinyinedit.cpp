// The record window's pinyin: the conversion with the window's reading
// chooser, and the pinyin subfields a save adds to a CNMARC record.

#include "recordwindow/editor/pinyinfields.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;

namespace {

PinyinChooser windowChooser(frmMarcBrowse &window) {
  return [&window](const QString &sentence, const QVector<PinyinOffer> &offers) {
    const auto &choose = orvelt::recordwindow::recordWindowHooks().choosePinyin;
    return choose ? choose(window, sentence, offers) : pinyinPreselected(sentence, offers);
  };
}

}  // namespace

QString frmMarcBrowse::strPinyin(const QString &text) {
  return orvelt::editor::strPinyin(text, PinyinSettings::fromSettings(), windowChooser(*this));
}

void frmMarcBrowse::subPinyinFields() {
  const PinyinSettings settings = PinyinSettings::fromSettings();
  // A title changed since the record was read romanises anew.
  if (m_iCurMarc >= 0 && m_iCurMarc < m_arrMarc.size())
    intDropStalePinyin(editGrid(), m_arrMarc[m_iCurMarc], settings);
  orvelt::editor::subPinyinFields(editGrid(), settings, windowChooser(*this));
}
