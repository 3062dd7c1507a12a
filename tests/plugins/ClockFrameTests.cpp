// The clock applets' property frames offscreen: captions and hints, the date
// controls following "Display date", edits written back from user events
// only, and "<New font>" adding a font that is edited at once; screenshots
// for review.
#include "tests/plugins/OutsideFaultsSupport.h"

#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "platform/ModalDialog.h"
#include "plugins/core/ClockAppProperties.h"
#include "plugins/core/ClockApplets.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolButton>

using namespace applettest;

namespace {

class ClockAppletsFrame : public PanelFixture {
protected:
    // Tests install modal runners that capture their locals by reference; clearing the runner
    // keeps a later dialog from calling into a finished test.
    void TearDown() override {
        platform::SetModalRunner({});
        PanelFixture::TearDown();
    }

    // Looks a child up by object name; a missing one fails the test with the name but is still
    // returned as null, so callers ASSERT before using it.
    template <class T> T* Child(QWidget* Frame, const char* Name) {
        T* child = Frame->findChild<T*>(QString::fromLatin1(Name));
        EXPECT_NE(child, nullptr) << Name;
        return child;
    }

    // The frame the applet's class names, shown offscreen.
    static std::unique_ptr<QWidget> FrameFor(TTouchPanel& Panel, TTouchPanelApplet* Applet) {
        // The frame is made through the plugin class's meta-object with a null parent, so the
        // returned unique_ptr owns it.
        const TTouchPanelPluginClass* cls = PluginClass(Applet->GetClass());
        std::unique_ptr<QWidget> widget(
            qobject_cast<QWidget*>(cls->GetPropertyFrameClass()->newInstance(Q_ARG(QWidget*, nullptr))));
        auto* editor = qobject_cast<IAppletPropertyEditor*>(widget.get());
        EXPECT_NE(editor, nullptr);
        editor->SetDocument(&Panel);
        editor->SetApplet(Applet);
        widget->resize(widget->sizeHint().expandedTo(QSize(360, 300)));
        // Shown so that isVisible tells hidden controls from shown ones; on a widget never shown
        // it is false for every child.
        widget->show();
        return widget;
    }

    // A click on a check box's box (its middle may lie beyond its text).
    static void Click(QCheckBox* Box) {
        QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
    }

    // Undo entries recorded since the last call.
    static int Recorded() {
        // Pending undo work is settled first, then the count is taken and the list emptied, so
        // each call counts only what happened since the previous one.
        MaintainUndo();
        const int count = Undo->Count();
        Undo->Empty();
        return count;
    }
};

} // namespace

TEST_F(ClockAppletsFrame, ColourKeypadFrameEditsTheClock) {
    TPNC_2_8 panel;
    TClockApplet* clock = nullptr;
    TTouchPanelFont* body = nullptr;
    TTouchPanelFont* small = nullptr;
    {
        // Two fonts are added so the date font list offers a choice: Body, Small and <New font>.
        TUndoSuspension quiet;
        body = panel.AddNewFont();
        body->SetNameField(QStringLiteral("Body"));
        small = panel.AddNewFont();
        small->SetNameField(QStringLiteral("Small"));
        clock = qobject_cast<TClockApplet*>(panel.AddNewApplet(TClockApplet::StaticClass()));
        clock->SetFont(body);
        clock->SetDisplayDate(false);
        clock->SetDateFormat(QStringLiteral("d/m/yy"));
    }
    ASSERT_NE(clock, nullptr);
    // Clears entries left over from setup so the next count covers only showing the frame.
    Recorded();
    std::unique_ptr<QWidget> frame = FrameFor(panel, clock);
    EXPECT_EQ(Recorded(), 0) << "showing the applet changes nothing";

    // The group box title names the applet class, and the applet font's label marks it as the time
    // font.
    EXPECT_EQ(Child<QGroupBox>(frame.get(), "GroupBoxProperties")->title(), QStringLiteral("Properties (Clock)"));
    EXPECT_EQ(Child<QLabel>(frame.get(), "lblFont")->text(), QStringLiteral("Font (time)"));
    // The colour-keypad clock has no device, so its device selector and its label are hidden.
    EXPECT_FALSE(Child<QComboBox>(frame.get(), "cmbDevice")->isVisible());
    EXPECT_FALSE(Child<QLabel>(frame.get(), "Label4")->isVisible());
    auto* lblDateFont = Child<QLabel>(frame.get(), "lblDateFont");
    auto* cmbDateFont = Child<QComboBox>(frame.get(), "cmbDateFont");
    auto* btnDateFont = Child<QToolButton>(frame.get(), "btnDateFont");
    auto* cmbDateFormat = Child<QComboBox>(frame.get(), "cmbDateFormat");
    auto* optDisplayDate = Child<QCheckBox>(frame.get(), "optDisplayDate");
    auto* optDisplaySeconds = Child<QCheckBox>(frame.get(), "optDisplaySeconds");
    auto* opt24HourTime = Child<QCheckBox>(frame.get(), "opt24HourTime");
    auto* optScreenSaver = Child<QCheckBox>(frame.get(), "optScreenSaver");
    ASSERT_TRUE(lblDateFont && cmbDateFont && btnDateFont && cmbDateFormat && optDisplayDate && optDisplaySeconds &&
                opt24HourTime && optScreenSaver);
    const struct {
        QWidget* control;
        const char* caption;
        const char* hint;
    } texts[] = {
        {optDisplaySeconds, "Display seconds", "Display the seconds component in the time."},
        {opt24HourTime, "24 hour time", "Selects 24 hour time or 12 hour time with a.m. and p.m."},
        {optDisplayDate, "Display date", "Displays the date"},
        {optScreenSaver, "Screen saver mode", "Periodically moves around the time to reduce display burn."},
        {btnDateFont, "...", "Modify font properties."},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.caption);
        // Check boxes and the tool button both expose their caption through the text property, so
        // one loop reads every caption.
        EXPECT_EQ(t.control->property("text").toString(), QString::fromLatin1(t.caption));
        EXPECT_EQ(t.control->toolTip(), QString::fromLatin1(t.hint));
    }
    EXPECT_EQ(lblDateFont->text(), QStringLiteral("Font (date)"));
    EXPECT_EQ(cmbDateFont->toolTip(), QStringLiteral("Font selection"));
    EXPECT_TRUE(cmbDateFormat->toolTip().startsWith(QStringLiteral("Date format. yy or yyyy = year")));
    // The five ready-made formats are listed in this order; the combo box is editable, as the
    // typing below goes through its line edit.
    QStringList formats;
    for (int i = 0; i < cmbDateFormat->count(); ++i) formats << cmbDateFormat->itemText(i);
    EXPECT_EQ(formats, (QStringList{QStringLiteral("w dd/mm/yyyy"), QStringLiteral("w dd/mm/yy"),
                                    QStringLiteral("w d/mm/yy"), QStringLiteral("w d/m/yy"), QStringLiteral("d/m/yy")}));

    // From the applet: options, format; the fonts and "<New font>", the applet font standing for the date font.
    EXPECT_TRUE(optDisplaySeconds->isChecked());
    EXPECT_FALSE(opt24HourTime->isChecked());
    EXPECT_FALSE(optDisplayDate->isChecked());
    EXPECT_TRUE(optScreenSaver->isChecked());
    EXPECT_EQ(cmbDateFormat->currentText(), QStringLiteral("d/m/yy"));
    // With no date font set, index 0, the applet font Body, stands in for it.
    ASSERT_EQ(cmbDateFont->count(), 3);
    EXPECT_EQ(cmbDateFont->itemText(2), QStringLiteral("<New font>"));
    EXPECT_EQ(cmbDateFont->currentIndex(), 0);
    // Date off: the date controls are disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbDateFormat, cmbDateFont, btnDateFont, lblDateFont})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    frame->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/clock-frame-date-off.png"));

    // User events write back, one undo entry each.
    Click(optDisplayDate);
    EXPECT_TRUE(clock->GetDisplayDate());
    for (QWidget* w : std::initializer_list<QWidget*>{cmbDateFormat, cmbDateFont, btnDateFont, lblDateFont})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    Click(opt24HourTime);
    Click(optDisplaySeconds);
    Click(optScreenSaver);
    EXPECT_TRUE(clock->GetHour24());
    EXPECT_FALSE(clock->GetDisplaySeconds());
    EXPECT_FALSE(clock->GetScreenSave());
    // Four clicks, four undo entries: one per user change.
    EXPECT_EQ(Recorded(), 4);
    cmbDateFormat->lineEdit()->selectAll();
    // Selecting all first makes the typed text replace d/m/yy; after the last key the applet holds
    // w d.
    QTest::keyClicks(cmbDateFormat->lineEdit(), QStringLiteral("w d"));
    EXPECT_EQ(clock->GetDateFormat(), QStringLiteral("w d"));
    // Index 1 is Small, which becomes the stored date font.
    cmbDateFont->setCurrentIndex(1);
    EXPECT_EQ(clock->GetStoredDateFont().Get(), small);

    // "<New font>": a new panel font becomes the date font and the font editor opens on it.
    QStringList dialogs;
    // Instead of showing dialogs, the runner records each dialog's class and accepts it.
    platform::SetModalRunner([&](QDialog& Dialog) {
        dialogs << QString::fromLatin1(Dialog.metaObject()->className());
        return int(QDialog::Accepted);
    });
    // Picking the last entry adds a third panel font, stores it as the date font and opens the
    // font editor on it once.
    cmbDateFont->setCurrentIndex(2);
    ASSERT_EQ(panel.GetFontCount(), 3);
    // The new font is the last of the panel's fonts.
    TTouchPanelFont* added = panel.GetFont(2);
    EXPECT_EQ(clock->GetStoredDateFont().Get(), added);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("TfrmExtendedChars")});
    // The list grows to four with the new font at index 2, before <New font>.
    ASSERT_EQ(cmbDateFont->count(), 4);
    EXPECT_EQ(cmbDateFont->currentIndex(), 2);
    EXPECT_EQ(cmbDateFont->itemText(3), QStringLiteral("<New font>"));
    // The button edits the date font.
    QTest::mouseClick(btnDateFont, Qt::LeftButton);
    EXPECT_EQ(dialogs.size(), 2);
    frame->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/clock-frame.png"));

    // Refreshing from the applet records nothing and keeps the values.
    Recorded();
    // Refresh rereads the applet; it records no undo entry and leaves the typed format and the new
    // font in place.
    qobject_cast<IAppletPropertyEditor*>(frame.get())->Refresh();
    EXPECT_EQ(Recorded(), 0);
    EXPECT_EQ(clock->GetDateFormat(), QStringLiteral("w d"));
    EXPECT_EQ(clock->GetStoredDateFont().Get(), added);
}

TEST_F(ClockAppletsFrame, DisplayKeypadFrameShowsOptionsAndFormat) {
    TPND panel;
    TClockPNDApplet* clock = nullptr;
    {
        TUndoSuspension quiet;
        clock = qobject_cast<TClockPNDApplet*>(panel.AddNewApplet(TClockPNDApplet::StaticClass()));
        clock->SetDisplayDate(false);
        clock->SetHour24(true);
        clock->SetDateFormat(QStringLiteral("w d/m/yy"));
    }
    ASSERT_NE(clock, nullptr);
    Recorded();
    std::unique_ptr<QWidget> frame = FrameFor(panel, clock);
    EXPECT_EQ(Recorded(), 0);
    // The display keypad has neither device nor font selection, and no date font combo box exists
    // at all.
    EXPECT_FALSE(Child<QComboBox>(frame.get(), "cmbDevice")->isVisible());
    EXPECT_FALSE(Child<QComboBox>(frame.get(), "cmbFont")->isVisible());
    EXPECT_EQ(frame->findChild<QComboBox*>(QStringLiteral("cmbDateFont")), nullptr);
    auto* lblDateFormat = Child<QLabel>(frame.get(), "lblDateFormat");
    auto* cmbDateFormat = Child<QComboBox>(frame.get(), "cmbDateFormat");
    auto* optDisplayDate = Child<QCheckBox>(frame.get(), "optDisplayDate");
    auto* opt24HourTime = Child<QCheckBox>(frame.get(), "opt24HourTime");
    ASSERT_TRUE(lblDateFormat && cmbDateFormat && optDisplayDate && opt24HourTime);
    EXPECT_EQ(lblDateFormat->text(), QStringLiteral("Date format"));
    // The same five formats as on the colour keypad; the combo box starts disabled because the
    // date is off.
    EXPECT_EQ(cmbDateFormat->count(), 5);
    EXPECT_EQ(cmbDateFormat->currentText(), QStringLiteral("w d/m/yy"));
    EXPECT_TRUE(opt24HourTime->isChecked());
    EXPECT_FALSE(cmbDateFormat->isEnabled());
    frame->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/clock-pnd-frame.png"));

    Click(optDisplayDate);
    EXPECT_TRUE(clock->GetDisplayDate());
    EXPECT_TRUE(cmbDateFormat->isEnabled());
    // Choosing the first entry writes w dd/mm/yyyy back to the applet.
    cmbDateFormat->setCurrentIndex(0);
    EXPECT_EQ(clock->GetDateFormat(), QStringLiteral("w dd/mm/yyyy"));
    Click(optDisplayDate);
    EXPECT_FALSE(clock->GetDisplayDate());
    EXPECT_FALSE(cmbDateFormat->isEnabled());
    // Two clicks and one format choice give three undo entries.
    EXPECT_EQ(Recorded(), 3);

    // Another applet class is refused by the frame's checked conversion.
    TTestApplet other;
    auto* editor = qobject_cast<IAppletPropertyEditor*>(frame.get());
    // The frame converts the applet to its own class and throws EConvertError for any other class.
    EXPECT_THROW(editor->SetApplet(&other), EConvertError);
    // A null applet is accepted, leaving the frame with no applet.
    editor->SetApplet(nullptr);
}


// A new font has no name: "<New font>" selects it under the name the list
// gives it (its face and size), never a blank entry, and the list follows
// the face chosen in the font dialog.
TEST_F(OutsideFaults, ClockNewDateFontIsSelectedUnderAVisibleName) {
    TPNC_2_8 panel;
    TClockApplet* clock = nullptr;
    {
        // Only one named font exists before the new one is added, so the new font lands at index
        // 1.
        TUndoSuspension quiet;
        TTouchPanelFont* body = panel.AddNewFont();
        body->SetNameField(QStringLiteral("Body"));
        clock = qobject_cast<TClockApplet*>(panel.AddNewApplet(TClockApplet::StaticClass()));
        clock->SetFont(body);
        clock->SetDisplayDate(true);
    }
    std::unique_ptr<QWidget> frame = FrameFor(panel, clock);
    auto* cmbDateFont = Child<QComboBox>(frame.get(), "cmbDateFont");
    ASSERT_NE(cmbDateFont, nullptr);
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSize(17);
    // Each dialog is accepted; in the font editor the font dialog is first set to DejaVu Sans at
    // 17 points, the face the new font then takes.
    platform::SetModalRunner([&](QDialog& Dialog) {
        if (auto* chars = qobject_cast<TfrmExtendedChars*>(&Dialog); chars && chars->GetFontDialog())
            chars->GetFontDialog()->setCurrentFont(chosen);
        return int(QDialog::Accepted);
    });
    // The last entry is <New font>.
    cmbDateFont->setCurrentIndex(cmbDateFont->count() - 1);
    ASSERT_EQ(panel.GetFontCount(), 2);
    TTouchPanelFont* added = panel.GetFont(1);
    // The new font has no name of its own; only its list name gives a visible entry.
    EXPECT_TRUE(added->GetName().isEmpty());
    EXPECT_EQ(clock->GetStoredDateFont().Get(), added);
    // The new font is selected at index 1, between Body and <New font>.
    EXPECT_EQ(cmbDateFont->currentIndex(), 1);
    EXPECT_FALSE(cmbDateFont->currentText().isEmpty());
    // The list shows the unnamed font by its list name, which ends in the chosen point size.
    EXPECT_EQ(cmbDateFont->currentText(), added->GetListName());
    EXPECT_TRUE(cmbDateFont->currentText().endsWith(QStringLiteral(" 17"))) << cmbDateFont->currentText().toStdString();
    // A named font is listed by its name.
    EXPECT_EQ(cmbDateFont->itemText(0), QStringLiteral("Body"));
}


// Applet previews on a page draw with the applet's own font and text colour
// over its background, whatever the painter held before; the class name
// appears only for a class without a preview of its own; the page's painter
// gets its own pen and font back. Screenshot of both previews.
TEST_F(OutsideFaultsWindow, AppletPreviewsUseTheirOwnFontAndColour) {
    TPNC_2_8 panel;
    TTouchPanelFont* big = nullptr;
    TClockApplet* clock = nullptr;
    TTouchPanelApplet* alarm = nullptr;
    {
        TUndoSuspension quiet;
        big = panel.AddNewFont();
        QFont face(QStringLiteral("DejaVu Sans"));
        face.setPixelSize(22);
        big->SetFont(face);
        clock = qobject_cast<TClockApplet*>(panel.AddNewApplet(TClockApplet::StaticClass()));
        clock->SetDisplayDate(false);
        alarm = panel.AddNewApplet(GetZDMObjectClass(TavexAlarmConfigAppletGUID));
        ASSERT_NE(alarm, nullptr);
        for (TTouchPanelApplet* applet : {static_cast<TTouchPanelApplet*>(clock), alarm}) {
            // Both applets get the same 22-pixel font, red text and dark green background, so
            // their expected images differ only in the text and its placement.
            applet->SetFont(big);
            applet->SetTextColour(0x0000FF);       // red
            applet->SetBackgroundColour(0x004000); // dark green
        }
    }
    const QRect rect(0, 0, 240, 60);
    // What the preview of each applet is: background, frame, then its own text in its font and colour.
    const auto expected = [&](const QString& Text, bool Centred) {
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.fillRect(rect, QColor(0, 0x40, 0));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(rect.adjusted(0, 0, -1, -1));
        p.setFont(big->GetFont());
        p.setPen(QColor(0xFF, 0, 0));
        if (Centred)
            p.drawText(rect, Qt::AlignCenter, Text);
        else
            p.drawText(QPoint(3, 3 + QFontMetrics(big->GetFont()).ascent()), Text);
        return image;
    };
    // The clock previews its sample time left-aligned; the alarm class has no preview of its own
    // and shows its class name centred.
    const struct {
        TTouchPanelApplet* applet;
        QString text;
        bool centred;
    } rows[] = {
        {clock, clockapplets::PreviewTime(clock->GetHour24(), clock->GetDisplaySeconds()), false},
        {alarm, alarm->GetClassName(), true},
    };
    // The sheet holds both 60-pixel previews and a 10-pixel gap: 130 pixels high.
    QImage sheet(rect.width(), rect.height() * 2 + 10, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    int y = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // A fresh container for each row, given the applet and the bounds to draw it in.
        TTouchPanelAppletContainer container;
        {
            TUndoSuspension quiet;
            container.SetApplet(row.applet);
            container.SetBounds(rect);
        }
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The page's painter holds a blue pen and a 9-pixel serif font; the preview must draw
            // in neither and hand both back.
            QPainter p(&image);
            QFont small(QStringLiteral("DejaVu Serif"));
            small.setPixelSize(9);
            p.setFont(small);
            p.setPen(Qt::blue);
            container.Draw(p, 0, 0, true);
            EXPECT_EQ(p.pen().color(), QColor(Qt::blue)) << "the page's pen comes back";
            EXPECT_EQ(p.font(), small) << "the page's font comes back";
        }
        // The rendered preview must equal the reference image pixel for pixel.
        EXPECT_TRUE(image == expected(row.text, row.centred));
        QPainter(&sheet).drawImage(0, y, image);
        // Each preview goes one below the other on the sheet, 10 pixels apart.
        y += rect.height() + 10;
    }
    QLabel shot;
    shot.setPixmap(QPixmap::fromImage(sheet));
    shot.resize(sheet.size());
    shot.show();
    shot.grab().save(QStringLiteral(TAVEX_SHOT_DIR "/applet-previews.png"));
}
