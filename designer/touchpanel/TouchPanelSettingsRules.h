#pragma once
// The rules of the touch-panel settings panel that need no window: how the
// text of a brightness or dim-time edit becomes the setting, and how the
// text of the repeat edit becomes a whole number. Any thread.
#include <QString>

namespace zdm {

// One of the three dim settings of a keypad: the indexes of its minimum,
// maximum and default in TKeypadSettings::GetDimLimits.
struct TDimSetting {
    int Minimum;
    int Maximum;
    int Default;
};
inline constexpr TDimSetting BrightnessSetting{0, 1, 2};
inline constexpr TDimSetting DimBrightnessSetting{3, 4, 5};
inline constexpr TDimSetting DimTimeSetting{6, 7, 8};

// The value the text of an edit gives Setting: its default when the text is
// no whole number, else the number clamped to the setting's range.
int DimSettingValue(const QString& Text, TDimSetting Setting);

// The whole number a person typed (in the user's locale, blanks around it
// allowed), or Fallback when the text is none or does not fit an int.
int TypedInteger(const QString& Text, int Fallback);

} // namespace zdm
