// The "Add" menu of the display-keypad designer: the maker's bus commands,
// zone selections and new pages, for the page tree (placed at the selected
// node) and for the macro editor (pasted into the macro).
#include "designer/displaykeypad/PNDDesigner.h"

#include "designer/macroeditor/MacroEditor.h"
#include "designer/displaykeypad/PNDPageTree.h"
#include "platform/MessageBox.h"
#include "plugins/core/AppletClasses.h"

#include <QMenu>
#include <QUuid>

namespace zdm {

namespace {

// The class GUID of the display keypad's media-player applet.
const QUuid MediaPlayerPNDAppletGUID(QStringLiteral("{0178A03F-5267-4BB6-B76D-F27CE4B563B4}"));

// True for the eight source selects and the media source, in both their plain and "On" forms. Such
// a command is listed under "Source selects" and, in the tree's menu, under "New Page && Source
// Selection" as well.
bool IsSourceCommand(int Command) {
    return (Command >= vxSrc1Cmd && Command <= vxSrc8Cmd) || Command == vxSrcMediaCmd ||
           (Command >= vxOnSrc1Cmd && Command <= vxOnSrc8Cmd) || Command == vxOnSrcMediaCmd;
}

// Empties a menu, its own submenus included.
void ClearMenu(QMenu* Menu) {
    // The submenus are collected before clear() because clear() drops only the actions. The
    // submenu objects would stay alive as children of Menu and pile up with every rebuild.
    const QList<QMenu*> submenus = Menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    Menu->clear();
    qDeleteAll(submenus);
}

} // namespace

void TfrmPNDDesigner::BuildAddMenu(QMenu* Parent, bool MacroMenu, const TAddMenuHandler& NewPageHandler,
                                   const TAddMenuHandler& ZoneHandler, const TAddMenuHandler& CommandHandler) {
    // The menu is rebuilt from nothing on every call, so calling this again never doubles its
    // entries.
    ClearMenu(Parent);
    Parent->menuAction()->setVisible(true);
    // Each entry keeps its tag in the action's data. When triggered, it calls Handler with that
    // tag. Handler and Tag are captured by value, so the connection still works after this call
    // returns.
    const auto entry = [this](QMenu* Menu, const QString& Caption, int Tag, const TAddMenuHandler& Handler) {
        QAction* action = Menu->addAction(Caption);
        action->setData(Tag);
        connect(action, &QAction::triggered, this, platform::Guard([Handler, Tag] { Handler(Tag); }));
    };
    QMenu* tavex = Parent->addMenu(QStringLiteral("Tavex Command"));
    QMenu* sources = tavex->addMenu(QStringLiteral("Source selects"));
    QMenu* presets = tavex->addMenu(QStringLiteral("Presets"));
    QMenu* alarms = tavex->addMenu(QStringLiteral("Alarms"));
    tavex->addSeparator();
    // The tags here are the ones the handlers test: 0 adds a bare zone, -1 a bare new page, and 1
    // a zone linked to a new page.
    entry(Parent, QStringLiteral("Tavex Zone"), 0, ZoneHandler);
    Parent->addSeparator();
    entry(Parent, QStringLiteral("New Page"), -1, NewPageHandler);
    QMenu* newPageSources = nullptr;
    // The macro menu has no new-page-and-selection entries. newPageSources stays null there, so
    // source commands go only to "Source selects".
    if (!MacroMenu) {
        newPageSources = Parent->addMenu(QStringLiteral("New Page && Source Selection"));
        entry(Parent, QStringLiteral("New Page && Zone Selection"), 1, ZoneHandler);
    }
    // Each bus command is sorted by number range: sources, presets 1-14, the alarm range, and
    // everything else straight into the "Tavex Command" menu below its separator.
    for (TTavexCommand command : PNDBusCommands()) {
        const int c = int(command);
        const QString name = mPND->GetTavexCommandName(c);
        if (IsSourceCommand(c)) {
            entry(sources, name, c, CommandHandler);
            if (newPageSources) entry(newPageSources, name, c, NewPageHandler);
            // The media source closes the source group: a separator follows it in both source
            // menus.
            if (c == vxSrcMediaCmd) {
                sources->addSeparator();
                if (newPageSources) newPageSources->addSeparator();
            }
        } else if (c >= vxSelectPreset1Cmd && c <= vxSelectPreset14Cmd) {
            entry(presets, name, c, CommandHandler);
        } else if (c >= vxAlarmOff && c <= vxAlarmSleep) {
            entry(alarms, name, c, CommandHandler);
        } else {
            entry(tavex, name, c, CommandHandler);
        }
    }
}

// Every choice creates a fresh object in the document and pastes it into the macro. Only the
// command handler uses its tag.
void TfrmPNDDesigner::ManageMacroAddMenu(QMenu* Menu) {
    BuildAddMenu(
        Menu, true, [this](int) { FrameMacroEditor->PasteToMacro(mPND->AddNewPage(nullptr, false)); },
        [this](int) { FrameMacroEditor->PasteToMacro(mPND->AddNewPNDZone(nullptr, false)); },
        [this](int Tag) {
            TPNDTavexCommand* command = mPND->AddNewPNDTavexCommand(nullptr, false);
            command->SetTavexCommand(Tag);
            FrameMacroEditor->PasteToMacro(command);
        });
}

void TfrmPNDDesigner::AddCommandClick(int Tag) {
    // Every tree handler needs a selected node to insert at; without one it does nothing.
    if (!TreeViewPageItems->SelectedPageNode()) return;
    TPNDTavexCommand* command = mPND->AddNewPNDTavexCommand(nullptr, false);
    command->SetTavexCommand(Tag);
    // A media-source command may be linked to a media-player applet before it is placed.
    if (Tag == vxSrcMediaCmd || Tag == vxOnSrcMediaCmd) MediaPlayerLink(command);
    InsertCommand(command, TreeViewPageItems->SelectedPageNode());
}

void TfrmPNDDesigner::MediaPlayerLink(TPNDTavexCommand* Command) {
    TTouchPanelApplet* applet = nullptr;
    // This finds the document's first media-player applet and the matching applet class.
    for (int i = 0; i < mPND->GetAppletCount() && !applet; ++i)
        if (mPND->GetApplet(i)->GetClassGUID() == MediaPlayerPNDAppletGUID) applet = mPND->GetApplet(i);
    TZDMObjectClass appletClass = nullptr;
    for (TZDMObjectClass c : GetAppletClasses(TPNDApplet::StaticClass(), TAppletListing::All))
        if (c->GetClassGUID() == MediaPlayerPNDAppletGUID) appletClass = c;
    // Without the applet and its class there is nothing to link: the command stays unlinked.
    if (!applet && !appletClass) return;
    // The user is asked only when an applet exists or one can be made from the class.
    if (platform::ShowMessageBox(QStringLiteral("Link to Tavex Media Player applet?"),
                                 QStringLiteral("Tavex Media Player"), platform::MsgIcon::Question,
                                 platform::MB_YESNO) != platform::MB_YES)
        return;
    const bool created = !applet;
    // If no applet exists, appletClass is non-null here because of the early return above.
    if (created) applet = mPND->AddNewApplet(appletClass, true);
    Command->SetLinkObject(applet);
    if (created) ShowAppletInformation(applet);
}

void TfrmPNDDesigner::AddZoneClick(int Tag) {
    if (!TreeViewPageItems->SelectedPageNode()) return;
    TPNDTavexZone* zone = mPND->AddNewPNDZone(nullptr, false);
    // Tag 1 is "New Page && Zone Selection": the zone links to a fresh page.
    if (Tag == 1) zone->SetLinkObject(mPND->AddNewPage(nullptr, false));
    InsertCommand(zone, TreeViewPageItems->SelectedPageNode());
}

void TfrmPNDDesigner::AddNewPageClick(int Tag) {
    if (!TreeViewPageItems->SelectedPageNode()) return;
    // -1 places a bare page. Any other tag is a source command from "New Page && Source
    // Selection". For example, choosing source 1 places a command linked to a new page named
    // GetTavexCommandName(vxSrc1Cmd).
    if (Tag == -1) {
        InsertCommand(mPND->AddNewPage(nullptr, false), TreeViewPageItems->SelectedPageNode());
        return;
    }
    TPNDTavexCommand* command = mPND->AddNewPNDTavexCommand(nullptr, false);
    command->SetTavexCommand(Tag);
    TTouchPanelPageBase* page = mPND->AddNewPage(nullptr, false);
    page->SetName(mPND->GetTavexCommandName(Tag));
    command->SetLinkObject(page);
    InsertCommand(command, TreeViewPageItems->SelectedPageNode());
}

} // namespace zdm
