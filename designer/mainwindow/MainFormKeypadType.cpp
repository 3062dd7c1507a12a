// Configuration types: the docked designer window of the type, the
// documents the main window works on, and the command libraries.
#include "designer/mainwindow/MainForm.h"

#include "designer/seams/DesignerWindows.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "model/IRDatabase.h"
#include "model/widgets/MenuBarKeys.h"
#include "panelkit/PanelSound.h"
#include "panelkit/TouchPanel.h"
#include "platform/EventPump.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenuBar>

namespace zdm {

void TfrmMain::SetKeypadDeviceClass(TKeypadDeviceClass Class) {
    if (Class != mKeypadDeviceClass) {
        mKeypadDeviceClass = Class;
        // The old designer goes first, its document with it.
        RemoveCurrentDesigner();
        InstallDesigner(Class, CreateDesignerWindow(Class, this));
    }
    platform::PumpEvents();
}

void TfrmMain::RemoveCurrentDesigner() {
    if (!mCurrentDesigner) return;
    QWidget* form = mCurrentDesigner->GetForm();
    mCurrentDesigner = nullptr;
    mCurrentDesignerForm.clear();
    // "Project images" lists the document's pictures: it lets go of them
    // before they go (without a current document it empties).
    ProjectImagesUpdate();
    if (DocumentInUse()) {
        // A dialog or a connection still works on the document: the window
        // leaves the main window now and goes with its document once that
        // use ended (DocumentUseEnded).
        form->hide();
        form->setParent(nullptr);
        mRetiredDesigners << form;
        CheckDocumentUseSoon(DocumentUseCheckMs);
        return;
    }
    delete form;
}

void TfrmMain::InstallDesigner(TKeypadDeviceClass Class, QWidget* Form) {
    const TKeypadTypeActions actions = KeypadTypeActionsOf(Class);
    ActionTavexSettings->setVisible(actions.tavexSettingsVisible);
    ActionSimulate->setEnabled(actions.simulateEnabled);
    ActionNewTPDesigner->setEnabled(actions.newDesignerEnabled);
    if (Form) {
        mCurrentDesigner = qobject_cast<IKeypadDesigner*>(Form);
        mCurrentDesignerForm = Form;
        PlaceDesigner(Form);
        if (Class) ProjectImagesUpdate();
    }
    emit CurrentDesignerChanged();
    // A configuration of another type reaches its own device when one is plugged.
    ConnectDeviceOfType();
}

std::unique_ptr<QWidget> TfrmMain::MakeStagedDesigner(TKeypadDeviceClass Class, TKeypadDevice*& Keypad) {
    std::unique_ptr<QWidget> form(CreateDesignerWindow(Class, this));
    auto* designer = qobject_cast<IKeypadDesigner*>(form.get());
    Keypad = designer ? designer->GetKeypad() : nullptr;
    if (!Keypad) form.reset();
    return form;
}

void TfrmMain::TakeStagedDesigner(TKeypadDeviceClass Class, std::unique_ptr<QWidget> Form) {
    mKeypadDeviceClass = Class;
    RemoveCurrentDesigner();
    InstallDesigner(Class, Form.release());
    platform::PumpEvents();
}

void TfrmMain::PlaceDesigner(QWidget* Form) {
    // Docked: no frame of its own, inside the dock site's client.
    Form->setWindowFlags(Qt::Widget);
    QWidget* client = KeyDeviceDockSite->centralWidget();
    Form->setParent(client);
    client->layout()->addWidget(Form);
    Form->show();
}

TKeypadDeviceClass TfrmMain::GetConnectedKeypadClass() {
    if (!mBusComms || !TTavexBusForm::GetConnected()) return nullptr;
    const TKeypadDeviceClass gui = FindKeypadClass(QString::fromLatin1(DigitalAmpGUIClassName));
    TKeypadDevice* current = GetCurrentKeypad();
    const bool currentIsGUI = gui && current && current->GetClass()->InheritsFrom(gui);
    return FindKeypadClass(ConnectedKeypadClassName(mBusComms->GetConnectedUSBDeviceType(), currentIsGUI));
}

TKeypadDevice* TfrmMain::GetCurrentKeypad() { return mCurrentDesigner ? mCurrentDesigner->GetKeypad() : nullptr; }

namespace {
// The designer window Widget lies in (Widget itself included); null when none.
IKeypadDesigner* DesignerOf(QWidget* Widget) {
    for (QWidget* w = Widget; w; w = w->parentWidget())
        if (auto* designer = qobject_cast<IKeypadDesigner*>(w)) return designer;
    return nullptr;
}
} // namespace

QWidget* TfrmMain::ActiveDesignerForm() {
    QWidget* result = mCurrentDesigner ? mCurrentDesigner->GetForm() : nullptr;
    QWidget* active = QApplication::activeWindow();
    if (auto* designer = qobject_cast<IKeypadDesigner*>(active)) {
        if (!mCurrentDesigner || designer->GetForm() != mCurrentDesigner->GetForm()) return designer->GetForm();
    } else if (active == this || (active && active->parentWidget() == KeyDeviceDockSite)) {
        // The designer window that holds the focus: the docked one, or a
        // further one in its dock (beside the docked one or floating).
        if (IKeypadDesigner* designer = DesignerOf(WorkFocusWidget()))
            if (designer->GetKeypad()) result = designer->GetForm();
    }
    return result;
}

TKeypadDevice* TfrmMain::GetActiveKeypad() {
    // Within a command: the document that was active when it was given.
    if (mCommandDocument.pinned) {
        if (mCommandDocument.docked) return GetCurrentKeypad();
        auto* designer = qobject_cast<IKeypadDesigner*>(mCommandDocument.designer.data());
        return designer ? designer->GetKeypad() : nullptr;
    }
    QWidget* form = ActiveDesignerForm();
    if (!form || (mCurrentDesigner && form == mCurrentDesigner->GetForm())) return GetCurrentKeypad();
    auto* designer = qobject_cast<IKeypadDesigner*>(form);
    return designer ? designer->GetKeypad() : nullptr;
}

void TfrmMain::RunForActiveDocument(const std::function<void()>& Command) {
    // A command within a command (a designer's own action runs the main
    // window's) keeps the document already fixed.
    if (mCommandDocument.pinned) {
        Command();
        return;
    }
    QWidget* form = ActiveDesignerForm();
    mCommandDocument = {true, !form || (mCurrentDesigner && form == mCurrentDesigner->GetForm()), form};
    struct TUnpin {
        TCommandDocument& pin;
        ~TUnpin() { pin = {}; }
    } unpin{mCommandDocument};
    Command();
}

void TfrmMain::RunForDockedDocument(const std::function<void()>& Command) {
    const TCommandDocument previous = mCommandDocument;
    mCommandDocument = {true, true, nullptr};
    struct TRestore {
        TCommandDocument& pin;
        TCommandDocument previous;
        ~TRestore() { pin = previous; }
    } restore{mCommandDocument, previous};
    Command();
}

QAction* TfrmMain::DesignerAction(QWidget* Designer, const char* Name) {
    QAction* shared = FindAction(Name);
    if (!shared || !Designer) return nullptr;
    // Looks like the main window's action and follows its state; runs its
    // command for Designer's document.
    auto* own = new QAction(Designer);
    const auto follow = [own, shared] {
        own->setText(shared->text());
        own->setIcon(shared->icon());
        own->setToolTip(shared->toolTip());
        own->setStatusTip(shared->statusTip());
        own->setEnabled(shared->isEnabled());
        own->setVisible(shared->isVisible());
    };
    follow();
    connect(shared, &QAction::changed, own, follow);
    const QPointer<QWidget> designer(Designer);
    connect(own, &QAction::triggered, this, [this, shared, designer] {
        if (!designer) return;
        const TCommandDocument previous = mCommandDocument;
        mCommandDocument = {true, mCurrentDesigner && designer == mCurrentDesigner->GetForm(), designer};
        struct TRestore {
            TCommandDocument& pin;
            TCommandDocument previous;
            ~TRestore() { pin = previous; }
        } restore{mCommandDocument, previous};
        shared->trigger(); // its handler is guarded
    });
    return own;
}

QWidget* TfrmMain::DesignerFormOf(TKeypadDevice* Keypad) const {
    if (!Keypad) return nullptr;
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* designer = qobject_cast<IKeypadDesigner*>(w); designer && designer->GetKeypad() == Keypad)
            return designer->GetForm();
    return nullptr;
}

TKeypadDevice* TfrmMain::GetTransferKeypad() { return mConnectedKeypad ? mConnectedKeypad : GetCurrentKeypad(); }

int TfrmMain::GetDatabaseCount() const { return mDatabases ? mDatabases->Count() : 0; }

TIRDB* TfrmMain::GetDatabase(int Index) const {
    return Index >= 0 && Index < GetDatabaseCount() ? qobject_cast<TIRDB*>(mDatabases->Get(Index)) : nullptr;
}

TIRDB* TfrmMain::GetPublicDatabase() const { return GetDatabaseCount() >= 1 ? GetDatabase(0) : nullptr; }
TIRDB* TfrmMain::GetUserDatabase() const { return GetDatabaseCount() >= 2 ? GetDatabase(1) : nullptr; }

// The standard sound of new configurations; nothing for other classes.
TZDMObject* TfrmMain::GetDefaultObject(TZDMObjectClass ObjectClass) {
    if (!ObjectClass || !ObjectClass->MetaObject()->inherits(&TTouchPanelSound::staticMetaObject)) return nullptr;
    return GetStandardSound();
}

void TfrmMain::ProjectImagesUpdate() {
    if (mGalleries) mGalleries->ProjectImagesUpdate();
}

QMenuBar* TfrmMain::DesignerMenuBar() { return menuBar(); }

void TfrmMain::ShowFloatingDesigner(QWidget* Form) { ShowDockable(Form); }

// The panel package keeps the macro-item defaults for every panel document.
void TfrmMain::ApplyMacroItemDefaults() {
    if (mSettings.macroItemRepeats) TTouchPanel::mDefaultMacroItemRepeats = *mSettings.macroItemRepeats;
    if (mSettings.macroItemDelay) TTouchPanel::mDefaultMacroItemDelay = *mSettings.macroItemDelay;
}

void TfrmMain::StoreMacroItemDefaults() {
    mSettings.macroItemRepeats = TTouchPanel::mDefaultMacroItemRepeats;
    mSettings.macroItemDelay = TTouchPanel::mDefaultMacroItemDelay;
}

} // namespace zdm
