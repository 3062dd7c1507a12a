#pragma once
// Shared fixture of the C-Bus lighting tests: the applet and extender
// classes registered (the tests link them; the designer gets them from the
// package), and the applet of a configuration.
#include "tests/plugins/AppletTestSupport.h"

#include "plugins/light/CBusAppProperties.h"
#include "plugins/light/CBusApplet.h"
#include "plugins/light/CBusPropertiesWindow.h"

class CBusLightingFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        static const bool registered = [] {
            RegisterZDMObjectClass<TCBusLightingApplet>();
            RegisterZDMObjectClass<TCBusLightingPageItemExtender>();
            return true;
        }();
        (void)registered;
    }

    // A new C-Bus applet of Panel, added without an undo entry.
    static TCBusLightingApplet* AddApplet(TTouchPanel& Panel) {
        TUndoSuspension quiet;
        return qobject_cast<TCBusLightingApplet*>(Panel.AddNewApplet(TCBusLightingApplet::StaticClass()));
    }
    // The first C-Bus applet of Panel, or none.
    static TCBusLightingApplet* FindApplet(const TTouchPanel& Panel) {
        for (int i = 0; i < Panel.GetAppletCount(); ++i)
            if (auto* applet = qobject_cast<TCBusLightingApplet*>(Panel.GetApplet(i))) return applet;
        return nullptr;
    }
};
