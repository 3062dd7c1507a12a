#include "designer/touchpanel/TouchPanelSettingsRules.h"

#include "panelkit/PanelSettings.h"

#include <QLocale>
#include <algorithm>
#include <limits>
#include <optional>

namespace zdm {

namespace {

// The typed number, or nothing; the user's locale first, then plain digits.
std::optional<long long> TypedNumber(const QString& Text) {
    const QString text = Text.trimmed();
    bool ok = false;
    long long value = QLocale().toLongLong(text, &ok);
    if (!ok) value = QLocale::c().toLongLong(text, &ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

} // namespace

int DimSettingValue(const QString& Text, TDimSetting Setting) {
    const std::optional<long long> typed = TypedNumber(Text);
    if (!typed) return TKeypadSettings::GetDimLimits(Setting.Default);
    // A number past either end, however long, is that end.
    return int(std::clamp<long long>(*typed, TKeypadSettings::GetDimLimits(Setting.Minimum),
                                     TKeypadSettings::GetDimLimits(Setting.Maximum)));
}

int TypedInteger(const QString& Text, int Fallback) {
    const std::optional<long long> typed = TypedNumber(Text);
    if (!typed || *typed < std::numeric_limits<int>::min() || *typed > std::numeric_limits<int>::max())
        return Fallback;
    return int(*typed);
}

} // namespace zdm
