#pragma once
// Class GUIDs of the applets and extenders that plug-in packages declare with
// the panel package's values, as braced text for Q_CLASSINFO("ClassGUID", ...)
// (<Name>GUIDText) and as QUuid (<Name>GUID); and the mapping from the object
// types of older files to class GUIDs. The values are this package's own.
#include <QUuid>
#include <cstdint>

#define ZoneLinkAppletGUIDText "{16F6B4A1-B17E-4676-B82D-2995FE705C4C}"
#define ZoneNameAppletGUIDText "{5B77AB77-70F2-4363-B1FD-2DAC32DA8744}"
#define VX620MVClockAppletGUIDText "{46E208FF-818B-4956-BA46-9633D607D16D}"
#define SourceNameAppletGUIDText "{6316FFAC-74CD-4CEA-90D0-A56C468DF287}"
#define VX620MVAlarmAppletGUIDText "{074C4DAC-34A7-4EDE-AE45-FD9DE85D3656}"
#define DNDAppletGUIDText "{20D78477-6603-4D7C-AFA3-579C34F84A6D}"
#define PresetNameAppletGUIDText "{5289F7C4-CEE0-4634-8588-D7460B9936C5}"
#define PresetZonesAppletGUIDText "{18581D67-BABB-4A4D-A2D0-0089FE413B6B}"
#define NetworkSetupAppletGUIDText "{207FCA42-128D-4355-A6CB-2B8483077CA0}"
#define USBNavigationAppletGUIDText "{782B0B12-7524-45B4-B196-6A39518CCA55}"
#define TempDisplayAppletGUIDText "{98DB3B14-A4D3-473C-AFE9-8E6C6C9DA7E2}"
#define PresetStringsAppletGUIDText "{139D86DA-BCAB-4D35-BBE1-6AFEF0C2327F}"
#define MediaServerAppletGUIDText "{8E60E32A-361C-4AE2-A743-BDD796BCF009}"
#define AudioFormatAppletGUIDText "{1C833EB6-6AFE-44F2-B5AF-5CB44C1F3837}"
#define AutonomicAppletGUIDText "{6604CD67-1778-49F2-828F-94ACD50B17E7}"
#define CBusLightingAppletGUIDText "{E4519233-10D1-4D1F-825B-72161595470D}"
#define ClockAppletGUIDText "{82DBF2C7-830E-4D69-BA75-39239C1EE65C}"
#define CommsTestAppletGUIDText "{56D3D5DD-0FB7-4D8E-9A23-82713125AC3B}"
#define DLOAppletGUIDText "{D30487EF-C376-4180-958E-2B89DFA1DD87}"
#define DorodavDVDAppletGUIDText "{D7268017-0867-405B-87BC-8FB2984F7BCD}"
#define DorodavReceiverAppletGUIDText "{D653C1F8-5FB6-4A00-BE72-DF1F0CB193ED}"
#define DorodavReceiverLiteAppletGUIDText "{3851F8E8-DF14-450C-9633-B17AB01C2F4B}"
#define DorodavReceiverZone2AppletGUIDText "{77520211-1831-4DB2-8B8E-636D25184C4D}"
#define DorodavReceiverZone3AppletGUIDText "{4CE94B04-B3D5-4ED3-90A7-5EC71D82B257}"
#define DorodavTunerAppletGUIDText "{B0B324FC-AF55-4784-870A-996FA816EEA2}"
#define ReQuestAppletGUIDText "{AEF4940F-06F0-4E5E-A88E-94E0E67DADCE}"
#define SlideshowAppletGUIDText "{6837B896-9039-4276-B315-5CC6937A3578}"
#define TavexAlarmConfigAppletGUIDText "{C203B9E4-446C-4E40-962F-94494F0031CD}"
#define VantageDMMAppletGUIDText "{3194D90A-A284-4540-BD4A-4D85FDCF3ECA}"
#define iPortAppletGUIDText "{739771EC-F05C-4775-A796-CD43594C6389}"
#define CBusLightingPageItemExtenderGUIDText "{4C16A526-38B9-4DB9-A1E1-9D049BD45EF4}"
#define DorodavTunerPNDAppletGUIDText "{F69E8D8C-7E09-4CCA-82E3-988C2D7D34E6}"
#define DorodavDVDPNDAppletGUIDText "{A4C310AA-A640-4F67-92CC-D3038B88E10C}"
#define DorodavReceiverPNDAppletGUIDText "{56CD14D1-F097-4494-9605-0A801841E204}"
#define DorodavReceiverContainerExtenderGUIDText "{CC20DE7A-9FAF-448C-B753-5EFF51CE74B5}"
#define VXPlayCtrlAppletGUIDText "{70830D7F-C304-4A7E-A4F9-26786554E94C}"
#define iPortPNDAppletGUIDText "{F610D279-F262-493C-AB9F-462E2E018EB2}"
#define AutonomicPNDAppletGUIDText "{7629C793-8A53-4BEC-A0F4-4699F4D35066}"
#define VXPlayCtrlPNDAppletGUIDText "{0178A03F-5267-4BB6-B76D-F27CE4B563B4}"
extern const QUuid ZoneLinkAppletGUID;
extern const QUuid ZoneNameAppletGUID;
extern const QUuid VX620MVClockAppletGUID;
extern const QUuid SourceNameAppletGUID;
extern const QUuid VX620MVAlarmAppletGUID;
extern const QUuid DNDAppletGUID;
extern const QUuid PresetNameAppletGUID;
extern const QUuid PresetZonesAppletGUID;
extern const QUuid NetworkSetupAppletGUID;
extern const QUuid USBNavigationAppletGUID;
extern const QUuid TempDisplayAppletGUID;
extern const QUuid PresetStringsAppletGUID;
extern const QUuid MediaServerAppletGUID;
extern const QUuid AudioFormatAppletGUID;
extern const QUuid AutonomicAppletGUID;
extern const QUuid CBusLightingAppletGUID;
extern const QUuid ClockAppletGUID;
extern const QUuid CommsTestAppletGUID;
extern const QUuid DLOAppletGUID;
extern const QUuid DorodavDVDAppletGUID;
extern const QUuid DorodavReceiverAppletGUID;
extern const QUuid DorodavReceiverLiteAppletGUID;
extern const QUuid DorodavReceiverZone2AppletGUID;
extern const QUuid DorodavReceiverZone3AppletGUID;
extern const QUuid DorodavTunerAppletGUID;
extern const QUuid ReQuestAppletGUID;
extern const QUuid SlideshowAppletGUID;
extern const QUuid TavexAlarmConfigAppletGUID;
extern const QUuid VantageDMMAppletGUID;
extern const QUuid iPortAppletGUID;
extern const QUuid CBusLightingPageItemExtenderGUID;

// A class of the run-time packages as a user can look for it: its name and
// the package that brings it.
struct TKnownPluginClass {
    const char* Name;
    const char* Package;
};
// The class of a GUID that one of the run-time packages declares, or none.
const TKnownPluginClass* FindKnownPluginClass(const QUuid& ClassGUID);

// The class GUID of an applet or extender element that names its class by
// object type (older files): 77-90 are the digital-amp GUI applets; every
// other type gives NoGUID.
QUuid MapObjectTypeID(uint8_t ObjectType);
