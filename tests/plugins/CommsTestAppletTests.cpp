// The comms test applets: identity, hidden from menus yet loading from
// files, base blocks only, and the three-line preview.
#include "tests/plugins/AppletTestSupport.h"

#include "plugins/core/CoreApplets.h"

#include <QImage>
#include <QPainter>

using namespace applettest;

namespace {

// Adds nothing to PanelFixture; it only gives the comms test suite its own name.
class CommsTestApplets : public PanelFixture {};

} // namespace

// Both classes share the display name "Comms test" but differ in GUID, executable, property frame
// and data block size: 12 bytes for the base applet, 46 for the PND one.
TEST_F(CommsTestApplets, Identity) {
    TCommsTestApplet pnc;
    TCommsTestPNDApplet pnd;
    const TTouchPanelPluginClass* pncClass = PluginClass(TCommsTestApplet::StaticClass());
    const TTouchPanelPluginClass* pndClass = PluginClass(TCommsTestPNDApplet::StaticClass());
    ASSERT_NE(pncClass, nullptr);
    ASSERT_NE(pndClass, nullptr);
    EXPECT_EQ(pncClass->GetClassName(), QStringLiteral("Comms test"));
    EXPECT_EQ(pndClass->GetClassName(), QStringLiteral("Comms test"));
    EXPECT_EQ(pncClass->GetClassGUID(), CommsTestAppletGUID);
    EXPECT_EQ(pndClass->GetClassGUID(), StringToGUID("{F09F4DB1-ED37-4362-9EF6-48D5DE1D57C9}"));
    EXPECT_EQ(pnc.GetExecutableFilename(), QStringLiteral("commstest.tpx"));
    EXPECT_EQ(pnd.GetExecutableFilename(), QStringLiteral("commstest_pnd.tpx"));
    EXPECT_EQ(pnc.GetRouterPortTypes(), 3);
    EXPECT_EQ(pnd.GetRouterPortTypes(), 3);
    // Connected over Ethernet, the port offered is 7.
    EXPECT_EQ(pnc.GetDefaultIPPort(), 7);
    EXPECT_EQ(pnd.GetDefaultIPPort(), 7);
    EXPECT_FALSE(pncClass->ShowInDesigner());
    EXPECT_FALSE(pndClass->ShowInDesigner());
    EXPECT_EQ(pncClass->GetPropertyFrameClass(), &TFrameAppProperties::staticMetaObject);
    EXPECT_EQ(pndClass->GetPropertyFrameClass(), &TFrameAppPropertiesPND::staticMetaObject);
    // GetSize is checked against the real length of GetData().Bytes(), so the declared size and
    // the block built agree.
    EXPECT_EQ(pnc.GetSize(), 12);
    EXPECT_EQ(pnd.GetSize(), 46);
    EXPECT_EQ(pnc.GetData().Bytes().size(), 12);
    EXPECT_EQ(pnd.GetData().Bytes().size(), 46);
    // Registered, never in a menu.
    EXPECT_EQ(GetZDMObjectClass(CommsTestAppletGUID), TCommsTestApplet::StaticClass());
    // Under either base, the ShownInDesigner listing leaves both classes out. The unfiltered
    // listings below still hold each class under its own base, so a file naming the class can find
    // it.
    for (TZDMObjectClass base : {TPNCApplet::StaticClass(), TPNDApplet::StaticClass()}) {
        EXPECT_FALSE(GetAppletClasses(base, TAppletListing::ShownInDesigner).contains(pncClass));
        EXPECT_FALSE(GetAppletClasses(base, TAppletListing::ShownInDesigner).contains(pndClass));
    }
    EXPECT_TRUE(GetAppletClasses(TPNCApplet::StaticClass()).contains(pncClass));
    EXPECT_TRUE(GetAppletClasses(TPNDApplet::StaticClass()).contains(pndClass));
}

TEST_F(CommsTestApplets, ConfigurationsHoldingThemLoadSaveAndDownload) {
    // Each row pairs a class with its expected block size. The size also selects where the port
    // byte sits in the check further down.
    struct Row {
        TZDMObjectClass cls;
        int size;
    } rows[] = {{TCommsTestApplet::StaticClass(), 12}, {TCommsTestPNDApplet::StaticClass(), 46}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        std::unique_ptr<TTouchPanel> panel = DocumentFor(row.cls);
        TTouchPanelApplet* applet = nullptr;
        {
            // The set-up edits run while quiet is alive, under TUndoSuspension. The applet pointer
            // outlives the scope so its block can be compared with the reloaded one.
            TUndoSuspension quiet;
            TTouchPanelDevice* device = panel->AddNewDevice();
            device->SetRouterPort(7);
            applet = panel->AddNewApplet(row.cls);
            applet->SetDevice(device);
            applet->SetNameField(QStringLiteral("Link check"));
        }
        // Saving, loading into a fresh document and saving again must give the same bytes, so a
        // load followed by a save changes nothing.
        const QByteArray saved = SaveBytes(*panel);
        std::unique_ptr<TTouchPanel> loaded = DocumentFor(row.cls);
        LoadBytes(*loaded, saved);
        EXPECT_EQ(SaveBytes(*loaded), saved);
        TTouchPanelApplet* back = nullptr;
        // The reloaded applet is found by class. Only one object of row.cls was added, so the
        // match is that applet.
        loaded->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            if (o->GetClass() == row.cls) back = qobject_cast<TTouchPanelApplet*>(o);
        });
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->GetDevice().Get(), nullptr);
        const QByteArray block = back->GetData().Bytes();
        ASSERT_EQ(block.size(), row.size);
        // The device's port 7 is in the block.
        EXPECT_EQ(uint8_t(block[row.size == 12 ? 4 : 44]), 7);
        EXPECT_EQ(block, applet->GetData().Bytes());
    }
}

TEST_F(CommsTestApplets, PreviewShowsThreeCountersAtTheTopLeft) {
    TCommsTestApplet applet;
    // The preview writes in the applet's text colour over its background, not in the painter's pen.
    applet.SetTextColour(0x000000);
    applet.SetBackgroundColour(0xFFFFFF);
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRect rect(10, 20, 180, 90);
    applet.DrawGenericImage(nullptr, painter, rect, true);
    painter.end();
    image.save(QStringLiteral(TAVEX_SHOT_DIR "/comms-test-preview.png"));
    // Ink in the three line bands under the top left corner, none left of it.
    const int line = QFontMetrics(font).height();
    // Scans the half-open box [x0,x1) by [y0,y1) and returns true at the first pixel whose qGray
    // is below 100, meaning dark ink on white.
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(image.pixel(x, y)) < 100) return true;
        return false;
    };
    // Band i spans x 13 to 90 and y from 23+i*line to 23+(i+1)*line. With a 15-pixel line, band 0
    // covers y 23 to 38.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(inkIn(rect.left() + 3, rect.top() + 3 + i * line, rect.left() + 80, rect.top() + 3 + (i + 1) * line));
    }
    // A band starting 2 pixels below the third line must stay blank, so the preview draws no
    // fourth line.
    EXPECT_FALSE(inkIn(rect.left() + 1, rect.top() + 3 + 3 * line + 2, rect.left() + 60, rect.top() + 3 + 4 * line));
}
