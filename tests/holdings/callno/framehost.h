#pragma once
// A copy dialog's call-number frame as the tests stand in for it: the box,
// the three lists, the operation buttons and the record's call-number list
// as plain values, with what the frame did to them.

#include "holdings/callno/callnumberframe.h"

namespace orvelt::test {

struct FrameHost final : callno::CallNumberFrameHost {
  QString text;
  QString scheme = QStringLiteral("1"), schemeName = QString::fromUtf8("中图法");
  QString grade = QStringLiteral("A"), circ = QStringLiteral("11");
  int mode = 0;
  bool chosen = false;
  QString chosenText;
  QString caption;
  bool confirmEnabled = false;
  int circRow = -1;
  int reloads = 0;

  QString callNoText() const override { return text; }
  void setCallNoText(const QString &t) override { text = t; }
  QString schemeId() const override { return scheme; }
  QString schemeText() const override { return schemeName; }
  QString lendGrade() const override { return grade; }
  QString circType() const override { return circ; }
  void setCircTypeRow(int row) override { circRow = row; }
  int operationMode() const override { return mode; }
  bool callNoEditChosen() const override { return chosen; }
  QString callNoEditText() const override { return chosen ? chosenText : QString(); }
  void setCaption(const QString &c) override { caption = c; }
  void setConfirmEnabled(bool on) override { confirmEnabled = on; }
  void reloadRecordCallNos() override {
    ++reloads;
    text.clear();
    confirmEnabled = false;
  }
  QWidget *window() const override { return nullptr; }
};

}  // namespace orvelt::test
