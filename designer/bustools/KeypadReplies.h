#pragma once
// What the bus scan and the designer's link read from the keypads' replies:
// the serial number in a device-information reply and the zone in a
// keypad-setup reply. Headless.
#include "devlink/TavexGlobal.h"
#include "model/KeypadDevice.h"

#include <QString>

namespace zdm {

// One device found by a scan.
struct TKeypadInfo {
    int SerialNumber = 0;
    TCommsDeviceType USBDeviceType = NoCommsDevice;
    QString DevicePath;
    TOptionalZone Zone = -1; // -1 while no zone has been reported
    tKeypadZoneType ZoneType = AmpZone;
};

// "Keypad #n", with ", Zone z (amp)", "(preamp)" or "(amp/preamp)" once a zone is known.
QString KeypadInfoText(const TKeypadInfo& Info);

// The serial number (0..65535) of a keypad announcing itself in a
// device-information reply (kind byte 0x10..0x1F, whatever its low nibble:
// every keypad on a bus takes the button keypad's configuration); -1 for any
// other packet.
int KeypadSerialOf(const TCommandPacket& Packet);

// Takes the zone and zone type of a keypad-setup reply into Info. A setup
// shorter than its five bytes, or one without a zone (0xFF), carries nothing
// usable: false, and Info is left as it was.
bool ReadKeypadSetup(const TCommandPacket& Packet, TKeypadInfo& Info);

} // namespace zdm
