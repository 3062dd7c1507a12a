// The clipboard keeps what it holds whole: an object of every stored class
// and every page-item (part) class, copied or cut in one configuration, is
// pasted into another after its own configuration was closed or another
// file was opened over it, and the paste gives the file a paste gives while
// the source is open, every link kept and the objects it refers to gained;
// one undo gives the file before, byte for byte. A gallery's objects paste
// whole once the gallery is closed. Fonts of one face that an object names
// apart stay apart on the clipboard.
#include "tests/plugins/CrossDocumentSupport.h"

#include "plugins/core/SetupApplets.h"

namespace {

using namespace crossdocument;

// How the object gets on the clipboard, and how its document goes.
enum class TTake { Copy, Cut };
enum class TLeave { Close, OpenOver };

struct TRow {
    TTake Take;
    TLeave Leave;
    const char* Name;
};
constexpr TRow Rows[] = {
    {TTake::Copy, TLeave::Close, "copy, close the source"},
    {TTake::Copy, TLeave::OpenOver, "copy, open another file over the source"},
    {TTake::Cut, TLeave::Close, "cut, close the source"},
};

class ClipboardCopies : public CrossDocumentFixture {
protected:
    void TearDown() override {
        ReleaseClipboardObject();
        CrossDocumentFixture::TearDown();
    }

    // The target configuration as a file: a new document of Kind with an
    // empty object of Holder's class (where a copied part goes).
    struct TTarget {
        QByteArray File;
        QUuid Holder;
    };
    static TTarget MakeTarget(TZDMObjectClass Kind, TZDMObjectClass Holder) {
        std::unique_ptr<TTouchPanel> document = NewDocument(Kind);
        TUndoSuspension quiet;
        std::unique_ptr<TZDMObject> made(Holder->Create(document.get()));
        TZDMObjectList* list = document->GetChildList(made.get());
        auto* holder = qobject_cast<TTouchPanelStoredObject*>(made.get());
        list->Add(made.release());
        holder->SetNameField(QStringLiteral("Holder"));
        return {SaveBytes(*document), holder->GetGUID()};
    }

    // The object of the source a row copies: the subject itself (none:
    // Part), or its first part of class Part that links to something.
    static TTouchPanelObject* Find(TTouchPanelStoredObject* Subject, TZDMObjectClass Part) {
        if (!Part) return Subject;
        TTouchPanelObject* found = nullptr;
        ForEachPart(Subject, [&](TTouchPanelObject* o) {
            if (!found && o != Subject && o->GetClass() == Part && !o->GetDirectLinks().isEmpty()) found = o;
        });
        return found;
    }

    // Object pasted into Target as a copy from another configuration is: a
    // stored object as the document's own copy (the resources list's
    // paste), a part as a new part of the target's holder filled from it,
    // one insertion with the imports it makes.
    static TTouchPanelObject* Paste(TTouchPanel& Target, const QUuid& Holder, TTouchPanelObject* Object) {
        if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(Object)) return Target.CopyObject(stored);
        TTouchPanelObject* holder = Target.FindByGUID(Holder);
        std::unique_ptr<TZDMObject> made(Object->GetClass()->Create(holder));
        TZDMObjectList* list = holder->GetChildList(made.get());
        if (!list) return nullptr;
        auto* part = qobject_cast<TTouchPanelObject*>(made.get());
        {
            TInsertionContent content;
            part->Assign(Object);
        }
        list->Add(made.release());
        return part;
    }

    // One class: the file a paste straight from the open source gives, then
    // per row the file a paste from the clipboard gives once the source is
    // gone, which must be the same; undo gives the file before the paste.
    void CheckClass(TZDMObjectClass Kind, const TSource& Source, TZDMObjectClass Class, TZDMObjectClass Part,
                    int& Cases) {
        const TTarget start = MakeTarget(Kind, Class);
        int links = 0;
        QByteArray expected;
        {
            TTouchPanelStoredObject* subject = nullptr;
            std::unique_ptr<TTouchPanel> source = OpenSource(Kind, Source, subject);
            ASSERT_NE(subject, nullptr);
            TTouchPanelObject* object = Find(subject, Part);
            if (!object) return;
            std::unique_ptr<TTouchPanel> target = NewDocument(Kind);
            LoadBytes(*target, start.File);
            TTouchPanelObject* pasted = Paste(*target, start.Holder, object);
            ASSERT_NE(pasted, nullptr) << "the configuration takes no copy";
            // (Fonts the target takes as one count once.)
            links = int(pasted->GetDirectLinks().size());
            ASSERT_GT(links, 0);
            expected = SaveBytes(*target);
        }
        const QByteArray empty = SaveBytes(*NewDocument(Kind));
        for (const TRow& row : Rows) {
            SCOPED_TRACE(row.Name);
            TTouchPanelStoredObject* subject = nullptr;
            std::unique_ptr<TTouchPanel> source = OpenSource(Kind, Source, subject);
            TTouchPanelObject* object = Find(subject, Part);
            ASSERT_NE(object, nullptr);
            std::unique_ptr<TTouchPanel> target = NewDocument(Kind);
            LoadBytes(*target, start.File);
            MaintainUndo();
            if (row.Take == TTake::Copy)
                object->CopyToClipboard();
            else
                object->CutToClipboard();
            MaintainUndo();
            if (row.Leave == TLeave::Close)
                source.reset();
            else
                LoadBytes(*source, empty);
            auto* clip = qobject_cast<TTouchPanelObject*>(GetClipboardObject());
            ASSERT_NE(clip, nullptr) << "the clipboard lost the object with its document";
            const QByteArray before = SaveBytes(*target);
            TTouchPanelObject* pasted = Paste(*target, start.Holder, clip);
            ASSERT_NE(pasted, nullptr);
            ++Cases;
            EXPECT_EQ(int(pasted->GetDirectLinks().size()), links) << "links kept";
            EXPECT_EQ(Text(ForeignLinks(target.get())), "");
            EXPECT_EQ(SaveBytes(*target).toStdString(), expected.toStdString())
                << "the paste differs from a paste while the source is open";
            MaintainUndo();
            Undo->Revert();
            MaintainUndo();
            EXPECT_EQ(SaveBytes(*target).toStdString(), before.toStdString()) << "one undo gives the file before";
            ReleaseClipboardObject();
        }
    }
};

} // namespace

TEST_F(ClipboardCopies, EveryStoredAndPartClassPastesWholeOnceItsSourceIsClosedOrReplaced) {
    QStringList tested;
    int cases = 0;
    for (TZDMObjectClass c : StoredClasses()) {
        if (c->InheritsFrom(TTouchPanelSettings::StaticClass())) continue; // never on the clipboard
        SCOPED_TRACE(c->MetaObject()->className());
        std::optional<TSource> source;
        TZDMObjectClass kind = nullptr;
        for (TZDMObjectClass k : Kinds()) {
            source = MakeSource(k, c);
            if (source) {
                kind = k;
                break;
            }
        }
        if (!source) continue; // the class links to nothing
        CheckClass(kind, *source, c, nullptr, cases);
        tested << QString::fromLatin1(c->MetaObject()->className());
        // Its parts: every part class it holds that links.
        TTouchPanelStoredObject* subject = nullptr;
        std::unique_ptr<TTouchPanel> document = OpenSource(kind, *source, subject);
        ASSERT_NE(subject, nullptr);
        QList<TZDMObjectClass> parts;
        ForEachPart(subject, [&](TTouchPanelObject* o) {
            if (o != subject && !parts.contains(o->GetClass()) && !o->GetDirectLinks().isEmpty())
                parts << o->GetClass();
        });
        document.reset();
        for (TZDMObjectClass part : parts) {
            SCOPED_TRACE(part->MetaObject()->className());
            CheckClass(kind, *source, c, part, cases);
            tested << QString::fromLatin1(part->MetaObject()->className());
        }
    }
    // Page items of every page kind, macro items and stored classes of every package.
    for (const char* name : {"TTouchPanelButton", "TTouchPanelPageItemGroup", "TTouchPanelVolumeCtrl",
                             "TTouchPanelStaticImage", "TTouchPanelAppletContainer", "TAmpWebAppPageItem",
                             "TTouchPanelPage", "TTouchPanelMacro", "TTouchPanelGraphicArray", "TSlideshowApplet",
                             "TTavexSetupPNDApplet", "TCBusLightingApplet", "TPNDPage", "TAmpWebAppPage"})
        EXPECT_TRUE(tested.contains(QString::fromLatin1(name))) << name << " was not pasted";
    EXPECT_GE(cases, 100) << cases;
}

// A gallery's button and picture, copied, paste whole into a configuration
// after the gallery was closed, as they paste while it is open.
TEST_F(ClipboardCopies, AGallerysButtonAndPicturePasteWholeOnceTheGalleryIsClosed) {
    // The gallery's button: a page button with pictures, a sound and a font, added to it
    // (with what of those a gallery holds).
    std::unique_ptr<TTouchPanel> panel = NewDocument(TPNC_2_8::StaticClass());
    const QString file = Path(QStringLiteral("buttons.gallery"));
    QUuid buttonGUID, pictureGUID;
    {
        TUndoSuspension quiet;
        AddResources(*panel);
        auto* page = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
        ASSERT_NE(page, nullptr);
        TTouchPanelButton* button = page->AddNewButton();
        button->SetObjectReference(ort_UnpressedImage, panel->GetImage(0));
        button->SetObjectReference(ort_PressedImage, panel->GetImage(1));
        button->SetObjectReference(ort_Sound, panel->GetSound(0));
        button->SetObjectReference(ort_OverlayFont, panel->AddNewFont());
        TGallery gallery(file);
        gallery.CheckLoaded();
        TTouchPanelObject* kept = gallery.AddObject(button);
        ASSERT_NE(kept, nullptr);
        buttonGUID = kept->GetGUID();
        ASSERT_GE(kept->GetDirectLinks().size(), 2);
        for (const TTouchPanelObject* link : kept->GetDirectLinks())
            if (qobject_cast<const TTouchPanelImage*>(link)) pictureGUID = link->GetGUID();
        ASSERT_FALSE(pictureGUID.isNull());
        gallery.Close();
    }
    const TTarget start = MakeTarget(TPNC_2_8::StaticClass(), TTouchPanelPage::StaticClass());
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "picture" : "button");
        const QUuid guid = picture ? pictureGUID : buttonGUID;
        QByteArray expected;
        {
            TGallery gallery(file);
            gallery.CheckLoaded();
            std::unique_ptr<TTouchPanel> target = NewDocument(TPNC_2_8::StaticClass());
            LoadBytes(*target, start.File);
            ASSERT_NE(Paste(*target, start.Holder, gallery.FindByGUID(guid)), nullptr);
            expected = SaveBytes(*target);
            gallery.Close();
        }
        auto gallery = std::make_unique<TGallery>(file);
        gallery->CheckLoaded();
        gallery->FindByGUID(guid)->CopyToClipboard();
        gallery->Close();
        gallery.reset();
        auto* clip = qobject_cast<TTouchPanelObject*>(GetClipboardObject());
        ASSERT_NE(clip, nullptr) << "the clipboard lost the object with its gallery";
        std::unique_ptr<TTouchPanel> target = NewDocument(TPNC_2_8::StaticClass());
        LoadBytes(*target, start.File);
        ASSERT_NE(Paste(*target, start.Holder, clip), nullptr);
        EXPECT_EQ(Text(ForeignLinks(target.get())), "");
        EXPECT_EQ(SaveBytes(*target).toStdString(), expected.toStdString());
        ReleaseClipboardObject();
    }
}

// A set-up applet naming two fonts of one face, copied and its
// configuration closed: the clipboard's copy names both as the applet did
// (the target of a paste decides what it shares), so a paste into a
// configuration holding both fonts links each, as a paste while the source
// is open does.
TEST_F(ClipboardCopies, FontsOfOneFaceThatAnAppletNamesApartStayApartOnceItsSourceIsClosed) {
    const TZDMObjectClass kind = TPND::StaticClass();
    QByteArray file;
    QUuid applet;
    {
        std::unique_ptr<TTouchPanel> document = NewDocument(kind);
        TUndoSuspension quiet;
        TTouchPanelFont* first = document->AddNewFont();
        first->SetNameField(QStringLiteral("First"));
        TTouchPanelFont* second = document->AddNewFont();
        second->SetNameField(QStringLiteral("Second"));
        ASSERT_TRUE(first->Match(second)) << "one face";
        auto* setup =
            qobject_cast<TTavexSetupPNDApplet*>(document->AddNewApplet(TTavexSetupPNDApplet::StaticClass()));
        ASSERT_NE(setup, nullptr);
        setup->SetFont(0, second);
        setup->SetFont(1, first);
        applet = setup->GetGUID();
        file = SaveBytes(*document);
    }
    const auto fontsOf = [](TZDMObject* Object) {
        QStringList names;
        auto* setup = qobject_cast<TTavexSetupPNDApplet*>(Object);
        for (int i = 0; setup && i < setup->GetFontCount(); ++i)
            names << (setup->GetFont(i) ? setup->GetFont(i)->GetName() : QStringLiteral("-"));
        return names.join(u',').toStdString();
    };
    std::unique_ptr<TTouchPanel> source = NewDocument(kind);
    LoadBytes(*source, file);
    source->FindByGUID(applet)->CopyToClipboard();
    source.reset();
    auto* clip = qobject_cast<TTouchPanelStoredObject*>(GetClipboardObject());
    ASSERT_NE(clip, nullptr) << "the clipboard lost the applet with its document";
    EXPECT_EQ(fontsOf(clip), "Second,First");
    std::unique_ptr<TTouchPanel> target = NewDocument(kind);
    LoadBytes(*target, file);
    MaintainUndo();
    TTouchPanelObject* pasted = target->CopyObject(clip);
    EXPECT_EQ(fontsOf(pasted), "Second,First");
}
