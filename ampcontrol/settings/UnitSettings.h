/*
 * Declares the stored state of one unit together with the operations that act on it: setters for
 * each part, the exchange of unit settings with the amplifiers, and XML save and load. Each unit
 * holds an ID and a back-pointer to the TTavexAmpSettings model that owns it. Outgoing commands go
 * through Send and begin with the two bytes of the unit ID from Header.
 */
#pragma once
// Settings of one amplifier unit: zone assignments of its outputs, network
// settings, media servers and the user accounts of its web app.
#include "ampcontrol/settings/SettingTypes.h"

#include <QString>
#include <pugixml.hpp>
#include <vector>

class TTavexAmpSettings;

// The data members are public so that the owning model can read them directly, while changes meant
// to be reported go through the Set and Notify methods.
class TUnitSettings {
public:
    struct TMediaServer {
        QString UNC_Path;
        QString Username;
        QString Password;
        // The defaulted comparison checks every field in order, so two servers are equal only when
        // path, user name and password all match.
        bool operator==(const TMediaServer&) const = default;
    };
    struct TUserAccount {
        QString Username;
        QString Password;
        TZoneSet Zones;
        TSourceSet Sources;
        TPresetSet Presets;
        bool SettingsPageAccess = false;
        bool operator==(const TUserAccount&) const = default;
    };
    struct TNetworkSettings {
        QString HostName;
        QString TimeServerName;
        bool StaticIP = false;
        bool GetInternetTime = false;
        QString IPAddress;
        QString SubnetMask;
        QString DNS;
        QString DefaultRouter;
        QString KNXIPAddress;
        uint8_t KNXInterfaceType = 0;
        bool operator==(const TNetworkSettings&) const = default;
    };
    using TMediaServers = std::vector<TMediaServer>;
    using TUserAccounts = std::vector<TUserAccount>;
    using TZoneAssignments = std::vector<uint8_t>;

    // The root is not owned and must outlive the unit; mAvailableSettings starts empty.
    TUnitSettings(TTavexAmpSettings* root, quint16 unitId) : mUnitID(unitId), mRoot(root) {}

    void SetZoneAssignments(const TZoneAssignments& value);
    void SetNetworkSettings(const TNetworkSettings& value);
    void SetMediaServers(const TMediaServers& value);
    void SetUserAccounts(const TUserAccounts& value);
    void NotifyUnitSettingChange(TUnitSetting setting);

    void ProcessCommand(uint8_t command, bool amp, bool preamp, const TCommandData& data);
    void SendSetting(TUnitSetting setting);
    void RequestSetting(TUnitSetting setting);

    void Save(pugi::xml_node parent) const;
    void Load(pugi::xml_node parent);

    // Copies of a unit carry the same root pointer until this rebinds it.
    void SetRoot(TTavexAmpSettings* root) { mRoot = root; }

    quint16 mUnitID;
    TSettingSet mAvailableSettings;
    TMediaServers mMediaServers;
    TUserAccounts mUserAccounts;
    TNetworkSettings mNetworkSettings;
    TZoneAssignments mZoneAssignments;

private:
    // The unit ID goes out high byte first, so ID 300 (0x012C) gives the bytes {1, 44}.
    TCommandData Header() const { return TCommandData{mUnitID >> 8, mUnitID & 0xFF}; }
    void Send(uint8_t command, const TCommandData& data);
    TTavexAmpSettings* mRoot;
};

// Four bytes of a dotted quad; a part that is missing or no number 0..255
// gives 0 and is not consumed.
std::vector<int> DottedQuadToBytes(const QString& text);
QString BytesToDottedQuad(int a, int b, int c, int d);
