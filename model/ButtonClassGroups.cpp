/*
 * Maps each button class group to a display name and a table of short class names, indexed by
 * class ID, where entry 0 is the none entry. kGroups pairs each group with its table and that
 * table's length, in TButtonClassGroup order, and a static assertion ties its length to
 * ButtonClassGroupCount. The three public lookups go through Info, which turns a group past the
 * end into null, so an unknown group gives an empty result. Rows without a table hold a null
 * pointer with a count of zero, and every lookup checks the count before indexing.
 */
#include "model/ButtonClassGroups.h"

#include <iterator>

namespace {

// Entries 0 to 99 match this group's class IDs one for one, and the code range table gives this
// group 0 to 99 as well, so an ID is its own device code. The "unused" strings hold places so that
// later names keep their IDs: Source 9 stays at ID 40 and Show flag 1 at ID 68.
const char* const kTavexClassGroupNames[] = {
    "(None)",
    "Standby",
    "Mute",
    "Vol Up",
    "Vol Down",
    "Source 1",
    "Source 2",
    "Source 3",
    "Source 4",
    "Source 5",
    "Source 6",
    "Source 7",
    "Source 8",
    "Preset 1",
    "Preset 2",
    "Preset 3",
    "Preset 4",
    "Preset 5",
    "Preset 6",
    "Alarm off",
    "Alarm on",
    "Alarm sleep",
    "All zones off",
    "Zone name",
    "unused",
    "unused",
    "unused",
    "unused",
    "Microphone (no page sound)",
    "Microphone (with page sound)",
    "Home page",
    "Back",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "Source 9",
    "Source 10",
    "Source 11",
    "Source 12",
    "Source 13",
    "Source 14",
    "Source 15",
    "Source 16",
    "unused",
    "unused",
    "Source Media",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "Preset 7",
    "Preset 8",
    "Preset 9",
    "Preset 10",
    "Preset 11",
    "Preset 12",
    "Preset 13",
    "Preset 14",
    "Show flag 1",
    "Show flag 2",
    "Show flag 3",
    "Show flag 4",
    "Show flag 5",
    "Show flag 6",
    "Show flag 7",
    "Show flag 8",
    "Show flag 9",
    "Show flag 10",
    "Show flag 11",
    "Show flag 12",
    "Show flag 13",
    "Show flag 14",
    "Show flag 15",
    "Show flag 16",
    "Show flag 17",
    "Show flag 18",
    "Show flag 19",
    "Show flag 20",
    "Show flag 21",
    "Show flag 22",
    "Show flag 23",
    "Show flag 24",
    "Show flag 25",
    "Show flag 26",
    "Show flag 27",
    "Show flag 28",
    "Show flag 29",
    "Show flag 30",
    "Show flag 31",
    "Show flag 32",
};

// A group's class count is the whole array length with "(none)" included: 11 here, for class IDs 1
// to 10 that name functions.
const char* const kTransportClassGroupNames[] = {
    "(none)", "Play",   "Stop",  "Pause", "Rewind", "Fast forward",
    "Track+", "Track-", "Disc+", "Disc-", "Eject",
};

// IDs 13 to 16 are empty strings, not gaps. They count toward the length of 19 and give an empty
// short name, and they keep Channel+ and Channel- at IDs 17 and 18.
const char* const kNumericClassGroupNames[] = {
    "(none)", "0",  "1",     "2", "3", "4", "5", "6",        "7",        "8",
    "9",      "10", "Enter", "",  "",  "",  "",  "Channel+", "Channel-",
};

// Enter is ID 5 here. It is paired with ID 12 of the numeric table in the similar-class pairs of
// ButtonClasses.cpp.
const char* const kCursorClassGroupNames[] = {
    "(none)", "Up", "Down", "Left", "Right", "Enter", "Menu", "Red", "Green", "Yellow", "Blue",
};

// IDs 1 to 4 carry the same names as IDs 1 to 4 of the first table. ButtonClasses.cpp lists those
// four as similar pairs.
const char* const kSystemClassGroupNames[] = {
    "(none)", "Standby", "Mute", "Vol Up", "Vol Down", "CD", "Tuner", "Tape", "DVD", "VCR", "SAT", "Aux",
};

// Two later tables hold these same fifteen names. Each group still keeps its own array and length.
const char* const kIPortClassGroupNames[] = {
    "(none)",
    "Back",
    "Enter",
    "Play/Pause / Stop",
    "Track+ / Fast forward",
    "Track- / Rewind",
    "Page Up",
    "Page Down",
    "Up",
    "Down",
    "Repeat",
    "Shuffle",
    "Play",
    "Pause / Stop",
    "Stop",
};

// Its 30 entries give class IDs 1 to 29, one for each of the codes 200 to 228 in the code range
// table.
const char* const kDorodavTunerClassGroupNames[] = {
    "(none)",      "Power",    "FM",        "AM",       "XM",       "Sirius",   "DAB",      "Preset Up",
    "Preset Down", "Preset 1", "Preset 2",  "Preset 3", "Preset 4", "Preset 5", "Preset 6", "Preset 7",
    "Preset 8",    "Preset 9", "Preset 10", "0",        "1",        "2",        "3",        "4",
    "5",           "6",        "7",         "8",        "9",        "Enter",
};

// With 69 entries, IDs 1 to 68 fill the codes 300 to 367. Enter appears twice, at IDs 50 and 59,
// as two distinct classes that share one name.
const char* const kDorodavReceiverClassGroupNames[] = {
    "(none)",
    "Power",
    "Mute",
    "Vol Up",
    "Vol Down",
    "Source Up",
    "Source Down",
    "Video1 (VCR/DVR)",
    "Video2 (CBL/SAT)",
    "Video3 (Game/TV)",
    "Video4 (Aux 1)",
    "Video5 (Aux 2)",
    "Video6",
    "Video7",
    "DVD",
    "Tape",
    "Tape 2",
    "Phono",
    "CD",
    "FM",
    "AM",
    "Tuner",
    "Music Server",
    "Internet Radio",
    "USB",
    "Multi Ch",
    "XM",
    "Sirius",
    "Preset Up",
    "Preset Down",
    "Preset 1",
    "Preset 2",
    "Preset 3",
    "Preset 4",
    "Preset 5",
    "Preset 6",
    "Preset 7",
    "Preset 8",
    "Preset 9",
    "Preset 10",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "Enter",
    "Source",
    "Port",
    "USB (rear)",
    "Cursor up",
    "Cursor down",
    "Page up",
    "Page down",
    "Back",
    "Enter",
    "Play/Pause / Stop",
    "Play",
    "Pause / Stop",
    "Stop",
    "Track+ / Fast forward",
    "Track- / Rewind",
    "Repeat",
    "Shuffle",
    "NET",
};

// The 29 entries give IDs 1 to 28, matching the codes 600 to 627.
const char* const kDorodavDVDPlayerClassGroupNames[] = {
    "(none)",
    "Power",
    "Play/Pause / Stop",
    "Track+",
    "Track-",
    "Disc+",
    "Disc-",
    "Random",
    "Repeat",
    "Menu / Title",
    "Up",
    "Down",
    "Left",
    "Right",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "+10",
    "Enter",
    "Return",
    "Audio",
    "Subtitle",
};

// The name "Clock" of this group is also used by a later group in kGroups.
const char* const kClockClassGroupNames[] = {
    "(none)",
    "Mode select",
    "Increment",
    "Decrement",
};

const char* const kVantageLightingClassGroupNames[] = {
    "(none)",
    "Task",
    "Load +",
    "Load -",
};

const char* const kDLOClassGroupNames[] = {
    "(none)",          "Up",      "Down",       "Left",
    "Right",           "Enter",   "Play/Pause", "Track+ / Fast forward",
    "Track- / Rewind", "Page Up", "Page Down",
};

const char* const kAutonomicClassGroupNames[] = {
    "(none)",
    "Back",
    "Enter",
    "Play/Pause / Stop",
    "Track+ / Fast forward",
    "Track- / Rewind",
    "Page Up",
    "Page Down",
    "Up",
    "Down",
    "Repeat",
    "Shuffle",
    "Play",
    "Pause / Stop",
    "Stop",
};

const char* const kVantageDMMClassGroupNames[] = {
    "(none)",
    "Back",
    "Enter",
    "Play/Pause / Stop",
    "Track+ / Fast forward",
    "Track- / Rewind",
    "Page Up",
    "Page Down",
    "Up",
    "Down",
    "Repeat",
    "Shuffle",
    "Play",
    "Pause / Stop",
    "Stop",
};

// The 29 entries give IDs 1 to 28, for the codes 1200 to 1227.
const char* const kT204RDSTunerClassGroupNames[] = {
    "(none)",   "Power",    "FM",       "AM",       "Preset Up", "Preset Down", "Preset 1", "Preset 2",
    "Preset 3", "Preset 4", "Preset 5", "Preset 6", "Preset 7",  "Preset 8",    "Preset 9", "Preset 10",
    "0",        "1",        "2",        "3",        "4",         "5",           "6",        "7",
    "8",        "9",        "Enter",    "Tune Up",  "Tune Down",
};

const char* const kReQuestClassGroupNames[] = {
    "(none)",       "Cancel",  "Up",      "Down",      "Left",
    "Right",        "Enter",   "Page Up", "Page Down", "Track+",
    "Track-",       "Shuffle", "Repeat",  "Play",      "Play/Pause / Stop",
    "Pause / Stop", "Source",  "abc",     "def",       "ghi",
    "jkl",          "mno",     "pqrs",    "tuv",       "wxyz",
    "Stop",
};

// Preset 7 to Preset 14 come after Enter, at IDs 20 to 27, because names keep their IDs rather
// than being sorted by meaning.
const char* const kTavexAlarmCnfgClassGroupNames[] = {
    "(none)",         "Preset 1", "Preset 2",  "Preset 3",  "Preset 4",  "Preset 5",  "Preset 6",
    "Sunday",         "Monday",   "Tuesday",   "Wednesday", "Thursday",  "Friday",    "Saturday",
    "Enable/Disable", "+Hour",    "-Hour",     "+Minute",   "-Minute",   "Enter",     "Preset 7",
    "Preset 8",       "Preset 9", "Preset 10", "Preset 11", "Preset 12", "Preset 13", "Preset 14",
};

const char* const kCBusLightingClassGroupNames[] = {
    "(none)",      "Toggle / Dim", "Off",         "On",          "Load +",       "Load -",      "Scene 1",
    "Scene 2",     "Scene 3",      "Scene 4",     "Scene 5",     "Scene 6",      "Scene 7",     "Scene 8",
    "Scene 9",     "Scene 10",     "Scene 1 off", "Scene 2 off", "Scene 3 off",  "Scene 4 off", "Scene 5 off",
    "Scene 6 off", "Scene 7 off",  "Scene 8 off", "Scene 9 off", "Scene 10 off",
};

// The 108 entries cover IDs 0 to 107. The code range for this group and its decoding limit are
// also 0 to 107, so each ID doubles as its device code.
const char* const kVX620MVGUIClassGroupNames[] = {
    "(none)",
    "Standby",
    "Mute",
    "Vol Up",
    "Vol Down",
    "Max vol up",
    "Max vol down",
    "Bass up",
    "Bass down",
    "Treble up",
    "Treble down",
    "Balance left",
    "Balance right",
    "Zone# up",
    "Zone# down",
    "Loudness",
    "Restore defaults",
    "More sources",
    "Source 1",
    "Source 2",
    "Source 3",
    "Source 4",
    "Source 5",
    "Source 6",
    "Source 7",
    "Source 8",
    "Source 9",
    "Source 10",
    "Source 11",
    "Source 12",
    "Source 13",
    "Source 14",
    "Source 15",
    "Source 16",
    "Output 0",
    "Output 1",
    "Output 2",
    "Output 3",
    "Output 4",
    "Output 5",
    "Output 6",
    "Output 7",
    "Source gain up",
    "Source gain down",
    "Delay up",
    "Delay down",
    "Non-preset mode",
    "Page preset",
    "Select preset",
    "Preset 1",
    "Preset 2",
    "Preset 3",
    "Preset 4",
    "Preset 5",
    "Preset 6",
    "Preset 7",
    "Preset 8",
    "Preset 9",
    "Preset 10",
    "Preset 11",
    "Preset 12",
    "Preset 13",
    "Preset 14",
    "Home page",
    "Back",
    "Clear alarms",
    "Assign to page preset 2",
    "Page preset 1 sound",
    "Page preset 2 sound",
    "Source up",
    "Source down",
    "Show source name",
    "Show zone name",
    "Show zone name + \"Settings\"",
    "Show IP Address",
    "Show Serial Number",
    "Page 1 sound none",
    "Page 1 sound 1",
    "Page 1 sound 2",
    "Page 1 sound 3",
    "Page 1 sound 4",
    "Page 1 sound loop",
    "Page 2 sound none",
    "Page 2 sound 1",
    "Page 2 sound 2",
    "Page 2 sound 3",
    "Page 2 sound 4",
    "Page 2 sound loop",
    "Page 2 select page 1",
    "Page 2 select preset 1",
    "Page 2 select preset 2",
    "Page 2 select preset 3",
    "Page 2 select preset 4",
    "Page 2 select preset 5",
    "Page 2 select preset 6",
    "Page 2 select preset 7",
    "Page 2 select preset 8",
    "Page 2 select preset 9",
    "Page 2 select preset 10",
    "Page 2 select preset 11",
    "Page 2 select preset 12",
    "Page 2 select preset 13",
    "Page 2 select preset 14",
    "Party Mode Toggle",
    "Firmware version",
    "System reset",
    "Zone gain up",
    "Zone gain down",
};

// The 15 entries give IDs 1 to 14, for the codes 250 to 263.
const char* const kZoneLinkClassGroupNames[] = {
    "(none)",
    "Select/None",
    "OK",
    "Zone up/Next zones",
    "Zone down/Prev zones",
    "Link volume",
    "Link standby",
    "z + 1",
    "z + 2",
    "z + 3",
    "z + 4",
    "z + 5",
    "z + 6",
    "z + 7",
    "z + 8",
};

// The escaped backslash at ID 17 is a single character. Save and Cancel end the table at IDs 21
// and 22, matching the codes 200 to 221.
const char* const kZoneNameClassGroupNames[] = {
    "(none)",    "1 (punctuation marks)",
    "2 abc",     "3 def",
    "4 ghi",     "5 jkl",
    "6 mno",     "7 pqrs",
    "8 tuv",     "9 wxyz",
    "0 (space)", "backspace",
    "Space",     "#",
    "@",         "_",
    ".",         "\\",
    "/",         "(",
    ")",         "Save",
    "Cancel",
};

const char* const kVX620MVClockClassGroupNames[] = {
    "(none)", "Mode select", "Increment", "Decrement", "24 hour time", "Date format", "Enable time server",
};

const char* const kVX620MVAlarmClassGroupNames[] = {
    "(none)", "+Hour", "-Hour", "+Minute", "-Minute", "Sun",    "Mon",
    "Tue",    "Wed",   "Thu",   "Fri",     "Sat",     "Enable",
};

const char* const kDNDClassGroupNames[] = {
    "(none)",     "+Hour From",   "+Hour To",   "-Hour From", "-Hour To", "+Minute From",
    "+Minute To", "-Minute From", "-Minute To", "+Preset",    "-Preset",
};

const char* const kPresetZonesClassGroupNames[] = {
    "(none)",
    "Include all",
    "Exclude all",
    "+Zone/Next Zones",
    "-Zone/Prev Zones",
    "OK",
    "z + 1",
    "z + 2",
    "z + 3",
    "z + 4",
    "z + 5",
    "z + 6",
    "z + 7",
    "z + 8",
};

const char* const kLuxomLightingClassGroupNames[] = {
    "(none)", "Toggle / Dim", "Off", "On", "Ramp up", "Fade down",
};

const char* const kNetworkSettingsClassGroupNames[] = {
    "(none)", "DHCP", "Static", "Back", "Next", "Decrement", "Increment",
};

const char* const kUSBNavigationClassGroupNames[] = {
    "(none)", "Up",   "Down",       "Page Up",    "Page Down", "Enter",
    "Play",   "Stop", "Prev track", "Next track", "Pause",
};

// classNames points to classCount names, or is null with a count of zero. The lookups depend on
// that pairing to avoid reading through a null pointer.
struct GroupInfo {
    const char* name;
    const char* const* classNames;
    std::size_t classCount;
};

// Indexed by TButtonClassGroup.
const GroupInfo kGroups[] = {
    {"Tavex", kTavexClassGroupNames, std::size(kTavexClassGroupNames)},
    {"Transport", kTransportClassGroupNames, std::size(kTransportClassGroupNames)},
    {"Numeric", kNumericClassGroupNames, std::size(kNumericClassGroupNames)},
    {"Cursor", kCursorClassGroupNames, std::size(kCursorClassGroupNames)},
    {"System", kSystemClassGroupNames, std::size(kSystemClassGroupNames)},
    {"iPort", kIPortClassGroupNames, std::size(kIPortClassGroupNames)},
    {"Dorodav Tuner", kDorodavTunerClassGroupNames, std::size(kDorodavTunerClassGroupNames)},
    {"Dorodav Receiver", kDorodavReceiverClassGroupNames, std::size(kDorodavReceiverClassGroupNames)},
    {"", nullptr, 0},
    {"", nullptr, 0},
    {"Dorodav DVD Player", kDorodavDVDPlayerClassGroupNames, std::size(kDorodavDVDPlayerClassGroupNames)},
    {"Clock", kClockClassGroupNames, std::size(kClockClassGroupNames)},
    {"Vantage Lighting", kVantageLightingClassGroupNames, std::size(kVantageLightingClassGroupNames)},
    {"DLO Homedock", kDLOClassGroupNames, std::size(kDLOClassGroupNames)},
    {"Autonomic Media Center", kAutonomicClassGroupNames, std::size(kAutonomicClassGroupNames)},
    {"Vantage DMM", kVantageDMMClassGroupNames, std::size(kVantageDMMClassGroupNames)},
    {"T204RDS Tuner", kT204RDSTunerClassGroupNames, std::size(kT204RDSTunerClassGroupNames)},
    {"ReQuest", kReQuestClassGroupNames, std::size(kReQuestClassGroupNames)},
    {"Tavex Alarm Configuration", kTavexAlarmCnfgClassGroupNames, std::size(kTavexAlarmCnfgClassGroupNames)},
    {"C-Bus Lighting", kCBusLightingClassGroupNames, std::size(kCBusLightingClassGroupNames)},
    {"VX-620MV GUI", kVX620MVGUIClassGroupNames, std::size(kVX620MVGUIClassGroupNames)},
    {"Zone linking", kZoneLinkClassGroupNames, std::size(kZoneLinkClassGroupNames)},
    {"Zone name", kZoneNameClassGroupNames, std::size(kZoneNameClassGroupNames)},
    {"Clock", kVX620MVClockClassGroupNames, std::size(kVX620MVClockClassGroupNames)},
    {"Alarm", kVX620MVAlarmClassGroupNames, std::size(kVX620MVAlarmClassGroupNames)},
    {"DND", kDNDClassGroupNames, std::size(kDNDClassGroupNames)},
    {"Preset zones", kPresetZonesClassGroupNames, std::size(kPresetZonesClassGroupNames)},
    {"Luxom Lighting", kLuxomLightingClassGroupNames, std::size(kLuxomLightingClassGroupNames)},
    {"", nullptr, 0},
    {"Network settings", kNetworkSettingsClassGroupNames, std::size(kNetworkSettingsClassGroupNames)},
    {"USB Navigation", kUSBNavigationClassGroupNames, std::size(kUSBNavigationClassGroupNames)},
};
// Adding a group without a row, or a row without a group, fails to compile. Rows must still follow
// enum order, which this does not check. The empty rows at indices 8, 9 and 28 are groups that
// have no name table here.
static_assert(std::size(kGroups) == ButtonClassGroupCount);

// Only the upper bound is checked. Any group at or past the table's end gives null, which each
// public function turns into an empty result or zero.
const GroupInfo* Info(TButtonClassGroup group) {
    return group < std::size(kGroups) ? &kGroups[group] : nullptr;
}

} // namespace

// An unknown group and the three rows with an empty name both give an empty string, so an empty
// result cannot tell them apart. Names are also not unique: groups 11 and 23 are both Clock.
QString GetButtonClassGroupName(TButtonClassGroup group) {
    const GroupInfo* info = Info(group);
    return info ? QString::fromUtf8(info->name) : QString();
}

// classID is compared with the whole table length, "(none)" included. A row with a null table has
// count 0, so it returns before the pointer is read. For example, group 1 with ID 3 gives Pause,
// and ID 11 gives an empty string.
QString GetButtonClassShortName(TButtonClassGroup group, uint8_t classID) {
    const GroupInfo* info = Info(group);
    if (!info || classID >= info->classCount) return QString();
    return QString::fromUtf8(info->classNames[classID]);
}

// The count includes "(none)", so IDs 1 to count - 1 are the named functions. Unknown groups and
// rows without a table give 0.
int GetButtonClassNameCount(TButtonClassGroup group) {
    const GroupInfo* info = Info(group);
    return info ? int(info->classCount) : 0;
}
