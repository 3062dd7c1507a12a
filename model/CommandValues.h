#pragma once
// Reading and writing the values of command elements: decimal numbers with a
// range check, booleans, enumeration value names and hexadecimal data text.
#include "model/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <pugixml.hpp>

// A value that cannot be read (not a boolean, an unknown enumeration name, a
// number outside its field's range) raises EConvertError, which ends the load.

// The decimal value of `text` when it is an integer within min..max; `fallback`
// when the text is not an integer; an integer outside min..max raises
// EConvertError naming `element` (it is never wrapped into the field).
int64_t ReadXmlInteger(const QString& text, int64_t fallback, int64_t min, int64_t max, const char* element);

// Like ReadXmlInteger, but a text that is not an integer raises as well.
int64_t ReadXmlIntegerStrict(const QString& text, int64_t min, int64_t max, const char* element);
// The same on a file's UTF-8 text; a plain decimal is read without a detour
// through QString.
int64_t ReadXmlIntegerStrictUtf8(const char* text, int64_t min, int64_t max, const char* element);

// A number is True when it is not 0; "True" and "False" are accepted in any
// letter case; anything else raises EConvertError.
bool ReadXmlBoolean(const QString& text);
// "-1" or "0".
QString WriteXmlBoolean(bool value);

// Index of the value named `text` among `names` (letter case ignored); an
// unknown name raises EConvertError naming `element`.
int ReadXmlEnumeration(const QString& text, const QStringList& names, const char* element);

// Data bytes as hexadecimal text, two upper-case digits per byte, no separators.
QString BytesToHexText(const QByteArray& bytes);
// The same text as Latin-1 bytes.
QByteArray BytesToHexLatin1(const QByteArray& bytes);
// length / 2 bytes from pairs of digits (either letter case); a trailing odd
// digit is ignored and a character that is not a hexadecimal digit counts as 0.
QByteArray HexTextToBytes(const QString& text);

// The same readers for UTF-8 text as it comes from a file's elements; the
// results and errors are those of the readers above.
int64_t ReadXmlIntegerUtf8(const char* text, int64_t fallback, int64_t min, int64_t max, const char* element);
bool ReadXmlBooleanUtf8(const char* text);
int ReadXmlEnumerationUtf8(const char* text, const QStringList& names, const char* element);
QByteArray HexTextToBytesUtf8(const char* text);

// The line of Element in the file its document was parsed from; 0 when the
// document no longer knows (an element made in memory, a converted text).
int XMLElementLine(pugi::xml_node Element);
// Completes a reader's refusal of the value ValueName (an element's text or
// an attribute of Element) with where it stands: " for "name"" unless the
// message quotes the name already, " in <element>" when the element has
// another name, and " in line N" where the line is known.
void AddXMLValuePlace(ETavexError& Error, pugi::xml_node Element, const char* ValueName);
