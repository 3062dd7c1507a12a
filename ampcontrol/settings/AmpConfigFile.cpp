// The amplifier configuration file (*.ampcfg): the whole settings model as XML.
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "ampcontrol/settings/ZoneGroup.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "model/XMLHelpers.h"
#include "platform/FileIO.h"
#include "platform/MessageBox.h"
#include "platform/XmlWalk.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <sstream>
#include <string_view>

namespace {

const char* const kAmplifierType = "vx4860 series";

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

bool TTavexAmpSettings::FileSave(const QString& filename) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("amplifier_configuration");
    AddTextElement(root, "amplifier_type", QString::fromLatin1(kAmplifierType));

    for (const TAmplifierInformation& a : Amplifiers) {
        pugi::xml_node e = AddElement(root, "amplifier");
        AddIntegerElement(e, "id", a.SerialNumber);
        AddTextElement(e, "type", AmpSubTypeName(a.AmpSubType));
        AddTextElement(e, "zones", ZoneSetToText(a.Zones));
    }
    for (const auto& u : mUnitSettings) {
        pugi::xml_node e = AddElement(root, "unit");
        SetAttribute(e, "id", static_cast<qint64>(u->mUnitID));
        u->Save(e);
    }
    for (int z = 0; z < ZoneCount; ++z) {
        pugi::xml_node e = AddElement(root, "zone");
        SetAttribute(e, "index", static_cast<qint64>(z));
        GetZoneLabels(z)->Save(e);
    }
    for (int g = 0; g < ZoneGroupCount; ++g) {
        // A group links two zones at least; a reading empties a set of one
        // (a group never keeps one member), so such a set is not written.
        TZoneGroup* group = GetZoneGroup(g);
        if (group->ZoneCount() < 2) continue;
        group->Save(AddElement(root, "zone_group"));
    }
    for (int p = 0; p < PresetCount; ++p) {
        TPresetSettings* preset = GetPresetSettings(static_cast<TPreset>(p));
        pugi::xml_node e = AddElement(root, "preset");
        SetAttribute(e, "index", static_cast<qint64>(p));
        preset->Save(e);
        for (int z = 0; z < ZoneCount; ++z) {
            pugi::xml_node ze = AddElement(e, "zone");
            SetAttribute(ze, "index", static_cast<qint64>(z));
            preset->ZoneSettingsOf(z)->Save(ze);
        }
    }
    if (mAvailableSettings.test(PresetPagePreset2Setting))
        AddIntegerElement(root, "page_preset2", mPagePreset2);
    // In source order (S5, S6, S7, S4, S8, S1, S2, S3, S9 .. S12).
    for (int s = 0; s < 12; ++s) {
        const TSource source = static_cast<TSource>(s);
        if (!mAvailableSettings.test(GainSettingOfSource(source))) continue;
        pugi::xml_node e = AddIntegerElement(root, "source_gain", mSourceGains[source]);
        SetAttribute(e, "name", SourceName(source));
    }

    StringWriter writer;
    writer.out = "<?xml version='1.0'?>\r\n";
    PrintXMLNode(root, writer);
    writer.out += "\r\n";

    // Written as the designer writes its files: a new file gets the user's
    // usual permissions (the umask's), an older one keeps its own, and it is
    // replaced only once the new one has been written completely. A
    // configuration that holds a password (a web-app account or a media
    // server's) is readable by its owner only, since the amplifier needs the
    // passwords as they are and the file cannot hide them.
    const bool holdsPasswords = std::any_of(mUnitSettings.begin(), mUnitSettings.end(), [](const auto& u) {
        return std::any_of(u->mUserAccounts.begin(), u->mUserAccounts.end(),
                           [](const auto& a) { return !a.Password.isEmpty(); }) ||
               std::any_of(u->mMediaServers.begin(), u->mMediaServers.end(),
                           [](const auto& m) { return !m.Password.isEmpty(); });
    });
    platform::TAtomicFile file(filename);
    if (!file.Open())
        throw ESettingsError(QStringLiteral("Cannot create file \"%1\". %2").arg(filename, file.Error()));
    if ((holdsPasswords && !file.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
        !file.Write(writer.out.data(), static_cast<qint64>(writer.out.size())) || !file.Commit())
        throw ESettingsError(QStringLiteral("Cannot write file \"%1\". %2").arg(filename, file.Error()));
    if (holdsPasswords) QFile::setPermissions(filename, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

namespace {

// Line and column of a byte offset in the file, for a parse error.
QString PositionText(const QByteArray& bytes, ptrdiff_t offset) {
    const qsizetype end = std::clamp<qsizetype>(offset, 0, bytes.size());
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return QStringLiteral("line %1, column %2").arg(line).arg(end - lineStart + 1);
}

// An error's text followed by the file and, when known, the element at fault.
QString InFile(const QString& text, const QString& filename, pugi::xml_node at) {
    QString located = QStringLiteral("%1\n\nFile: %2").arg(text, QDir::toNativeSeparators(filename));
    if (at) located += QStringLiteral("\nElement: ") + DescribeNode(at);
    return located;
}

} // namespace

bool TTavexAmpSettings::FileOpen(const QString& filename) {
    pugi::xml_document doc;
    QFile file(filename);
    QByteArray bytes;
    QString reason;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        const pugi::xml_parse_result parsed =
            doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                            pugi::parse_default | pugi::parse_ws_pcdata_single);
        if (!parsed)
            reason = QStringLiteral("%1 at %2")
                         .arg(QString::fromLatin1(parsed.description()), PositionText(bytes, parsed.offset));
        else if (!doc.document_element())
            reason = QStringLiteral("No root element");
    } else {
        reason = file.errorString();
    }
    if (!reason.isEmpty()) {
        platform::ShowMessageBox(
            QStringLiteral("Error loading file\n\n%1\n%2").arg(QDir::toNativeSeparators(filename), reason),
            QStringLiteral("Error"), platform::MsgIcon::Error);
        return false;
    }

    // A file nested deeper than any configuration can be is refused before
    // anything reads it.
    const QString nesting = platform::CheckXMLNesting(doc);
    if (!nesting.isEmpty()) throw ESettingsError(InFile(nesting, filename, {}));

    // The file is read into a model of its own; this model takes it over only
    // when the whole file was read, so a failure leaves it as it was.
    TTavexAmpSettings staged{StagingTag{}};
    staged.mPresetMode = mPresetMode;
    staged.mPresetStatus = mPresetStatus;
    staged.mPagePreset2 = mPagePreset2;

    // An error in the file's structure names the file and the element at fault.
    NoteReadingNode(doc);
    try {
        QString type;
        GetElementText(doc, "amplifier_type", true, type);
        if (type != QLatin1String(kAmplifierType)) {
            platform::ShowMessageBox(QStringLiteral("Amplifier type unsupported by this program version."),
                                     QStringLiteral("Error"), platform::MsgIcon::Error);
            return false;
        }
        staged.LoadDocument(doc);
    } catch (const ESettingsError& e) {
        const pugi::xml_node at = ReadingNode();
        NoteReadingNode({});
        throw ESettingsError(InFile(e.Text(), filename, at));
    }
    NoteReadingNode({});
    TakeOver(staged);
    return true;
}

void TTavexAmpSettings::LoadDocument(const pugi::xml_document& doc) {
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        const std::string_view name = e.name();
        if (name == "zone") {
            const qint64 index = RequiredIntAttribute(e, "index");
            if (index >= 0 && index < ZoneCount) GetZoneLabels(static_cast<int>(index))->Load(e);
        } else if (name == "zone_group") {
            if (TZoneGroup* g = FindZoneGroup(-1)) g->Load(e);
        } else if (name == "preset") {
            const qint64 index = RequiredIntAttribute(e, "index");
            if (index < 0 || index >= PresetCount) continue;
            TPresetSettings* preset = GetPresetSettings(static_cast<TPreset>(index));
            preset->Load(e);
            for (pugi::xml_node ze = e.first_child(); ze; ze = ze.next_sibling()) {
                if (ze.type() != pugi::node_element || std::string_view(ze.name()) != "zone") continue;
                const qint64 zone = RequiredIntAttribute(ze, "index");
                if (zone >= 0 && zone < ZoneCount) preset->ZoneSettingsOf(static_cast<int>(zone))->Load(ze);
            }
        } else if (name == "page_preset2") {
            SetPagePreset2(
                static_cast<TPreset>(CheckRange(StrToIntDef(ElementText(e), 1), 0, 15, "page_preset2")));
        } else if (name == "source_gain") {
            const TSource source = SourceFromName(AttributeText(e, "name"));
            const int gain =
                static_cast<int>(CheckRange(StrToIntDef(ElementText(e), 0), -128, 127, "source_gain"));
            // Only S1 .. S12 carry a gain; other names are passed over.
            if (static_cast<int>(source) < 12) SetSourceGain(source, gain);
        } else if (name == "unit") {
            const qint64 id = CheckRange(RequiredIntAttribute(e, "id"), 0, 65535, "unit id");
            GetUnitSettings(static_cast<quint16>(id))->Load(e);
        }
    }
}

void TTavexAmpSettings::TakeOver(TTavexAmpSettings& staged) {
    Clear();
    mZoneLabels = std::move(staged.mZoneLabels);
    mZoneGroups = std::move(staged.mZoneGroups);
    mPresetSettings = std::move(staged.mPresetSettings);
    mUnitSettings = std::move(staged.mUnitSettings);
    mSourceGains = staged.mSourceGains;
    mSourceClips = staged.mSourceClips;
    mPagePreset2 = staged.mPagePreset2;
    mAvailableSettings = staged.mAvailableSettings;
    for (auto& p : mZoneLabels)
        if (p) p->SetRoot(this);
    for (auto& p : mZoneGroups)
        if (p) p->SetRoot(this);
    for (auto& p : mPresetSettings)
        if (p) p->SetRoot(this);
    for (auto& u : mUnitSettings)
        u->SetRoot(this);
    ReportLoaded();
}

void TTavexAmpSettings::ReportLoaded() {
    // Tell the subscribers of everything read, in the order of the file, as
    // setting each value would have done; loaded labels go to the cache.
    for (const auto& u : mUnitSettings)
        for (int s = ZoneAssignmentsSetting; s <= UserAccountsSetting; ++s)
            if (u->mAvailableSettings.test(s)) FireUnitSettingChange(static_cast<TSetting>(s), u->mUnitID);
    for (auto& labels : mZoneLabels) {
        if (!labels || labels->mAvailableSettings.none()) continue;
        labels->SaveLabels();
        for (int s = LabelAmpSetting; s <= 55; ++s)
            if (labels->mAvailableSettings.test(s))
                FireZoneSettingChange(static_cast<TSetting>(s), labels->mZone);
    }
    for (auto& g : mZoneGroups) {
        if (!g) continue;
        for (int z = 0; z < ZoneCount; ++z)
            if (g->mZones.Contains(z)) FireZoneSettingChange(ZoneLinkSetting, z);
    }
    for (auto& preset : mPresetSettings) {
        if (!preset) continue;
        for (int s = PresetLabelSetting; s <= PartyModeSelectSetting; ++s)
            if (preset->mAvailableSettings.test(s)) NotifySettingChange(static_cast<TSetting>(s));
        for (int z = 0; z < ZoneCount; ++z) {
            const TZoneSettings* zs = preset->ExistingZoneSettings(z);
            if (!zs) continue;
            for (int s = ZoneLinkSetting; s <= ExtDeviceInfoSetting; ++s)
                if (zs->mAvailableSettings.test(s)) FireZoneSettingChange(static_cast<TSetting>(s), z);
        }
    }
    for (int s = PresetModeSetting; s <= PartyModeConfigSetting; ++s)
        if (mAvailableSettings.test(s)) NotifySettingChange(static_cast<TSetting>(s));
}
