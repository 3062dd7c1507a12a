#pragma once
// The panel package's own formats in one place: the XML element and attribute
// names of panel configurations and galleries, the object-type numbers of the
// download blocks, the object-ID ranges and the text encodings. Stored files
// and devices rely on these values: change none of them.
#include <cstdint>

namespace panelformat {

// Object IDs: documents hand out 1 (lowest free) to 0xEFFF; 0xF000-0xFFFE
// belong to the device; 0xFFFF stands for no object in a block.
inline constexpr uint16_t FirstObjectID = 1;
inline constexpr uint16_t LastObjectID = 0xEFFF;
inline constexpr uint16_t FirstDeviceObjectID = 0xF000;
inline constexpr uint16_t NoObjectID = 0xFFFF;
inline constexpr bool IsDocumentObjectID(uint32_t ID) { return ID >= FirstObjectID && ID <= LastObjectID; }

// Object types of the download blocks.
enum TObjectType : uint8_t {
    otNone = 0,
    otIRCommand = 1,
    otRGBBitmap = 2,
    otSettings = 3,
    otSequentialMacro = 4,
    otAlternatingMacro = 5,
    otRGBABitmap = 6,
    otPage = 7,
    otHostData = 8,
    otSound = 9,
    otFirmware = 10,
    otFont = 11,
    otLearntIRCommand = 12,
    otRS232Command = 13,
    otDevice = 14,
    otBitmapArray = 15,
    otEthernetDevice = 16,
    otAppletExecutable = 17,
    otLog = 23,
    // The display keypad's bus commands and zone selections (not in the
    // device's listing names: "unknown" there).
    otPNDTavexCommand = 18,
    otPNDTavexZone = 19,
    otFirstApplet = 50,
    otLastApplet = 99,
};

// Text encodings of panel texts: the panels' single-byte code page
// (Windows-1252, "?" for what it cannot hold) or UTF-8 (the web app).
enum TTextEncoding : uint8_t { teWindows1252, teUTF8 };

// Attributes every panel object writes on its own element.
inline constexpr const char* AttrGUID = "guid";
inline constexpr const char* AttrName = "name";
inline constexpr const char* AttrRevision = "revision";
// Stored objects: the object ID.
inline constexpr const char* AttrObjectID = "id";
// Applets and extenders: the class GUID, or (older files) the object type.
inline constexpr const char* AttrClass = "class";
inline constexpr const char* AttrType = "type";

// Elements of a configuration body (children of "keypad_configuration") and
// of a gallery.
inline constexpr const char* TagKeypadType = "keypad_type";
inline constexpr const char* TagDisplay = "display"; // attributes "width", "height"
inline constexpr const char* TagFont = "font";
inline constexpr const char* TagDevice = "device";
inline constexpr const char* TagApplet = "applet";
inline constexpr const char* TagPageItemExtender = "page_item_extender";
inline constexpr const char* TagIRStream = "ir_stream";
inline constexpr const char* TagRS232Command = "rs232_command";
inline constexpr const char* TagIPCommand = "ip_command";

// Children of the base objects' elements.
inline constexpr const char* TagFontFace = "face";          // QFont description text
inline constexpr const char* TagCharSubsets = "char_subsets"; // decimal bit set of subsets 0-14
inline constexpr const char* TagPortType = "port_type";
inline constexpr const char* TagRouterPort = "router_port";
inline constexpr const char* TagURL = "url";
inline constexpr const char* TagIPPort = "ip_port";
inline constexpr const char* TagAppletFont = "font_ref";
inline constexpr const char* TagAppletDevice = "device_ref";
inline constexpr const char* TagAppletLinked = "linked_ref";
inline constexpr const char* TagBackgroundTransparent = "background_transparent";
inline constexpr const char* TagBackgroundColour = "background_colour";
inline constexpr const char* TagTextColour = "text_colour";

} // namespace panelformat
