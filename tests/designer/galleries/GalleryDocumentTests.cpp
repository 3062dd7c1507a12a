// The gallery document: its lists and copies, the import and purge rules,
// the change report, themes, and the gallery file (writing, the read table,
// read-only files).
#include "tests/designer/galleries/GalleryFixture.h"
#include "tests/support/FileSizeLimit.h"

#include "model/ZDMUndo.h"

#include <QDir>
#include <sys/stat.h>

namespace {

// An applet class at an object-type number's GUID (older files name
// applets by that number).
class TTypedTestApplet : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{16F6B4A1-B17E-4676-B82D-2995FE705C4C}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTypedTestApplet)

public:
    explicit TTypedTestApplet(TZDMObject* Owner = nullptr) : TTouchPanelApplet(Owner) {}
};

// Extends the gallery fixture with the typed applet's registration, a configuration made once per
// test on first use, and mKeep, which holds the objects that tests create with that configuration
// as their owner.
class GalleryDocument : public GalleryFixture {
protected:
    // SetUp runs before every test, but the registration sits in a function-local static, so it
    // runs once per process. The assertion that type number 77 maps to this class's GUID is what
    // AppletNamedByTypeNumberLoadsAsItsClass relies on.
    void SetUp() override {
        GalleryFixture::SetUp();
        static const bool registered = [] {
            RegisterZDMObjectClass<TTypedTestApplet>();
            return true;
        }();
        (void)registered;
        ASSERT_EQ(MapObjectTypeID(77), TTypedTestApplet::StaticClass()->GetClassGUID());
    }

    // A loaded gallery of a file that does not exist yet.
    std::unique_ptr<TGallery> NewGallery(const QString& Name = QStringLiteral("Test.gallery")) {
        // CheckLoaded is called before anything is added, so later adds act on a loaded, empty
        // gallery. The file is first written by Save or Close.
        auto gallery = std::make_unique<TGallery>(Path(Name));
        gallery->CheckLoaded();
        return gallery;
    }

    // The gallery with one picture of its own, saved; the file's bytes, as
    // they stand before the drops (undo starts from here).
    QByteArray SaveBeforeDrops(TGallery& Gallery) {
        // Undo and redo are emptied after the save so that the undo checks in the drop tests see
        // only the groups the drops make. After one revert, CanRevert must be false.
        Gallery.AddNewImage(nullptr, false)->SetName(QStringLiteral("Sky"));
        Gallery.Save();
        Undo->Empty();
        Redo->Empty();
        // Reading the gallery's name gives the bytes at the saved path. The drop tests compare
        // these bytes with reads of Path("Test.gallery").
        return ReadBytes(Gallery.GetName());
    }

    // A button of a configuration: picture reference 0, an action at 5, global.
    TTouchPanelButton* SourceButton(TTouchPanel& Panel, TTouchPanelImage* Picture, TTouchPanelMacro* Action) {
        // The button is owned by the panel and also by mKeep, so TearDown deletes it before the
        // panel is reset.
        auto* button = new TTouchPanelButton(&Panel);
        mKeep.emplace_back(button);
        button->SetObjectReference(ort_UnpressedImage, Picture);
        button->SetObjectReference(ort_ShortPress, Action);
        // The global flag is set so the round-trip test can check that the gallery's copy loses
        // it.
        button->SetGlobal(true);
        return button;
    }

    void TearDown() override {
        // mKeep is cleared before mPanel is reset because its objects were created with the panel
        // as their owner. The fixture's own teardown runs last.
        mKeep.clear();
        mPanel.reset();
        GalleryFixture::TearDown();
    }

    // A configuration with fonts and applets (fixture's), kept for the test.
    TPNC_2_8* Panel() {
        // The configuration is made on the first call; later calls in the same test return that
        // same one.
        if (!mPanel) mPanel = MakePanel();
        return mPanel.get();
    }

    std::unique_ptr<TPNC_2_8> mPanel;
    std::vector<std::unique_ptr<TZDMObject>> mKeep;
};

// Builds one gallery object of each kind, closes the gallery (which saves it), and checks the
// order of the root tags. It then reloads the file, checks the counts and the picture link, and
// saves again without a change, expecting the same bytes.
TEST_F(GalleryDocument, RoundTripWritesEveryKindInOrderAndReadsItBack) {
    TPNC_2_8* panel = Panel();
    // This configuration picture is what the source button points at. Dropping the button into the
    // gallery must bring in a copy of it as a page-item picture with the same GUID.
    TTouchPanelImage* panelPicture = panel->AddNewImage();
    panelPicture->SetGraphic(SolidImage(8, 6, qRgb(0, 128, 0)));
    panelPicture->SetNameField(QStringLiteral("Face"));
    TTouchPanelMacro* action = panel->AddNewMacro();
    TTouchPanelButton* source = SourceButton(*panel, panelPicture, action);

    const QString path = Path(QStringLiteral("Round.gallery"));
    {
        TGallery gallery(path);
        TTouchPanelImage* picture = gallery.AddNewImage(nullptr, false);
        picture->SetGraphic(SolidImage(32, 24, qRgb(200, 0, 0)));
        picture->SetName(QStringLiteral("Sky"));
        // A text picture counts among Images: the reloaded gallery has 2 images, and Images(1) is
        // the text one.
        gallery.AddNewTextImage(false)->SetText(QStringLiteral("Hello"));
        TTouchPanelButton* button = gallery.AddNewButton(source);
        // The group source holds an item made from the source button. Its gallery copy is checked
        // below for the same loss of action and global flag.
        auto* groupSource = new TTouchPanelPageItemGroup(panel);
        mKeep.emplace_back(groupSource);
        groupSource->AddNewItem(TTouchPanelButton::StaticClass(), source);
        gallery.AddNewGroup(groupSource);
        // The volume control and the sound are added with no source. The sound gets a wave
        // afterwards so that the file has wave data to write.
        gallery.AddNewVolumeCtrl(nullptr);
        gallery.AddNewSound(nullptr)->SetWave(MakeWave(8000, 400));
        auto* applet = qobject_cast<TTestApplet*>(panel->GetApplet(0));
        ASSERT_TRUE(applet);
        // Devices stay with configurations: a gallery keeps no link to one.
        applet->SetDevice(nullptr);
        // The applet and the font go through AddObject and end up in LinkedObjects. The expected
        // tag list reads their kinds from that list.
        ASSERT_TRUE(gallery.AddObject(applet));
        ASSERT_TRUE(gallery.AddObject(panel->GetFont(0)));

        // The button keeps its picture (as a page-item picture) but no action, and is not global.
        ASSERT_EQ(gallery.PageItemImageCount(), 1);
        EXPECT_EQ(button->GetObjectReference(ort_UnpressedImage), gallery.PageItemImages(0));
        EXPECT_EQ(gallery.PageItemImages(0)->GetGUID(), panelPicture->GetGUID());
        // Walks the reference types from ort_ShortPress to ort_OverlayFont, skipping ort_Unused9,
        // and expects each one to be empty on the copy.
        for (int t = ort_ShortPress; t <= ort_OverlayFont; ++t) {
            SCOPED_TRACE(t);
            if (t == ort_Unused9) continue;
            EXPECT_EQ(button->GetObjectReference(t), nullptr);
        }
        EXPECT_FALSE(button->GetGlobal());
        TTouchPanelPageItem* grouped = gallery.Groups(0)->GetItem(0);
        EXPECT_FALSE(grouped->GetGlobal());
        EXPECT_EQ(qobject_cast<TTouchPanelButton*>(grouped)->GetObjectReference(ort_ShortPress), nullptr);
        // Close is expected to save: NeedsSaving goes from true to false, and the file read below
        // exists only because of that save.
        EXPECT_TRUE(gallery.NeedsSaving());
        gallery.Close();
        EXPECT_FALSE(gallery.NeedsSaving());

        // The three picture tags cover the shown picture, the page-item picture and the text
        // picture. Linked objects follow in their list order, each tagged "font" or "applet" by
        // its class.
        QStringList expected = {"image", "image", "menu_item_image", "button", "page_item_group", "volume_control",
                                "sound"};
        for (int i = 0; i < gallery.LinkedObjectCount(); ++i)
            expected << (qobject_cast<TTouchPanelFont*>(gallery.LinkedObjects(i)) ? "font" : "applet");
        EXPECT_EQ(RootTags(ReadBytes(path)), expected);
    }

    // The first file is kept so that a second save of the reloaded gallery can be compared with it
    // byte for byte.
    const QByteArray written = ReadBytes(path);
    TGallery reloaded(path);
    EXPECT_EQ(reloaded.ImageCount(), 2);
    EXPECT_EQ(reloaded.PageItemImageCount(), 1);
    EXPECT_EQ(reloaded.ButtonCount(), 1);
    EXPECT_EQ(reloaded.GroupCount(), 1);
    EXPECT_EQ(reloaded.VolumeCtrlCount(), 1);
    EXPECT_EQ(reloaded.SoundCount(), 1);
    // At least two, not exactly two: the applet may bring other linked objects with it, as the
    // undo test's "applet with its font and partner" case shows.
    EXPECT_GE(reloaded.LinkedObjectCount(), 2);
    EXPECT_TRUE(qobject_cast<TTouchPanelTextImage*>(reloaded.Images(1)));
    EXPECT_EQ(reloaded.Buttons(0)->GetObjectReference(ort_UnpressedImage), reloaded.PageItemImages(0));
    EXPECT_FALSE(reloaded.NeedsSaving());
    EXPECT_FALSE(reloaded.IsReadOnly());
    // Written again, the file is the same.
    reloaded.Save();
    EXPECT_EQ(ReadBytes(path).toStdString(), written.toStdString());
    // Nothing in the whole round trip may raise a message box.
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

// Names and texts that XML would change on reading (a CR, CR LF, a TAB) come
// back from a gallery file and from a configuration as they were written:
// saved, read, saved again, the same bytes. Control: plain ones.
TEST_F(GalleryDocument, NamesAndTextsReadBackAsWrittenByteForByte) {
    // XML line-end handling turns CR LF into LF, and attribute-value normalisation turns CR, LF
    // and TAB into spaces. The two odd texts test both rules; "Sky line" is the control that no
    // rule changes.
    const QString texts[] = {QStringLiteral("Sky line"), QStringLiteral("Sky\rline"), QStringLiteral("a\r\nb\tc")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // A gallery.
        const QString path = Path(QStringLiteral("Texts.gallery"));
        // Each text starts from a new file. The remove fails harmlessly when no file is there yet.
        QFile::remove(path);
        {
            TGallery gallery(path);
            gallery.CheckLoaded();
            gallery.AddNewImage(nullptr, false)->SetName(text);
            gallery.AddNewTextImage(false)->SetText(text);
            gallery.Save();
        }
        const QByteArray written = ReadBytes(path);
        {
            TGallery reloaded(path);
            ASSERT_EQ(reloaded.ImageCount(), 2);
            EXPECT_EQ(reloaded.Images(0)->GetName(), text);
            auto* textImage = qobject_cast<TTouchPanelTextImage*>(reloaded.Images(1));
            ASSERT_TRUE(textImage);
            EXPECT_EQ(textImage->GetText(), text);
            reloaded.Save();
        }
        // The second save must reproduce the first byte for byte, which shows that reading lost
        // nothing.
        EXPECT_EQ(ReadBytes(path).toStdString(), written.toStdString());

        // A configuration.
        const QString config = Path(QStringLiteral("Texts.keycfg"));
        // The configuration goes the same way: FileSave, then LoadXMLDocument and FileLoad into a
        // new panel, then FileSave again and a byte comparison.
        std::unique_ptr<TPNC_2_8> panel = MakePanel();
        TTouchPanelImage* picture = panel->AddNewImage();
        picture->SetName(text);
        panel->AddNewTextImage()->SetText(text);
        panel->SetName(config);
        ASSERT_TRUE(panel->FileSave());
        const QByteArray saved = ReadBytes(config);
        std::unique_ptr<TPNC_2_8> opened = MakePanel();
        pugi::xml_document document;
        ASSERT_TRUE(LoadXMLDocument(document, config).Ok);
        opened->FileLoad(document, config, true);
        bool foundName = false, foundText = false;
        // The pictures are found by scanning every image rather than by index, so pictures already
        // present in a new panel do not matter.
        for (int i = 0; i < opened->GetImageCount(); ++i) {
            foundName = foundName || opened->GetImage(i)->GetName() == text;
            if (auto* t = qobject_cast<TTouchPanelTextImage*>(opened->GetImage(i)))
                foundText = foundText || t->GetText() == text;
        }
        EXPECT_TRUE(foundName);
        EXPECT_TRUE(foundText);
        ASSERT_TRUE(opened->FileSave());
        EXPECT_EQ(ReadBytes(config).toStdString(), saved.toStdString());
    }
}

// The short name is the last path part up to its first dot. For example,
// "/home/u/My.Pictures.gallery" gives "My", and a name without a dot such as "Studio" is kept
// whole. The paths need not exist, since only the string is used.
TEST_F(GalleryDocument, ShortNameIsTheFileNameBeforeItsFirstDot) {
    const struct {
        const char* Path;
        const char* Short;
    } cases[] = {
        {"/home/u/My.Pictures.gallery", "My"},
        {"/srv/share/Studio.gallery", "Studio"},
        {"/srv/share/Studio", "Studio"},
        {"relative/Tones.sounds", "Tones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(TGallery(QString::fromLatin1(c.Path)).ShortName(), QString::fromLatin1(c.Short));
    }
}

// An incoming object with the gallery's GUID is merged into the existing copy. It replaces that
// copy's content only when its revision is strictly higher: against 100, an incoming 101 renames
// the copy to "Incoming", while 100 and 50 leave "Gallery copy".
TEST_F(GalleryDocument, ImportKeepsTheNewerRevisionAndTakesOnlyStoredKinds) {
    auto gallery = NewGallery();
    TTouchPanelImage* kept = gallery->AddNewImage(nullptr, false);

    const struct {
        const char* Name;
        double Revision;
        const char* Result;
    } cases[] = {
        {"older in gallery", 101, "Incoming"},
        {"equal", 100, "Gallery copy"},
        {"newer in gallery", 50, "Gallery copy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The name and revision are reset on each pass because the first case overwrites them.
        kept->SetNameField(QStringLiteral("Gallery copy"));
        kept->SetRevision(100);
        TTouchPanelImage incoming;
        incoming.SetGUID(kept->GetGUID());
        incoming.SetNameField(QStringLiteral("Incoming"));
        incoming.SetRevision(c.Revision);
        // The import returns the existing object itself, so the counts stay at one shown picture
        // and no page-item picture.
        EXPECT_EQ(gallery->ImportObject(&incoming), kept);
        EXPECT_EQ(kept->GetName(), QString::fromLatin1(c.Result));
        EXPECT_EQ(gallery->ImageCount(), 1);
        EXPECT_EQ(gallery->PageItemImageCount(), 0);
    }

    // A new picture becomes a page-item picture, not a shown one.
    TTouchPanelImage picture;
    // A fresh GUID matches nothing in the gallery, so the import makes a copy. The copy keeps the
    // GUID and is filed as a page-item picture.
    picture.AssignNewGUID();
    TTouchPanelObject* copy = gallery->ImportObject(&picture);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, &picture);
    EXPECT_EQ(copy->GetGUID(), picture.GetGUID());
    EXPECT_EQ(gallery->ImageCount(), 1);
    ASSERT_EQ(gallery->PageItemImageCount(), 1);
    EXPECT_EQ(gallery->PageItemImages(0), copy);

    // Page items are never imported.
    TTouchPanelButton button;
    TTouchPanelPageItemGroup group;
    TTouchPanelVolumeCtrl ctrl;
    // Buttons, groups and volume controls each return nullptr from ImportObject and add nothing.
    for (TTouchPanelObject* o : std::initializer_list<TTouchPanelObject*>{&button, &group, &ctrl}) {
        SCOPED_TRACE(o->metaObject()->className());
        EXPECT_EQ(gallery->ImportObject(o), nullptr);
    }
    EXPECT_EQ(gallery->ButtonCount() + gallery->GroupCount() + gallery->VolumeCtrlCount(), 0);
}

// Each drop must form one undo step. Reverting it must restore the description and the exact bytes
// from before any drop, and redoing it must restore the dropped file's bytes. The drop is then
// undone again and redo is emptied, so every case starts from the same gallery.
TEST_F(GalleryDocument, UndoOfADropTakesWhatTheDropBroughtIn) {
    TPNC_2_8* panel = Panel();
    TTouchPanelImage* picture = panel->AddNewImage();
    picture->SetGraphic(SolidImage(8, 6, qRgb(0, 0, 160)));
    picture->SetNameField(QStringLiteral("Face"));
    TTouchPanelButton* button = SourceButton(*panel, picture, nullptr);
    auto* group = new TTouchPanelPageItemGroup(panel);
    mKeep.emplace_back(group);
    group->AddNewItem(TTouchPanelButton::StaticClass(), button);
    auto* applet = qobject_cast<TTestApplet*>(panel->GetApplet(0));
    ASSERT_TRUE(applet);
    // With no device set, the applet's drop brings in only its font and partner.
    applet->SetDevice(nullptr); // devices stay with configurations
    const struct {
        const char* Name;
        const TTouchPanelObject* Dropped;
    } cases[] = {
        {"button with its picture", button},
        {"group with its button's picture", group},
        {"applet with its font and partner", applet},
    };

    auto gallery = NewGallery();
    const QString path = Path(QStringLiteral("Test.gallery"));
    const QByteArray first = SaveBeforeDrops(*gallery);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QStringList before = Describe(*gallery);
        // MaintainUndo is called on both sides of the drop. The check after one revert shows that
        // everything the drop did is taken back as a single step.
        MaintainUndo();
        ASSERT_TRUE(gallery->AddObject(c.Dropped));
        MaintainUndo();
        // More than one new line must appear: the dropped object itself and at least one thing it
        // brought in.
        ASSERT_GT(Describe(*gallery).size(), before.size() + 1) << "the drop brought nothing in";
        gallery->Save();
        const QByteArray dropped = ReadBytes(path);

        Undo->Revert();
        MaintainUndo();
        EXPECT_FALSE(Undo->CanRevert()) << "the drop took more than one group";
        EXPECT_EQ(Describe(*gallery), before);
        gallery->Save();
        // Matching the bytes from before any drop shows that the undo also removed the pictures,
        // fonts and partners brought in.
        EXPECT_EQ(ReadBytes(path), first);
        Redo->Revert();
        MaintainUndo();
        gallery->Save();
        EXPECT_EQ(ReadBytes(path), dropped);
        Undo->Revert();
        MaintainUndo();
        Redo->Empty();
    }
}

// A dropped button keeps its pictures but loses its sound and overlay font, so those are not
// brought in. Inside a group, a volume control keeps its font and a nested group's button keeps
// its sound and font. For example, the last case ends with 1 picture (face), 1 sound (click) and 1
// linked object (the shared font).
TEST_F(GalleryDocument, ADroppedButtonOrGroupBringsInOnlyWhatItKeepsUsing) {
    TPNC_2_8* panel = Panel();
    AddResources(*panel);
    TTouchPanelImage* face = panel->GetImage(0);
    TTouchPanelImage* pressed = panel->GetImage(1);
    TTouchPanelSound* click = panel->GetSound(0);
    TTouchPanelFont* font = panel->GetFont(0);
    // A button with its face picture and an action; more pictures, a sound, an overlay font.
    const auto button = [&](bool Pressed, bool Sound, bool Font) {
        TTouchPanelButton* b = SourceButton(*panel, face, panel->GetMacro(0));
        // The suspension keeps these extra references out of the undo history, so the drop is the
        // only step the loop reverts.
        TUndoSuspension suspension;
        if (Pressed) b->SetObjectReference(ort_PressedImage, pressed);
        if (Sound) b->SetObjectReference(ort_Sound, click);
        if (Font) b->SetObjectReference(ort_OverlayFont, font);
        return b;
    };
    const auto group = [&](std::initializer_list<TTouchPanelPageItem*> Items) {
        auto* g = new TTouchPanelPageItemGroup(panel);
        mKeep.emplace_back(g);
        for (TTouchPanelPageItem* item : Items) g->AddNewItem(item->GetClass(), item);
        return g;
    };
    auto* volume = new TTouchPanelVolumeCtrl(panel);
    mKeep.emplace_back(volume);
    volume->SetFont(font);
    const struct {
        const char* Name;
        const TTouchPanelObject* Dropped;
        int Pictures, Sounds, Linked; // what the gallery holds afterwards besides its own picture
    } cases[] = {
        {"button with a sound and an overlay font", button(false, true, true), 1, 0, 0},
        {"button with two pictures, a sound and an overlay font", button(true, true, true), 2, 0, 0},
        {"group of a button with a sound and one with an overlay font",
         group({button(false, true, false), button(true, false, true)}), 2, 0, 0},
        // A volume control keeps its font, a nested group's button its sound and font.
        {"group with a volume control and a nested group",
         group({button(false, true, true), volume, group({button(false, true, true)})}), 1, 1, 1},
    };

    auto gallery = NewGallery();
    const QString path = Path(QStringLiteral("Test.gallery"));
    const QByteArray first = SaveBeforeDrops(*gallery);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MaintainUndo();
        ASSERT_TRUE(gallery->AddObject(c.Dropped));
        MaintainUndo();
        // Unused lists gallery objects that nothing refers to. An empty join means every object
        // brought in is used.
        EXPECT_EQ(Unused(*gallery).join(u','), QString());
        EXPECT_EQ(gallery->PageItemImageCount(), c.Pictures);
        EXPECT_EQ(gallery->SoundCount(), c.Sounds);
        EXPECT_EQ(gallery->LinkedObjectCount(), c.Linked);
        gallery->Save();
        {
            // A reloaded copy of the saved file must also hold no unused object and must describe
            // the same contents.
            TGallery reloaded(path);
            EXPECT_EQ(Unused(reloaded).join(u','), QString()) << "the file holds objects that nothing uses";
            EXPECT_EQ(Describe(reloaded), Describe(*gallery));
        }

        Undo->Revert();
        MaintainUndo();
        EXPECT_FALSE(Undo->CanRevert()) << "the drop took more than one group";
        gallery->Save();
        EXPECT_EQ(ReadBytes(path), first);
        Redo->Empty();
    }
}

TEST_F(GalleryDocument, DeletingAButtonPurgesWhatOnlyItUsed) {
    TPNC_2_8* panel = Panel();
    // Each configuration picture gets its own GUID, so the two buttons bring two separate
    // page-item pictures, as the check of 2 below shows.
    TTouchPanelImage* first = panel->AddNewImage();
    first->AssignNewGUID();
    TTouchPanelImage* second = panel->AddNewImage();
    second->AssignNewGUID();
    auto gallery = NewGallery();
    TTouchPanelButton* doomed = gallery->AddNewButton(SourceButton(*panel, first, nullptr));
    TTouchPanelButton* stays = gallery->AddNewButton(SourceButton(*panel, second, nullptr));
    gallery->AddNewImage(nullptr, false);
    gallery->AddNewSound(nullptr);
    // The graphic array has no user, so the purge after the delete is expected to remove it too.
    gallery->AddNewGraphicArray(nullptr); // used by nothing
    ASSERT_EQ(gallery->PageItemImageCount(), 2);

    // Deleting the button purges its page-item picture and the unused graphic array. The other
    // button's picture stays because that button still uses it.
    doomed->Delete();

    EXPECT_EQ(gallery->ButtonCount(), 1);
    EXPECT_EQ(gallery->Buttons(0), stays);
    ASSERT_EQ(gallery->PageItemImageCount(), 1);
    EXPECT_EQ(gallery->PageItemImages(0)->GetGUID(), second->GetGUID());
    EXPECT_EQ(gallery->GraphicArrayCount(), 0);
    // Shown pictures and sounds are never purged.
    EXPECT_EQ(gallery->ImageCount(), 1);
    EXPECT_EQ(gallery->SoundCount(), 1);
    EXPECT_EQ(stays->GetObjectReference(ort_UnpressedImage), gallery->PageItemImages(0));
}

TEST_F(GalleryDocument, AChangedPictureClearsOnlyTheThumbnailsOfItemsUsingIt) {
    TPNC_2_8* panel = Panel();
    TTouchPanelImage* used = panel->AddNewImage();
    used->AssignNewGUID();
    TTouchPanelImage* other = panel->AddNewImage();
    other->AssignNewGUID();
    auto gallery = NewGallery();
    TTouchPanelButton* user = gallery->AddNewButton(SourceButton(*panel, used, nullptr));
    TTouchPanelButton* bystander = gallery->AddNewButton(SourceButton(*panel, other, nullptr));
    const QImage thumbnail = SolidImage(4, 4, qRgb(1, 2, 3));
    user->SetThumbnail(thumbnail);
    bystander->SetThumbnail(thumbnail);
    // Close saves the gallery, so the NeedsSaving seen at the end comes only from the picture
    // change.
    gallery->Close(); // saved: nothing to save any more
    ASSERT_FALSE(gallery->NeedsSaving());

    auto* picture = qobject_cast<TTouchPanelImage*>(user->GetObjectReference(ort_UnpressedImage));
    ASSERT_TRUE(picture);
    // Any change to the picture would do; setting its transparent colour is the one used here.
    picture->SetTransparentColour(0x00123456);

    EXPECT_TRUE(user->GetThumbnail().isNull());
    EXPECT_FALSE(bystander->GetThumbnail().isNull());
    EXPECT_TRUE(gallery->NeedsSaving());
}

// Only the 320 x 240 picture counts for this panel; the 100 x 100 one does not. ThemeCount counts
// it with no group present, but HasThemes also needs at least one group. An index past the count
// and a null panel give nullptr and 0.
TEST_F(GalleryDocument, ThemesAreThePicturesThatSuitThePanelWhenThereAreGroups) {
    TPNC_2_8* panel = Panel(); // 320 x 240
    auto gallery = NewGallery(QStringLiteral("Studio.gallery"));
    TTouchPanelImage* small = gallery->AddNewImage(nullptr, false);
    small->SetGraphic(SolidImage(100, 100, qRgb(0, 0, 0)));
    TTouchPanelImage* fitting = gallery->AddNewImage(nullptr, false);
    fitting->SetGraphic(SolidImage(320, 240, qRgb(0, 0, 0)));
    fitting->SetNameField(QStringLiteral("Night"));

    EXPECT_EQ(gallery->ThemeCount(panel), 1);
    EXPECT_FALSE(gallery->HasThemes(panel)) << "no groups, no themes";
    gallery->AddNewGroup(nullptr);
    EXPECT_TRUE(gallery->HasThemes(panel));
    EXPECT_EQ(gallery->Themes(0, panel), fitting);
    EXPECT_EQ(gallery->Themes(1, panel), nullptr);
    EXPECT_EQ(gallery->ThemeCount(nullptr), 0);
    // The theme's name is the gallery's short name, " - ", and the picture's name:
    // "Studio.gallery" and "Night" give "Studio - Night".
    EXPECT_EQ(TTheme(gallery.get(), fitting).GetName(), QStringLiteral("Studio - Night"));
}

TEST_F(GalleryDocument, OlderGroupTagLoadsAndIsWrittenUnderTheGroupClassName) {
    const QString path = Path(QStringLiteral("Old.gallery"));
    // The older button_group element is read as a group with its GUID. The save rewrites the file
    // with that group as its only root tag, under the group class's XML name.
    WriteBytes(path, GalleryFile("\r\n\t<button_group guid=\"{00000000-0000-4000-8000-000000000009}\"/>"));
    TGallery gallery(path);
    ASSERT_EQ(gallery.GroupCount(), 1);
    EXPECT_EQ(gallery.Groups(0)->GetGUIDString(), QStringLiteral("{00000000-0000-4000-8000-000000000009}"));
    gallery.Save();
    EXPECT_EQ(RootTags(ReadBytes(path)), QStringList{QString::fromLatin1(TTouchPanelPageItemGroup::XMLClassName())});
}

TEST_F(GalleryDocument, AppletOfAClassNotLoadedIsKeptUnchangedWithOneWarning) {
    const QString path = Path(QStringLiteral("Plugins.gallery"));
    const QByteArray file = GalleryFile("\r\n\t" + MissingAppletElement());
    WriteBytes(path, file);
    // The applet of the class that is not loaded is kept as a placeholder, and the gallery stays
    // writable.
    TGallery gallery(path);
    ASSERT_EQ(gallery.LinkedObjectCount(), 1);
    EXPECT_TRUE(qobject_cast<TPlaceholderApplet*>(gallery.LinkedObjects(0)));
    EXPECT_FALSE(gallery.IsReadOnly());
    // The warning comes later, not during the load. WaitFor polls until a box appears, and
    // processEvents then delivers anything else queued, so the count of 1 shows there is only one
    // warning.
    EXPECT_TRUE(mBoxes->Boxes().empty()) << "never shown from a waiting accessor";
    ASSERT_TRUE(testsupport::WaitFor([&] { return !mBoxes->Boxes().empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Missing plug-ins"));
    EXPECT_TRUE(mBoxes->Boxes()[0].text.endsWith(QStringLiteral("{11111111-2222-4333-8444-555555555555}")));

    // The save must write the placeholder back exactly as it was read.
    gallery.Save();
    EXPECT_EQ(ReadBytes(path).toStdString(), file.toStdString());
}

TEST_F(GalleryDocument, AppletNamedByTypeNumberLoadsAsItsClass) {
    const QString path = Path(QStringLiteral("Typed.gallery"));
    // The applet has a type number and no class. The mapping checked in SetUp resolves it to
    // TTypedTestApplet, so no box is raised.
    WriteBytes(path, GalleryFile("\r\n\t<applet type=\"77\" guid=\"{00000000-0000-4000-8000-000000000021}\"/>"));
    TGallery gallery(path);
    ASSERT_EQ(gallery.LinkedObjectCount(), 1);
    EXPECT_TRUE(qobject_cast<TTypedTestApplet*>(gallery.LinkedObjects(0)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

TEST_F(GalleryDocument, AppletWithoutClassOrTypeEndsTheReadingAndKeepsTheFile) {
    const QString path = Path(QStringLiteral("Broken.gallery"));
    // Reading stops at the applet with neither class nor type. The images before it (1 and 2) are
    // read, image 3 is not, and the gallery becomes read-only.
    const QByteArray file = GalleryFile(ImageElement(1) + ImageElement(2) + "\r\n\t<applet/>" + ImageElement(3));
    WriteBytes(path, file);
    TGallery gallery(path);
    EXPECT_EQ(gallery.ImageCount(), 2);
    EXPECT_TRUE(gallery.IsReadOnly());
    ASSERT_TRUE(testsupport::WaitFor([&] { return !mBoxes->Boxes().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Error loading ") + path +
                                      QStringLiteral("\r\n\r\nThe element applet names no class")});
    // In a read-only gallery a rename does not mark the gallery as changed, and Close leaves the
    // file untouched.
    gallery.Images(0)->SetName(QStringLiteral("Renamed"));
    EXPECT_FALSE(gallery.NeedsSaving());
    gallery.Close();
    EXPECT_EQ(ReadBytes(path).toStdString(), file.toStdString());
}

// A load that stops part-way is reported by its error alone, also when the
// part read holds objects of classes that are not loaded.
TEST_F(GalleryDocument, AFailedLoadIsReportedByItsErrorAlone) {
    const QString path = Path(QStringLiteral("Broken.gallery"));
    // The placeholder ahead of the broken element is read (count 1), yet the only box expected is
    // the load error, with no missing-plugin warning.
    WriteBytes(path, GalleryFile("\r\n\t" + MissingAppletElement() + "\r\n\t<applet/>"));
    TGallery gallery(path);
    EXPECT_EQ(gallery.LinkedObjectCount(), 1);
    EXPECT_TRUE(gallery.IsReadOnly());
    ASSERT_TRUE(testsupport::WaitFor([&] { return !mBoxes->Boxes().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Error loading ") + path +
                                      QStringLiteral("\r\n\r\nThe element applet names no class")});
}

// Files the gallery must never write: one without write permission (also
// for root, who may write anything) and one that does not parse.
TEST_F(GalleryDocument, ReadOnlyFilesAreNeverWritten) {
    // The image element is never closed, so parsing fails. The probe parse gives the reason, line
    // and position that the expected message is built from.
    const QByteArray malformed = "<?xml version='1.0'?>\r\n<gallery>\r\n\t<image name=\"a\">\r\n</gallery>\r\n";
    pugi::xml_document probe;
    const TXMLParseResult parse = ParseXMLDocument(probe, malformed);
    ASSERT_FALSE(parse.Ok);
    ASSERT_GT(parse.Line, 0);

    const struct {
        const char* Name;
        QByteArray File;
        bool WriteProtected;
        int Images;
    } cases[] = {
        {"mode 0444", PicturesFile(2), true, 2},
        {"does not parse", malformed, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        mBoxes->Clear();
        const QString path = Path(QString::fromLatin1(c.Name) + QStringLiteral(".gallery"));
        WriteBytes(path, c.File);
        if (c.WriteProtected) {
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        }
        // The modification time is recorded to show that the file was not even rewritten with the
        // same bytes.
        const QDateTime modified = ModifiedTime(path);
        {
            TGallery gallery(path);
            EXPECT_EQ(gallery.ImageCount(), c.Images);
            EXPECT_TRUE(gallery.IsReadOnly());
            EXPECT_FALSE(gallery.NeedsSaving());
            // Adding a picture and renaming one leave NeedsSaving false, and Save and Close then
            // write nothing.
            gallery.AddNewImage(nullptr, false);
            if (c.Images > 0) gallery.Images(0)->SetName(QStringLiteral("Renamed"));
            EXPECT_FALSE(gallery.NeedsSaving());
            gallery.Save();
            gallery.Close();
        }
        EXPECT_EQ(ReadBytes(path).toStdString(), c.File.toStdString());
        EXPECT_EQ(ModifiedTime(path), modified);
        QCoreApplication::processEvents();
        // The write-protected file loads silently. The file that does not parse reports "not a
        // gallery file" with the parser's reason, line and position.
        if (c.WriteProtected) {
            EXPECT_TRUE(mBoxes->Boxes().empty());
        } else {
            EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("%1 is not a gallery file.\r\n\r\n%2\r\nLine: %3, position: %4")
                                                  .arg(path, parse.Reason)
                                                  .arg(parse.Line)
                                                  .arg(parse.Position)});
        }
    }
}

// Close saves a changed gallery. Once its folder is gone the save fails, the error message ends
// with " while saving " and the path, and the gallery still needs saving.
TEST_F(GalleryDocument, ClosingAChangedGallerySavesItAndReportsASaveFailure) {
    const QString folder = Path(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Lost.gallery");
    TGallery gallery(path);
    gallery.AddNewImage(nullptr, false);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    try {
        gallery.Close();
        // This is reached only if Close returns without throwing.
        ADD_FAILURE() << "no error";
    } catch (const ETavexError& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" while saving ") + path)) << e.Message().toStdString();
    }
    EXPECT_TRUE(gallery.NeedsSaving());
}

class SaveFailure : public GalleryDocument {};

// A full disk while a changed gallery is saved: the error names the file and
// the system's reason, the old file stays byte for byte, no temporary file is
// left, and the gallery still needs saving.
TEST_F(SaveFailure, Gallery) {
    const QString folder = Path(QStringLiteral("galleries"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Full.gallery");
    WriteBytes(path, PicturesFile(2));
    TGallery gallery(path);
    ASSERT_EQ(gallery.ImageCount(), 2);
    // Forty named pictures make the new file larger than the limit set below, which allows only
    // 100 bytes more than the current file.
    for (int i = 0; i < 40; ++i)
        gallery.AddNewImage(nullptr, false)->SetName(QStringLiteral("Added picture %1").arg(i));
    ASSERT_TRUE(gallery.NeedsSaving());
    const auto before = testsupport::FolderState(folder);
    QString message = QStringLiteral("(no error)");
    {
        // The limit lasts only for this block, so the retry after it saves with room again.
        testsupport::TFileSizeLimit limit(ReadBytes(path).size() + 100);
        ASSERT_TRUE(limit.Ok());
        try {
            gallery.Save();
        } catch (const ETavexError& e) {
            message = e.Message();
        }
    }
    // The message is the limit's system reason followed by " while saving " and the path.
    EXPECT_EQ(message, testsupport::TFileSizeLimit::Reason() + QStringLiteral(" while saving ") + path);
    EXPECT_EQ(testsupport::FolderState(folder), before);
    EXPECT_TRUE(gallery.NeedsSaving());
    gallery.Save(); // with room again the same gallery saves
    EXPECT_FALSE(gallery.NeedsSaving());
}

// A gallery file that cannot be read at all: the load error keeps its words
// and adds the system's reason.
TEST_F(GalleryDocument, AGalleryThatCannotBeReadNamesTheReason) {
    const QString path = Path(QStringLiteral("Folder.gallery"));
    // The gallery path is a directory, so the load cannot read it: the gallery holds no image and
    // is read-only.
    ASSERT_TRUE(QDir().mkpath(path));
    mBoxes->Clear();
    {
        TGallery gallery(path);
        EXPECT_EQ(gallery.ImageCount(), 0);
        EXPECT_TRUE(gallery.IsReadOnly());
        gallery.Close();
    }
    QCoreApplication::processEvents();
    const QStringList texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1);
    // The one box starts with the load error's words and also contains the system's reason, which
    // mentions a directory.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Unknown error loading ") + path + QStringLiteral("\r\n\r\n")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("directory"), Qt::CaseInsensitive)) << texts[0].toStdString();
}

// A gallery file with two objects under one GUID (written so by an older
// build, or edited by hand): the load names them and gives the second a
// GUID of its own, which the next save writes, as configurations do; an
// import of the original then reaches only the first, its copy. The
// control: the same file with the GUIDs apart loads without a word.
TEST_F(GalleryDocument, ObjectsThatShareAGUIDAreNamedAndTheSecondGetsOneOfItsOwn) {
    const QUuid shared = QUuid::createUuid();
    const QString path = Path(QStringLiteral("Shared.gallery"));
    const QString control = Path(QStringLiteral("Apart.gallery"));
    // Both files get two pictures. Only the first file gives the second picture the shared
    // identity too; in the control file the GUIDs stay apart.
    for (const QString& file : {path, control}) {
        TGallery written(file);
        written.CheckLoaded();
        // The suspension keeps this setup out of the undo history.
        TUndoSuspension suspension;
        for (const char* name : {"First", "Second"}) {
            TTouchPanelImage* picture = written.AddNewImage(nullptr, false);
            // Taking the red value from the name's first letter gives each picture its own colour,
            // so a repaint would show.
            picture->SetGraphic(SolidImage(6, 4, qRgb(name[0], 0, 0)));
            picture->SetNameField(QString::fromLatin1(name));
        }
        // The second argument is the revision. The original below is given 9, which is newer than
        // this 5.
        written.Images(0)->SetIdentity(shared, 5);
        if (file == path) written.Images(1)->SetIdentity(shared, 5);
        written.Save();
        written.Close();
    }
    mBoxes->Clear();
    {
        // The control must load with no box and without needing a save.
        TGallery apart(control);
        EXPECT_EQ(apart.ImageCount(), 2);
        EXPECT_FALSE(apart.NeedsSaving());
        apart.Close();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(mBoxes->Boxes().empty()) << BoxTexts().join('\n').toStdString();

    TGallery gallery(path);
    ASSERT_EQ(gallery.ImageCount(), 2);
    // The warning comes after the load. Processing events first ensures no second box is missed in
    // the count of 1.
    ASSERT_TRUE(testsupport::WaitFor([&] { return !mBoxes->Boxes().empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(mBoxes->Boxes().size(), 1u) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Damaged gallery"));
    EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Warning);
    const QString text = mBoxes->Boxes()[0].text;
    EXPECT_TRUE(text.startsWith(path)) << text.toStdString();
    // The text ends with the shared GUID in upper case with braces, then the names of both
    // pictures in file order.
    EXPECT_TRUE(text.endsWith(shared.toString(QUuid::WithBraces).toUpper() + QStringLiteral(": First, Second")))
        << text.toStdString();
    EXPECT_EQ(gallery.Images(0)->GetGUID(), shared) << "the first keeps the GUID";
    const QUuid own = gallery.Images(1)->GetGUID();
    EXPECT_NE(own, shared);
    EXPECT_FALSE(own.isNull());
    EXPECT_TRUE(gallery.NeedsSaving()) << "the new GUID is not written";

    // The original, edited in a configuration (a newer revision), brought in
    // as a dropped button brings its pictures: only its copy takes it.
    auto panel = MakePanel();
    TTouchPanelImage* original = panel->AddNewImage();
    original->SetGraphic(SolidImage(8, 8, qRgb(0, 200, 0)));
    original->SetName(QStringLiteral("Edited"));
    {
        TUndoSuspension suspension;
        original->SetIdentity(shared, 9);
    }
    // Revision 9 is higher than 5, so the import replaces the content of the first picture only.
    // The second keeps its name and its 6-pixel width.
    EXPECT_EQ(gallery.ImportObject(original), gallery.Images(0));
    EXPECT_EQ(gallery.Images(0)->GetName(), QStringLiteral("Edited"));
    EXPECT_EQ(gallery.Images(1)->GetName(), QStringLiteral("Second")) << "the paste renamed the other one";
    EXPECT_EQ(gallery.Images(1)->GetGraphic().width(), 6) << "the paste repainted the other one";
    gallery.Save();
    gallery.Close();

    mBoxes->Clear();
    // After the save, each picture reloads with its own GUID, so nothing is reported any more.
    TGallery again(path);
    ASSERT_EQ(again.ImageCount(), 2);
    EXPECT_EQ(again.Images(0)->GetGUID(), shared);
    EXPECT_EQ(again.Images(1)->GetGUID(), own);
    again.Close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mBoxes->Boxes().empty()) << BoxTexts().join('\n').toStdString();
}

} // namespace

#include "GalleryDocumentTests.moc"
