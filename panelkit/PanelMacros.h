#pragma once
// Macros of the panel model: a macro is a stored object holding a list of
// items (commands with delay, repeats and a button overlay; control-flow
// instructions on the document's 32 macro flags or on zones; if-then-else
// items with an if block and an else block). Items are parts of their macro:
// they travel inside its XML element and its download block, without object
// IDs. The document's flag names are a TTouchPanelMacroFlags. GUI thread.
#include "panelkit/BinData.h"
#include "panelkit/TouchPanelObject.h"

class TTouchPanelMacro;
class TTouchPanelGraphic;
class TTouchPanelMacroCommand;
class TTouchPanelMacroFlags;

// Instruction codes of control-flow items.
enum TMacroInstruction : uint8_t {
    miSetFlag = 0,
    miClearFlag = 1,
    miToggleFlag = 2,
    miInstruction3 = 3,
    miInstruction4 = 4,
    miExitMacro = 5,
    miTestFlagClear = 6,
    miTestFlagSet = 7,
    miInstruction8 = 8,
    miTestNotZone = 9,
    miTestZone = 10,
};
inline constexpr int MacroInstructionCount = 11;
// The instructions that test something and so carry an if and an else block.
inline bool IsTestInstruction(int Code) {
    return Code == miTestFlagClear || Code == miTestFlagSet || Code == miTestNotZone || Code == miTestZone;
}
// The instructions that name a flag (0-4, 6, 7) or a zone (9, 10).
inline bool InstructionTakesFlag(int Code) {
    return (Code >= miSetFlag && Code <= miInstruction4) || Code == miTestFlagClear || Code == miTestFlagSet;
}
inline bool InstructionTakesZone(int Code) {
    return Code == miTestNotZone || Code == miTestZone;
}

// An item of a macro (abstract).
class TTouchPanelMacroItem : public TTouchPanelObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{1C8E5A2F-6B4D-4E79-9F03-7A2D5B8C1E64}")
    TAVEX_MODEL_OBJECT(TTouchPanelMacroItem)

public:
    explicit TTouchPanelMacroItem(TZDMObject* Owner = nullptr);

    // The macro the item belongs to (through if-then-else items).
    TTouchPanelMacro* GetMacro() const;
    // Marks the item (and items inside it) modified when it refers to Object.
    virtual void SetUsersModified(const TTouchPanelObject* Object);

    // The item's part of its macro's block.
    virtual void WriteBlock(TBinData& Data) const;
    virtual int GetBlockSize() const { return 1; }
    // The kind byte that starts an item's block.
    virtual uint8_t BlockKind() const { return 0xFF; }
};

class TTouchPanelMacroCommand : public TTouchPanelMacroItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A3D9C15-2E8B-4F47-A1D6-4C7E0B9F3A28}")
    TAVEX_MODEL_OBJECT(TTouchPanelMacroCommand)
    Q_PROPERTY(TZDMRef<TTouchPanelStoredObject> Command READ GetCommandRef WRITE SetCommandRef)
    Q_PROPERTY(int Delay READ GetDelay WRITE SetDelay)
    Q_PROPERTY(int Repeats READ GetRepeats WRITE SetRepeats)
    Q_PROPERTY(TZDMRef<TTouchPanelGraphic> Overlay READ GetOverlayRef WRITE SetOverlayRef)

public:
    static constexpr int MaxDelay = 8;   // index into 0 ms .. 2 s
    static constexpr int MaxRepeats = 15;

    // Delay and repeats start from the class-wide defaults of TTouchPanel.
    explicit TTouchPanelMacroCommand(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    QString GetName() const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void SetUsersModified(const TTouchPanelObject* Object) override;

    TTouchPanelStoredObject* GetCommand() const { return mCommand.Get(); }
    void SetCommand(TTouchPanelStoredObject* Value) { SetCommandRef(Value); }
    TZDMRef<TTouchPanelStoredObject> GetCommandRef() const { return mCommand; }
    void SetCommandRef(const TZDMRef<TTouchPanelStoredObject>& Value) { SetRecorded(mCommand, Value, "Command"); }
    int GetDelay() const { return mDelay; }
    void SetDelay(int Value);
    int GetRepeats() const { return mRepeats; }
    void SetRepeats(int Value);
    TTouchPanelGraphic* GetOverlay() const { return mOverlay.Get(); }
    void SetOverlay(TTouchPanelGraphic* Value) { SetOverlayRef(Value); }
    TZDMRef<TTouchPanelGraphic> GetOverlayRef() const { return mOverlay; }
    void SetOverlayRef(const TZDMRef<TTouchPanelGraphic>& Value);

    void WriteBlock(TBinData& Data) const override;
    int GetBlockSize() const override { return 1 + 2 + 1 + 1 + 2; }
    uint8_t BlockKind() const override { return 0; }
    void ReadBlock(TBinData& Data);

private:
    TZDMRef<TTouchPanelStoredObject> mCommand;
    int mDelay = 0;
    int mRepeats = 0;
    TZDMRef<TTouchPanelGraphic> mOverlay;
};

class TTouchPanelMacroControlFlowItem : public TTouchPanelMacroItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{B7F24C68-3D1A-4E92-8C5B-0E6A9D2F4B13}")
    TAVEX_MODEL_OBJECT(TTouchPanelMacroControlFlowItem)
    Q_PROPERTY(int Instruction READ GetInstruction WRITE SetInstruction)
    Q_PROPERTY(int Flag READ GetFlag WRITE SetFlag)
    Q_PROPERTY(int Zone READ GetZone WRITE SetZone)

public:
    static constexpr int MaxFlag = 31;
    static constexpr int MaxZone = 95;

    explicit TTouchPanelMacroControlFlowItem(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    // The instruction's caption with its flag's name or its zone.
    QString GetName() const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    int GetInstruction() const { return mInstruction; }
    void SetInstruction(int Value);
    int GetFlag() const { return mFlag; }
    void SetFlag(int Value);
    int GetZone() const { return mZone; }
    void SetZone(int Value);

    void WriteBlock(TBinData& Data) const override;
    int GetBlockSize() const override { return 4; }
    uint8_t BlockKind() const override { return 1; }
    void ReadBlock(TBinData& Data);

    // Caption of an instruction code ("Set flag", ...).
    static QString InstructionName(int Code);

private:
    int mInstruction = miSetFlag;
    int mFlag = 0;
    int mZone = 0;
};

class TTouchPanelMacroIfThenElseItem : public TTouchPanelMacroControlFlowItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{4E9A1B73-5C2F-4D68-B3E0-8F1C6A4D2E95}")
    TAVEX_MODEL_OBJECT(TTouchPanelMacroIfThenElseItem)

public:
    explicit TTouchPanelMacroIfThenElseItem(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void SetUsersModified(const TTouchPanelObject* Object) override;
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override;

    TZDMObjectList& IfItems() { return mIfItems; }
    TZDMObjectList& ElseItems() { return mElseItems; }
    const TZDMObjectList& IfItems() const { return mIfItems; }
    const TZDMObjectList& ElseItems() const { return mElseItems; }
    TTouchPanelMacroItem* GetIfItem(int Index) const { return mIfItems.GetAs<TTouchPanelMacroItem>(Index); }
    TTouchPanelMacroItem* GetElseItem(int Index) const { return mElseItems.GetAs<TTouchPanelMacroItem>(Index); }

    // A new command item for Object in the if block (InIf) or the else block,
    // at Index (-1 appends). Flag: 0 inside a block (kept for callers).
    TTouchPanelMacroCommand* AddNewMacroCommand(TTouchPanelStoredObject* Object, int Flag, bool InIf, int Index);
    // A copy of Item in the if or else block at Index (-1 appends).
    TTouchPanelMacroItem* AddNewItem(const TTouchPanelMacroItem* Item, bool InIf, int Index);

    void WriteBlock(TBinData& Data) const override;
    int GetBlockSize() const override;
    uint8_t BlockKind() const override { return 2; }
    void ReadBlock(TBinData& Data, int Depth);

private:
    TZDMObjectList mIfItems;
    TZDMObjectList mElseItems;
};

class TTouchPanelMacro : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{9D5B2E84-1F6C-4A37-B8E9-2C7F0A3D5E16}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelMacro)
    Q_PROPERTY(bool Alternating READ GetAlternating WRITE SetAlternating)
    Q_PROPERTY(QString Comment READ GetComment WRITE SetComment)

public:
    // Deepest nesting of if-then-else items a block may hold.
    static constexpr int MaxNesting = 32;

    explicit TTouchPanelMacro(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override;

    TZDMObjectList& Items() { return mItems; }
    const TZDMObjectList& Items() const { return mItems; }
    int GetItemCount() const { return mItems.Count(); }
    TTouchPanelMacroItem* GetItem(int Index) const { return mItems.GetAs<TTouchPanelMacroItem>(Index); }

    bool GetAlternating() const { return mAlternating; }
    void SetAlternating(bool Value) { SetRecorded(mAlternating, Value, "Alternating"); }
    QString GetComment() const { return mComment; }
    void SetComment(const QString& Value) { SetRecorded(mComment, Value, "Comment"); }

    // A new command item for Object at Index (-1 appends). Flag: -1 at the
    // top level (kept for callers).
    TTouchPanelMacroCommand* AddNewMacroCommand(TTouchPanelStoredObject* Object, int Flag, int Index);
    // A copy of Item at Index (-1 appends).
    TTouchPanelMacroItem* AddNewMacroItem(const TTouchPanelMacroItem* Item, int Index);
    // A new instruction at Index (-1 appends): the tests (6, 7, 9, 10) make
    // if-then-else items, the others plain control-flow items.
    TTouchPanelMacroControlFlowItem* AddNewControlFlowItem(int Code, int Index);
    // Marks every item that refers to Object modified (their captions change).
    void SetUsersModified(const TTouchPanelObject* Object);

    uint8_t GetObjectTypeID() const override {
        return mAlternating ? panelformat::otAlternatingMacro : panelformat::otSequentialMacro;
    }
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

    // Shared by macros and if-then-else items: one item of a block, read by
    // its kind byte into List (owner Owner); Depth counts the nesting.
    static void ReadItemBlock(TBinData& Data, TZDMObject* Owner, TZDMObjectList& List, int Depth);
    // Shared by macros and if-then-else items: a "macro_item" element into List.
    static void LoadItemElement(pugi::xml_node Child, TGUIDReferences& References, TZDMObject* Owner,
                                TZDMObjectList& List);
    static void SaveItems(pugi::xml_node Element, const TZDMObjectList& List);

private:
    TZDMObjectList mItems;
    bool mAlternating = false;
    QString mComment;
};

// The names of the document's 32 macro flags; an empty name is an unused flag.
class TTouchPanelMacroFlags : public TTouchPanelObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2B6F8D41-7E3A-4C95-A0B2-5D9E1F4C7A38}")
    TAVEX_MODEL_OBJECT(TTouchPanelMacroFlags)
    Q_PROPERTY(QStringList Names READ GetNames WRITE SetNames)

public:
    static constexpr int FlagCount = 32;

    explicit TTouchPanelMacroFlags(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    QString GetFlagName(int Index) const { return mNames.value(Index); }
    void SetFlagName(int Index, const QString& Name);
    // The first flag without a name, -1 when all 32 are named.
    int FirstUnusedFlag() const;
    QStringList GetNames() const { return mNames; }
    void SetNames(const QStringList& Value);

private:
    QStringList mNames;
};
