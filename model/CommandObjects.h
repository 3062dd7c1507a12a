#pragma once
// Commands a keypad or panel sends to outside equipment (IR codes, serial and
// network messages): what every kind shares, the ordered command list and the
// key macro.
#include "model/ButtonClasses.h"
#include "model/ZDMGlobal.h"

#include <memory>
#include <pugixml.hpp>

// Class reference of a command kind (create through its Create(Owner)).
using TCommandObjectClass = TZDMObjectClass;

// Which press of a key a macro or command belongs to.
enum TPressDurationType : uint8_t {
    Press_Short,
    Press_Long,
};

// One child element of a command's element as reading takes it: its name, its
// first child (and that one's kind) and its text as GetElementTextUtf8 gives
// it (the first child's when that is text, else empty; the element's own where
// the parser kept the text there). Each is fetched once for all who look.
struct TCommandChild {
    pugi::xml_node element;
    const char* name;
    pugi::xml_node first;
    pugi::xml_node_type firstType;
    const char* text;

    static TCommandChild Of(const pugi::xml_node& element);
};

class TCommandObject : public TZDMObject {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TCommandObject)
    // The command's own category (undo restores it, never the library
    // model's name that GetCategory answers for an empty one).
    Q_PROPERTY(QString Category READ GetOwnCategory WRITE SetOwnCategory)
    Q_PROPERTY(QString ButtonClassData READ GetButtonClassData WRITE SetButtonClassData)

public:
    explicit TCommandObject(TZDMObject* owner = nullptr);

    // True when the command holds nothing that could be sent.
    virtual bool IsEmpty() const = 0;
    // Reads one child element of the command's element; kinds call the base
    // first, then handle their own names; unknown names are ignored.
    virtual void LoadElement(const pugi::xml_node& element);
    // Writes the command into the element its container created.
    virtual void Save(pugi::xml_node streamElement) const;
    // Reads the command from its element.
    virtual void Load(const pugi::xml_node& streamElement);
    // "OK" when the command is usable, else what is wrong with it.
    virtual QString Status() const = 0;
    // Same kind and would send exactly the same thing.
    virtual bool Match(const TCommandObject* command) const = 0;

    QString GetCategory() const;
    void SetCategory(const QString& value);
    const QString& GetOwnCategory() const { return mCategory; }
    void SetOwnCategory(const QString& value);

    TButtonClasses GetButtonClasses() const { return mButtonClasses; }
    void SetButtonClasses(const TButtonClasses& list);
    bool HasButtonClass(const TButtonClass& buttonClass) const;
    void AddButtonClass(const TButtonClass& buttonClass);
    // Adds the generic class that the command's name suggests, if any.
    void AutoAssignButtonClass();

    QString GetButtonClassData() const;
    void SetButtonClassData(const QString& data);

    bool GetLearnt() const { return mLearnt; }
    void SetLearnt(bool learnt) { mLearnt = learnt; }

    // Gives a command that has a GUID a fresh one (after copying).
    void UpdateGUID();

protected:
    void AssignTo(QObject* dest) const override;
    // LoadElement's part for what every kind has; with `command` null it only
    // checks the value. Kinds read their own elements the same way, so that
    // checking and loading cannot disagree. Every child element of every
    // command passes here: the name is tested inline.
    static void ReadElement(const TCommandChild& child, TCommandObject* command) {
        if (NameIs(child.name, "button_classes")) ReadButtonClasses(child, command);
    }

private:
    static void ReadButtonClasses(const TCommandChild& child, TCommandObject* command);
    // The owner is a model of the command library.
    bool OwnedByLibraryModel() const;
    // GetCategory() == value, without building the default category.
    bool IsCategory(const QString& value) const;

    TButtonClasses mButtonClasses;
    QString mCategory;
    bool mLearnt = false;
};

class TCommandObjectList : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{A49A08EC-A1A9-4505-9969-620708AB2783}")
    TAVEX_MODEL_OBJECT(TCommandObjectList)

public:
    // An owning list.
    Q_INVOKABLE explicit TCommandObjectList(TZDMObject* owner = nullptr);
    ~TCommandObjectList() override;
    // A list that only refers to commands owned elsewhere: assigned another
    // list, it refers to that list's commands.
    static TCommandObjectList* CreateReferenceList(TZDMObject* owner);

    void Clear();
    TCommandObject* GetCommand(int i) const;
    int GetCommandCount() const;

    // The i-th command of the given kind (and its subclasses), counting only
    // those; nullptr when there is none.
    TCommandObject* GetCommandOfKind(const QMetaObject& kind, int i) const;
    int GetCommandOfKindCount(const QMetaObject& kind) const;

    // A copy of `source` (same class, same GUID) appended to this list.
    // A list of references makes no commands (ETavexError).
    TCommandObject* AddNewCommandObject(const TCommandObject* source);
    // A new command of the given class appended to this list (not in a list
    // of references either).
    TCommandObject* AddNewCommandObject(TZDMObjectClass commandClass);
    TCommandObject* AddCommandObject(TCommandObject* command);

    TZDMObjectList* GetChildList(const TZDMObject* child) const override;
    // The commands (created first when they are still pending).
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& visit) const override;

    // One element per command that is not empty; with `useIndexAttribute`
    // each carries its position in the list as "index".
    void Save(pugi::xml_node commandsElement, bool useIndexAttribute) const;
    void Load(const pugi::xml_node& commandsElement, bool useIndexAttribute);
    // Reads every command of `commandsElement` as Load(…, false) would,
    // keeping nothing: raises the error that Load would raise.
    static void CheckCommands(const pugi::xml_node& commandsElement);
    // The same for one child element of a list: false when it is no command.
    // Each child element of the command is handed to `eachChild(context, child)`
    // after it was checked, for walks that look further into it.
    using TChildVisitor = void (*)(void* context, const TCommandChild& child);
    static bool CheckCommandElement(const pugi::xml_node& element, TChildVisitor eachChild, void* context);

    // A command-library model gives its commands its full name as category.
    virtual bool IsCommandLibraryModel() const { return false; }
    virtual QString GetFullName() const { return GetName(); }
    // !GetFullName().isEmpty(), without building it.
    virtual bool HasFullName() const { return !GetFullName().isEmpty(); }

protected:
    TCommandObjectList(TZDMObject* owner, bool ownsCommands);
    void AssignTo(QObject* dest) const override;
    // Clears the list and takes the commands of `commandsElement` (as
    // Load(…, false)), creating them only when the list is first used; the
    // caller has checked them with CheckCommands. `document` keeps the element
    // alive until then. Nothing is reported.
    void LoadOnFirstUse(const pugi::xml_node& commandsElement, std::shared_ptr<const void> document);

private:
    void LoadCommand(const pugi::xml_node& element);
    void CheckOwnsCommands() const;
    // Creates the commands LoadOnFirstUse left, before any use of the list.
    void Realize() const {
        if (mPending) CreatePendingCommands();
    }
    void CreatePendingCommands() const;

    struct TPendingCommands {
        pugi::xml_node element;
        std::shared_ptr<const void> document;
    };
    TZDMObjectList* mCommandObjects;
    mutable std::unique_ptr<TPendingCommands> mPending;
};

// The commands of one key press; can alternate between two commands.
class TIRMacro : public TCommandObjectList {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{659A41AF-B2C0-4E4A-84F5-563D0D94B4D1}")
    TAVEX_MODEL_OBJECT(TIRMacro)
    // Undo records the stored flag itself: it survives a change of the
    // command count (GetAlternating applies the count).
    Q_PROPERTY(bool Alternating READ GetAlternatingFlag WRITE SetAlternatingFlag)

public:
    Q_INVOKABLE explicit TIRMacro(TZDMObject* owner = nullptr);

    void Clear();
    // True only when set and the macro holds exactly two commands.
    bool GetAlternating() const;
    void SetAlternating(bool value);
    // The stored flag, whatever the command count.
    bool GetAlternatingFlag() const { return mAlternating; }
    void SetAlternatingFlag(bool value) { SetRecorded(mAlternating, value, "Alternating"); }

    void Save(pugi::xml_node streamListElement) const;
    void Load(const pugi::xml_node& streamListElement);

protected:
    void AssignTo(QObject* dest) const override;

private:
    bool mAlternating = false;
};

// Element name of a command's kind in a command list ("ir_stream",
// "rs232_command", "ip_command"); empty for a kind that has none.
QString GetCommandElementName(const TCommandObject* command);
