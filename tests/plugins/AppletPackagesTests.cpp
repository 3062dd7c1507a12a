// Run-time packages: a package the test does not link, listed in the
// machine-wide package key, registers its classes once and in order when
// loaded; its objects are made by GUID, cast and raise across the library
// boundary; the build lists its run-time packages, which load.
#include "tests/plugins/AppletTestSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "platform/Package.h"
#include "platform/Settings.h"

#include <QFileInfo>
#include <QSettings>

using namespace applettest;

namespace {

const QUuid FirstGUID = StringToGUID("{3E5A7C91-2B4D-4F60-8A1C-9D2E3F4A5B01}");
const QUuid SecondGUID = StringToGUID("{3E5A7C91-2B4D-4F60-8A1C-9D2E3F4A5B02}");

class AppletPackages : public PanelFixture {
protected:
    // Lists the test package under the designer's machine-wide key and loads what it lists.
    static void LoadListed() {
        platform::TRegistryKey key(platform::RegistryScope::LocalMachine, QString::fromLatin1(zdm::ZDMPackagesKeyPath));
        key.WriteString(QStringLiteral("Test"), QStringLiteral(TAVEX_TEST_PACKAGE));
        key.WriteString(QStringLiteral("Gone"), QStringLiteral(TAVEX_TEST_PACKAGE ".missing"));
        ASSERT_TRUE(key.Flush());
        QStringList failures;
        platform::LoadRegisteredPackages(key, [&](const QString& path, const QString& error) {
            failures << path + QStringLiteral(": ") + error;
        });
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    }
    static int Count(const QUuid& GUID) {
        int n = 0;
        for (TZDMObjectClass c : *GetRegisteredZDMClasses())
            if (c->GetClassGUID() == GUID) ++n;
        return n;
    }
};

} // namespace

TEST_F(AppletPackages, ListedPackageRegistersItsClassesOnceAndInOrder) {
    ASSERT_EQ(GetZDMObjectClass(FirstGUID), nullptr) << "the classes come only with the package";
    LoadListed();
    TZDMObjectClass first = GetZDMObjectClass(FirstGUID);
    TZDMObjectClass second = GetZDMObjectClass(SecondGUID);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses();
    EXPECT_LT(registered->indexOf(first), registered->indexOf(second));
    // Loading again (the designer's next start-up in the same process) registers nothing twice.
    LoadListed();
    QString error;
    EXPECT_TRUE(platform::LoadPackage(QStringLiteral(TAVEX_TEST_PACKAGE), error)) << error.toStdString();
    EXPECT_EQ(Count(FirstGUID), 1);
    EXPECT_EQ(Count(SecondGUID), 1);
    // The designer's menus find them through the base they share with the test.
    QStringList names;
    for (TZDMObjectClass c : GetAppletClasses(TPNCApplet::StaticClass(), TAppletListing::ShownInDesigner))
        names << c->GetClassName();
    EXPECT_TRUE(names.contains(QStringLiteral("Package first")));
    EXPECT_LT(names.indexOf(QStringLiteral("Package first")), names.indexOf(QStringLiteral("Package second")));
}

TEST_F(AppletPackages, ObjectsOfThePackageWorkAcrossTheLibraryBoundary) {
    LoadListed();
    TZDMObjectClass first = GetZDMObjectClass(FirstGUID);
    ASSERT_NE(first, nullptr);
    std::unique_ptr<TZDMObject> object(first->Create(nullptr));
    auto* applet = qobject_cast<TPNCApplet*>(object.get());
    ASSERT_NE(applet, nullptr);
    EXPECT_NE(qobject_cast<TTouchPanelApplet*>(object.get()), nullptr);
    EXPECT_EQ(qobject_cast<TPNDApplet*>(object.get()), nullptr);
    EXPECT_EQ(applet->GetSize(), 12);
    EXPECT_EQ(applet->GetObjectHardwareLoader(), TPNCAppletHardwareLoader::Instance());
    TGUIDReferences refs;
    applet->LoadElement(TChild("strict", "12").Node(), refs);
    EXPECT_EQ(applet->property("Strict").toInt(), 12);
    // Raised inside the package, caught here by its type.
    EXPECT_THROW(applet->LoadElement(TChild("strict", "twelve").Node(), refs), EConvertError);
}

TEST_F(AppletPackages, BadNumberEndsTheLoadAndTheOpenConfigurationStays) {
    LoadListed();
    TZDMObjectClass first = GetZDMObjectClass(FirstGUID);
    ASSERT_NE(first, nullptr);
    std::unique_ptr<TPNC_2_8> open = MakePanel();
    {
        TUndoSuspension quiet;
        open->AddNewApplet(first)->setProperty("Strict", 4);
    }
    const QByteArray good = SaveBytes(*open);
    LoadBytes(*open, good);
    const QByteArray before = SaveBytes(*open);
    QByteArray bad = good;
    ASSERT_TRUE(bad.contains("<strict>4</strict>"));
    bad.replace("<strict>4</strict>", "<strict>4x</strict>");
    try {
        LoadBytes(*open, bad);
        ADD_FAILURE() << "the load went through";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"strict\""))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'4x'"))) << e.Message().toStdString();
    }
    EXPECT_EQ(SaveBytes(*open), before);
    EXPECT_EQ(open->GetName(), QStringLiteral("test.keycfg"));
}

TEST_F(AppletPackages, BuildListsItsRuntimePackagesAndTheyLoad) {
    QSettings built(QStringLiteral(TAVEX_BUILD_PACKAGES_CONF), QSettings::IniFormat);
    built.beginGroup(QStringLiteral("Packages"));
    const QStringList names = built.childKeys();
    EXPECT_EQ(names, (QStringList{QStringLiteral("avrplugins_4_2"), QStringLiteral("lightplugins_4_2"),
                                  QStringLiteral("mediaplugins_4_2")}));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = built.value(name).toString();
        EXPECT_TRUE(QFileInfo(path).isAbsolute());
        QString error;
        EXPECT_TRUE(platform::LoadPackage(path, error)) << error.toStdString();
    }
    // The test package is not listed for the designer.
    EXPECT_FALSE(names.contains(QStringLiteral("applet_test_package")));
}
