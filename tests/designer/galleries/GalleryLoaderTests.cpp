// The gallery loader thread: loads started by the first access or in the
// background, waits that never block the loader itself, several loads at
// once, loads that fail part-way, objects handed to the GUI thread, and the
// undo of the GUI thread left alone meanwhile.
#include "tests/designer/galleries/GalleryFixture.h"

#include "model/ZDMUndo.h"

#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

class GalleryLoader : public GalleryFixture {
protected:
    // Each element of a load takes a little while (on the loader thread).
    static void LoadSlowly() {
        TGallery::SetLoadElementHookForTests(
            [](TGallery*, int) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    }
    // Starts reading a gallery of three pictures from `Name` and returns once
    // its loader thread holds at the second element, until mRelease is set.
    std::unique_ptr<TGallery> StartHeldLoad(const QString& Name) {
        const QString path = Path(Name);
        WriteBytes(path, PicturesFile(3));
        std::shared_future<void> released = mRelease.get_future().share();
        TGallery::SetLoadElementHookForTests([this, released](TGallery*, int Index) {
            if (Index != 1) return;
            mEntered = true;
            released.wait();
        });
        auto loading = std::make_unique<TGallery>(path);
        loading->CheckLoaded(false, false);
        EXPECT_TRUE(testsupport::WaitFor([&] { return mEntered.load(); }));
        return loading;
    }
    std::promise<void> mRelease;
    std::atomic<bool> mEntered{false};
};

TEST_F(GalleryLoader, UntouchedGalleryReturnsTheWholeFileAndTheLoadNeverWaitsForItself) {
    const QString path = Path(QStringLiteral("Slow.gallery"));
    WriteBytes(path, PicturesFile(20));
    std::atomic<int> seenInside{-1};
    std::atomic<bool> onLoader{false};
    TGallery::SetLoadElementHookForTests([&](TGallery* Gallery, int Index) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (Index == 5) {
            onLoader = QThread::currentThread() != QCoreApplication::instance()->thread();
            seenInside = Gallery->ImageCount(); // an accessor inside the load returns at once
        }
    });
    TGallery gallery(path);
    EXPECT_EQ(gallery.ImageCount(), 20);
    EXPECT_TRUE(onLoader);
    EXPECT_EQ(seenInside, 5);
    EXPECT_FALSE(gallery.NeedsSaving());
}

TEST_F(GalleryLoader, BackgroundLoadClosedAtOnceSavesNothing) {
    const QString path = Path(QStringLiteral("Background.gallery"));
    const QByteArray file = PicturesFile(10);
    WriteBytes(path, file);
    const QDateTime modified = ModifiedTime(path);
    LoadSlowly();
    {
        TGallery gallery(path);
        gallery.CheckLoaded(false, true);
        gallery.Close();
        EXPECT_FALSE(gallery.NeedsSaving());
        EXPECT_EQ(gallery.ImageCount(), 10);
    }
    EXPECT_EQ(ReadBytes(path).toStdString(), file.toStdString());
    EXPECT_EQ(ModifiedTime(path), modified);
}

TEST_F(GalleryLoader, GalleriesLoadedTogetherEqualGalleriesLoadedOneByOne) {
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << Path(QStringLiteral("G%1.gallery").arg(i));
        QByteArray elements;
        for (int n = 1; n <= 3 + i; ++n) elements += ImageElement(100 * i + n, n % 2 ? "image" : "menu_item_image");
        elements += "\r\n\t<font guid=\"{00000000-0000-4000-8000-0000000009" + QByteArray::number(10 + i) + "}\"/>";
        WriteBytes(paths.last(), GalleryFile(elements));
    }
    std::vector<QStringList> oneByOne;
    for (const QString& path : paths) {
        TGallery gallery(path);
        oneByOne.push_back(Describe(gallery));
    }
    LoadSlowly();
    std::vector<std::unique_ptr<TGallery>> together;
    for (const QString& path : paths) {
        together.push_back(std::make_unique<TGallery>(path));
        together.back()->CheckLoaded(false, true);
    }
    QCoreApplication::processEvents();
    for (size_t i = 0; i < together.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Describe(*together[i]), oneByOne[i]);
        EXPECT_FALSE(oneByOne[i].isEmpty());
    }
    for (auto& gallery : together) gallery->Close();
}

TEST_F(GalleryLoader, MissingFileIsAnEmptyGalleryCreatedByTheFirstSave) {
    const QString path = Path(QStringLiteral("New.gallery"));
    {
        TGallery gallery(path);
        EXPECT_EQ(gallery.ImageCount() + gallery.ButtonCount() + gallery.SoundCount() + gallery.LinkedObjectCount(), 0);
        EXPECT_FALSE(gallery.IsReadOnly());
        EXPECT_FALSE(gallery.NeedsSaving());
        EXPECT_FALSE(QFileInfo::exists(path));
        gallery.AddNewImage(nullptr, false)->SetNameField(QStringLiteral("First"));
        EXPECT_TRUE(gallery.NeedsSaving());
        gallery.Close();
    }
    TGallery again(path);
    ASSERT_EQ(again.ImageCount(), 1);
    EXPECT_EQ(again.Images(0)->GetName(), QStringLiteral("First"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

TEST_F(GalleryLoader, LoadFailingPartWayKeepsWhatWasReadAndNeverOverwritesTheFile) {
    const QString path = Path(QStringLiteral("Fails.gallery"));
    const QByteArray file = PicturesFile(5);
    WriteBytes(path, file);
    TGallery::SetLoadElementHookForTests([](TGallery*, int Index) {
        if (Index == 2) throw ETavexError(QStringLiteral("Injected fault"));
    });
    {
        TGallery gallery(path);
        EXPECT_EQ(gallery.ImageCount(), 2);
        EXPECT_EQ(gallery.Images(1)->GetName(), QStringLiteral("Picture 2"));
        EXPECT_TRUE(gallery.IsReadOnly());
        gallery.Images(0)->SetName(QStringLiteral("Renamed"));
        gallery.AddNewImage(nullptr, false);
        EXPECT_FALSE(gallery.NeedsSaving());
        EXPECT_TRUE(mBoxes->Boxes().empty());
        gallery.Close();
    }
    EXPECT_EQ(ReadBytes(path).toStdString(), file.toStdString());
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Error loading ") + path + QStringLiteral("\r\n\r\nInjected fault")});
}

TEST_F(GalleryLoader, EveryLoadedObjectLivesInTheGuiThread) {
    // A gallery of every kind, written by the gallery itself.
    const QString path = Path(QStringLiteral("Kinds.gallery"));
    {
        auto panel = MakePanel();
        TTouchPanelImage* face = panel->AddNewImage();
        face->SetGraphic(SolidImage(4, 4, qRgb(9, 9, 9)));
        auto* button = new TTouchPanelButton(panel.get());
        std::unique_ptr<TTouchPanelButton> keepButton(button);
        button->SetObjectReference(ort_UnpressedImage, face);
        auto* group = new TTouchPanelPageItemGroup(panel.get());
        std::unique_ptr<TTouchPanelPageItemGroup> keepGroup(group);
        group->AddNewItem(TTouchPanelButton::StaticClass(), button);
        TGallery gallery(path);
        gallery.AddNewImage(face, false);
        gallery.AddNewTextImage(false)->SetText(QStringLiteral("T"));
        gallery.AddNewButton(button);
        gallery.AddNewGroup(group);
        gallery.AddNewVolumeCtrl(nullptr);
        gallery.AddNewSound(nullptr);
        gallery.AddObject(panel->GetApplet(0));
        gallery.Close();
    }
    for (const bool dormant : {false, true}) {
        SCOPED_TRACE(dormant);
        TGallery gallery(path);
        gallery.CheckLoaded(true, dormant);
        const QList<QObject*> objects = OwnedObjects(gallery);
        ASSERT_GE(objects.size(), 12);
        QThread* gui = QCoreApplication::instance()->thread();
        for (QObject* o : objects) {
            SCOPED_TRACE(o->metaObject()->className());
            EXPECT_EQ(o->thread(), gui);
        }
        EXPECT_GT(gallery.Groups(0)->GetItemCount(), 0);
    }
}

// A loaded text image is handed to the GUI thread without its picture
// rendered; the picture is rendered on first use, and a snapshot (what undo
// keeps of a deleted object) holds the picture as it is shown.
TEST_F(GalleryLoader, TextImagesRenderOnFirstUseAndSnapshotsHoldTheirPicture) {
    const QString path = Path(QStringLiteral("Text.gallery"));
    QSize shown;
    {
        TGallery gallery(path);
        TTouchPanelTextImage* text = gallery.AddNewTextImage(false);
        text->SetText(QStringLiteral("Zone 7"));
        text->GenerateImage();
        shown = text->GetGraphic().size();
        gallery.Close();
    }
    ASSERT_FALSE(shown.isEmpty());
    TGallery gallery(path);
    auto* text = qobject_cast<TTouchPanelTextImage*>(gallery.Images(0));
    ASSERT_TRUE(text);

    const std::unique_ptr<TObjectSnapshot> snapshot = TObjectSnapshot::Take(text);
    const std::unique_ptr<QObject> rebuilt(snapshot->Rebuild());
    auto* copy = qobject_cast<TTouchPanelTextImage*>(rebuilt.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetGraphic().size(), shown);
    EXPECT_EQ(copy->GetText(), QStringLiteral("Zone 7"));

    EXPECT_EQ(text->GetGraphic().size(), shown);
    EXPECT_EQ(text->GetPicture()->thread(), QCoreApplication::instance()->thread());
    EXPECT_FALSE(gallery.NeedsSaving()) << "rendering a loaded picture is no change";
}

TEST_F(GalleryLoader, LoadLeavesTheGuiThreadsUndoAlone) {
    const int disabled = UndoDisableCount();
    std::unique_ptr<TGallery> held = StartHeldLoad(QStringLiteral("Undo.gallery"));
    ASSERT_TRUE(mEntered);
    TGallery& loading = *held;

    // Meanwhile an edit on the GUI thread is recorded and undone.
    EXPECT_EQ(UndoDisableCount(), disabled);
    TGallery other(Path(QStringLiteral("Other.gallery")));
    TTouchPanelImage* picture = other.AddNewImage(nullptr, false);
    picture->SetNameField(QStringLiteral("Before"));
    MaintainUndo();
    const int entries = Undo->Count();
    picture->SetName(QStringLiteral("After"));
    EXPECT_GT(Undo->Count(), entries);
    Undo->Revert();
    EXPECT_EQ(picture->GetName(), QStringLiteral("Before"));

    mRelease.set_value();
    EXPECT_EQ(loading.ImageCount(), 3);
    EXPECT_EQ(UndoDisableCount(), disabled);
    loading.Close();
    other.Close();
}

// The panel objects of a gallery, its sub-objects and group items included.
QList<TTouchPanelObject*> PanelObjects(const QList<QObject*>& Objects) {
    QList<TTouchPanelObject*> found;
    for (QObject* o : Objects)
        if (auto* object = qobject_cast<TTouchPanelObject*>(o)) found << object;
    return found;
}

// An object read without a GUID (no attribute, an empty one, the all-zero
// one) gets a fresh one of its own, as every object of the gallery does that
// its element gives none; the GUIDs read stay.
TEST_F(GalleryLoader, ObjectsReadWithoutAGUIDGetAFreshUniqueOne) {
    const QString source = Path(QStringLiteral("Source.gallery"));
    QUuid kept;
    int objectCount = 0;
    {
        TGallery gallery(source);
        kept = gallery.AddNewImage(nullptr, false)->GetGUID();
        gallery.AddNewImage(nullptr, true);
        gallery.AddNewTextImage(false);
        TTouchPanelButton* button = gallery.AddNewButton(nullptr);
        gallery.AddNewGroup(nullptr)->AddNewItem(TTouchPanelButton::StaticClass(), button);
        gallery.AddNewVolumeCtrl(nullptr);
        gallery.AddNewSound(nullptr);
        gallery.Close();
        objectCount = int(PanelObjects(OwnedObjects(gallery)).size());
    }
    const QByteArray written = ReadBytes(source);
    const QByteArray keptAttribute = "guid=\"" + GUIDToString(kept).toLatin1() + "\"";
    ASSERT_TRUE(written.contains(keptAttribute));

    const struct {
        const char* name;
        QByteArray attribute;
    } cases[] = {{"no attribute", ""},
                 {"empty", "guid=\"\""},
                 {"all-zero", "guid=\"{00000000-0000-0000-0000-000000000000}\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("Stripped.gallery"));
        // Only the first object (the kept picture) keeps its GUID.
        const qsizetype first = written.indexOf(keptAttribute);
        ASSERT_EQ(first, written.indexOf("guid="));
        QString stripped = QString::fromLatin1(written);
        stripped.replace(QRegularExpression(QStringLiteral("guid=\"\\{[0-9A-F-]+\\}\"")),
                         QString::fromLatin1(c.attribute));
        stripped.replace(first, c.attribute.size(), QString::fromLatin1(keptAttribute));
        WriteBytes(path, stripped.toLatin1());

        TGallery gallery(path);
        gallery.CheckLoaded();
        const QList<TTouchPanelObject*> objects = PanelObjects(OwnedObjects(gallery));
        EXPECT_FALSE(gallery.IsReadOnly());
        ASSERT_EQ(objects.size(), objectCount);
        QSet<QUuid> guids;
        for (TTouchPanelObject* o : objects) {
            SCOPED_TRACE(o->metaObject()->className());
            EXPECT_FALSE(o->GetGUID().isNull());
            guids.insert(o->GetGUID());
        }
        EXPECT_EQ(guids.size(), objects.size()) << "each its own";
        EXPECT_EQ(gallery.Images(0)->GetGUID(), kept);
        EXPECT_FALSE(gallery.NeedsSaving());
        gallery.Close();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

// Objects made by the user get their GUID at once, also on the GUI thread
// while a gallery is being read on its loader thread, and in a loaded gallery.
TEST_F(GalleryLoader, ObjectsMadeByTheUserGetAGUIDAtOnce) {
    std::unique_ptr<TGallery> held = StartHeldLoad(QStringLiteral("Busy.gallery"));
    ASSERT_TRUE(mEntered);
    TGallery& loading = *held;

    TGallery other(Path(QStringLiteral("Other.gallery")));
    QList<QUuid> made = {other.AddNewImage(nullptr, false)->GetGUID(), other.AddNewTextImage(true)->GetGUID(),
                         other.AddNewButton(nullptr)->GetGUID()};
    TTouchPanelButton standalone(nullptr);
    made << standalone.GetGUID();
    mRelease.set_value();
    ASSERT_EQ(loading.ImageCount(), 3);
    made << loading.AddNewImage(nullptr, false)->GetGUID() << loading.AddNewGroup(nullptr)->GetGUID();
    for (const QUuid& guid : made)
        EXPECT_FALSE(guid.isNull());
    EXPECT_EQ(QSet<QUuid>(made.begin(), made.end()).size(), made.size());
}

// A gallery large enough to be read on several threads. Each object is in
// its list in file order, references are resolved, the plug-in objects are
// read among the others, those read without a GUID get fresh ones, and all
// live in the GUI thread. A fault part-way, wherever it falls among the
// threads' blocks, keeps exactly the objects before it, as reading in order
// does.
TEST_F(GalleryLoader, LargeGalleryReadOnSeveralThreadsKeepsTheFileOrder) {
    constexpr int Count = 1500;
    const auto guid = [](int n) {
        return QByteArray("{00000000-0000-4000-8000-") + QByteArray::number(n).rightJustified(12, '0') + "}";
    };
    // The kinds of element, in turn: how each opens, the list and class of
    // its object and its name. Buttons show the picture two elements before
    // them; the sixth kind has no GUID.
    struct Kind {
        const char* Open;
        const char* List;
        const char* Class;
        const char* Name;
    };
    static const Kind kinds[] = {
        {"<image", "image", "TTouchPanelImage", "Picture "},
        {"<menu_item_image", "item-image", "TTouchPanelImage", "Item "},
        {"<button", "button", "TTouchPanelButton", "Button "},
        {"<image type=\"text\"", "image", "TTouchPanelTextImage", "Caption "},
        {"<font", "linked", "TTouchPanelFont", "Font "},
        {"<image", "image", "TTouchPanelImage", "Fresh "},
        {"<applet class=\"{0E1D2C3B-4A59-4687-9C6B-5A4F3E2D1C0B}\"", "linked", "TTestApplet", "Applet "},
    };
    // Each element, and the line Describe gives its object ("*": a fresh GUID).
    const auto element = [&](int n) -> std::pair<QByteArray, QString> {
        const Kind& kind = kinds[n % 7];
        const bool fresh = n % 7 == 5, button = n % 7 == 2;
        const QByteArray num = QByteArray::number(n);
        QByteArray xml = kind.Open;
        if (!fresh) xml += " guid=\"" + guid(n) + "\"";
        xml += " name=\"" + QByteArray(kind.Name) + num + "\"";
        xml +=
            button ? "><reference type=\"Unpressed image\">" + guid(n - 2) + "</reference></button>" : "/>";
        return {xml, QStringLiteral("%1 %2 %3 %4%5")
                         .arg(QLatin1String(kind.List), QLatin1String(kind.Class),
                              fresh ? QStringLiteral("*") : QString::fromLatin1(guid(n)),
                              QLatin1String(kind.Name), QString::fromLatin1(num))};
    };
    const QStringList lists = {"image", "array",  "item-image", "button",
                               "group", "volume", "sound",      "linked"};

    struct Case {
        const char* Name;
        int Fault;       // the element that fails (Count: none)
        bool TextBefore; // text put before it instead of a fault raised at it
    };
    for (const Case& c : {Case{"no fault", Count, false}, Case{"first element", 0, false},
                          Case{"mid-block", 700, false}, Case{"first of a block", 1024, false},
                          Case{"last element", Count - 1, false}, Case{"text in the middle", 901, true}}) {
        SCOPED_TRACE(c.Name);
        mBoxes->Clear();
        const QString path = Path(QStringLiteral("Large.gallery"));
        QByteArray elements;
        QStringList expected;
        for (int n = 0; n < Count; ++n) {
            const auto [xml, line] = element(n);
            if (n == c.Fault && c.TextBefore) elements += "\r\n\tstray text";
            elements += "\r\n\t" + xml;
            if (n < c.Fault) expected << line;
        }
        WriteBytes(path, GalleryFile(elements));
        const int fault = c.TextBefore ? Count : c.Fault;
        TGallery::SetLoadElementHookForTests([fault](TGallery*, int Index) {
            if (Index == fault) throw ETavexError(QStringLiteral("Injected fault"));
        });
        TGallery gallery(path);
        gallery.CheckLoaded();
        TGallery::SetLoadElementHookForTests({});

        // Describe lists the objects list by list; the expected lines in the
        // same order, a fresh GUID matched by any one not read.
        std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            return lists.indexOf(a.section(QLatin1Char(' '), 0, 0)) <
                   lists.indexOf(b.section(QLatin1Char(' '), 0, 0));
        });
        const QStringList actual = Describe(gallery);
        ASSERT_EQ(actual.size(), expected.size());
        QSet<QString> guids;
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QStringList want = expected[i].split(QLatin1Char(' '));
            const QStringList got = actual[i].split(QLatin1Char(' '));
            if (want[2] == QLatin1String("*")) want[2] = got[2];
            ASSERT_EQ(got, want) << i;
            EXPECT_FALSE(QUuid::fromString(got[2]).isNull());
            guids.insert(got[2]);
        }
        EXPECT_EQ(guids.size(), actual.size()) << "fresh GUIDs are unique";
        for (QObject* o : OwnedObjects(gallery))
            ASSERT_EQ(o->thread(), QCoreApplication::instance()->thread()) << o->metaObject()->className();
        EXPECT_FALSE(gallery.NeedsSaving());
        if (c.Fault == Count) {
            EXPECT_FALSE(gallery.IsReadOnly());
            // Each button shows the picture read two elements before it.
            for (int i = 0; i < gallery.ButtonCount(); ++i) {
                TTouchPanelButton* button = gallery.Buttons(i);
                TTouchPanelGraphic* face = button->GetImageReference(0);
                ASSERT_TRUE(face) << i;
                EXPECT_EQ(face->GetName(),
                          QStringLiteral("Picture %1")
                              .arg(button->GetName().section(QLatin1Char(' '), 1).toInt() - 2));
            }
        } else {
            EXPECT_TRUE(gallery.IsReadOnly());
        }
        gallery.Close();
        QCoreApplication::processEvents();
        const QString reason = c.TextBefore ? QStringLiteral("The gallery holds text outside its objects")
                                            : QStringLiteral("Injected fault");
        EXPECT_EQ(BoxTexts(), c.Fault == Count ? QStringList()
                                               : QStringList{QStringLiteral("Error loading ") + path +
                                                             QStringLiteral("\r\n\r\n") + reason});
    }
}

// A GUID that several objects of a file carry leads a reference to the first
// of them list by list (pictures before linked objects), then in file order;
// alike in a gallery read in order and in one read on several threads.
TEST_F(GalleryLoader, ReferenceToASharedGUIDLeadsToTheFirstObjectListByList) {
    const QByteArray shared = "{00000000-0000-4000-8000-0000000000AA}";
    for (const int padding : {0, 1100}) {
        SCOPED_TRACE(padding);
        QByteArray elements;
        for (int n = 1; n <= padding; ++n)
            elements += ImageElement(1000 + n);
        elements += "\r\n\t<font guid=\"" + shared + "\" name=\"Font\"/>";
        elements += "\r\n\t<button name=\"Key\"><reference type=\"Unpressed image\">" + shared +
                    "</reference></button>";
        elements += "\r\n\t<image guid=\"" + shared + "\" name=\"First picture\"/>";
        elements += "\r\n\t<image guid=\"" + shared + "\" name=\"Second picture\"/>";
        const QString path = Path(QStringLiteral("Shared%1.gallery").arg(padding));
        WriteBytes(path, GalleryFile(elements));
        TGallery gallery(path);
        ASSERT_EQ(gallery.ButtonCount(), 1);
        TTouchPanelGraphic* face = gallery.Buttons(0)->GetImageReference(0);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->GetName(), QStringLiteral("First picture"));
        gallery.Close();
    }
}

} // namespace
