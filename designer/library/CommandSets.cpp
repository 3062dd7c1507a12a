// The ready-made command sets of the library editing actions.
#include "designer/library/CommandSets.h"

#include <utility>
#include <vector>

namespace zdm {

TCommandSetEntries GroupCommandSet(TButtonClassGroup Group) {
    // Class number ranges of each group (the numeric group has no names for 13..16).
    std::vector<std::pair<int, int>> ranges;
    switch (Group) {
    case TransportClassGroup:
    case CursorClassGroup:
        ranges = {{1, 10}};
        break;
    case NumericClassGroup:
        ranges = {{1, 12}, {17, 18}};
        break;
    case SystemClassGroup:
        ranges = {{1, 11}};
        break;
    default:
        return {};
    }
    TCommandSetEntries entries;
    for (auto [first, last] : ranges)
        for (int number = first; number <= last; ++number) {
            const TButtonClass cls(Group, uint8_t(number));
            entries.append({cls.GetShortName(), cls});
        }
    return entries;
}

TCommandSetEntries GeneralCommandSet(int N) {
    TCommandSetEntries entries;
    for (int i = 1; i <= N; ++i)
        entries.append({QString::number(i), TButtonClass()});
    return entries;
}

} // namespace zdm
