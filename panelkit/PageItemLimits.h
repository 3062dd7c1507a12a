#pragma once
// How many items of each kind one page of a panel configuration may hold,
// per configuration class. The designer warns when a page holds more; the
// model refuses nothing. Counts include the items inside groups.
namespace pageitemlimits {

struct TPageItemLimits {
    int Buttons;
    int VolumeCtrls;
    int StaticImages;
    int AppletContainers;
};

// The colour touch keypad (TPNC_2_8).
inline constexpr TPageItemLimits PNC{64, 4, 32, 8};
// The digital amplifier's display (TVX_620MV_GUI).
inline constexpr TPageItemLimits VX620MVGUI{48, 8, 32, 8};

} // namespace pageitemlimits
