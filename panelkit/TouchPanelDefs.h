#pragma once
// Values of the panels' firmware interface that the panel package and the
// simulated panel share: model codes, firmware type codes, the firmware the
// package needs and ships, memory sizes, fixed object IDs and types, and how
// long the package waits for a panel that has gone quiet. Header only, so the
// simulated panel includes it without linking the package.
#include "panelkit/PanelFormats.h"

#include <cstdint>

namespace panelkit {

// Model code: the first byte of a firmware file (*.fw) for the panel type.
// The file goes on with the signature below. The build makes one such file
// per panel type (packaging/content), which the simulated panels take.
constexpr uint8_t kModelCodeColourKeypad = 0x28;
constexpr uint8_t kModelCodeDisplayKeypad = 0x3D;
constexpr uint8_t kFirmwareSignature[3] = {0x96, 0x5A, 0xA5};
constexpr int kFirmwareHeaderSize = 4;

// Firmware type code: byte 2 of the system information reply.
constexpr uint8_t kFirmwareTypeColourKeypad = 1;
constexpr uint8_t kFirmwareTypeColourKeypadV2 = 3;
constexpr uint8_t kFirmwareTypeDisplayKeypad = 2;

struct TFirmwareVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
    constexpr int Code() const { return major * 256 + minor; }
};

// Below the minimum a configuration cannot be uploaded; below the current
// version the designer offers an update. The current version runs every
// applet the designer offers for the panel type (the applets' firmware tests
// ask for at most 4.0 on the colour keypad, 1.1 on the display keypad).
constexpr TFirmwareVersion kMinimumFirmwareColourKeypad{2, 0};
constexpr TFirmwareVersion kCurrentFirmwareColourKeypad{4, 0};
constexpr TFirmwareVersion kMinimumFirmwareDisplayKeypad{1, 2};
constexpr TFirmwareVersion kCurrentFirmwareDisplayKeypad{1, 5};

// Object memory of the panel types, in bytes.
constexpr uint32_t kMemorySizeColourKeypad = 8u * 1024u * 1024u;
constexpr uint32_t kMemorySizeDisplayKeypad = 2u * 1024u * 1024u;

// Object IDs. A document keeps its stored objects in [kDocumentFirstID,
// kDocumentLastID]; the rest belongs to the device: learnt codes from
// kLearntFirstID, applet programs after them, the fixed objects at the top.
constexpr uint16_t kDocumentFirstID = panelformat::FirstObjectID;
constexpr uint16_t kDocumentLastID = panelformat::LastObjectID;
constexpr uint16_t kLearntFirstID = panelformat::FirstDeviceObjectID;
constexpr uint16_t kLearntLastID = 0xF0FF;
constexpr uint16_t kAppletProgramFirstID = 0xF100;
constexpr uint16_t kAppletProgramLastID = 0xF1FF;
constexpr uint16_t kFirmwareObjectID = 0xFFF0;
constexpr uint16_t kExecuteObjectID = 0xFFF8;
constexpr uint16_t kNamesObjectID = 0xFFFE;

// Object types of the transfers.
constexpr uint8_t kTypeIRCommand = panelformat::otIRCommand;
constexpr uint8_t kTypeNames = panelformat::otHostData;
constexpr uint8_t kTypeFirmware = panelformat::otFirmware;
constexpr uint8_t kTypeLearntIR = panelformat::otLearntIRCommand;
constexpr uint8_t kTypeRS232Command = panelformat::otRS232Command;
constexpr uint8_t kTypeAppletProgram = panelformat::otAppletExecutable;

// Inactivity limits: the longest silence of the panel before a wait gives up.
constexpr uint32_t kReplyInactivityMs = 3000;     // listing, delete, learn mode, execute, information
constexpr uint32_t kTransferInactivityMs = 5000;  // sending or receiving an object
constexpr uint32_t kFirmwareInactivityMs = 20000; // the panel writes its flash before it answers

} // namespace panelkit
