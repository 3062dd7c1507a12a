// The image array dialog "Image Array Properties" (offscreen): its controls
// filled from the array, Cancel writing nothing, OK writing the three values
// in order, the separation's range, a screenshot, and the main window's
// Properties opening it for an array selected in the image gallery.
#include "designer/imagetools/GraphicArrayEdit.h"

#include "model/ZDMUndo.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/ModalDialog.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using zdm::TfrmGraphicArrayEdit;

namespace {

// Each test works on a fresh panel holding one graphic array made with no first image.
// MaintainUndo is called after setup changes, and a test reads Undo->Count() as its mark only
// after that call, so Recorded sees just the dialog's changes.
class GraphicArrayEdit : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        panel = MakePanel();
        array = panel->AddNewGraphicArray(nullptr);
        MaintainUndo();
    }
    void TearDown() override {
        // The modal runner is cleared first because the one installed by Edit captures this
        // fixture by reference; the panel is then released before the base fixture's own teardown.
        platform::SetModalRunner({});
        panel.reset();
        PanelFixture::TearDown();
    }
    // Runs the dialog on the array; Act changes its controls, then OK or Cancel.
    void Edit(const std::function<void(TfrmGraphicArrayEdit&)>& Act, bool Ok) {
        // The runner replaces the dialog's modal loop. It counts each run, so a test can check
        // that exactly one dialog opened, and it returns whatever result the clicked button left
        // on the dialog. Act and Ok are captured by reference, which holds only while Edit runs.
        platform::SetModalRunner([&](QDialog& d) -> int {
            ++runs;
            auto* dialog = qobject_cast<TfrmGraphicArrayEdit*>(&d);
            EXPECT_NE(dialog, nullptr);
            // A dialog of another class records a failure and is rejected untouched, so Act never
            // receives a null reference.
            if (!dialog) return int(QDialog::Rejected);
            d.show();
            QCoreApplication::processEvents();
            Act(*dialog);
            (Ok ? dialog->btnOK : dialog->btnCancel)->click();
            // Clicking OK or Cancel sets the dialog's result, and reading it back gives
            // EditGraphicArray the value a real modal loop would return.
            const int result = d.result();
            d.hide();
            return result;
        });
        // The dialog is a stack object under owner and is destroyed when Edit returns, so every
        // call builds its controls afresh from the array.
        TfrmGraphicArrayEdit dialog(&owner);
        dialog.EditGraphicArray(array);
        MaintainUndo();
    }
    // The properties of the array recorded since Mark, in order.
    QList<QByteArray> Recorded(int Mark) const {
        // Walks the undo list from Mark to its end and keeps only property changes whose affected
        // object is this array, so changes to other objects never appear. An empty list means
        // nothing was recorded for the array.
        QList<QByteArray> names;
        for (int i = Mark; i < Undo->Count(); ++i)
            if (auto* e = dynamic_cast<TChangedProperty*>(Undo->GetChange(i)); e && e->AffectedObject() == array)
                names << e->PropertyName();
        return names;
    }
    std::unique_ptr<TPNC_2_8> panel;
    TTouchPanelGraphicArray* array = nullptr;
    QWidget owner;
    int runs = 0;
};

// Vertical, 12 and centred are set before the mark. The dialog must show those values, and Cancel
// after changing every control must leave the array as it was, with no change recorded for it.
TEST_F(GraphicArrayEdit, ControlsComeFromTheArrayAndCancelWritesNothing) {
    array->SetOrientation(TTouchPanelGraphicArray::Vertical);
    array->SetSeparation(12);
    array->SetCenterImages(true);
    MaintainUndo();
    const int mark = Undo->Count();
    Edit(
        [](TfrmGraphicArrayEdit& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Image Array Properties"));
            EXPECT_TRUE(d.optVertical->isChecked());
            EXPECT_FALSE(d.optHorizontal->isChecked());
            EXPECT_EQ(d.txtSeparation->value(), 12);
            EXPECT_TRUE(d.optCenterImages->isChecked());
            EXPECT_EQ(d.optOrientation->title(), QStringLiteral("Orientation"));
            EXPECT_EQ(d.txtSeparation->toolTip(),
                      QStringLiteral("Image separation in pixels. Use negative values for overlapping images."));
            EXPECT_EQ(d.optCenterImages->toolTip(), QStringLiteral("Center the images in the array"));
            EXPECT_TRUE(d.btnOK->isDefault());
            d.optHorizontal->setChecked(true);
            d.txtSeparation->setValue(-40);
            d.optCenterImages->setChecked(false);
        },
        false);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(array->GetOrientation(), TTouchPanelGraphicArray::Vertical);
    EXPECT_EQ(array->GetSeparation(), 12);
    EXPECT_TRUE(array->GetCenterImages());
    EXPECT_TRUE(Recorded(mark).isEmpty());
}

TEST_F(GraphicArrayEdit, OkWritesOrientationSeparationAndCentringInThatOrder) {
    // A fresh array starts horizontal with separation 0, as Act checks. OK after changing all
    // three values records three changes in the fixed order Orientation, Separation, CenterImages.
    const int mark = Undo->Count();
    Edit(
        [](TfrmGraphicArrayEdit& d) {
            EXPECT_TRUE(d.optHorizontal->isChecked());
            EXPECT_EQ(d.txtSeparation->value(), 0);
            d.optVertical->setChecked(true);
            d.txtSeparation->setValue(-5);
            d.optCenterImages->setChecked(true);
        },
        true);
    EXPECT_EQ(array->GetOrientation(), TTouchPanelGraphicArray::Vertical);
    EXPECT_EQ(array->GetSeparation(), -5);
    EXPECT_TRUE(array->GetCenterImages());
    EXPECT_EQ(Recorded(mark), (QList<QByteArray>{"Orientation", "Separation", "CenterImages"}));
}

TEST_F(GraphicArrayEdit, TheSeparationStoredStaysWithinItsRange) {
    const struct {
        int Entered, Stored;
    } cases[] = {{-500, -128}, {-128, -128}, {127, 127}, {128, 127}, {9999, 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entered);
        Edit([&](TfrmGraphicArrayEdit& d) { d.txtSeparation->setValue(c.Entered); }, true);
        EXPECT_EQ(array->GetSeparation(), c.Stored);
    }
    // Typed text goes through the same range.
    Edit(
        [](TfrmGraphicArrayEdit& d) {
            // Selecting all makes the typed text replace the value, and interpretText commits it
            // before OK. Only the range is checked, not which bound the value ends at.
            d.txtSeparation->selectAll();
            QTest::keyClicks(d.txtSeparation, QStringLiteral("-300"));
            d.txtSeparation->interpretText();
        },
        true);
    EXPECT_GE(array->GetSeparation(), -128);
    EXPECT_LE(array->GetSeparation(), 127);
}

TEST_F(GraphicArrayEdit, Screenshot) {
    array->SetSeparation(-5);
    MaintainUndo();
    Edit([](TfrmGraphicArrayEdit& d) { EXPECT_TRUE(testsupport::SaveScreenshot(&d, QStringLiteral("graphic-array-edit"))); },
         false);
    EXPECT_EQ(runs, 1);
}

// --- from the main window --------------------------------------------------------------------------

class GraphicArrayEditFromGallery : public PanelFixture {
protected:
    // The main window starts inside the shell scope and the dialog is registered after it.
    // TearDown reverses this: it clears the runner and the editor registration, deletes the main
    // window, and only then ends the scope.
    void SetUp() override {
        PanelFixture::SetUp();
        mBoxes.reset(); // the shell scope records the boxes
        scope = std::make_unique<zdmtest::ShellScope>();
        main = zdmtest::StartMain<>();
        zdm::RegisterGraphicArrayDialog();
    }
    void TearDown() override {
        platform::SetModalRunner({});
        zdm::RegisterGraphicArrayEditor({});
        delete main;
        scope.reset();
        PanelFixture::TearDown();
    }
    std::unique_ptr<zdmtest::ShellScope> scope;
    zdmtest::TRecordingMain* main = nullptr;
};

TEST_F(GraphicArrayEditFromGallery, PropertiesOnASelectedArrayOpensTheDialogOwnedByTheMainWindow) {
    std::unique_ptr<TPNC_2_8> panel = MakePanel();
    TTouchPanelGraphicArray* array = panel->AddNewGraphicArray(nullptr);
    // The list sits on the gallery page with its item tied to the array. The action is triggered
    // only once the list holds application focus, which the test waits up to 5000 ms for.
    auto* list = new QListWidget(main->ImageGalleryPage());
    auto* item = new QListWidgetItem(QStringLiteral("array"), list);
    SetListItemZDMObject(item, array);
    list->setCurrentItem(item);
    list->show();
    list->window()->activateWindow();
    list->setFocus();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == list; }, 5000));

    QList<QObject*> parents;
    // This runner neither shows the dialog nor clicks OK; it sets the separation and returns
    // Accepted. The stored 7 therefore shows that the values are written on an Accepted result
    // alone.
    platform::SetModalRunner([&](QDialog& d) {
        if (auto* dialog = qobject_cast<TfrmGraphicArrayEdit*>(&d)) {
            parents << d.parent();
            dialog->txtSeparation->setValue(7);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    main->ActionShowPropertiesExecute();
    // One entry equal to main means exactly one array dialog opened, and the main window owned it.
    EXPECT_EQ(parents, (QList<QObject*>{main}));
    EXPECT_EQ(array->GetSeparation(), 7);
    delete list;
}

} // namespace
