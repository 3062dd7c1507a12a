/*
 * Declares the model classes the undo tests build documents from: a key owning a short-press and a
 * long-press macro, and a document holding a list of keys. Each key setter passes its property's
 * name to SetSubObject or SetRecorded. The macros are created in the key's constructor and kept
 * for its life, so setting a macro changes the key's own macro rather than swapping pointers. The
 * document offers its key list to the base class through GetChildList and ForEachChildList, and
 * Xml writes every key through Save so that tests compare whole states as text.
 */
#pragma once
// Fixtures of the undo tests over command objects: a key with a short- and a
// long-press macro (owned sub-objects, as the keypad's keys have) and a small
// document of keys that writes itself as XML.
#include "model/CommandObjects.h"
#include "model/ZDMGlobal.h"

#include <string>

// A key: two macros owned by the key, a long-press time and a label.
class TTestKey : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{C3E1A8B2-5D47-4F60-9B21-7A0D4E6F8C13}")
    TAVEX_MODEL_OBJECT(TTestKey)
    Q_PROPERTY(TIRMacro* IRMacro_ShortPress READ GetShortPress WRITE SetShortPress)
    Q_PROPERTY(TIRMacro* IRMacro_LongPress READ GetLongPress WRITE SetLongPress)
    Q_PROPERTY(uint8_t LongPressTime READ GetLongPressTime WRITE SetLongPressTime)
    Q_PROPERTY(QString KeyLabel READ GetKeyLabel WRITE SetKeyLabel)

public:
    // Both macros are created with the key as owner, so they exist before any setter runs and are
    // never null.
    explicit TTestKey(TZDMObject* Owner = nullptr)
        : TZDMObject(Owner), mShortPress(new TIRMacro(this)), mLongPress(new TIRMacro(this)) {}
    // Deleted explicitly because the key holds them through raw pointers.
    ~TTestKey() override {
        delete mShortPress;
        delete mLongPress;
    }

    TIRMacro* GetShortPress() const { return mShortPress; }
    void SetShortPress(TIRMacro* Value) { SetSubObject(mShortPress, Value, "IRMacro_ShortPress"); }
    TIRMacro* GetLongPress() const { return mLongPress; }
    void SetLongPress(TIRMacro* Value) { SetSubObject(mLongPress, Value, "IRMacro_LongPress"); }
    uint8_t GetLongPressTime() const { return mLongPressTime; }
    void SetLongPressTime(uint8_t Value) { SetRecorded(mLongPressTime, Value, "LongPressTime"); }
    QString GetKeyLabel() const { return mKeyLabel; }
    void SetKeyLabel(const QString& Value) { SetRecorded(mKeyLabel, Value, "KeyLabel"); }

    // Element order is fixed, so equal states always give equal XML text.
    void Save(pugi::xml_node element) const {
        SetXMLAttribute(element, "name", GetName());
        mShortPress->Save(AddXMLDOMElement(element, QStringLiteral("short_press")));
        mLongPress->Save(AddXMLDOMElement(element, QStringLiteral("long_press")));
        AddXMLTextElement(element, "long_press_time", (long long)mLongPressTime);
        AddXMLTextElement(element, "key_label", mKeyLabel);
    }

protected:
    // Another class, or the key itself, goes straight to the base. Otherwise both macros and the
    // long-press time are set inside one TUpdateScope, and KeyLabel is not among the fields this
    // override sets.
    void AssignTo(QObject* Dest) const override {
        auto* key = qobject_cast<TTestKey*>(Dest);
        if (!key || key == this) {
            TZDMObject::AssignTo(Dest);
            return;
        }
        TUpdateScope scope(key);
        key->SetShortPress(mShortPress);
        key->SetLongPress(mLongPress);
        key->SetLongPressTime(mLongPressTime);
        TZDMObject::AssignTo(Dest);
    }

private:
    TIRMacro* mShortPress;
    TIRMacro* mLongPress;
    // Default 4, written to the XML as a number.
    uint8_t mLongPressTime = 4;
    QString mKeyLabel;
};

// A document of keys.
class TKeyDocument : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{5A7C2E91-0B3D-4E68-A1F4-96D2B8C07E35}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TKeyDocument)

public:
    explicit TKeyDocument(TZDMObject* Owner = nullptr) : TZDMObject(Owner), mKeys(true, this) {
        mKeys.SetUpdateOwner(true);
    }

    TZDMObjectList& Keys() { return mKeys; }
    TTestKey* Key(int i) const { return mKeys.GetAs<TTestKey>(i); }
    // The key gets the document as owner and then joins the list, which is the list GetChildList
    // hands out for it.
    TTestKey* AddKey() {
        auto* key = new TTestKey(this);
        mKeys.Add(key);
        return key;
    }
    // Keys are the only children with a list; any other child gets null.
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override {
        return qobject_cast<const TTestKey*>(Child) ? const_cast<TZDMObjectList*>(&mKeys) : nullptr;
    }
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override {
        Visit(const_cast<TZDMObjectList*>(&mKeys));
    }

    // The document as XML text: what a file of it would hold.
    std::string Xml() const {
        // Built fresh from the current state on every call, so two calls compare states as
        // strings.
        pugi::xml_document document;
        pugi::xml_node root = NewXMLDocument(document, QStringLiteral("keys"));
        SetXMLAttribute(root, "name", GetName());
        for (TZDMObject* key : mKeys)
            static_cast<const TTestKey*>(key)->Save(AddXMLDOMElement(root, "key"));
        return XMLDocumentBytes(document).toStdString();
    }

private:
    TZDMObjectList mKeys;
};
