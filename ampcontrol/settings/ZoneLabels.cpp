/*
 * Keeps one zone's amp and preamp labels and its short and long source labels, mirrors them into a
 * registry cache under the zone's own key, and exchanges them with the amplifiers. Reports from
 * the amplifiers come in through ProcessCommand, and file data comes in through Load. Both feed
 * the setters, which store a label only when it differs and then call NotifyLabelSetting.
 * NotifyLabelSetting reports the change to the root and marks the setting available. SendSetting
 * and Save act only on settings marked available, so a label that was never reported or loaded is
 * neither sent nor saved.
 */
#include "ampcontrol/settings/ZoneLabels.h"

#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/Settings.h"

namespace {

// Values of the key \SOFTWARE\Tavex\ZCS\Zone<n>, relative to the program's key.
QString CacheKey(int zone) {
    // Zone 4 gives "Zone4/", so its amp label is kept as "Zone4/LabelA".
    return QStringLiteral("Zone%1/").arg(zone);
}

} // namespace

// Every source index from 0 up to, but not including, SourceUnknown is read from the cache; a
// label that is absent there is read as whatever ReadString yields.
TZoneLabels::TZoneLabels(TTavexAmpSettings* root, int zone) : mZone(zone), mRoot(root) {
    platform::TRegistryKey& cache = mRoot->LabelCache();
    const QString key = CacheKey(zone);
    mLabelAmp = cache.ReadString(key + QStringLiteral("LabelA"));
    mLabelPreamp = cache.ReadString(key + QStringLiteral("LabelP"));
    for (int s = 0; s < SourceUnknown; ++s) {
        mShortSourceLabels[s] = cache.ReadString(key + QStringLiteral("ShortSourceLabel%1").arg(s));
        mSourceLabels[s] = cache.ReadString(key + QStringLiteral("SourceLabel%1").arg(s));
    }
}

void TZoneLabels::SaveLabels() const {
    // A model that only collects a file being read leaves the cache alone; the
    // live model writes it when it takes the labels over.
    if (mRoot->IsStaging()) return;
    platform::TRegistryKey& cache = mRoot->LabelCache();
    const QString key = CacheKey(mZone);
    cache.WriteString(key + QStringLiteral("LabelA"), mLabelAmp);
    cache.WriteString(key + QStringLiteral("LabelP"), mLabelPreamp);
    for (int s = 0; s < SourceUnknown; ++s) {
        cache.WriteString(key + QStringLiteral("ShortSourceLabel%1").arg(s), mShortSourceLabels[s]);
        cache.WriteString(key + QStringLiteral("SourceLabel%1").arg(s), mSourceLabels[s]);
    }
}

void TZoneLabels::NotifyLabelSetting(TSetting setting) {
    mRoot->FireZoneSettingChange(setting, mZone);
    // Only settings numbered 40 to 55 are recorded as available; any other setting is still
    // reported to the root.
    if (setting >= 40 && setting <= 55) mAvailableSettings.set(setting);
}

void TZoneLabels::SetZoneLabel(QString& stored, TSetting setting, const QString& label) {
    const QString l = TrimLabel(label);
    // The amplifiers keep only n characters: a report of a label they have
    // cut does not shorten a longer label kept here.
    const int n = ZoneMaxLabelLength(mZone);
    // With n of 8, a stored "Living room" and a reported "Living r" match in their first 8
    // characters, so the longer label is kept and the cache is not rewritten.
    if (stored.left(n) != l.left(n)) {
        stored = l;
        SaveLabels();
    }
    // The change is reported even when nothing was stored.
    NotifyLabelSetting(setting);
}

void TZoneLabels::SetLabelAmp(const QString& label) {
    SetZoneLabel(mLabelAmp, LabelAmpSetting, label);
    // A zone without preamp outputs cannot keep a preamp label, so any preamp label it holds is
    // cleared.
    if (!mLabelPreamp.isEmpty() && !ZoneHasPreampOutputs(mZone)) SetLabelPreamp(QString());
}

void TZoneLabels::SetLabelPreamp(const QString& label) {
    SetZoneLabel(mLabelPreamp, LabelPreampSetting, label);
}

void TZoneLabels::SetSourceLabels(TSource source, const QString& shortLabel, const QString& label,
                                  bool labelOptional) {
    const int s = static_cast<int>(source);
    // Indices 0 to 19 are accepted; any other index is ignored without a report.
    if (s < 0 || s >= 20) return;
    const TSetting setting = LabelSettingOfSource(source);
    // When the long label is optional, an empty one with an unchanged short label keeps the stored
    // long label.
    if (label.isEmpty() && labelOptional && mShortSourceLabels[s] == shortLabel) {
        NotifyLabelSetting(setting);
        return;
    }
    if (mShortSourceLabels[s] == shortLabel && mSourceLabels[s] == label) {
        NotifyLabelSetting(setting);
        return;
    }
    mShortSourceLabels[s] = shortLabel;
    // A long label equal to the short one is stored empty, so GetSourceLabel falls back to the
    // short label.
    mSourceLabels[s] = (label == shortLabel) ? QString() : label;
    SaveLabels();
    NotifyLabelSetting(setting);
}

QString TZoneLabels::GetShortSourceLabel(TSource source) const {
    const int s = static_cast<int>(source);
    if (s < 0 || s >= 20) return QString();
    // An empty short label falls back to the source's built-in name.
    return mShortSourceLabels[s].isEmpty() ? SourceName(s) : mShortSourceLabels[s];
}

QString TZoneLabels::GetSourceLabel(TSource source) const {
    const int s = static_cast<int>(source);
    if (s < 0 || s >= 20) return QString();
    return mSourceLabels[s].isEmpty() ? GetShortSourceLabel(source) : mSourceLabels[s];
}

void TZoneLabels::ProcessCommand(uint8_t command, bool amp, bool preamp, const TCommandData& data) {
    const int n = static_cast<int>(data.size());
    if (command == cmdZoneName) {
        // The whole payload is the label, and the amp and preamp flags choose which label or
        // labels take it.
        const QString label = BytesToLabel(0, n - 1, data);
        if (amp) SetLabelAmp(label);
        if (preamp) SetLabelPreamp(label);
    } else if (command == cmdSourceName) {
        // The payload needs at least the index byte and three short-label bytes; an index outside
        // 0 to 18 is dropped.
        if (n < 4 || data[0] < 0 || data[0] > 18) return;
        const TSource source = static_cast<TSource>(data[0]);
        const QString shortLabel = BytesToLabel(1, 3, data);
        const QString label = BytesToLabel(4, n - 1, data);
        bool optional = false;
        const TAmpSubTypes types = ZoneAmpSubTypes(mZone);
        // The long label is optional when the zone has any amp subtype from vx16e to vx461_462.
        for (int t = vx16e; t <= vx461_462; ++t)
            if (types.test(t)) optional = true;
        SetSourceLabels(source, shortLabel, label, optional);
    }
}

void TZoneLabels::SendSetting(TZoneLabelSetting setting) {
    // A setting never reported or loaded is not sent.
    if (!mAvailableSettings.test(setting)) return;
    TCommandData data;
    if (setting == LabelAmpSetting || setting == LabelPreampSetting) {
        LabelToBytes(setting == LabelAmpSetting ? mLabelAmp : mLabelPreamp, data);
        mRoot->SendAmpCommand(cmdZoneName, mZone, setting == LabelPreampSetting, data);
    } else if (setting >= SourceLabelSetting1 && setting <= SourceLabelSetting12) {
        const TSource source = static_cast<TSource>(SourceOfLabelSetting(setting));
        // This builds the layout that ProcessCommand parses: an index character, a short label
        // padded with NULs to three characters, then the long label. Source 2 with short label
        // "CD" starts as \x02, C, D, \0.
        QString text = QChar(static_cast<char16_t>(source));
        QString shortLabel = GetShortSourceLabel(source);
        while (shortLabel.size() < 3)
            shortLabel += QChar(u'\0');
        text += shortLabel + GetSourceLabel(source);
        LabelToBytes(text, data);
        // Source labels are sent with zone -1 and the preamp flag off, whatever zone this object
        // belongs to.
        mRoot->SendAmpCommand(cmdSourceName, -1, false, data);
    }
}

void TZoneLabels::Save(pugi::xml_node parent) const {
    if (mAvailableSettings.test(LabelAmpSetting)) AddTextElement(parent, "label_amp", mLabelAmp);
    if (mAvailableSettings.test(LabelPreampSetting)) AddTextElement(parent, "label_preamp", mLabelPreamp);
    // Sources 0 to 13 are checked against availability bits 42 to 55; the saved labels include
    // fallbacks, so built-in names are written out too.
    for (int s = 0; s <= 13; ++s) {
        if (!mAvailableSettings.test(42 + s)) continue;
        pugi::xml_node e = AddElement(parent, "source");
        SetAttribute(e, "name", SourceName(s));
        AddTextElement(e, "short_label", GetShortSourceLabel(static_cast<TSource>(s)));
        AddTextElement(e, "label", GetSourceLabel(static_cast<TSource>(s)));
    }
}

void TZoneLabels::Load(pugi::xml_node parent) {
    // Availability is rebuilt from the file, because each element read reports its setting again.
    mAvailableSettings.reset();
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        const QString name = NodeName(e);
        if (name == QLatin1String("label_amp")) {
            // The amp and preamp labels are stored as read, without trimming or a cache write,
            // whereas source labels go through SetSourceLabels and reach the cache unless the
            // model is staging.
            mLabelAmp = ElementText(e);
            NotifyLabelSetting(LabelAmpSetting);
        } else if (name == QLatin1String("label_preamp")) {
            mLabelPreamp = ElementText(e);
            NotifyLabelSetting(LabelPreampSetting);
        } else if (name == QLatin1String("source")) {
            const TSource source = SourceFromName(AttributeText(e, "name"));
            const QString label = ElementText(FindElement(e, "label", true));
            const QString shortLabel = ElementText(FindElement(e, "short_label", true));
            SetSourceLabels(source, shortLabel, label, false);
        }
    }
}
