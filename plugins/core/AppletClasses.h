#pragma once
// The applet bases of the standard plug-in package stdplugins_4_2: TPNCApplet
// (colour touch keypad, 12-byte base block) and TPNDApplet (display keypad,
// 46-byte base block) with their hardware loaders; the discovery helper the
// panel designer windows call (GetAppletClasses); and the helpers every
// applet uses for its settings. GUI thread.
//
// Writing an applet (copy this shape; CoreApplets.h and DigiAmpApplets.h are
// small examples):
//
//     class TFooApplet : public TPNCApplet {                 // TPNDApplet: display keypad
//         Q_OBJECT
//         Q_CLASSINFO("ClassGUID", FooAppletGUIDText)        // panel package's (PanelGUIDs.h) or own
//         Q_CLASSINFO("SubComponent", "false")
//         TAVEX_MODEL_OBJECT(TFooApplet)
//         Q_PROPERTY(int Speed READ GetSpeed WRITE SetSpeed)  // one property per saved setting
//         Q_PROPERTY(TZDMRef<TTouchPanelSound> Click READ GetClick WRITE SetClick)
//     public:
//         enum : int { RefClick = FirstOwnReference };       // own reference indexes: 100 and up
//         static QString ClassDisplayName() { return QStringLiteral("Foo"); }
//         // ClassShowInDesigner, ClassButtonClasses, ClassSettingsInfo, ClassPropertyFrame as needed
//         explicit TFooApplet(TZDMObject* Owner = nullptr);  // inherited first, then own defaults
//         void SetSpeed(int Value) { SetRecorded(mSpeed, Value, "Speed"); }  // the setter rule
//         void SetClick(const TZDMRef<TTouchPanelSound>& Value) {
//             SetRecorded(mClick, applets::LocalReference(this, Value.Get()), "Click");  // local copy
//         }
//         uint8_t GetRouterPortTypes() const override;       // and the other identity answers
//         // Every override below calls the inherited operation first:
//         int GetSize() const override { return TPNCApplet::GetSize() + 2; }
//         TBinData GetData() const override;     // inherited block (sized by GetSize), then own fields
//         void SetData(TBinData& Data) override; // inherited, then own fields; object IDs through
//                                                // Data.AddReference(this, RefClick, false, false)
//         void AssignTo(QObject* Dest) const override;
//         void Save(pugi::xml_node Element) const override;  // applets::SaveInt / SaveBool /
//                                                            // SaveReference, one child per setting
//         void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
//                                                            // applets::LoadInt / LoadBool /
//                                                            // LoadReference by tag
//         void SetReference(TTouchPanelObject* Object, int Index) override;  // checked class
//         // ReplaceReferencedObject, CountChildReferences, LoadReferencedChildObjects per own link
//     };
//
// A list setting (stations, sources) is also one published text property
// whose setter takes the whole list, so that one undo entry restores it; the
// text names referenced objects by ObjectHandleText (ObjectHandles.h), never
// by pointer.
//
// Registration: a package lists its concrete classes once, in its own order,
// in the table of its load-time initializer (StdPlugins.cpp here,
// Package.cpp in the run-time packages, see plugins/CMakeLists.txt); bases
// are never registered.
#include "panelkit/PanelKit.h"

#include <QList>
#include <QStringList>

class TPNCApplet : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNCApplet)

public:
    explicit TPNCApplet(TZDMObject* Owner = nullptr);

    // Every concrete colour-keypad applet answers it.
    uint8_t GetRouterPortTypes() const override = 0;

    // The 12-byte base block: font, device, router port, transparency,
    // background and text colours, the further stored object.
    int GetSize() const override { return 12; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    const TTouchPanelObjectHardwareLoader* GetObjectHardwareLoader() const override;
    // True when Data, read back from the panel, matches the applet: the
    // generic comparison; descendants may accept known differences, adding
    // one line each to Information (when given).
    virtual bool CompareData(const QByteArray& Data, QStringList* Information) const;
    // Firmware older than 3 or of a type other than 1 and 3.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
};

class TPNDApplet : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNDApplet)

public:
    static const QMetaObject* ClassPropertyFrame();

    explicit TPNDApplet(TZDMObject* Owner = nullptr);

    uint8_t GetRouterPortTypes() const override = 0;

    // The 46-byte base block: the name in 40 bytes, device, the further
    // stored object, router port, 0.
    int GetSize() const override { return 46; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    const TTouchPanelObjectHardwareLoader* GetObjectHardwareLoader() const override;
    virtual bool CompareData(const QByteArray& Data, QStringList* Information) const;
};

// Class-level loaders of the two bases: the comparison after a transfer goes
// to the applet's CompareData; an object of another class raises EConvertError.
class TPNCAppletHardwareLoader : public TTouchPanelObjectHardwareLoader {
public:
    bool CompareData(const TTouchPanelStoredObject* aObject, const QByteArray& Data,
                     QStringList* Information) const override;
    static const TPNCAppletHardwareLoader* Instance();
};

class TPNDAppletHardwareLoader : public TTouchPanelObjectHardwareLoader {
public:
    bool CompareData(const TTouchPanelStoredObject* aObject, const QByteArray& Data,
                     QStringList* Information) const override;
    static const TPNDAppletHardwareLoader* Instance();
};

// Which classes GetAppletClasses lists.
enum class TAppletListing { All, ShownInDesigner };

// The registered classes that inherit from Base (TPNCApplet, TPNDApplet or
// TVX620MVApplet), sorted by their display name (the class-level
// GetClassName) ignoring case in the user's locale, classes of one name in
// registration order. The designers' menus take ShownInDesigner; hidden
// classes stay registered, so that files holding them load.
QList<TZDMObjectClass> GetAppletClasses(TZDMObjectClass Base, TAppletListing Listing = TAppletListing::All);

namespace applets {

// A setting as a child element: a decimal number; "yes" or the panel
// package's word for false; a reference's GUID text (none: no element).
void SaveInt(pugi::xml_node Element, const char* Tag, long long Value);
void SaveBool(pugi::xml_node Element, const char* Tag, bool Value);
template <class T> void SaveReference(pugi::xml_node Element, const char* Tag, const TZDMRef<T>& Ref) {
    if (Ref) AddXMLTextElement(Element, Tag, Ref->GetGUIDString());
}

// Reading a setting's child element back: a number through StrToIntDef
// (Default for any text that is no integer); through StrToInt, which raises
// EConvertError naming the element and its text and so ends the load; true
// exactly for "yes"; a reference by GUID text with the applet's index (an
// empty text adds none).
int LoadInt(pugi::xml_node Child, int Default);
int LoadStrictInt(pugi::xml_node Child);
bool LoadBool(pugi::xml_node Child);
void LoadReference(pugi::xml_node Child, TGUIDReferences& References, int Index);

// What a reference setter stores: the panel's local copy of Value.
template <class T> TZDMRef<T> LocalReference(const TTouchPanelObject* Self, T* Value) {
    return Value ? TZDMRef<T>(Self->GetLocalCopyAs(Value)) : TZDMRef<T>();
}

} // namespace applets
