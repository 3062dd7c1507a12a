#pragma once
// Shared helpers of the tuner and player tests: the run-time package
// avrplugins_4_2 loaded as the designer loads it (through the machine-wide
// package key), its classes found by name in the registry, and applets made
// in the document their configuration type belongs to.
#include "tests/plugins/AppletTestSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "platform/Package.h"
#include "platform/Settings.h"
#include "plugins/core/TunerApplets.h"

namespace dorodavtest {

// Lists avrplugins_4_2 under the designer's machine-wide key and loads what
// the key lists (a second load registers nothing twice).
inline void LoadAvrPackage() {
    platform::TRegistryKey key(platform::RegistryScope::LocalMachine, QString::fromLatin1(zdm::ZDMPackagesKeyPath));
    key.WriteString(QStringLiteral("avrplugins_4_2"), QStringLiteral(TAVEX_AVR_PACKAGE));
    key.Flush();
    platform::LoadRegisteredPackages(key, [](const QString& path, const QString& error) {
        ADD_FAILURE() << path.toStdString() << ": " << error.toStdString();
    });
}

// The registered class of that C++ name, or none.
inline TZDMObjectClass ClassNamed(const char* Name) {
    if (const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses())
        for (TZDMObjectClass c : *registered)
            if (qstrcmp(c->MetaObject()->className(), Name) == 0) return c;
    return nullptr;
}

class DorodavFixture : public PanelFixture {
protected:
    static void SetUpTestSuite() { LoadAvrPackage(); }

    // A new applet of the named class in Panel, made without undo entries.
    template <class T = TTouchPanelApplet> static T* NewApplet(TTouchPanel& Panel, const char* ClassName) {
        TZDMObjectClass cls = ClassNamed(ClassName);
        if (!cls) {
            ADD_FAILURE() << ClassName << " is not registered";
            return nullptr;
        }
        TUndoSuspension quiet;
        return qobject_cast<T*>(Panel.AddNewApplet(cls));
    }
    // A picture of the panel with a fixed object ID.
    static TTouchPanelImage* NewImage(TTouchPanel& Panel, uint16_t ObjectID, QRgb Colour = 0xFF2060A0) {
        TUndoSuspension quiet;
        TTouchPanelImage* image = Panel.AddNewImage();
        image->SetGraphic(SolidImage(24, 16, Colour));
        image->SetObjectIDField(ObjectID);
        return image;
    }
};

} // namespace dorodavtest
