#pragma once
// Small readers of panel XML values shared by the panel classes' loaders:
// numbers as decimal text (anything else reads as 0), Booleans as "yes".
#include "model/XMLHelpers.h"

#include <QByteArray>

namespace panelxml {

inline int ReadInt(pugi::xml_node Element) {
    return QByteArray(GetElementTextUtf8(Element)).trimmed().toInt();
}

inline bool ReadBool(pugi::xml_node Element) {
    return NameIs(GetElementTextUtf8(Element), "yes");
}

} // namespace panelxml
