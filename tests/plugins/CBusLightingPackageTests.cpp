// The run-time package lightplugins_4_2, loaded as the designer loads it
// (listed under the machine-wide package key): the C-Bus applet, then its
// button extender, registered once; the applet names its editors.
#include "tests/plugins/AppletTestSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "platform/Package.h"
#include "platform/Settings.h"

using namespace applettest;

namespace {

// The fixture registers nothing itself, so the C-Bus classes can reach the registry here only
// through loading the package.
class CBusLightingPackage : public PanelFixture {};

} // namespace

TEST_F(CBusLightingPackage, LoadingRegistersTheAppletThenTheExtender) {
    // Fails at once if the classes are already registered, since the later checks could then not
    // tell whether the package registered them.
    ASSERT_EQ(GetZDMObjectClass(CBusLightingAppletGUID), nullptr) << "the classes come only with the package";
    // The package is listed under the machine-wide key and flushed before loading, so the loader
    // reads it as the designer does rather than being handed a path.
    platform::TRegistryKey key(platform::RegistryScope::LocalMachine, QString::fromLatin1(zdm::ZDMPackagesKeyPath));
    key.WriteString(QStringLiteral("lightplugins_4_2"), QStringLiteral(TAVEX_LIGHT_PACKAGE));
    ASSERT_TRUE(key.Flush());
    QStringList failures;
    // Each load error is collected rather than failing at once, so both loads below report into
    // one list.
    auto load = [&] {
        platform::LoadRegisteredPackages(key, [&](const QString& path, const QString& error) {
            failures << path + QStringLiteral(": ") + error;
        });
    };
    load();
    // A second load of an already loaded package must register nothing again; the counts of 1
    // below check this.
    load();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();

    TZDMObjectClass applet = GetZDMObjectClass(CBusLightingAppletGUID);
    TZDMObjectClass extender = GetZDMObjectClass(CBusLightingPageItemExtenderGUID);
    ASSERT_NE(applet, nullptr);
    ASSERT_NE(extender, nullptr);
    const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses();
    EXPECT_EQ(registered->count(applet), 1);
    EXPECT_EQ(registered->count(extender), 1);
    // Registration order puts the extender directly after the applet, one slot later.
    EXPECT_EQ(registered->indexOf(extender), registered->indexOf(applet) + 1);
    EXPECT_TRUE(applet->InheritsFrom(TPNCApplet::StaticClass()));
    EXPECT_TRUE(extender->InheritsFrom(&TTouchPanelPageItemExtender::staticMetaObject));

    // The colour keypad's applet menu offers it; its editors come with it.
    QStringList names;
    for (TZDMObjectClass c : GetAppletClasses(TPNCApplet::StaticClass(), TAppletListing::ShownInDesigner))
        names << c->GetClassName();
    EXPECT_TRUE(names.contains(QStringLiteral("C-Bus Lighting")));
    // The applet's plugin class leads to its editors: the extender properties class maps back to
    // the registered extender.
    const TTouchPanelPluginClass* plugin = PluginClass(applet);
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(plugin->GetPageItemExtenderPropertiesClass(), nullptr);
    EXPECT_EQ(ExtenderClassOfPropertiesClass(plugin->GetPageItemExtenderPropertiesClass()), extender);
    ASSERT_NE(plugin->GetPropertyFrameClass(), nullptr);
    // The frame is checked by class name because this file does not include the frame's header.
    EXPECT_STREQ(plugin->GetPropertyFrameClass()->className(), "TFrameCBusAppProperties");
}
