#pragma once
// GBK (Windows code page 936) text: conversion and byte widths.
//
// Every byte length the system speaks of (keys, summary columns, record
// offsets in GBK storage, text-box limits) is a GBK byte count, so it comes
// from here and never from QString::size().

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace gbk {

// UTF-16 text to GBK bytes. A character the code page cannot hold becomes
// one "?" byte, as Windows does; a surrogate pair is one character. A letter
// followed by combining marks is composed first (NFC) where the composed
// form has GBK codes of the same byte count, so a decomposed "é" gives its
// GBK code, not "e?"; encode(text).size() stays width(text).
QByteArray encode(QStringView text);

// GBK bytes to UTF-16 text. An undefined double-byte pair, or a lead byte
// without its trail byte, becomes one "?".
QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype size);

// Decodes as decode() does into out, which has room for size units, and
// returns the units written; -1 when a character came out whose width is
// not the number of bytes it came from (byte offsets into the bytes would
// then not be width offsets into the text).
qsizetype decodeCounted(const char *data, qsizetype size, char16_t *out);

// GBK byte width of one UTF-16 code unit: 2 when it is double-byte in GBK,
// 1 otherwise. A surrogate half counts 1 for the high half and 0 for the
// low half, so a pair (which encodes to one "?") adds up to 1.
inline int charWidth(char16_t c);

// GBK byte length of a text: always encode(text).size(), without converting.
qsizetype width(QStringView text);

// The text cut to at most maxBytes GBK bytes, never inside a character (a
// surrogate pair stays whole).
QString cut(const QString &text, int maxBytes);

// True when the code unit is double-byte in GBK.
bool isDoubleByte(char16_t c);

namespace detail {
// 65536 widths, built once on first use; constant-initialised to null so that
// static initialisers of other files may call charWidth safely.
extern const unsigned char *g_widthTable;
const unsigned char *initWidthTable();
}  // namespace detail

inline int charWidth(char16_t c) {
  const unsigned char *t = detail::g_widthTable;
  if (!t) [[unlikely]]
    t = detail::initWidthTable();
  return t[c];
}

}  // namespace gbk
