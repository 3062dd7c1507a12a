// Copies of every registered class that links to other stored objects (the
// run-time packages' applets and extenders included), made in another
// configuration of every kind that takes them and in a gallery, by every copy
// path: the copy links only to what its own document holds, and once the
// source is closed that document saves and reloads with all of its links.
#include "tests/designer/galleries/GalleryFixture.h"
#include "tests/plugins/AppletTestSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "platform/Package.h"
#include "platform/Settings.h"

#include <QMap>
#include <QSettings>

#include <optional>

// An applet whose own link is stored as it is given (no local copy in the
// setter or in AssignTo), as a plug-in may be written: the copy paths still
// give its copies their own document's objects.
class TForeignLinkApplet : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A2F4C81-9D3B-4E57-8B1C-2F7E5D9A0C34}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TForeignLinkApplet)
    Q_PROPERTY(TZDMRef<TTouchPanelFont> Caption READ GetCaption WRITE SetCaption)

public:
    enum : int { RefCaption = FirstOwnReference };
    static QString ClassDisplayName() { return QStringLiteral("Foreign link applet"); }

    explicit TForeignLinkApplet(TZDMObject* Owner = nullptr) : TTouchPanelApplet(Owner) {}

    TZDMRef<TTouchPanelFont> GetCaption() const { return mCaption; }
    void SetCaption(const TZDMRef<TTouchPanelFont>& Value) { SetRecorded(mCaption, Value, "Caption"); }

    uint8_t GetRouterPortTypes() const override { return 0; }
    QString GetExecutableFilename() const override { return QStringLiteral("caption.tpx"); }
    void AssignTo(QObject* Dest) const override {
        TTouchPanelApplet::AssignTo(Dest);
        if (auto* d = qobject_cast<TForeignLinkApplet*>(Dest); d && d != this) d->SetCaption(mCaption);
    }
    void Save(pugi::xml_node Element) const override {
        TTouchPanelApplet::Save(Element);
        SaveReference(Element, "caption", mCaption);
    }
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override {
        TTouchPanelApplet::LoadElement(Child, References);
        if (NameIs(Child.name(), "caption")) AddReference(References, GetElementTextUtf8(Child), RefCaption);
    }
    void SetReference(TTouchPanelObject* Object, int Index) override {
        TTouchPanelApplet::SetReference(Object, Index);
        if (Index == RefCaption) SetCaption(qobject_cast<TTouchPanelFont*>(Object));
    }
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override {
        TTouchPanelApplet::ReplaceReferencedObject(Original, New);
        if (Original && mCaption.Get() == Original) SetCaption(qobject_cast<TTouchPanelFont*>(New));
    }
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override {
        TTouchPanelApplet::CountChildReferences(aObject, Visited, TreeList, Count);
        CountLink(mCaption.Get(), aObject, Visited, TreeList, Count);
    }
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override {
        TTouchPanelApplet::LoadReferencedChildObjects(List);
        LoadLink(mCaption.Get(), List);
    }

private:
    TZDMRef<TTouchPanelFont> mCaption;
};

namespace {

// Per top-level object of a document or gallery (by GUID): the GUIDs of the
// stored objects its links, its parts' included, lead to.
using TLinkMap = QMap<QUuid, QSet<QUuid>>;

// The copy paths into a configuration.
enum class TCopyPath { CopyObject, AddNew, Import, AssignSettings };

const char* PathName(TCopyPath How) {
    switch (How) {
    case TCopyPath::CopyObject:
        return "CopyObject";
    case TCopyPath::AddNew:
        return "AddNew";
    case TCopyPath::Import:
        return "ImportObject";
    case TCopyPath::AssignSettings:
        return "Assign to the settings";
    }
    return "";
}

// Object and its parts (the objects of owning child lists), depth first.
void ForEachPart(TZDMObject* Object, const std::function<void(TTouchPanelObject*)>& Visit) {
    if (auto* o = qobject_cast<TTouchPanelObject*>(Object)) Visit(o);
    Object->ForEachChildList([&](TZDMObjectList* List) {
        if (!List->OwnsObjects()) return;
        for (TZDMObject* child : *List)
            if (child) ForEachPart(child, Visit);
    });
}

// Every (linker, link) pair the object's reference walk names, in order.
using TLinkSlots = QList<QPair<const TTouchPanelObject*, const TTouchPanelObject*>>;
TLinkSlots LinkSlots(const TTouchPanelObject* Object) {
    TLinkSlots found;
    Object->VisitDirectLinks(
        [&](const TTouchPanelObject* Linker, TTouchPanelObject* Link) { found.append({Linker, Link}); });
    return found;
}

// The references an object can hold are set through SetReference, as a load
// resolves them: per reference index the first candidate (in an order that
// turns with the index) that the object takes. An object that takes any
// number of links (a picture array) stops at a few dozen.
constexpr int ReferenceIndexes = 216; // own references from 100, lists from 200
constexpr int EnoughLinks = 40;

void SetEveryReference(TTouchPanelObject* Object, const QList<TTouchPanelStoredObject*>& Candidates) {
    for (int index = 0; index < ReferenceIndexes; ++index) {
        const TLinkSlots before = LinkSlots(Object);
        if (before.size() > EnoughLinks) return;
        for (int k = 0; k < Candidates.size(); ++k) {
            TTouchPanelStoredObject* candidate = Candidates[(index + k) % Candidates.size()];
            try {
                Object->SetReference(candidate, index);
            } catch (const std::exception&) {
                // a candidate of a class the reference refuses
            }
            if (LinkSlots(Object) != before) break;
        }
    }
}

// One part of every registered part class the object keeps in an owning list
// (page items, macro items, web-app and display-keypad entries), and their
// parts in turn.
void AddParts(TTouchPanelObject* Object, int Depth) {
    if (Depth == 0) return;
    for (TZDMObjectClass c : *GetRegisteredZDMClasses()) {
        if (!c->InheritsFrom(TTouchPanelObject::StaticClass()) || c->InheritsFrom(TTouchPanelStoredObject::StaticClass()))
            continue;
        std::unique_ptr<TZDMObject> part(c->Create(Object));
        TZDMObjectList* list = Object->GetChildList(part.get());
        if (!list || !list->OwnsObjects()) continue;
        auto* added = qobject_cast<TTouchPanelObject*>(part.get());
        list->Add(part.release());
        AddParts(added, Depth - 1);
    }
}

// The links of the top-level objects of Root (a configuration or a gallery).
TLinkMap Links(TZDMObject* Root) {
    TLinkMap links;
    ForEachPart(Root, [&](TTouchPanelObject* o) {
        if (o->Owner() != Root) return;
        QSet<QUuid>& to = links[o->GetGUID()];
        for (const TTouchPanelObject* link : o->GetDirectLinks()) to.insert(link->GetGUID());
    });
    return links;
}

// The links of Root's objects that lead to objects Root does not hold.
QStringList ForeignLinks(TZDMObject* Root) {
    auto* container = qobject_cast<ITouchPanelObjectContainer*>(Root);
    QStringList foreign;
    ForEachPart(Root, [&](TTouchPanelObject* o) {
        if (o->Owner() != Root) return;
        o->VisitDirectLinks([&](const TTouchPanelObject* Linker, TTouchPanelObject* Link) {
            if (Link && Link->GetContainer() != container)
                foreign << QStringLiteral("%1 -> %2").arg(QString::fromLatin1(Linker->metaObject()->className()),
                                                          QString::fromLatin1(Link->metaObject()->className()));
        });
    });
    return foreign;
}

std::string Text(const QStringList& Lines) {
    return Lines.join(QStringLiteral("; ")).toStdString();
}

// A link map as text: per object its GUID and those of its links, sorted.
std::string Text(const TLinkMap& Links) {
    QStringList lines;
    for (auto it = Links.cbegin(); it != Links.cend(); ++it) {
        QStringList to;
        for (const QUuid& guid : it.value()) to << GUIDToString(guid);
        to.sort();
        lines << GUIDToString(it.key()) + QStringLiteral(" -> ") + to.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

class CrossDocumentCopies : public GalleryFixture {
protected:
    static void SetUpTestSuite() {
        // The run-time packages the build made, as the designer loads them.
        applettest::LoadBuiltPackages(QStringLiteral(TAVEX_BUILD_PACKAGES_CONF));
    }

    static bool IsPlaceholder(TZDMObjectClass Class) {
        return Class->InheritsFrom(TPlaceholderApplet::StaticClass()) ||
               Class->InheritsFrom(TPlaceholderPageItemExtender::StaticClass());
    }

    // The configuration classes, and the stored classes that can be copied.
    static QList<TZDMObjectClass> Kinds() {
        QList<TZDMObjectClass> kinds;
        for (TZDMObjectClass c : *GetRegisteredZDMClasses())
            if (c->InheritsFrom(TTouchPanel::StaticClass())) kinds << c;
        return kinds;
    }
    static QList<TZDMObjectClass> StoredClasses() {
        QList<TZDMObjectClass> classes;
        for (TZDMObjectClass c : *GetRegisteredZDMClasses())
            if (c->InheritsFrom(TTouchPanelStoredObject::StaticClass()) && !IsPlaceholder(c)) classes << c;
        return classes;
    }

    static std::unique_ptr<TTouchPanel> NewDocument(TZDMObjectClass Kind) {
        std::unique_ptr<TTouchPanel> document(qobject_cast<TTouchPanel*>(Kind->Create(nullptr)));
        TUndoSuspension quiet;
        document->Init();
        return document;
    }

    // A configuration of Kind as a file: the fixture's resources, fonts,
    // devices, a page, bus commands, an applet and an extender, and an object
    // of Class with every reference it and its parts can hold set. None when
    // Kind does not take Class, or the object can hold no reference.
    struct TSource {
        QByteArray File;
        QUuid Subject;
    };
    static std::optional<TSource> MakeSource(TZDMObjectClass Kind, TZDMObjectClass Class) {
        std::unique_ptr<TTouchPanel> document = NewDocument(Kind);
        TUndoSuspension quiet;
        AddResources(*document);
        for (const char* name : {"Body", "Title"}) document->AddNewFont()->SetNameField(QString::fromLatin1(name));
        for (const char* name : {"Tuner", "Player"}) document->AddNewDevice()->SetNameField(QString::fromLatin1(name));
        if (TTouchPanelPageBase* page = document->AddNewPage()) page->SetNameField(QStringLiteral("Rooms"));
        if (auto* pnd = qobject_cast<TPND*>(document.get())) {
            pnd->AddNewPNDTavexCommand()->SetTavexCommand(vxStandbyCmd);
            pnd->AddNewPNDZone()->SetZone(3);
        }
        document->AddNewApplet(TTestApplet::StaticClass())->SetNameField(QStringLiteral("Partner"));
        for (TZDMObjectClass c : *GetRegisteredZDMClasses())
            if (c->InheritsFrom(TTouchPanelPageItemExtender::StaticClass()) && !IsPlaceholder(c)) {
                document->AddNewPageItemExtender(c);
                break;
            }

        TTouchPanelStoredObject* subject = nullptr;
        if (Class->InheritsFrom(TTouchPanelSettings::StaticClass())) {
            // A configuration keeps one settings object.
            if (!document->GetSettings() || document->GetSettings()->GetClass() != Class) return std::nullopt;
            subject = document->GetSettings();
        } else {
            std::unique_ptr<TZDMObject> made(Class->Create(document.get()));
            TZDMObjectList* list = document->GetChildList(made.get());
            if (!list) return std::nullopt;
            subject = qobject_cast<TTouchPanelStoredObject*>(made.get());
            list->Add(made.release());
            subject->SetNameField(QStringLiteral("Subject"));
            AddParts(subject, 2);
        }
        QList<TTouchPanelStoredObject*> candidates;
        document->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            if (o != subject && !qobject_cast<TTouchPanelSettings*>(o)) candidates << o;
        });
        bool links = false;
        ForEachPart(subject, [&](TTouchPanelObject* o) {
            SetEveryReference(o, candidates);
            links = links || !LinkSlots(o).isEmpty();
        });
        if (!links) return std::nullopt;
        EXPECT_FALSE(subject->GetDirectLinks().isEmpty()) << "references were offered but none was taken";
        return TSource{SaveBytes(*document), subject->GetGUID()};
    }

    // The source configuration read back from its file, as the designer opens it.
    std::unique_ptr<TTouchPanel> OpenSource(TZDMObjectClass Kind, const TSource& Source,
                                            TTouchPanelStoredObject*& Subject) {
        std::unique_ptr<TTouchPanel> document = NewDocument(Kind);
        LoadBytes(*document, Source.File);
        Subject = qobject_cast<TTouchPanelStoredObject*>(document->FindByGUID(Source.Subject));
        return document;
    }

    // Source's object copied into Target by How; none when the path does
    // not apply to it (AddNew for classes other than applets and extenders).
    static std::optional<TTouchPanelObject*> CopyInto(TTouchPanel& Target, TTouchPanelStoredObject* Subject,
                                                      TCopyPath How) {
        switch (How) {
        case TCopyPath::CopyObject:
            return Target.CopyObject(Subject);
        case TCopyPath::AddNew:
            if (auto* applet = qobject_cast<TTouchPanelApplet*>(Subject)) return Target.AddNewApplet(applet);
            if (auto* extender = qobject_cast<TTouchPanelPageItemExtender*>(Subject))
                return Target.AddNewPageItemExtender(extender);
            return std::nullopt;
        case TCopyPath::Import:
            return Target.ImportObject(Subject);
        case TCopyPath::AssignSettings:
            Target.GetSettings()->Assign(Subject);
            return Target.GetSettings();
        }
        return std::nullopt;
    }

    // The table's one case in a configuration: the copy's document links
    // only to its own objects, before and after the source is closed, and
    // saves and reloads with the same links, none of them dropped.
    void CheckConfigurationCopy(TZDMObjectClass SourceKind, const TSource& Source, TZDMObjectClass TargetKind,
                                TCopyPath How, int& Copies) {
        TTouchPanelStoredObject* subject = nullptr;
        std::unique_ptr<TTouchPanel> source = OpenSource(SourceKind, Source, subject);
        ASSERT_NE(subject, nullptr);
        std::unique_ptr<TTouchPanel> target = NewDocument(TargetKind);
        const bool settings = qobject_cast<TTouchPanelSettings*>(subject) != nullptr;
        if ((How == TCopyPath::AssignSettings) != settings || !target->GetChildList(subject)) return;
        const std::optional<TTouchPanelObject*> copy = CopyInto(*target, subject, How);
        if (!copy) return;
        SCOPED_TRACE(PathName(How));
        SCOPED_TRACE(TargetKind->MetaObject()->className());
        ASSERT_NE(*copy, nullptr) << "the configuration takes the class but made no copy";
        ++Copies;
        EXPECT_EQ(Text(ForeignLinks(target.get())), "");
        const TLinkMap links = Links(target.get());
        source.reset();
        EXPECT_EQ(Text(ForeignLinks(target.get())), "");
        EXPECT_EQ(Text(Links(target.get())), Text(links)) << "links were lost with the source";
        std::unique_ptr<TTouchPanel> reloaded = NewDocument(TargetKind);
        LoadBytes(*reloaded, SaveBytes(*target));
        EXPECT_EQ(Text(reloaded->GetDroppedReferences()), "");
        EXPECT_EQ(Text(Links(reloaded.get())), Text(links)) << "the file does not name what the copy links to";
    }

    // The same for a gallery: the object, and its page items, added to it.
    void CheckGalleryCopy(TZDMObjectClass SourceKind, const TSource& Source, int& Copies) {
        TTouchPanelStoredObject* subject = nullptr;
        std::unique_ptr<TTouchPanel> source = OpenSource(SourceKind, Source, subject);
        ASSERT_NE(subject, nullptr);
        const QString file = Path(QStringLiteral("%1.gallery").arg(Source.Subject.toString(QUuid::WithoutBraces)));
        auto gallery = std::make_unique<TGallery>(file);
        gallery->CheckLoaded();
        int added = gallery->AddObject(subject) ? 1 : 0;
        ForEachPart(subject, [&](TTouchPanelObject* o) {
            if (o != subject && qobject_cast<TTouchPanelPageItem*>(o) && gallery->AddObject(o)) ++added;
        });
        if (added == 0) return;
        SCOPED_TRACE("gallery");
        Copies += added;
        EXPECT_EQ(Text(ForeignLinks(gallery.get())), "");
        const TLinkMap links = Links(gallery.get());
        source.reset();
        EXPECT_EQ(Text(ForeignLinks(gallery.get())), "");
        EXPECT_EQ(Text(Links(gallery.get())), Text(links)) << "links were lost with the source";
        gallery->Save();
        gallery->Close();
        TGallery reloaded(file);
        reloaded.CheckLoaded();
        EXPECT_EQ(Text(Links(&reloaded)), Text(links)) << "the file does not name what the copy links to";
        reloaded.Close();
    }
};

} // namespace

TEST_F(CrossDocumentCopies, CopiesOfEveryLinkingClassLinkOnlyToTheirOwnDocumentAndKeepTheirLinks) {
    const QList<TZDMObjectClass> kinds = Kinds();
    ASSERT_EQ(kinds.size(), 4);
    QStringList tested;
    int copies = 0;
    for (TZDMObjectClass c : StoredClasses()) {
        SCOPED_TRACE(c->MetaObject()->className());
        // The source: the first kind of configuration that takes the class.
        std::optional<TSource> source;
        TZDMObjectClass sourceKind = nullptr;
        for (TZDMObjectClass kind : kinds) {
            source = MakeSource(kind, c);
            if (source) {
                sourceKind = kind;
                break;
            }
        }
        if (!source) continue; // the class links to nothing
        tested << QString::fromLatin1(c->MetaObject()->className());
        for (TZDMObjectClass target : kinds)
            for (TCopyPath path :
                 {TCopyPath::CopyObject, TCopyPath::AddNew, TCopyPath::Import, TCopyPath::AssignSettings})
                CheckConfigurationCopy(sourceKind, *source, target, path, copies);
        CheckGalleryCopy(sourceKind, *source, copies);
    }
    // Classes of every package, the set-up applets among them.
    for (const char* name : {"TTavexSetupPNDApplet", "TTavexSimpleSetupPNDApplet", "TSlideshowApplet",
                             "TDorodavReceiverApplet", "TCBusLightingApplet", "TVXPlayCtrlApplet", "TTouchPanelMacro",
                             "TTouchPanelPage", "TPNDPage", "TAmpWebAppPage", "TPNDSettings", "TPNCSettings",
                             "TTouchPanelGraphicArray", "TPNDTavexZone", "TTouchPanelIRStream"})
        EXPECT_TRUE(tested.contains(QString::fromLatin1(name))) << name << " was not copied";
    EXPECT_GE(copies, 100);
}

TEST_F(CrossDocumentCopies, ALinkStoredAsGivenLeadsToTheCopysOwnDocumentAndUndoTakesItsImportBack) {
    static const bool registered = [] {
        RegisterZDMObjectClass<TForeignLinkApplet>();
        return true;
    }();
    (void)registered;
    std::unique_ptr<TTouchPanel> source = NewDocument(TPNC_2_8::StaticClass());
    TForeignLinkApplet* applet = nullptr;
    TTouchPanelFont* font = nullptr;
    {
        TUndoSuspension quiet;
        font = source->AddNewFont();
        font->SetNameField(QStringLiteral("Caption"));
        applet = qobject_cast<TForeignLinkApplet*>(source->AddNewApplet(TForeignLinkApplet::StaticClass()));
        applet->SetCaption(font);
    }
    std::unique_ptr<TTouchPanel> target = NewDocument(TPND::StaticClass());
    const int fonts = target->GetFontCount();
    MaintainUndo();
    auto* copy = qobject_cast<TForeignLinkApplet*>(target->AddNewApplet(applet));
    MaintainUndo();
    ASSERT_NE(copy, nullptr);
    TTouchPanelFont* local = copy->GetCaption().Get();
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local, font);
    EXPECT_EQ(local->GetContainer(), static_cast<ITouchPanelObjectContainer*>(target.get()));
    EXPECT_EQ(local->GetGUID(), font->GetGUID());
    EXPECT_EQ(target->GetFontCount(), fonts + 1);

    // The copy's import is part of its insertion: one undo takes both back,
    // one redo brings both again, the link to the document's own font kept.
    Undo->Revert();
    MaintainUndo();
    EXPECT_EQ(target->GetAppletCount(), 0);
    EXPECT_EQ(target->GetFontCount(), fonts);
    Redo->Revert();
    MaintainUndo();
    ASSERT_EQ(target->GetAppletCount(), 1);
    EXPECT_EQ(target->GetApplet(0), copy);
    EXPECT_EQ(copy->GetCaption().Get(), local);
    EXPECT_EQ(target->GetFontCount(), fonts + 1);

    // In a gallery the copy links to the gallery's own font.
    auto gallery = std::make_unique<TGallery>(Path(QStringLiteral("captions.gallery")));
    gallery->CheckLoaded();
    auto* kept = qobject_cast<TForeignLinkApplet*>(gallery->AddObject(applet));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->GetCaption().Get(), nullptr);
    EXPECT_EQ(kept->GetCaption()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(gallery.get()));

    source.reset();
    std::unique_ptr<TTouchPanel> reloaded = NewDocument(TPND::StaticClass());
    LoadBytes(*reloaded, SaveBytes(*target));
    ASSERT_EQ(reloaded->GetAppletCount(), 1);
    auto* read = qobject_cast<TForeignLinkApplet*>(reloaded->GetApplet(0));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetCaption().Get(), nullptr);
    EXPECT_EQ(read->GetCaption()->GetName(), QStringLiteral("Caption"));
    gallery->Close();
}

#include "CrossDocumentCopyTests.moc"
