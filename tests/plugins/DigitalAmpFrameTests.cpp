// The digital-amp applets' property frame (ID edit in place of the device
// list) and their drawn previews, with screenshots for review.
#include "tests/plugins/AppletTestSupport.h"

#include "plugins/core/DigiAmpAppProperties.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace applettest;

namespace {

class DigitalAmpAppletsFrame : public PanelFixture {};

} // namespace

TEST_F(DigitalAmpAppletsFrame, IdEditTakesOnlyByteValues) {
    TVX_620MV_GUI panel;
    TVX620MVApplet* applet = nullptr;
    {
        TUndoSuspension quiet;
        applet = qobject_cast<TVX620MVApplet*>(panel.AddNewApplet(TZoneNameApplet::StaticClass()));
        applet->SetID(9);
    }
    ASSERT_NE(applet, nullptr);
    const TTouchPanelPluginClass* cls = PluginClass(applet->GetClass());
    std::unique_ptr<QWidget> widget(qobject_cast<QWidget*>(cls->GetPropertyFrameClass()->newInstance(Q_ARG(QWidget*, nullptr))));
    auto* frame = qobject_cast<TVX620MVFrameAppProperties*>(widget.get());
    ASSERT_NE(frame, nullptr);
    frame->SetDocument(&panel);
    frame->SetApplet(applet);
    frame->resize(320, 220);
    frame->show();
    auto* txtID = frame->findChild<QLineEdit*>(QStringLiteral("txtID"));
    auto* label = frame->findChild<QLabel*>(QStringLiteral("Label4"));
    auto* device = frame->findChild<QComboBox*>(QStringLiteral("cmbDevice"));
    ASSERT_NE(txtID, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("ID"));
    EXPECT_EQ(label->buddy(), txtID);
    EXPECT_FALSE(device->isVisible());
    EXPECT_TRUE(txtID->isVisible());
    EXPECT_EQ(txtID->toolTip(), QStringLiteral("ID of output, source, preset, etc"));
    EXPECT_EQ(txtID->text(), QStringLiteral("9"));
    // Showing the applet recorded nothing.
    EXPECT_EQ(applet->GetID(), 9);

    txtID->selectAll();
    QTest::keyClicks(txtID, QStringLiteral("300"));
    // The third digit is refused: 300 would keep only its low 8 bits (44).
    EXPECT_EQ(txtID->text(), QStringLiteral("30"));
    EXPECT_EQ(applet->GetID(), 30);
    txtID->selectAll();
    QTest::keyClicks(txtID, QStringLiteral("255"));
    EXPECT_EQ(applet->GetID(), 255);
    // A text set from outside the keyboard is held to the same range.
    txtID->setText(QStringLiteral("300"));
    EXPECT_EQ(applet->GetID(), 255);
    txtID->selectAll();
    QTest::keyClick(txtID, Qt::Key_Backspace);
    EXPECT_EQ(txtID->text(), QString());
    EXPECT_EQ(applet->GetID(), 0);
    txtID->setText(QStringLiteral("5"));
    EXPECT_EQ(applet->GetID(), 5);
    QTest::keyClicks(txtID, QStringLiteral("abc"));
    EXPECT_EQ(txtID->text(), QStringLiteral("5"));
    frame->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/digital-amp-frame.png"));

    // Another applet class is refused by the frame's checked conversion.
    TTestApplet other;
    frame->SetApplet(nullptr);
    EXPECT_EQ(frame->GetVX620MVApplet(), nullptr);
    {
        // SetApplet shows the properties, which converts.
        EXPECT_THROW(frame->SetApplet(&other), EConvertError);
    }
    frame->SetApplet(nullptr);
}

TEST_F(DigitalAmpAppletsFrame, PreviewsDrawTheirTexts) {
    struct Row {
        TZDMObjectClass cls;
        int id;
        const char* file;
    } rows[] = {
        {TVX620MVClockApplet::StaticClass(), 42, "clock-42"},
        {TVX620MVClockApplet::StaticClass(), 4, "clock-right"},
        {TNetworkSettingsApplet::StaticClass(), 0, "network"},
        {TTemperatureDisplayApplet::StaticClass(), 0, "temperature"},
        {TMediaServerApplet::StaticClass(), 0, "media-server-0"},
        {TMediaServerApplet::StaticClass(), 7, "media-server-7"},
    };
    QImage sheet(3 * 230, 2 * 130, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].file);
        std::unique_ptr<TZDMObject> object(rows[i].cls->Create(nullptr));
        auto* applet = qobject_cast<TVX620MVApplet*>(object.get());
        ASSERT_NE(applet, nullptr);
        applet->SetID(uint8_t(rows[i].id));
        // The previews write in the applet's text colour over its background.
        applet->SetTextColour(0x000000);
        applet->SetBackgroundColour(0xFFFFFF);
        const QRect rect(10 + (i % 3) * 230, 10 + (i / 3) * 130, 210, 110);
        QImage alone(rect.size() + QSize(20, 20), QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter p(&alone);
            p.setFont(font);
            p.setPen(Qt::black);
            applet->DrawGenericImage(nullptr, p, QRect(QPoint(10, 10), rect.size()), true);
        }
        applet->DrawGenericImage(nullptr, painter, rect, true);
        // The right-aligned clock has ink at the right edge and none at the left.
        auto inkIn = [&](int x0, int x1) {
            for (int y = 12; y < 40; ++y)
                for (int x = x0; x < x1; ++x)
                    if (qGray(alone.pixel(x, y)) < 100) return true;
            return false;
        };
        if (rows[i].id == 4) {
            EXPECT_TRUE(inkIn(150, 218));
            EXPECT_FALSE(inkIn(12, 60));
        } else if (rows[i].id == 7) {
            // Only the base drawing: no dark text at the top left.
            EXPECT_FALSE(inkIn(12, 60));
        } else {
            EXPECT_TRUE(inkIn(10, 60));
        }
    }
    painter.end();
    sheet.save(QStringLiteral(TAVEX_SHOT_DIR "/digital-amp-previews.png"));
}
