#pragma once
// Availability of the main window's actions: a pure function of a snapshot
// of what the user works in (focus, selection, project mode, connected
// device, clipboard, configuration type). The main window takes the
// snapshot on idle and applies the result to its actions by object name;
// actions that are not there are skipped. Headless.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace zdm {

// What the selected object is.
enum class TSelectionKind {
    None,
    Library,
    Make,
    Group, // a built-in command group
    Model,
    IRStream,
    RS232Command,
    IPCommand,
    OtherCommand,
    PanelImage,
    PanelImageArray,
    PanelSound,
    PanelButton,
    Other,
};

struct TActionSnapshot {
    // Focus.
    bool TreeFocused = false;
    bool ImageListFocused = false;
    bool SoundListFocused = false;
    bool EditingText = false;
    // The text field edited: it has selected text, it takes typing (it
    // takes its clipboard keys itself; the Edit actions' shortcuts are
    // parked meanwhile).
    bool TextSelected = false;
    bool TextWritable = false;
    // A widget around the work focus (a designer) has a live Rename of its
    // own on the Rename key: that one takes the key there.
    bool FocusOwnsRenameKey = false;
    // The library tree's multiple selection (counts only while it has the focus).
    int TreeSelectedCount = 0;
    bool AllSelectedWritable = false;
    bool AnySelectedLibrary = false;
    // The active selection S.
    TSelectionKind Kind = TSelectionKind::None;
    bool Writable = false;
    bool PublicLibrary = false;
    bool EmptyStream = false;
    // Panel images: the picture has more pixels than the logical display; the
    // image lies in a writable selected gallery.
    bool ImageLargerThanDisplay = false;
    bool ImageInWritableGallery = false;
    // A panel sound that is the standard sound.
    bool StandardSound = false;
    // The command's button classes (display names, in order) and the class found for its name.
    QStringList CommandClasses;
    std::optional<uint32_t> AutoClassOrdinal;
    QString AutoClassName;
    // The selected node's library: it exists and is writable.
    bool NodeInLibrary = false;
    bool NodeLibraryWritable = false;
    // The library tree's paste rule for the selected node and the clipboard object.
    bool TreeCanPaste = false;
    // Documents and devices.
    bool PanelDocument = false;
    bool AdvancedConfigurationType = false; // colour touch keypad or display keypad
    bool KeypadForTestConnected = false;     // colour touch keypad or display keypad connected
    bool HexCodeInClipboard = false;
    bool UndoCanRevert = false;
    bool RedoCanRevert = false;
    // The active edit form (a designer window or frame with IEditActionForm).
    bool HasEditForm = false;
    bool FormCanEdit = false;
    bool FormCanPaste = false;
    // Library browser tabs and the gallery seam's answers.
    bool CommandsTab = false;
    bool ImageGalleryTab = false;
    bool SoundsTab = false;
    bool ImageGallerySelected = false;
    bool ImageGalleryWritable = false;
    bool SoundGallerySelected = false;
    bool SoundGalleryWritable = false;
    bool ProjectMode = false;
    bool GalleryCanPaste = false;   // the focused gallery list accepts the clipboard object
    bool ClipRegionSuitable = false; // the clip-region clipboard fits the selected image
};

struct TActionState {
    bool Enabled = false;
    bool Visible = true;
    std::optional<bool> ShortcutActive; // set: park or restore the shortcut
    std::optional<QString> Caption;
    std::optional<bool> Checked;
    std::optional<QVariant> Data;
};

// Keys: action object names. "LibraryAdd" stands for New make's followers
// (New model and the New IR-, RS-232- and IP-command actions); the class
// remove items are "ClassRemove1".."ClassRemove5"; "ClassMenus" the Class
// submenus; "mnuAdvanced" the Advanced submenu.
QHash<QString, TActionState> ComputeActionStates(const TActionSnapshot& S);

// 'Add "<name>" class' and 'Remove "<name>"'.
QString AddClassCaption(const QString& ClassName);
QString RemoveClassCaption(const QString& ClassName);

} // namespace zdm
