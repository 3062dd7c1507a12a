/*
 * Loads and stores the designer's per-user settings in a settings key, using a table of dock
 * switches shared by the docking menu and the stored values. Read fills the fields in a fixed
 * order inside one try block. The first malformed value ends the reading, and every later field
 * keeps its constructor default or earlier value. Write stores most fields back. LastVersionCheck
 * is not among them; the update check writes it.
 */
#include "designer/mainwindow/MainSettings.h"

#include "model/Exceptions.h"
#include "model/ZDMObject.h"

#include <algorithm>

namespace zdm {

// A row's position is its index into TMainSettings::dock. The "&&" in a caption shows one
// ampersand in a Qt menu.
const std::array<TDockSwitchRow, DockSwitchCount> DockSwitchRows{{
    {"mnuDockButtonImagesWindow", "Button Images Window", "DockButtonImagesWindow", true},
    {"mnuDockDevicesWindow", "Devices Window", "DockDevicesWindow", false},
    {"mnuDockFindKeypadsWindow", "Find Keypads Window", "DockFindKeypadsWindow", false},
    {"mnuDockIRCommandEditWindow", "IR Command Edit Window", "DockIRCommandEditWindow", true},
    {"mnuDockRS232CommandEditWindow", "RS232 && IP Command Edit Windows", "DockRS232CommandEditWindow", true},
    {"mnuDockNewEditorWindow", "New Designer Window", "DockNewEditorWindow", false},
    {"mnuDockPageItemPropertiesWindow", "Extended Properties Windows", "DockPageItemPropertiesWindow", false},
}};

namespace {

QString Name(const char* text) { return QString::fromLatin1(text); }

// An integer value; a value that is present but no number is a read error.
std::optional<int> ReadInt(const platform::TRegistryKey& key, const char* name) {
    // A missing value gives nullopt, so the caller keeps its default.
    if (!key.ValueExists(Name(name))) return std::nullopt;
    bool ok = false;
    const int v = key.Read(Name(name)).toInt(&ok);
    // For example, "12a" throws, and the throw ends the whole Read.
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Name(name)));
    return v;
}

// Accepts "true" or "false" in any case and with surrounding spaces, or an integer where nonzero
// means true. For example, " True " and "2" give true, "0" gives false, and "yes" throws.
bool ReadSwitch(const platform::TRegistryKey& key, const char* name, bool def) {
    if (!key.ValueExists(Name(name))) return def;
    const QString s = key.ReadString(Name(name)).trimmed().toLower();
    if (s == QLatin1String("true")) return true;
    if (s == QLatin1String("false")) return false;
    bool ok = false;
    const int i = s.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(Name(name)));
    return i != 0;
}

} // namespace

TMainSettings::TMainSettings() {
    // Each switch starts at its row's initial mark, which a missing stored value leaves unchanged.
    for (int i = 0; i < DockSwitchCount; ++i)
        dock[size_t(i)] = DockSwitchRows[size_t(i)].initial;
}

QUuid ReadStandardSound(const platform::TRegistryKey& key) {
    const QString text = key.ReadString(QStringLiteral("StandardSound"));
    return text.isEmpty() ? NoGUID : StringToGUID(text);
}

QDateTime StoredDateTime(const QVariant& value) {
    bool ok = false;
    // A number is a day count with a fraction. For example, 1.5 adds 129600000 ms, a day and a
    // half past the epoch. Any other value must be ISO 8601 text, as the update check writes it.
    const double days = value.toDouble(&ok);
    if (ok) {
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        return epoch.addMSecs(qint64(days * 86400000.0));
    }
    QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!t.isValid()) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
    return t;
}

void TMainSettings::Read(const platform::TRegistryKey& key, const QDateTime& now) {
    try {
        standardSound = ReadStandardSound(key);
        keypadDeviceType = ReadInt(key, "KeypadDeviceType").value_or(0);
        if (key.ValueExists(QStringLiteral("ColourPalette")))
            colourPalette = key.ReadString(QStringLiteral("ColourPalette"));
        for (int i = 0; i < DockSwitchCount; ++i)
            dock[size_t(i)] = ReadSwitch(key, DockSwitchRows[size_t(i)].valueName, dock[size_t(i)]);
        // Out-of-range values are clamped: 20 repeats become 15, and a delay of -3 becomes 0. A
        // missing value leaves the optional as it was.
        if (auto v = ReadInt(key, "DefaultMacroItemRepeats")) macroItemRepeats = std::clamp(*v, 0, MaxMacroItemRepeats);
        if (auto v = ReadInt(key, "DefaultMacroItemDelay")) macroItemDelay = std::clamp(*v, 0, MaxMacroItemDelay);
        selectedImageGallery = ReadInt(key, "SelectedImageGallery").value_or(0);
        selectedSoundGallery = ReadInt(key, "SelectedSoundGallery").value_or(0);
        // A check that never ran is due now. Otherwise the check is due when the last check plus
        // VersionCheckDays lies before now; an unreadable time throws and leaves the flag
        // unchanged.
        if (!key.ValueExists(QStringLiteral("LastVersionCheck")))
            versionCheckDue = true;
        else
            versionCheckDue = StoredDateTime(key.Read(QStringLiteral("LastVersionCheck"))).addDays(VersionCheckDays) < now;
    } catch (const ETavexError&) {
        // The rest of the values keep their defaults.
    }
}

void TMainSettings::Write(platform::TRegistryKey& key) const {
    if (keypadDeviceType != 0) key.WriteInteger(QStringLiteral("KeypadDeviceType"), keypadDeviceType);
    // An unset palette or macro value is not written, so a value stored earlier stays in the key.
    if (colourPalette) key.WriteString(QStringLiteral("ColourPalette"), *colourPalette);
    for (int i = 0; i < DockSwitchCount; ++i)
        key.WriteBool(Name(DockSwitchRows[size_t(i)].valueName), dock[size_t(i)]);
    if (macroItemRepeats) key.WriteInteger(QStringLiteral("DefaultMacroItemRepeats"), *macroItemRepeats);
    if (macroItemDelay) key.WriteInteger(QStringLiteral("DefaultMacroItemDelay"), *macroItemDelay);
    key.WriteInteger(QStringLiteral("SelectedImageGallery"), selectedImageGallery);
    key.WriteInteger(QStringLiteral("SelectedSoundGallery"), selectedSoundGallery);
}

} // namespace zdm
