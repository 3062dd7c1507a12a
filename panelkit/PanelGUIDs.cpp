/*
 * Defines the QUuid forms of the applet and extender class GUIDs, each parsed from the braced text
 * the header defines, and two lookups over them. MapObjectTypeID turns an object type from an
 * older file into a class GUID through a fixed table of the digital-amp applets.
 * FindKnownPluginClass finds the display name and package of a plug-in class GUID in a table of
 * rows. Neither lookup changes any state, and the returned row pointers point into a static table
 * that lasts for the whole run.
 */
#include "panelkit/PanelGUIDs.h"

// Each constant is parsed from the same macro that Q_CLASSINFO uses, so the QUuid form and the
// text form of one class cannot drift apart.
const QUuid ZoneLinkAppletGUID = QUuid::fromString(QLatin1String(ZoneLinkAppletGUIDText));
const QUuid ZoneNameAppletGUID = QUuid::fromString(QLatin1String(ZoneNameAppletGUIDText));
const QUuid VX620MVClockAppletGUID = QUuid::fromString(QLatin1String(VX620MVClockAppletGUIDText));
const QUuid SourceNameAppletGUID = QUuid::fromString(QLatin1String(SourceNameAppletGUIDText));
const QUuid VX620MVAlarmAppletGUID = QUuid::fromString(QLatin1String(VX620MVAlarmAppletGUIDText));
const QUuid DNDAppletGUID = QUuid::fromString(QLatin1String(DNDAppletGUIDText));
const QUuid PresetNameAppletGUID = QUuid::fromString(QLatin1String(PresetNameAppletGUIDText));
const QUuid PresetZonesAppletGUID = QUuid::fromString(QLatin1String(PresetZonesAppletGUIDText));
const QUuid NetworkSetupAppletGUID = QUuid::fromString(QLatin1String(NetworkSetupAppletGUIDText));
const QUuid USBNavigationAppletGUID = QUuid::fromString(QLatin1String(USBNavigationAppletGUIDText));
const QUuid TempDisplayAppletGUID = QUuid::fromString(QLatin1String(TempDisplayAppletGUIDText));
const QUuid PresetStringsAppletGUID = QUuid::fromString(QLatin1String(PresetStringsAppletGUIDText));
const QUuid MediaServerAppletGUID = QUuid::fromString(QLatin1String(MediaServerAppletGUIDText));
const QUuid AudioFormatAppletGUID = QUuid::fromString(QLatin1String(AudioFormatAppletGUIDText));
const QUuid AutonomicAppletGUID = QUuid::fromString(QLatin1String(AutonomicAppletGUIDText));
const QUuid CBusLightingAppletGUID = QUuid::fromString(QLatin1String(CBusLightingAppletGUIDText));
const QUuid ClockAppletGUID = QUuid::fromString(QLatin1String(ClockAppletGUIDText));
const QUuid CommsTestAppletGUID = QUuid::fromString(QLatin1String(CommsTestAppletGUIDText));
const QUuid DLOAppletGUID = QUuid::fromString(QLatin1String(DLOAppletGUIDText));
const QUuid DorodavDVDAppletGUID = QUuid::fromString(QLatin1String(DorodavDVDAppletGUIDText));
const QUuid DorodavReceiverAppletGUID = QUuid::fromString(QLatin1String(DorodavReceiverAppletGUIDText));
const QUuid DorodavReceiverLiteAppletGUID = QUuid::fromString(QLatin1String(DorodavReceiverLiteAppletGUIDText));
const QUuid DorodavReceiverZone2AppletGUID = QUuid::fromString(QLatin1String(DorodavReceiverZone2AppletGUIDText));
const QUuid DorodavReceiverZone3AppletGUID = QUuid::fromString(QLatin1String(DorodavReceiverZone3AppletGUIDText));
const QUuid DorodavTunerAppletGUID = QUuid::fromString(QLatin1String(DorodavTunerAppletGUIDText));
const QUuid ReQuestAppletGUID = QUuid::fromString(QLatin1String(ReQuestAppletGUIDText));
const QUuid SlideshowAppletGUID = QUuid::fromString(QLatin1String(SlideshowAppletGUIDText));
const QUuid TavexAlarmConfigAppletGUID = QUuid::fromString(QLatin1String(TavexAlarmConfigAppletGUIDText));
const QUuid VantageDMMAppletGUID = QUuid::fromString(QLatin1String(VantageDMMAppletGUIDText));
const QUuid iPortAppletGUID = QUuid::fromString(QLatin1String(iPortAppletGUIDText));
const QUuid CBusLightingPageItemExtenderGUID = QUuid::fromString(QLatin1String(CBusLightingPageItemExtenderGUIDText));

QUuid MapObjectTypeID(uint8_t ObjectType) {
    // The entry order matters: index i stands for object type 77 + i, so the 14 entries cover 77
    // to 90. A new entry or a change of order changes which GUID an old file's element gets.
    static const QUuid* const DigitalAmpApplets[] = {
        &ZoneLinkAppletGUID,
        &ZoneNameAppletGUID,
        &VX620MVClockAppletGUID,
        &SourceNameAppletGUID,
        &VX620MVAlarmAppletGUID,
        &DNDAppletGUID,
        &PresetNameAppletGUID,
        &PresetZonesAppletGUID,
        &NetworkSetupAppletGUID,
        &USBNavigationAppletGUID,
        &TempDisplayAppletGUID,
        &PresetStringsAppletGUID,
        &MediaServerAppletGUID,
        &AudioFormatAppletGUID,
    };
    // For example, type 79 gives index 2, which is VX620MVClockAppletGUID. The range check keeps
    // the index between 0 and 13. Any type outside 77-90 returns a default QUuid, which is null.
    if (ObjectType >= 77 && ObjectType <= 90) return *DigitalAmpApplets[ObjectType - 77];
    return {};
}

const TKnownPluginClass* FindKnownPluginClass(const QUuid& ClassGUID) {
    // Each row keeps the GUID as text rather than as a QUuid. Some of these GUIDs, such as the
    // display keypad variants, have no QUuid constant in this file.
    struct TRow {
        const char* GUIDText;
        TKnownPluginClass Class;
    };
    // Several rows name the same package. Name is the text shown to a user, and Package names the
    // run-time package that brings the class.
    static const TRow Rows[] = {
        {DorodavTunerAppletGUIDText, {"Dorodav Tuner", "avrplugins_4_2"}},
        {DorodavTunerPNDAppletGUIDText, {"Dorodav Tuner (display keypad)", "avrplugins_4_2"}},
        {DorodavDVDAppletGUIDText, {"Dorodav CD/DVD Player", "avrplugins_4_2"}},
        {DorodavDVDPNDAppletGUIDText, {"Dorodav CD/DVD Player (display keypad)", "avrplugins_4_2"}},
        {DorodavReceiverAppletGUIDText, {"Dorodav Receiver", "avrplugins_4_2"}},
        {DorodavReceiverLiteAppletGUIDText, {"Dorodav Receiver Lite", "avrplugins_4_2"}},
        {DorodavReceiverZone2AppletGUIDText, {"Dorodav Receiver zone 2", "avrplugins_4_2"}},
        {DorodavReceiverZone3AppletGUIDText, {"Dorodav Receiver zone 3", "avrplugins_4_2"}},
        {DorodavReceiverPNDAppletGUIDText, {"Dorodav Receiver (display keypad)", "avrplugins_4_2"}},
        {DorodavReceiverContainerExtenderGUIDText, {"Dorodav Receiver button extender", "avrplugins_4_2"}},
        {VXPlayCtrlAppletGUIDText, {"Tavex Media Player", "mediaplugins_4_2"}},
        {VXPlayCtrlPNDAppletGUIDText, {"Tavex Media Player (display keypad)", "mediaplugins_4_2"}},
        {iPortAppletGUIDText, {"iPort", "mediaplugins_4_2"}},
        {iPortPNDAppletGUIDText, {"iPort (display keypad)", "mediaplugins_4_2"}},
        {DLOAppletGUIDText, {"DLO Homedock Pro", "mediaplugins_4_2"}},
        {AutonomicAppletGUIDText, {"Autonomic Media Center", "mediaplugins_4_2"}},
        {AutonomicPNDAppletGUIDText, {"Autonomic Media Center (display keypad)", "mediaplugins_4_2"}},
        {VantageDMMAppletGUIDText, {"Vantage DMM", "mediaplugins_4_2"}},
        {ReQuestAppletGUIDText, {"ReQuest F-Series", "mediaplugins_4_2"}},
        {CBusLightingAppletGUIDText, {"C-Bus Lighting", "lightplugins_4_2"}},
        {CBusLightingPageItemExtenderGUIDText, {"C-Bus Lighting button extender", "lightplugins_4_2"}},
    };
    // A null GUID returns none at once, so the table is never scanned for it.
    if (ClassGUID.isNull()) return nullptr;
    // Every call parses the text of each row again and compares the result. The scan is linear and
    // returns the first row that matches. The returned pointer points into the static table and
    // stays valid for the whole run.
    for (const TRow& row : Rows)
        if (QUuid::fromString(QLatin1String(row.GUIDText)) == ClassGUID) return &row.Class;
    // A GUID that no row declares gives none. This includes the applets in the list above that are
    // absent from this table, such as ClockAppletGUID.
    return nullptr;
}
