#pragma once
// The system's single-byte code page (Windows-1252) for device texts that hold
// one byte per character. Conversion goes through glibc's iconv once, into a
// table; the functions are thread-safe.
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The text in the code page, one byte per character; nullopt when a character
// has no byte there. The five bytes the code page leaves undefined (81, 8D, 8F,
// 90, 9D) stand for the control characters of the same number, as the desktop
// platform maps them, so every byte read from a device goes back unchanged.
std::optional<QByteArray> ToSingleByteCodePage(const QString& text);

// The same, with Replacement for each character (a surrogate pair counts as
// one) that has no byte there.
QByteArray ToSingleByteCodePageLossy(const QString& text, char replacement = '?');
// Every byte reads as one character.
QString FromSingleByteCodePage(const QByteArray& bytes);

} // namespace platform
