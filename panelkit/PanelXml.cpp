#include "panelkit/PanelXml.h"

#include "model/CommandValues.h"

#include <cstdint>

namespace panelxml {

int ReadIntText(const char* Text, pugi::xml_node Element, const char* ValueName, int Min, int Max) {
    try {
        return int(ReadXmlIntegerStrictUtf8(Text, Min, Max, ValueName));
    } catch (EConvertError& e) {
        AddXMLValuePlace(e, Element, ValueName);
        throw;
    }
}

int ElementLine(pugi::xml_node Element) {
    return XMLElementLine(Element);
}

} // namespace panelxml
