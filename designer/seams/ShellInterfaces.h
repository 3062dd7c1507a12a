#pragma once
// Interfaces between the designer's main window and the windows and parts
// that other units add to it: the close query of owned windows and the
// gallery seam. Implementing QObject classes list them in Q_INTERFACES.
#include "model/ZDMObject.h"
#include "model/ZDMObjectList.h"

#include <QList>
#include <QObject>
#include <QWidget>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

// A window owned by the main window that may keep the program from closing.
class ICloseQuery {
public:
    virtual ~ICloseQuery() = default;
    // Sets CanClose to false to refuse (having told the user why).
    virtual void FormCloseQuery(QObject* Sender, bool& CanClose) = 0;
};
#define ICloseQuery_iid "{2C8E4D17-5B3A-4F60-9E21-7A6D0C4B8F35}"
Q_DECLARE_INTERFACE(ICloseQuery, ICloseQuery_iid)

class IKeypadDesigner;
class QAction;
class QMenuBar;

// What a designer window asks of the main window that hosts it. The main
// window implements it; a designer finds it by qobject_cast of its owner
// (tests pass a small fake as owner). A designer without a host does
// without these services.
class IDesignerHost {
public:
    virtual ~IDesignerHost() = default;
    // Rebuilds the list of the images the current configuration uses.
    virtual void ProjectImagesUpdate() = 0;
    // Shows the share of the device memory a configuration uses (negative: unknown).
    virtual void ShowMemoryUsage(int Percent) = 0;
    // The docked designer (nil: none).
    virtual IKeypadDesigner* CurrentDesigner() const = 0;
    // The menu bar a docked designer merges its menu into.
    virtual QMenuBar* DesignerMenuBar() = 0;
    // Shows a further designer window of the host (floating or docked by the dock rule).
    virtual void ShowFloatingDesigner(QWidget* Form) = 0;
    // For a designer's own tool bar or menu: an action that looks like the
    // host's action of that object name and follows its state, and runs its
    // command on Designer's document (wherever Designer is shown). Designer
    // owns it. Null when the host has no such action.
    virtual QAction* DesignerAction(QWidget* Designer, const char* Name) = 0;
};
#define IDesignerHost_iid "{6A1F3C92-D4B7-4E05-8C2A-91E3F07B5D48}"
Q_DECLARE_INTERFACE(IDesignerHost, IDesignerHost_iid)

namespace zdm {

class TfrmMain;

// The image and sound galleries of the main window's left panel. Without an
// implementation registered, the main window skips every gallery step.
class IShellGalleries {
public:
    enum TGalleryKind { ImageGalleries, SoundGalleries };
    virtual ~IShellGalleries() = default;
    // Appends every gallery file of the kind found in `folder` to its selection list.
    virtual void LoadGalleries(const QString& folder, TGalleryKind kind) = 0;
    // Selects the entries (clamped to the lists) and starts showing them.
    virtual void SelectGalleries(int imageIndex, int soundIndex) = 0;
    virtual int SelectedImageGallery() const = 0;
    virtual int SelectedSoundGallery() const = 0;
    // Saves every gallery that needs saving.
    virtual void SaveGalleries() = 0;
    // Opens a gallery file of the kind (the main window has found that it
    // exists): shows the kind's tab; a gallery listed already (compared with
    // zdm::SameFile) becomes the selected one and its list is refilled, else
    // the file becomes a new gallery at the top of the list, selected.
    virtual void OpenGalleryFile(const QString& path, TGalleryKind kind) {
        (void)path;
        (void)kind;
    }
    // Saves the listed galleries that need saving, images first; each save
    // runs inside Step(gallery name, the save), which shows the status.
    using TSaveStep = std::function<void(const QString& name, const std::function<void()>& save)>;
    virtual void SaveChangedGalleries(const TSaveStep& step) {
        (void)step;
        SaveGalleries();
    }
    // A listed gallery that needs saving: its name, its save (which raises
    // when the file cannot be written) and the giving up of its changes
    // (nothing writes them afterwards, not even FreeGalleries).
    struct TChangedGallery {
        QString name;
        std::function<void()> save;
        std::function<void()> dropChanges;
    };
    // The listed galleries that need saving, images first.
    virtual QList<TChangedGallery> ChangedGalleries() { return {}; }
    // Frees every gallery and empties both lists; a gallery that needs saving is saved first.
    virtual void FreeGalleries() = 0;
    // Rebuilds the list of the images the current configuration uses.
    virtual void ProjectImagesUpdate() = 0;
    // The first sound of the sound galleries (selection order, then gallery
    // order) with `guid`, NoGUID: the first one flagged standard; null when
    // none or when `objectClass` is not a sound class.
    virtual TZDMObject* FindStandardSound(const QUuid& guid, TZDMObjectClass objectClass) = 0;
    // Whether the image list of the image-gallery page has been filled, and
    // filling it (the page is filled when it is first shown).
    virtual bool ImageGalleryListFilled() const { return true; }
    virtual void FillImageGalleryList(bool Force) { (void)Force; }
    // The Edit commands on the gallery lists: the state of the focused list
    // for the availability rules, and pasting the clipboard object into it.
    struct TEditState {
        bool ImageGallerySelected = false;
        bool ImageGalleryWritable = false;
        bool SoundGallerySelected = false;
        bool SoundGalleryWritable = false;
        bool ProjectMode = false;
        bool ImageInWritableGallery = false;
        bool CanPaste = false;
        bool ClipRegionSuitable = false;
        bool StandardSound = false;
    };
    virtual TEditState EditState(TZDMObject* Selection) const { (void)Selection; return {}; }
    virtual void PasteIntoFocusedList() {}
    // How many objects of the gallery that holds Object use it (each of them
    // added to Users, for the Delete's question); 0 where no gallery holds it.
    virtual int GetGalleryUsage(const TZDMObject* Object, TTreeList& Users) const {
        (void)Object;
        (void)Users;
        return 0;
    }
};

// Opens the image-array dialog for an array (owner: the main window); set
// by the unit that builds the dialog. Without it Properties does nothing for an array.
using TGraphicArrayEditor = std::function<void(QWidget* owner, TZDMObject* array)>;
void RegisterGraphicArrayEditor(TGraphicArrayEditor editor);
const TGraphicArrayEditor& GraphicArrayEditor();

// Edits a picture's clipping polygon in the run's clip polygon dialog (true
// when the user accepted it); empty while there is no dialog. The image tools
// register where it comes from.
using TClipPolygonEditor = std::function<bool(TZDMObject* Picture)>;
void RegisterClipPolygonEditor(std::function<TClipPolygonEditor()> source);
TClipPolygonEditor ClipPolygonEditor();

// Makes the galleries of a main window (called once, while it is built).
using TShellGalleriesFactory = std::function<std::unique_ptr<IShellGalleries>(TfrmMain* main)>;
void RegisterShellGalleries(TShellGalleriesFactory factory);
const TShellGalleriesFactory& ShellGalleriesFactory();

// Shared forms: dialogs the editor units make once at start-up
// (CreateSharedForms, in registration order), owned by the main window.
using TSharedFormFactory = std::function<QWidget*(QWidget* owner)>;
void RegisterSharedForm(TSharedFormFactory factory);
// The shared form of that object name; null when none was made.
QWidget* FindSharedForm(const QString& objectName);
// Creates the shared forms of the run in their order (each unit that builds
// one adds it) after the main window.
void CreateSharedForms(QWidget* owner);

} // namespace zdm
