#pragma once
// The fixture the applet tests of faults found from outside share (one class
// per suite name in a test binary): the panel fixture, the modal runner and
// the shared colour dialog restored after each test, and the property frame
// an applet's class names, shown offscreen.
#include "tests/plugins/AppletTestSupport.h"

#include "model/widgets/ZDMWidgets.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "platform/ModalDialog.h"

#include <QWidget>

class OutsideFaults : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mRunner = platform::GetModalRunner();
    }
    void TearDown() override {
        platform::SetModalRunner(mRunner);
        ColorDialog = nullptr;
        PanelFixture::TearDown();
    }

    // The frame the applet's class names, given the document and the applet and shown offscreen.
    static std::unique_ptr<QWidget> FrameFor(TTouchPanel& Panel, TTouchPanelApplet* Applet) {
        const TTouchPanelPluginClass* cls = PluginClass(Applet->GetClass());
        std::unique_ptr<QWidget> widget(
            qobject_cast<QWidget*>(cls->GetPropertyFrameClass()->newInstance(Q_ARG(QWidget*, nullptr))));
        auto* editor = qobject_cast<IAppletPropertyEditor*>(widget.get());
        EXPECT_NE(editor, nullptr);
        if (editor) {
            editor->SetDocument(&Panel);
            editor->SetApplet(Applet);
        }
        widget->resize(widget->sizeHint().expandedTo(QSize(360, 300)));
        widget->show();
        return widget;
    }

    template <class T> static T* Child(QWidget* Frame, const char* Name) {
        T* child = Frame->findChild<T*>(QString::fromLatin1(Name));
        EXPECT_NE(child, nullptr) << Name;
        return child;
    }

    platform::ModalRunner mRunner;
};

// Window tests of the same faults, with screenshots.
class OutsideFaultsWindow : public OutsideFaults {};
