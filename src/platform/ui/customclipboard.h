#pragma once
// A small wrapper of the system clipboard in the terms of numbered formats
// the program has always carried: text (1, and 13 for Unicode text), the file
// list (15), and formats registered by name (numbered from 49153). It sits on
// QClipboard: the text formats are its text, the file list its URI list, a
// registered format its own MIME type.
//
// The clipboard is opened and closed by one object at a time, for a window;
// what needs it open fails otherwise. A failure is kept as a number, a
// source and a text in lastError() instead of being thrown.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace orvelt::ui {

struct ClipboardError {
  quint32 number = 0;  // 0: none
  QString source;
  QString description;
};

class cCustomClipboard {
 public:
  static constexpr quint32 kErrNotOpen = 0x80040622;
  static constexpr quint32 kErrCannotOpen = 0x80040623;
  static constexpr long kFormatText = 1;
  static constexpr long kFormatUnicodeText = 13;
  static constexpr long kFormatFileList = 15;
  static constexpr long kFirstRegisteredFormat = 49153;

  cCustomClipboard() = default;
  ~cCustomClipboard();
  cCustomClipboard(const cCustomClipboard &) = delete;
  cCustomClipboard &operator=(const cCustomClipboard &) = delete;

  // The identifier of a format name, registered on first use; 0 for an
  // empty name.
  long AddFormat(const QString &name);
  // Formats on the clipboard now.
  int FormatCount() const;
  // Lists the formats on the clipboard (opening and closing it for the
  // window) and returns their count; 0 when it cannot be opened.
  long GetCurrentFormats(quintptr hWndOwner);
  // Identifier and name at a 1-based index of the last listing; an invalid
  // QVariant outside it.
  QVariant GetCurrentFormatID(int index) const;
  QVariant GetCurrentFormatName(int index) const;
  bool HasCurrentFormat(long formatID) const;
  // 1 to 16 by the standard names, a registered identifier by its name,
  // anything else "".
  QString FormatName(long formatID) const;
  long FormatIDForName(quintptr hWndOwner, const QString &name);
  bool IsDataAvailableForFormatName(quintptr hWndOwner, const QString &name);
  bool IsDataAvailableForFormat(long formatID) const;

  // The data of a format; False when there is none or it is empty.
  bool GetBinaryData(long formatID, QByteArray &bytes) const;
  // Needs the clipboard open; adds the format to what it holds.
  bool SetBinaryData(long formatID, const QByteArray &bytes);
  // Text formats as the clipboard's text, others as system code page bytes.
  bool GetTextData(long formatID, QString &text) const;
  // False for an empty text; needs the clipboard open.
  bool SetTextData(long formatID, const QString &text);
  // The local files of the file list.
  bool GetFileList(QStringList &files, int &count) const;
  bool SetFileList(const QStringList &files);
  // Needs the clipboard open; empties it.
  void ClearClipboard();
  void ClipboardClose();
  // Opens the clipboard for the window; False (and the error) when another
  // object holds it open.
  bool ClipboardOpen(quintptr hWndOwner);

  bool isOpen() const { return m_bOpen; }
  const ClipboardError &lastError() const { return m_lastError; }

 private:
  bool CheckOpen();
  void setError(quint32 number, const QString &description);

  QVector<long> m_alFormatID;
  QStringList m_asFormatName;
  long m_lFormatCount = 0;
  bool m_bOpen = false;
  quintptr m_hWndOwner = 0;
  ClipboardError m_lastError;
};

}  // namespace orvelt::ui
