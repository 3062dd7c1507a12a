#pragma once
// Shared by the tests of copies between documents (by every copy path, and
// through the clipboard): the run-time packages loaded as the designer loads
// them, every registered configuration kind and stored class, a source
// configuration holding an object of a class with every reference it and
// its parts can hold set, and the links of a document described for
// comparison.
#include "tests/designer/galleries/GalleryFixture.h"
#include "tests/plugins/AppletTestSupport.h"

#include <QMap>

#include <optional>

namespace crossdocument {

// Per top-level object of a document or gallery (by GUID): the GUIDs of the
// stored objects its links, its parts' included, lead to.
using TLinkMap = QMap<QUuid, QSet<QUuid>>;

// Object and its parts (the objects of owning child lists), depth first.
inline void ForEachPart(TZDMObject* Object, const std::function<void(TTouchPanelObject*)>& Visit) {
    if (auto* o = qobject_cast<TTouchPanelObject*>(Object)) Visit(o);
    Object->ForEachChildList([&](TZDMObjectList* List) {
        if (!List->OwnsObjects()) return;
        for (TZDMObject* child : *List)
            if (child) ForEachPart(child, Visit);
    });
}

// Every (linker, link) pair the object's reference walk names, in order.
using TLinkSlots = QList<QPair<const TTouchPanelObject*, const TTouchPanelObject*>>;
inline TLinkSlots LinkSlots(const TTouchPanelObject* Object) {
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

inline void SetEveryReference(TTouchPanelObject* Object, const QList<TTouchPanelStoredObject*>& Candidates) {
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
inline void AddParts(TTouchPanelObject* Object, int Depth) {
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
inline TLinkMap Links(TZDMObject* Root) {
    TLinkMap links;
    ForEachPart(Root, [&](TTouchPanelObject* o) {
        if (o->Owner() != Root) return;
        QSet<QUuid>& to = links[o->GetGUID()];
        for (const TTouchPanelObject* link : o->GetDirectLinks()) to.insert(link->GetGUID());
    });
    return links;
}

// The links of Root's objects that lead to objects Root does not hold.
inline QStringList ForeignLinks(TZDMObject* Root) {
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

inline std::string Text(const QStringList& Lines) {
    return Lines.join(QStringLiteral("; ")).toStdString();
}

// A link map as text: per object its GUID and those of its links, sorted.
inline std::string Text(const TLinkMap& Links) {
    QStringList lines;
    for (auto it = Links.cbegin(); it != Links.cend(); ++it) {
        QStringList to;
        for (const QUuid& guid : it.value()) to << GUIDToString(guid);
        to.sort();
        lines << GUIDToString(it.key()) + QStringLiteral(" -> ") + to.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

class CrossDocumentFixture : public GalleryFixture {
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
};

} // namespace crossdocument
