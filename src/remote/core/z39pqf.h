#pragma once
// The record window's postfix query ("value"/use/relation/position/
// structure/truncation/ operands, "and"/"or" after their two operands) as
// the prefix query a Z39.50 server reads: @and/@or before their operands,
// one @attr per attribute given, the value quoted with \" and \\ escapes.

#include <QByteArray>
#include <QString>

namespace orvelt::z39 {

struct PqfQuery {
  QByteArray pqf;  // the query's bytes, as the target's character set has them
  QString error;   // why the text was refused; "" when pqf holds the query
  bool ok() const { return error.isEmpty(); }
};

// unicode: each value is the hexadecimal form of its UTF-8 bytes and is sent
// as those bytes; otherwise values go as GBK. A text that is not a whole
// postfix query (an operator short of operands, operands left over, an
// unclosed quote, an attribute that is no number, bad hexadecimal) is
// refused with the reason.
PqfQuery pqfFromPostfix(const QString &postfix, bool unicode);

}  // namespace orvelt::z39
