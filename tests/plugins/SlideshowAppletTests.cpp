// The slideshow applet: identity, defaults, its block, the image list (order,
// undo, removal from the panel, local copies), its file elements with the
// refused image positions and the clamped interval, and its preview.
#include "tests/plugins/AppletTestSupport.h"

#include "plugins/core/SlideshowAppProperties.h"
#include "plugins/core/SlideshowApplet.h"

#include <QPainter>
#include <climits>

using namespace applettest;

namespace {

// Fixture owning a colour keypad panel with a slideshow applet and three images, each 8x8 in its
// own solid colour, named "Image 0" to "Image 2".
class SlideshowApplet : public PanelFixture {
protected:
    // A colour keypad with a slideshow and three images (object IDs 0x0101..0x0103).
    void SetUp() override {
        PanelFixture::SetUp();
        mPanel = std::make_unique<TPNC_2_8>();
        TUndoSuspension quiet;
        mApplet = qobject_cast<TSlideshowApplet*>(mPanel->AddNewApplet(TSlideshowApplet::StaticClass()));
        // An assertion in SetUp ends the test before any body runs with a null applet.
        ASSERT_NE(mApplet, nullptr);
        for (int i = 0; i < 3; ++i) {
            TTouchPanelImage* image = mPanel->AddNewImage();
            image->SetNameField(QStringLiteral("Image %1").arg(i));
            image->SetGraphic(SolidImage(8, 8, qRgb(10 * i, 0, 0)));
            image->SetObjectIDField(uint16_t(0x0101 + i));
            mImages << image;
        }
    }
    // The applet's images in list order, for comparing with mImages or a part of it.
    QList<TTouchPanelImage*> Entries() const {
        QList<TTouchPanelImage*> entries;
        for (int i = 0; i < mApplet->GetImageCount(); ++i) entries << mApplet->GetImage(i);
        return entries;
    }

    std::unique_ptr<TPNC_2_8> mPanel;
    TSlideshowApplet* mApplet = nullptr;
    QList<TTouchPanelImage*> mImages;
};

} // namespace

TEST_F(SlideshowApplet, IdentityAndDefaults) {
    const TTouchPanelPluginClass* cls = PluginClass(TSlideshowApplet::StaticClass());
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetClassName(), QStringLiteral("Slideshow"));
    EXPECT_EQ(cls->GetClassGUID(), SlideshowAppletGUID);
    EXPECT_TRUE(cls->ShowInDesigner());
    EXPECT_TRUE(cls->GetButtonClasses().isEmpty());
    EXPECT_EQ(cls->GetPropertyFrameClass(), &TFrameSlideshowAppProperties::staticMetaObject);
    EXPECT_EQ(cls->GetSettingsInfo(),
              QStringLiteral("Please note that on the PNC-2.8 OLED, the panel will be shut down after five minutes "
                             "despite the use of this applet as a screen saver."));
    EXPECT_EQ(mApplet->GetExecutableFilename(), QStringLiteral("slideshow.tpx"));
    EXPECT_EQ(mApplet->GetRouterPortTypes(), 0);
    EXPECT_TRUE(mApplet->GetFillsBackground());
    // Firmware 3.0.1 is accepted and 2.9.1 is refused.
    EXPECT_FALSE(mApplet->IsFirmwardIncompatible(3, 0, 1));
    EXPECT_TRUE(mApplet->IsFirmwardIncompatible(2, 9, 1));

    EXPECT_EQ(mApplet->GetDisplayInterval(), 30);
    EXPECT_TRUE(mApplet->GetRandomMode());
    EXPECT_EQ(mApplet->GetBackgroundColour(), 0x000000);
    EXPECT_EQ(mApplet->GetTextColour(), 0xFFFFFF);
    EXPECT_EQ(mApplet->GetImageCount(), 0);
    // The colours are set without an undo entry, also for an applet made inside a document.
    Undo->Empty();
    // Constructing with the document and then calling MaintainUndo leaves no undo entry, as the
    // count of 0 shows.
    TSlideshowApplet inDocument(mPanel.get());
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 0);
}

TEST_F(SlideshowApplet, BlockFollowsTheLayout) {
    // Base block: no font, no device, port 0, opaque, black, white, no further object.
    const QByteArray base = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    // 19 bytes: the 12 base bytes plus 7 slideshow bytes.
    EXPECT_EQ(mApplet->GetSize(), 19);
    // The interval 30 is written low byte first (30, 0), then random mode as 1; the empty list
    // adds no IDs.
    EXPECT_EQ(mApplet->GetData().Bytes(), base + Bytes({30, 0, 1, 0, 0, 0, 0}));

    TUndoSuspension quiet;
    // Inserted out of order: the list order is what counts.
    mApplet->AddImage(mImages[2], INT_MAX);
    mApplet->AddImage(mImages[0], 0);
    mApplet->AddImage(mImages[1], 1);
    mApplet->SetRandomMode(false);
    mApplet->SetDisplayInterval(300);
    // 25 = 19 + three two-byte object IDs.
    EXPECT_EQ(mApplet->GetSize(), 25);
    // 300 = 0x012C is written as 0x2C, 0x01; random mode off is 0; 3, 0 is the entry count; each
    // ID follows, low byte first.
    EXPECT_EQ(mApplet->GetData().Bytes(),
              base + Bytes({0x2C, 0x01, 0, 3, 0, 0, 0, 0x01, 0x01, 0x02, 0x01, 0x03, 0x01}));

    // Read back: interval, mode, and one pending reference per ID from index 200.
    TSlideshowApplet fresh;
    TBinData data(base + Bytes({0xFF, 0xFF, 7, 2, 0, 0, 0, 0x03, 0x01, 0x01, 0x01}));
    // Reading takes every byte; 0xFF, 0xFF gives 65535, and any non-zero mode byte such as 7 reads
    // as random; the two IDs 0x0103 and 0x0101 become pending references rather than images.
    fresh.SetData(data);
    EXPECT_EQ(data.Position(), data.GetSize());
    EXPECT_EQ(fresh.GetDisplayInterval(), 65535);
    EXPECT_TRUE(fresh.GetRandomMode());
    ASSERT_EQ(data.GetReferences().size(), 4); // font, device, the two images
    EXPECT_EQ(data.GetReferences()[2].ObjectID, 0x0103);
    EXPECT_EQ(data.GetReferences()[2].Index, 200);
    EXPECT_EQ(data.GetReferences()[3].ObjectID, 0x0101);
    EXPECT_EQ(data.GetReferences()[3].Index, 201);

    // A copy read back from the block writes the same bytes again.
    TTouchPanelStoredObject* copy = BlockRoundTrip(*mPanel, mApplet);
    EXPECT_EQ(copy->GetData().Bytes(), mApplet->GetData().Bytes());
}

TEST_F(SlideshowApplet, ListChangesAreUndoneOneAtATime) {
    int reports = 0;
    mApplet->SetOnUpdate([&](TZDMObject*) { ++reports; });
    MaintainUndo();
    Undo->Empty();
    for (TTouchPanelImage* image : mImages) {
        // MaintainUndo after each drop makes every drop its own undo step; each drop sends one
        // update report.
        mApplet->PerformDrop(image);
        MaintainUndo();
    }
    EXPECT_EQ(Entries(), mImages);
    EXPECT_EQ(reports, 3);
    mApplet->DeleteImage(1);
    EXPECT_EQ(Entries(), (QList<TTouchPanelImage*>{mImages[0], mImages[2]}));
    EXPECT_EQ(mPanel->GetImageCount(), 3) << "the image stays in the panel";
    MaintainUndo();
    // The first Revert undoes the deletion; the second undoes the third drop, leaving the first
    // two images.
    Undo->Revert();
    EXPECT_EQ(Entries(), mImages);
    Undo->Revert();
    EXPECT_EQ(Entries(), mImages.mid(0, 2));
}

TEST_F(SlideshowApplet, ImageDeletedFromThePanelLeavesEveryEntry) {
    {
        TUndoSuspension quiet;
        // The same image may appear more than once; the panel counts both entries as references.
        mApplet->AddImage(mImages[1], INT_MAX);
        mApplet->AddImage(mImages[0], INT_MAX);
        mApplet->AddImage(mImages[1], INT_MAX);
    }
    EXPECT_EQ(mPanel->GetReferenceCount(mImages[1]), 2);
    MaintainUndo();
    // Deleting the image from the panel removes every entry for it, and one Revert puts both back
    // at positions 0 and 2.
    mPanel->DeleteChild(mImages[1]);
    EXPECT_EQ(Entries(), (QList<TTouchPanelImage*>{mImages[0]}));
    MaintainUndo();
    Undo->Revert();
    ASSERT_EQ(mApplet->GetImageCount(), 3);
    EXPECT_EQ(mApplet->GetImage(0)->GetName(), QStringLiteral("Image 1"));
    EXPECT_EQ(mApplet->GetImage(2)->GetName(), QStringLiteral("Image 1"));
}

TEST_F(SlideshowApplet, DropsTakeImagesAsLocalCopies) {
    TTouchPanelFont* font = mPanel->AddNewFont();
    // Only images are accepted: a font or null is refused, and dropping a font returns null and
    // adds nothing.
    EXPECT_TRUE(mApplet->AcceptDrop(mImages[0]));
    EXPECT_FALSE(mApplet->AcceptDrop(font));
    EXPECT_FALSE(mApplet->AcceptDrop(nullptr));
    EXPECT_EQ(mApplet->PerformDrop(font), nullptr);
    EXPECT_EQ(mApplet->GetImageCount(), 0);

    // An image of another configuration joins this one first.
    TPNC_2_8 other;
    TTouchPanelImage* foreign = nullptr;
    {
        TUndoSuspension quiet;
        foreign = other.AddNewImage();
        foreign->SetNameField(QStringLiteral("Foreign"));
        foreign->SetGraphic(SolidImage(4, 4, qRgb(0, 0, 255)));
    }
    // A dropped image from another panel is copied into this one (4 images now); the list holds
    // the copy, not the dropped object.
    auto* stored = qobject_cast<TTouchPanelImage*>(mApplet->PerformDrop(foreign));
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, foreign);
    EXPECT_EQ(stored->GetContainer(), static_cast<ITouchPanelObjectContainer*>(mPanel.get()));
    EXPECT_EQ(mPanel->GetImageCount(), 4);
    EXPECT_EQ(mApplet->GetImage(0), stored);
}

TEST_F(SlideshowApplet, FileKeepsPositionsAndLoadsThemBackInOrder) {
    {
        TUndoSuspension quiet;
        mApplet->AddImage(mImages[2], INT_MAX);
        mApplet->AddImage(mImages[0], INT_MAX);
        mApplet->AddImage(mImages[1], INT_MAX);
        mApplet->SetRandomMode(false);
        mApplet->SetDisplayInterval(12);
    }
    // The file holds one image element per position with its GUID, plus the interval and mode.
    const QByteArray saved = SaveBytes(*mPanel);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QByteArray element = QByteArrayLiteral("<image index=\"") + QByteArray::number(i) + "\">" +
                                   mApplet->GetImage(i)->GetGUIDString().toUtf8() + "</image>";
        EXPECT_TRUE(saved.contains(element)) << saved.toStdString();
    }
    EXPECT_TRUE(saved.contains("<display_interval>12</display_interval>"));
    EXPECT_TRUE(saved.contains("<random_mode>no</random_mode>"));

    TPNC_2_8 loaded;
    LoadBytes(loaded, saved);
    TSlideshowApplet* applet = nullptr;
    for (int i = 0; i < loaded.GetAppletCount(); ++i)
        if (auto* s = qobject_cast<TSlideshowApplet*>(loaded.GetApplet(i))) applet = s;
    ASSERT_NE(applet, nullptr);
    // Loading orders the entries by their index attributes, giving Image 2, Image 0, Image 1 as
    // saved, and saving again gives the same bytes.
    ASSERT_EQ(applet->GetImageCount(), 3);
    EXPECT_EQ(applet->GetImage(0)->GetName(), QStringLiteral("Image 2"));
    EXPECT_EQ(applet->GetImage(1)->GetName(), QStringLiteral("Image 0"));
    EXPECT_EQ(applet->GetImage(2)->GetName(), QStringLiteral("Image 1"));
    EXPECT_EQ(applet->GetDisplayInterval(), 12);
    EXPECT_FALSE(applet->GetRandomMode());
    EXPECT_EQ(SaveBytes(loaded), saved);
}

TEST_F(SlideshowApplet, BadImagePositionEndsTheLoadAndTheOpenConfigurationStays) {
    {
        TUndoSuspension quiet;
        mApplet->AddImage(mImages[0], INT_MAX);
    }
    const QByteArray good = SaveBytes(*mPanel);
    // Loading the good file once first makes `before` the saved form of a loaded panel, so each
    // failed load is compared against that.
    LoadBytes(*mPanel, good);
    const QByteArray before = SaveBytes(*mPanel);
    ASSERT_TRUE(good.contains("<image index=\"0\">"));
    const char* const bad[] = {"index=\"x\"", "index=\"70000\"", "index=\"65535\"", "index=\"-1\"", "index=\"\"",
                               "other=\"0\""};
    for (const char* attribute : bad) {
        SCOPED_TRACE(attribute);
        QByteArray file = good;
        file.replace("index=\"0\"", attribute);
        // Each bad attribute (not a number, out of range, 65535, negative, empty or missing)
        // throws EConvertError, and the panel saves as before.
        EXPECT_THROW(LoadBytes(*mPanel, file), EConvertError);
        EXPECT_EQ(SaveBytes(*mPanel), before);
    }
    // The highest position the block's word count allows is read.
    QByteArray last = good;
    last.replace("index=\"0\"", "index=\"65534\"");
    // 65534 loads, while 65535 above is refused.
    LoadBytes(*mPanel, last);
}

TEST_F(SlideshowApplet, IntervalFromFilesIsHeldToTheWord) {
    const struct {
        const char* text;
        int interval;
    } rows[] = {{"70000", 65535}, {"65535", 65535}, {"-1", 0}, {"0", 0}, {"45", 45}, {"abc", 30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        TSlideshowApplet applet;
        TGUIDReferences refs;
        applet.LoadElement(TChild("display_interval", row.text).Node(), refs);
        EXPECT_EQ(applet.GetDisplayInterval(), row.interval);
    }
    // The setter clamps the same way: 70000 gives 65535 and -5 gives 0.
    mApplet->SetDisplayInterval(70000);
    EXPECT_EQ(mApplet->GetDisplayInterval(), 65535);
    mApplet->SetDisplayInterval(-5);
    EXPECT_EQ(mApplet->GetDisplayInterval(), 0);
}

TEST_F(SlideshowApplet, AssignCopiesSettingsAndImages) {
    TUndoSuspension quiet;
    mApplet->AddImage(mImages[1], INT_MAX);
    mApplet->AddImage(mImages[0], INT_MAX);
    mApplet->SetDisplayInterval(9);
    mApplet->SetRandomMode(false);
    auto* copy = qobject_cast<TSlideshowApplet*>(mPanel->AddNewApplet(TSlideshowApplet::StaticClass()));
    copy->AddImage(mImages[2], INT_MAX);
    // Assign replaces the copy's own list (Image 2 is dropped), copies interval and mode, and
    // refers to the same image objects.
    copy->Assign(mApplet);
    EXPECT_EQ(copy->GetDisplayInterval(), 9);
    EXPECT_FALSE(copy->GetRandomMode());
    ASSERT_EQ(copy->GetImageCount(), 2);
    EXPECT_EQ(copy->GetImage(0), mImages[1]);
    EXPECT_EQ(copy->GetImage(1), mImages[0]);
    // Assigning to itself changes nothing.
    mApplet->Assign(mApplet);
    EXPECT_EQ(mApplet->GetImageCount(), 2);
}

TEST_F(SlideshowApplet, PreviewShowsTheFirstImageOrAHint) {
    QImage canvas(120, 80, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    // The applet's rectangle covers (10,10) to (109,69) on a 120x80 white canvas; pixel (5,5) lies
    // outside it.
    const QRect rect(10, 10, 100, 60);
    {
        QPainter painter(&canvas);
        mApplet->DrawGenericImage(nullptr, painter, rect, true);
    }
    // Empty: the background colour (black) with the texts in the painter's pen.
    EXPECT_EQ(canvas.pixel(100, 60), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 255, 255));
    canvas.save(QStringLiteral(TAVEX_SHOT_DIR "/slideshow-preview-empty.png"));

    {
        TUndoSuspension quiet;
        mImages[1]->SetGraphic(SolidImage(20, 10, qRgb(0, 200, 0)));
        mApplet->AddImage(mImages[1], INT_MAX);
        mApplet->AddImage(mImages[0], INT_MAX);
    }
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setPen(Qt::white);
        mApplet->DrawGenericImage(nullptr, painter, rect, true);
    }
    // The first image at the top left corner.
    EXPECT_EQ(canvas.pixel(10 + 5, 10 + 5), qRgb(0, 200, 0));
    // The 20x10 image is drawn at its own size: (29,19) is its last pixel, and (35,62) below it
    // shows the black background, so the image is not stretched to the rectangle.
    EXPECT_EQ(canvas.pixel(10 + 19, 10 + 9), qRgb(0, 200, 0));
    EXPECT_EQ(canvas.pixel(10 + 25, 10 + 52), qRgb(0, 0, 0)) << "beyond the image: the applet's background";
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 255, 255)) << "nothing outside the applet";
    canvas.save(QStringLiteral(TAVEX_SHOT_DIR "/slideshow-preview-image.png"));
}
