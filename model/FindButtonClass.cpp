/*
 * Classifies a button by its name against a fixed table of name patterns per button class and
 * group. On the first call, the table's ";"-separated pattern lists are split into one flat list
 * that keeps table order. Each lookup tests the name against the patterns in that order, and the
 * first match decides the class. Entries with an empty list never match.
 */
#include "model/ButtonClasses.h"

#include "model/Utils.h"

#include <vector>

namespace {

// Name patterns of the generic classes, tried in this order; the first class
// with a matching pattern wins. Patterns are separated by ";".
struct NamePatterns {
    // The group passed to TButtonClass together with classID when a pattern matches.
    TButtonClassGroup group;
    uint8_t classID;
    // Pattern texts, separated by ";". An empty text means the class is never found by name.
    const char* patterns;
};

// Order decides overlaps. "0/10" appears under both ButtonClass_0 and ButtonClass_10, and the
// earlier ButtonClass_0 wins. "Enter" first meets ButtonClass_Enter1, so ButtonClass_Enter2 is
// reached only through "OK" or "Select".
const NamePatterns kNamePatterns[] = {
    {TransportClassGroup, ButtonClass_Play, "Play"},
    {TransportClassGroup, ButtonClass_Stop, "Stop"},
    {TransportClassGroup, ButtonClass_Pause, "Pause"},
    {TransportClassGroup, ButtonClass_Rew, "Rew*;Rev*;<<;scan <<;search <<;seek <<;scan -"},
    {TransportClassGroup, ButtonClass_FF, "FF;FFW;FWD;Fast f*;>>;scan >>;search >>;seek >>;scan \\+"},
    {TransportClassGroup, ButtonClass_NextTrack,
     "Track*\\+;Track Up;Next track;\\+*track*;Skip*\\+;\\+*Skip;skip >>;>>|"},
    {TransportClassGroup, ButtonClass_PrevTrack,
     "Track*-;Track Down;Prev* track;-*track*;Skip*-;-*Skip;skip <<;|<<"},
    {TransportClassGroup, ButtonClass_NextDisc, "Disc*\\+;Disc up;Next disc;\\+*disc*"},
    {TransportClassGroup, ButtonClass_PrevDisc, "Disc*-;Disc down;Prev* disc;-*disc*"},
    {TransportClassGroup, ButtonClass_Eject, "Eject;open*/*close"},
    {NumericClassGroup, ButtonClass_0, "0;Number 0;0/10;0/10 *"},
    {NumericClassGroup, ButtonClass_1, "1;Number 1"},
    {NumericClassGroup, ButtonClass_2, "2;Number 2"},
    {NumericClassGroup, ButtonClass_3, "3;Number 3"},
    {NumericClassGroup, ButtonClass_4, "4;Number 4"},
    {NumericClassGroup, ButtonClass_5, "5;Number 5"},
    {NumericClassGroup, ButtonClass_6, "6;Number 6"},
    {NumericClassGroup, ButtonClass_7, "7;Number 7"},
    {NumericClassGroup, ButtonClass_8, "8;Number 8"},
    {NumericClassGroup, ButtonClass_9, "9;Number 9"},
    {NumericClassGroup, ButtonClass_10, "10;\\+10;10\\+;0/10;-/--;Number 10"},
    {NumericClassGroup, ButtonClass_Enter1, "Enter"},
    {NumericClassGroup, ButtonClass_reserved1, ""},
    {NumericClassGroup, ButtonClass_reserved2, ""},
    {NumericClassGroup, ButtonClass_reserved3, ""},
    {NumericClassGroup, ButtonClass_reserved4, ""},
    {NumericClassGroup, ButtonClass_NextChannel,
     "channel*\\+;channel up;ch up;ch\\+;ch \\+;\\+ch;program up;program*\\+"},
    {NumericClassGroup, ButtonClass_PrevChannel,
     "channel*-;channel down;ch down;ch-;ch -;-ch;program down;program*-"},
    {CursorClassGroup, ButtonClass_Up, "Up;cur* up;arrow up"},
    {CursorClassGroup, ButtonClass_Down, "Down;cur* down;arrow down"},
    {CursorClassGroup, ButtonClass_Left, "Left;cur* left;arrow left"},
    {CursorClassGroup, ButtonClass_Right, "Right;cur* right;arrow right"},
    {CursorClassGroup, ButtonClass_Enter2, "Enter;OK;Select"},
    {CursorClassGroup, ButtonClass_Menu, "Menu"},
    {CursorClassGroup, ButtonClass_Red, "Red;Favorite Red"},
    {CursorClassGroup, ButtonClass_Green, "Green;Favorite Green"},
    {CursorClassGroup, ButtonClass_Yellow, "Yellow;Favorite Yellow"},
    {CursorClassGroup, ButtonClass_Blue, "Blue;Favorite Blue"},
    {SystemClassGroup, ButtonClass_Standby, "Standby;Power;on/off;on / off;Power on/off"},
    {SystemClassGroup, ButtonClass_Mute, "Mute"},
    {SystemClassGroup, ButtonClass_VolumeUp, "Vol Up;Volume Up;Vol*\\+"},
    {SystemClassGroup, ButtonClass_VolumeDown, "Vol Down;Volume Down;Vol*-"},
    {SystemClassGroup, ButtonClass_SourceCD, "CD"},
    {SystemClassGroup, ButtonClass_SourceTuner, "Tuner;tu"},
    {SystemClassGroup, ButtonClass_SourceTape, "Tape;ta;tape*1"},
    {SystemClassGroup, ButtonClass_SourceDVD, "DVD"},
    {SystemClassGroup, ButtonClass_SourceVCR, "VCR;video;vcr*1;video*1"},
    {SystemClassGroup, ButtonClass_SourceSAT, "SAT;satelite"},
    {SystemClassGroup, ButtonClass_SourceAux, "Aux"},
};

} // namespace

bool FindButtonClass(const QString& name, TButtonClass& buttonClass) {
    // The pattern lists split once, in table order.
    struct Pattern {
        const NamePatterns* entry;
        QString pattern;
    };
    // A function-local static is initialised once, on the first call. The entry pointers stay
    // valid because kNamePatterns is a static array.
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> all;
        for (const NamePatterns& entry : kNamePatterns) {
            const QString list = QString::fromLatin1(entry.patterns);
            // Splitting an empty QString would give one empty pattern, so empty lists are skipped
            // instead.
            if (list.isEmpty()) continue; // reserved classes have no patterns
            // Patterns go in list order, right after those of the earlier entries.
            for (const QString& pattern : list.split(u';'))
                all.push_back({&entry, pattern});
        }
        return all;
    }();
    for (const Pattern& p : patterns) {
        // The name is passed to PatternMatch with a third argument of true.
        if (PatternMatch(name, p.pattern, true)) {
            buttonClass = TButtonClass(p.entry->group, p.entry->classID);
            return true;
        }
    }
    // On no match, buttonClass is left unchanged.
    return false;
}
