/*
 * Maps each of three supported amplifier models to its firmware code, display name and settings
 * key, and stores the last firmware file names per model under the current user's settings. The
 * per-model key from FirmwareModelKey decides where names are read and written, and an empty key
 * makes both load and save do nothing. FirmwareModelCode is also the test for an object store and
 * the first byte of the firmware signature check.
 */
#include "ampcontrol/forms/usbtools/FirmwareFiles.h"
#include "platform/Settings.h"

namespace {
// The key is appended unchanged, so an empty key would give the bare options path; both callers
// return before that case.
QString ModelKeyPath(const QString& key) {
    return QStringLiteral("\\SOFTWARE\\Tavex\\ZCS\\Options\\") + key;
}
} // namespace

int FirmwareModelCode(TCommsDeviceType deviceType) {
    switch (deviceType) {
    case TavexAmp_620MV:
        return 0x05;
    case TavexAmp_310M:
        return 0x07;
    case VantageAmp_740M_DA:
        return 0x08;
    // Any other device, including NoCommsDevice, gets -1, which ModelHasObjectStore and
    // FirmwareSignatureMatches treat as "no model".
    default:
        return -1;
    }
}

QString FirmwareModelName(TCommsDeviceType deviceType) {
    switch (deviceType) {
    case TavexAmp_620MV:
        return QStringLiteral("VX-620MV");
    case TavexAmp_310M:
        return QStringLiteral("VX-310M");
    case VantageAmp_740M_DA:
        return QStringLiteral("Vantage 740M-DA");
    default:
        return QString();
    }
}

QString FirmwareModelKey(TCommsDeviceType deviceType) {
    switch (deviceType) {
    case TavexAmp_620MV:
        return QStringLiteral("VX620MV");
    case TavexAmp_310M:
        return QStringLiteral("VX310M");
    case VantageAmp_740M_DA:
        return QStringLiteral("Vantage740");
    default:
        return QString();
    }
}

bool ModelHasMp3Decoder(TCommsDeviceType deviceType) {
    return deviceType == TavexAmp_620MV || deviceType == VantageAmp_740M_DA;
}

bool ModelHasObjectStore(TCommsDeviceType deviceType) {
    // Tied to FirmwareModelCode: a model added there with a code of zero or more also counts as
    // having an object store.
    return FirmwareModelCode(deviceType) >= 0;
}

bool FirmwareSignatureMatches(const QByteArray& firmware, TCommsDeviceType deviceType) {
    const int code = FirmwareModelCode(deviceType);
    // The size test comes before indexing, so a file shorter than four bytes fails instead of
    // reading past its end.
    return code >= 0 && firmware.size() >= 4 && uint8_t(firmware[0]) == code &&
           uint8_t(firmware[1]) == 0x96 && uint8_t(firmware[2]) == 0x5A && uint8_t(firmware[3]) == 0xA5;
}

bool LoadFirmwareFileNames(TCommsDeviceType deviceType, TFirmwareFileNames& names) {
    const QString key = FirmwareModelKey(deviceType);
    if (key.isEmpty()) return false;
    platform::TRegistryKey reg(platform::RegistryScope::CurrentUser, ModelKeyPath(key));
    // A missing key leaves names as the caller passed them.
    if (!reg.Exists()) return false;
    names.Image = reg.ReadString(QStringLiteral("FirmwareImageFilename"));
    names.System = reg.ReadString(QStringLiteral("FirmwareFilename"));
    names.LGA = reg.ReadString(QStringLiteral("LGAFirmwareFilename"));
    names.MP3 = reg.ReadString(QStringLiteral("MP3FirmwareFilename"));
    return true;
}

void SaveFirmwareFileNames(TCommsDeviceType deviceType, const TFirmwareFileNames& names, bool withMp3) {
    const QString key = FirmwareModelKey(deviceType);
    if (key.isEmpty()) return;
    platform::TRegistryKey reg(platform::RegistryScope::CurrentUser, ModelKeyPath(key));
    reg.WriteString(QStringLiteral("FirmwareImageFilename"), names.Image);
    reg.WriteString(QStringLiteral("FirmwareFilename"), names.System);
    reg.WriteString(QStringLiteral("LGAFirmwareFilename"), names.LGA);
    // Skipping the MP3 name for models without a decoder keeps any name already stored under the
    // key.
    if (withMp3) reg.WriteString(QStringLiteral("MP3FirmwareFilename"), names.MP3);
    reg.Flush();
}
