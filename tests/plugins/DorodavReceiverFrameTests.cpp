// The colour-keypad receiver frame, offscreen: family and type lists, the
// zone list following the model, the port and playlist switches, page
// specific settings through the container's extender, and the light
// receiver's reduced frame; screenshots for review.
#include "tests/plugins/DorodavTestSupport.h"

#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace applettest;
using namespace dorodavtest;

namespace {

// Fixture that builds an applet's property frame offscreen and reaches its widgets by object name.
// It holds one frame at a time in mFrame, and the helpers below expect that frame to exist.
class DorodavReceiversFrame : public DorodavFixture {
protected:
    // An empty mFrame, when no frame was shown, is allowed: reset on an empty pointer does
    // nothing, so the base teardown always runs.
    void TearDown() override {
        mFrame.reset();
        DorodavFixture::TearDown();
    }
    // Makes the applet's own frame class through the Qt meta-object system with no parent,
    // replacing any earlier frame. It sizes and shows the frame, then hands over the document
    // before the applet and optional container. It returns null, with a non-fatal failure
    // recorded, when the applet names no frame class or the made widget is not a
    // TFrameAppProperties, so callers wrap it in ASSERT_NE.
    TFrameAppProperties* ShowFrame(TTouchPanel& Panel, TTouchPanelApplet* Applet,
                                   TTouchPanelAppletContainer* Container = nullptr) {
        const QMetaObject* frameClass = Applet->GetPropertyFrameClass();
        // EXPECT_NE does not leave the function, so the explicit return is what stops a null class
        // from being used.
        EXPECT_NE(frameClass, nullptr);
        if (!frameClass) return nullptr;
        // newInstance finds only a Q_INVOKABLE constructor taking the QWidget* argument and yields
        // null otherwise; qobject_cast of null stays null.
        mFrame.reset(qobject_cast<QWidget*>(frameClass->newInstance(Q_ARG(QWidget*, nullptr))));
        auto* frame = qobject_cast<TFrameAppProperties*>(mFrame.get());
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        // A fixed size keeps every screenshot the same dimensions.
        frame->resize(360, 560);
        frame->show();
        frame->SetDocument(&Panel);
        frame->SetApplet(Applet, Container);
        return frame;
    }
    // Searches the frame's descendants for that object name and type. The result is null when none
    // matches. It dereferences mFrame, so ShowFrame must have succeeded first.
    template <class T = QComboBox> T* Child(const char* Name) const {
        return mFrame->findChild<T*>(QString::fromLatin1(Name));
    }
    // Box texts in index order, so a whole list can be compared at once, e.g. {"1", "2"}.
    static QStringList Items(const QComboBox* Box) {
        QStringList items;
        for (int i = 0; i < Box->count(); ++i) items << Box->itemText(i);
        return items;
    }
    // The user picks Text in the box.
    static void Pick(QComboBox* Box, const QString& Text) {
        // ASSERT inside a void helper leaves only the helper, not the calling test; the test goes
        // on with the box unchanged.
        const int index = Box->findText(Text);
        ASSERT_GE(index, 0) << Text.toStdString();
        // setCurrentIndex does not emit activated, which QComboBox sends only on user interaction;
        // the explicit emit reaches slots wired to the user's choice.
        Box->setCurrentIndex(index);
        emit Box->activated(index);
    }
    void Shot(const char* Name) const {
        // The result of save is ignored, so an unwritable TAVEX_SHOT_DIR never fails a test.
        mFrame->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png"));
    }
    // Held as QWidget because newInstance returns a QObject of the frame's own class; ShowFrame
    // casts down to TFrameAppProperties only to drive it.
    std::unique_ptr<QWidget> mFrame;
};

uint8_t Byte(const QObject* Object, const char* Property) {
    // Keeps the low 8 bits of the property. A property the object lacks gives an invalid QVariant,
    // which reads as 0.
    return uint8_t(Object->property(Property).toUInt());
}

} // namespace

TEST_F(DorodavReceiversFrame, ModelZonesAndSwitchesFollowTheType) {
    TPNC_2_8 panel;
    TTouchPanelApplet* receiver = NewApplet(panel, "TDorodavReceiverApplet");
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(ShowFrame(panel, receiver), nullptr);
    QComboBox* family = Child("cmbReceiverFamily");
    QComboBox* type = Child("cmbReceiverType");
    QComboBox* zone = Child("cmbZone");
    QComboBox* port = Child("cmbPortDevice");
    auto* playlists = Child<QCheckBox>("optShowPlaylists");
    ASSERT_TRUE(family && type && zone && port && playlists);
    // The defaults a new receiver shows: DTR family, type 6.9, two zones with the first chosen,
    // and port device and playlists switched off.
    EXPECT_EQ(family->currentText(), QStringLiteral("DTR"));
    EXPECT_EQ(type->currentText(), QStringLiteral("6.9"));
    EXPECT_EQ(Items(zone), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(zone->currentText(), QStringLiteral("1"));
    EXPECT_EQ(port->currentText(), QStringLiteral("none"));
    EXPECT_FALSE(port->isEnabled());
    EXPECT_FALSE(playlists->isEnabled());
    // Sorted by text: "10.5" before "20.1".
    EXPECT_LT(type->findText(QStringLiteral("10.5")), type->findText(QStringLiteral("20.1")));
    Shot("receiver-frame-new");

    // Choosing model 80.2 stores 110 in ReceiverType, widens the zones to four and turns both
    // switches on.
    Pick(type, QStringLiteral("80.2"));
    EXPECT_EQ(Byte(receiver, "ReceiverType"), 110);
    EXPECT_EQ(Items(zone), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4")}));
    EXPECT_TRUE(port->isEnabled());
    EXPECT_TRUE(playlists->isEnabled());
    // Zone items are the stored numbers themselves: the third item "3" stores 3.
    Pick(zone, QStringLiteral("3"));
    EXPECT_EQ(Byte(receiver, "Zone"), 3);
    // Moving from zone 3 to a one-zone model leaves only "1", and the frame rewrites the applet's
    // Zone to 1 rather than keep a zone the model lacks.
    Pick(type, QStringLiteral("5.2"));
    EXPECT_EQ(Items(zone), QStringList{QStringLiteral("1")});
    EXPECT_EQ(zone->currentText(), QStringLiteral("1"));
    EXPECT_EQ(Byte(receiver, "Zone"), 1);

    // A TX receiver while the family box says DTR: no type selected until TX is picked.
    receiver->setProperty("ReceiverType", 113);
    // setProperty changes the applet without the frame knowing, so ShowProperties makes the frame
    // read every value again.
    qobject_cast<TFrameAppProperties*>(mFrame.get())->ShowProperties();
    EXPECT_EQ(type->currentIndex(), -1);
    // Picking the family only refills the type box with that family's models; the stored type 113
    // stays as it was.
    Pick(family, QStringLiteral("TX"));
    EXPECT_GE(type->findText(QStringLiteral("NR509")), 0);
    EXPECT_EQ(Byte(receiver, "ReceiverType"), 113);
}

TEST_F(DorodavReceiversFrame, PageSpecificSettingsGoToTheExtender) {
    TPNC_2_8 panel;
    TTouchPanelApplet* receiver = NewApplet(panel, "TDorodavReceiverApplet");
    ASSERT_NE(receiver, nullptr);
    // The container is made inside the block so page and container creation leave no undo entries.
    TTouchPanelAppletContainer* container = nullptr;
    {
        TUndoSuspension quiet;
        auto* page = qobject_cast<TTouchPanelPage*>(panel.AddNewPage());
        container = page->AddNewAppletContainer(receiver);
        // The colour is set on the applet before any extender exists, so the later check shows
        // what the extender takes over from the applet.
        receiver->setProperty("ProgressbarColour", 0x00FF00);
    }
    ASSERT_NE(ShowFrame(panel, receiver, container), nullptr);
    auto* pageSpecific = Child<QCheckBox>("optEnableContainerSettings");
    auto* source = Child<QCheckBox>("optShowSource");
    ASSERT_TRUE(pageSpecific && source);
    // Unchecked while the container has no extender; the click below creates one.
    EXPECT_FALSE(pageSpecific->isChecked());
    pageSpecific->click();
    TTouchPanelPageItemExtender* extender = container->GetExtender();
    ASSERT_NE(extender, nullptr);
    EXPECT_STREQ(extender->metaObject()->className(), "TDorodavReceiverAppletContainerExtender");
    // The new extender starts with the applet's progress bar colour 0x00FF00.
    EXPECT_EQ(extender->property("ProgressbarColour").toInt(), 0x00FF00);
    EXPECT_TRUE(pageSpecific->isChecked());
    // While page-specific settings are on, the source switch writes to the extender only: its
    // DisplaySource turns false and the applet keeps true.
    source->click();
    EXPECT_FALSE(extender->property("DisplaySource").toBool());
    EXPECT_TRUE(receiver->property("DisplaySource").toBool());
    Shot("receiver-frame-page-specific");
    // Turning page-specific settings off removes the extender, and the source box shows the
    // applet's value, true, again.
    pageSpecific->click();
    EXPECT_EQ(container->GetExtender(), nullptr);
    EXPECT_TRUE(source->isChecked());
}

TEST_F(DorodavReceiversFrame, LightReceiverHidesWhatDoesNotApply) {
    TPNC_2_8 panel;
    TTouchPanelApplet* lite = NewApplet(panel, "TDorodavReceiverLiteApplet");
    ASSERT_NE(lite, nullptr);
    ASSERT_NE(ShowFrame(panel, lite), nullptr);
    // The light receiver offers no page-specific settings, so the switch is disabled even with no
    // container given.
    EXPECT_FALSE(Child<QCheckBox>("optEnableContainerSettings")->isEnabled());
    // Each named widget must exist and be hidden. The ASSERT ends the test at the first missing
    // one, and SCOPED_TRACE names it in the failure.
    for (const char* name : {"lblProgress", "ShapeProgressbarColour", "lblIcon", "optShowSource", "optShowProgressbar",
                             "optShowPlaylists", "lbliPodMode", "cmbiPodMode", "StationListEditor",
                             "PanelStationIcon"}) {
        SCOPED_TRACE(name);
        QWidget* w = Child<QWidget>(name);
        ASSERT_NE(w, nullptr);
        // isHidden reports the widget's own hidden flag, so it tells explicitly hidden widgets
        // apart from ones merely inside a hidden parent.
        EXPECT_TRUE(w->isHidden());
    }
    // The port device box stays in the light frame; Child returns null, and this line crashes, if
    // it is absent.
    EXPECT_FALSE(Child<QComboBox>("cmbPortDevice")->isHidden());
    Shot("receiver-frame-light");
}

TEST_F(DorodavReceiversFrame, DisplayKeypadFrameSetsKeysAndTavexControl) {
    // The display keypad applet is made in a TPND document, the configuration type its class
    // belongs to.
    TPND pnd;
    TTouchPanelApplet* receiver = NewApplet(pnd, "TDorodavReceiverPNDApplet");
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(ShowFrame(pnd, receiver), nullptr);
    QComboBox* keys = Child("cmbUpDownKeys");
    QComboBox* longKeys = Child("cmbUpDownKeysLong");
    auto* tavex = Child<QCheckBox>("optEnableTavexCtrl");
    auto* volume = Child<QCheckBox>("optShowVolumebar");
    ASSERT_TRUE(keys && longKeys && tavex && volume);
    EXPECT_EQ(Child("cmbReceiverType")->currentText(), QStringLiteral("6.9"));
    EXPECT_EQ(keys->currentText(), QStringLiteral("Source up/down"));
    EXPECT_EQ(longKeys->currentText(), QStringLiteral("(none)"));
    // The volume bar switch is usable until Tavex control is turned on below.
    EXPECT_TRUE(volume->isEnabled());

    // Menu texts map to stored numbers: "Preset up/down" stores 3, "Tune up/down" 2 and "(none)"
    // 0.
    Pick(keys, QStringLiteral("Preset up/down"));
    EXPECT_EQ(receiver->property("UpDownKeys").toInt(), 3);
    Pick(longKeys, QStringLiteral("Tune up/down"));
    EXPECT_EQ(receiver->property("UpDownKeysLong").toInt(), 2);
    Pick(longKeys, QStringLiteral("(none)"));
    EXPECT_EQ(receiver->property("UpDownKeysLong").toInt(), 0);
    // Turning on Tavex control stores true and disables the volume bar switch.
    tavex->click();
    EXPECT_TRUE(receiver->property("EnableTavexControl").toBool());
    EXPECT_FALSE(volume->isEnabled());
    // The type box drives zones and port device as in the colour frame: 80.2 gives four zones and
    // an enabled port box.
    Pick(Child("cmbReceiverType"), QStringLiteral("80.2"));
    EXPECT_EQ(Child("cmbZone")->count(), 4);
    EXPECT_TRUE(Child("cmbPortDevice")->isEnabled());
    Shot("receiver-pnd-frame");
}
