#include "panelkit/PanelXml.h"

#include "model/CommandValues.h"

#include <algorithm>
#include <cstdint>

namespace panelxml {

int ReadIntText(const char* Text, pugi::xml_node Element, const char* ValueName, int Min, int Max) {
    try {
        return int(ReadXmlIntegerStrictUtf8(Text, Min, Max, ValueName));
    } catch (EConvertError& e) {
        QString message = e.Message();
        const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromUtf8(ValueName));
        if (!message.contains(quoted)) message += QStringLiteral(" for ") + quoted;
        if (const char* element = Element.name(); *element && !NameIs(element, ValueName))
            message += QStringLiteral(" in <%1>").arg(QString::fromUtf8(element));
        if (const int line = ElementLine(Element)) message += QStringLiteral(" in line %1").arg(line);
        e.SetMessage(message);
        throw;
    }
}

int ElementLine(pugi::xml_node Element) {
    // A parsed document keeps its text; the element's name stands in it at
    // offset_debug() from the start (pugixml answers -1 once that no longer holds).
    const ptrdiff_t offset = Element.offset_debug();
    const char* name = Element.name();
    if (offset <= 0 || !name || !*name) return 0;
    return 1 + int(std::count(name - offset, name, '\n'));
}

} // namespace panelxml
