/*
 * Builds the state of each main-window action from one TActionSnapshot, in numbered groups that
 * each read a few snapshot flags and write fixed keys of the result. Two local helpers make the
 * common shapes: Enabled keeps the action visible, and Shown ties Enabled to Visible so a hidden
 * action is never enabled. The Edit group is settled in three tiers, each overriding the last: the
 * tree selection first, then an edited text field, then an active edit form. Every key is written
 * on every call, so the map always has the same set of names whatever the snapshot holds.
 */
#include "designer/mainwindow/ActionStates.h"

#include <QVariant>

namespace zdm {

namespace {

// The four command kinds; Make, Group and Model nodes are not commands and get none of the command
// actions.
bool IsCommand(TSelectionKind Kind) {
    return Kind == TSelectionKind::IRStream || Kind == TSelectionKind::RS232Command ||
           Kind == TSelectionKind::IPCommand || Kind == TSelectionKind::OtherCommand;
}

// Visible stays at its default true, so only Enabled varies.
TActionState Enabled(bool Value) {
    TActionState state;
    state.Enabled = Value;
    return state;
}

// Shown(false, true) gives Visible false and Enabled false; Shown(true, false) gives a visible but
// greyed action.
TActionState Shown(bool Visible, bool IsEnabled) {
    TActionState state;
    state.Visible = Visible;
    state.Enabled = Visible && IsEnabled;
    return state;
}

} // namespace

// For ClassName Power the caption reads: Add "Power" class.
QString AddClassCaption(const QString& ClassName) {
    return QStringLiteral("Add \"") + ClassName + QStringLiteral("\" class");
}

QString RemoveClassCaption(const QString& ClassName) {
    return QStringLiteral("Remove \"") + ClassName + QLatin1Char('"');
}

QHash<QString, TActionState> ComputeActionStates(const TActionSnapshot& S) {
    QHash<QString, TActionState> r;
    const TSelectionKind kind = S.Kind;
    const bool library = kind == TSelectionKind::Library;
    const bool command = IsCommand(kind);
    const bool irStream = kind == TSelectionKind::IRStream;
    const bool image = kind == TSelectionKind::PanelImage;

    // 1: Delete, Cut, Copy, Rename.
    bool del = false, cut = false, copy = false, rename = false;
    // A multiple selection in the focused tree allows only Delete, and only when every item is
    // writable and none is a library; Cut, Copy and Rename stay off.
    if (S.TreeFocused && S.TreeSelectedCount > 1) {
        del = S.AllSelectedWritable && !S.AnySelectedLibrary;
    } else if (kind != TSelectionKind::None) {
        del = rename = S.Writable && !library;
        cut = del && !S.ProjectMode;
        copy = kind != TSelectionKind::Group;
    }
    // Each shortcut follows its own action (Copy of a read-only selection
    // keeps Ctrl+C). A text field the user works in takes the four for its
    // text: they are parked while it has the keyboard (it takes the keys
    // itself); the menu's entries act on its text.
    bool parked = S.EditingText;
    // A text field being edited wins over any form; it parks the four shortcuts so its own keys
    // act. An edit form replaces the tree's answer and restores the shortcuts.
    if (S.EditingText) {
        // The text field takes the clipboard commands, whatever form holds it.
        copy = S.TextSelected;
        cut = S.TextSelected && S.TextWritable;
        del = S.TextWritable;
        rename = false;
    } else if (S.HasEditForm) {
        del = cut = copy = rename = S.FormCanEdit;
        parked = false;
    }
    r[QStringLiteral("ActionEditDelete")] = Enabled(del);
    r[QStringLiteral("ActionEditCut")] = Enabled(cut);
    r[QStringLiteral("ActionEditCopy")] = Enabled(copy);
    r[QStringLiteral("ActionEditRename")] = Enabled(rename);
    // Example: text selected in a read-only field gives Copy enabled with its shortcut off, and
    // Cut and Delete off.
    r[QStringLiteral("ActionEditDelete")].ShortcutActive = del && !parked;
    r[QStringLiteral("ActionEditCut")].ShortcutActive = cut && !parked;
    r[QStringLiteral("ActionEditCopy")].ShortcutActive = copy && !parked;
    // One key, one action: where a designer renames with the key itself,
    // the Edit menu's Rename parks it.
    r[QStringLiteral("ActionEditRename")].ShortcutActive = !S.FocusOwnsRenameKey;

    // 2
    r[QStringLiteral("mnuAdvanced")] = Shown(S.AdvancedConfigurationType, true);
    // 3
    r[QStringLiteral("ActionShowProperties")] = Enabled(image || kind == TSelectionKind::PanelImageArray);
    // 4
    const bool galleryOrProject = S.ImageGalleryTab && (S.ImageGallerySelected || S.ProjectMode);
    // In a selected gallery the image must sit in a writable gallery; otherwise the project-mode
    // flag decides.
    const bool formatPlace = S.ImageGallerySelected ? S.ImageInWritableGallery : S.ProjectMode;
    r[QStringLiteral("ActionFormatBackground")] =
        Shown(galleryOrProject, image && S.PanelDocument && S.ImageLargerThanDisplay && formatPlace);
    // 5
    r[QStringLiteral("ActionAddNewMake")] = Enabled(S.NodeInLibrary && S.NodeLibraryWritable);
    // New make's followers share its state, so New model and the New command actions switch
    // together.
    r[QStringLiteral("LibraryAdd")] = r[QStringLiteral("ActionAddNewMake")];
    // 6
    r[QStringLiteral("ActionCloseDatabase")] = Shown(library, !S.PublicLibrary);
    // 7
    r[QStringLiteral("ActionEditCommand")] = Enabled(command);
    r[QStringLiteral("ActionViewIRStream")] = Enabled(irStream);
    // 8
    r[QStringLiteral("ActionTestIRStream")] = Shown(irStream, S.KeypadForTestConnected && !S.EmptyStream);
    r[QStringLiteral("ActionLearnIRStream")] = Shown(irStream, S.KeypadForTestConnected);
    // 9
    const bool writableStream = irStream && S.Writable;
    r[QStringLiteral("ActionHexCodeEdit")] = Enabled(irStream);
    r[QStringLiteral("ActionHexCodeCopy")] = Enabled(irStream);
    // Paste overwrites the selected stream, so it needs it writable; Paste new adds to the node's
    // library, so it needs that library writable instead.
    r[QStringLiteral("ActionHexCodePaste")] = Enabled(writableStream && S.HexCodeInClipboard);
    r[QStringLiteral("ActionHexCodeAutopaste")] = Enabled(writableStream);
    r[QStringLiteral("ActionHexCodePasteNew")] =
        Enabled(S.NodeInLibrary && S.NodeLibraryWritable && S.HexCodeInClipboard);
    // 10
    const bool classes = command && S.Writable;
    r[QStringLiteral("ClassMenus")] = Enabled(classes);
    TActionState autoClass;
    // The automatic class item appears only for a writable command that has no classes yet and
    // whose name matched a class; its data carries that class's ordinal.
    if (classes && S.CommandClasses.isEmpty() && S.AutoClassOrdinal) {
        autoClass.Enabled = true;
        autoClass.Visible = true;
        autoClass.Caption = AddClassCaption(S.AutoClassName);
        autoClass.Data = QVariant::fromValue(*S.AutoClassOrdinal);
    } else {
        autoClass.Visible = false;
    }
    r[QStringLiteral("ActionAddClassAuto")] = autoClass;
    // Five fixed remove slots. With three classes ClassRemove1..3 show their captions and
    // ClassRemove4 and 5 are hidden; a sixth class gets no item.
    for (int i = 0; i < 5; ++i) {
        TActionState remove;
        remove.Visible = classes && i < S.CommandClasses.size();
        remove.Enabled = remove.Visible;
        if (remove.Visible) remove.Caption = RemoveClassCaption(S.CommandClasses[i]);
        r[QStringLiteral("ClassRemove%1").arg(i + 1)] = remove;
    }
    // 11, 14 (Apply clipping region)
    const bool applyClip = S.ImageListFocused && S.ProjectMode && image && S.ClipRegionSuitable;
    r[QStringLiteral("ActionCopyClipRegion")] = Shown(S.ProjectMode, image);
    r[QStringLiteral("ActionApplyClipRegion")] = Shown(S.ProjectMode, applyClip);
    // 12
    const bool sound = kind == TSelectionKind::PanelSound;
    r[QStringLiteral("ActionPlaySound")] = Shown(sound, true);
    // Play and Standard both show only for a selected sound; Checked is false whenever none is
    // selected.
    TActionState standard = Shown(sound, true);
    standard.Checked = sound && S.StandardSound;
    r[QStringLiteral("ActionStandardSound")] = standard;
    // 13
    r[QStringLiteral("ActionUndo")] = Enabled(S.UndoCanRevert);
    r[QStringLiteral("ActionRedo")] = Enabled(S.RedoCanRevert);
    // 14
    bool paste = false;
    // The paste rule comes from whichever list has the focus; any other focus leaves Paste off.
    if (S.TreeFocused)
        paste = S.TreeCanPaste;
    else if (S.ImageListFocused || S.SoundListFocused)
        paste = S.GalleryCanPaste;
    // An edit form sets both the action and its shortcut from FormCanPaste, so a form that cannot
    // paste also parks the shortcut.
    bool pasteShortcut = !S.EditingText;
    if (S.EditingText) {
        paste = S.TextWritable;
    } else if (S.HasEditForm) {
        paste = pasteShortcut = S.FormCanPaste;
    }
    r[QStringLiteral("ActionEditPaste")] = Enabled(paste);
    r[QStringLiteral("ActionEditPaste")].ShortcutActive = pasteShortcut;
    // 15
    r[QStringLiteral("ActionAddNewSound")] = Shown(S.SoundsTab, S.SoundGallerySelected && S.SoundGalleryWritable);
    r[QStringLiteral("ActionAddNewImageFile")] =
        Shown(S.ImageGalleryTab, S.ImageGallerySelected && S.ImageGalleryWritable);
    r[QStringLiteral("mnuEditAdd")] = Shown(S.CommandsTab, true);
    // (Project images: the selected picture's own polygon is edited.)
    const bool button = kind == TSelectionKind::PanelButton;
    // In a selected gallery both images and buttons qualify if the gallery is writable; outside it
    // only an image in project mode does.
    r[QStringLiteral("ActionEditClipRegion")] =
        Shown(galleryOrProject, S.ImageGallerySelected ? S.ImageGalleryWritable && (image || button)
                                                       : S.ProjectMode && image);
    // The caller applies these by object name and skips names it has no action for.
    return r;
}

} // namespace zdm
