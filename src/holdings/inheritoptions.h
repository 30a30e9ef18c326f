#pragma once
// The options the copy dialog's "继承选项" opens, until the options dialog
// is built: the copy-inheritance page with its five boxes and the two
// accession-number options of the general page. OK writes them to the
// settings store and to the values in memory; the copy dialog reads them at
// its next set-up.

class QWidget;

namespace orvelt::holdings {

// Shows the options modally on the copy-inheritance page.
void subShowInheritOptions(QWidget *parent);

}  // namespace orvelt::holdings
