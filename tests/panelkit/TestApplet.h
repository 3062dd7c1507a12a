/*
 * Declares one applet class in full and registers it with the model through its class GUID.
 * Class-level facts such as the display name, settings text and button classes are static
 * functions, and the own settings are Qt properties. Each setting is kept through four paths that
 * must agree: AssignTo for copies, Save and LoadElement for XML, GetData and SetData for the
 * block, and the reference walkers for links. A partner read from XML or a block is not set
 * directly: it is queued as a reference under RefPartner, and SetReference sets it once the object
 * is resolved.
 */
#pragma once
// A registered test applet: how a plug-in declares an applet class (class
// GUID, class-level operations as statics, own settings as properties with
// the setter rule, an own reference from index 100, XML and block after the
// base's). Also a fixture of the panel tests.
#include "panelkit/PanelKit.h"

class TTestApplet : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{0E1D2C3B-4A59-4687-9C6B-5A4F3E2D1C0B}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTestApplet)
    Q_PROPERTY(int Level READ GetLevel WRITE SetLevel)
    Q_PROPERTY(TZDMRef<TTouchPanelApplet> Partner READ GetPartner WRITE SetPartner)

public:
    // RefPartner is the index that LoadElement and SetData queue the partner under, and the index
    // SetReference matches on; it takes the first index the base leaves free.
    enum : int { RefPartner = FirstOwnReference };

    static QString ClassDisplayName() { return QStringLiteral("Test applet"); }
    static QString ClassSettingsInfo() { return QStringLiteral("Connect the test device."); }
    // The applet's buttons are drawn from the clock class group, using the arguments 1 and 3.
    static TButtonClasses ClassButtonClasses() { return GetButtonClassSequence(ClockClassGroup, 1, 3); }

    explicit TTestApplet(TZDMObject* Owner = nullptr) : TTouchPanelApplet(Owner) {}

    int GetLevel() const { return mLevel; }
    void SetLevel(int Value) { SetRecorded(mLevel, Value, "Level"); }
    // Another applet (a link that can close a cycle).
    TZDMRef<TTouchPanelApplet> GetPartner() const { return mPartner; }
    void SetPartner(const TZDMRef<TTouchPanelApplet>& Value) {
        // A non-null partner is stored as GetLocalCopyAs of the given applet, not as the given
        // object itself; a null reference is stored unchanged.
        SetRecorded(mPartner, Value ? TZDMRef<TTouchPanelApplet>(GetLocalCopyAs(Value.Get())) : Value, "Partner");
    }

    uint8_t GetRouterPortTypes() const override { return 1; }
    QString GetExecutableFilename() const override { return QStringLiteral("test.tpx"); }

    // The d != this check skips assigning an applet to itself; a destination of another class gets
    // only the base's fields.
    void AssignTo(QObject* Dest) const override {
        TTouchPanelApplet::AssignTo(Dest);
        if (auto* d = qobject_cast<TTestApplet*>(Dest); d && d != this) {
            d->SetLevel(mLevel);
            d->SetPartner(mPartner);
        }
    }
    void Save(pugi::xml_node Element) const override {
        TTouchPanelApplet::Save(Element);
        AddXMLTextElement(Element, "level", (long long)mLevel);
        SaveReference(Element, "partner", mPartner);
    }
    // The partner is read as GUID text and only queued in References, because the object it names
    // may not be loaded yet.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override {
        TTouchPanelApplet::LoadElement(Child, References);
        if (NameIs(Child.name(), "level"))
            mLevel = GetElementText(Child).toInt();
        else if (NameIs(Child.name(), "partner"))
            AddReference(References, GetElementTextUtf8(Child), RefPartner);
    }
    // The base handles its own indices first; an object under RefPartner that is not an applet is
    // ignored, so the partner stays as it was.
    void SetReference(TTouchPanelObject* Object, int Index) override {
        TTouchPanelApplet::SetReference(Object, Index);
        if (Index == RefPartner)
            if (auto* applet = qobject_cast<TTouchPanelApplet*>(Object)) SetPartner(applet);
    }
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override {
        TTouchPanelApplet::ReplaceReferencedObject(Original, New);
        // Checking Original for null keeps a call with no original from matching an applet whose
        // partner is empty.
        if (Original && mPartner.Get() == Original) SetPartner(qobject_cast<TTouchPanelApplet*>(New));
    }
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override {
        TTouchPanelApplet::CountChildReferences(aObject, Visited, TreeList, Count);
        // The partner is counted as one more child link, after the base's links.
        CountLink(mPartner.Get(), aObject, Visited, TreeList, Count);
    }
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override {
        TTouchPanelApplet::LoadReferencedChildObjects(List);
        // The walk over linked objects also loads the partner, which can lead back to this applet.
        LoadLink(mPartner.Get(), List);
    }

    // Block: font, device, level, partner.
    int GetSize() const override { return 8; }
    // The write order is font, device, level, partner, and SetData must read in the same order.
    // The level is cast to 16 bits, so a level of 70000 is written as 4464.
    TBinData GetData() const override {
        TBinData data;
        data.put_object(GetFont().Get());
        data.put_object(GetDevice().Get());
        data.put_word(uint16_t(mLevel));
        data.put_object(mPartner.Get());
        return data;
    }
    // Object slots become queued references under RefFont, RefDevice and RefPartner, which
    // SetReference resolves later. Only the level is set directly from the block.
    void SetData(TBinData& Data) override {
        Data.AddReference(this, RefFont, false, false);
        Data.AddReference(this, RefDevice, false, false);
        SetLevel(Data.get_word());
        Data.AddReference(this, RefPartner, false, false);
    }

private:
    int mLevel = 0;
    TZDMRef<TTouchPanelApplet> mPartner;
};
