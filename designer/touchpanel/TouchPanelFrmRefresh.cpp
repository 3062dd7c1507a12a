// The touch-panel designer window following its document: the refresh from
// the change reports, the timer after the last change, and the events of
// clearing and loading (the password check, the new-configuration assistant).
#include "designer/touchpanel/TouchPanelFrm.h"

#include "designer/touchpanel/ButtonImagesFrm.h"
#include "designer/imagetools/ImageProperties.h"
#include "designer/macroeditor/MacroEditor.h"
#include "designer/macroeditor/PasswordDlg.h"
#include "designer/panelwidgets/ResourceListSync.h"
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/mainwindow/DeviceProperties.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QTimer>

namespace zdm {

namespace {

// Every item of a macro, those inside if-then-else items included.
void ForEachMacroItem(const TZDMObjectList& Items, const std::function<void(TTouchPanelMacroItem*)>& Visit) {
    // Visits depth first: each item comes before its branches, and the if items come before the
    // else items. Entries that are not macro items are skipped. For example, [A, IfElse{if: [B],
    // else: [C]}, D] visits A, IfElse, B, C, D.
    for (TZDMObject* o : Items) {
        auto* item = qobject_cast<TTouchPanelMacroItem*>(o);
        if (!item) continue;
        Visit(item);
        if (auto* branch = qobject_cast<TTouchPanelMacroIfThenElseItem*>(item)) {
            ForEachMacroItem(branch->IfItems(), Visit);
            ForEachMacroItem(branch->ElseItems(), Visit);
        }
    }
}

} // namespace

// The argument is ignored. Every page, macro and device is walked, and the modified list is read
// from the model.
void TfrmTouchPanel::RefreshFromModel(TZDMObject*) {
    if (!mTouchPanel) return;
    // 1: inside the window's own changes only the timer restarts.
    if (IsUpdating()) {
        TimerUpdate->stop();
        // Tag 0 makes the next timer tick call ProjectImagesUpdate.
        TimerUpdate->setProperty("Tag", 0);
        TimerUpdate->start();
        return;
    }
    // Refreshing happens in updating mode, so any change report raised meanwhile takes the early
    // return above.
    BeginUpdating();
    // 2, 3
    TResourceListSync sync(ListViewResources, [this](const TZDMObject* Object) { return GetObjectImageIndex(Object); },
                           [this](int Index) { return mImageListObjects.Icon(Index); });
    // This list starts as every device tool window of this designer. Windows whose device is still
    // found are removed from it below, and those left over are closed at the end.
    QList<TfrmDevicesToolWindow*> staleWindows = TfrmDevicesToolWindow::WindowsOf(this);
    const std::unique_ptr<TZDMObjectList> modified = mTouchPanel->GetModifiedObjects();
    // 4: the last modified graphic decides.
    bool imagesFlag = false;
    // The flag ends as the state of the last graphic in the list. For example, [new G1, existing
    // G2] gives true, while [G2, G1] gives false.
    for (TZDMObject* o : *modified)
        if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(o)) imagesFlag = !graphic->Added();

    const auto tellUsers = [&](auto* User) {
        for (TZDMObject* o : *modified)
            if (auto* object = qobject_cast<TTouchPanelObject*>(o)) User->SetUsersModified(object);
    };
    // 5: pages.
    for (int i = 0; i < mTouchPanel->GetPageCount(); ++i) {
        TTouchPanelPageBase* base = mTouchPanel->GetPage(i);
        sync.Sync(base, GroupPages);
        auto* page = qobject_cast<TTouchPanelPage*>(base);
        if (page && page == GetSelectedPage()) {
            bool changed = page->GetModified();
            tellUsers(page);
            for (int j = 0; j < page->GetItemCount(); ++j) changed = changed || PageItemChanged(page->GetItem(j));
            // Updating is left around ShowPageDesigner so its rebuild runs as a normal change,
            // then updating resumes.
            if (changed) {
                EndUpdating();
                ShowPageDesigner();
                BeginUpdating();
            }
        }
        // Change flags are cleared on every page, whether or not it is shown.
        base->ClearChangeFlags();
    }
    // 6: macros.
    TTouchPanelMacroFlags* flags = mTouchPanel->GetMacroFlags();
    for (int i = 0; i < mTouchPanel->GetMacroCount(); ++i) {
        TTouchPanelMacro* macro = mTouchPanel->GetMacro(i);
        sync.Sync(macro, GroupMacros);
        if (macro == GetSelectedMacro()) {
            const bool flagsModified = flags && flags->GetModified();
            bool changed = macro->GetModified() || flagsModified;
            tellUsers(macro);
            ForEachMacroItem(macro->Items(), [&](TTouchPanelMacroItem* Item) {
                // When the macro flags changed, every control-flow item is marked modified, so the
                // editor redraws those items.
                if (flagsModified && qobject_cast<TTouchPanelMacroControlFlowItem*>(Item)) Item->SetModified(true);
                changed = changed || Item->GetModified();
            });
            if (changed) FrameMacroEditor->UpdateDesigner();
            // The flags are cleared only when the selected macro is reached. Otherwise they stay
            // set for a later refresh.
            if (flags) flags->ClearChangeFlags();
        }
        macro->ClearChangeFlags();
    }
    // 7: devices, with their tool windows.
    for (int i = 0; i < mTouchPanel->GetDeviceCount(); ++i) {
        TTouchPanelDevice* device = mTouchPanel->GetDevice(i);
        sync.Sync(device, GroupDevices);
        if (device == GetSelectedDevice()) FrameDeviceProperties->UpdateProperties();
        // Finding the device's window marks it as still in use, so it is not closed at the end.
        if (TfrmDevicesToolWindow* window = FindDeviceToolWindow(device)) {
            window->UpdateProperties();
            staleWindows.removeOne(window);
        }
        device->ClearChangeFlags();
    }
    // 8: the settings.
    TTouchPanelSettings* settings = GetSettings();
    if (settings) sync.Sync(settings, GroupExtras);
    // 9: a selected object that has gone.
    if (mSelectedObject && mSelectedObject->Removed()) {
        mSelectedObject->ClearChangeFlags();
        EndUpdating();
        SelectedObjectGone();
        BeginUpdating();
    }
    // A page a delete took from the page designer, brought back by undo: on show again.
    if (TTouchPanelPageBase* back = mPageTaken.Back(mTouchPanel.get())) {
        EndUpdating();
        SelectObject(back);
        BeginUpdating();
    }
    // 10
    if (settings && settings->GetModified()) {
        EndUpdating();
        if (mPropertiesPanel == TouchPanelSettings) {
            ShowTouchPanelSettings();
        } else if (mPropertiesPanel == PageDesigner &&
                   PageBox->size() != QSize(mTouchPanel->GetLogicalDisplayWidth(), mTouchPanel->GetLogicalDisplayHeight())) {
            mSelectedObjectChange = true;
            ShowPageDesigner();
        }
        BeginUpdating();
    }
    // 11
    if (TTouchPanelImage* image = GetSelectedImage(); image && image->GetModified())
        FrameImageProperties->UpdateProperties();
    // 12
    IDesignerHost* host = Host();
    // When the flag is set, the host updates its images here at once. The Tag of 1 below stops the
    // timer from doing it again.
    if (imagesFlag && host) host->ProjectImagesUpdate();
    for (TZDMObject* o : *modified) o->ClearChangeFlags();
    // Entries of objects that have gone: the selection goes with them.
    for (QListWidgetItem* entry : sync.Stale())
        if (mSelectedObject && entry == FindListItem(mSelectedObject)) {
            EndUpdating();
            SelectedObjectGone();
            BeginUpdating();
        }
    sync.End();
    for (TfrmDevicesToolWindow* window : staleWindows) window->close();
    FitResourceColumn();
    EndUpdating();
    // 13
    TimerUpdate->stop();
    TimerUpdate->setProperty("Tag", imagesFlag ? 1 : 0);
    TimerUpdate->start();
}

void TfrmTouchPanel::TimerUpdateTimer() {
    TimerUpdate->stop();
    if (IDesignerHost* host = Host()) {
        // Bit 0 clear means the refresh did not already update the project images.
        if ((TimerUpdate->property("Tag").toInt() & 1) == 0) host->ProjectImagesUpdate();
        host->ShowMemoryUsage(mTouchPanel->GetMemoryUsage());
    }
    const QString device = mTouchPanel->GetDeviceName();
    // A named configuration gives "device - file name", with the directories stripped. An unnamed
    // one gets the device name followed by UntitledSuffix.
    setWindowTitle(mTouchPanel->HasName() ? device + QStringLiteral(" - ") + QFileInfo(mTouchPanel->GetName()).fileName()
                                          : device + mTouchPanel->UntitledSuffix());
}

void TfrmTouchPanel::ConfigurationCleared() {
    // The button images window, the remembered page and the selection are let go before the list
    // is emptied. The list is cleared in updating mode.
    if (ButtonImagesWindow()) ButtonImagesWindow()->ClearButton();
    mPageTaken.Forget();
    SelectObject(nullptr);
    BeginUpdating();
    ListViewResources->ClearItems();
    EndUpdating();
}

void TfrmTouchPanel::ConfigurationLoaded() {
    // 1: a protected configuration asks for its password. The stored hash is
    // salted: an entry is checked against it, never compared as a new hash.
    auto* settings = qobject_cast<TPNCSettings*>(GetSettings());
    // An empty stored hash means the configuration has no password.
    if (settings && !settings->GetPasswordHash().isEmpty()) {
        QString password;
        // Cancelling the prompt clears the configuration, just as a wrong password does.
        if (!TPasswordDlg::InputPassword(password)) {
            mTouchPanel->Clear();
            return;
        }
        if (!TTouchPanelSettings::MatchesPasswordHash(password, settings->GetPasswordHash())) {
            platform::ShowMessageBox(QStringLiteral("Password incorrect"), QStringLiteral("Password"),
                                     platform::MsgIcon::Error, platform::MB_OK);
            mTouchPanel->Clear();
            return;
        }
    }
    // 2
    if (auto* home = qobject_cast<TTouchPanelPage*>(mTouchPanel->GetHomePage()))
        SelectObject(home);
    else
        SetPropertiesPanel(NoProperties);
}

void TfrmTouchPanel::ConfigurationCreated() {
    // The assistant runs only while its menu option is checked. The loaded steps, including the
    // password check and the home page, follow either way.
    if (mnuNewTPConfigEnable->isChecked()) SetupConfiguration(mTouchPanel.get());
    ConfigurationLoaded();
}

} // namespace zdm
