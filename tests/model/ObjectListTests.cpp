// Model object list: growth, index errors, notifications, sort, enumeration;
// the tree list text.
#include "tests/model/ExampleModelClass.h"
#include "tests/model/ModelTestSupport.h"

#include <memory>
#include <random>
#include <vector>

using ObjectList = UndoOnTest;

TEST_F(ObjectList, CapacityGrowsInTheFixedSteps) {
    TLamp lamp;
    TZDMObjectList list(false, nullptr);
    std::vector<int> seen;
    for (int i = 0; i < 77; ++i) {
        list.Add(&lamp);
        // Only changes are recorded, so seen lists each capacity once: growth steps of 4, 4, 16,
        // 16, 16, 16 and then 19.
        if (seen.empty() || seen.back() != list.Capacity()) seen.push_back(list.Capacity());
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
    // 10 is below the 77 items held, so the list refuses to shrink its storage under its contents.
    EXPECT_THROW(list.SetCapacity(10), EListError);
    EXPECT_THROW(list.SetCount(-1), EListError);
    EXPECT_THROW(list.SetCount(0x8000000), EListError);
    // Growing the count fills the new slots with null.
    list.SetCount(80);
    EXPECT_EQ(list.Get(79), nullptr);
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

TEST_F(ObjectList, IndexErrorsNameTheIndexAndChangeNothing) {
    TLamp a, b, c;
    TZDMObjectList list(false, nullptr);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    try {
        list.Get(3);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (3)"));
    }
    // Index 4 is one past the count of 3; inserting at the count itself is allowed, as the
    // randomised test below does.
    EXPECT_THROW(list.Insert(4, &a), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    EXPECT_THROW(list.Put(3, &a), EListError);
    EXPECT_THROW(list.Move(0, 3), EListError);
    // Moving an item onto its own place is valid and changes nothing.
    list.Move(2, 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(2), &c);
    EXPECT_EQ(list.Remove(&b), 1);
    // Remove returns the former index of the first match, and -1 once the object is gone.
    EXPECT_EQ(list.Remove(&b), -1);
}

TEST_F(ObjectList, NotificationsSetFlagsAndUpdateOwner) {
    TExampleDocument doc;
    doc.ClearChangeFlags();
    doc.mReports = 0;
    TLamp* lamp = doc.AddLamp();
    EXPECT_TRUE(lamp->Added());
    EXPECT_TRUE(doc.GetModified());
    // Adding through the document counts as exactly one report to the owner.
    EXPECT_EQ(doc.mReports, 1);

    // Without UpdateOwner the owner is marked but not told.
    doc.mReports = 0;
    auto* fav = new TLamp(&doc);
    doc.Favourites().Add(fav);
    EXPECT_EQ(doc.mReports, 0);
    doc.Favourites().Remove(fav);
    EXPECT_TRUE(fav->Removed());
    // Undo is emptied while fav still exists; otherwise TearDown would empty it only after fav is
    // deleted.
    Undo->Empty();
    delete fav;
}

TEST_F(ObjectList, SortIgnoresCaseByDefaultAndTakesAComparison) {
    TZDMObjectList list(true, nullptr);
    for (const char* n : {"Charlie", "alpha", "bravo", "Delta", "ALPHA"}) {
        auto* l = new TLamp;
        l->SetName(QString::fromLatin1(n));
        list.Add(l);
    }
    // The default order ignores case, so "alpha" and "ALPHA" sort together.
    list.Sort();
    QStringList names;
    for (TZDMObject* o : list)
        names << o->GetName().toLower();
    EXPECT_EQ(names, (QStringList{"alpha", "alpha", "bravo", "charlie", "delta"}));

    // The comparison is reversed and case-sensitive, and lowercase letters compare above
    // uppercase, giving bravo, alpha, Delta, Charlie, ALPHA.
    list.Sort([](const TZDMObject* a, const TZDMObject* b) { return b->GetName().compare(a->GetName()); });
    EXPECT_EQ(list.Get(0)->GetName(), QStringLiteral("bravo"));
    EXPECT_EQ(list.Get(4)->GetName(), QStringLiteral("ALPHA"));
}

TEST_F(ObjectList, EnumeratorAndAssign) {
    TLamp a, b;
    TZDMObjectList list(false, nullptr);
    // An enumerator starts before the first item, so on an empty list the first MoveNext already
    // fails.
    auto empty = list.GetEnumerator();
    EXPECT_FALSE(empty.MoveNext());
    list.Add(&a);
    list.Add(&b);
    auto en = list.GetEnumerator();
    ASSERT_TRUE(en.MoveNext());
    EXPECT_EQ(en.Current(), &a);
    ASSERT_TRUE(en.MoveNext());
    EXPECT_EQ(en.Current(), &b);
    EXPECT_FALSE(en.MoveNext());

    TZDMObjectList copy(false, nullptr);
    copy.Assign(list);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Get(1), &b);
    // Assign copies the pointers, so both lists hold the same objects.
    EXPECT_EQ(copy.GetAs<TLamp>(0), &a);
}

// Inserts and removals at the front, at the end and in between, against a
// plain vector: the order, the count and the capacity (which removals keep
// and only a full list's insert grows) stay right.
TEST_F(ObjectList, InsertsAndRemovalsAnywhereKeepOrderAndCapacity) {
    // The lamps belong to the vector; the list only points at them, so one lamp can sit in several
    // slots.
    std::vector<std::unique_ptr<TLamp>> lamps;
    for (int i = 0; i < 40; ++i)
        lamps.push_back(std::make_unique<TLamp>());
    TZDMObjectList list(false, nullptr);
    std::vector<TZDMObject*> expected;
    // A fixed seed makes a failing step reproducible under its SCOPED_TRACE.
    std::mt19937 random(7u);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int step = 0; step < 2000; ++step) {
        SCOPED_TRACE(step);
        const int capacity = list.Capacity();
        const int count = list.Count();
        const int action = pick(6);
        // An empty list can only take inserts; otherwise actions 0 to 2 insert and 3 to 5 delete.
        if (count == 0 || action < 3) {
            // Front, end or anywhere; a run of fronts as an undo of a front-first delete makes.
            const int index = action == 0 ? 0 : action == 1 ? count : pick(count + 1);
            TZDMObject* item = lamps[size_t(pick(40))].get();
            list.Insert(index, item);
            expected.insert(expected.begin() + index, item);
            // Capacity may change only when the list was full before the insert.
            EXPECT_EQ(list.Capacity(), count == capacity ? list.Capacity() : capacity);
        } else {
            const int index = action == 3 ? 0 : action == 4 ? count - 1 : pick(count);
            list.Delete(index);
            expected.erase(expected.begin() + index);
            EXPECT_EQ(list.Capacity(), capacity);
        }
        ASSERT_EQ(list.Count(), int(expected.size()));
        ASSERT_EQ(std::vector<TZDMObject*>(list.begin(), list.end()), expected);
        // The list grows past 60 in a random walk, so it is emptied from the front now and then,
        // which must keep the capacity.
        if (list.Count() > 60) { // keep it short, and empty it front first now and then
            const int full = list.Capacity();
            while (list.Count() > 0) {
                EXPECT_EQ(list.Extract(0), expected.front());
                expected.erase(expected.begin());
            }
            EXPECT_EQ(list.Capacity(), full);
        }
    }
}

TEST(TreeList, TextShowsWhatRefersToWhat) {
    TLamp a, b, c, d;
    a.SetName(QStringLiteral("A"));
    b.SetName(QStringLiteral("B"));
    c.SetName(QStringLiteral("C"));
    d.SetName(QStringLiteral("D"));
    TTreeList tree(false);
    tree.SetAssociatedObject(&a);
    EXPECT_EQ(tree.GetText(), QStringLiteral("\"A\""));
    tree.Add(&b);
    EXPECT_EQ(tree.GetText(), QStringLiteral("\"A\" => \"B\""));
    TTreeList* node = tree.AddTreeNode();
    node->SetAssociatedObject(&c);
    node->Add(&d);
    // An empty nested node adds no text, so only the node holding C and D shows in the
    // parentheses.
    tree.AddTreeNode(); // empty: contributes nothing
    EXPECT_EQ(tree.GetText(), QStringLiteral("\"A\" => (\"B\", \"C\" => \"D\")"));
    // Named where the objects are listed: the naming reaches the nested
    // lists and the objects they stand for; a nested naming of its own wins.
    c.SetName(QString());
    tree.SetNameOf([](const TZDMObject* Object) { return Object->HasName() ? Object->GetName() : QStringLiteral("?"); });
    // C has no name and shows as "?"; the naming set on the root reaches the nested node.
    EXPECT_EQ(tree.GetText(), QStringLiteral("\"A\" => (\"B\", \"?\" => \"D\")"));
    node->SetNameOf([](const TZDMObject* Object) { return Object->GetName().toLower(); });
    // The nested node's own lower-casing wins for its objects, and C's empty name shows as an
    // empty quoted string.
    EXPECT_EQ(tree.GetText(), QStringLiteral("\"A\" => (\"B\", \"\" => \"d\")"));
    tree.SetNameOf({});
    node->SetNameOf({});
    EXPECT_EQ(tree.GetText(), QStringLiteral("\"A\" => (\"B\", \"\" => \"D\")"));
    // Index 1 is the first nested node, after B.
    tree.Delete(1); // nested tree lists are freed even when objects are not owned
    EXPECT_EQ(tree.Count(), 2);

    // The default-constructed list is given freshly made lamps, including one inside a nested
    // node, and nothing else holds them.
    TTreeList owning;
    owning.Add(new TLamp);
    owning.AddTreeNode()->Add(new TLamp);
}
