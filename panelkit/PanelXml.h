#pragma once
// Small readers of panel XML values shared by the panel classes' loaders:
// numbers as decimal text within their field's range, Booleans as "yes".
#include "model/Exceptions.h"
#include "model/XMLHelpers.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <limits>

namespace panelxml {

// The decimal text of Element (blanks around it allowed) within Min..Max.
// Anything else is refused with the model's texts ("'abc' is not a valid
// integer value", "'300' is out of range for "brightness" (0 to 15)"), naming
// the element and, where it is known, its line: a damaged number ends the
// load instead of turning into another value.
inline int ReadInt(pugi::xml_node Element, int Min, int Max);
// The same for the attribute Name of Element (Element names the place).
inline int ReadIntAttribute(pugi::xml_node Element, const char* Name, int Min, int Max);
// The same for an attribute of Element the caller holds already.
inline int ReadIntAttribute(pugi::xml_node Element, pugi::xml_attribute Attribute, int Min, int Max);

// Files write their numbers as plain decimals: such text ("-" and up to nine
// digits, nothing around them) within Min..Max is read inline, and Value
// set; anything else (blanks, "+", long or bad text, out of range) goes to
// the model's reader (ReadIntText), which accepts or refuses it with its
// reasons. The loaders of page items read a dozen numbers for each item.
inline bool ReadPlainDecimal(const char* Text, int Min, int Max, int& Value) {
    const bool negative = *Text == '-';
    const char* digits = Text + (negative ? 1 : 0);
    const char* p = digits;
    int v = 0;
    while (unsigned(*p - '0') < 10u && p - digits < 9)
        v = v * 10 + (*p++ - '0');
    if (p == digits || *p) return false;
    if (negative) v = -v;
    if (v < Min || v > Max) return false;
    Value = v;
    return true;
}
// Text (of Element's text or of its attribute ValueName) read by the model's
// reader, refusals told with the element and line.
int ReadIntText(const char* Text, pugi::xml_node Element, const char* ValueName, int Min, int Max);

inline int ReadInt(pugi::xml_node Element, int Min, int Max) {
    const char* text = GetElementTextUtf8(Element);
    int value;
    return ReadPlainDecimal(text, Min, Max, value) ? value : ReadIntText(text, Element, Element.name(), Min, Max);
}
inline int ReadIntAttribute(pugi::xml_node Element, pugi::xml_attribute Attribute, int Min, int Max) {
    const char* text = Attribute.value();
    int value;
    return ReadPlainDecimal(text, Min, Max, value) ? value : ReadIntText(text, Element, Attribute.name(), Min, Max);
}
inline int ReadIntAttribute(pugi::xml_node Element, const char* Name, int Min, int Max) {
    const char* text = Element.attribute(Name).value();
    int value;
    return ReadPlainDecimal(text, Min, Max, value) ? value : ReadIntText(text, Element, Name, Min, Max);
}

// The attributes of Element named Names, found in one pass over its
// attributes (a lookup by name walks them again for each name): each the
// first of its name, as a lookup by name finds it, or empty when absent.
template <std::size_t N>
std::array<pugi::xml_attribute, N> FindAttributes(pugi::xml_node Element, const char* const (&Names)[N]) {
    std::array<pugi::xml_attribute, N> found{};
    for (pugi::xml_attribute a = Element.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        for (std::size_t i = 0; i < N; ++i)
            if (NameIs(name, Names[i])) {
                if (!found[i]) found[i] = a;
                break;
            }
    }
    return found;
}
// A colour value as stored: any 32-bit number.
inline int ReadColour(pugi::xml_node Element) {
    return ReadInt(Element, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

inline bool ReadBool(pugi::xml_node Element) {
    return NameIs(GetElementTextUtf8(Element), "yes");
}

// The elements a load met but does not know (a file of a newer version):
// they are not read, and the next save drops them. Kept by name, in the
// order first met, with how often each came.
class TUnknownElements {
public:
    void Note(const char* Name);
    bool IsEmpty() const { return mOrder.isEmpty(); }
    void Clear();
    // "<name>" a line each ("<name> (n times)" when it came more than once);
    // a long list ends with how many names more there were.
    QString Describe() const;

private:
    QList<QByteArray> mOrder;
    QHash<QByteArray, int> mCounts;
};
// One warning naming them, for the file FileName; none when there are none.
void ShowUnknownElementsWarning(const QString& FileName, const TUnknownElements& Elements);

} // namespace panelxml
