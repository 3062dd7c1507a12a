// Undo and redo: every entry kind, groups, the 50-group limit, the disable
// counter, lists with empty slots, and no entry ever touching a freed object.
#include "model/CommandObjects.h"
#include "model/KeypadDevice.h"
#include "model/XMLHelpers.h"
#include "model/RS232Commands.h"
#include "tests/model/ExampleModelClass.h"
#include "tests/model/ModelTestSupport.h"

#include <QThread>
#include <condition_variable>
#include <mutex>
#include <thread>

using UndoRedo = UndoOnTest;

namespace {
void Idle() {
    MaintainUndo();
}
} // namespace

TEST_F(UndoRedo, EachPropertyKindRecordsItsEntryAndReverts) {
    TExampleDocument doc, other;
    TLamp* lamp = doc.AddLamp();
    lamp->SetTags({QStringLiteral("x")});
    lamp->SetLibrary(&other);
    Undo->Empty();

    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> restored;
        std::function<bool(TChangeProtocolEntry*)> kind;
    };
    const std::vector<Case> cases = {
        {"ordinal", [&] { lamp->SetLevel(3); }, [&] { return lamp->GetLevel() == 0; },
         [](auto e) { return dynamic_cast<TChangedOrdProperty*>(e) != nullptr; }},
        {"enumeration", [&] { lamp->SetMode(TLamp::Mode_Dim); },
         [&] { return lamp->GetMode() == TLamp::Mode_Off; },
         [](auto e) { return dynamic_cast<TChangedOrdProperty*>(e) != nullptr; }},
        {"text", [&] { lamp->SetLabel(QStringLiteral("é")); }, [&] { return lamp->GetLabel().isEmpty(); },
         [](auto e) { return dynamic_cast<TChangedUnicodeStringProperty*>(e) != nullptr; }},
        {"bytes", [&] { lamp->SetCode("\x01\x02"); }, [&] { return lamp->GetCode().isEmpty(); },
         [](auto e) { return dynamic_cast<TChangedAnsiStringProperty*>(e) != nullptr; }},
        {"float", [&] { lamp->SetRatio(0.25); }, [&] { return lamp->GetRatio() == 0; },
         [](auto e) { return dynamic_cast<TChangedVariantProperty*>(e) != nullptr; }},
        {"array",
         [&] {
             lamp->SetTags({QStringLiteral("y"), QStringLiteral("z")});
         },
         [&] { return lamp->GetTags() == QStringList{QStringLiteral("x")}; },
         [](auto e) { return dynamic_cast<TChangedDynamicArrayProperty*>(e) != nullptr; }},
        {"reference", [&] { lamp->SetLibrary(&doc); }, [&] { return lamp->GetLibrary() == &other; },
         [](auto e) { return dynamic_cast<TChangedObjectReferenceProperty*>(e) != nullptr; }},
        {"name", [&] { lamp->SetName(QStringLiteral("N")); }, [&] { return lamp->GetName().isEmpty(); },
         [](auto e) { return dynamic_cast<TChangedUnicodeStringProperty*>(e) != nullptr; }},
        {"guid", [&] { lamp->AssignNewGUID(); }, [&] { return lamp->GetGUID() == NoGUID; },
         [](auto e) { return dynamic_cast<TChangedIdentity*>(e) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_EQ(Undo->Count(), 1);
        EXPECT_TRUE(c.kind(Undo->LastChange()));
        Idle();
        Undo->Revert();
        EXPECT_TRUE(c.restored());
        EXPECT_EQ(Undo->Count(), 0);
        EXPECT_EQ(Redo->Count(), 1) << "the reverse change lands in Redo";
        Idle();
        Redo->Revert();
        EXPECT_FALSE(c.restored()) << "redo applies the change again";
        Undo->Empty();
        Redo->Empty();
    }
}

TEST_F(UndoRedo, EmptyArrayIsKeptAsNullAndRestoredEmpty) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    lamp->SetTags({QStringLiteral("a")});
    auto* e = dynamic_cast<TChangedDynamicArrayProperty*>(Undo->LastChange());
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->PrevValue().isNull());
    Undo->Revert();
    EXPECT_TRUE(lamp->GetTags().isEmpty());
}

TEST_F(UndoRedo, SubObjectSnapshotRestoresWholeSubObject) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    Undo->Empty();
    DisableUndo();
    lamp->GetShade()->SetColour(QStringLiteral("blue"));
    lamp->GetShade()->SetOpacity(40);
    EnableUndo(false);

    TShade replacement;
    replacement.SetColour(QStringLiteral("green"));
    replacement.SetOpacity(80);
    lamp->SetShade(&replacement);
    ASSERT_EQ(Undo->Count(), 1);
    auto* e = dynamic_cast<TChangedSubObjectProperty*>(Undo->LastChange());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Snapshot().ModelClass, TShade::StaticClass());
    EXPECT_EQ(lamp->GetShade()->GetColour(), QStringLiteral("green"));

    Undo->Revert();
    EXPECT_EQ(lamp->GetShade()->GetColour(), QStringLiteral("blue"));
    EXPECT_EQ(lamp->GetShade()->GetOpacity(), 40);
    Idle();
    Redo->Revert();
    EXPECT_EQ(lamp->GetShade()->GetColour(), QStringLiteral("green"));
    EXPECT_EQ(lamp->GetShade()->GetOpacity(), 80);
}

TEST_F(UndoRedo, UnpublishedPropertyIsReportedAndNotRecorded) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    Undo->Empty();
    QStringList hooked;
    SetUnrecordedPropertyHook([&](const QString& line) { hooked << line; }); // the fixture's fails the test
    lamp->Updating("NoSuchProperty");
    EXPECT_EQ(Undo->Count(), 0);
    EXPECT_TRUE(mDebug.contains(QStringLiteral("Unpublished property NoSuchProperty")));
    EXPECT_EQ(hooked, QStringList{QStringLiteral("Unpublished property NoSuchProperty")});
    EXPECT_TRUE(lamp->GetModified());
    // ToOwner: the owner records instead, under its own property.
    lamp->Updating("NameRaw", true);
    ASSERT_EQ(Undo->Count(), 1);
    EXPECT_EQ(static_cast<TChangedProperty*>(Undo->LastChange())->AffectedObject(), &doc);
}

TEST_F(UndoRedo, GroupsRedoLifetimeAndNewChanges) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp(QStringLiteral("Old"));
    Undo->Empty();

    lamp->SetName(QStringLiteral("New"));
    lamp->SetLevel(1);
    Idle();
    lamp->SetLevel(2);
    Idle();
    EXPECT_EQ(Undo->NumSavePoints(), 2);

    Undo->Revert(); // the newest group only
    EXPECT_EQ(lamp->GetLevel(), 1);
    EXPECT_EQ(lamp->GetName(), QStringLiteral("New"));
    Undo->Revert();
    EXPECT_EQ(lamp->GetLevel(), 0);
    EXPECT_EQ(lamp->GetName(), QStringLiteral("Old"));
    EXPECT_EQ(Redo->Count(), 3);
    Idle(); // closes the redo group: everything reverted since the last idle
    Redo->Revert();
    EXPECT_EQ(lamp->GetLevel(), 2);
    EXPECT_EQ(lamp->GetName(), QStringLiteral("New"));
    EXPECT_FALSE(Redo->CanRevert());

    Undo->Revert();
    Idle();
    EXPECT_TRUE(Redo->CanRevert());
    Redo->Revert(); // a change made by a redo keeps the redo history
    Undo->Revert();
    Idle();
    EXPECT_TRUE(Redo->CanRevert());
    lamp->SetLevel(9); // a new change ends it
    EXPECT_FALSE(Redo->CanRevert());
}

TEST_F(UndoRedo, FiftyGroupLimitTrimsOneGroupPerIdle) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    Undo->Empty();
    for (int i = 1; i <= 51; ++i) {
        lamp->SetLevel(i);
        if (i == 1) lamp->SetRatio(1); // the oldest group has two entries
        Idle();
    }
    EXPECT_EQ(Undo->NumSavePoints(), 50);
    EXPECT_EQ(Undo->Count(), 50);
    auto* oldest = dynamic_cast<TChangedOrdProperty*>(Undo->FirstChange());
    ASSERT_TRUE(oldest);
    EXPECT_EQ(oldest->PrevValue().toInt(), 1);
}

TEST_F(UndoRedo, SavePointsDisabledJoinChangesIntoOneGroup) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    Undo->Empty();
    DisableSavePoints();
    lamp->SetLevel(1);
    Idle();
    lamp->SetLevel(2);
    Idle();
    EXPECT_EQ(Undo->NumSavePoints(), 0);
    EnableSavePoints();
    EnableSavePoints(); // never below 0
    EXPECT_TRUE(SavePointsEnabled());
    Idle();
    Undo->Revert();
    EXPECT_EQ(lamp->GetLevel(), 0);
}

TEST_F(UndoRedo, DisableCounterClampsAndClears) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    lamp->SetLevel(1);
    EnableUndo(true); // already on: stays at 0, empties
    EXPECT_EQ(UndoDisableCount(), 0);
    EXPECT_FALSE(Undo->CanRevert());

    lamp->SetLevel(2);
    DisableUndo();
    DisableUndo();
    lamp->SetLevel(3);
    EXPECT_EQ(Undo->Count(), 1) << "nothing recorded while off";
    EnableUndo(true);
    EXPECT_EQ(UndoDisableCount(), 1);
    EXPECT_EQ(Undo->Count(), 1) << "still off: nothing emptied";
    EnableUndo(true);
    EXPECT_EQ(UndoDisableCount(), 0);
    EXPECT_EQ(Undo->Count(), 0);
}

TEST_F(UndoRedo, ListInsertRemoveMoveAndPut) {
    TExampleDocument doc;
    TLamp* a = doc.AddLamp(QStringLiteral("A"));
    TLamp* b = doc.AddLamp(QStringLiteral("B"));
    TLamp* c = doc.AddLamp(QStringLiteral("C"));
    Undo->Empty();
    Idle();

    // Delete keeps the very object alive in the entry; undo puts it back.
    int destroyCalls = 0;
    b->SetOnDestroy([&](TZDMObject*) { ++destroyCalls; });
    b->Delete();
    EXPECT_EQ(destroyCalls, 1);
    EXPECT_EQ(doc.Lamps().Count(), 2);
    EXPECT_TRUE(b->Removed());
    auto* del = dynamic_cast<TDeletedListItem*>(Undo->LastChange());
    ASSERT_TRUE(del);
    EXPECT_TRUE(del->OwnsObject());
    Idle();
    Undo->Revert();
    ASSERT_EQ(doc.Lamps().Count(), 3);
    EXPECT_EQ(doc.Lamps().Get(1), b);
    b->SetOnDestroy({});

    // Move and its undo.
    c->Move(0);
    EXPECT_TRUE(dynamic_cast<TMovedListItem*>(Undo->LastChange()));
    Idle();
    Undo->Revert();
    EXPECT_EQ(doc.Lamps().IndexOf(c), 2);

    // Insert and its undo (which deletes: the entry in Redo keeps the object).
    auto* d = new TLamp(&doc);
    doc.Lamps().Insert(1, d);
    EXPECT_TRUE(dynamic_cast<TAddedListItem*>(Undo->LastChange()));
    EXPECT_TRUE(d->Added());
    Idle();
    Undo->Revert();
    EXPECT_EQ(doc.Lamps().IndexOf(d), -1);
    Idle();
    Redo->Revert();
    EXPECT_EQ(doc.Lamps().IndexOf(d), 1);

    // Put with the same item does nothing; another item: delete + add entries.
    Undo->Empty();
    doc.Lamps().Put(0, a);
    EXPECT_EQ(Undo->Count(), 0);
    auto* e = new TLamp(&doc);
    doc.Lamps().Put(0, e);
    ASSERT_EQ(Undo->Count(), 2);
    EXPECT_TRUE(dynamic_cast<TDeletedListItem*>(Undo->GetChange(0)));
    EXPECT_TRUE(dynamic_cast<TAddedListItem*>(Undo->GetChange(1)));
    Undo->Revert();
    EXPECT_EQ(doc.Lamps().Get(0), a);
}

TEST_F(UndoRedo, OwningListWithUndoOffFreesAtOnceAndOwnerlessListsNeverRecord) {
    TExampleDocument doc;
    TLamp* a = doc.AddLamp();
    Undo->Empty();
    QPointer<TLamp> watch(a);
    DisableUndo();
    a->Delete();
    EnableUndo(false);
    EXPECT_TRUE(watch.isNull());

    TZDMObjectList free(true, nullptr);
    free.Add(new TLamp(&doc));
    free.Delete(0);
    EXPECT_EQ(Undo->Count(), 0);
}

TEST_F(UndoRedo, EmptyingTheProtocolFreesKeptObjects) {
    TExampleDocument doc;
    TLamp* a = doc.AddLamp();
    QPointer<TLamp> watch(a);
    a->Delete();
    EXPECT_FALSE(watch.isNull());
    Undo->Empty();
    EXPECT_TRUE(watch.isNull());
}

// Destroying an object that entries refer to, then undoing: the entries are
// gone or do nothing (run under the sanitizers).
TEST_F(UndoRedo, FreedObjectsAreNeverTouched) {
    auto doc = std::make_unique<TExampleDocument>();
    TLamp* lamp = doc->AddLamp();
    lamp->SetLevel(5); // affected object: the lamp
    Idle();
    doc->Lamps().Move(0, 0);
    doc->AddLamp(); // affected: the list
    Idle();
    doc.reset();
    EXPECT_EQ(Undo->Count(), 0) << "every entry of the document and its lamps is dropped";
    Undo->Revert();

    // A referenced object freed while an entry still refers to it.
    TExampleDocument holder;
    TLamp* l = holder.AddLamp();
    auto* library = new TExampleDocument;
    l->SetLibrary(library);
    Idle();
    l->SetLibrary(nullptr);
    Idle();
    delete library;
    Undo->Revert(); // neutralised: nothing is written
    EXPECT_EQ(l->GetLibrary(), nullptr);
    Undo->Revert(); // the entry that set the reference from none still works
    EXPECT_EQ(l->GetLibrary(), nullptr);

    // A non-owning list's deleted item freed elsewhere.
    auto* fav = new TLamp(&holder);
    holder.Favourites().Add(fav);
    Idle();
    holder.Favourites().Remove(fav);
    Idle();
    delete fav;
    Undo->Revert();
    EXPECT_EQ(holder.Favourites().Count(), 0);
    Undo->Revert(); // the add entry names a slot that no longer exists: nothing happens
    EXPECT_EQ(holder.Favourites().Count(), 0);
    EXPECT_FALSE(Undo->CanRevert() && Undo->LastChange()->AffectedKey() == &holder.Favourites());
}

namespace {
// An entry whose revert frees its own affected object.
class TFreeingEntry : public TChangeProtocolEntry {
public:
    explicit TFreeingEntry(TLamp* lamp) : TChangeProtocolEntry(lamp), mLamp(lamp) {
        lamp->MarkUndoReferenced();
    }
    void Revert() override { delete mLamp; }

private:
    TLamp* mLamp;
};
} // namespace

TEST_F(UndoRedo, ObjectFreedDuringItsOwnRevertIsFreedOnce) {
    TExampleDocument doc;
    TLamp* keep = doc.AddLamp();
    Undo->Empty();
    keep->SetLevel(1);
    Idle();
    auto* doomed = new TLamp(&doc);
    RecordChange(new TFreeingEntry(doomed));
    EXPECT_EQ(Undo->Count(), 2);
    Undo->Revert();
    EXPECT_EQ(Undo->Count(), 1);
    Undo->Revert();
    EXPECT_EQ(keep->GetLevel(), 0);
}

TEST_F(UndoRedo, WorkerThreadObjectsNeverTouchTheProtocols) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    Undo->Empty();
    lamp->SetLevel(1);
    ASSERT_EQ(Undo->Count(), 1);
    // Undo is on, yet objects made and freed on another thread record nothing.
    std::thread worker([] {
        for (int i = 0; i < 200; ++i) {
            TExampleDocument d;
            TLamp* l = d.AddLamp();
            l->SetLevel(i);
            l->SetName(QStringLiteral("x"));
            l->Delete();
        }
    });
    for (int i = 0; i < 200; ++i)
        lamp->SetLevel(i + 2);
    worker.join();
    EXPECT_EQ(Undo->Count(), 201);
}

// --- Recording only inside documents, per-thread switch ----------------------

TEST_F(UndoRedo, TreesOutsideADocumentRecordNothing) {
    // A lamp without owner (a clone, one under construction) and what it
    // owns: nothing records, and Redo stays.
    TExampleDocument doc;
    TLamp* kept = doc.AddLamp();
    Undo->Empty();
    kept->SetLevel(1);
    Undo->Revert();
    ASSERT_EQ(Redo->Count(), 1);

    TLamp loose;
    loose.SetLevel(4);
    loose.GetShade()->SetColour(QStringLiteral("red")); // owned by an ownerless lamp
    TZDMObjectList list(true, &loose);
    list.Add(new TShade(&loose));
    list.Delete(0);
    std::unique_ptr<TZDMObject> clone(kept->GetClone(nullptr));
    static_cast<TLamp*>(clone.get())->GetShade()->SetOpacity(3);
    EXPECT_EQ(Undo->Count(), 0);
    EXPECT_EQ(Redo->Count(), 1) << "no change inside a document was made";

    // The document records, down to its lamps' shades.
    kept->GetShade()->SetColour(QStringLiteral("blue"));
    EXPECT_EQ(Undo->Count(), 1);
    EXPECT_TRUE(kept->IsInDocument());
    EXPECT_FALSE(loose.GetShade()->IsInDocument());
}

TEST_F(UndoRedo, AnotherThreadsSwitchLeavesThisThreadRecording) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    Undo->Empty();
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    std::thread loader([&] {
        EXPECT_EQ(UndoDisableCount(), 1) << "every thread starts with undo off";
        DisableUndo(); // a loader bracket
        {
            std::unique_lock lock(m);
            stage = 1;
        }
        cv.notify_all();
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return stage == 2; });
        EnableUndo(true); // back to 1 here: empties nothing
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return stage == 1; });
    }
    EXPECT_EQ(UndoDisableCount(), 0);
    lamp->SetLevel(7);
    EXPECT_EQ(Undo->Count(), 1) << "the loader's bracket does not switch this thread off";
    {
        std::unique_lock lock(m);
        stage = 2;
    }
    cv.notify_all();
    loader.join();
    EXPECT_EQ(Undo->Count(), 1);
}

// --- Complete snapshots -----------------------------------------------------

TEST_F(UndoRedo, SubObjectUndoRestoresTheCompleteStateAnEmptyNameIncluded) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    {
        TUndoSuspension suspension;
        lamp->GetShade()->SetColour(QStringLiteral("blue"));
    }
    Undo->Empty();
    TShade named;
    named.SetName(QStringLiteral("Evening"));
    named.SetColour(QStringLiteral("amber"));
    lamp->SetShade(&named);
    ASSERT_EQ(lamp->GetShade()->GetName(), QStringLiteral("Evening"));
    TShade* shade = lamp->GetShade();
    Idle();
    Undo->Revert();
    EXPECT_EQ(lamp->GetShade(), shade) << "the owned sub-object keeps its identity";
    EXPECT_EQ(shade->GetName(), QString()) << "the empty name comes back";
    EXPECT_EQ(shade->GetColour(), QStringLiteral("blue"));
    Idle();
    Redo->Revert();
    EXPECT_EQ(shade->GetName(), QStringLiteral("Evening"));
    EXPECT_EQ(shade->GetColour(), QStringLiteral("amber"));

    // An equal state changes nothing; null sets a new shade's state.
    Undo->Empty();
    lamp->SetShade(&named);
    EXPECT_EQ(Undo->Count(), 0);
    lamp->SetShade(nullptr);
    EXPECT_EQ(shade->GetColour(), QString());
    EXPECT_EQ(shade->GetName(), QString());
    EXPECT_EQ(Undo->Count(), 1);
}

TEST_F(UndoRedo, StateOfADocumentIncludesEveryChildList) {
    TExampleDocument doc;
    TLamp* a = doc.AddLamp(QStringLiteral("A"));
    a->SetLevel(2);
    a->GetShade()->SetColour(QStringLiteral("red"));
    TShade* s = doc.AddShade(QStringLiteral("teal"));
    a->SetTint(s);
    doc.Favourites().Add(a);
    const auto state = TObjectSnapshot::Take(&doc);
    ASSERT_EQ(state->Lists.size(), 3u);

    TExampleDocument copy;
    Undo->Empty();
    copy.LoadState(*state);
    ASSERT_EQ(copy.Lamps().Count(), 1);
    auto* ca = copy.Lamps().GetAs<TLamp>(0);
    EXPECT_EQ(ca->Owner(), &copy);
    EXPECT_EQ(ca->GetName(), QStringLiteral("A"));
    EXPECT_EQ(ca->GetLevel(), 2);
    EXPECT_EQ(ca->GetShade()->GetColour(), QStringLiteral("red"));
    ASSERT_EQ(copy.Shades().Count(), 1);
    EXPECT_EQ(copy.Shades().GetAs<TShade>(0)->GetColour(), QStringLiteral("teal"));
    EXPECT_EQ(ca->GetTint().Get(), s) << "references stay references";
    EXPECT_EQ(copy.Favourites().Get(0), a);
    EXPECT_TRUE(TObjectSnapshot::Take(&copy)->Lists.size() == 3);
    EXPECT_EQ(Undo->Count(), 0) << "loading a state records nothing";
    EXPECT_THROW(a->LoadState(*state), ETavexError) << "a state loads only into its own class";
}

// --- Declared references ----------------------------------------------------

TEST_F(UndoRedo, DeclaredReferenceToADocumentObjectIsRestoredAsThatObject) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    TShade* first = doc.AddShade(QStringLiteral("teal"));
    TShade* second = doc.AddShade(QStringLiteral("plum"));
    lamp->SetTint(first);
    Undo->Empty();
    lamp->SetTint(second);
    ASSERT_EQ(Undo->Count(), 1);
    Idle();
    Undo->Revert();
    EXPECT_EQ(lamp->GetTint().Get(), first) << "the very object, no rebuilt copy";
    EXPECT_EQ(doc.Shades().Count(), 2);
    EXPECT_EQ(first->GetColour(), QStringLiteral("teal")); // still alive (ASan)
    Idle();
    Redo->Revert();
    EXPECT_EQ(lamp->GetTint().Get(), second);

    // The target freed: the reference reads as none, undo writes none.
    const QUuid guid = first->GetGUID();
    Undo->Revert();
    EXPECT_EQ(lamp->GetTint().Get(), first);
    {
        TUndoSuspension suspension;
        doc.Shades().Remove(first);
    }
    EXPECT_EQ(lamp->GetTint().Get(), nullptr);
    EXPECT_EQ(lamp->GetTint().GetGUID(), guid);
    Idle();
    Redo->Revert();
    EXPECT_EQ(lamp->GetTint().Get(), second);
    Idle();
    Undo->Revert();
    EXPECT_EQ(lamp->GetTint().Get(), nullptr);
}

namespace {
// A plain pointer to a sub-component class whose setter stores the pointer
// it is given.
class TPlainPointerHolder : public TZDMObject {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TPlainPointerHolder)
    Q_PROPERTY(TShade* Font READ GetFont WRITE SetFont)

public:
    explicit TPlainPointerHolder(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}
    TShade* GetFont() const { return mFont; }
    void SetFont(TShade* Value) { SetRecorded(mFont, Value, "Font"); }

private:
    TShade* mFont = nullptr;
};

// Lacks TAVEX_MODEL_OBJECT: would clone and snapshot as a TLamp.
class TLampWithoutDescriptor : public TLamp {
    Q_OBJECT

public:
    explicit TLampWithoutDescriptor(TZDMObject* Owner = nullptr) : TLamp(Owner) {}
};
} // namespace

TEST_F(UndoRedo, SetterKeepingARebuiltObjectNeverGetsItFreedUnderIt) {
    TExampleDocument doc;
    auto* holder = new TPlainPointerHolder(&doc);
    doc.Favourites().Add(holder);
    // The holder's own part (owned by it, in no list of it) is a sub-object.
    // Once that part is gone, undo hands the setter a copy of its state,
    // which this setter keeps.
    std::unique_ptr<TShade> first(new TShade(holder));
    {
        TUndoSuspension suspension;
        first->SetColour(QStringLiteral("teal"));
        holder->SetFont(first.get());
    }
    Undo->Empty();
    holder->SetFont(nullptr);
    first.reset();
    Undo->Revert();
    std::unique_ptr<TShade> rebuilt(holder->GetFont());
    ASSERT_NE(rebuilt.get(), nullptr);
    EXPECT_EQ(rebuilt->GetColour(), QStringLiteral("teal")) << "still alive after the entry was freed";
    EXPECT_TRUE(mDebug.contains(
        QStringLiteral("Property Font keeps the object it is given; declare a reference as TZDMRef")));
    holder->SetFont(nullptr);
    Undo->Empty();
    Redo->Empty();
    doc.Favourites().Remove(holder);
    delete holder;
}

TEST_F(UndoRedo, ClassWithoutItsDescriptorIsNeverClonedOrSnapshottedAsItsBase) {
    TExampleDocument doc;
    TLampWithoutDescriptor lamp(&doc);
    EXPECT_THROW(lamp.GetClone(nullptr), ETavexError);
    EXPECT_THROW(TObjectSnapshot::Take(&lamp), ETavexError);
    const auto state = TObjectSnapshot::Take(doc.AddLamp());
    EXPECT_THROW(lamp.LoadState(*state), ETavexError);
}

// --- Scope objects ----------------------------------------------------------

TEST_F(UndoRedo, ScopesCloseOnExceptionsAndNeverThrow) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp();
    Undo->Empty();
    try {
        TUndoSuspension undoOff;
        TSavePointSuspension oneGroup;
        TUpdateScope update(lamp);
        EXPECT_EQ(UndoDisableCount(), 1);
        EXPECT_FALSE(SavePointsEnabled());
        EXPECT_EQ(lamp->UpdateCount(), 1);
        throw EConvertError(QStringLiteral("copy failed"));
    } catch (const EConvertError&) {
    }
    EXPECT_EQ(UndoDisableCount(), 0) << "a raising copy leaves undo on";
    EXPECT_TRUE(SavePointsEnabled());
    EXPECT_EQ(lamp->UpdateCount(), 0);

    // A report that raises while the scope closes is written out, not thrown.
    doc.SetOnUpdate([](TZDMObject*) { throw EUserError(QStringLiteral("refused")); });
    {
        TUpdateScope update(&doc);
    }
    doc.SetOnUpdate({});
    EXPECT_TRUE(mDebug.contains(QStringLiteral("EUserError in EndUpdate: refused")));
    lamp->SetLevel(1);
    EXPECT_EQ(Undo->Count(), 1);
}

namespace {
QStringList Names(const TZDMObjectList& list) {
    QStringList names;
    for (TZDMObject* o : list)
        names << (o ? o->GetName() : QStringLiteral("-"));
    return names;
}
} // namespace

// Add, sort, undo: the sort comes back as one entry and the add entry deletes
// the item it added, in one group or in two.
TEST_F(UndoRedo, SortIsOneEntryAndAddEntriesDeleteTheirOwnItem) {
    for (const bool oneGroup : {true, false}) {
        SCOPED_TRACE(oneGroup ? "one group" : "two groups");
        TExampleDocument doc;
        doc.AddLamp(QStringLiteral("B"));
        doc.AddLamp(QStringLiteral("C"));
        Undo->Empty();
        Idle();
        doc.AddLamp(QStringLiteral("A"));
        if (!oneGroup) Idle();
        doc.Lamps().Sort();
        ASSERT_EQ(Names(doc.Lamps()), (QStringList{"A", "B", "C"}));
        EXPECT_TRUE(dynamic_cast<TReorderedListItems*>(Undo->LastChange()));
        Idle();
        Undo->Revert();
        if (!oneGroup) {
            EXPECT_EQ(Names(doc.Lamps()), (QStringList{"B", "C", "A"}));
            Undo->Revert();
        }
        EXPECT_EQ(Names(doc.Lamps()), (QStringList{"B", "C"}));
        Idle();
        Redo->Revert();
        if (!oneGroup) Redo->Revert();
        EXPECT_EQ(Names(doc.Lamps()), (QStringList{"A", "B", "C"}));
        EXPECT_FALSE(Redo->CanRevert());
        Undo->Empty();
        Redo->Empty();
    }
    // Sorting a sorted list records nothing (and keeps the redo history).
    TExampleDocument doc;
    doc.AddLamp(QStringLiteral("A"));
    doc.AddLamp(QStringLiteral("B"));
    Undo->Empty();
    doc.Lamps().Sort();
    EXPECT_EQ(Undo->Count(), 0);
}

// A loader refills the list with undo off: the entries recorded before find
// other objects in their slots and leave them alone.
TEST_F(UndoRedo, ListEntriesLeaveOtherObjectsInTheirSlotAlone) {
    struct Case {
        const char* name;
        std::function<void(TExampleDocument&)> recorded;
    };
    const std::vector<Case> cases = {
        {"add", [](TExampleDocument& d) { d.AddLamp(QStringLiteral("X")); }},
        {"move", [](TExampleDocument& d) { d.Lamps().Move(0, 1); }},
        {"sort", [](TExampleDocument& d) { d.Lamps().Sort([](auto a, auto b) {
             return b->GetName().compare(a->GetName()); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExampleDocument doc;
        doc.AddLamp(QStringLiteral("P"));
        doc.AddLamp(QStringLiteral("Q"));
        Undo->Empty();
        c.recorded(doc);
        Idle();
        ASSERT_EQ(Undo->Count(), 1);
        DisableUndo();
        doc.Lamps().Clear();
        for (const char* n : {"L1", "L2", "L3"})
            doc.AddLamp(QString::fromLatin1(n));
        EnableUndo(false);
        Undo->Revert();
        EXPECT_EQ(Names(doc.Lamps()), (QStringList{"L1", "L2", "L3"}));
        Undo->Empty();
        Redo->Empty();
    }
}

namespace {
// A shade whose copy into another fails half-way, as a copy that runs out of
// memory or meets a damaged value does.
class TBrokenShade : public TShade {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7D1E0A52-9C3B-4F6E-8A21-5B4C3D2E1F09}")
    TAVEX_MODEL_OBJECT(TBrokenShade)

public:
    explicit TBrokenShade(TZDMObject* Owner = nullptr) : TShade(Owner) {}
    void AssignTo(QObject* Dest) const override {
        TShade::AssignTo(Dest);
        throw ETavexError(QStringLiteral("copy failed"));
    }
};
} // namespace

TEST_F(UndoRedo, ASubObjectCopyThatFailsIsTakenBackAtOnce) {
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "undo on" : "undo off");
        TExampleDocument doc;
        TLamp* lamp = doc.AddLamp();
        TShade* shade = lamp->GetShade();
        {
            TUndoSuspension off;
            shade->SetColour(QStringLiteral("blue"));
            shade->SetOpacity(40);
        }
        Undo->Empty();
        Idle();
        const uint64_t position = UndoPosition(&doc);
        TBrokenShade broken;
        broken.SetColour(QStringLiteral("red"));
        broken.SetOpacity(5);
        if (!recording) DisableUndo();
        EXPECT_THROW(lamp->SetShade(&broken), ETavexError);
        if (!recording) EnableUndo(false);
        EXPECT_EQ(lamp->GetShade(), shade);
        EXPECT_EQ(shade->GetColour(), QStringLiteral("blue"));
        EXPECT_EQ(shade->GetOpacity(), 40);
        EXPECT_FALSE(Undo->CanRevert()) << "no entry of a change that did not happen";
        EXPECT_EQ(UndoPosition(&doc), position);
    }
}

// --- Lists with empty slots ---------------------------------------------------

namespace {
// A configuration whose lamps stand at fixed positions, as a set-up applet's
// fonts do: Positions refers to lamps of the document (a non-owning list),
// Spares owns its lamps; both allow empty slots. The file names every
// position in use and the count, which a block of such a list carries too.
class TPositionKeypad : public TKeypadDevice {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F6A2B1C-8D4E-4A7F-9B0C-1D2E3F4A5B6C}")
    TAVEX_MODEL_OBJECT(TPositionKeypad)

public:
    explicit TPositionKeypad(TZDMObject* = nullptr)
        : mLamps(true, this), mPositions(false, this), mSpares(true, this) {}
    TZDMObjectList& Lamps() { return mLamps; }
    TZDMObjectList& Positions() { return mPositions; }
    TZDMObjectList& Spares() { return mSpares; }
    TLamp* NewLamp(const QString& Name, TZDMObjectList* List = nullptr) {
        auto* lamp = new TLamp(this);
        {
            TUndoSuspension suspension;
            lamp->SetName(Name);
        }
        if (List) List->Add(lamp);
        return lamp;
    }
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override {
        return qobject_cast<const TLamp*>(Child) ? const_cast<TZDMObjectList*>(&mLamps) : nullptr;
    }
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override {
        Visit(const_cast<TZDMObjectList*>(&mLamps));
        Visit(const_cast<TZDMObjectList*>(&mPositions));
        Visit(const_cast<TZDMObjectList*>(&mSpares));
    }
    void Save(pugi::xml_node Root) override {
        for (TZDMObject* o : mLamps)
            SetElementText(AddXMLDOMElement(Root, "lamp"), o->GetName());
        const auto saveSlots = [&Root](const char* Tag, const TZDMObjectList& List) {
            pugi::xml_node list = AddXMLDOMElement(Root, Tag);
            SetXMLAttribute(list, "count", QString::number(List.Count()));
            for (int i = 0; i < List.Count(); ++i) {
                if (!List.Get(i)) continue;
                pugi::xml_node slot = AddXMLDOMElement(list, "slot");
                SetXMLAttribute(slot, "index", QString::number(i));
                SetElementText(slot, List.Get(i)->GetName());
            }
        };
        saveSlots("positions", mPositions);
        saveSlots("spares", mSpares);
    }

private:
    TZDMObjectList mLamps;
    TZDMObjectList mPositions;
    TZDMObjectList mSpares;
};

QByteArray FileOf(TKeypadDevice& Doc) {
    pugi::xml_document dom;
    Doc.Save(NewXMLDocument(dom, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(dom);
}
} // namespace

// Every change of a list with empty slots, alone or as one step with
// others: undo gives the file before byte for byte and the saved state
// (the document needs no saving), redo the file after.
TEST_F(UndoRedo, ListsWithEmptySlotsAreUndoneToTheFileBeforeAndRedoneToTheFileAfter) {
    struct Case {
        const char* name;
        std::function<void(TPositionKeypad&)> change;
    };
    const auto lamp = [](TPositionKeypad& d, int i) { return d.Lamps().Get(i); };
    const std::vector<Case> cases = {
        {"an empty slot filled", [&](auto& d) { d.Positions().Put(1, lamp(d, 1)); }},
        {"an owning list's empty slot filled",
         [](auto& d) {
             auto* spare = new TLamp(&d);
             spare->SetName(QStringLiteral("S9"));
             d.Spares().Put(1, spare);
         }},
        {"a slot emptied", [](auto& d) { d.Positions().Put(2, nullptr); }},
        {"an owning list's slot emptied", [](auto& d) { d.Spares().Put(0, nullptr); }},
        {"an item replaced", [&](auto& d) { d.Positions().Put(0, lamp(d, 3)); }},
        {"a slot emptied and another filled",
         [&](auto& d) {
             d.Positions().Put(0, nullptr);
             d.Positions().Put(1, lamp(d, 0));
         }},
        {"grown by the count", [](auto& d) { d.Positions().SetCount(6); }},
        {"grown by the count and the last slot filled",
         [&](auto& d) {
             d.Positions().SetCount(6);
             d.Positions().Put(5, lamp(d, 3));
         }},
        {"shrunk past empty slots", [](auto& d) { d.Positions().SetCount(1); }},
        {"an owning list shrunk to nothing", [](auto& d) { d.Spares().SetCount(0); }},
        {"cleared", [](auto& d) { d.Positions().Clear(); }},
        {"an empty slot deleted", [](auto& d) { d.Positions().Delete(1); }},
        {"an item before an empty slot deleted", [](auto& d) { d.Positions().Delete(0); }},
        {"an empty slot inserted in front", [](auto& d) { d.Positions().Insert(0, nullptr); }},
        {"an empty slot added", [](auto& d) { d.Positions().Add(nullptr); }},
        {"an empty slot moved", [](auto& d) { d.Positions().Move(1, 2); }},
        {"empty slots inserted in between", [](auto& d) { d.Positions().InsertEmptySlots(1, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPositionKeypad doc;
        {
            TUndoSuspension suspension;
            for (const char* name : {"L0", "L1", "L2", "L3"})
                doc.NewLamp(QString::fromLatin1(name), &doc.Lamps());
            // Positions: L0, none, L2; spares: S0, none, S2.
            doc.Positions().SetCount(3);
            doc.Positions().Put(0, doc.Lamps().Get(0));
            doc.Positions().Put(2, doc.Lamps().Get(2));
            doc.Spares().SetCount(3);
            doc.Spares().Put(0, doc.NewLamp("S0"));
            doc.Spares().Put(2, doc.NewLamp("S2"));
        }
        doc.SetNeedsSaving(false);
        Idle();
        const QByteArray before = FileOf(doc);
        c.change(doc);
        Idle();
        const QByteArray after = FileOf(doc);
        ASSERT_NE(after, before);
        EXPECT_TRUE(doc.NeedsSaving());
        Undo->Revert();
        EXPECT_EQ(FileOf(doc), before);
        EXPECT_FALSE(doc.NeedsSaving()) << "undo back to the saved state";
        EXPECT_FALSE(Undo->CanRevert());
        Idle();
        Redo->Revert();
        EXPECT_EQ(FileOf(doc), after);
        EXPECT_TRUE(doc.NeedsSaving());
        // And once more both ways: the entries the reverts recorded hold too.
        Idle();
        Undo->Revert();
        EXPECT_EQ(FileOf(doc), before);
        Idle();
        Redo->Revert();
        EXPECT_EQ(FileOf(doc), after);
        EXPECT_TRUE(mDebug.filter(QStringLiteral("no longer exist")).isEmpty()) << mDebug.join('\n').toStdString();
        Undo->Empty();
        Redo->Empty();
    }
}

// Empty slots that come or go with undo off are a change the protocols do
// not hold: the document needs saving.
TEST_F(UndoRedo, EmptySlotsChangedWithUndoOffNeedSaving) {
    TPositionKeypad doc;
    doc.NewLamp(QStringLiteral("L0"), &doc.Lamps());
    Undo->Empty();
    doc.SetNeedsSaving(false);
    {
        TUndoSuspension off;
        doc.Positions().SetCount(2);
        doc.Updated(); // as the list's owner reports its change
    }
    EXPECT_TRUE(doc.NeedsSaving());
    EXPECT_FALSE(Undo->CanRevert());
    EXPECT_THROW(doc.Positions().DeleteEmptySlots(0, 3), EListError);
    doc.Positions().Put(1, doc.Lamps().Get(0));
    EXPECT_THROW(doc.Positions().DeleteEmptySlots(0, 2), EListError) << "a slot that holds an item";
    EXPECT_EQ(doc.Positions().Count(), 2);
}

// --- Reference lists and plain pointers to objects the holder lists ---------

using CrossDocumentUndo = UndoOnTest;

namespace {
// Keeps shades in a list of its own and points at one of them (or at any
// shade) through a plain pointer.
class TShadeRack : public TZDMObject {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TShadeRack)
    Q_PROPERTY(TShade* Current READ GetCurrent WRITE SetCurrent)

public:
    explicit TShadeRack(TZDMObject* Owner = nullptr) : TZDMObject(Owner), mShades(true, this) {}
    TShade* AddShade(const QString& Colour) {
        auto* shade = new TShade(this);
        TUndoSuspension suspension;
        shade->SetColour(Colour);
        mShades.Add(shade);
        return shade;
    }
    TShade* GetCurrent() const { return mCurrent; }
    void SetCurrent(TShade* Value) { SetRecorded(mCurrent, Value, "Current"); }
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override {
        return qobject_cast<const TShade*>(Child) ? const_cast<TZDMObjectList*>(&mShades) : nullptr;
    }
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override {
        Visit(const_cast<TZDMObjectList*>(&mShades));
    }

private:
    TZDMObjectList mShades;
    TShade* mCurrent = nullptr;
};
} // namespace

TEST_F(CrossDocumentUndo, APlainPointerToAListedOrForeignObjectIsRestoredAsThatPointer) {
    struct Case {
        const char* name;
        bool foreign; // the shades are the document's, else the rack's own listed ones
        bool fromNone;
    };
    for (const Case& c : {Case{"the holder's listed shades", false, false}, Case{"the document's shades", true, false},
                          Case{"none, then a listed shade", false, true}}) {
        SCOPED_TRACE(c.name);
        TExampleDocument doc;
        auto* rack = new TShadeRack(&doc);
        doc.Favourites().Add(rack); // the rack is in the document; the document does not own it
        std::unique_ptr<TShadeRack> owned(rack);
        TShade* first = c.foreign ? doc.AddShade(QStringLiteral("teal")) : rack->AddShade(QStringLiteral("teal"));
        TShade* second = c.foreign ? doc.AddShade(QStringLiteral("plum")) : rack->AddShade(QStringLiteral("plum"));
        if (!c.fromNone) rack->SetCurrent(first);
        Undo->Empty();
        Idle();

        rack->SetCurrent(second);
        ASSERT_EQ(Undo->Count(), 1);
        if (!c.fromNone) {
            EXPECT_TRUE(dynamic_cast<TChangedObjectReferenceProperty*>(Undo->LastChange()));
        }
        Undo->Revert();
        EXPECT_EQ(rack->GetCurrent(), c.fromNone ? nullptr : first);
        EXPECT_EQ(first->GetColour(), QStringLiteral("teal"));
        EXPECT_EQ(second->GetColour(), QStringLiteral("plum")) << "the object pointed at keeps its own state";
        Idle();
        Redo->Revert();
        EXPECT_EQ(rack->GetCurrent(), second);
        EXPECT_EQ(first->GetColour(), QStringLiteral("teal"));

        // A state of the rack put back points at the very object again (its
        // own shades are rebuilt by a state, so only a foreign one can be).
        if (c.foreign) {
            const auto state = TObjectSnapshot::Take(rack);
            rack->SetCurrent(first);
            rack->LoadState(*state);
            EXPECT_EQ(rack->GetCurrent(), second);
            EXPECT_EQ(first->GetColour(), QStringLiteral("teal"));
        }
        EXPECT_TRUE(mDebug.filter(QStringLiteral("keeps the object")).isEmpty()) << "no copy was handed out";
        rack->SetCurrent(nullptr);
        Undo->Empty();
        Redo->Empty();
        doc.Favourites().Remove(rack);
        Undo->Empty();
    }
}

namespace {
// Refers to shades of the document in a list of its own (not owned).
class TShadePicks : public TZDMObject {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TShadePicks)

public:
    explicit TShadePicks(TZDMObject* Owner = nullptr) : TZDMObject(Owner), mPicks(false, this) {}
    TZDMObjectList& Picks() { return mPicks; }
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override {
        Visit(const_cast<TZDMObjectList*>(&mPicks));
    }

private:
    TZDMObjectList mPicks;
};
} // namespace

// Undoing a removal or a move in a list that refers to objects owned
// elsewhere changes the list's owner: the report comes from it (a document
// that indexes references learns who refers to the object again).
TEST_F(CrossDocumentUndo, UndoOfAChangeInAReferenceListIsReportedByTheListsOwner) {
    const struct {
        const char* name;
        std::function<void(TZDMObjectList&)> change;
    } cases[] = {
        {"removal", [](TZDMObjectList& l) { l.Delete(0); }},
        {"move", [](TZDMObjectList& l) { l.Move(0, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExampleDocument doc;
        auto* picks = new TShadePicks(&doc);
        doc.Favourites().Add(picks);
        std::unique_ptr<TShadePicks> owned(picks);
        TShade* teal = doc.AddShade(QStringLiteral("teal"));
        TShade* plum = doc.AddShade(QStringLiteral("plum"));
        picks->Picks().Add(teal);
        picks->Picks().Add(plum);
        Undo->Empty();
        Idle();
        c.change(picks->Picks());
        Idle();
        doc.mLastSource = nullptr;
        Undo->Revert();
        EXPECT_EQ(picks->Picks().Get(0), teal);
        EXPECT_EQ(picks->Picks().Get(1), plum);
        EXPECT_EQ(doc.mLastSource, picks);
        Undo->Empty();
        Redo->Empty();
        doc.Favourites().Remove(picks);
        Undo->Empty();
    }
}

namespace {
// Owns two shades outside any list (Day and Night, copied by their setters)
// and points at one of them through a plain pointer whose setter keeps it.
class TShadePair : public TZDMObject {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TShadePair)
    Q_PROPERTY(TShade* Day READ GetDay WRITE SetDay)
    Q_PROPERTY(TShade* Night READ GetNight WRITE SetNight)
    Q_PROPERTY(TShade* Current READ GetCurrent WRITE SetCurrent)

public:
    explicit TShadePair(TZDMObject* Owner = nullptr)
        : TZDMObject(Owner), mDay(new TShade(this)), mNight(new TShade(this)) {}
    ~TShadePair() override {
        delete mDay;
        delete mNight;
    }
    TShade* GetDay() const { return mDay; }
    void SetDay(TShade* Value) { SetSubObject(mDay, Value, "Day"); }
    TShade* GetNight() const { return mNight; }
    void SetNight(TShade* Value) { SetSubObject(mNight, Value, "Night"); }
    TShade* GetCurrent() const { return mCurrent; }
    void SetCurrent(TShade* Value) { SetRecorded(mCurrent, Value, "Current"); }

private:
    TShade* mDay;
    TShade* mNight;
    TShade* mCurrent = nullptr;
};
} // namespace

// The pointer moved from one of the holder's own parts to another (or to
// none): undo points at the first part again and neither part takes the
// other's state.
TEST_F(CrossDocumentUndo, APlainPointerToAnotherOfTheHoldersOwnPartsIsRestoredAsThatPointer) {
    const struct {
        const char* name;
        bool toNone;   // the pointer cleared, else moved to the other part
        bool throughState; // a state of the holder put back, else undo of the entry
    } cases[] = {
        {"moved to the other part, undone", false, false},
        {"cleared, undone", true, false},
        {"moved to the other part, a state put back", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExampleDocument doc;
        auto* pair = new TShadePair(&doc);
        doc.Favourites().Add(pair);
        std::unique_ptr<TShadePair> owned(pair);
        TShade* day = pair->GetDay();
        TShade* night = pair->GetNight();
        {
            TUndoSuspension suspension;
            day->SetColour(QStringLiteral("teal"));
            night->SetColour(QStringLiteral("plum"));
            pair->SetCurrent(day);
        }
        Undo->Empty();
        Idle();
        mDebug.clear();
        TShade* moved = c.toNone ? nullptr : night;
        if (c.throughState) {
            const auto state = TObjectSnapshot::Take(pair);
            pair->SetCurrent(moved);
            pair->LoadState(*state);
        } else {
            pair->SetCurrent(moved);
            Idle();
            Undo->Revert();
        }
        EXPECT_EQ(pair->GetCurrent(), day) << "the very part, no copy";
        EXPECT_EQ(day->GetColour(), QStringLiteral("teal"));
        EXPECT_EQ(night->GetColour(), QStringLiteral("plum")) << "the other part keeps its own state";
        if (!c.throughState) {
            Idle();
            Redo->Revert();
            EXPECT_EQ(pair->GetCurrent(), moved);
            EXPECT_EQ(day->GetColour(), QStringLiteral("teal"));
            EXPECT_EQ(night->GetColour(), QStringLiteral("plum"));
        }
        EXPECT_TRUE(mDebug.filter(QStringLiteral("keeps the object")).isEmpty()) << "no copy was handed out";
        pair->SetCurrent(nullptr);
        Undo->Empty();
        Redo->Empty();
        doc.Favourites().Remove(pair);
        Undo->Empty();
    }
}

TEST_F(CrossDocumentUndo, AReferenceListTakesTheCommandsItIsAssignedAndNeverMakesOrphans) {
    TExampleDocument doc;
    TCommandObjectList owning(&doc);
    TCommandObject* a = owning.AddNewCommandObject(TIPCommand::StaticClass());
    TCommandObject* b = owning.AddNewCommandObject(TRS232Command::StaticClass());
    {
        TUndoSuspension suspension;
        a->SetName(QStringLiteral("Power"));
        a->AssignNewGUID();
    }
    std::unique_ptr<TCommandObjectList> refs(TCommandObjectList::CreateReferenceList(nullptr));
    refs->AddCommandObject(b);

    // Assigned a list, a reference list refers to that list's commands
    // (copies would belong to no one); the commands it referred to before
    // are left alone.
    refs->Assign(&owning);
    ASSERT_EQ(refs->GetCommandCount(), 2);
    EXPECT_EQ(refs->GetCommand(0), a);
    EXPECT_EQ(refs->GetCommand(1), b);
    EXPECT_EQ(owning.GetCommandCount(), 2);

    // An owning list assigned a reference list takes copies of its own.
    TCommandObjectList copy(&doc);
    copy.Assign(refs.get());
    ASSERT_EQ(copy.GetCommandCount(), 2);
    EXPECT_NE(copy.GetCommand(0), a);
    EXPECT_EQ(copy.GetCommand(0)->GetName(), QStringLiteral("Power"));
    EXPECT_EQ(copy.GetCommand(0)->GetGUID(), a->GetGUID());
    EXPECT_EQ(copy.GetCommand(0)->Owner(), &copy);

    // A reference list makes no commands: nothing would own them.
    EXPECT_THROW(refs->AddNewCommandObject(a), ETavexError);
    EXPECT_THROW(refs->AddNewCommandObject(TIPCommand::StaticClass()), ETavexError);
    EXPECT_EQ(refs->GetCommandCount(), 2);
    refs.reset();
    EXPECT_EQ(owning.GetCommand(0)->GetName(), QStringLiteral("Power")) << "still alive (ASan)";
}

#include "UndoTests.moc"
