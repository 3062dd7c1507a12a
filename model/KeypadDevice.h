#pragma once
// The abstract configuration document: one keypad or panel configuration that
// a designer window edits and that is stored as a *.keycfg file (root element
// "keypad_configuration"). It is the root of its object tree, tracks whether
// it needs saving and autosaving (by comparing its undo protocol position with
// the position of its last save and autosave, so that undo and redo past a
// save tell the truth), and declares the device operations each
// configuration class implements. Also the interfaces between documents,
// designer windows and the designer's main window.
#include "devlink/TavexGlobal.h"
#include "model/DesignerInterfaces.h"
#include "model/ZDMObject.h"

#include <QByteArray>
#include <QTime>
#include <pugixml.hpp>

class TKeypadDevice;
class TCommandObject;
class QWidget;

// Class reference of a configuration document class.
using TKeypadDeviceClass = TZDMObjectClass;

enum tKeypadZoneType : uint8_t { AmpZone, PreampZone, BothZones };

// Services the designer's main window offers to documents.
class IKeypadClient {
public:
    virtual ~IKeypadClient() = default;
    virtual int GetProgressPosition() = 0;
    virtual void SetProgressPosition(int Position) = 0;
    virtual int GetProgressMax() = 0;
    virtual void SetProgressMax(int Max) = 0;
    // The designer's default object of that class (the standard sound), else null.
    virtual TZDMObject* GetDefaultObject(TZDMObjectClass ObjectClass) = 0;
    // Shows the text in the status bar; returns the text it replaced.
    virtual QString ShowStatus(const QString& sStatus) = 0;
    // Queued only when the connected device's document class derives from DeviceClass.
    virtual void SendUSBCommand(TUSBCommand Command, uint16_t wValue, uint16_t wIndex, const QByteArray& Data,
                                TKeypadDeviceClass DeviceClass) = 0;
    virtual void SendRaw(const QByteArray& Data, TKeypadDeviceClass DeviceClass) = 0;
    virtual void FlushRawData() = 0;
    virtual bool IsLegacyBusDevice() = 0;
    virtual bool GetConnected() = 0;
    virtual void SetConnected(bool Value) = 0;
    virtual void BeginOperation(int MaxSteps, bool ShowCancel) = 0;
    virtual void EndOperation() = 0;
    // Lets the user choose a file name for the document (stored in its Name).
    virtual void SaveAs(TKeypadDevice* Keypad) = 0;
    virtual bool IsKeypadConnected(TKeypadDevice* Keypad) = 0;
};
#define IKeypadClient_iid "{326CA57D-9793-4169-8553-B159B150ECC1}"
Q_DECLARE_INTERFACE(IKeypadClient, IKeypadClient_iid)

// What every designer window offers to the main window.
class IKeypadDesigner {
public:
    virtual ~IKeypadDesigner() = default;
    virtual TKeypadDevice* GetKeypad() = 0;
    virtual TZDMObject* GetSelectedObject() = 0;
    virtual void SelectObject(TZDMObject* Object) = 0;
    virtual void NewDesignerWindow() = 0;
    virtual QWidget* GetForm() = 0;
    virtual void AddObjectToDesigner(TZDMObject* Object) = 0;
    // A refusal has told the user why.
    virtual bool CanAddCommand(TCommandObject* Command) = 0;
};
#define IKeypadDesigner_iid "{4814AE44-EE52-4263-A8B4-21EA38242142}"
Q_DECLARE_INTERFACE(IKeypadDesigner, IKeypadDesigner_iid)

// The one IKeypadClient of the process (the designer's main window while it
// exists); documents test it for null first.
extern IKeypadClient* KeypadClient;

class TKeypadDevice : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TKeypadDevice)
    Q_PROPERTY(bool NeedsSaving READ NeedsSaving WRITE SetNeedsSaving)
    Q_PROPERTY(bool NeedsAutoSaving READ NeedsAutoSaving WRITE SetNeedsAutoSaving)

public:
    // Documents are roots; the owner is ignored.
    explicit TKeypadDevice(TZDMObject* Owner = nullptr);
    ~TKeypadDevice() override;

    // While one lives, the documents made on its thread are hidden: private
    // documents nobody sees (the clipboard's), which no list the user meets
    // counts. A hidden document takes no number among the unnamed documents
    // of its class and moves no other's.
    class THiddenDocuments {
    public:
        THiddenDocuments();
        ~THiddenDocuments();
        THiddenDocuments(const THiddenDocuments&) = delete;
        THiddenDocuments& operator=(const THiddenDocuments&) = delete;
    };
    bool IsHidden() const { return mHidden; }

    // True after a change that undo and redo have not taken back to the state
    // of the last save, and after a change the protocols do not hold.
    bool NeedsSaving() const;
    // Sets both flags; False takes the present state as the saved one.
    void SetNeedsSaving(bool Value);
    // The same against the last autosave.
    bool NeedsAutoSaving() const;
    void SetNeedsAutoSaving(bool Value);

    TNotifyEvent OnClearing, OnLoading, OnClear, OnLoad;

    bool Empty() const { return GetEmpty(); }
    virtual bool GetEmpty() const;
    // Writes / reads the body as children of the "keypad_configuration" element.
    virtual void Save(pugi::xml_node Root);
    virtual void Load(pugi::xml_node Root);
    // Makes the document new: clears the name, then Purge; subclasses set defaults.
    virtual void Init();
    // What Clear makes: Init, and what a user's new configuration starts
    // with besides (a document that is only reset or then filled by a reader
    // gets Init alone).
    virtual void InitNew() { Init(); }
    virtual void Purge() {}
    virtual TUSBCommandResult Upload();
    virtual TUSBCommandResult Download();
    virtual TUSBCommandResult Verify();
    virtual void Connect();
    virtual void Disconnect();
    // An object outside the document (a library command) changed.
    virtual void ExternalInstanceChange(TZDMObject* ZDMObject);
    virtual bool IsFirmwareOld() { return false; }
    virtual bool IsFirmwardIncompatible() { return false; }
    virtual bool IsIncompatible() { return false; }
    // Asks "Save configuration?" when there are unsaved changes (Cancel only
    // unless MustClose), naming the document (DisplayName): several can be
    // open at once. False when the user cancels or the save does not happen:
    // a failed save shows its error and the document stays changed.
    virtual bool CanClose(bool MustClose);
    // CanClose that also tells whether the user gave the changes up ("No"):
    // they then count as saved. A caller whose replacement of the document
    // does not happen after all (a refused file) marks them unsaved again.
    bool AskToClose(bool MustClose, bool& GivenUp);
    // What the user calls a configuration of this kind ("VX-PND"); it names
    // a document that has no file yet. Empty in the base.
    virtual QString GetKindName() const { return {}; }
    // How questions name the document: its file name (without the folder, as
    // the window captions show it), else its kind with UntitledSuffix.
    QString DisplayName() const;
    // Tells unnamed documents of one class apart: " (n)" for the n-th open
    // document of the class, oldest first (n from 2 on); empty for the first
    // and for a hidden document.
    QString UntitledSuffix() const;
    // Gives the document its file name (Save As, a name the user chose for
    // it). That is no edit: no undo entry, and the saving flags stay as they
    // are; the update event tells the windows. SetName takes this way too, so
    // no undo or redo ever changes a document's file name.
    void SetFileName(const QString& Name);
    void SetName(const QString& Value) override { SetFileName(Value); }
    // Percent of the device memory the configuration uses; negative when unknown.
    virtual int GetMemoryUsage();

    using TZDMObject::Updated;
    void Updated(TZDMObject* Source) override;
    void Changed();
    void Clear();
    bool FileSave();
    bool FileAutoSave();
    // Loads the document from a parsed file named Name. A document nested
    // deeper than platform::MaxXMLNesting raises EXMLError before anything
    // changes. The file is read into a scratch document of the same class
    // first: when that raises, this document, its flags and its undo history
    // stay as they were. A class that takes over the scratch document's
    // content (TakeLoadedContent) is then done; others load the file again
    // into this document, and should that still raise, the previous name and
    // content come back (or, failing that, a new document). The exception
    // reaches the caller. A load or Clear drops only this document's undo
    // entries. NestingChecked: the caller read the document with
    // LoadXMLDocument, which already refuses one nested too deep, so it is not
    // walked again.
    bool FileLoad(const pugi::xml_document& DOMDocument, const QString& Name, bool NestingChecked = false);

    // The autosave file for a document named Name at Time: "<file>_hhmmss.<ext>"
    // (the last "." of the file name, not of the folders), "unnamed_hhmmss.keycfg"
    // without a name; empty when the file name has no ".".
    // Called once at the end of a successful FileLoad (not for the scratch
    // load that checks the file first): reports that concern the whole load.
    virtual void AfterFileLoad() {}
    static QString AutoSaveFileName(const QString& Name, const QTime& Time);

protected:
    // FileLoad's share: this document's content is replaced by what Loaded
    // (a document of the same class that a load has just filled) holds, which
    // is left with this document's old content. Called with undo off inside
    // an update bracket; it raises nothing. False, with nothing changed: the
    // class cannot (the default), and FileLoad loads the file again instead.
    virtual bool TakeLoadedContent(TKeypadDevice& Loaded);

private:
    // The end of a successful FileLoad: history, flags, reports.
    void FinishFileLoad();
    bool HasUsableFileName() const;
    void BuildDocument(pugi::xml_document& Document);
    void WriteDocument(const pugi::xml_document& Document, const QString& Path);

    // Made inside THiddenDocuments: in no list of open documents.
    bool mHidden = false;
    // Changed beyond what the protocols can take back (or marked so).
    bool mNeedsSaving = false;
    bool mNeedsAutoSaving = false;
    // Undo protocol positions of the last save and autosave.
    uint64_t mSavedPosition = 0;
    uint64_t mAutoSavedPosition = 0;
    // The document's count of unrecorded changes at the last report.
    uint32_t mSeenUnrecorded = 0;
};
