#pragma once
// Shared fixture of the gallery tests: the panel fixture (registered panel
// classes and the test applet, undo on, recorded boxes), a temporary folder
// for gallery files, and helpers that write, read and describe galleries.
#include "designer/galleries/ImageGallery.h"
#include "model/XMLHelpers.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

class GalleryFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(mDir->isValid());
    }
    void TearDown() override {
        TGallery::SetLoadElementHookForTests({});
        // Boxes queued by loads run while the answerer still records them.
        QCoreApplication::processEvents();
        mDir.reset();
        PanelFixture::TearDown();
    }

    QString Path(const QString& Name) const { return mDir->filePath(Name); }

    static QByteArray ReadBytes(const QString& Path) {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteBytes(const QString& Path, const QByteArray& Bytes) {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(Bytes), Bytes.size());
    }
    static QDateTime ModifiedTime(const QString& Path) {
        return QFileInfo(Path).fileTime(QFileDevice::FileModificationTime);
    }

    // A gallery file as the gallery writes one: Elements are the root's
    // children, each already preceded by its CR LF TAB.
    static QByteArray GalleryFile(const QByteArray& Elements) {
        return "<?xml version='1.0'?>\r\n<gallery>" + Elements + "</gallery>\r\n";
    }
    // A picture element with a fixed GUID (numbered) and name.
    static QByteArray ImageElement(int Number, const char* Tag = "image") {
        return QByteArray("\r\n\t<") + Tag + " guid=\"{00000000-0000-4000-8000-" +
               QByteArray::number(Number).rightJustified(12, '0') + "}\" name=\"Picture " +
               QByteArray::number(Number) + "\"/>";
    }
    // A file of Count pictures.
    static QByteArray PicturesFile(int Count) {
        QByteArray elements;
        for (int i = 1; i <= Count; ++i) elements += ImageElement(i);
        return GalleryFile(elements);
    }

    // The tags of the root's children of a gallery file, in order.
    static QStringList RootTags(const QByteArray& File) {
        pugi::xml_document document;
        EXPECT_TRUE(ParseXMLDocument(document, File).Ok);
        QStringList tags;
        for (pugi::xml_node e = document.document_element().first_child(); e; e = e.next_sibling())
            tags << QString::fromUtf8(e.name());
        return tags;
    }

    // The content of a gallery, list by list: class, GUID and name of each object.
    static QStringList Describe(TGallery& Gallery) {
        QStringList lines;
        const auto add = [&](const char* list, int count, const std::function<TZDMObject*(int)>& get) {
            for (int i = 0; i < count; ++i) {
                TZDMObject* o = get(i);
                lines << QStringLiteral("%1 %2 %3 %4")
                             .arg(QString::fromLatin1(list), QString::fromLatin1(o->metaObject()->className()),
                                  o->GetGUIDString(), o->GetName());
            }
        };
        add("image", Gallery.ImageCount(), [&](int i) { return Gallery.Images(i); });
        add("array", Gallery.GraphicArrayCount(), [&](int i) { return Gallery.GraphicArrays(i); });
        add("item-image", Gallery.PageItemImageCount(), [&](int i) { return Gallery.PageItemImages(i); });
        add("button", Gallery.ButtonCount(), [&](int i) { return Gallery.Buttons(i); });
        add("group", Gallery.GroupCount(), [&](int i) { return Gallery.Groups(i); });
        add("volume", Gallery.VolumeCtrlCount(), [&](int i) { return Gallery.VolumeCtrls(i); });
        add("sound", Gallery.SoundCount(), [&](int i) { return Gallery.Sounds(i); });
        add("linked", Gallery.LinkedObjectCount(), [&](int i) { return Gallery.LinkedObjects(i); });
        return lines;
    }

    // The objects of a gallery that nothing uses: page-item pictures,
    // picture arrays, sounds and linked objects that none of its buttons,
    // groups and volume controls refers to (its shown pictures stand alone).
    static QStringList Unused(TGallery& Gallery) {
        const QList<TTouchPanelObject*> used = Gallery.CollectReferencedObjects();
        QStringList unused;
        const auto check = [&](int count, const std::function<TTouchPanelObject*(int)>& get) {
            for (int i = 0; i < count; ++i)
                if (TTouchPanelObject* o = get(i); !used.contains(o))
                    unused << QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') +
                                  o->GetName();
        };
        check(Gallery.PageItemImageCount(), [&](int i) { return Gallery.PageItemImages(i); });
        check(Gallery.GraphicArrayCount(), [&](int i) { return Gallery.GraphicArrays(i); });
        check(Gallery.SoundCount(), [&](int i) { return Gallery.Sounds(i); });
        check(Gallery.LinkedObjectCount(), [&](int i) { return Gallery.LinkedObjects(i); });
        return unused;
    }

    // Every object a gallery owns, with its owned sub-objects (pointer
    // properties of sub-component or plain QObject classes), recursively.
    static QList<QObject*> OwnedObjects(TGallery& Gallery) {
        QList<QObject*> found;
        std::function<void(TZDMObject*)> walk = [&](TZDMObject* o) {
            found << o;
            const QMetaObject* meta = o->metaObject();
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty p = meta->property(i);
                const QMetaType mt = p.metaType();
                if (!(mt.flags() & QMetaType::PointerToQObject)) continue;
                const QMetaObject* declared = mt.metaObject();
                if (declared && declared->inherits(&TZDMObject::staticMetaObject) && !IsSubComponentClass(declared))
                    continue;
                const QVariant v = p.read(o);
                QObject* sub = *static_cast<QObject* const*>(v.constData());
                if (auto* model = qobject_cast<TZDMObject*>(sub))
                    walk(model);
                else if (sub)
                    found << sub;
            }
            o->ForEachChildList([&](TZDMObjectList* List) {
                if (List->OwnsObjects())
                    for (TZDMObject* child : *List) walk(child);
            });
        };
        Gallery.ForEachChildList([&](TZDMObjectList* List) {
            for (TZDMObject* o : *List) walk(o);
        });
        return found;
    }

    // The texts of the boxes shown so far.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const platform::MessageBoxRequest& box : mBoxes->Boxes()) texts << box.text;
        return texts;
    }

    std::unique_ptr<QTemporaryDir> mDir;
};
