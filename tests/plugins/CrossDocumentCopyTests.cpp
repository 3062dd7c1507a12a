// Copies of every registered class that links to other stored objects (the
// run-time packages' applets and extenders included), made in another
// configuration of every kind that takes them and in a gallery, by every copy
// path: the copy links only to what its own document holds, and once the
// source is closed that document saves and reloads with all of its links.
#include "tests/plugins/CrossDocumentSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "platform/Package.h"
#include "platform/Settings.h"

#include <QSettings>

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

using namespace crossdocument;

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

class CrossDocumentCopies : public CrossDocumentFixture {
protected:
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
