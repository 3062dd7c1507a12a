#pragma once
// Example model classes: how a model class is declared (the guide is in
// ZDMObject.h): value setters through SetRecorded (or its steps written out),
// an owned sub-object through SetSubObject, a reference to an object owned
// elsewhere as a TZDMRef value, child lists named by ForEachChildList, brackets
// as scope objects. Also the fixtures of the model tests.
#include "model/ZDMGlobal.h"

#include <QStringList>

// An owned sub-object: copied with its owner, snapshotted by undo.
class TShade : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{5B0C2F7E-1A64-4E0B-9C1E-6C1D8A2B3F40}")
    TAVEX_MODEL_OBJECT(TShade)
    Q_PROPERTY(QString Colour READ GetColour WRITE SetColour)
    Q_PROPERTY(int Opacity READ GetOpacity WRITE SetOpacity)

public:
    explicit TShade(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}

    QString GetColour() const { return mColour; }
    void SetColour(const QString& Value) { SetRecorded(mColour, Value, "Colour"); }
    int GetOpacity() const { return mOpacity; }
    // A setter that must do more writes the steps of SetRecorded out.
    void SetOpacity(int Value) {
        if (Value == mOpacity) return;
        Updating("Opacity"); // the old value, for undo
        mOpacity = Value;
        Updated(); // the report up to the document
    }
    void AssignTo(QObject* Dest) const override {
        TZDMObject::AssignTo(Dest);
        if (auto d = qobject_cast<TShade*>(Dest); d && d != this) {
            d->SetColour(mColour);
            d->SetOpacity(mOpacity);
        }
    }

private:
    QString mColour;
    int mOpacity = 100;
};

class TExampleDocument;

// A sub-component with one property of every kind undo distinguishes:
// values, an owned sub-object (Shade), a declared reference to an object the
// document owns (Tint) and a plain pointer to a top-level object (Library).
class TLamp : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}")
    TAVEX_MODEL_OBJECT(TLamp)
    Q_PROPERTY(int Level READ GetLevel WRITE SetLevel)
    Q_PROPERTY(TMode Mode READ GetMode WRITE SetMode)
    Q_PROPERTY(QString Label READ GetLabel WRITE SetLabel)
    Q_PROPERTY(QByteArray Code READ GetCode WRITE SetCode)
    Q_PROPERTY(double Ratio READ GetRatio WRITE SetRatio)
    Q_PROPERTY(QStringList Tags READ GetTags WRITE SetTags)
    Q_PROPERTY(TShade* Shade READ GetShade WRITE SetShade)
    Q_PROPERTY(TZDMRef<TShade> Tint READ GetTint WRITE SetTint)
    Q_PROPERTY(TExampleDocument* Library READ GetLibrary WRITE SetLibrary)

public:
    enum TMode : uint8_t { Mode_Off, Mode_On, Mode_Dim };
    Q_ENUM(TMode)

    explicit TLamp(TZDMObject* Owner = nullptr) : TZDMObject(Owner), mShade(new TShade(this)) {}
    ~TLamp() override { delete mShade; }

    static QString ClassFunctionName(uint32_t FunctionID) {
        return FunctionID == 1 ? QStringLiteral("Toggle") : QString();
    }

    int GetLevel() const { return mLevel; }
    void SetLevel(int Value) { SetRecorded(mLevel, Value, "Level"); }
    TMode GetMode() const { return mMode; }
    void SetMode(TMode Value) { SetRecorded(mMode, Value, "Mode"); }
    QString GetLabel() const { return mLabel; }
    void SetLabel(const QString& Value) { SetRecorded(mLabel, Value, "Label"); }
    QByteArray GetCode() const { return mCode; }
    void SetCode(const QByteArray& Value) { SetRecorded(mCode, Value, "Code"); }
    double GetRatio() const { return mRatio; }
    void SetRatio(double Value) { SetRecorded(mRatio, Value, "Ratio"); }
    QStringList GetTags() const { return mTags; }
    void SetTags(const QStringList& Value) { SetRecorded(mTags, Value, "Tags"); }

    TShade* GetShade() const {
        return mShade;
    }
    // The shade is owned: the setter copies the given one (null: a new
    // shade's state); one entry restores the whole shade.
    void SetShade(TShade* Value) { SetSubObject(mShade, Value, "Shade"); }

    // The tint is one of the document's shades: a reference, never copied.
    TZDMRef<TShade> GetTint() const { return mTint; }
    void SetTint(const TZDMRef<TShade>& Value) { SetRecorded(mTint, Value, "Tint"); }

    TExampleDocument* GetLibrary() const {
        return mLibrary;
    }
    void SetLibrary(TExampleDocument* Value);

    void AssignTo(QObject* Dest) const override {
        TZDMObject::AssignTo(Dest);
        auto d = qobject_cast<TLamp*>(Dest);
        if (!d || d == this) return;
        d->BeginUpdate();
        d->SetLevel(mLevel);
        d->SetMode(mMode);
        d->SetLabel(mLabel);
        d->SetCode(mCode);
        d->SetRatio(mRatio);
        d->SetTags(mTags);
        d->SetShade(mShade);
        d->SetTint(mTint);
        d->SetLibrary(mLibrary);
        d->EndUpdate();
    }

private:
    int mLevel = 0;
    TMode mMode = Mode_Off;
    QString mLabel;
    QByteArray mCode;
    double mRatio = 0;
    QStringList mTags;
    TShade* mShade;
    TZDMRef<TShade> mTint;
    TExampleDocument* mLibrary = nullptr;
};

// A top-level document: no owner, holds lamps and shades (owned) and
// favourites (referred).
class TExampleDocument : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{9E3B7C1A-2D4F-4A6B-8C0D-1E2F3A4B5C6D}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TExampleDocument)

public:
    explicit TExampleDocument(TZDMObject* Owner = nullptr)
        : TZDMObject(Owner), mLamps(true, this), mFavourites(false, this), mShades(true, this) {
        mLamps.SetUpdateOwner(true);
    }

    TZDMObjectList& Lamps() { return mLamps; }
    TZDMObjectList& Favourites() { return mFavourites; }
    TZDMObjectList& Shades() { return mShades; }
    TLamp* AddLamp(const QString& name = {}) {
        auto* lamp = new TLamp(this);
        if (!name.isEmpty()) {
            TUndoSuspension suspension; // setting up the new lamp is not a change
            lamp->SetName(name);
        }
        mLamps.Add(lamp);
        return lamp;
    }
    TShade* AddShade(const QString& colour) {
        auto* shade = new TShade(this);
        {
            TUndoSuspension suspension;
            shade->SetColour(colour);
        }
        mShades.Add(shade);
        return shade;
    }
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override {
        if (qobject_cast<const TLamp*>(Child)) return const_cast<TZDMObjectList*>(&mLamps);
        if (qobject_cast<const TShade*>(Child)) return const_cast<TZDMObjectList*>(&mShades);
        return nullptr;
    }
    // Every child list, in a fixed order.
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override {
        Visit(const_cast<TZDMObjectList*>(&mLamps));
        Visit(const_cast<TZDMObjectList*>(&mFavourites));
        Visit(const_cast<TZDMObjectList*>(&mShades));
    }
    bool IsReadOnly() const override { return mReadOnly; }
    void SetReadOnly(bool Value) { mReadOnly = Value; }

    using TZDMObject::Updated;
    void Updated(TZDMObject* Source) override {
        ++mReports;
        mLastSource = Source;
        TZDMObject::Updated(Source);
    }
    int mReports = 0;
    TZDMObject* mLastSource = nullptr;

private:
    TZDMObjectList mLamps;
    TZDMObjectList mFavourites;
    TZDMObjectList mShades;
    bool mReadOnly = false;
};

inline void TLamp::SetLibrary(TExampleDocument* Value) {
    SetRecorded(mLibrary, Value, "Library");
}
