// A run-time package for the package tests: two colour-keypad applets
// registered from the package's load-time initializer, one with a setting
// read through StrToInt (a bad text raises the conversion error).
#include "plugins/core/AppletClasses.h"

namespace {

// The Strict setting is kept in mFrozen-free fashion in mStrict: set through SetRecorded, copied
// by AssignTo, and saved and loaded as the "strict" child.
class TPackageFirstApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3E5A7C91-2B4D-4F60-8A1C-9D2E3F4A5B01}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPackageFirstApplet)
    Q_PROPERTY(int Strict READ GetStrict WRITE SetStrict)

public:
    static QString ClassDisplayName() { return QStringLiteral("Package first"); }
    using TPNCApplet::TPNCApplet;
    // The two classes report different router port types, 1 here and 2 in the second applet.
    uint8_t GetRouterPortTypes() const override { return 1; }
    int GetStrict() const { return mStrict; }
    // The change goes through SetRecorded, under the property name "Strict".
    void SetStrict(int Value) { SetRecorded(mStrict, Value, "Strict"); }
    void AssignTo(QObject* Dest) const override {
        TPNCApplet::AssignTo(Dest);
        // Copies only to another TPackageFirstApplet, and never onto itself.
        if (auto* d = qobject_cast<TPackageFirstApplet*>(Dest); d && d != this) d->SetStrict(mStrict);
    }
    void Save(pugi::xml_node Element) const override {
        TPNCApplet::Save(Element);
        applets::SaveInt(Element, "strict", mStrict);
    }
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override {
        TPNCApplet::LoadElement(Child, References);
        // Only the "strict" child is handled here; every child also goes to the base class. If
        // LoadStrictInt throws, SetStrict is never reached and mStrict keeps its old value.
        if (NameIs(Child.name(), "strict")) SetStrict(applets::LoadStrictInt(Child));
    }

private:
    int mStrict = 0;
};

class TPackageSecondApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3E5A7C91-2B4D-4F60-8A1C-9D2E3F4A5B02}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPackageSecondApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Package second"); }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 2; }
};

// This namespace-scope initializer runs when the package is loaded and registers both classes. The
// bool exists only so that the lambda runs.
[[maybe_unused]] const bool Registered = [] {
    RegisterZDMObjectClasses({TPackageFirstApplet::StaticClass(), TPackageSecondApplet::StaticClass()});
    return true;
}();

} // namespace

#include "TestPackage.moc"
