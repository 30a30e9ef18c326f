#pragma once
// cRegistry: a small keyed registry in the shape of the Windows one, kept in
// a file of its own, registry.ini in the per-user settings folder. One
// instance addresses one place at a time: a root (ClassKey), a key path
// below it (SectionKey, parts joined by "\") and a value name (ValueKey, ""
// the key's default value). Key and value names compare without regard to
// letter case and keep the spelling they were made with.
//
// The file is UTF-8 text, one section per key:
//     [-2147483648\Tools.Reader\InprocServer32]
//     @=1:/home/lib/addins/tools/libtools.so%00
// "@" is the default value; after the name come the value's type and its
// bytes, where "%", "=", "[", "]", "\", "@" and every byte that is not a
// printable character are written as %XX, so any name and any data survive.
// Each change reads the file afresh and replaces it whole (QSaveFile) under
// a lock file, so two programs writing at once lose nothing of each other;
// reads reuse the last parse while the file is unchanged.
//
// Failures are reported as the registry reports them: an operation that
// fails answers false and leaves the error (number, source, text) in
// lastError(); reading Value, KeyExists and EnumerateValues report nothing.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

// Predefined roots, as signed 32-bit numbers.
inline constexpr int32_t HKEY_CLASSES_ROOT = int32_t(0x80000000u);
inline constexpr int32_t HKEY_CURRENT_USER = int32_t(0x80000001u);
inline constexpr int32_t HKEY_LOCAL_MACHINE = int32_t(0x80000002u);

// Value types.
inline constexpr int REG_SZ = 1;
inline constexpr int REG_EXPAND_SZ = 2;
inline constexpr int REG_BINARY = 3;
inline constexpr int REG_DWORD = 4;
inline constexpr int REG_DWORD_BIG_ENDIAN = 5;
inline constexpr int REG_MULTI_SZ = 7;

// Error numbers.
inline constexpr int32_t kRegistryError = 26001;
inline constexpr int32_t kRegistrySetValueError = int32_t(0x800469A9u);
inline constexpr int32_t kRegistryEnumerateError = int32_t(0x800469AAu);

struct RegistryError {
  int32_t number = 0;  // 0: none
  QString source;      // "orvelt.cRegistry"
  QString text;
};

// The file the registry is kept in: registry.ini beside the per-user
// settings.
QString strRegistryFile();

class cRegistry {
 public:
  int32_t ClassKey() const { return m_classKey; }
  void setClassKey(int32_t key) { m_classKey = key; }
  QString SectionKey() const { return m_sectionKey; }
  void setSectionKey(const QString &key) { m_sectionKey = key; }
  QString ValueKey() const { return m_valueKey; }
  void setValueKey(const QString &name) { m_valueKey = name; }
  int32_t ValueType() const { return m_valueType; }
  void setValueType(int32_t type) { m_valueType = type; }
  QVariant Default() const { return m_default; }
  void setDefault(const QVariant &value) { m_default = value; }

  // True when SectionKey exists under ClassKey.
  bool KeyExists() const;
  // Makes SectionKey and the keys above it; true when it exists afterwards.
  bool CreateKey();
  // Deletes SectionKey, which must have no subkeys.
  bool DeleteKey();
  // Deletes the value ValueKey of SectionKey.
  bool DeleteValue();

  // The value ValueKey of SectionKey: REG_SZ and REG_MULTI_SZ as text (the
  // parts of a multi-text joined by NUL), REG_EXPAND_SZ with %NAME% taken
  // from the environment, REG_DWORD as int, REG_DWORD_BIG_ENDIAN as int with
  // its bytes reversed, anything else as its bytes. ValueType becomes the
  // type found. Default (ValueType untouched) when the value is missing.
  QVariant Value();
  // Writes the value as ValueType, making the key when missing: a text (type
  // 1 or 2) is stored as REG_EXPAND_SZ when it has a "%" with another at
  // least two places after it, else REG_SZ; type 3 takes a byte array; types
  // 4 and 5 take a 16- or 32-bit integer and store REG_DWORD (any other kind
  // writes nothing and is no failure); other types are refused.
  bool setValue(const QVariant &value);

  // Names of the values, or of the subkeys, of SectionKey, in order (values
  // as written, subkeys by name); a key that is missing gives none.
  bool EnumerateValues(QStringList &names, int &count) const;
  bool EnumerateSections(QStringList &names, int &count);

  const RegistryError &lastError() const { return m_error; }

 private:
  bool fail(int32_t number, const QString &text);
  QString setValueText(const QVariant &value) const;

  int32_t m_classKey = 0;
  QString m_sectionKey;
  QString m_valueKey;
  int32_t m_valueType = 0;
  QVariant m_default;
  RegistryError m_error;
};
