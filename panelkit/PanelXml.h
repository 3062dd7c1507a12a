#pragma once
// Small readers of panel XML values shared by the panel classes' loaders:
// numbers as decimal text within their field's range, Booleans as "yes".
#include "model/Exceptions.h"
#include "model/XMLHelpers.h"

#include <QByteArray>
#include <limits>

namespace panelxml {

// The line of Element in the file its document was parsed from; 0 when the
// document no longer knows (an element made in memory, a converted text).
int ElementLine(pugi::xml_node Element);

// The decimal text of Element (blanks around it allowed) within Min..Max.
// Anything else is refused with the model's texts ("'abc' is not a valid
// integer value", "'300' is out of range for "brightness" (0 to 15)"), naming
// the element and, where it is known, its line: a damaged number ends the
// load instead of turning into another value.
int ReadInt(pugi::xml_node Element, int Min, int Max);
// The same for the attribute Name of Element (Element names the place).
int ReadIntAttribute(pugi::xml_node Element, const char* Name, int Min, int Max);
// The same for an attribute of Element the caller holds already.
int ReadIntAttribute(pugi::xml_node Element, pugi::xml_attribute Attribute, int Min, int Max);
// A colour value as stored: any 32-bit number.
inline int ReadColour(pugi::xml_node Element) {
    return ReadInt(Element, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

inline bool ReadBool(pugi::xml_node Element) {
    return NameIs(GetElementTextUtf8(Element), "yes");
}

} // namespace panelxml
