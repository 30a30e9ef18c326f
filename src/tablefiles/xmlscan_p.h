#pragma once
// A pull reader of the two large parts of a workbook (a worksheet, the
// shared strings), over their UTF-8 bytes in place. QXmlStreamReader reads
// about 5 MB a second here, a tenth of what reading the same rows as text
// costs; these parts need only elements, attributes and text. It checks
// what it reads: tags nest and close, names are names, attribute values
// are quoted, entities are XML's five or character references; a document
// type declaration is refused (no entity is ever expanded). Names are
// matched by their local part (the prefix dropped).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace orvelt::tablefiles::detail {

class XmlScan {
 public:
  enum Token { StartElement, EndElement, Text, End, Invalid };

  explicit XmlScan(const QByteArray &bytes);

  Token next();
  // The element's local name (start and end tags).
  QByteArrayView name() const { return m_name; }
  // A start tag's attribute by local name, its raw value; empty when absent.
  QByteArrayView attribute(QByteArrayView localName) const;
  // The text of a Text token, entities decoded (character data as it is).
  void appendText(QString &to) const;
  // The raw bytes of a Text token, and whether they are its text as they
  // stand (no entity, or character data).
  QByteArrayView rawText() const { return m_text; }
  bool plainText() const;
  QString error() const { return m_error; }

 private:
  Token fail(const char *why);
  bool decode(QByteArrayView raw, QString &to) const;

  const char *m_p;
  const char *m_end;
  QByteArrayView m_name;
  QByteArrayView m_text;
  struct Attr {
    QByteArrayView name;
    QByteArrayView value;
  };
  std::vector<Attr> m_attrs;
  std::vector<QByteArrayView> m_open;
  bool m_pendingEnd = false;  // an empty-element tag's end comes next
  bool m_seenRoot = false;
  bool m_cdata = false;  // the Text token is character data
  QString m_error;
};

}  // namespace orvelt::tablefiles::detail
