/*
 * Helpers for settings XML written and read with pugixml, and text forms of numbers, times, labels
 * and sets of zones, sources, presets and days. Writers build indented elements. Readers find
 * elements and read their text, and most of them record the node they touched in a per-thread
 * reading node. ReadingNode and DescribeNode turn that node into a readable path when an
 * ESettingsError is thrown. Number, time and zone parsers throw on malformed text, while the
 * source and day set parsers skip names they do not know.
 */
#include "ampcontrol/settings/SettingsXml.h"

#include "platform/XmlWalk.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstring>

namespace {

// The index is the day's bit in TDaySet, Sunday first, matching TDay.
const char* const kDayNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

QByteArray Utf8(const QString& s) {
    return s.toUtf8();
}


// Holds the last node a reader touched; being thread_local, each thread keeps its own.
thread_local pugi::xml_node tReadingNode;

} // namespace

// --- XML --------------------------------------------------------------------

pugi::xml_node AddElement(pugi::xml_node parent, const char* tagName) {
    // Depth counts every ancestor of parent, the document node included, so children of the top
    // element get one tab.
    int depth = 0;
    for (pugi::xml_node p = parent.parent(); p; p = p.parent())
        ++depth;
    std::string indent = "\r\n";
    indent.append(static_cast<size_t>(depth), '\t');
    // The newline and tabs go in as a text node before the new element, so the saved file shows
    // one element per line.
    parent.append_child(pugi::node_pcdata).set_value(indent.c_str());
    return parent.append_child(tagName);
}

pugi::xml_node AddTextElement(pugi::xml_node parent, const char* tagName, const QString& text) {
    pugi::xml_node element = AddElement(parent, tagName);
    // An empty text adds no text node, so the element is written as <tag/>.
    if (!text.isEmpty()) element.append_child(pugi::node_pcdata).set_value(Utf8(text).constData());
    return element;
}

pugi::xml_node AddIntegerElement(pugi::xml_node parent, const char* tagName, qint64 value) {
    return AddTextElement(parent, tagName, QString::number(value));
}

pugi::xml_node AddBooleanElement(pugi::xml_node parent, const char* tagName, bool value) {
    // Booleans are written as on and off.
    return AddTextElement(parent, tagName, value ? QStringLiteral("on") : QStringLiteral("off"));
}

pugi::xml_node FindElement(pugi::xml_node parent, const char* tagName, bool required) {
    // Set before searching so that an error thrown below points at the element searched in.
    tReadingNode = parent;
    // One walk without recursion; it ends at the second match.
    pugi::xml_node found;
    int count = 0;
    // Non-element nodes are skipped along with their children. The walk stops at a second match,
    // since that already decides the result.
    platform::ForEachXMLDescendant(parent, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element) return platform::TWalk::SkipChildren;
        if (std::strcmp(node.name(), tagName) == 0 && ++count == 1) found = node;
        return count > 1 ? platform::TWalk::Stop : platform::TWalk::Continue;
    });
    // Exactly one match is wanted: two or more throw as ambiguous, and none throws only when
    // required; otherwise a null node comes back.
    if (count == 1) return found;
    if (count > 1) throw ESettingsError(QString::fromUtf8(tagName) + QStringLiteral(" ambiguous"));
    if (required) throw ESettingsError(QString::fromUtf8(tagName) + QStringLiteral(" element not found"));
    return {};
}

bool GetElementText(pugi::xml_node parent, const char* tagName, bool required, QString& text) {
    pugi::xml_node element = FindElement(parent, tagName, required);
    // Only a missing element that was not required returns false; other failures throw from
    // FindElement.
    if (!element) return false;
    text = ElementText(element);
    return true;
}

QString ElementText(pugi::xml_node element) {
    tReadingNode = element;
    QString text;
    // Only direct text and CDATA children are joined, so <a>x<b>y</b>z</a> gives xz, and an
    // element with no text gives an empty string.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
    }
    return text;
}

QString NodeName(pugi::xml_node node) {
    return QString::fromUtf8(node.name());
}

void NoteReadingNode(pugi::xml_node node) {
    tReadingNode = node;
}

pugi::xml_node ReadingNode() {
    return tReadingNode;
}

QString DescribeNode(pugi::xml_node node) {
    if (!node || node.type() == pugi::node_document) return QStringLiteral("(document)");
    // A text node stands for its element.
    if (node.type() != pugi::node_element && node.parent().type() == pugi::node_element) node = node.parent();
    QStringList steps;
    // Steps are collected from the node upward and prepended, so the path reads from the top down.
    // Each step carries the first of its index, id and name attributes, as in preset index=3 /
    // label.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        QString step = NodeName(n);
        for (const char* key : {"index", "id", "name"}) {
            if (const pugi::xml_attribute a = n.attribute(key)) {
                step += QStringLiteral(" %1=%2").arg(QString::fromUtf8(key), QString::fromUtf8(a.value()));
                break;
            }
        }
        steps.prepend(step);
    }
    QString text = steps.join(QStringLiteral(" / "));
    // The value of a leaf element; a long one is shortened.
    bool leaf = true;
    // A leaf has no element children, and only a leaf with at least one child gets its value
    // shown.
    for (pugi::xml_node c = node.first_child(); c && leaf; c = c.next_sibling())
        leaf = c.type() != pugi::node_element;
    if (leaf && node.first_child()) {
        QString value;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) value += QString::fromUtf8(c.value());
        // A value longer than 60 characters keeps 57 and gets ..., making 60 in all.
        if (value.size() > 60) value = value.left(57) + QStringLiteral("...");
        text += QStringLiteral(" = '%1'").arg(value);
    }
    return text;
}

qint64 RequiredIntAttribute(pugi::xml_node element, const char* name) {
    tReadingNode = element;
    pugi::xml_attribute attr = element.attribute(name);
    // A missing attribute throws; a present one must still pass StrToInt.
    if (!attr) throw ESettingsError(QString::fromUtf8(name) + QStringLiteral(" attribute not found"));
    return StrToInt(QString::fromUtf8(attr.value()));
}

QString AttributeText(pugi::xml_node element, const char* name) {
    tReadingNode = element;
    // A missing attribute yields an empty string, because pugixml gives an empty value for a null
    // attribute.
    return QString::fromUtf8(element.attribute(name).value());
}

void SetAttribute(pugi::xml_node element, const char* name, const QString& value) {
    // append_attribute adds a new attribute after any existing ones.
    element.append_attribute(name).set_value(Utf8(value).constData());
}

void SetAttribute(pugi::xml_node element, const char* name, qint64 value) {
    element.append_attribute(name).set_value(QByteArray::number(value).constData());
}

// --- numbers ----------------------------------------------------------------

qint64 StrToInt(const QString& text) {
    // At most 18 digits with an optional sign are allowed, so the value always fits qint64.
    // Spaces, empty text and decimals are rejected.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (!re.match(text).hasMatch())
        throw ESettingsError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return text.toLongLong();
}

qint64 StrToIntDef(const QString& text, qint64 def) {
    try {
        // Malformed text gives def instead of throwing.
        return StrToInt(text);
    } catch (const ESettingsError&) {
        return def;
    }
}

qint64 CheckRange(qint64 value, qint64 lo, qint64 hi, const char* what) {
    // Bounds are inclusive, and the value comes back unchanged so calls can be nested.
    if (value < lo || value > hi)
        throw ESettingsError(QString::fromUtf8(what) + QStringLiteral(" out of range"));
    return value;
}

QString TimeToText(const QTime& time) {
    // An invalid time is written as 00:00.
    const QTime t = time.isValid() ? time : QTime(0, 0);
    return QStringLiteral("%1:%2")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QTime TextToTime(const QString& text) {
    // Accepts H:MM or HH:MM with optional :SS and blanks around them. Seconds are checked but
    // dropped, so 7:05:30 gives 07:05, while 24:00 throws.
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch()) {
        const int h = m.captured(1).toInt();
        const int mi = m.captured(2).toInt();
        const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        if (h < 24 && mi < 60 && s < 60) return QTime(h, mi);
    }
    throw ESettingsError(QStringLiteral("'%1' is not a valid time").arg(text));
}

// --- labels -----------------------------------------------------------------

QString TrimLabel(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    // Characters up to 0x20, spaces and control characters, are cut from both ends; all-blank text
    // gives an empty string.
    while (first <= last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last >= first && text.at(last).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first + 1);
}

QString BytesToLabel(int first, int last, const TCommandData& data) {
    // An empty range gives an empty label; otherwise both ends must lie inside data, and first 1
    // with last 4 reads four bytes.
    if (first > last) return QString();
    if (first < 0 || last >= static_cast<int>(data.size()))
        throw ESettingsError(QStringLiteral("Range check error"));
    QByteArray bytes;
    bytes.reserve(last - first + 1);
    for (int i = first; i <= last; ++i) {
        const int v = data[i];
        // Each value must fit one byte.
        if (v < 0 || v > 255) throw ESettingsError(QStringLiteral("Range check error"));
        bytes.append(static_cast<char>(v));
    }
    // Bytes are decoded as UTF-8 before trimming.
    return TrimLabel(QString::fromUtf8(bytes));
}

void LabelToBytes(const QString& label, TCommandData& data) {
    const QByteArray bytes = label.toUtf8();
    // data is replaced rather than appended to, and no terminator or length limit is added.
    data.clear();
    for (char c : bytes)
        data.push_back(static_cast<uint8_t>(c));
}

// --- sources ----------------------------------------------------------------

QString SourceName(int source) {
    // Ordinals out of range give an empty string.
    if (source < 0 || source > SourceUnknown) return QString();
    return QString(SourceNames[source]);
}

TSource SourceFromName(const QString& name) {
    // Linear search; an unmatched name gives SourceUnknown, the same result as that source's own
    // name.
    for (int s = 0; s <= SourceUnknown; ++s)
        if (SourceName(s) == name) return static_cast<TSource>(s);
    return SourceUnknown;
}

TSetting GainSettingOfSource(TSource source) {
    // S5, S6, S7, S4, S8, S1, S2, S3, S9 .. S12 by wire ordinal.
    static const int kGainOfOrdinal[12] = {7, 8, 9, 6, 10, 3, 4, 5, 11, 12, 13, 14};
    const int s = static_cast<int>(source);
    // Ordinal 0 maps to setting 7, SourceGainSetting5; ordinals outside 0..11 fall back to
    // SourceGainSetting1.
    if (s >= 0 && s < 12) return static_cast<TSetting>(kGainOfOrdinal[s]);
    return SourceGainSetting1;
}

TSource SourceOfGainSetting(TSetting setting) {
    // Inverse of kGainOfOrdinal: SourceGainSetting5 is index 4 and gives ordinal 0; settings
    // outside the twelve gains give SourceUnknown.
    static const int kOrdinalOfGain[12] = {5, 6, 7, 3, 0, 1, 2, 4, 8, 9, 10, 11};
    const int g = static_cast<int>(setting) - SourceGainSetting1;
    if (g >= 0 && g < 12) return static_cast<TSource>(kOrdinalOfGain[g]);
    return SourceUnknown;
}

// --- list texts -------------------------------------------------------------

void SplitFirst(QString& text, QChar separator, QString& token) {
    const qsizetype pos = text.indexOf(separator);
    // "3,7" gives token "3" and leaves "7". Text without a separator goes whole into token and
    // text empties, which ends the callers' loops.
    if (pos >= 0) {
        token = text.left(pos);
        text = text.mid(pos + 1);
    } else {
        token = text;
        text.clear();
    }
}

QString ZoneSetToText(const TZoneSet& zones) {
    QStringList parts;
    // Zones come out ascending, as in 0,5,17; an empty set gives an empty string.
    for (int z = 0; z <= 95; ++z)
        if (zones.Contains(z)) parts << QString::number(z);
    return parts.join(QLatin1Char(','));
}

TZoneSet TextToZoneSet(const QString& text) {
    TZoneSet zones;
    QString rest = text;
    QString token;
    // A trailing comma ends the loop without another token, but an empty token between commas
    // fails StrToInt and throws.
    while (!rest.isEmpty()) {
        SplitFirst(rest, QLatin1Char(','), token);
        const qint64 z = StrToInt(token);
        if (z < 0 || z > 95) throw ESettingsError(QStringLiteral("'%1' is not a valid zone number").arg(token));
        zones.Include(static_cast<int>(z));
    }
    return zones;
}

QString SourceSetToText(const TSourceSet& sources) {
    QStringList parts;
    for (int s = 0; s <= SourceUnknown; ++s)
        if (sources.Contains(static_cast<TSource>(s))) parts << SourceName(s);
    return parts.join(QLatin1Char(','));
}

TSourceSet TextToSourceSet(const QString& text) {
    TSourceSet sources;
    QString rest = text;
    QString token;
    while (!rest.isEmpty()) {
        SplitFirst(rest, QLatin1Char(','), token);
        // Unknown source names are skipped without error.
        for (int s = 0; s <= SourceUnknown; ++s) {
            if (SourceName(s) == token) {
                sources.Include(static_cast<TSource>(s));
                break;
            }
        }
    }
    return sources;
}

QString PresetSetToText(const TPresetSet& presets) {
    QStringList parts;
    for (int p = 0; p <= 15; ++p)
        if (presets.Contains(static_cast<TPreset>(p))) parts << QString::number(p - 1);
    return parts.join(QLatin1Char(','));
}

TPresetSet TextToPresetSet(const QString& text) {
    TPresetSet presets;
    QString rest = text;
    QString token;
    while (!rest.isEmpty()) {
        SplitFirst(rest, QLatin1Char(','), token);
        // One is added back. Numbers outside -1..14 are dropped without error, while non-numeric
        // tokens throw.
        const qint64 p = StrToInt(token) + 1;
        if (p >= 0 && p <= 15) presets.Include(static_cast<TPreset>(p));
    }
    return presets;
}

QString DaySetToText(const TDaySet& days) {
    QStringList parts;
    for (int d = 0; d < 7; ++d)
        if (days.test(d)) parts << QString::fromLatin1(kDayNames[d]);
    return parts.join(QLatin1Char(','));
}

TDaySet TextToDaySet(const QString& text) {
    TDaySet days;
    QString rest = text;
    QString token;
    while (!rest.isEmpty()) {
        SplitFirst(rest, QLatin1Char(','), token);
        for (int d = 0; d < 7; ++d) {
            // Unknown day names are skipped, and matching is case-sensitive.
            if (token == QLatin1String(kDayNames[d])) {
                days.set(static_cast<size_t>(d));
                break;
            }
        }
    }
    return days;
}
