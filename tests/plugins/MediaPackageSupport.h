#pragma once
// The music-server tests' access to the run-time package mediaplugins_4_2:
// loaded as the designer loads it (listed under the machine-wide package
// key), its classes found by GUID and driven through the bases of
// stdplugins_4_2; a font of a given text height.
#include "tests/plugins/AppletTestSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "platform/Package.h"
#include "platform/Settings.h"
#include "plugins/core/MusicServerAppletBases.h"

namespace applettest {

inline const QUuid MediaPlayerGUID = StringToGUID("{70830D7F-C304-4A7E-A4F9-26786554E94C}");
inline const QUuid MediaPlayerPNDGUID = StringToGUID("{0178A03F-5267-4BB6-B76D-F27CE4B563B4}");
inline const QUuid iPortPNDGUID = StringToGUID("{F610D279-F262-493C-AB9F-462E2E018EB2}");
inline const QUuid AutonomicPNDGUID = StringToGUID("{7629C793-8A53-4BEC-A0F4-4699F4D35066}");

// Lists the package under the designer's machine-wide key and loads what it lists.
inline void LoadMediaPackage() {
    platform::TRegistryKey key(platform::RegistryScope::LocalMachine, QString::fromLatin1(zdm::ZDMPackagesKeyPath));
    key.WriteString(QStringLiteral("mediaplugins_4_2"), QStringLiteral(TAVEX_MEDIA_PACKAGE));
    key.Flush();
    platform::LoadRegisteredPackages(key, [](const QString& path, const QString& error) {
        ADD_FAILURE() << path.toStdString() << ": " << error.toStdString();
    });
}

inline TZDMObjectClass MediaClass(const QUuid& GUID) {
    TZDMObjectClass c = GetZDMObjectClass(GUID);
    EXPECT_NE(c, nullptr) << GUIDToString(GUID).toStdString();
    return c;
}

// A new applet of the class in Panel, made without undo entries.
template <class T = TTouchPanelApplet> T* NewApplet(TTouchPanel& Panel, const QUuid& GUID) {
    TUndoSuspension quiet;
    TZDMObjectClass c = MediaClass(GUID);
    return c ? qobject_cast<T*>(Panel.AddNewApplet(c)) : nullptr;
}

// A font of the panel whose text height is Height pixels (none when no size gives it).
inline TTouchPanelFont* FontOfHeight(TTouchPanel& Panel, int Height) {
    TUndoSuspension quiet;
    TTouchPanelFont* font = Panel.AddNewFont();
    QFont f(QStringLiteral("DejaVu Sans"));
    for (int pixels = 4; pixels < 4 * Height; ++pixels) {
        f.setPixelSize(pixels);
        font->SetFont(f);
        if (font->GetTextHeight() == Height) return font;
    }
    return nullptr;
}

inline QStringList NamesOf(const TMultiSourceMusicServerApplet* Applet) {
    QStringList names;
    for (int i = 0; i < Applet->SourceCount(); ++i) names << Applet->GetSourceName(i);
    return names;
}

} // namespace applettest
