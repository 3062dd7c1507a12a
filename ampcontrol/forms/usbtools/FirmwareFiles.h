#pragma once
// Firmware file checks and the firmware file names kept per amplifier model.
#include "devlink/TavexGlobal.h"
#include <QByteArray>
#include <QString>

// First byte of a system firmware file (*.fw) for the model, or -1.
int FirmwareModelCode(TCommsDeviceType deviceType);
// "VX-620MV", "VX-310M", "Vantage 740M-DA"; empty for other devices.
QString FirmwareModelName(TCommsDeviceType deviceType);
// Settings key under \SOFTWARE\Tavex\ZCS\Options: "VX620MV", "VX310M", "Vantage740"; else empty.
QString FirmwareModelKey(TCommsDeviceType deviceType);
// True for the 620MV and 740M, which carry an MP3 decoder.
bool ModelHasMp3Decoder(TCommsDeviceType deviceType);
// True for the networked amplifiers with an object store (620MV, 310M, 740M).
bool ModelHasObjectStore(TCommsDeviceType deviceType);

// The model code followed by 0x96 0x5A 0xA5.
bool FirmwareSignatureMatches(const QByteArray& firmware, TCommsDeviceType deviceType);

struct TFirmwareFileNames {
    QString Image;  // "FirmwareImageFilename"
    QString System; // "FirmwareFilename"
    QString LGA;    // "LGAFirmwareFilename"
    QString MP3;    // "MP3FirmwareFilename"
};

// Reads the model's key; false (names untouched) when it does not exist.
bool LoadFirmwareFileNames(TCommsDeviceType deviceType, TFirmwareFileNames& names);
// Writes the names (the MP3 name only when withMp3); nothing for other devices.
void SaveFirmwareFileNames(TCommsDeviceType deviceType, const TFirmwareFileNames& names, bool withMp3);
