#pragma once
// Small routines shared by the settings classes and the configuration file:
// XML elements in the file's layout, labels between text and bus bytes, and
// the comma-separated texts of zone, source, preset and day sets.
#include "ampcontrol/settings/SettingTypes.h"

#include <QString>
#include <QTime>
#include <pugixml.hpp>
#include <stdexcept>

// Error raised while reading a configuration; its text names the problem.
class ESettingsError : public std::runtime_error {
public:
    explicit ESettingsError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString Text() const { return QString::fromStdString(what()); }
};

// --- XML --------------------------------------------------------------------

// Appends CR LF plus one TAB per ancestor level, then a new element.
pugi::xml_node AddElement(pugi::xml_node parent, const char* tagName);
pugi::xml_node AddTextElement(pugi::xml_node parent, const char* tagName, const QString& text);
pugi::xml_node AddIntegerElement(pugi::xml_node parent, const char* tagName, qint64 value);
pugi::xml_node AddBooleanElement(pugi::xml_node parent, const char* tagName, bool value);

// The one descendant (any depth) named tagName. More than one raises
// "<tag> ambiguous"; none raises "<tag> element not found" when required,
// else gives an empty node.
pugi::xml_node FindElement(pugi::xml_node parent, const char* tagName, bool required);
// FindElement, then the element's text. An absent, optional element leaves
// text as it was and returns false.
bool GetElementText(pugi::xml_node parent, const char* tagName, bool required, QString& text);

// Text content of an element.
QString ElementText(pugi::xml_node element);

// The element a reader looked at last (through FindElement, ElementText and
// the attribute readers), so that an error raised while reading a file can
// name the element at fault. Per thread; a reader that raises an error about
// a node it found itself notes that node first.
void NoteReadingNode(pugi::xml_node node);
pugi::xml_node ReadingNode();
// "preset index=3 / alarm / time = '25:30'": the path of node from the root
// element, with the identifying attribute of each step and the text of a
// leaf element.
QString DescribeNode(pugi::xml_node node);
// Element name as a QString.
QString NodeName(pugi::xml_node node);

// Attribute readers; a missing attribute raises "<name> attribute not found".
qint64 RequiredIntAttribute(pugi::xml_node element, const char* name);
QString AttributeText(pugi::xml_node element, const char* name);
void SetAttribute(pugi::xml_node element, const char* name, const QString& value);
void SetAttribute(pugi::xml_node element, const char* name, qint64 value);

// Boolean text of the file: exactly "on" is true.
inline bool TextToBool(const QString& text) {
    return text == QLatin1String("on");
}

// --- numbers ----------------------------------------------------------------

// Strict decimal conversion: optional sign and digits only; anything else
// raises "'<text>' is not a valid integer value".
qint64 StrToInt(const QString& text);
// The number, or def when the text is no decimal number.
qint64 StrToIntDef(const QString& text, qint64 def);
// Raises "<what> out of range" unless lo <= value <= hi.
qint64 CheckRange(qint64 value, qint64 lo, qint64 hi, const char* what);

// Time of day as "HH:mm" (24 hours, independent of the locale).
QString TimeToText(const QTime& time);
// Reads "H:mm", "HH:mm" or "HH:mm:ss"; anything else raises
// "'<text>' is not a valid time".
QTime TextToTime(const QString& text);

// --- labels on the bus ------------------------------------------------------

// Removes leading and trailing blanks and control characters.
QString TrimLabel(const QString& text);
// Data[first..last] decoded as UTF-8 and trimmed; first > last gives "".
// Indexes outside Data or values outside 0..255 raise a range error.
QString BytesToLabel(int first, int last, const TCommandData& data);
// Data becomes the UTF-8 bytes of label, one per element, no terminator.
void LabelToBytes(const QString& label, TCommandData& data);

// A byte read as two's complement.
inline int SignedByte(int v) {
    return v < 128 ? v : v - 256;
}

// --- sources ----------------------------------------------------------------

QString SourceName(int source);
TSource SourceFromName(const QString& name);
TSetting GainSettingOfSource(TSource source);
TSource SourceOfGainSetting(TSetting setting);

// --- list texts -------------------------------------------------------------

void SplitFirst(QString& text, QChar separator, QString& token);

QString ZoneSetToText(const TZoneSet& zones);
TZoneSet TextToZoneSet(const QString& text);
QString SourceSetToText(const TSourceSet& sources);
TSourceSet TextToSourceSet(const QString& text);
QString PresetSetToText(const TPresetSet& presets);
TPresetSet TextToPresetSet(const QString& text);
QString DaySetToText(const TDaySet& days);
TDaySet TextToDaySet(const QString& text);
