// A copy's identity: what the user made apart stays
// apart. One table of the roads by which an object the user made apart got
// tied to another one, each row run twice: once where the target holds an
// object of another class under the travelling object's GUID (the clash),
// once without (the control, where that other object is there all the same,
// under a GUID of its own). Both runs must end with equal documents (each
// object's class, name, pixels and download block, so which object every
// macro shows) and with what the user expects, and no document or gallery
// may hold two objects under one GUID, open or read again.
//
// The roads (the user's own steps; X is an object of the source A):
// - a: X pasted into T and into U; T's copy dropped (or pasted) on A's list
//   (a new object in A), renamed "Variant" and edited. Pasted into U, into
//   a new document N (beside X) and into T, the variant is an object of its
//   own everywhere.
// - b: X pasted into T, T2 and U, then dropped (or pasted) on the lists of
//   T and T2 again: the user's duplicates, renamed "Duplicate" and edited;
//   T's first copy deleted, T2's duplicate moved to the top of its list;
//   X edited in A (a newer revision) and pasted into T and T2 again, T's
//   duplicate pasted into U. A duplicate is never taken for X.
// - c: X dropped on a gallery's list, the gallery's copy copied and pasted
//   there (renamed "Duplicate"), X's copy in a configuration B pasted there
//   too (renamed "From B", moved to the top), then a button of A showing X
//   dropped on the gallery: no two objects under one GUID, and the button
//   shows the gallery's copy of X.
// - d: a button of A showing X dropped on a gallery (which then holds X's
//   copy only for the button, in a list the user does not see), then X
//   itself dropped on the gallery's list (the control: X dropped without
//   the button first): the user's copy of X, the one the button shows, the
//   only X of the gallery; pasted into T (which holds X's copy) and back
//   into A, it is X there, never a second X.
// Each road open, and with every document saved and read again before its
// last steps. The pastes that bring an object go through the clipboard onto
// a macro of the target (its item shows the target's copy, as a paste onto
// an item links it); the list roads are the resource list's drop
// (CopyObject) and, for pictures, the project-images paste (AddNewImage of
// the clipboard's picture); the galleries' are their lists' drop and paste
// (AddObject, AddNewSound).
#include "tests/panelkit/PanelFixture.h"

#include "designer/galleries/ImageGallery.h"
#include "model/ZDMUndo.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <iostream>

namespace {

using paneltest::ExpectSameView;
using paneltest::TDocumentView;
using paneltest::ViewOf;

const double OwnRevision = 1.0;      // older than every source object's
const double EditedRevision = 47500; // newer than every fixed revision

enum TClass { cPicture, cSound, cMacro, cPage };
const char* const ClassNames[] = {"picture", "sound", "macro", "page"};

// How a new object is made on a list from another one.
enum TListRoad { lrDrop, lrPaste };
const char* const ListRoadNames[] = {"resource-list drop", "project-images paste"};

struct TKind {
    const char* Name;
    std::function<TTouchPanel*()> Make;
};

class CopyIdentity : public PanelFixture {
protected:
    static std::unique_ptr<TTouchPanel> Empty(const TKind& Kind) {
        std::unique_ptr<TTouchPanel> panel(Kind.Make());
        TUndoSuspension suspension;
        panel->Init();
        return panel;
    }
    // The source A: the resources and a page "Lounge" of its own; with
    // Button, the page (of a kind whose pages hold buttons) shows a button
    // with the first picture.
    static std::unique_ptr<TTouchPanel> Source(const TKind& Kind, bool Button) {
        auto panel = Empty(Kind);
        AddResources(*panel);
        {
            TUndoSuspension suspension;
            TTouchPanelPageBase* lounge = panel->AddNewPage();
            lounge->SetNameField(QStringLiteral("Lounge"));
            if (auto* page = qobject_cast<TTouchPanelPage*>(lounge); page && Button) {
                TTouchPanelButton* button = page->AddNewButton();
                button->SetNameField(QStringLiteral("Shows the logo"));
                button->SetBounds(QRect(0, 0, 16, 16));
                button->SetObjectReference(ort_UnpressedImage, panel->GetImage(0));
            }
        }
        FixIdentities(*panel, 100);
        panel->SetNeedsSaving(false);
        return panel;
    }
    static TTouchPanelStoredObject* MakeOwn(TTouchPanel& Target, TClass Kind) {
        if (Kind == cPicture) return Target.AddNewImage();
        if (Kind == cSound) return Target.AddNewSound();
        return Target.AddNewPage();
    }
    static TTouchPanelStoredObject* MakeOwn(TGallery& Target, TClass Kind) {
        if (Kind == cPicture) return Target.AddNewImage(nullptr, false);
        return Target.AddNewSound(nullptr);
    }
    // The class of the object that clashes with a travelling one.
    static TClass OwnKindFor(TClass Travelling) {
        return Travelling == cPicture || Travelling == cPage ? cSound : cPicture;
    }
    // A configuration of Kind read from a file that holds an object "Own 0"
    // of OwnKind under GUID and the macro "Shows" that the pastes onto an
    // item fill.
    static std::unique_ptr<TTouchPanel> Target(const TKind& Kind, TClass OwnKind, const QUuid& GUID) {
        QByteArray file;
        {
            auto edited = Empty(Kind);
            TUndoSuspension suspension;
            TTouchPanelStoredObject* own = MakeOwn(*edited, OwnKind);
            own->SetNameField(QStringLiteral("Own 0"));
            own->SetIdentity(GUID, OwnRevision);
            edited->AddNewMacro()->SetNameField(QStringLiteral("Shows"));
            file = SaveBytes(*edited);
        }
        std::unique_ptr<TTouchPanel> panel(Kind.Make());
        LoadBytes(*panel, file);
        return panel;
    }
    // The gallery at Path, read from its file, which holds an object "Own 0"
    // of OwnKind under GUID.
    static std::unique_ptr<TGallery> GalleryTarget(const QString& Path, TClass OwnKind, const QUuid& GUID) {
        {
            TGallery edited(Path);
            TUndoSuspension suspension;
            TTouchPanelStoredObject* own = MakeOwn(edited, OwnKind);
            own->SetNameField(QStringLiteral("Own 0"));
            own->SetIdentity(GUID, OwnRevision);
            edited.Save();
        }
        auto gallery = std::make_unique<TGallery>(Path);
        gallery->CheckLoaded();
        return gallery;
    }
    static std::unique_ptr<TTouchPanel> NewDocument(const TKind& Kind) {
        auto panel = Empty(Kind);
        TUndoSuspension suspension;
        panel->AddNewMacro()->SetNameField(QStringLiteral("Shows"));
        return panel;
    }

    // The objects of Doc of Class (exactly) named Name.
    static QList<TTouchPanelStoredObject*> Named(TTouchPanel& Doc, const QMetaObject* Class,
                                                 const QString& Name) {
        QList<TTouchPanelStoredObject*> found;
        Doc.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            if (o->metaObject() == Class && o->GetName() == Name) found << o;
        });
        return found;
    }
    static QList<TTouchPanelObject*> Named(TGallery& Doc, const QMetaObject* Class, const QString& Name) {
        QList<TTouchPanelObject*> found;
        Doc.ForEachChildList([&](TZDMObjectList* List) {
            for (TZDMObject* o : *List)
                if (o->metaObject() == Class && o->GetName() == Name)
                    found << qobject_cast<TTouchPanelObject*>(o);
        });
        return found;
    }
    template <class Doc>
    static TTouchPanelObject* One(Doc& D, const QMetaObject* Class, const QString& Name) {
        const auto found = Named(D, Class, Name);
        EXPECT_EQ(found.size(), 1) << "objects named " << Name.toStdString();
        return found.isEmpty() ? nullptr : found.first();
    }
    static TTouchPanelMacro* Shows(TTouchPanel& Doc) {
        return qobject_cast<TTouchPanelMacro*>(
            One(Doc, &TTouchPanelMacro::staticMetaObject, QStringLiteral("Shows")));
    }

    // What the user sees of an object's content.
    static QByteArray Content(const TTouchPanelObject* Object) {
        if (auto* graphic = qobject_cast<const TTouchPanelGraphic*>(Object)) {
            const QImage image = graphic->Render().convertToFormat(QImage::Format_ARGB32);
            return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) +
                   QByteArray::number(image.width());
        }
        if (auto* sound = qobject_cast<const TTouchPanelSound*>(Object)) return sound->GetWave();
        if (auto* macro = qobject_cast<const TTouchPanelMacro*>(Object)) return macro->GetComment().toUtf8();
        return {};
    }
    // The user's edit: a new name, new content and a newer revision.
    void Edit(TTouchPanelObject* Object, const QString& Name, int N) {
        ASSERT_TRUE(Object);
        Object->SetName(Name);
        if (auto* picture = qobject_cast<TTouchPanelImage*>(Object))
            picture->SetGraphic(SolidImage(4 + N, 3, qRgb(40 * N, 120, 200)));
        else if (auto* sound = qobject_cast<TTouchPanelSound*>(Object))
            sound->SetWave(MakeWave(8000, 300 + 50 * N));
        else if (auto* macro = qobject_cast<TTouchPanelMacro*>(Object))
            macro->SetComment(QStringLiteral("Edit %1").arg(N));
        Object->SetRevision(EditedRevision + N);
        MaintainUndo();
    }

    // The clipboard paste that brings Object into Doc: copied, then pasted
    // onto the macro "Shows" (a graphic as a new item's overlay), whose new
    // item links the document's copy. The object the item shows.
    static TTouchPanelObject* Bring(TTouchPanel& Doc, TTouchPanelObject* Object) {
        EXPECT_TRUE(Object);
        if (!Object) return nullptr;
        Object->CopyToClipboard();
        auto* clip = qobject_cast<TTouchPanelStoredObject*>(GetClipboardObject());
        EXPECT_TRUE(clip);
        TTouchPanelMacro* shows = Shows(Doc);
        if (!clip || !shows) return nullptr;
        TTouchPanelObject* shown = nullptr;
        if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(clip)) {
            TTouchPanelMacroCommand* item = shows->AddNewMacroCommand(nullptr, -1, -1);
            item->SetOverlay(item->GetLocalCopyAs(graphic));
            shown = item->GetOverlay();
        } else {
            shown = shows->AddNewMacroCommand(clip, -1, -1)->GetCommand();
        }
        MaintainUndo();
        EXPECT_TRUE(shown) << "the paste brought nothing";
        EXPECT_TRUE(shown && shown->GetContainer() == static_cast<ITouchPanelObjectContainer*>(&Doc));
        return shown;
    }
    // A new object on Doc's list made from Object by Road.
    static TTouchPanelObject* OnList(TTouchPanel& Doc, TTouchPanelObject* Object, TListRoad Road) {
        EXPECT_TRUE(Object);
        if (!Object) return nullptr;
        TTouchPanelObject* made = nullptr;
        if (Road == lrDrop) {
            made = Doc.CopyObject(Object);
        } else {
            Object->CopyToClipboard();
            TZDMObject* clip = GetClipboardObject();
            if (auto* picture = qobject_cast<TTouchPanelImage*>(clip))
                made = Doc.AddNewImage(picture, false); // the project-images paste
        }
        MaintainUndo();
        EXPECT_TRUE(made) << "nothing made on the list";
        return made;
    }
    // The galleries' drop or paste of Object on their list.
    static TTouchPanelObject* OnList(TGallery& Gallery, TTouchPanelObject* Object) {
        TTouchPanelObject* made = nullptr;
        if (auto* sound = qobject_cast<TTouchPanelSound*>(Object))
            made = Gallery.AddNewSound(sound);
        else
            made = Gallery.AddObject(Object);
        MaintainUndo();
        EXPECT_TRUE(made) << "nothing made on the gallery's list";
        return made;
    }

    // Saved and read again: the file reads back as it was written, with no
    // GUID twice and no link lost.
    static void Reload(std::unique_ptr<TTouchPanel>& Panel) {
        const QByteArray bytes = SaveBytes(*Panel);
        Panel.reset(qobject_cast<TTouchPanel*>(Panel->GetClass()->Create(nullptr)));
        LoadBytes(*Panel, bytes);
        EXPECT_TRUE(Panel->GetDuplicateGUIDs().isEmpty())
            << Panel->GetDuplicateGUIDs().join(' ').toStdString();
        EXPECT_TRUE(Panel->GetDroppedReferences().isEmpty())
            << Panel->GetDroppedReferences().join(' ').toStdString();
        EXPECT_EQ(SaveBytes(*Panel), bytes);
    }
    static void Reload(std::unique_ptr<TGallery>& Gallery) {
        const QString path = Gallery->GetName();
        Gallery->Save();
        Gallery = std::make_unique<TGallery>(path);
        Gallery->CheckLoaded();
    }

    // No two objects of the document under one GUID, open and read again.
    static void ExpectGUIDsApart(TTouchPanel& Panel, const char* What) {
        SCOPED_TRACE(What);
        QHash<QUuid, QString> seen;
        Panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            EXPECT_FALSE(seen.contains(o->GetGUID()))
                << "two objects under one GUID: " << seen.value(o->GetGUID()).toStdString() << " and "
                << o->GetName().toStdString();
            seen.insert(o->GetGUID(), o->GetName());
        });
        std::unique_ptr<TTouchPanel> again(qobject_cast<TTouchPanel*>(Panel.GetClass()->Create(nullptr)));
        LoadBytes(*again, SaveBytes(Panel));
        EXPECT_TRUE(again->GetDuplicateGUIDs().isEmpty())
            << "read again: " << again->GetDuplicateGUIDs().join(' ').toStdString();
    }
    static void ExpectGUIDsApart(TGallery& Gallery) {
        SCOPED_TRACE("gallery");
        const auto check = [](TGallery& G, const char* When) {
            QHash<QUuid, QString> seen;
            G.ForEachChildList([&](TZDMObjectList* List) {
                for (TZDMObject* o : *List) {
                    EXPECT_FALSE(seen.contains(o->GetGUID()))
                        << When << ": two objects under one GUID: " << seen.value(o->GetGUID()).toStdString()
                        << " and " << o->GetName().toStdString();
                    seen.insert(o->GetGUID(), o->GetName());
                }
            });
        };
        check(Gallery, "open");
        Gallery.Save();
        TGallery again(Gallery.GetName());
        check(again, "read again");
    }
    // What a gallery holds, list by list: class, name, content, and the
    // names of the pictures each button shows.
    static QStringList Describe(TGallery& Gallery) {
        QStringList text;
        Gallery.ForEachChildList([&](TZDMObjectList* List) {
            for (TZDMObject* o : *List) {
                auto* object = qobject_cast<TTouchPanelObject*>(o);
                QString line =
                    QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->GetName() +
                    QLatin1Char(' ') +
                    QString::fromLatin1(
                        QCryptographicHash::hash(Content(object), QCryptographicHash::Md5).toHex());
                if (auto* button = qobject_cast<TTouchPanelButton*>(o)) {
                    TTouchPanelObject* shown = button->GetObjectReference(ort_UnpressedImage);
                    line +=
                        QStringLiteral(" shows ") + (shown ? shown->GetName() : QStringLiteral("nothing"));
                }
                text << line;
            }
        });
        return text;
    }
};

// One row of the table: the documents it ends with, by name.
struct TRowResult {
    QMap<QString, TDocumentView> Views;
    QMap<QString, QStringList> Galleries;
};

TEST_F(CopyIdentity, WhatTheUserMadeApartStaysApartOnEveryRoad) {
    const TKind kinds[] = {
        {"colour keypad", [] { return new TPNC_2_8; }},
        {"amplifier display", [] { return new TVX_620MV_GUI; }},
        {"display keypad", [] { return new TPND; }},
        {"web app", [] { return new TAmpWebApp; }},
    };
    const std::function<TTouchPanelObject*(TTouchPanel&)> travelling[] = {
        [](TTouchPanel& s) { return s.GetImage(0); },
        [](TTouchPanel& s) { return s.GetSound(0); },
        [](TTouchPanel& s) { return s.GetMacro(1); },
        [](TTouchPanel& s) { return s.GetPage(s.GetPageCount() - 1); },
    };
    enum TRoad { RoadA, RoadB, RoadC, RoadD, RoadDControl };
    const char* const roadNames[] = {"a (a copy dropped beside its original)",
                                     "b (a duplicate beside a copy)",
                                     "c (a gallery's copy and its duplicates)",
                                     "d (a gallery's copy for a button, then the picture on its list)",
                                     "d, control (the picture on the gallery's list, no button before)"};

    QStringList rows, failingRows;
    const auto failures = [] {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };

    // One run of a row; Clash: the target (T, or the gallery) holds another
    // class under X's GUID.
    const auto run = [&](TRoad Road, const TKind& Kind, TClass Class, TListRoad ListRoad, bool Reloaded,
                         bool Clash, TRowResult& Result) {
        SCOPED_TRACE(Clash ? "with the clash" : "without the clash");
        QTemporaryDir folder;
        const bool galleryRoad = Road == RoadC || Road == RoadD || Road == RoadDControl;
        std::unique_ptr<TTouchPanel> a = Source(Kind, galleryRoad);
        TTouchPanelObject* x = travelling[Class](*a);
        ASSERT_TRUE(x);
        const QMetaObject* xClass = x->metaObject();
        const QString xName = x->GetName();
        const QByteArray xContent = Content(x);
        const QUuid xGUID = x->GetGUID();
        const TClass ownKind = OwnKindFor(Class);
        std::unique_ptr<TTouchPanel> t = Target(Kind, ownKind, Clash ? xGUID : QUuid::createUuid());
        std::unique_ptr<TTouchPanel> u = Target(Kind, ownKind, QUuid::createUuid());
        Undo->Empty();
        Redo->Empty();
        const auto reloadAll = [&](std::initializer_list<std::unique_ptr<TTouchPanel>*> Docs) {
            if (!Reloaded) return;
            for (std::unique_ptr<TTouchPanel>* doc : Docs)
                Reload(*doc);
            Undo->Empty();
            Redo->Empty();
        };

        if (Road == RoadA) {
            TTouchPanelObject* tCopy = Bring(*t, x);
            TTouchPanelObject* uCopy = Bring(*u, x);
            ASSERT_TRUE(tCopy && uCopy);
            EXPECT_EQ(tCopy->GetGUID() == xGUID, !Clash);
            TTouchPanelObject* variant = OnList(*a, tCopy, ListRoad);
            Edit(variant, QStringLiteral("Variant"), 1);
            reloadAll({&a, &t, &u});
            variant = One(*a, xClass, QStringLiteral("Variant"));
            x = One(*a, xClass, xName);
            ASSERT_TRUE(variant && x);
            // Into U, beside U's copy of X.
            TTouchPanelObject* inU = Bring(*u, variant);
            EXPECT_EQ(inU ? inU->GetName() : QString(), QStringLiteral("Variant"))
                << "U shows X for the variant";
            TTouchPanelObject* uX = One(*u, xClass, xName);
            EXPECT_EQ(Named(*u, xClass, QStringLiteral("Variant")).size(), 1);
            if (uX) EXPECT_EQ(Content(uX), xContent) << "U's copy of X took the variant's content";
            // X and the variant into a new document: two objects.
            auto n = NewDocument(Kind);
            TTouchPanelObject* nX = Bring(*n, x);
            TTouchPanelObject* nVariant = Bring(*n, variant);
            EXPECT_NE(nX, nVariant) << "X and the variant became one object";
            EXPECT_EQ(Named(*n, xClass, xName).size(), 1);
            EXPECT_EQ(Named(*n, xClass, QStringLiteral("Variant")).size(), 1);
            // Into T, beside T's copy of X.
            TTouchPanelObject* inT = Bring(*t, variant);
            EXPECT_EQ(inT ? inT->GetName() : QString(), QStringLiteral("Variant")) << "T shows its copy of X";
            TTouchPanelObject* tX = One(*t, xClass, xName);
            if (tX) EXPECT_EQ(Content(tX), xContent) << "T's copy of X took the variant's content";
            for (auto* doc : {&a, &t, &u, &n})
                ExpectGUIDsApart(**doc, "a document");
            Result.Views[QStringLiteral("A")] = ViewOf(*a);
            Result.Views[QStringLiteral("T")] = ViewOf(*t);
            Result.Views[QStringLiteral("U")] = ViewOf(*u);
            Result.Views[QStringLiteral("N")] = ViewOf(*n);
        } else if (Road == RoadB) {
            // T: its copy deleted; T2: the duplicate moved to the top; U: the duplicate pasted there.
            std::unique_ptr<TTouchPanel> t2 = Target(Kind, ownKind, Clash ? xGUID : QUuid::createUuid());
            TTouchPanelObject* tCopy = Bring(*t, x);
            ASSERT_TRUE(Bring(*t2, x) && Bring(*u, x) && tCopy);
            TTouchPanelObject* duplicates[2] = {OnList(*t, x, ListRoad), OnList(*t2, x, ListRoad)};
            for (TTouchPanelObject* duplicate : duplicates) {
                ASSERT_TRUE(duplicate);
                Edit(duplicate, QStringLiteral("Duplicate"), 2);
            }
            EXPECT_NE(duplicates[0], tCopy);
            const QByteArray duplicateContent = Content(duplicates[0]);
            tCopy->Delete();
            MaintainUndo();
            duplicates[1]->Move(0);
            MaintainUndo();
            Edit(x, QStringLiteral("Edited"), 3);
            const QByteArray editedContent = Content(x);
            reloadAll({&a, &t, &t2, &u});
            x = One(*a, xClass, QStringLiteral("Edited"));
            ASSERT_TRUE(x);
            // X pasted into T and T2 again: the copy of X, never the user's duplicate.
            for (auto* doc : {&t, &t2}) {
                SCOPED_TRACE(doc == &t ? "T, its copy deleted" : "T2, the duplicate moved to the top");
                TTouchPanelObject* duplicate = One(**doc, xClass, QStringLiteral("Duplicate"));
                TTouchPanelObject* again = Bring(**doc, x);
                EXPECT_EQ(again ? again->GetName() : QString(), QStringLiteral("Edited"));
                EXPECT_NE(again, duplicate) << "the paste of X took the user's duplicate";
                if (again) EXPECT_EQ(Content(again), editedContent);
                EXPECT_EQ(Named(**doc, xClass, QStringLiteral("Edited")).size(), 1);
                EXPECT_EQ(Named(**doc, xClass, xName).size(), 0)
                    << "the copy of X was not brought up to date";
                TTouchPanelObject* stays = One(**doc, xClass, QStringLiteral("Duplicate"));
                if (stays) EXPECT_EQ(Content(stays), duplicateContent) << "the duplicate was overwritten";
            }
            // T's duplicate pasted into U, beside U's copy of X.
            {
                SCOPED_TRACE("U");
                TTouchPanelObject* inU = Bring(*u, One(*t, xClass, QStringLiteral("Duplicate")));
                EXPECT_EQ(inU ? inU->GetName() : QString(), QStringLiteral("Duplicate"))
                    << "U shows its copy of X for the duplicate";
                TTouchPanelObject* uX = One(*u, xClass, xName);
                if (uX) EXPECT_EQ(Content(uX), xContent) << "U's copy of X took the duplicate's content";
                EXPECT_EQ(Named(*u, xClass, QStringLiteral("Duplicate")).size(), 1);
            }
            for (auto* doc : {&a, &t, &t2, &u})
                ExpectGUIDsApart(**doc, "a document");
            Result.Views[QStringLiteral("A")] = ViewOf(*a);
            Result.Views[QStringLiteral("T")] = ViewOf(*t);
            Result.Views[QStringLiteral("T2")] = ViewOf(*t2);
            Result.Views[QStringLiteral("U")] = ViewOf(*u);
        } else if (Road == RoadD || Road == RoadDControl) {
            auto g = GalleryTarget(folder.filePath(QStringLiteral("Buttons.gallery")), ownKind,
                                   Clash ? xGUID : QUuid::createUuid());
            {
                TUndoSuspension suspension;
                a->AddNewMacro()->SetNameField(QStringLiteral("Shows")); // A takes pastes too
            }
            ASSERT_TRUE(Bring(*t, x));
            const qsizetype aPictures = Named(*a, xClass, xName).size();
            TTouchPanelButton* button = nullptr;
            if (Road == RoadD) {
                const auto pages = Named(*a, &TTouchPanelPage::staticMetaObject, QStringLiteral("Lounge"));
                auto* lounge = pages.isEmpty() ? nullptr : qobject_cast<TTouchPanelPage*>(pages.first());
                ASSERT_TRUE(lounge && lounge->GetItemCount() > 0);
                button = qobject_cast<TTouchPanelButton*>(OnList(*g, lounge->GetItem(0)));
                ASSERT_TRUE(button);
                ASSERT_EQ(g->ImageCount(), 0) << "the button's picture is among the shown pictures";
                ASSERT_EQ(g->PageItemImageCount(), 1);
            }
            TTouchPanelObject* listed = OnList(*g, x); // X dropped on the gallery's picture list
            ASSERT_TRUE(listed);
            EXPECT_EQ(g->ImageCount(), 1) << "X is not among the shown pictures, or twice";
            EXPECT_EQ(g->PageItemImageCount(), 0) << "X is kept a second time for the button";
            if (button)
                EXPECT_EQ(button->GetObjectReference(ort_UnpressedImage), listed)
                    << "the button shows another X than the listed one";
            EXPECT_TRUE(listed->IsCopyOf(x)) << "the listed picture is not X's copy";
            if (Reloaded) {
                Reload(a);
                Reload(t);
                Reload(g);
                Undo->Empty();
                Redo->Empty();
            }
            listed = One(*g, xClass, xName);
            ASSERT_TRUE(listed);
            // Into T, beside T's copy of X, and back into A: X there, never a second one.
            for (auto* doc : {&t, &a}) {
                SCOPED_TRACE(doc == &t ? "pasted into T" : "pasted back into A");
                TTouchPanelObject* shown = Bring(**doc, listed);
                EXPECT_EQ(shown ? shown->GetName() : QString(), xName);
                EXPECT_EQ(Named(**doc, xClass, xName).size(), doc == &t ? qsizetype(1) : aPictures)
                    << "a second X in the document";
            }
            EXPECT_EQ(Named(*g, xClass, xName).size(), 1);
            ExpectGUIDsApart(*g);
            ExpectGUIDsApart(*a, "A");
            ExpectGUIDsApart(*t, "T");
            Result.Galleries[QStringLiteral("G")] = Describe(*g);
            Result.Views[QStringLiteral("A")] = ViewOf(*a);
            Result.Views[QStringLiteral("T")] = ViewOf(*t);
        } else {
            // The gallery, read from a file that holds another class under X's GUID.
            auto g = GalleryTarget(folder.filePath(QStringLiteral("Edited.gallery")), ownKind,
                                   Clash ? xGUID : QUuid::createUuid());
            std::unique_ptr<TTouchPanel>& b = u;
            TTouchPanelObject* gCopy = OnList(*g, x); // dropped from A's list
            ASSERT_TRUE(gCopy);
            EXPECT_EQ(gCopy->GetGUID() == xGUID, !Clash);
            // The gallery's copy copied and pasted in the gallery.
            gCopy->CopyToClipboard();
            TTouchPanelObject* duplicate = OnList(*g, qobject_cast<TTouchPanelObject*>(GetClipboardObject()));
            Edit(duplicate, QStringLiteral("Duplicate"), 2);
            // X's copy in B copied (from B's list, or "Project images") and pasted in the gallery.
            TTouchPanelObject* bCopy = Bring(*b, x);
            ASSERT_TRUE(bCopy);
            bCopy->CopyToClipboard();
            TTouchPanelObject* fromB = OnList(*g, qobject_cast<TTouchPanelObject*>(GetClipboardObject()));
            Edit(fromB, QStringLiteral("From B"), 4);
            if (fromB) {
                fromB->Move(0);
                MaintainUndo();
            }
            if (Reloaded) {
                Reload(a);
                Reload(b);
                Reload(g);
                Undo->Empty();
                Redo->Empty();
            }
            // A button that shows X dropped on the gallery: it shows the gallery's copy.
            const auto pages = Named(*a, &TTouchPanelPage::staticMetaObject, QStringLiteral("Lounge"));
            auto* lounge = pages.isEmpty() ? nullptr : qobject_cast<TTouchPanelPage*>(pages.first());
            if (Class == cPicture && lounge && lounge->GetItemCount() > 0) {
                TTouchPanelObject* button = OnList(*g, lounge->GetItem(0));
                ASSERT_TRUE(button);
                TTouchPanelObject* shown =
                    qobject_cast<TTouchPanelButton*>(button)->GetObjectReference(ort_UnpressedImage);
                EXPECT_EQ(shown ? shown->GetName() : QString(), xName)
                    << "the button shows the user's duplicate, not the gallery's copy of X";
            }
            EXPECT_EQ(Named(*g, xClass, xName).size(), 1);
            EXPECT_EQ(Named(*g, xClass, QStringLiteral("Duplicate")).size(), 1);
            EXPECT_EQ(Named(*g, xClass, QStringLiteral("From B")).size(), 1);
            ExpectGUIDsApart(*g);
            ExpectGUIDsApart(*b, "B");
            Result.Galleries[QStringLiteral("G")] = Describe(*g);
            Result.Views[QStringLiteral("B")] = ViewOf(*b);
        }
        ReleaseClipboardObject();
        Undo->Empty();
        Redo->Empty();
    };

    for (const TRoad road : {RoadA, RoadB, RoadC, RoadD, RoadDControl})
        for (const TKind& kind : kinds)
            for (const TClass cls : {cPicture, cSound, cMacro, cPage})
                for (const TListRoad listRoad : {lrDrop, lrPaste}) {
                    const bool galleryRoad = road == RoadC || road == RoadD || road == RoadDControl;
                    // Galleries hold pictures and sounds. Every object comes on a
                    // list by the resource list's drop, a picture also by the
                    // project-images paste.
                    if (galleryRoad && (cls == cMacro || cls == cPage || listRoad == lrPaste)) continue;
                    if (cls != cPicture && listRoad == lrPaste) continue;
                    // Buttons show pictures, on the kinds whose pages hold buttons.
                    if ((road == RoadD || road == RoadDControl) &&
                        (cls != cPicture || std::string(kind.Name) == "display keypad" ||
                         std::string(kind.Name) == "web app"))
                        continue;
                    for (const bool reloaded : {false, true}) {
                        const std::string row =
                            std::string(roadNames[road]) + ", " + kind.Name + ", " + ClassNames[cls] +
                            (galleryRoad ? "" : std::string(", ") + ListRoadNames[listRoad]) +
                            (reloaded ? ", saved and read again" : ", open");
                        SCOPED_TRACE(row);
                        const int before = failures();
                        TRowResult results[2];
                        for (const bool clash : {false, true})
                            run(road, kind, cls, listRoad, reloaded, clash, results[clash]);
                        for (auto it = results[false].Views.cbegin(); it != results[false].Views.cend();
                             ++it) {
                            SCOPED_TRACE("document " + it.key().toStdString() +
                                         ", with the clash against without");
                            ExpectSameView(it.value(), results[true].Views.value(it.key()));
                        }
                        for (auto it = results[false].Galleries.cbegin();
                             it != results[false].Galleries.cend(); ++it)
                            EXPECT_EQ(results[true].Galleries.value(it.key()), it.value())
                                << "the gallery, with the clash against without";
                        rows << QString::fromStdString(row);
                        if (failures() != before) failingRows << QString::fromStdString(row);
                    }
                }
    std::cout << "copy identity table: " << rows.size() - failingRows.size() << " of " << rows.size()
              << " rows right\n";
    for (const QString& row : failingRows)
        std::cout << "  failing row: " << row.toStdString() << "\n";
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

} // namespace
