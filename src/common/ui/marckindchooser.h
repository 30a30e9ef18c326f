#pragma once
// The choice of a MARC file's kind (CN or US MARC, bibliographic or
// authority records) before the file is opened, as the MARC file exchange
// asks it. Its dialog is installed here; until then a plain dialog of the
// four kinds answers. Tests install a chooser with scripted answers.

#include <QString>

#include <functional>

class QWidget;

namespace orvelt::ui {

// "C" (CN MARC), "c" (CN authority), "U" (US MARC), "u" (US authority), or
// "" when cancelled. frameCaption heads the four choices.
using MarcKindChooser = std::function<QString(QWidget *parent, const QString &frameCaption)>;

// Asks, and leaves the answer in g_strMarcFileKind as well.
QString strChooseMarcKind(QWidget *parent,
                          const QString &frameCaption = QString::fromUtf8("选择粘贴类型"));
// An empty chooser puts the plain dialog back.
void setMarcKindChooser(MarcKindChooser chooser);

}  // namespace orvelt::ui
