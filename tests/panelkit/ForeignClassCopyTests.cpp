// Copies into a configuration or a gallery whose file (hand-edited, or
// written by another program) holds, under the GUID of an object the copy
// brings along, an object of another class: that object is no copy of it.
// The copy takes a GUID of its own, nothing links across classes, the
// target's object keeps its name and revision, no copy is left half made,
// the target's file reads back with every link and no GUID twice, and later
// copies of the same object, by whatever road they come, find that copy
// again.
#include "tests/panelkit/PanelFixture.h"

#include "designer/galleries/ImageGallery.h"
#include "plugins/core/SlideshowApplet.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

namespace {

// The tests read this value back after each copy. If it still matches, the target's own object was
// neither overwritten by the copy nor brought up to the source's revision.
const double OwnRevision = 1.0; // older than every source object's

// Every case builds one source panel with MakeSource and a target read from a file in which
// objects of other classes sit under some source GUIDs. The static helpers find the source's
// button, volume control, page, slideshow and test applets by position. The tests then use them to
// name the object whose GUID was taken and to check the copy.
class ForeignClassCopy : public PanelFixture {
protected:
    // Resources, the test applets (partners), a page with a sound and a
    // button that uses a picture, a sound, an action and an overlay font, a
    // volume control with a font and a frame, and a slideshow of two pictures.
    std::unique_ptr<TPNC_2_8> MakeSource() {
        // The names the tests expect later come from these resources: font 0 "Body", sound 0
        // "Click", picture 0 "Logo" and picture 1 "Plain".
        auto panel = MakePanel();
        AddResources(*panel);
        {
            // The suspension lasts only until the closing brace. FixIdentities and SetNeedsSaving
            // therefore run after it has ended.
            TUndoSuspension suspension;
            auto* page = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
            page->SetNameField(QStringLiteral("Lounge"));
            page->SetOnLoadSound(panel->GetSound(0));
            TTouchPanelButton* button = page->AddNewButton();
            // Each of these four links points at an object whose GUID some case hands to a target
            // object of another class. The copied button must then link copies, never the target's
            // object.
            button->SetObjectReference(ort_UnpressedImage, panel->GetImage(0));
            button->SetObjectReference(ort_Sound, panel->GetSound(0));
            button->SetObjectReference(ort_ShortPress, panel->GetMacro(1));
            button->SetObjectReference(ort_OverlayFont, panel->GetFont(0));
            // The volume control is the page's second item, so SourceVolume finds it at index 1.
            // Its font is font 0 again, so a clash on that font reaches the volume control when it
            // is dropped into a gallery.
            TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
            volume->SetFont(panel->GetFont(0));
            volume->SetFrameImage(panel->GetImage(1));
            // The slideshow shows pictures 0 and 1 at positions 0 and 1. The slideshow cases put a
            // different class under each picture's GUID and expect both pictures in the copy, in
            // this order.
            auto* slideshow =
                qobject_cast<TSlideshowApplet*>(panel->AddNewApplet(TSlideshowApplet::StaticClass()));
            slideshow->AddImage(panel->GetImage(0), 0);
            slideshow->AddImage(panel->GetImage(1), 1);
        }
        FixIdentities(*panel, 100);
        panel->SetNeedsSaving(false);
        return panel;
    }
    // Index counts only the entries that cast to a page. With entries [page, other, page], Index 1
    // skips the non-page entry and returns the third entry. An Index beyond the last page returns
    // nullptr.
    static TTouchPanelPage* Page(TTouchPanel& Panel, int Index) {
        int n = 0;
        for (int i = 0; i < Panel.GetPageCount(); ++i)
            if (auto* page = qobject_cast<TTouchPanelPage*>(Panel.GetPage(i)); page && n++ == Index)
                return page;
        return nullptr;
    }
    // MakeSource adds its page last. Passing GetPageCount() - 1 picks that page when every entry
    // before it is a page.
    static TTouchPanelPage* SourcePage(TTouchPanel& Source) {
        return Page(Source, Source.GetPageCount() - 1);
    }
    // The button is the first item added to the source page and the volume control the second.
    // These indices follow that order.
    static TTouchPanelButton* SourceButton(TTouchPanel& Source) {
        return qobject_cast<TTouchPanelButton*>(SourcePage(Source)->GetItem(0));
    }
    static TTouchPanelVolumeCtrl* SourceVolume(TTouchPanel& Source) {
        return qobject_cast<TTouchPanelVolumeCtrl*>(SourcePage(Source)->GetItem(1));
    }
    // Returns the first applet that casts to a slideshow, or nullptr if there is none.
    static TSlideshowApplet* SourceSlideshow(TTouchPanel& Source) {
        for (int i = 0; i < Source.GetAppletCount(); ++i)
            if (auto* slideshow = qobject_cast<TSlideshowApplet*>(Source.GetApplet(i))) return slideshow;
        return nullptr;
    }
    // The cast yields nullptr when applet Index is of another class. The tests rely on applets 0
    // and 1 of the source being the two partner test applets.
    static TTestApplet* TestApplet(TTouchPanel& Panel, int Index) {
        return qobject_cast<TTestApplet*>(Panel.GetApplet(Index));
    }

    // One object of the target under the GUID of a source object of another class.
    struct TClash {
        std::function<TTouchPanelStoredObject*(TTouchPanel& Source)> Taken;
        QString OwnKind; // "picture", "sound", "font", "page"
    };
    // Any kind other than picture, sound or font falls through to a page. This is how "page" is
    // made.
    static TTouchPanelStoredObject* MakeOwn(TTouchPanel& Target, const QString& Kind) {
        if (Kind == QLatin1String("picture")) return Target.AddNewImage();
        if (Kind == QLatin1String("sound")) return Target.AddNewSound();
        if (Kind == QLatin1String("font")) return Target.AddNewFont();
        return Target.AddNewPage();
    }
    // A gallery has no page branch. Any kind other than picture or sound yields a font, built from
    // a local that ends with this call. The caller uses only what AddObject returns, and the cast
    // gives nullptr if that is not a stored object.
    static TTouchPanelStoredObject* MakeOwn(TGallery& Target, const QString& Kind) {
        if (Kind == QLatin1String("picture")) return Target.AddNewImage(nullptr, false);
        if (Kind == QLatin1String("sound")) return Target.AddNewSound(nullptr);
        TTouchPanelFont font;
        return qobject_cast<TTouchPanelStoredObject*>(Target.AddObject(&font));
    }
    // Gives "Own 0", "Own 1" and so on, one per clash. The target's objects then carry names that
    // no source object has, and the checks can see whether those names survive.
    static QString OwnName(int Index) { return QStringLiteral("Own %1").arg(Index); }

    // A colour keypad read from a file (as a hand-edited or foreign one
    // comes) that holds a sound of its own under Taken's GUID; none where
    // Taken is null.
    static std::unique_ptr<TPNC_2_8> LoadedWithOwnSoundUnder(const TTouchPanelStoredObject* Taken) {
        QByteArray file;
        {
            auto edited = std::make_unique<TPNC_2_8>();
            TUndoSuspension suspension;
            edited->Init();
            if (Taken) {
                // This is a sound, while every caller passes a picture as Taken. The file
                // therefore holds another class under the picture's GUID.
                TTouchPanelStoredObject* own = MakeOwn(*edited, QStringLiteral("sound"));
                own->SetNameField(OwnName(0));
                own->SetIdentity(Taken->GetGUID(), OwnRevision);
            }
            file = SaveBytes(*edited);
        }
        auto target = std::make_unique<TPNC_2_8>();
        LoadBytes(*target, file);
        return target;
    }

    // The copy of Taken that the target holds: Taken's class and name, and a GUID of its own.
    template <class Visit>
    static void CheckCopyOf(const TTouchPanelStoredObject* Taken, Visit&& ForEachObject) {
        int copies = 0;
        ForEachObject([&](TZDMObject* o) {
            if (o->metaObject() == Taken->metaObject() && o->GetName() == Taken->GetName()) {
                ++copies;
                EXPECT_NE(o->GetGUID(), Taken->GetGUID()) << "the copy took the GUID its target holds";
            }
        });
        EXPECT_GE(copies, 1) << "no copy of " << Taken->GetName().toStdString();
    }
    // Every repeat is reported, not just the first. Three objects under one GUID give two
    // failures.
    static void CheckGUIDsApart(const QList<TZDMObject*>& Objects) {
        QSet<QUuid> seen;
        for (TZDMObject* o : Objects) {
            EXPECT_FALSE(seen.contains(o->GetGUID()))
                << "two objects under " << o->GetGUIDString().toStdString();
            seen.insert(o->GetGUID());
        }
    }
    // The list is returned as TZDMObject pointers so that CheckGUIDsApart and CheckCopyOf take
    // panel and gallery objects alike.
    static QList<TZDMObject*> StoredObjects(TTouchPanel& Panel) {
        QList<TZDMObject*> objects;
        Panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) { objects << o; });
        return objects;
    }
    // Flattens every child list of the gallery, in visiting order, into one list.
    static QList<TZDMObject*> GalleryObjects(TGallery& Gallery) {
        QList<TZDMObject*> objects;
        Gallery.ForEachChildList([&](TZDMObjectList* List) {
            for (TZDMObject* o : *List)
                objects << o;
        });
        return objects;
    }
};

// Each case makes a target whose file holds other classes under the GUIDs that the case's copy
// brings along. The case copies once, then checks the links, the target's own objects, a
// save-and-reload round trip, and that a single undo step restores the target.
TEST_F(ForeignClassCopy, AConfigurationHoldingAnotherClassUnderTheGUIDGetsACopyOfItsOwn) {
    const auto source = MakeSource();
    // Copy returns the object made in the target. Check inspects that object's links, and its
    // qobject_cast fails when a link resolved to the target's object of another class.
    const struct {
        const char* Name;
        QList<TClash> Clashes;
        std::function<TTouchPanelObject*(TTouchPanel& Target)> Copy;
        std::function<void(TTouchPanel& Target, TTouchPanelObject* Made)> Check;
    } cases[] = {
        {"pasted button: its overlay font, a picture in the target",
         {{[](TTouchPanel& s) { return s.GetFont(0); }, QStringLiteral("picture")}},
         [&](TTouchPanel& t) { return Page(t, 0)->AddNewButton(SourceButton(*source)); },
         [](TTouchPanel&, TTouchPanelObject* made) {
             // If the button linked the target's picture, which sits under the font's GUID, this
             // cast to a font would give nullptr and the assertion would fail.
             auto* font = qobject_cast<TTouchPanelFont*>(
                 qobject_cast<TTouchPanelButton*>(made)->GetObjectReference(ort_OverlayFont));
             ASSERT_TRUE(font) << "the overlay font was dropped or is another class";
             EXPECT_EQ(font->GetName(), QStringLiteral("Body"));
         }},
        {"pasted button: its action, a picture in the target",
         {{[](TTouchPanel& s) { return s.GetMacro(1); }, QStringLiteral("picture")}},
         [&](TTouchPanel& t) { return Page(t, 0)->AddNewButton(SourceButton(*source)); },
         [](TTouchPanel&, TTouchPanelObject* made) {
             EXPECT_TRUE(qobject_cast<TTouchPanelMacro*>(
                 qobject_cast<TTouchPanelButton*>(made)->GetObjectReference(ort_ShortPress)));
         }},
        {"pasted button: its sound, a picture in the target",
         {{[](TTouchPanel& s) { return s.GetSound(0); }, QStringLiteral("picture")}},
         [&](TTouchPanel& t) { return Page(t, 0)->AddNewButton(SourceButton(*source)); },
         [](TTouchPanel&, TTouchPanelObject* made) {
             EXPECT_TRUE(qobject_cast<TTouchPanelSound*>(
                 qobject_cast<TTouchPanelButton*>(made)->GetObjectReference(ort_Sound)));
         }},
        {"pasted button: its picture, a sound in the target",
         {{[](TTouchPanel& s) { return s.GetImage(0); }, QStringLiteral("sound")}},
         [&](TTouchPanel& t) { return Page(t, 0)->AddNewButton(SourceButton(*source)); },
         [](TTouchPanel&, TTouchPanelObject* made) {
             EXPECT_TRUE(qobject_cast<TTouchPanelImage*>(
                 qobject_cast<TTouchPanelButton*>(made)->GetObjectReference(ort_UnpressedImage)));
         }},
        {"copied page: its sound, a page in the target",
         {{[](TTouchPanel& s) { return s.GetSound(0); }, QStringLiteral("page")}},
         [&](TTouchPanel& t) { return t.AddNewPage(SourcePage(*source)); },
         [](TTouchPanel&, TTouchPanelObject* made) {
             // The page copy brings sound 0, whose GUID a page in the target holds. The copied
             // page's on-load sound must be a sound named "Click".
             TTouchPanelSound* sound = qobject_cast<TTouchPanelPage*>(made)->GetOnLoadSound();
             ASSERT_TRUE(sound);
             EXPECT_EQ(sound->GetName(), QStringLiteral("Click"));
         }},
        {"copied slideshow: its pictures, a font and a sound in the target",
         {{[](TTouchPanel& s) { return s.GetImage(0); }, QStringLiteral("font")},
          {[](TTouchPanel& s) { return s.GetImage(1); }, QStringLiteral("sound")}},
         [&](TTouchPanel& t) { return t.AddNewApplet(SourceSlideshow(*source)); },
         [&](TTouchPanel&, TTouchPanelObject* made) {
             // The copied slideshow must hold two pictures, not the font or sound that sit under
             // the pictures' GUIDs. Their names must match the source's at the same positions.
             auto* slideshow = qobject_cast<TSlideshowApplet*>(made);
             ASSERT_TRUE(slideshow);
             ASSERT_EQ(slideshow->GetImageCount(), 2);
             EXPECT_EQ(slideshow->GetImage(0)->GetName(), source->GetImage(0)->GetName());
             EXPECT_EQ(slideshow->GetImage(1)->GetName(), source->GetImage(1)->GetName());
         }},
        {"copied applet: it and its partner, a picture and a sound in the target",
         {{[](TTouchPanel& s) { return TestApplet(s, 0); }, QStringLiteral("picture")},
          {[](TTouchPanel& s) { return TestApplet(s, 1); }, QStringLiteral("sound")}},
         [&](TTouchPanel& t) { return t.AddNewApplet(TestApplet(*source, 0)); },
         [](TTouchPanel& t, TTouchPanelObject* made) {
             // Both partners' GUIDs are taken, so both applets need GUIDs of their own. The copy
             // must still form one cycle inside the target. An applet count of exactly two would
             // catch a second copy of the partner made while following the cycle back.
             auto* applet = qobject_cast<TTestApplet*>(made);
             ASSERT_TRUE(applet);
             auto* partner = qobject_cast<TTestApplet*>(applet->GetPartner().Get());
             ASSERT_TRUE(partner);
             EXPECT_EQ(partner->GetContainer(), static_cast<ITouchPanelObjectContainer*>(&t));
             EXPECT_EQ(partner->GetPartner().Get(), applet) << "the cycle was copied twice";
             EXPECT_EQ(t.GetAppletCount(), 2);
         }},
        {"import of a font, an older picture in the target",
         {{[](TTouchPanel& s) { return s.GetFont(0); }, QStringLiteral("picture")}},
         [&](TTouchPanel& t) { return t.ImportObject(source->GetFont(0)); },
         [](TTouchPanel&, TTouchPanelObject* made) { EXPECT_TRUE(qobject_cast<TTouchPanelFont*>(made)); }},
    };
    // Saved before any case runs. The last check of each case compares the source against these
    // bytes.
    const QByteArray sourceBytes = SaveBytes(*source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The target's file, edited by hand: its objects take the GUIDs of source objects.
        QByteArray file;
        {
            // This block builds the target like LoadedWithOwnSoundUnder, but with one object per
            // clash. Clash i is named OwnName(i) and takes the GUID of Clashes[i].Taken.
            auto edited = std::make_unique<TPNC_2_8>();
            TUndoSuspension suspension;
            edited->Init();
            for (int i = 0; i < c.Clashes.size(); ++i) {
                TTouchPanelStoredObject* own = MakeOwn(*edited, c.Clashes[i].OwnKind);
                own->SetNameField(OwnName(i));
                own->SetIdentity(c.Clashes[i].Taken(*source)->GetGUID(), OwnRevision);
            }
            file = SaveBytes(*edited);
        }
        auto target = std::make_unique<TPNC_2_8>();
        LoadBytes(*target, file);
        // The target's objects are found again by GUID after loading. own[i] thus lines up with
        // Clashes[i] and proves that the load kept them under the taken GUIDs.
        QList<TTouchPanelStoredObject*> own;
        for (const TClash& clash : c.Clashes) {
            auto* o =
                qobject_cast<TTouchPanelStoredObject*>(target->FindByGUID(clash.Taken(*source)->GetGUID()));
            ASSERT_TRUE(o);
            own << o;
        }
        // With both stacks empty, the copy below is the only step that can be reverted. The bytes
        // in before are what that revert must give back.
        Undo->Empty();
        Redo->Empty();
        const QByteArray before = SaveBytes(*target);

        // The copy is bracketed by MaintainUndo calls. The test later expects exactly one undo
        // step, and that step must restore the bytes in before.
        MaintainUndo();
        TTouchPanelObject* made = nullptr;
        ASSERT_NO_THROW(made = c.Copy(*target));
        MaintainUndo();
        ASSERT_TRUE(made);
        c.Check(*target, made);
        // For each clash, the target's object must keep its name, revision and GUID. Nothing may
        // link to it, the copy must not be that object, and a copy of the taken source object must
        // exist under another GUID.
        for (int i = 0; i < own.size(); ++i) {
            SCOPED_TRACE(OwnName(i).toStdString());
            EXPECT_EQ(own[i]->GetName(), OwnName(i));
            EXPECT_EQ(own[i]->Revision(), OwnRevision);
            EXPECT_EQ(own[i]->GetGUID(), c.Clashes[i].Taken(*source)->GetGUID());
            EXPECT_EQ(target->GetReferenceCount(own[i]), 0)
                << "something links to the object of another class";
            EXPECT_NE(made, own[i]);
            CheckCopyOf(c.Clashes[i].Taken(*source), [&](const std::function<void(TZDMObject*)>& Visit) {
                target->ForEachStoredObject([&](TTouchPanelStoredObject* o) { Visit(o); });
            });
        }
        CheckGUIDsApart(StoredObjects(*target));

        // Saved and read again: every link, no GUID twice.
        const QByteArray after = SaveBytes(*target);
        auto reloaded = std::make_unique<TPNC_2_8>();
        LoadBytes(*reloaded, after);
        EXPECT_TRUE(reloaded->GetDuplicateGUIDs().isEmpty())
            << reloaded->GetDuplicateGUIDs().join(' ').toStdString();
        EXPECT_TRUE(reloaded->GetDroppedReferences().isEmpty())
            << reloaded->GetDroppedReferences().join(' ').toStdString();
        EXPECT_EQ(SaveBytes(*reloaded), after);

        // One step, undone whole.
        Undo->Revert();
        MaintainUndo();
        EXPECT_FALSE(Undo->CanRevert());
        EXPECT_EQ(SaveBytes(*target), before);
        EXPECT_EQ(SaveBytes(*source), sourceBytes) << "the source changed";
        Undo->Empty();
        Redo->Empty();
    }
}

// The gallery counterpart of the configuration test. Each gallery file holds the clashing objects
// and is reopened from disk before the drop. Check runs once on the open gallery and once on a
// gallery reopened after saving.
TEST_F(ForeignClassCopy, AGalleryHoldingAnotherClassUnderTheGUIDGetsACopyOfItsOwn) {
    const auto source = MakeSource();
    // Devices stay with configurations: a gallery keeps no link to one.
    {
        TUndoSuspension suspension;
        TestApplet(*source, 0)->SetDevice(nullptr);
    }
    const struct {
        const char* Name;
        QList<TClash> Clashes;
        std::function<TTouchPanelObject*(TGallery& Target)> Copy;
        // Checked on the gallery after the copy and after it was saved and read again.
        std::function<void(TGallery& Target)> Check;
    } cases[] = {
        {"dropped volume control: its font, a picture in the gallery",
         {{[](TTouchPanel& s) { return s.GetFont(0); }, QStringLiteral("picture")}},
         [&](TGallery& g) { return g.AddObject(SourceVolume(*source)); },
         [](TGallery& g) {
             // The edited gallery held only the clashing picture, so exactly one volume control
             // means the drop added one.
             ASSERT_EQ(g.VolumeCtrlCount(), 1);
             TTouchPanelFont* font = g.VolumeCtrls(0)->GetFont();
             ASSERT_TRUE(font) << "the volume control lost its font";
             EXPECT_EQ(font->GetName(), QStringLiteral("Body"));
         }},
        {"dropped button: its picture, a font in the gallery",
         {{[](TTouchPanel& s) { return s.GetImage(0); }, QStringLiteral("font")}},
         [&](TGallery& g) { return g.AddObject(SourceButton(*source)); },
         [](TGallery& g) {
             ASSERT_EQ(g.ButtonCount(), 1);
             auto* picture =
                 qobject_cast<TTouchPanelImage*>(g.Buttons(0)->GetObjectReference(ort_UnpressedImage));
             ASSERT_TRUE(picture) << "the button lost its picture";
             EXPECT_EQ(picture->GetName(), QStringLiteral("Logo"));
         }},
        {"slideshow: its pictures, a font and a sound in the gallery",
         {{[](TTouchPanel& s) { return s.GetImage(0); }, QStringLiteral("font")},
          {[](TTouchPanel& s) { return s.GetImage(1); }, QStringLiteral("sound")}},
         [&](TGallery& g) { return g.AddObject(SourceSlideshow(*source)); },
         [](TGallery& g) {
             // The last slideshow among the linked objects is kept. The case then expects its two
             // pictures by name, in their source order.
             TSlideshowApplet* slideshow = nullptr;
             for (int i = 0; i < g.LinkedObjectCount(); ++i)
                 if (auto* s = qobject_cast<TSlideshowApplet*>(g.LinkedObjects(i))) slideshow = s;
             ASSERT_TRUE(slideshow);
             ASSERT_EQ(slideshow->GetImageCount(), 2);
             EXPECT_EQ(slideshow->GetImage(0)->GetName(), QStringLiteral("Logo"));
             EXPECT_EQ(slideshow->GetImage(1)->GetName(), QStringLiteral("Plain"));
         }},
        {"applet and its partner, a picture and a sound in the gallery",
         {{[](TTouchPanel& s) { return TestApplet(s, 0); }, QStringLiteral("picture")},
          {[](TTouchPanel& s) { return TestApplet(s, 1); }, QStringLiteral("sound")}},
         [&](TGallery& g) { return g.AddObject(TestApplet(*source, 0)); },
         [](TGallery& g) {
             // The applets are collected in linked-object order. Each must name the other as its
             // partner, and the first applet's font must still cast to a font.
             QList<TTestApplet*> applets;
             for (int i = 0; i < g.LinkedObjectCount(); ++i)
                 if (auto* a = qobject_cast<TTestApplet*>(g.LinkedObjects(i))) applets << a;
             ASSERT_EQ(applets.size(), 2) << "the cycle was copied twice, or not at all";
             EXPECT_EQ(applets[0]->GetPartner().Get(), applets[1]);
             EXPECT_EQ(applets[1]->GetPartner().Get(), applets[0]);
             ASSERT_TRUE(applets[0]->GetFont());
             EXPECT_TRUE(qobject_cast<TTouchPanelFont*>(applets[0]->GetFont().Get()));
         }},
        {"import of a font, an older picture in the gallery",
         {{[](TTouchPanel& s) { return s.GetFont(0); }, QStringLiteral("picture")}},
         [&](TGallery& g) { return g.ImportObject(source->GetFont(0)); },
         [](TGallery& g) {
             // Exactly one linked font: the import made a font, and the picture under the font's
             // GUID was not taken for it.
             int fonts = 0;
             for (int i = 0; i < g.LinkedObjectCount(); ++i)
                 fonts += qobject_cast<TTouchPanelFont*>(g.LinkedObjects(i)) != nullptr;
             EXPECT_EQ(fonts, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh temporary folder per case, so each case opens its own gallery file. The folder
        // is removed when the iteration ends.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Edited.gallery"));
        {
            // The editing gallery is saved and destroyed at the end of this block, before the
            // second gallery opens the same path.
            TGallery edited(path);
            TUndoSuspension suspension;
            for (int i = 0; i < c.Clashes.size(); ++i) {
                TTouchPanelStoredObject* own = MakeOwn(edited, c.Clashes[i].OwnKind);
                // The gallery MakeOwn casts AddObject's result and can give nullptr. The test
                // stops there rather than dereference it.
                ASSERT_TRUE(own);
                own->SetNameField(OwnName(i));
                own->SetIdentity(c.Clashes[i].Taken(*source)->GetGUID(), OwnRevision);
            }
            edited.Save();
        }
        TGallery gallery(path);
        QList<TTouchPanelObject*> own;
        // FindByGUID may give nullptr here. Each entry is asserted inside the loop below.
        for (const TClash& clash : c.Clashes)
            own << gallery.FindByGUID(clash.Taken(*source)->GetGUID());

        TTouchPanelObject* made = nullptr;
        ASSERT_NO_THROW(made = c.Copy(gallery));
        ASSERT_TRUE(made);
        c.Check(gallery);
        // Collected once after the copy. The loop checks that no referenced object is one of the
        // gallery's own objects.
        const QList<TTouchPanelObject*> referenced = gallery.CollectReferencedObjects();
        for (int i = 0; i < own.size(); ++i) {
            SCOPED_TRACE(OwnName(i).toStdString());
            ASSERT_TRUE(own[i]);
            EXPECT_EQ(own[i]->GetName(), OwnName(i));
            EXPECT_EQ(own[i]->Revision(), OwnRevision);
            EXPECT_EQ(own[i]->GetGUID(), c.Clashes[i].Taken(*source)->GetGUID());
            EXPECT_FALSE(referenced.contains(own[i])) << "an item links to the object of another class";
            EXPECT_NE(made, own[i]);
            CheckCopyOf(c.Clashes[i].Taken(*source), [&](const std::function<void(TZDMObject*)>& Visit) {
                for (TZDMObject* o : GalleryObjects(gallery))
                    Visit(o);
            });
        }
        CheckGUIDsApart(GalleryObjects(gallery));

        // The gallery is saved to its path and opened a second time. The reopened gallery must
        // hold no GUID twice, pass the same Check, and hold as many objects as the open one.
        gallery.Save();
        TGallery reloaded(path);
        CheckGUIDsApart(GalleryObjects(reloaded));
        c.Check(reloaded);
        EXPECT_EQ(GalleryObjects(reloaded).size(), GalleryObjects(gallery).size());
    }
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

// The target already holds an older font of the incoming one's face under a random GUID, and a
// picture under the incoming font's GUID. The import must return that font with its GUID kept and
// its name brought up to the incoming one. The picture keeps its name and GUID.
TEST_F(ForeignClassCopy, AnOlderFontOfTheSameFaceKeepsItsGUIDWhereAnotherClassHoldsTheIncomingOne) {
    const auto source = MakeSource();
    TTouchPanelFont* incoming = source->GetFont(0);
    // A fresh random GUID, so the twin clashes with nothing in the source.
    const QUuid twinGUID = QUuid::createUuid();
    const auto check = [&](TTouchPanelObject* made, TTouchPanelObject* twin, TTouchPanelObject* picture) {
        EXPECT_EQ(made, twin);
        EXPECT_EQ(twin->GetGUID(), twinGUID);
        EXPECT_EQ(twin->GetName(), incoming->GetName()) << "the font was not brought up to date";
        EXPECT_EQ(picture->GetName(), OwnName(0));
        EXPECT_EQ(picture->GetGUID(), incoming->GetGUID());
    };
    {
        SCOPED_TRACE("configuration");
        TPNC_2_8 target;
        TTouchPanelObject* twin = nullptr;
        TTouchPanelStoredObject* picture = nullptr;
        {
            TUndoSuspension suspension;
            target.Init();
            // Built from the incoming font, then renamed and given twinGUID and the older
            // revision. What the import finds is the same font under another identity.
            twin = target.AddNewFont(incoming);
            twin->SetNameField(QStringLiteral("Twin"));
            twin->SetIdentity(twinGUID, OwnRevision);
            picture = MakeOwn(target, QStringLiteral("picture"));
            picture->SetNameField(OwnName(0));
            picture->SetIdentity(incoming->GetGUID(), OwnRevision);
        }
        check(target.ImportObject(incoming), twin, picture);
        CheckGUIDsApart(StoredObjects(target));
    }
    {
        SCOPED_TRACE("gallery");
        QTemporaryDir folder;
        TGallery gallery(folder.filePath(QStringLiteral("Fonts.gallery")));
        TTouchPanelObject* twin = nullptr;
        TTouchPanelStoredObject* picture = nullptr;
        {
            TUndoSuspension suspension;
            // In a gallery the twin comes from AddObject, then takes the same name, GUID and
            // revision as in the configuration.
            twin = gallery.AddObject(incoming);
            twin->SetNameField(QStringLiteral("Twin"));
            twin->SetIdentity(twinGUID, OwnRevision);
            picture = MakeOwn(gallery, QStringLiteral("picture"));
            picture->SetNameField(OwnName(0));
            picture->SetIdentity(incoming->GetGUID(), OwnRevision);
        }
        check(gallery.ImportObject(incoming), twin, picture);
        CheckGUIDsApart(GalleryObjects(gallery));
    }
}

// The same button pasted six times (the designer's paste of the clipboard's
// button onto a page), or dropped six times into a gallery, where the target
// holds a sound under the GUID of the button's picture: the picture's copy
// had to take a GUID of its own, and every later paste finds it there, as
// where nothing clashes. A paste undone takes its copy along: the next paste
// makes one again and links it, never the undone one.
TEST_F(ForeignClassCopy, RepeatedPastesFindTheCopyThatTookAGUIDOfItsOwn) {
    const auto source = MakeSource();
    TTouchPanelImage* picture = source->GetImage(0);
    // Selects images named like the source picture. These are the copies of it, whatever GUID they
    // carry.
    const auto pictures = [&](const QList<TZDMObject*>& Objects) {
        QList<TTouchPanelImage*> found;
        for (TZDMObject* o : Objects)
            if (auto* image = qobject_cast<TTouchPanelImage*>(o); image && image->GetName() == picture->GetName())
                found << image;
        return found;
    };
    // The same steps run with and without a sound under the picture's GUID. The copy keeps the
    // picture's GUID only when nothing clashes.
    for (const bool clash : {false, true}) {
        SCOPED_TRACE(clash ? "a sound under the picture's GUID" : "nothing under the picture's GUID");
        {
            SCOPED_TRACE("configuration");
            // Passing nullptr yields a target with no own sound. The clash-free run thus reads its
            // target from a file in the same way.
            auto target = LoadedWithOwnSoundUnder(clash ? picture : nullptr);
            TTouchPanelPage* page = Page(*target, 0);
            ASSERT_TRUE(page);
            Undo->Empty();
            Redo->Empty();
            // clip is the single object that every paste below adds.
            SourceButton(*source)->CopyToClipboard();
            TTouchPanelObject* clip = qobject_cast<TTouchPanelObject*>(GetClipboardObject());
            ASSERT_TRUE(clip);

            // Pasted once and undone: the next paste does not find the undone copy.
            MaintainUndo();
            ASSERT_TRUE(page->AddObject(clip));
            MaintainUndo();
            // QPointer turns into null if the revert deletes the copy, so the later contains check
            // never compares a dangling pointer.
            QList<QPointer<TTouchPanelImage>> undone;
            for (TTouchPanelImage* image : pictures(StoredObjects(*target))) undone << image;
            EXPECT_EQ(undone.size(), 1) << "copies of the picture after one paste";
            Undo->Revert();
            MaintainUndo();
            EXPECT_TRUE(pictures(StoredObjects(*target)).isEmpty());

            QList<TTouchPanelButton*> pasted;
            // MaintainUndo after each paste makes six separate steps. The six reverts further down
            // rely on this.
            for (int i = 0; i < 6; ++i) {
                pasted << qobject_cast<TTouchPanelButton*>(page->AddObject(clip));
                MaintainUndo();
                ASSERT_TRUE(pasted.last());
            }
            // After six pastes exactly one picture copy exists. Every pasted button links it, and
            // none of them links the copy that was undone.
            const QList<TTouchPanelImage*> copies = pictures(StoredObjects(*target));
            EXPECT_EQ(copies.size(), 1) << "copies of the picture after six pastes";
            ASSERT_FALSE(copies.isEmpty());
            for (const QPointer<TTouchPanelImage>& image : undone)
                EXPECT_FALSE(copies.contains(image.data())) << "an undone copy came back";
            for (TTouchPanelButton* button : pasted)
                EXPECT_EQ(button->GetObjectReference(ort_UnpressedImage), copies.first());
            EXPECT_EQ(copies.first()->GetGUID() == picture->GetGUID(), !clash);
            CheckGUIDsApart(StoredObjects(*target));

            // All six undone and the first redone: the copy that comes back is found again.
            for (int i = 0; i < 6; ++i) {
                Undo->Revert();
                MaintainUndo();
            }
            EXPECT_TRUE(pictures(StoredObjects(*target)).isEmpty());
            Redo->Revert();
            MaintainUndo();
            ASSERT_EQ(pictures(StoredObjects(*target)), copies);
            auto* again = qobject_cast<TTouchPanelButton*>(page->AddObject(clip));
            ASSERT_TRUE(again);
            EXPECT_EQ(pictures(StoredObjects(*target)), copies);
            EXPECT_EQ(again->GetObjectReference(ort_UnpressedImage), copies.first());
            // The clipboard object and both undo stacks are cleared, so the gallery part and the
            // next clash value start empty.
            ReleaseClipboardObject();
            Undo->Empty();
            Redo->Empty();
        }
        {
            SCOPED_TRACE("gallery");
            QTemporaryDir folder;
            // The gallery starts empty at a fresh path. The clash, when wanted, is added directly
            // rather than read from a file.
            TGallery gallery(folder.filePath(QStringLiteral("Edited.gallery")));
            if (clash) {
                TUndoSuspension suspension;
                TTouchPanelStoredObject* own = MakeOwn(gallery, QStringLiteral("sound"));
                own->SetNameField(OwnName(0));
                own->SetIdentity(picture->GetGUID(), OwnRevision);
            }
            // Six drops of the same source button. They must share one picture copy, just as the
            // six pastes do.
            for (int i = 0; i < 6; ++i)
                ASSERT_TRUE(gallery.AddObject(SourceButton(*source)));
            ASSERT_EQ(gallery.ButtonCount(), 6);
            const QList<TTouchPanelImage*> copies = pictures(GalleryObjects(gallery));
            EXPECT_EQ(copies.size(), 1) << "copies of the picture after six drops";
            ASSERT_FALSE(copies.isEmpty());
            for (int i = 0; i < gallery.ButtonCount(); ++i)
                EXPECT_EQ(gallery.Buttons(i)->GetObjectReference(ort_UnpressedImage), copies.first());
        }
    }
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

// The resources list's drop of a picture and a macro that names it (in
// either order) into a configuration that holds a sound under the picture's
// GUID: one copy of the picture, the one returned, and the macro's copy (and
// the image array that the macro's other item brings) link it.
TEST_F(ForeignClassCopy, CopiesOfSeveralObjectsLinkTheReturnedCopyThatTookAGUIDOfItsOwn) {
    const auto source = MakeSource();
    TTouchPanelImage* picture = source->GetImage(0);
    TTouchPanelMacro* macro = source->GetMacro(1); // its first item's overlay is the picture
    // Checks the setup this test relies on: the macro's first item overlays the very picture whose
    // GUID the target's sound holds.
    ASSERT_EQ(qobject_cast<TTouchPanelMacroCommand*>(macro->GetItem(0))->GetOverlay(), picture);
    for (const bool pictureFirst : {true, false}) {
        SCOPED_TRACE(pictureFirst ? "picture, macro" : "macro, picture");
        auto target = LoadedWithOwnSoundUnder(picture);
        const QList<TTouchPanelObject*> sources =
            pictureFirst ? QList<TTouchPanelObject*>{picture, macro} : QList<TTouchPanelObject*>{macro, picture};
        // The copies are expected in the order of sources. The indices below pick the picture and
        // the macro by pictureFirst.
        const QList<TTouchPanelObject*> copies = target->CopyObjects(sources);
        ASSERT_EQ(copies.size(), 2);
        auto* pictureCopy = qobject_cast<TTouchPanelImage*>(copies[pictureFirst ? 0 : 1]);
        auto* macroCopy = qobject_cast<TTouchPanelMacro*>(copies[pictureFirst ? 1 : 0]);
        ASSERT_TRUE(pictureCopy);
        ASSERT_TRUE(macroCopy);
        // Only one picture named like the source may exist after the copy, whichever of the two
        // objects was listed first.
        int pictures = 0;
        target->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            pictures += qobject_cast<TTouchPanelImage*>(o) && o->GetName() == picture->GetName();
        });
        EXPECT_EQ(pictures, 1) << "copies of the picture";
        // The macro's first item must overlay the returned picture copy. Its second item overlays
        // a graphic array whose image 0 is that same copy.
        EXPECT_EQ(qobject_cast<TTouchPanelMacroCommand*>(macroCopy->GetItem(0))->GetOverlay(), pictureCopy);
        auto* second = qobject_cast<TTouchPanelMacroCommand*>(macroCopy->GetItem(1));
        ASSERT_TRUE(second);
        auto* array = qobject_cast<TTouchPanelGraphicArray*>(second->GetOverlay());
        ASSERT_TRUE(array);
        EXPECT_EQ(array->GetImage(0), pictureCopy);
        CheckGUIDsApart(StoredObjects(*target));
    }
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

// One object (a picture, a macro, a page or a sound) travels between
// configurations of one kind and a gallery through the clipboard, the
// paste importing it as a drop or a paste onto an item does. Some of them,
// read from hand-edited files, hold another class under its GUID, so the
// copies made there take GUIDs of their own; every road then ends with the
// same documents (counted class by class) as where nothing clashes: the
// last paste finds the copy the target holds, along the whole road and
// both ways, and links that one. So too after every document was saved
// and read again before the last paste (the files unchanged in form).
class CopyRoads : public ForeignClassCopy {
protected:
    // These values index docs, held and guids. The loops that run d from A to G rely on this
    // order.
    enum { A, B, C, G }; // three configurations and a gallery

    // A configuration or the gallery of one road.
    struct TDocument {
        std::unique_ptr<TTouchPanel> Panel;
        std::unique_ptr<TGallery> Gallery;
        QString GalleryPath;
        // Dispatches to whichever document is open. Calling it with neither set would dereference
        // a null Gallery.
        TTouchPanelObject* Import(TTouchPanelObject* Object) {
            return Panel ? Panel->ImportObject(Object) : Gallery->ImportObject(Object);
        }
        QList<TZDMObject*> Objects() { return Panel ? StoredObjects(*Panel) : GalleryObjects(*Gallery); }
        // How many objects of each class the document holds.
        std::string Counts() {
            QMap<QString, int> counts;
            for (TZDMObject* o : Objects())
                ++counts[QString::fromLatin1(o->metaObject()->className())];
            QStringList text;
            for (auto i = counts.cbegin(); i != counts.cend(); ++i)
                text << QStringLiteral("%1 %2").arg(i.value()).arg(i.key());
            return text.join(QStringLiteral(", ")).toStdString();
        }
        // Its objects of Object's class and name.
        QList<TTouchPanelObject*> CopiesOf(const TTouchPanelObject* Object) {
            QList<TTouchPanelObject*> copies;
            for (TZDMObject* o : Objects())
                if (auto* held = qobject_cast<TTouchPanelObject*>(o);
                    held && held->SameClassAs(Object) && held->GetName() == Object->GetName())
                    copies << held;
            return copies;
        }
        // Saved and read again; the file reads back as it was written.
        void Reload() {
            if (Gallery) {
                Gallery->Save();
                Gallery = std::make_unique<TGallery>(GalleryPath);
                Gallery->CheckLoaded();
                return;
            }
            const QByteArray bytes = SaveBytes(*Panel);
            Panel.reset(qobject_cast<TTouchPanel*>(Panel->GetClass()->Create(nullptr)));
            LoadBytes(*Panel, bytes);
            EXPECT_EQ(SaveBytes(*Panel), bytes);
        }
        // Matching the exact class as well as the GUID matters here. In a clashing document
        // another class may share the GUID.
        TTouchPanelObject* Find(const QUuid& GUID, const QMetaObject* Class) {
            for (TZDMObject* o : Objects())
                if (o->GetGUID() == GUID && o->metaObject() == Class)
                    return qobject_cast<TTouchPanelObject*>(o);
            return nullptr;
        }
    };

    struct TKind {
        const char* Name;
        std::function<TTouchPanel*()> Make;
    };
    // Kind.Make hands over a raw pointer, and the unique_ptr owns it from then on.
    static std::unique_ptr<TTouchPanel> Empty(const TKind& Kind) {
        std::unique_ptr<TTouchPanel> panel(Kind.Make());
        TUndoSuspension suspension;
        panel->Init();
        return panel;
    }
    // The resources, and a page of its own.
    static std::unique_ptr<TTouchPanel> Source(const TKind& Kind) {
        auto panel = Empty(Kind);
        AddResources(*panel);
        {
            TUndoSuspension suspension;
            panel->AddNewPage()->SetNameField(QStringLiteral("Lounge"));
        }
        FixIdentities(*panel, 100);
        return panel;
    }
    // A configuration of Kind read from a file that holds an object of
    // OwnKind under GUID.
    static std::unique_ptr<TTouchPanel> Edited(const TKind& Kind, const QString& OwnKind, const QUuid& GUID) {
        QByteArray file;
        {
            auto edited = Empty(Kind);
            TUndoSuspension suspension;
            TTouchPanelStoredObject* own = MakeOwn(*edited, OwnKind);
            own->SetNameField(OwnName(0));
            own->SetIdentity(GUID, OwnRevision);
            file = SaveBytes(*edited);
        }
        std::unique_ptr<TTouchPanel> panel(Kind.Make());
        LoadBytes(*panel, file);
        return panel;
    }
};

TEST_F(CopyRoads, EveryRoadEndsWithTheDocumentsThatTheSameStepsMakeWithoutTheClash) {
    const TKind kinds[] = {
        {"colour keypad", [] { return new TPNC_2_8; }},
        {"amplifier display", [] { return new TVX_620MV_GUI; }},
        {"display keypad", [] { return new TPND; }},
    };
    // OwnKind is always a class other than the travelling object's. InGallery limits the gallery
    // road to pictures and sounds.
    const struct {
        const char* Name;
        std::function<TTouchPanelObject*(TTouchPanel& Source)> Travelling;
        QString OwnKind; // of the object under its GUID
        bool InGallery;  // galleries hold pictures and sounds
    } objects[] = {
        {"picture", [](TTouchPanel& s) { return s.GetImage(0); }, QStringLiteral("sound"), true},
        {"sound", [](TTouchPanel& s) { return s.GetSound(0); }, QStringLiteral("picture"), true},
        {"macro", [](TTouchPanel& s) { return s.GetMacro(1); }, QStringLiteral("picture"), false},
        {"page", [](TTouchPanel& s) { return s.GetPage(s.GetPageCount() - 1); }, QStringLiteral("sound"),
         false},
    };
    // Steps are (from, to) pastes run in order, and Target is the document checked at the end. For
    // example, in "chain A-B-C, then A-C" with B clashing, B's copy takes its own GUID, C copies
    // B's, and the final paste from A must find C's copy.
    const struct {
        const char* Name;
        QList<int> Clashing; // the documents that hold another class under the object's GUID
        QList<std::pair<int, int>> Steps;
        int Target;
        bool ViaGallery;
    } roads[] = {
        {"round trip A-B-A", {B}, {{A, B}, {B, A}}, A, false},
        {"chain A-B-C, then A-C", {B}, {{A, B}, {B, C}, {A, C}}, C, false},
        {"siblings A-B and A-C, then C-B", {C}, {{A, B}, {A, C}, {C, B}}, B, false},
        {"siblings A-B and A-C, then C-B, both clashing", {B, C}, {{A, B}, {A, C}, {C, B}}, B, false},
        {"gallery between A and B", {G}, {{A, G}, {G, B}, {A, B}}, B, true},
    };
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        for (const auto& object : objects) {
            SCOPED_TRACE(object.Name);
            for (const auto& road : roads) {
                if (road.ViaGallery && !object.InGallery) continue;
                SCOPED_TRACE(road.Name);
                for (const bool reload : {false, true}) {
                    SCOPED_TRACE(reload ? "all saved and read again before the last paste" : "all open");
                    // Indexed by clash. The without-clash run fills entry 0 first, and both runs
                    // must leave the target with the same counts.
                    std::string counts[2];
                    for (const bool clash : {false, true}) {
                        SCOPED_TRACE(clash ? "with the clash" : "without the clash");
                        QTemporaryDir folder;
                        TDocument docs[4];
                        docs[A].Panel = Source(kind);
                        TTouchPanelObject* travelling = object.Travelling(*docs[A].Panel);
                        ASSERT_TRUE(travelling);
                        const QUuid guid = travelling->GetGUID();
                        const QMetaObject* travellingClass = travelling->metaObject();
                        // Without the clash the other object is there all the same, under a GUID of its own.
                        const auto ownGUID = [&](int Doc) {
                            return clash && road.Clashing.contains(Doc) ? guid : QUuid::createUuid();
                        };
                        // B and C are made for every road, even one that never uses C. The
                        // document contents stay comparable between roads.
                        for (int doc : {B, C})
                            docs[doc].Panel = Edited(kind, object.OwnKind, ownGUID(doc));
                        if (road.ViaGallery) {
                            docs[G].GalleryPath = folder.filePath(QStringLiteral("Edited.gallery"));
                            {
                                TGallery edited(docs[G].GalleryPath);
                                TUndoSuspension suspension;
                                TTouchPanelStoredObject* own = MakeOwn(edited, object.OwnKind);
                                own->SetNameField(OwnName(0));
                                own->SetIdentity(ownGUID(G), OwnRevision);
                                edited.Save();
                            }
                            docs[G].Gallery = std::make_unique<TGallery>(docs[G].GalleryPath);
                        }
                        Undo->Empty();
                        Redo->Empty();

                        // Each document's copy of the travelling object, by GUID once read again.
                        TTouchPanelObject* held[4] = {travelling, nullptr, nullptr, nullptr};
                        TTouchPanelObject* found = nullptr;
                        for (int step = 0; step < road.Steps.size(); ++step) {
                            const auto [from, to] = road.Steps[step];
                            // Before the last paste every document is saved and read again. The
                            // GUIDs are recorded first because held pointers go stale on reload,
                            // and each copy is then found again by GUID and class.
                            const bool last = step == road.Steps.size() - 1;
                            if (last && reload) {
                                QUuid guids[4];
                                for (int d = A; d <= G; ++d)
                                    if (held[d]) guids[d] = held[d]->GetGUID();
                                for (TDocument& doc : docs)
                                    if (doc.Panel || doc.Gallery) doc.Reload();
                                for (int d = A; d <= G; ++d)
                                    if (held[d]) {
                                        held[d] = docs[d].Find(guids[d], travellingClass);
                                        ASSERT_TRUE(held[d]) << "document " << d << " lost its copy";
                                    }
                            }
                            // The source of each step must already hold a copy. For B to A, that
                            // copy came from an earlier step into B.
                            ASSERT_TRUE(held[from]) << "step " << step;
                            // found is what the target held before this paste. After the last step
                            // it must equal the object the paste returned.
                            found = held[to];
                            held[from]->CopyToClipboard();
                            auto* clip = qobject_cast<TTouchPanelObject*>(GetClipboardObject());
                            ASSERT_TRUE(clip);
                            TTouchPanelObject* made = nullptr;
                            ASSERT_NO_THROW(made = docs[to].Import(clip));
                            MaintainUndo();
                            ASSERT_TRUE(made) << "step " << step;
                            // The object this paste returned becomes the copy that later steps
                            // copy from or compare against.
                            held[to] = made;
                        }
                        TDocument& target = docs[road.Target];
                        ASSERT_TRUE(found) << "the road's target held no copy before the last paste";
                        EXPECT_EQ(held[road.Target], found) << "the last paste did not link the copy held";
                        // After the whole road, the target holds one object of the travelling
                        // class and name. It holds no GUID twice, and nothing in a configuration
                        // links its own object.
                        EXPECT_EQ(target.CopiesOf(found).size(), 1) << "copies of the object in the target";
                        CheckGUIDsApart(target.Objects());
                        for (TZDMObject* o : target.Objects())
                            if (auto* own = qobject_cast<TTouchPanelObject*>(o);
                                own && own->GetName() == OwnName(0) && target.Panel)
                                EXPECT_EQ(target.Panel->GetReferenceCount(own), 0)
                                    << "something links to the object of another class";
                        // Stored per clash value and compared after both runs. The clash must not
                        // change which classes the target ends with, or how many of each.
                        counts[clash] = target.Counts();
                        ReleaseClipboardObject();
                        Undo->Empty();
                        Redo->Empty();
                    }
                    EXPECT_EQ(counts[true], counts[false]) << "the target's objects by class";
                }
            }
        }
    }
    // The fixture's mBoxes must have collected nothing over every kind, object, road and reload.
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

} // namespace
