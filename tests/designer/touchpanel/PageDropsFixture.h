#pragma once
// Fixture of the tests of drops and pastes on the touch-panel page designer:
// the page designer fixture with both assistants off, real drag objects sent
// to the page box and item controls, the drop menus found and answered, and
// an applet whose answer to a dropped picture the test sets.
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "model/CommandObjects.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelSound.h"
#include "tests/designer/touchpanel/PageDesignerFixture.h"
#include "tests/support/IRTestCodes.h"

#include <QClipboard>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>

// An applet whose answer to a dropped picture the test sets.
class TDropTestApplet : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3B9F6A12-7E4C-4D58-A1B0-C2E3F4D5A6B7}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDropTestApplet)
public:
    static QString ClassDisplayName() { return QStringLiteral("Drop test applet"); }
    explicit TDropTestApplet(TZDMObject* Owner = nullptr) : TTouchPanelApplet(Owner) {}
    bool AcceptDrop(TZDMObject*) const override { return Accepts; }
    TZDMObject* PerformDrop(TZDMObject* DraggedObject) override {
        Performed << DraggedObject;
        return nullptr;
    }
    bool Accepts = true;
    QList<TZDMObject*> Performed;
};

class PageDropsFixture : public PageDesignerFixture {
protected:
    void SetUp() override {
        PageDesignerFixture::SetUp();
        static const bool registered = [] {
            RegisterZDMObjectClass<TDropTestApplet>();
            return true;
        }();
        (void)registered;
        w->mnuAddDeviceEnable->setChecked(false);
        w->mnuAddCommandEnable->setChecked(false);
    }
    void TearDown() override {
        zdm::SetAddCommandListHook({});
        zdm::SetAddCommandHook({});
        QGuiApplication::clipboard()->clear();
        PageDesignerFixture::TearDown();
    }

    // A drag-move of Data over Control (a point of its own); whether it is taken.
    static bool Over(QWidget* Control, const QMimeData* Data, QPoint At = QPoint(5, 5)) {
        // The drag enters first: it makes the control the drag's target.
        QDragEnterEvent enter(At, Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Control, &enter);
        QDragMoveEvent move(At, Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
        move.ignore();
        QApplication::sendEvent(Control, &move);
        return move.isAccepted();
    }
    std::unique_ptr<TZDMDragObject> DragOf(TZDMObject* Object, bool RightButton = false) {
        auto drag = std::make_unique<TZDMDragObject>(w->ListViewResources);
        drag->SetZDMObject(Object);
        drag->SetRightButtonDrag(RightButton);
        return drag;
    }
    bool Over(QWidget* Control, TZDMObject* Object) { return Over(Control, DragOf(Object).get()); }
    // Moves Data over Control and drops it at At; false when it was refused
    // (nothing dropped). Without Settle the queued effect has not run yet.
    bool DropData(QWidget* Control, const QMimeData* Data, QPoint At, Qt::KeyboardModifiers Modifiers = {},
                  bool Wait = true) {
        if (!Over(Control, Data, At)) return false;
        QDropEvent drop(QPointF(At), Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, Modifiers);
        drop.ignore();
        QApplication::sendEvent(Control, &drop);
        if (Wait) {
            EXPECT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
        }
        return drop.isAccepted();
    }
    bool Drop(QWidget* Control, TZDMObject* Object, QPoint At = QPoint(5, 5), bool RightButton = false,
              Qt::KeyboardModifiers Modifiers = {}) {
        return DropData(Control, DragOf(Object, RightButton).get(), At, Modifiers);
    }
    // The visible top-level menu of the window, or none.
    QMenu* OpenMenu() const {
        for (QMenu* menu : {w->PopupMenuButtonImage, w->PopupMenuButtonCommand, w->PopupMenuVolCtrlImage})
            if (menu->isVisible()) return menu;
        return nullptr;
    }
    static QAction* Item(QMenu* Menu, const QString& Text) {
        if (!Menu) return nullptr;
        for (QAction* a : Menu->actions())
            if (a->text() == Text) return a;
        return nullptr;
    }
    static QStringList Texts(QMenu* Menu) {
        QStringList result;
        if (!Menu) return result;
        for (QAction* a : Menu->actions()) result << a->text();
        return result;
    }
    TTouchPanelCommandWrapper* Wrapper(const QString& Name) {
        TIRStream stream;
        stream.SetHexCode(QString::fromLatin1(testsupport::NecHexCode));
        stream.SetName(Name);
        return Doc()->AddNewCommand(&stream);
    }
    TTouchPanelImage* Picture(int Width, int Height) {
        TTouchPanelImage* image = Doc()->AddNewImage();
        image->SetGraphic(SolidImage(Width, Height, qRgb(40, 120, 200)));
        return image;
    }
    TTouchPanelPage* OtherPage(const QString& Name) {
        auto* other = qobject_cast<TTouchPanelPage*>(Doc()->AddNewPage());
        other->SetName(Name);
        return other;
    }
    static QList<TTouchPanelStoredObject*> MacroCommands(TTouchPanelMacro* Macro) {
        QList<TTouchPanelStoredObject*> result;
        for (int i = 0; Macro && i < Macro->GetItemCount(); ++i)
            if (auto* command = qobject_cast<TTouchPanelMacroCommand*>(Macro->GetItem(i)))
                result << command->GetCommand();
        return result;
    }
    int MacroCount() const { return Doc()->GetMacroCount(); }
    const std::vector<platform::MessageBoxRequest>& Boxes() const { return mBoxes->Boxes(); }
};

