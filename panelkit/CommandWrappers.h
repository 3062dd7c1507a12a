#pragma once
// Command wrappers: the document's stored objects around library commands.
// A wrapper owns its own copy of the command (so that a change of the library
// reaches it only through the document's ExternalInstanceChange, which
// records it in the document: undoing the library's change undoes it too),
// and may name the panel device that sends it. TTouchPanelIRStream wraps an IR code;
// its block is the code's timing as the panel replays it. GUI thread.
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "panelkit/TouchPanelResources.h"

#include <memory>

class TTouchPanelCommandWrapper : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{5C0F4E2A-91B7-4D63-A8E5-3F1B2C7D9E40}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelCommandWrapper)
    Q_PROPERTY(TZDMRef<TTouchPanelDevice> Device READ GetDevice WRITE SetDevice)
    // The wrapper's own copy of the command as one value: undo gives back
    // the copy that was there, content and GUID alike.
    Q_PROPERTY(TCommandObject* Command READ GetCommand WRITE SetCommandCopy)

public:
    enum : int { RefDevice = 1 };

    explicit TTouchPanelCommandWrapper(TZDMObject* Owner = nullptr);
    ~TTouchPanelCommandWrapper() override;

    // The wrapper's own copy of the command; none before one was set.
    TCommandObject* GetCommand() const { return mCommand.get(); }
    // Takes a copy of Command (with its GUID) and its name, both recorded;
    // none changes nothing.
    void SetCommand(const TCommandObject* Command);
    // Takes an exact copy of Command's state (none: no command), recorded;
    // the name stays. Undo restores the copy through it.
    void SetCommandCopy(const TCommandObject* Command);
    // The command's category; it may hold CR LF.
    QString GetCategory() const;
    TZDMRef<TTouchPanelDevice> GetDevice() const { return mDevice; }
    void SetDevice(const TZDMRef<TTouchPanelDevice>& Value);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

protected:
    // The command class a wrapper of this kind holds.
    virtual TCommandObjectClass CommandClass() const { return nullptr; }
    TCommandObject* EnsureCommand();

private:
    // Copy (made without entries) becomes the wrapper's command unless it
    // holds the same state: one undo entry with the old copy, then the store
    // and one report.
    void ReplaceCommand(std::unique_ptr<TCommandObject> Copy);

    std::unique_ptr<TCommandObject> mCommand;
    TZDMRef<TTouchPanelDevice> mDevice;
};

class TTouchPanelIRStream : public TTouchPanelCommandWrapper {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{A3E1D6B4-2C58-4F07-9B1E-6D4C8A2F0E15}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelIRStream)

public:
    explicit TTouchPanelIRStream(TZDMObject* Owner = nullptr);

    TIRStream* GetIRStream() const { return qobject_cast<TIRStream*>(GetCommand()); }
    // The zone and command type of the maker's own codes; -1 and AmpCommand otherwise.
    TOptionalZone GetZone() const;
    TTavexCommandType GetZoneType() const;

    uint8_t GetObjectTypeID() const override { return panelformat::otIRCommand; }
    int GetSize() const override;
    TBinData GetData() const override;
    // Reads a code block (also a learnt one); a block that does not read
    // raises EReadError and leaves the code as it was.
    void SetData(TBinData& Data) override;

protected:
    TCommandObjectClass CommandClass() const override { return TIRStream::StaticClass(); }
};

// An RS-232 command. Block: baud rate (dword), data bits, stop bits, parity,
// auto-repeat delay (a byte each), data length (word) and the data, then the
// device that sends it.
class TTouchPanelRS232Command : public TTouchPanelCommandWrapper {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{B7D2A9E3-4F16-4C85-9A0B-2E7F3D8C1A64}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelRS232Command)

public:
    explicit TTouchPanelRS232Command(TZDMObject* Owner = nullptr);
    TRS232Command* GetRS232Command() const { return qobject_cast<TRS232Command*>(GetCommand()); }

    uint8_t GetObjectTypeID() const override { return panelformat::otRS232Command; }
    int GetSize() const override { return GetData().GetSize(); }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

protected:
    TCommandObjectClass CommandClass() const override { return TRS232Command::StaticClass(); }
};

// An IP command. Block: protocol (byte), port (word), auto-repeat delay
// (byte), data length (word) and the data, then the device that sends it.
class TTouchPanelIPCommand : public TTouchPanelCommandWrapper {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{C4E8B1F6-7A23-4D9E-8B5C-0F2A6E9D3B71}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelIPCommand)

public:
    explicit TTouchPanelIPCommand(TZDMObject* Owner = nullptr);
    TIPCommand* GetIPCommand() const { return qobject_cast<TIPCommand*>(GetCommand()); }

    uint8_t GetObjectTypeID() const override { return panelformat::otRS232Command; }
    int GetSize() const override { return GetData().GetSize(); }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

protected:
    TCommandObjectClass CommandClass() const override { return TIPCommand::StaticClass(); }
};
