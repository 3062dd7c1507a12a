/*
 * Declares four applet classes for the tests, each with its own class GUID and display name: three
 * derive from TPNDApplet and one from TPNCApplet. RegisterTestApplets adds all four to the object
 * class registry. PNDWindowFixture calls it after PanelFixture setup and before the designer
 * window is built, then sizes and shows the window. Its helpers read entries of the window's
 * resource list, and TearDown disposes of the window before the base fixture tears down.
 */
#pragma once
// Shared pieces of the display-keypad designer tests: display-keypad applet
// classes of the tests' own (two shown, one hidden) and a colour-keypad one,
// registered once, and the window fixture over the panel fixture.
#include "designer/displaykeypad/PNDDesigner.h"
#include "model/widgets/ZDMWidgets.h"
#include "plugins/core/AppletClasses.h"
#include "tests/designer/AmpWebAppTestSupport.h"
#include "tests/panelkit/PanelFixture.h"

#include <memory>

namespace pndtest {

class TZetaApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2B6E1F40-8C3A-4D95-A1E7-5F0C9B3D2A61}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TZetaApplet)
public:
    static QString ClassDisplayName() { return QStringLiteral("Zeta"); }
    static QString ClassSettingsInfo() { return QStringLiteral("Connect the zeta box to port 2."); }
    using TPNDApplet::TPNDApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

class TAlphaApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2B6E1F40-8C3A-4D95-A1E7-5F0C9B3D2A62}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TAlphaApplet)
public:
    static QString ClassDisplayName() { return QStringLiteral("alpha"); }
    using TPNDApplet::TPNDApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

class THiddenApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2B6E1F40-8C3A-4D95-A1E7-5F0C9B3D2A63}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(THiddenApplet)
public:
    static QString ClassDisplayName() { return QStringLiteral("Hidden"); }
    // THiddenApplet is the only class here that declares ClassShowInDesigner, and it answers
    // false.
    static bool ClassShowInDesigner() { return false; }
    using TPNDApplet::TPNDApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

class TColourKeypadApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2B6E1F40-8C3A-4D95-A1E7-5F0C9B3D2A64}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TColourKeypadApplet)
public:
    static QString ClassDisplayName() { return QStringLiteral("Beta colour"); }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

inline void RegisterTestApplets() {
    // The function-local static runs the lambda on the first call only, so calling this from every
    // SetUp registers each class once per process.
    static const bool registered = [] {
        RegisterZDMObjectClass<TZetaApplet>();
        RegisterZDMObjectClass<TAlphaApplet>();
        RegisterZDMObjectClass<THiddenApplet>();
        RegisterZDMObjectClass<TColourKeypadApplet>();
        return true;
    }();
    (void)registered;
}

// A display-keypad window on its own (no main window), shown offscreen.
class PNDWindowFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        RegisterTestApplets();
        w = std::make_unique<zdm::TfrmPNDDesigner>();
        w->resize(900, 640);
        w->show();
    }
    void TearDown() override {
        // The check on w covers a SetUp that stopped before the window was created. The flag is
        // cleared while the document still exists.
        if (w) w->Document()->SetNeedsSaving(false);
        // The window is destroyed before PanelFixture::TearDown, so it goes while the base
        // fixture's state is still in place.
        w.reset();
        PanelFixture::TearDown();
    }
    TPND* Doc() const { return w->Document(); }
    QListWidgetItem* Entry(const TZDMObject* Object) const { return w->ListViewResources->FindItem(Object); }
    // The captions of a group's entries, in list order.
    QStringList GroupCaptions(int Group) const {
        QStringList captions;
        for (QListWidgetItem* entry : w->ListViewResources->ObjectItems())
            if (GetGroupID(entry) == Group) captions << entry->text();
        return captions;
    }
    // This walks the same items in the same order as GroupCaptions, so index i of both lists
    // describes the same entry.
    QList<int> GroupImages(int Group) const {
        QList<int> images;
        for (QListWidgetItem* entry : w->ListViewResources->ObjectItems())
            if (GetGroupID(entry) == Group) images << zdm::TfrmPNDDesigner::EntryImageIndex(entry);
        return images;
    }

    std::unique_ptr<zdm::TfrmPNDDesigner> w;
    QObject mLibraryView;
};

} // namespace pndtest
