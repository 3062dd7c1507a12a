// Model object base: setter rule, nesting, propagation, GUIDs, copying,
// delete/move refusals and the class registry.
#include "tests/model/ExampleModelClass.h"
#include "tests/model/ModelTestSupport.h"

#include <QSet>
#include <QSignalSpy>
#include <memory>
#include <thread>

using ModelObject = UndoOnTest;

// Checks that a setter normalises its input before comparing, so only a value that still differs
// after trimming is recorded on the undo stack, reported to the document and marks the lamp
// modified.
TEST_F(ModelObject, SetterRecordsAndReportsOnlyRealChanges) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    // Clearing the report counter and the undo stack discards whatever AddLamp itself caused, so
    // the counts below start from zero.
    doc.mReports = 0;
    Undo->Empty();

    lamp->SetName(QStringLiteral("  Hall  "));
    EXPECT_EQ(lamp->GetName(), QStringLiteral("Hall"));
    EXPECT_EQ(Undo->Count(), 1);
    EXPECT_EQ(doc.mReports, 1);
    EXPECT_EQ(doc.mLastSource, lamp);
    EXPECT_TRUE(lamp->GetModified());

    // "Hall " trims to "Hall", which equals the stored name, so the undo count stays at 1.
    lamp->SetName(QStringLiteral("Hall "));
    EXPECT_EQ(Undo->Count(), 1) << "equal trimmed value records nothing";
    EXPECT_EQ(doc.mReports, 1) << "and reports nothing";
    // The test expects 0 to equal the new lamp's current level, so this call also records nothing.
    lamp->SetLevel(0);
    EXPECT_EQ(Undo->Count(), 1);
}

// Lamp and document brackets are nested, so changes made inside them are folded into reports at
// the brackets' ends instead of one report per SetLevel.
TEST_F(ModelObject, UpdateBracketsReportOnceAtOutermostEnd) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    doc.mReports = 0;

    doc.BeginUpdate();
    lamp->BeginUpdate();
    lamp->SetLevel(1);
    lamp->SetLevel(2);
    lamp->EndUpdate();
    EXPECT_EQ(doc.mReports, 1) << "the document's own Updated runs, but reports nowhere";
    doc.EndUpdate();
    // Only closing the document's bracket raises the count from 1 to 2, so the two SetLevel calls
    // inside made no report of their own.
    EXPECT_EQ(doc.mReports, 2);

    // EndUpdate(false) reports nothing; EndUpdate without BeginUpdate stays at 0 and reports.
    lamp->BeginUpdate();
    lamp->SetLevel(3);
    lamp->EndUpdate(false);
    EXPECT_EQ(doc.mReports, 2);
    lamp->EndUpdate();
    EXPECT_EQ(lamp->UpdateCount(), 0);
    EXPECT_EQ(doc.mReports, 3);
}

// A lamp built with the document as owner gets an update callback bound, while one built without
// an owner gets none.
TEST_F(ModelObject, OwnerBindingAndOrphans) {
    TExampleDocument doc;
    TLamp owned(&doc);
    TLamp orphan;
    EXPECT_TRUE(bool(owned.OnUpdate()));
    EXPECT_FALSE(bool(orphan.OnUpdate()));
    orphan.SetLevel(5); // reports to nobody, records nothing (sub-component without owner)
    // With no owner there is no undo recording, yet the object's own modified flag is still set.
    EXPECT_EQ(Undo->Count(), 0);
    EXPECT_TRUE(orphan.GetModified());
}

TEST_F(ModelObject, GUIDTextRevisionAndAmend) {
    TLamp a, b;
    EXPECT_EQ(a.GetGUIDString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    a.SetGUIDString(QStringLiteral("{0c6a1e2b-7f1d-4c55-9a51-3e2b7a9c0d11}"));
    // Parsing accepts lower-case hex digits, and formatting always gives upper case inside braces.
    EXPECT_EQ(a.GetGUIDString(), QStringLiteral("{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}"));

    // Each malformed text must throw and leave the earlier GUID unchanged. The cases are an empty
    // string, missing braces, one digit short, non-hex digits, a missing closing brace, a leading
    // space, a wrong separator, a misplaced hyphen, a high byte and an extra closing brace.
    for (const char* bad :
         {"", "0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11", "{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D1}",
          "{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0DXX}", "{00000000-0000-0000-0000-000000000000",
          " {0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}", "{0G6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}",
          "{0C6A1E2B-7F1D-4C55-9A51+3E2B7A9C0D11}", "{0C6A1E2B7-F1D-4C55-9A51-3E2B7A9C0D11}",
          "{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D1\xC4}", "{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}}"}) {
        // fromLatin1 maps each byte to one character, so the QString path sees the same length as
        // the byte path, including for the \xC4 case.
        EXPECT_THROW(a.SetGUIDString(QString::fromLatin1(bad)), EConvertError) << bad;
        EXPECT_EQ(a.GetGUIDString(), QStringLiteral("{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}"));
        // The same from the UTF-8 text of a file.
        EXPECT_THROW(StringToGUID(bad), EConvertError) << bad;
        EXPECT_FALSE(IsGUIDText(bad)) << bad;
    }
    // A bad character in any one digit's place, in either form of the text.
    const QByteArray good = "{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}";
    // Positions 1 to size-2 cover every character between the braces, and hyphens are skipped, so
    // only hex-digit places are replaced.
    for (int at = 1; at < good.size() - 1; ++at) {
        if (good[at] == '-') continue;
        // Each character lies just outside a valid range ('/' before '0', ':' after '9', '@'
        // before 'A', '`' before 'a', 'g' after 'f'), and one is a byte with the high bit set.
        for (const char c : {'g', '/', ':', '@', '`', '\x80'}) {
            QByteArray bad = good;
            bad[at] = c;
            EXPECT_FALSE(IsGUIDText(bad.constData())) << bad.constData();
            EXPECT_FALSE(IsGUIDText(QString::fromLatin1(bad))) << bad.constData();
        }
    }
    EXPECT_EQ(StringToGUID("{0c6a1e2b-7f1d-4c55-9a51-3e2b7a9c0d11}"), a.GetGUID());
    EXPECT_TRUE(IsGUIDText("{0c6a1e2b-7f1d-4c55-9a51-3e2b7a9c0d11}"));
    // A single trailing newline is tolerated by both the check and the conversion.
    EXPECT_TRUE(IsGUIDText("{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}\n"));
    EXPECT_EQ(StringToGUID("{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}\n"), a.GetGUID());

    a.AssignNewGUID();
    // Outside an update bracket, NewRevision replaces the revision value.
    a.NewRevision();
    EXPECT_GT(a.Revision(), 40000.0);
    a.BeginUpdate();
    a.SetRevision(0);
    a.NewRevision();
    EXPECT_EQ(a.Revision(), 0.0) << "nothing inside an update bracket";
    a.EndUpdate();
    // Neither call here is expected to change the revision of 0 set inside the bracket.
    a.NewRevision();
    a.SetGUID(QUuid::createUuid());
    EXPECT_EQ(a.Revision(), 0.0);

    a.SetLevel(7);
    b.SetGUID(QUuid::createUuid());
    // Amend copies from the source only when both GUIDs are equal and real. The three cases are
    // different GUIDs, both NoGUID and equal GUIDs, and only the last copies level 7.
    b.Amend(&a);
    EXPECT_EQ(b.GetLevel(), 0) << "different GUID";
    TLamp c, d;
    d.SetLevel(9);
    c.Amend(&d);
    EXPECT_EQ(c.GetLevel(), 0) << "both NoGUID";
    b.SetGUID(a.GetGUID());
    b.Amend(&a);
    EXPECT_EQ(b.GetLevel(), 7);
}

// A constructor's GUID is fresh at once, except inside a deferral scope of
// its thread: there it stays none until the load sets one, and the scope's
// end gives one to each object still without.
TEST_F(ModelObject, DeferredGUIDsAreSetOrFreshWhenTheScopeEnds) {
    const QUuid read = StringToGUID("{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}");
    TLamp made;
    made.AssignInitialGUID();
    EXPECT_FALSE(made.GetGUID().isNull()) << "outside a scope: at once";

    // These lamps are declared outside the scope so that they outlive it and can be checked after
    // its end.
    TLamp withoutGUID, loaded, readAsNone, innerScope;
    {
        TDeferredGUIDs scope;
        for (TLamp* lamp : {&withoutGUID, &loaded, &readAsNone})
            lamp->AssignInitialGUID();
        EXPECT_TRUE(withoutGUID.GetGUID().isNull());
        // loaded gets a GUID inside the scope that must be kept, while readAsNone is set back to
        // NoGUID explicitly and must still receive a fresh one.
        loaded.SetGUID(read);
        readAsNone.SetGUID(NoGUID);
        {
            // Freed while the scope is open: the scope's end must not touch it.
            auto freed = std::make_unique<TLamp>();
            freed->AssignInitialGUID();
        }
        {
            TDeferredGUIDs inner;
            innerScope.AssignInitialGUID();
        }
        EXPECT_TRUE(innerScope.GetGUID().isNull()) << "an inner scope leaves its objects to the outer one";
        // Another thread's objects are not deferred.
        QUuid elsewhere;
        // The lambda writes elsewhere by reference, and join makes that write finish before the
        // check below.
        std::thread([&] {
            TLamp other;
            other.AssignInitialGUID();
            elsewhere = other.GetGUID();
        }).join();
        EXPECT_FALSE(elsewhere.isNull());
    }
    EXPECT_EQ(loaded.GetGUID(), read);
    const QList<QUuid> fresh = {withoutGUID.GetGUID(), readAsNone.GetGUID(), innerScope.GetGUID(),
                                made.GetGUID()};
    for (const QUuid& guid : fresh)
        EXPECT_FALSE(guid.isNull());
    // Putting the four GUIDs into a set checks that they are pairwise distinct, including made's,
    // which was assigned outside any scope.
    EXPECT_EQ(QSet<QUuid>(fresh.begin(), fresh.end()).size(), fresh.size());
}

TEST_F(ModelObject, CloneCopiesWholeObjectWithoutOwner) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp(QStringLiteral("Desk"));
    lamp->SetLevel(4);
    lamp->SetTags({QStringLiteral("a")});
    lamp->GetShade()->SetColour(QStringLiteral("red"));
    // GetClone(nullptr) yields an ownerless copy held by the unique_ptr, and its shade is a
    // separate object with the copied colour.
    std::unique_ptr<TZDMObject> clone(lamp->GetClone(nullptr));
    auto* c = qobject_cast<TLamp*>(clone.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Owner(), nullptr);
    EXPECT_EQ(c->GetName(), QStringLiteral("Desk"));
    EXPECT_EQ(c->GetLevel(), 4);
    EXPECT_EQ(c->GetShade()->GetColour(), QStringLiteral("red"));
    EXPECT_NE(c->GetShade(), lamp->GetShade());

    QObject plain;
    // Assign and AssignTo both throw EConvertError when the other side is a plain QObject rather
    // than a model object.
    EXPECT_THROW(c->Assign(&plain), EConvertError);
    EXPECT_THROW(c->AssignTo(&plain), EConvertError);
}

TEST_F(ModelObject, DeleteAndMoveThroughOwnerAndReadOnlyRefusals) {
    TExampleDocument doc;
    TLamp* a = doc.AddLamp(QStringLiteral("A"));
    TLamp* b = doc.AddLamp(QStringLiteral("B"));
    doc.AddLamp(QStringLiteral("C"));
    EXPECT_EQ(b->GetIndex(), 1);
    // Sibling queries count every lamp in the owner's list, including a itself, so index 3 with
    // three lamps is past the end and throws EListError.
    EXPECT_EQ(a->GetSiblingCount(a), 3);
    EXPECT_EQ(a->GetSibling(a, 2)->GetName(), QStringLiteral("C"));
    EXPECT_THROW(a->GetSibling(a, 3), EListError);

    // Moving B to index 0 puts it first in the owner's list.
    b->Move(0);
    EXPECT_EQ(doc.Lamps().Get(0), b);
    b->Move(9); // out of range: nothing moves, still reported
    EXPECT_EQ(b->GetIndex(), 0);

    // While read-only, Delete and a Move to a different index throw EUserError, and its message is
    // built from the lamp's name.
    doc.SetReadOnly(true);
    try {
        a->Delete();
        FAIL();
    } catch (const EUserError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A cannot be deleted."));
    }
    try {
        a->Move(0);
        FAIL();
    } catch (const EUserError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A cannot be moved."));
    }
    a->Move(a->GetIndex()); // same index: no refusal
    doc.SetReadOnly(false);
    // Once writable again, the deletion goes through the owner and leaves two lamps.
    a->Delete();
    EXPECT_EQ(doc.Lamps().Count(), 2);

    TLamp orphan;
    orphan.Delete(); // no owner: nothing to do
    orphan.Move(3);
}

TEST(ModelClasses, DescriptorAndRegistry) {
    // Clearing the global registry makes the lookups below start from empty, and an empty registry
    // answers nullptr rather than an empty list.
    ResetZDMClassRegistryForTests();
    EXPECT_EQ(GetRegisteredZDMClasses(), nullptr);
    EXPECT_EQ(GetZDMObjectClass(TLamp::StaticClass()->GetClassGUID()), nullptr);

    TZDMObjectClass lamp = TLamp::StaticClass();
    EXPECT_EQ(lamp->GetClassName(), QStringLiteral("TLamp"));
    EXPECT_EQ(GUIDToString(lamp->GetClassGUID()), QStringLiteral("{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}"));
    EXPECT_TRUE(lamp->IsSubComponent());
    EXPECT_FALSE(TExampleDocument::StaticClass()->IsSubComponent());
    EXPECT_EQ(lamp->GetFunctionName(1), QStringLiteral("Toggle"));
    EXPECT_EQ(TShade::StaticClass()->GetFunctionName(1), QString());
    // The base class has NoGUID as its class GUID.
    EXPECT_EQ(TZDMObject::StaticClass()->GetClassGUID(), NoGUID);
    EXPECT_TRUE(lamp->InheritsFrom(TZDMObject::StaticClass()));
    EXPECT_FALSE(TZDMObject::StaticClass()->InheritsFrom(lamp));

    TExampleDocument doc;
    std::unique_ptr<TZDMObject> made(lamp->Create(&doc));
    EXPECT_EQ(made->Owner(), &doc);
    EXPECT_EQ(made->GetClass(), lamp);
    EXPECT_EQ(made->GetClassName(), QStringLiteral("TLamp"));

    // Registration order wins for duplicate GUIDs; lookups by GUID and text.
    RegisterZDMObjectClass<TShade>();
    RegisterZDMObjectClass<TLamp>();
    RegisterZDMObjectClass(TLamp::StaticClass());
    RegisterZDMObjectClasses({TExampleDocument::StaticClass(), nullptr});
    ASSERT_TRUE(GetRegisteredZDMClasses());
    EXPECT_EQ(GetRegisteredZDMClasses()->size(), 4);
    EXPECT_EQ(GetZDMObjectClass(QStringLiteral("{9e3b7c1a-2d4f-4a6b-8c0d-1e2f3a4b5c6d}")),
              TExampleDocument::StaticClass());
    EXPECT_EQ(GetZDMObjectClass(lamp->GetClassGUID()), lamp);
    EXPECT_EQ(GetZDMObjectClass(QUuid::createUuid()), nullptr);
    // A class name is not GUID text, so the string lookup throws EConvertError instead of
    // returning nullptr.
    EXPECT_THROW(GetZDMObjectClass(QStringLiteral("TLamp")), EConvertError);
    // Resetting again keeps these registrations out of later tests.
    ResetZDMClassRegistryForTests();
}

// A descriptor for a class with a pure virtual method throws EAbstractError from Create instead of
// constructing an object.
TEST(ModelClasses, AbstractClassesRefuseConstruction) {
    class TAbstractThing : public TZDMObject {
    public:
        using TZDMObject::TZDMObject;
        virtual void Pure() = 0;
    };
    TZDMClassOf<TAbstractThing> descriptor;
    EXPECT_THROW(descriptor.Create(nullptr), EAbstractError);
}
