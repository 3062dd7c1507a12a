// Lists that refer to objects of the panel (an image array's pictures, a
// slideshow's pictures, a set-up applet's fonts): deleting the object from
// the panel unlinks it every time, also after an undo brought it back, so the
// saved file never names an object the panel does not hold and nothing keeps
// a pointer to it once the undo entry that kept it alive is freed.
#include "tests/plugins/AppletTestSupport.h"

#include "plugins/core/SetupApplets.h"
#include "plugins/core/SlideshowApplet.h"

#include <climits>
#include <functional>

using namespace applettest;

namespace {

class ReferenceListUndo : public PanelFixture {
protected:
    // One user action: its own undo group.
    static void Act(const std::function<void()>& Action) {
        MaintainUndo();
        Action();
        MaintainUndo();
    }
    static void UndoOne() {
        Undo->Revert();
        MaintainUndo();
    }
    static void RedoOne() {
        Redo->Revert();
        MaintainUndo();
    }
    static TTouchPanelImage* NewPicture(TTouchPanel& Panel, const char* Name, QRgb Colour) {
        TTouchPanelImage* picture = Panel.AddNewImage();
        picture->SetNameField(QString::fromLatin1(Name));
        picture->SetGraphic(SolidImage(4, 4, Colour));
        return picture;
    }
};

// A document, the object deleted from it, and how many entries of the
// referring list name that object.
struct TReferred {
    std::unique_ptr<TTouchPanel> Panel;
    TTouchPanelStoredObject* Object = nullptr;
    std::function<int()> Entries;
};

template <class T> int Count(const QList<T*>& List, const TTouchPanelStoredObject* Object) {
    int n = 0;
    for (const T* item : List) n += item == Object;
    return n;
}

} // namespace

TEST_F(ReferenceListUndo, AnObjectDeletedAgainAfterUndoLeavesTheListAndTheFile) {
    const struct {
        const char* Name;
        std::function<TReferred()> Make;
    } rows[] = {
        {"image array",
         [] {
             TReferred r;
             r.Panel = std::make_unique<TPNC_2_8>();
             TUndoSuspension quiet;
             TTouchPanelImage* picture = NewPicture(*r.Panel, "Logo", qRgb(200, 0, 0));
             TTouchPanelImage* other = NewPicture(*r.Panel, "Plain", qRgb(0, 0, 200));
             TTouchPanelGraphicArray* array = r.Panel->AddNewGraphicArray();
             array->AddImage(other);
             array->AddImage(picture);
             r.Object = picture;
             r.Entries = [array, picture] {
                 QList<TTouchPanelGraphic*> images;
                 for (int i = 0; i < array->GetImageCount(); ++i) images << array->GetImage(i);
                 return Count(images, picture);
             };
             return r;
         }},
        {"slideshow pictures",
         [] {
             TReferred r;
             r.Panel = std::make_unique<TPNC_2_8>();
             TUndoSuspension quiet;
             auto* slideshow =
                 qobject_cast<TSlideshowApplet*>(r.Panel->AddNewApplet(TSlideshowApplet::StaticClass()));
             TTouchPanelImage* picture = NewPicture(*r.Panel, "Beach", qRgb(0, 200, 0));
             TTouchPanelImage* other = NewPicture(*r.Panel, "Hills", qRgb(0, 100, 0));
             slideshow->AddImage(picture, INT_MAX);
             slideshow->AddImage(other, INT_MAX);
             r.Object = picture;
             r.Entries = [slideshow, picture] {
                 QList<TTouchPanelImage*> images;
                 for (int i = 0; i < slideshow->GetImageCount(); ++i) images << slideshow->GetImage(i);
                 return Count(images, picture);
             };
             return r;
         }},
        {"set-up applet fonts",
         [] {
             TReferred r;
             r.Panel = std::make_unique<TPND>();
             TUndoSuspension quiet;
             auto* setup =
                 qobject_cast<TTavexSetupPNDApplet*>(r.Panel->AddNewApplet(TTavexSetupPNDApplet::StaticClass()));
             TTouchPanelFont* font = r.Panel->AddNewFont();
             font->SetNameField(QStringLiteral("Large"));
             TTouchPanelFont* other = r.Panel->AddNewFont();
             other->SetNameField(QStringLiteral("Small"));
             setup->SetFont(0, font);
             setup->SetFont(1, other);
             r.Object = font;
             r.Entries = [setup, font] {
                 QList<TTouchPanelFont*> fonts;
                 for (int i = 0; i < setup->GetFontCount(); ++i) fonts << setup->GetFont(i);
                 return Count(fonts, font);
             };
             return r;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Undo->Empty();
        Redo->Empty();
        TReferred r = row.Make();
        ASSERT_NE(r.Object, nullptr);
        TTouchPanel& panel = *r.Panel;
        TTouchPanelStoredObject* object = r.Object;
        const QByteArray guid = object->GetGUIDString().toUtf8();
        const QByteArray before = SaveBytes(panel);
        ASSERT_EQ(r.Entries(), 1);

        Act([&] { object->Delete(); });
        EXPECT_EQ(r.Entries(), 0);
        EXPECT_FALSE(SaveBytes(panel).contains(guid));
        UndoOne();
        EXPECT_EQ(r.Entries(), 1);
        EXPECT_EQ(SaveBytes(panel), before);
        RedoOne();
        EXPECT_EQ(r.Entries(), 0);
        UndoOne();
        EXPECT_EQ(r.Entries(), 1);

        // Deleted again: unlinked as the first time.
        Act([&] { object->Delete(); });
        EXPECT_EQ(r.Entries(), 0) << "the list still names the deleted object";
        const QByteArray deleted = SaveBytes(panel);
        EXPECT_FALSE(deleted.contains(guid)) << "the file names an object the document does not hold";

        // The entry that kept the object alive is freed: the document saves
        // as it was (no pointer to the freed object) and reads back the same.
        Undo->Empty();
        Redo->Empty();
        EXPECT_EQ(SaveBytes(panel), deleted);
        std::unique_ptr<TTouchPanel> loaded(qobject_cast<TTouchPanel*>(panel.GetClass()->Create(nullptr)));
        LoadBytes(*loaded, deleted);
        EXPECT_EQ(SaveBytes(*loaded), deleted);
    }
}
