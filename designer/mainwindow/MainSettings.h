#pragma once
// The designer's per-user settings that the main window reads at its first
// activation and writes when it is destroyed, with their defaults and
// ranges, and the dock switches of the Tools > Docking menu. Headless.
#include "platform/Settings.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

namespace zdm {

// The designer's key, per user and machine-wide; packages are under "Packages".
inline constexpr const char* ZDMKeyPath = "\\SOFTWARE\\Tavex\\ZDM";
inline constexpr const char* ZDMPackagesKeyPath = "\\SOFTWARE\\Tavex\\ZDM\\Packages";

// The dock switches: menu item, caption, stored value, check mark at start.
struct TDockSwitchRow {
    const char* menuName;
    const char* caption;
    const char* valueName;
    bool initial;
};
inline constexpr int DockSwitchCount = 7;
extern const std::array<TDockSwitchRow, DockSwitchCount> DockSwitchRows;

inline constexpr int MaxMacroItemRepeats = 15;
inline constexpr int MaxMacroItemDelay = 8;
inline constexpr int VersionCheckDays = 14;

struct TMainSettings {
    QUuid standardSound;
    int keypadDeviceType = 0;
    std::optional<QString> colourPalette;
    std::array<bool, DockSwitchCount> dock{};
    std::optional<int> macroItemRepeats; // clamped to 0..15
    std::optional<int> macroItemDelay;   // clamped to 0..8
    int selectedImageGallery = 0;
    int selectedSoundGallery = 0;
    bool versionCheckDue = false;

    TMainSettings();

    // Reads the per-user values in their order. A value that cannot be read
    // ends the reading silently; the rest keep their defaults. `now` decides
    // whether the update check is due (missing "LastVersionCheck": now).
    void Read(const platform::TRegistryKey& key, const QDateTime& now);
    // Writes what the main window stores at its destruction; a keypad type
    // code of 0 (no type) is not written.
    void Write(platform::TRegistryKey& key) const;
};

// "StandardSound" of a key as a GUID; NoGUID when missing or empty. A
// malformed text raises EConvertError.
QUuid ReadStandardSound(const platform::TRegistryKey& key);

// A stored check time: ISO 8601 text or a day count since 1899-12-30 (UTC).
// Raises EConvertError when it is neither.
QDateTime StoredDateTime(const QVariant& value);

} // namespace zdm
