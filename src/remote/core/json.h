#pragma once
// The lenient JSON reader of the remote sources. It takes more than strict
// JSON (apostrophe quotes, unquoted keys, missing commas, "(" ")" and "/*"
// "//" comments where blanks may stand, texts left open, anything after the
// root) and does not stop at the first problem: each problem becomes a line
// of the parse's error text and reading goes on. A parse succeeded when it
// gave a root and no error text.

#include <QHash>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

class JsonObject;
class JsonList;

// One value of the tree. Objects and lists are shared: a copy of a value
// refers to the same object or list, as the reply's holders expect.
class JsonValue {
 public:
  enum class Kind { Empty, Null, Boolean, Number, Text, Object, List };

  JsonValue() = default;  // the empty value
  static JsonValue null();
  static JsonValue boolean(bool b);
  // Number characters as read; they must form a number (blnJsonNumberText).
  static JsonValue number(QString text);
  static JsonValue text(QString text);
  static JsonValue object(std::shared_ptr<JsonObject> o);
  static JsonValue list(std::shared_ptr<JsonList> l);

  Kind kind() const { return m_kind; }
  bool isEmpty() const { return m_kind == Kind::Empty; }
  bool isNull() const { return m_kind == Kind::Null; }
  bool isObject() const { return m_kind == Kind::Object; }
  bool isList() const { return m_kind == Kind::List; }
  bool isText() const { return m_kind == Kind::Text; }
  bool isNumber() const { return m_kind == Kind::Number; }
  bool isBoolean() const { return m_kind == Kind::Boolean; }

  bool toBool() const { return m_bool; }
  // The text of a text value; the characters as read of a number.
  const QString &string() const { return m_text; }

  // Checked conversions of a number: nothing for another kind, a fraction
  // where a whole number is asked, or a value out of range.
  std::optional<qint64> toInt64() const;
  std::optional<qint16> toInt16() const;
  std::optional<double> toDouble() const;
  // The number in plain decimal ("1.50e3" -> "1500", "-0.0" -> "0"); the
  // characters as read when the exponent is too large to write out.
  QString toDecimalText() const;

  // The object or list; null for another kind.
  const JsonObject *asObject() const { return m_object.get(); }
  const JsonList *asList() const { return m_list.get(); }
  std::shared_ptr<JsonObject> objectRef() const { return m_object; }
  std::shared_ptr<JsonList> listRef() const { return m_list; }

  // The member of an object (the empty value when missing or when this is
  // no object); the element of a list from 1 (empty outside it).
  JsonValue member(const QString &key) const;
  JsonValue item(int index) const;

 private:
  Kind m_kind = Kind::Empty;
  bool m_bool = false;
  QString m_text;
  std::shared_ptr<JsonObject> m_object;
  std::shared_ptr<JsonList> m_list;
};

// Members in the order they were added; keys unique and compared exactly.
class JsonObject {
 public:
  struct Member {
    QString key;
    JsonValue value;
  };
  JsonObject() = default;
  // The members as they stand; the caller has made their keys unique.
  explicit JsonObject(QVector<Member> members);

  int count() const { return int(m_members.size()); }
  bool contains(const QString &key) const { return find(key) >= 0; }
  // The empty value for a key that is not there.
  JsonValue value(const QString &key) const;
  // false, and nothing added, when the key is already there.
  bool add(const QString &key, const JsonValue &value);
  // Member i from 0, in insertion order.
  const QString &keyAt(int i) const { return m_members[i].key; }
  const JsonValue &valueAt(int i) const { return m_members[i].value; }

 private:
  // The member's index, -1 when none. Small objects are searched in turn;
  // the index by key is made once an object grows past a few members.
  int find(const QString &key) const;
  void index();
  QVector<Member> m_members;
  QHash<QString, int> m_index;
};

class JsonList {
 public:
  JsonList() = default;
  explicit JsonList(QVector<JsonValue> items) : m_items(std::move(items)) {}
  int count() const { return int(m_items.size()); }
  // Element index from 1; the empty value outside 1..count().
  JsonValue item(int index) const;
  void append(const JsonValue &value) { m_items.append(value); }

 private:
  QVector<JsonValue> m_items;
};

// Whether number characters as read form a number: strict JSON's grammar
// ("-"? digits, "." digits, exponent), so "1.2.3", "--1", "+1", "01" do not.
bool blnJsonNumberText(const QString &text);

// Nesting deeper than this many objects and lists ends the parse.
inline constexpr int kJsonMaxDepth = 512;

// One parse: the root (empty when the text does not begin with "{" or "["
// after blanks and comments) and the lines of the problems met.
struct JsonParse {
  JsonValue root;
  QString errorText;
  bool ok() const { return !root.isEmpty() && errorText.isEmpty(); }
};
JsonParse jsonParse(const QString &text);

// The root of the text, empty as above; the error text of this parse is
// kept for strJsonErrorText.
JsonValue objJsonParse(const QString &text);
// The error text of the latest objJsonParse ("" when it met no problem).
QString strJsonErrorText();
