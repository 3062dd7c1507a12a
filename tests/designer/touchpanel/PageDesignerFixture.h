#pragma once
// Shared fixture of the page designer tests: the touch-panel designer window
// on a colour touch-keypad document under a small host, offscreen, its page
// designer showing the first page; two applet classes of the test's own (the
// stand-in applet base) with a property frame each, one naming an extender
// window; a recorded drag; the image tools' modal runner and mouse helper.
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/TouchPanelPage.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "panelkit/widgets/PageItemExtenderProperties.h"
#include "tests/designer/DesignerTestHost.h"
#include "tests/designer/imagetools/ImageToolsFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>

// --- the test's applet classes -----------------------------------------------------------------

class TPageTestFrameA : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPageTestFrameA(QWidget* Parent = nullptr) : TFrameAppProperties(Parent) {}
};

class TPageTestFrameB : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPageTestFrameB(QWidget* Parent = nullptr) : TFrameAppProperties(Parent) {}
};

class TPageTestExtender : public TTouchPanelPageItemExtender {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A1F0C4E-2B7D-4E19-A3C8-51D0E9F2B7A4}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPageTestExtender)
public:
    explicit TPageTestExtender(TZDMObject* Owner = nullptr) : TTouchPanelPageItemExtender(Owner) {}
};

class TPageTestExtenderWindow : public TPageItemExtenderProperties {
    Q_OBJECT
    Q_CLASSINFO("ExtenderClass", "{6A1F0C4E-2B7D-4E19-A3C8-51D0E9F2B7A4}")
public:
    Q_INVOKABLE explicit TPageTestExtenderWindow(QWidget* Parent = nullptr) : TPageItemExtenderProperties(Parent) {}
};

// Resizable down to one pixel, so that the designer's own minimum shows.
class TPageTestAppletA : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2C8E4B61-9D3A-4F07-B5E2-7A1C0D3F8E96}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPageTestAppletA)
public:
    static QString ClassDisplayName() { return QStringLiteral("Page test applet A"); }
    static const QMetaObject* ClassPropertyFrame() { return &TPageTestFrameA::staticMetaObject; }
    static const QMetaObject* ClassExtenderPropertiesClass() { return &TPageTestExtenderWindow::staticMetaObject; }
    explicit TPageTestAppletA(TZDMObject* Owner = nullptr) : TTouchPanelApplet(Owner) {}
    int GetMinWidth() const override { return 1; }
    int GetMinHeight() const override { return 1; }
};

class TPageTestAppletB : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{9E3B7D20-4C1F-4A8E-86D5-0F2A6B9C1E73}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPageTestAppletB)
public:
    static QString ClassDisplayName() { return QStringLiteral("Page test applet B"); }
    static QString ClassSettingsInfo() { return QStringLiteral("Set the receiver's address."); }
    static const QMetaObject* ClassPropertyFrame() { return &TPageTestFrameB::staticMetaObject; }
    explicit TPageTestAppletB(TZDMObject* Owner = nullptr) : TTouchPanelApplet(Owner) {}
};

// A button whose drawing fails.
class TPageTestFailingButton : public TTouchPanelButton {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{4D7A2E93-1B6C-4F58-9A0E-C3B5D8F1A246}")
    TAVEX_MODEL_OBJECT(TPageTestFailingButton)
public:
    explicit TPageTestFailingButton(TZDMObject* Owner = nullptr) : TTouchPanelButton(Owner) {}
    void Draw(QPainter&, int, int, bool) const override { throw EConvertError(QStringLiteral("no picture")); }
};

// --- the window ---------------------------------------------------------------------------------

class TPageTestWindow : public zdm::TfrmTouchPanel {
public:
    explicit TPageTestWindow(QWidget* Owner) : TfrmTouchPanel(Owner) { Create(); }
    void BuildButtonClassMenu(QMenu*) override {}
    QList<TZDMObjectClass> GetAppletClasses() override {
        return {TPageTestAppletA::StaticClass(), TPageTestAppletB::StaticClass()};
    }
    TZDMObjectClass GetKeypadDeviceClass() const override { return TPNC_2_8::StaticClass(); }
    // The drag that Lock or Ctrl start: recorded, not run.
    void ExecPageItemDrag(QDrag* Drag) override {
        auto* data = qobject_cast<TZDMDragObject*>(Drag->mimeData());
        Dragged << (data ? data->ZDMObject() : nullptr);
    }
    void SetPopupMenuPoint(QPoint ScreenPoint) { mPopupMenuPoint = ScreenPoint; }
    QPoint PageClickPos() const { return mPageClickPos; }
    QWidget* FocusedCtrl() const { return mFocusedCtrl.data(); }
    int ControlCount() const { return int(mDesignerCtrls.size()); }
    // Entries of the selection list, duplicates counted.
    int SelectionEntries() const { return int(mSelectedItems.size()); }
    QList<TZDMObject*> Dragged;
};

class PageDesignerFixture : public ImageToolsFixture {
protected:
    void SetUp() override {
        ImageToolsFixture::SetUp();
        static const bool registered = [] {
            RegisterZDMObjectClass<TPageTestExtender>();
            RegisterZDMObjectClass<TPageTestAppletA>();
            RegisterZDMObjectClass<TPageTestAppletB>();
            RegisterZDMObjectClass<TPageTestFailingButton>();
            return true;
        }();
        (void)registered;
        zdm::SetSetupConfigurationHook([](TTouchPanel*) {});
        host = std::make_unique<TDesignerTestHost>();
        host->resize(1000, 760);
        w = new TPageTestWindow(host.get());
        w->setGeometry(0, 0, 1000, 760);
        host->show();
        w->TouchPanel()->Clear();
        Settle();
        page = qobject_cast<TTouchPanelPage*>(Doc()->GetPage(0));
        ASSERT_TRUE(page);
        w->SelectObject(page);
        Settle();
        QApplication::setActiveWindow(host.get());
    }
    void TearDown() override {
        if (w) w->TouchPanel()->SetNeedsSaving(false);
        host.reset();
        w = nullptr;
        zdm::SetSetupConfigurationHook({});
        ImageToolsFixture::TearDown();
    }
    void Settle() {
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
    }
    TTouchPanel* Doc() const { return w->TouchPanel(); }
    // A button of the page at Bounds, its adding an undo group of its own.
    TTouchPanelButton* AddButton(const QRect& Bounds) {
        TTouchPanelButton* button = page->AddNewButton();
        button->SetBounds(Bounds);
        MaintainUndo();
        return button;
    }
    TTouchPanelAppletContainer* AddApplet(TZDMObjectClass Class, const QRect& Bounds) {
        TTouchPanelApplet* applet = Doc()->AddNewApplet(Class, true);
        TTouchPanelAppletContainer* container = page->AddNewAppletContainer(applet);
        container->SetBounds(Bounds);
        MaintainUndo();
        return container;
    }
    QWidget* Ctrl(const TTouchPanelPageItem* Item) const { return w->GetDesignerControl(Item); }
    // Gives the page box the keyboard focus, as a click on it does.
    void FocusPageBox() {
        QApplication::setActiveWindow(host.get());
        w->PageBox->setFocus(Qt::MouseFocusReason);
    }
    // Press at From, moves to each point, release at the last (control coordinates).
    void DragControl(QWidget* Control, QPoint From, QList<QPoint> Path, Qt::KeyboardModifiers Modifiers = {}) {
        Mouse(Control, QEvent::MouseButtonPress, From, Modifiers);
        for (const QPoint& p : Path) Mouse(Control, QEvent::MouseMove, p, Modifiers);
        Mouse(Control, QEvent::MouseButtonRelease, Path.isEmpty() ? From : Path.last(), Modifiers);
    }
    // A move of the pointer over a control with no button held.
    static void Hover(QWidget* Control, QPoint At) {
        QMouseEvent e(QEvent::MouseMove, QPointF(At), Control->mapToGlobal(QPointF(At)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(Control, &e);
    }
    uint64_t UndoMark() const { return UndoPosition(Doc()); }

    std::unique_ptr<TDesignerTestHost> host;
    TPageTestWindow* w = nullptr;
    TTouchPanelPage* page = nullptr;
};
