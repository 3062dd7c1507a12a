#pragma once
// Shared fixture of the theme assistant tests: the gallery fixture, a theme
// gallery written to a file and read back as the assistants' only gallery,
// a colour touch-keypad configuration (320 × 240) and its home page, and
// modal runs answered by the test.
//
// The gallery "Studio" holds the backgrounds Wood and Stone (320 × 240, the
// panel's display) and Tall (240 × 320, the turned display), the buttons
// Round (60 × 40) and Square (80 × 50), and two groups: "Transport" (Play at
// (0, 0), Stop at (70, 0) inside a nested group, Vol Up at (140, 0), each
// 60 × 40) and "Huge" (Play at (0, 0) and Menu at (0, 260): taller than the
// display).
#include "designer/assistants/ThemeAssistantRules.h"
#include "model/CommandObjects.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "platform/ModalDialog.h"
#include "tests/designer/galleries/GalleryFixture.h"
#include "tests/support/WidgetSupport.h"

#include <QDialog>

namespace assisttest {

inline const TButtonClass PlayClass(TransportClassGroup, 1);
inline const TButtonClass StopClass(TransportClassGroup, 2);
inline const TButtonClass MenuClass(CursorClassGroup, 6);
inline const TButtonClass VolUpClass(TavexClassGroup, 3);

inline constexpr QRgb WoodColour = qRgb(150, 90, 30);
inline constexpr QRgb StoneColour = qRgb(128, 128, 128);
inline constexpr QRgb TallColour = qRgb(30, 140, 60);
inline constexpr QRgb FaceColour = qRgb(20, 40, 220);

struct TButtonSpec {
    const char* Name;
    TButtonClass Class;
    int Left;
    int Top;
    bool Nested = false;
};

} // namespace assisttest

class ThemeAssistantFixture : public GalleryFixture {
protected:
    void SetUp() override {
        GalleryFixture::SetUp();
        WriteThemeGallery(Path(QStringLiteral("Studio.gallery")));
        mGallery = std::make_unique<TGallery>(Path(QStringLiteral("Studio.gallery")));
        zdm::SetImageGallerySource([this] { return mGalleries; });
        mGalleries = {mGallery.get()};
        mPanel = MakeThemePanel();
        mPage = qobject_cast<TTouchPanelPage*>(mPanel->GetHomePage());
        ASSERT_NE(mPage, nullptr);
    }
    void TearDown() override {
        platform::SetModalRunner({});
        zdm::SetImageGallerySource({});
        mPanel.reset();
        mGalleries.clear();
        if (mGallery) mGallery->Close();
        mGallery.reset();
        GalleryFixture::TearDown();
    }

    // The fixture's panel (fonts, devices, applets; the first font is the
    // theme font) with an empty home page.
    std::unique_ptr<TPNC_2_8> MakeThemePanel() {
        std::unique_ptr<TPNC_2_8> panel = MakePanel();
        TUndoSuspension suspension;
        TTouchPanelPageBase* home = panel->AddNewPage();
        home->SetName(QStringLiteral("Home"));
        home->SetHomePage(true);
        panel->SetThemeName(QStringLiteral("Studio"));
        panel->SetThemeFont(panel->GetFont(0));
        return panel;
    }

    // A picture of the gallery (in its list of pictures or of page-item pictures).
    static TTouchPanelImage* AddPicture(TGallery& Gallery, const char* Name, int Width, int Height, QRgb Colour,
                                        bool PageItemImage) {
        TTouchPanelImage* picture = Gallery.AddNewImage(nullptr, PageItemImage);
        picture->SetGraphic(SolidImage(Width, Height, Colour));
        picture->SetName(QString::fromLatin1(Name));
        return picture;
    }
    // A group of the gallery with buttons showing Face; nested ones go into one inner group.
    static TTouchPanelPageItemGroup* AddGroup(TGallery& Gallery, const char* Name, TTouchPanelImage* Face,
                                              const QList<assisttest::TButtonSpec>& Buttons) {
        TTouchPanelPageItemGroup* group = Gallery.AddNewGroup(nullptr);
        group->SetName(QString::fromLatin1(Name));
        TTouchPanelPageItemGroup* inner = nullptr;
        for (const assisttest::TButtonSpec& spec : Buttons) {
            TTouchPanelPageItemGroup* into = group;
            if (spec.Nested) {
                if (!inner)
                    inner = qobject_cast<TTouchPanelPageItemGroup*>(
                        group->AddNewItem(TTouchPanelPageItemGroup::StaticClass()));
                into = inner;
            }
            auto* button = qobject_cast<TTouchPanelButton*>(into->AddNewItem(TTouchPanelButton::StaticClass()));
            button->SetName(QString::fromLatin1(spec.Name));
            button->SetButtonClass(spec.Class);
            button->SetImageReference(ort_UnpressedImage, Face);
            button->SetLeft(spec.Left);
            button->SetTop(spec.Top);
        }
        return group;
    }
    static void WriteThemeGallery(const QString& FilePath) {
        using namespace assisttest;
        TGallery gallery(FilePath);
        gallery.CheckLoaded();
        AddPicture(gallery, "Wood", 320, 240, WoodColour, false);
        AddPicture(gallery, "Stone", 320, 240, StoneColour, false);
        AddPicture(gallery, "Tall", 240, 320, TallColour, false);
        TTouchPanelImage* face = AddPicture(gallery, "Face", 60, 40, FaceColour, true);
        TTouchPanelImage* wide = AddPicture(gallery, "Wide face", 80, 50, qRgb(200, 200, 0), true);
        TTouchPanelButton* round = gallery.AddNewButton(nullptr);
        round->SetName(QStringLiteral("Round"));
        round->SetImageReference(ort_UnpressedImage, face);
        TTouchPanelButton* square = gallery.AddNewButton(nullptr);
        square->SetName(QStringLiteral("Square"));
        square->SetImageReference(ort_UnpressedImage, wide);
        AddGroup(gallery, "Transport", face,
                 {{"Play", PlayClass, 0, 0}, {"Stop", StopClass, 70, 0, true}, {"Vol Up", VolUpClass, 140, 0}});
        AddGroup(gallery, "Huge", face, {{"Play", PlayClass, 0, 0}, {"Menu", MenuClass, 0, 260}});
        gallery.Save();
        gallery.Close();
    }

    // An IR code named Name with one class, in List.
    static TCommandObject* AddCommand(TCommandObjectList& List, const char* Name, const TButtonClass& Class) {
        TCommandObject* command = List.AddNewCommandObject(TIRStream::StaticClass());
        command->SetName(QString::fromLatin1(Name));
        command->SetButtonClasses({Class});
        return command;
    }

    // Runs the dialogs through Answer (which returns the dialog's result).
    void Answer(std::function<int(QDialog&)> Runner) {
        platform::SetModalRunner([this, Runner](QDialog& Dialog) {
            ++mModalRuns;
            return Runner(Dialog);
        });
    }

    // The buttons of a group, nested groups included, by name.
    static QStringList ButtonNames(const TTouchPanelPageItemGroup* Group) {
        QStringList names;
        for (TTouchPanelButton* button : zdm::AllButtons(Group)) names << button->GetName();
        return names;
    }
    // The items of the page of a class.
    template <class T> static QList<T*> ItemsOf(const TTouchPanelPage* Page) {
        QList<T*> items;
        for (int i = 0; i < Page->GetItemCount(); ++i)
            if (auto* item = qobject_cast<T*>(Page->GetItem(i))) items << item;
        return items;
    }

    std::unique_ptr<TGallery> mGallery;
    QList<TGallery*> mGalleries;
    std::unique_ptr<TPNC_2_8> mPanel;
    TTouchPanelPage* mPage = nullptr;
    int mModalRuns = 0;
};
