/*
 * Mirrors the settings of one bus unit, named by a 16-bit id: zone assignments, network settings,
 * media servers and user accounts. A received packet counts only when its first two bytes carry
 * the unit id; it is decoded into a copy that replaces the stored value through a setter, which
 * marks the setting available and reports it through the root model. SendSetting encodes available
 * settings only, placing Header() before the data and sending through the root's SendAmpCommand.
 * List settings go out entry by entry, then as a count message that the decoder uses to set the
 * list's length. Save and Load write and read the same settings as XML sections.
 */
#include "ampcontrol/settings/UnitSettings.h"

#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/DebugOutput.h"

#include <string_view>

namespace {

// Appends the UTF-8 bytes of text with no terminator; callers add the zero themselves where the
// layout needs one.
void AppendText(TCommandData& data, const QString& text) {
    TCommandData bytes;
    LabelToBytes(text, bytes);
    for (int b : bytes)
        data.push_back(b);
}

// Index of the first zero at or after from, or -1 when none follows.
int FindZero(const TCommandData& data, int from) {
    for (int i = from; i < static_cast<int>(data.size()); ++i)
        if (data[i] == 0) return i;
    return -1;
}

// Lists whose length travels as one byte cannot hold more entries.
constexpr int kMaxListLength = 255;

} // namespace

// Always returns four bytes. A part that is empty, longer than three characters, not all digits or
// above 255 becomes 0 and the position stays put, so the later parts read the same bad text and
// also become 0. Example: "10.x.2.3" gives 10, 0, 0, 0; "1.2" gives 1, 2, 0, 0; text after a
// fourth part is ignored.
std::vector<int> DottedQuadToBytes(const QString& text) {
    std::vector<int> bytes;
    qsizetype pos = 0;
    for (int part = 0; part < 4; ++part) {
        qsizetype end = text.indexOf(QLatin1Char('.'), pos);
        if (end < 0) end = text.size();
        const QString token = text.mid(pos, end - pos);
        bool ok = !token.isEmpty() && token.size() <= 3;
        for (QChar c : token)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) ok = false;
        const int value = ok ? token.toInt() : -1;
        if (ok && value <= 255) {
            bytes.push_back(value);
            // After the last dot, end equals the text size, so any further part reads an empty
            // token and becomes 0.
            pos = end < text.size() ? end + 1 : end;
        } else {
            bytes.push_back(0);
        }
    }
    return bytes;
}

QString BytesToDottedQuad(int a, int b, int c, int d) {
    return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

void TUnitSettings::NotifyUnitSettingChange(TUnitSetting setting) {
    // Availability is marked before the report, so a subscriber reacting to it already finds the
    // setting sendable.
    mAvailableSettings.set(setting);
    mRoot->FireUnitSettingChange(setting, mUnitID);
}

void TUnitSettings::SetZoneAssignments(const TZoneAssignments& value) {
    mZoneAssignments = value;
    NotifyUnitSettingChange(ZoneAssignmentsSetting);
}
void TUnitSettings::SetNetworkSettings(const TNetworkSettings& value) {
    mNetworkSettings = value;
    NotifyUnitSettingChange(NetworkSetting);
}
void TUnitSettings::SetMediaServers(const TMediaServers& value) {
    mMediaServers = value;
    NotifyUnitSettingChange(MediaServersSetting);
}
void TUnitSettings::SetUserAccounts(const TUserAccounts& value) {
    mUserAccounts = value;
    NotifyUnitSettingChange(UserAccountsSetting);
}

void TUnitSettings::Send(uint8_t command, const TCommandData& data) {
    // Header() goes first and the caller's bytes follow unchanged; zone -1 without the preamp flag
    // addresses all zones.
    TCommandData packet = Header();
    for (int b : data)
        packet.push_back(b);
    mRoot->SendAmpCommand(command, -1, false, packet);
}

// --- decoding ---------------------------------------------------------------

void TUnitSettings::ProcessCommand(uint8_t command, bool, bool, const TCommandData& data) {
    const int n = static_cast<int>(data.size());
    // Every unit sees every broadcast; only packets whose first two bytes equal this unit's id,
    // high byte first, are decoded. Example: unit 0x0102 accepts data beginning 1, 2. The two
    // flags are not used.
    if (n < 2 || data[0] != (mUnitID >> 8) || data[1] != (mUnitID & 0xFF)) return;
    switch (command) {
    // A reply to the assignment request: bytes from index 2 on are zone numbers in order. One
    // value above 95 drops the whole reply; a reply with no further bytes stores an empty table.
    case ReplyCode(cmdZoneAssignmentReq): { // zone assignments
        TZoneAssignments table;
        for (int i = 2; i < n; ++i) {
            if (data[i] > 95) return;
            table.push_back(static_cast<uint8_t>(data[i]));
        }
        SetZoneAssignments(table);
        break;
    }
    case cmdNetworkSettings: { // network settings, one part per message
        if (n < 3) return;
        // Starts from the stored settings, so each message changes only its own part. A message
        // number other than 1 to 4, or a message 3 or 4 shorter than its layout, still stores and
        // reports the unchanged settings.
        TNetworkSettings s = mNetworkSettings;
        const int message = data[2];
        if (message == 1) {
            s.HostName = BytesToLabel(3, n - 1, data);
        } else if (message == 2) {
            s.TimeServerName = BytesToLabel(3, n - 1, data);
        } else if (message == 3 && n >= 20) {
            s.StaticIP = (data[3] & 0x01) != 0;
            s.GetInternetTime = (data[3] & 0x02) != 0;
            s.IPAddress = BytesToDottedQuad(data[4], data[5], data[6], data[7]);
            s.SubnetMask = BytesToDottedQuad(data[8], data[9], data[10], data[11]);
            s.DNS = BytesToDottedQuad(data[12], data[13], data[14], data[15]);
            s.DefaultRouter = BytesToDottedQuad(data[16], data[17], data[18], data[19]);
        } else if (message == 4 && n >= 8) {
            s.KNXIPAddress = BytesToDottedQuad(data[3], data[4], data[5], data[6]);
            s.KNXInterfaceType = static_cast<uint8_t>(data[7]);
        }
        SetNetworkSettings(s);
        break;
    }
    case cmdMediaServers: {
        if (n < 3) return;
        TMediaServers list = mMediaServers;
        // A message of exactly three bytes carries only a count, and the list is cut or grown to
        // it. SendSetting sends this count after the entries, so it settles the final length.
        if (n == 3) {
            list.resize(static_cast<size_t>(data[2]));
        } else {
            const int index = data[2];
            // An entry is the index, then path, user name and password, each ended by a zero. Each
            // range given to BytesToLabel ends on that zero, which the trim removes as a control
            // character.
            const int z1 = FindZero(data, 3);
            const int z2 = z1 >= 0 ? FindZero(data, z1 + 1) : -1;
            int zl = -1;
            if (z2 >= 0)
                for (int i = z2 + 1; i < n; ++i)
                    if (data[i] == 0) zl = i;
            // The password ends at the last zero after the user name, or at the last byte when no
            // zero follows.
            if (zl < 0) zl = n - 1;
            // Example: after the id, bytes 1, 'a', 0, 'b', 0, 'c', 0 (n = 9) give z1 = 4, z2 = 6,
            // zl = 8, so entry 1 becomes path "a", user "b", password "c". When the second zero is
            // the last byte, z2 equals zl and the entry is skipped.
            if (z1 >= 0 && z2 >= 0 && z2 < zl) {
                // An index past the end grows the list, and the gap fills with default entries.
                if (list.size() < static_cast<size_t>(index + 1)) list.resize(static_cast<size_t>(index + 1));
                TMediaServer& m = list[static_cast<size_t>(index)];
                m.UNC_Path = BytesToLabel(3, z1, data);
                m.Username = BytesToLabel(z1 + 1, z2, data);
                m.Password = BytesToLabel(z2 + 1, zl, data);
            }
        }
        SetMediaServers(list);
        break;
    }
    case cmdUserAccounts: {
        if (n < 3) return;
        TUserAccounts list = mUserAccounts;
        // Count messages and entries follow the media server rules above, with two texts instead
        // of three.
        if (n == 3) {
            list.resize(static_cast<size_t>(data[2]));
        } else {
            const int index = data[2];
            const int z1 = FindZero(data, 3);
            const int z2 = z1 >= 0 ? FindZero(data, z1 + 1) : -1;
            if (z1 >= 0 && z2 >= 0) {
                if (list.size() < static_cast<size_t>(index + 1)) list.resize(static_cast<size_t>(index + 1));
                TUserAccount& u = list[static_cast<size_t>(index)];
                u.Username = BytesToLabel(3, z1, data);
                u.Password = BytesToLabel(z1 + 1, z2, data);
                // Zones are cleared whatever follows; sources, presets and page access keep the
                // entry's earlier values unless their bytes are present.
                u.Zones.Clear();
                // The byte after the password must be 1, the value SendSetting writes; any other
                // value leaves the account with new name and password and no zones.
                if (z2 + 1 < n && data[z2 + 1] == 1) {
                    // Twelve bytes of zone bits, highest zones first: zone z is bit z % 8 of byte
                    // z2 + 13 - z / 8. Example: zone 0 is bit 0 of byte z2 + 13, zone 95 is bit 7
                    // of byte z2 + 2.
                    if (z2 + 13 < n)
                        for (int z = 0; z <= 95; ++z)
                            if (data[z2 + 2 + 11 - z / 8] & (1 << (z % 8))) u.Zones.Include(z);
                    if (z2 + 16 < n) {
                        u.Sources.Clear();
                        // Three bytes, high first; bits 0 to 15 select SortedSources by position,
                        // bit 18 the media player, and the other bits are ignored.
                        const int mask = (data[z2 + 14] << 16) | (data[z2 + 15] << 8) | data[z2 + 16];
                        for (int b = 0; b < 16; ++b)
                            if (mask & (1 << b)) u.Sources.Include(SortedSources[b]);
                        if (mask & (1 << 18)) u.Sources.Include(SourceMediaPlayer);
                    }
                    if (z2 + 18 < n) {
                        u.Presets.Clear();
                        // Bits 0 to 13 select Preset1 to Preset1 + 13; the top two bits are
                        // ignored.
                        const int mask = (data[z2 + 17] << 8) | data[z2 + 18];
                        for (int k = 0; k < 14; ++k)
                            if (mask & (1 << k)) u.Presets.Include(static_cast<TPreset>(Preset1 + k));
                    }
                    // Only bit 0 of this byte grants page access.
                    if (z2 + 19 < n) u.SettingsPageAccess = (data[z2 + 19] & 1) != 0;
                }
            }
        }
        SetUserAccounts(list);
        break;
    }
    default:
        break;
    }
}

// --- encoding ---------------------------------------------------------------

void TUnitSettings::SendSetting(TUnitSetting setting) {
    // Settings that were never received, set or loaded are not sent.
    if (!mAvailableSettings.test(setting)) return;
    switch (setting) {
    case ZoneAssignmentsSetting: {
        TCommandData data;
        // One packet: the zone numbers in table order after the header.
        for (uint8_t z : mZoneAssignments)
            data.push_back(z);
        Send(cmdZoneAssignment, data);
        break;
    }
    case NetworkSetting: {
        const TNetworkSettings& s = mNetworkSettings;
        // Four packets, numbered 1 to 4 in the first data byte, the same four messages
        // ProcessCommand decodes.
        TCommandData m1{1};
        AppendText(m1, s.HostName);
        TCommandData m2{2};
        AppendText(m2, s.TimeServerName);
        // Example: static IP without internet time gives flag byte 1; an address that does not
        // parse goes out as bytes of 0 through DottedQuadToBytes.
        TCommandData m3{3, (s.StaticIP ? 1 : 0) | (s.GetInternetTime ? 2 : 0)};
        for (const QString* a : {&s.IPAddress, &s.SubnetMask, &s.DNS, &s.DefaultRouter})
            for (int b : DottedQuadToBytes(*a))
                m3.push_back(b);
        TCommandData m4{4};
        for (int b : DottedQuadToBytes(s.KNXIPAddress))
            m4.push_back(b);
        m4.push_back(s.KNXInterfaceType);
        Send(cmdNetworkSettings, m1);
        Send(cmdNetworkSettings, m2);
        Send(cmdNetworkSettings, m3);
        Send(cmdNetworkSettings, m4);
        break;
    }
    case MediaServersSetting: {
        // Entry indexes and the final count each travel in one byte, so longer lists are logged
        // and not sent.
        if (mMediaServers.size() > kMaxListLength) {
            platform::OutputDebugString(QStringLiteral("Too many media servers to send"));
            return;
        }
        // The loop runs over a copy, so a change to mMediaServers while sending does not disturb
        // it.
        const TMediaServers list = mMediaServers;
        for (size_t i = 0; i < list.size(); ++i) {
            TCommandData d{static_cast<int>(i)};
            AppendText(d, list[i].UNC_Path);
            d.push_back(0);
            AppendText(d, list[i].Username);
            d.push_back(0);
            AppendText(d, list[i].Password);
            d.push_back(0);
            Send(cmdMediaServers, d);
        }
        // The count goes last; the receiver cuts or grows its list to it.
        Send(cmdMediaServers, TCommandData{static_cast<int>(list.size())});
        break;
    }
    case UserAccountsSetting: {
        if (mUserAccounts.size() > kMaxListLength) {
            platform::OutputDebugString(QStringLiteral("Too many user accounts to send"));
            return;
        }
        const TUserAccounts list = mUserAccounts;
        for (size_t i = 0; i < list.size(); ++i) {
            const TUserAccount& u = list[i];
            TCommandData d{static_cast<int>(i)};
            AppendText(d, u.Username);
            d.push_back(0);
            AppendText(d, u.Password);
            d.push_back(0);
            d.push_back(1); // layout of the rest of the item
            // Zone bits in the layout the decoder reads: zone z sets bit z % 8 of mask byte 11 - z
            // / 8. Example: zone 9 sets bit 1 of byte 10.
            int zoneMask[12] = {};
            for (int z = 0; z <= 95; ++z)
                if (u.Zones.Contains(z)) zoneMask[11 - z / 8] |= 1 << (z % 8);
            for (int b : zoneMask)
                d.push_back(b);
            int sources = 0;
            for (int b = 0; b < 16; ++b)
                if (u.Sources.Contains(SortedSources[b])) sources |= 1 << b;
            // Only SortedSources[0..15] and the media player have bits; any other source in the
            // set is not sent.
            if (u.Sources.Contains(SourceMediaPlayer)) sources |= 1 << 18;
            d.push_back((sources >> 16) & 0xFF);
            d.push_back((sources >> 8) & 0xFF);
            d.push_back(sources & 0xFF);
            int presets = 0;
            for (int k = 0; k < 14; ++k)
                if (u.Presets.Contains(static_cast<TPreset>(Preset1 + k))) presets |= 1 << k;
            d.push_back((presets >> 8) & 0xFF);
            d.push_back(presets & 0xFF);
            // Page access as one byte, 1 or 0.
            d.push_back(u.SettingsPageAccess ? 1 : 0);
            Send(cmdUserAccounts, d);
        }
        Send(cmdUserAccounts, TCommandData{static_cast<int>(list.size())});
        break;
    }
    default:
        break; // IR routing is kept by its own window
    }
}

void TUnitSettings::RequestSetting(TUnitSetting setting) {
    switch (setting) {
    case ZoneAssignmentsSetting:
        // This request carries only Header(), the same bytes Send would produce for empty data.
        mRoot->SendAmpCommand(cmdZoneAssignmentReq, -1, false, Header());
        break;
    case NetworkSetting:
        // One request for each network message 1 to 4, with bit 7 set (0x81 to 0x84).
        for (int m = 0x81; m <= 0x84; ++m)
            Send(cmdNetworkSettings, TCommandData{m});
        break;
    case MediaServersSetting:
        Send(cmdMediaServers, TCommandData{0xFF});
        break;
    case UserAccountsSetting:
        Send(cmdUserAccounts, TCommandData{0xFF});
        break;
    default:
        break;
    }
}

// --- file -------------------------------------------------------------------

void TUnitSettings::Save(pugi::xml_node parent) const {
    // Only available settings are written; Load clears availability first, so it restores exactly
    // the sections saved.
    if (mAvailableSettings.test(ZoneAssignmentsSetting)) {
        pugi::xml_node e = AddElement(parent, "zone_assignments");
        // The length lets Load size the table before reading entries; each entry carries its
        // index, so order in the file does not matter when reading.
        SetAttribute(e, "length", static_cast<qint64>(mZoneAssignments.size()));
        for (size_t i = 0; i < mZoneAssignments.size(); ++i) {
            pugi::xml_node z = AddIntegerElement(e, "zone", mZoneAssignments[i]);
            SetAttribute(z, "index", static_cast<qint64>(i));
        }
    }
    if (mAvailableSettings.test(NetworkSetting)) {
        const TNetworkSettings& s = mNetworkSettings;
        pugi::xml_node e = AddElement(parent, "network_settings");
        AddTextElement(e, "host_name", s.HostName);
        AddTextElement(e, "timeserver_name", s.TimeServerName);
        AddBooleanElement(e, "use_static_ip", s.StaticIP);
        AddBooleanElement(e, "get_internet_time", s.GetInternetTime);
        AddTextElement(e, "ip_address", s.IPAddress);
        AddTextElement(e, "subnet_mask", s.SubnetMask);
        AddTextElement(e, "dns", s.DNS);
        AddTextElement(e, "default_router", s.DefaultRouter);
        AddTextElement(e, "knx_ip_address", s.KNXIPAddress);
        AddIntegerElement(e, "knx_interface_type", s.KNXInterfaceType);
    }
    if (mAvailableSettings.test(MediaServersSetting)) {
        pugi::xml_node e = AddElement(parent, "media_servers");
        SetAttribute(e, "length", static_cast<qint64>(mMediaServers.size()));
        for (const TMediaServer& m : mMediaServers) {
            // Path as element text, user name and password as attributes of the same element.
            pugi::xml_node u = AddTextElement(e, "unc", m.UNC_Path);
            SetAttribute(u, "username", m.Username);
            SetAttribute(u, "password", m.Password);
        }
    }
    if (mAvailableSettings.test(UserAccountsSetting)) {
        pugi::xml_node e = AddElement(parent, "user_accounts");
        SetAttribute(e, "length", static_cast<qint64>(mUserAccounts.size()));
        for (const TUserAccount& a : mUserAccounts) {
            pugi::xml_node u = AddTextElement(e, "username", a.Username);
            SetAttribute(u, "password", a.Password);
            SetAttribute(u, "zones", ZoneSetToText(a.Zones));
            SetAttribute(u, "sources", SourceSetToText(a.Sources));
            SetAttribute(u, "presets", PresetSetToText(a.Presets));
            // Written as "on" or "off"; TextToBool reads only "on" as true.
            SetAttribute(u, "settings_page_enable",
                         a.SettingsPageAccess ? QStringLiteral("on") : QStringLiteral("off"));
        }
    }
}

namespace {

// Length of a list section; 0 or less means the section is skipped.
qint64 ListLength(pugi::xml_node e) {
    // Lengths above 255 raise an error. Zero or less returns for the caller to skip the section,
    // so an empty list saved with length 0 loads as not available.
    const qint64 length = RequiredIntAttribute(e, "length");
    if (length > kMaxListLength) throw ESettingsError(NodeName(e) + QStringLiteral(" length out of range"));
    return length;
}

void CheckElementChild(pugi::xml_node parent, pugi::xml_node child) {
    // The parent is noted first, so an error names the list element rather than the stray child.
    NoteReadingNode(parent);
    if (child.type() != pugi::node_element)
        throw ESettingsError(NodeName(parent) + QStringLiteral(" holds a child that is not an element"));
}

void CheckCount(pugi::xml_node parent, pugi::xml_node child, qint64 count, qint64 length) {
    // count is the number of entries already taken; reaching length means one too many. Example:
    // with length 2, the third entry arrives with count 2 and raises.
    NoteReadingNode(child);
    if (count >= length)
        throw ESettingsError(NodeName(parent) + QStringLiteral(" holds more entries than its length"));
}

} // namespace

void TUnitSettings::Load(pugi::xml_node parent) {
    // Sections absent from the file stay unavailable because each Set call below marks only its
    // own section; their old values remain in memory. An error stops the load, and sections
    // already stored keep their new values.
    mAvailableSettings.reset();
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        const std::string_view name = e.name();
        if (name == "zone_assignments") {
            const qint64 length = ListLength(e);
            if (length <= 0) continue;
            // Entries start as zone 0; an index the file leaves out stays 0, and a repeated index
            // overwrites the earlier one.
            TZoneAssignments table(static_cast<size_t>(length), 0);
            qint64 count = 0;
            // Every child here counts toward the length whatever its name, unlike the two lists
            // below, which skip other names.
            for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
                CheckElementChild(e, c);
                CheckCount(e, c, count++, length);
                const qint64 index = CheckRange(RequiredIntAttribute(c, "index"), 0, length - 1, "index");
                table[static_cast<size_t>(index)] =
                    static_cast<uint8_t>(CheckRange(StrToInt(ElementText(c)), 0, 95, "zone"));
            }
            SetZoneAssignments(table);
        } else if (name == "network_settings") {
            // Starts from default settings, not the stored ones, so a child the file omits takes
            // its default; unknown children are skipped.
            TNetworkSettings s;
            for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) continue;
                const std::string_view cn = c.name();
                const QString text = ElementText(c);
                if (cn == "host_name")
                    s.HostName = text;
                else if (cn == "timeserver_name")
                    s.TimeServerName = text;
                else if (cn == "use_static_ip")
                    s.StaticIP = TextToBool(text);
                else if (cn == "get_internet_time")
                    s.GetInternetTime = TextToBool(text);
                else if (cn == "ip_address")
                    s.IPAddress = text;
                else if (cn == "subnet_mask")
                    s.SubnetMask = text;
                else if (cn == "dns")
                    s.DNS = text;
                else if (cn == "default_router")
                    s.DefaultRouter = text;
                else if (cn == "knx_ip_address")
                    s.KNXIPAddress = text;
                else if (cn == "knx_interface_type")
                    s.KNXInterfaceType =
                        static_cast<uint8_t>(CheckRange(StrToInt(text), 0, 255, "knx_interface_type"));
            }
            SetNetworkSettings(s);
        } else if (name == "media_servers") {
            const qint64 length = ListLength(e);
            if (length <= 0) continue;
            // Entries the file does not supply stay default; children with other names are skipped
            // without counting.
            TMediaServers list(static_cast<size_t>(length));
            qint64 count = 0;
            for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
                CheckElementChild(e, c);
                if (std::string_view(c.name()) != "unc") continue;
                CheckCount(e, c, count, length);
                TMediaServer& m = list[static_cast<size_t>(count++)];
                m.UNC_Path = ElementText(c);
                m.Username = AttributeText(c, "username");
                m.Password = AttributeText(c, "password");
            }
            SetMediaServers(list);
        } else if (name == "user_accounts") {
            const qint64 length = ListLength(e);
            if (length <= 0) continue;
            TUserAccounts list(static_cast<size_t>(length));
            qint64 count = 0;
            for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
                CheckElementChild(e, c);
                if (std::string_view(c.name()) != "username") continue;
                CheckCount(e, c, count, length);
                TUserAccount& u = list[static_cast<size_t>(count++)];
                u.Username = ElementText(c);
                u.Password = AttributeText(c, "password");
                u.Zones = TextToZoneSet(AttributeText(c, "zones"));
                u.Sources = TextToSourceSet(AttributeText(c, "sources"));
                u.Presets = TextToPresetSet(AttributeText(c, "presets"));
                // Only the exact text "on" grants page access.
                u.SettingsPageAccess = TextToBool(AttributeText(c, "settings_page_enable"));
            }
            SetUserAccounts(list);
        }
    }
}
