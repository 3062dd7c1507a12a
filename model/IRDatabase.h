#pragma once
// The command library: makes, their models and each model's IR, RS-232 and
// IP commands, kept in one "*.zdmdb" file; the public library also holds the
// two built-in makes whose commands are generated.
#include "model/CommandObjects.h"
#include "model/IRStream.h"
#include "model/ZDMGlobal.h"

#include <QFontMetrics>
#include <memory>
#include <vector>

// A model element the model search found, with its "name" attribute (read
// while the element is at hand: the search has just touched it, where a later
// look-up would wait on memory again).
struct TModelElement {
    pugi::xml_node element;
    QString name;
};

class TModel : public TCommandObjectList {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3A9F1C27-5D84-4E0B-B6A2-7C18E4D95F03}")
    TAVEX_MODEL_OBJECT(TModel)

public:
    Q_INVOKABLE explicit TModel(TZDMObject* owner = nullptr);

    // The make's name, " - " and the model's name; the bare name without owner.
    QString GetFullName() const override;
    bool HasFullName() const override { return Owner() || !GetName().isEmpty(); }
    bool IsCommandLibraryModel() const override { return true; }
    int GetLongestCommandNameWidth(const QFontMetrics& metrics) const;

    void Save(pugi::xml_node modelElement) const;
    void Load(const pugi::xml_node& modelElement);
    // Load for an element whose commands were checked (CheckCommands): they
    // are created when the model's commands are first used; `document` keeps
    // the element until then.
    void LoadChecked(const TModelElement& model, std::shared_ptr<const void> document);
};

class TMake : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{B7E2D049-1F6C-4A83-9E5D-08C3A7F21B64}")
    TAVEX_MODEL_OBJECT(TMake)

public:
    Q_INVOKABLE explicit TMake(TZDMObject* owner = nullptr);
    ~TMake() override;

    void Clear();
    TModel* GetModel(int i) const;
    int GetModelCount() const;
    TModel* AddNewModel();
    int GetLongestModelNameWidth(const QFontMetrics& metrics) const;

    TZDMObjectList* GetChildList(const TZDMObject* child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& visit) const override {
        TZDMObject::ForEachChildList(visit);
        visit(mModels);
    }
    void Save(pugi::xml_node makeElement) const;
    void Load(const pugi::xml_node& makeElement);
    // Load with the make's model elements already found and their commands
    // checked; the models create their commands on first use.
    void LoadChecked(const pugi::xml_node& makeElement, const std::vector<TModelElement>& models,
                     const std::shared_ptr<const void>& document);
    // Every element named "model" below `makeElement`, in document order: the
    // models Load reads. With `check` their commands are checked on the way.
    // False when an element below lies deeper than platform::MaxXMLNesting,
    // counting `makeElement` at `makeLevel` (the search goes on all the same).
    static bool FindModels(const pugi::xml_node& makeElement, std::vector<TModelElement>& models, bool check,
                           int makeLevel = 0);

protected:
    void AssignTo(QObject* dest) const override;

private:
    TZDMObjectList* mModels;
};

// A read-only node of a built-in make; its sub-groups are owned by it.
class TTavexGroup : public TCommandObjectList {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{58C0A3E1-9B27-4D6F-A814-E2F5C7093BD8}")
    TAVEX_MODEL_OBJECT(TTavexGroup)

public:
    Q_INVOKABLE explicit TTavexGroup(TZDMObject* owner = nullptr);
    ~TTavexGroup() override;

    bool IsReadOnly() const override { return true; }
    TZDMObject* GetChildObject(int i) const;
    int GetChildObjectCount() const;
    // Appends a sub-group named `name` and returns it.
    TTavexGroup* AddGroup(const QString& name);
    // Appends a sub-group made with this group as owner.
    void AddChild(TTavexGroup* group);
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& visit) const override {
        TCommandObjectList::ForEachChildList(visit);
        visit(mChildObjects);
    }

private:
    TZDMObjectList* mChildObjects;
};

// A zone of a built-in make: the generated codes of one zone and command type.
class TTavexCommandGroup : public TTavexGroup {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{E41B7D62-0C95-4F3A-8B1E-6D2A9C57F018}")
    TAVEX_MODEL_OBJECT(TTavexCommandGroup)

public:
    Q_INVOKABLE explicit TTavexCommandGroup(TZDMObject* owner = nullptr);
    // The zone group of `zone` with a code per offered command.
    TTavexCommandGroup(TZDMObject* owner, TOptionalZone zone, TTavexCommandType commandType);
    // The relay module's codes for `zone`.
    static TTavexCommandGroup* CreateSwt7(TZDMObject* owner, TOptionalZone zone);

    TOptionalZone GetZone() const { return mZone; }
    TTavexCommandType GetCommandType() const { return mCommandType; }

private:
    TOptionalZone mZone = -1;
    TTavexCommandType mCommandType = AmpCommand;
};

class TTavexDorodavMake : public TMake {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{9D3F6B18-A27E-4C05-B9D1-3F8E0A6C2457}")
    TAVEX_MODEL_OBJECT(TTavexDorodavMake)

public:
    Q_INVOKABLE explicit TTavexDorodavMake(TZDMObject* owner = nullptr);
    ~TTavexDorodavMake() override;

    bool IsReadOnly() const override { return true; }
    TTavexGroup* GetTavexCommandGroup(int i) const;
    int GetTavexCommandGroupCount() const;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& visit) const override {
        TMake::ForEachChildList(visit);
        visit(mTavexCommandGroups);
    }

protected:
    TTavexGroup* AddGroup(const QString& name);

private:
    TZDMObjectList* mTavexCommandGroups;
};

class TTavexMake : public TTavexDorodavMake {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2C8E5A71-D46B-4F92-83A0-B5E17D9C0F36}")
    TAVEX_MODEL_OBJECT(TTavexMake)

public:
    Q_INVOKABLE explicit TTavexMake(TZDMObject* owner = nullptr);
};

class TDorodavMake : public TTavexDorodavMake {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{F06A2D95-3E1C-4B78-A5D4-91C7B82E6F0A}")
    TAVEX_MODEL_OBJECT(TDorodavMake)

public:
    Q_INVOKABLE explicit TDorodavMake(TZDMObject* owner = nullptr);
};

class TIRDB : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7B41E9C3-6A05-4D2F-9E87-C3D1F5A82B90}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TIRDB)

public:
    // Opens the library file `fileName` (a missing file gives an empty
    // library). A public library starts with the built-in makes and is
    // read-only. An error of a command value in the file propagates.
    TIRDB(const QString& fileName, bool isPublic);
    // Saves first when changed.
    ~TIRDB() override;

    using TZDMObject::Updated;
    void Updated(TZDMObject* source) override;
    bool IsReadOnly() const override { return mReadOnly; }
    TZDMObjectList* GetChildList(const TZDMObject* child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& visit) const override {
        TZDMObject::ForEachChildList(visit);
        visit(mMakes);
    }

    void Clear();
    TMake* GetMake(int i) const;
    int GetMakeCount() const;
    TMake* AddNewMake();
    // Letter case of a..z ignored; nullptr when there is none.
    TMake* GetMakeByName(const QString& name) const;
    // The file name without folder and extension.
    QString GetShortName() const;

    bool NeedsSaving() const { return mNeedsSaving; }
    // The changes are written or given up for good (the designer's exit):
    // destruction then writes nothing. A later change marks the library again.
    void ClearNeedsSaving() { mNeedsSaving = false; }
    bool IsPublic() const { return mPublic; }
    // The file could not be read: the library stays read-only for the
    // session and is never written back over that file.
    bool LoadFailed() const { return mLoadFailed; }

    void Save();
    void Load();
    // Names an unnamed IR stream after an equal library or generated code.
    bool GetNames(TIRStream* irStream) const;

protected:
    void AssignTo(QObject* dest) const override;

private:
    void AddBuiltInMakes();
    void MarkLoadFailed();

    TZDMObjectList* mMakes;
    bool mNeedsSaving = false;
    bool mPublic = false;
    bool mReadOnly = false;
    bool mLoadFailed = false;
};
