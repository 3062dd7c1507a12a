#pragma once
// Example model classes: how a model class is declared (see ZDMObject.h), and
// the fixtures of the model tests.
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
    void SetColour(const QString& Value) {
        if (Value == mColour) return;
        Updating("Colour");
        mColour = Value;
        Updated();
    }
    int GetOpacity() const { return mOpacity; }
    void SetOpacity(int Value) {
        if (Value == mOpacity) return;
        Updating("Opacity");
        mOpacity = Value;
        Updated();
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

// A sub-component with one property of every kind undo distinguishes.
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
    Q_PROPERTY(TExampleDocument* Library READ GetLibrary WRITE SetLibrary)

public:
    enum TMode : uint8_t { Mode_Off, Mode_On, Mode_Dim };
    Q_ENUM(TMode)

    explicit TLamp(TZDMObject* Owner = nullptr) : TZDMObject(Owner), mShade(new TShade(this)) {}
    ~TLamp() override { delete mShade; }

    static QString ClassFunctionName(uint32_t FunctionID) {
        return FunctionID == 1 ? QStringLiteral("Toggle") : QString();
    }

#define TAVEX_EXAMPLE_SETTER(Type, Name, Field)                                                              \
    void Set##Name(const Type& Value) {                                                                      \
        if (Value == Field) return;                                                                          \
        Updating(#Name);                                                                                     \
        Field = Value;                                                                                       \
        Updated();                                                                                           \
    }
    int GetLevel() const {
        return mLevel;
    }
    TAVEX_EXAMPLE_SETTER(int, Level, mLevel)
    TMode GetMode() const {
        return mMode;
    }
    TAVEX_EXAMPLE_SETTER(TMode, Mode, mMode)
    QString GetLabel() const {
        return mLabel;
    }
    TAVEX_EXAMPLE_SETTER(QString, Label, mLabel)
    QByteArray GetCode() const {
        return mCode;
    }
    TAVEX_EXAMPLE_SETTER(QByteArray, Code, mCode)
    double GetRatio() const {
        return mRatio;
    }
    TAVEX_EXAMPLE_SETTER(double, Ratio, mRatio)
    QStringList GetTags() const {
        return mTags;
    }
    TAVEX_EXAMPLE_SETTER(QStringList, Tags, mTags)
#undef TAVEX_EXAMPLE_SETTER

    TShade* GetShade() const {
        return mShade;
    }
    // The shade is owned: the setter copies the given one.
    void SetShade(TShade* Value) {
        if (Value && Value->GetColour() == mShade->GetColour() && Value->GetOpacity() == mShade->GetOpacity())
            return;
        Updating("Shade"); // one entry restores the whole shade
        DisableUndo();
        if (Value) {
            mShade->Assign(Value);
        } else {
            mShade->SetColour({});
            mShade->SetOpacity(100);
        }
        EnableUndo(false);
        Updated();
    }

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
    TExampleDocument* mLibrary = nullptr;
};

// A top-level document: no owner, holds lamps (owned) and favourites (referred).
class TExampleDocument : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{9E3B7C1A-2D4F-4A6B-8C0D-1E2F3A4B5C6D}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TExampleDocument)

public:
    explicit TExampleDocument(TZDMObject* Owner = nullptr)
        : TZDMObject(Owner), mLamps(true, this), mFavourites(false, this) {
        mLamps.SetUpdateOwner(true);
    }

    TZDMObjectList& Lamps() { return mLamps; }
    TZDMObjectList& Favourites() { return mFavourites; }
    TLamp* AddLamp(const QString& name = {}) {
        auto* lamp = new TLamp(this);
        if (!name.isEmpty()) {
            DisableUndo();
            lamp->SetName(name);
            EnableUndo(false);
        }
        mLamps.Add(lamp);
        return lamp;
    }
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override {
        return qobject_cast<const TLamp*>(Child) ? const_cast<TZDMObjectList*>(&mLamps) : nullptr;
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
    bool mReadOnly = false;
};

inline void TLamp::SetLibrary(TExampleDocument* Value) {
    if (Value == mLibrary) return;
    Updating("Library");
    mLibrary = Value;
    Updated();
}
