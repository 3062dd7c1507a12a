#pragma once
// The base of every page of the panel model: its name, the home-page flag
// (one home page per document) and the action run when the page loads.
// Concrete pages: TPNDPage (PndModel.h), TAmpWebAppPage (WebAppModel.h) and
// the touch-panel pages. GUI thread.
#include "panelkit/BinData.h"
#include "panelkit/TouchPanelObject.h"

using TStoredObjectRef = TZDMRef<TTouchPanelStoredObject>;

class TTouchPanelPageBase : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{0E7C3A59-4D1B-4F26-9B8E-5A2C7D0F1E43}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelPageBase)
    Q_PROPERTY(bool HomePage READ GetHomePage WRITE SetHomePage)
    Q_PROPERTY(TStoredObjectRef LoadAction READ GetLoadActionRef WRITE SetLoadActionRef)

public:
    explicit TTouchPanelPageBase(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    bool GetHomePage() const { return mHomePage; }
    // Making a page the home page takes the flag from the page that had it,
    // in the same change.
    void SetHomePage(bool Value);
    TTouchPanelStoredObject* GetLoadAction() const { return mLoadAction.Get(); }
    void SetLoadAction(TTouchPanelStoredObject* Value) { SetLoadActionRef(Value); }
    TStoredObjectRef GetLoadActionRef() const { return mLoadAction; }
    void SetLoadActionRef(const TStoredObjectRef& Value) { SetRecorded(mLoadAction, Value, "LoadAction"); }

    // Marks the page's parts that refer to Object modified.
    virtual void SetUsersModified(const TTouchPanelObject* Object);

    uint8_t GetObjectTypeID() const override { return panelformat::otPage; }
    int GetSize() const override { return GetData().GetSize(); }
    // The page's fields; subclasses append theirs.
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

protected:
    // Reference indexes of subclasses start here.
    static constexpr int FirstOwnReference = 10;

private:
    bool mHomePage = false;
    TStoredObjectRef mLoadAction;
};
