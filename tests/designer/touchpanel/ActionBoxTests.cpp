// The touch-panel designer's action boxes on boxes made here (the property
// frames place them in the window), under a small recording host: which
// object each box shows, what it accepts, the context menu, drops with the
// drop menu, link mode, painting; and the button-class menu entries and
// warnings on a small menu.
#include "designer/macroeditor/ActionCommandForm.h"
#include "designer/touchpanel/ButtonClassMenu.h"
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/PanelSound.h"
#include "panelkit/PndModel.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/designer/DesignerTestHost.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/panelkit/TestApplet.h"
#include "tests/support/IRTestCodes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QPointer>
#include <QVBoxLayout>

using namespace zdm;

namespace {

using testsupport::NecHexCode;

// The designer on a document of the given class, with a focusable button.
class TBoxDesigner : public TfrmTouchPanel {
public:
    // mClass is set in the initializer list, before Create() runs in the body, so the
    // GetKeypadDeviceClass override already answers with the test's document class while the
    // designer builds itself.
    TBoxDesigner(QWidget* Owner, TZDMObjectClass DocumentClass)
        : TfrmTouchPanel(Owner), mClass(DocumentClass) {
        Create();
    }
    // The designer builds no button-class entries of its own here, so the class menu holds only
    // the entries a test adds, and no applet classes are offered.
    void BuildButtonClassMenu(QMenu*) override {}
    QList<TZDMObjectClass> GetAppletClasses() override { return {}; }
    // Returns the class passed at construction: TPNC_2_8 from the fixture's SetUp, or the class a
    // test hands to MakeWindow.
    TZDMObjectClass GetKeypadDeviceClass() const override { return mClass; }

    // Focuses Button as the page surface does (none: no focus).
    void FocusButton(TTouchPanelButton* Button) {
        // Clearing first leaves at most one designer control entry, so FocusButton(nullptr) leaves
        // nothing focused and a later call replaces the earlier button.
        mDesignerCtrls.clear();
        mFocusedCtrl = nullptr;
        if (!Button) return;
        // Pairs the page item with the widget that stands for it, the same pair the page surface
        // keeps for each designed item.
        auto ctrl = std::make_unique<TPageItemDesignerCtrl>();
        ctrl->PageItem = Button;
        // A control of the window, as the page surface makes them: the
        // window frees the controls of its entries.
        if (!mButtonCtrl) mButtonCtrl = new QWidget(this);
        ctrl->DesignerControl = mButtonCtrl;
        mDesignerCtrls.push_back(std::move(ctrl));
        mFocusedCtrl = mButtonCtrl;
    }
    // Lets tests see the object the designer still holds from a drop; null means the drop menu has
    // finished with it.
    TZDMObject* DraggedObject() const { return mDraggedObject.data(); }

private:
    // The document class given to the constructor.
    TZDMObjectClass mClass;
    // Guarded pointer to the single widget shared by every focused button entry.
    QPointer<QWidget> mButtonCtrl;
};

// An applet whose answer on button-class relevance the test sets.
class TRelevanceApplet : public TTestApplet {
public:
    // The owner defaults to null, so these applets can be created outside any document and added
    // to pages later.
    explicit TRelevanceApplet(TZDMObject* Owner = nullptr) : TTestApplet(Owner) {}
    // Gives the same answer for every button class, whatever the argument; tests set Answer before
    // adding the applet to a page.
    TTriState ButtonClassRelevant(const TButtonClass&) const override { return Answer; }
    TTriState Answer = tristate_none;
};

// A macro whose name cannot be read once armed.
class TUnreadableMacro : public TTouchPanelMacro {
public:
    using TTouchPanelMacro::TTouchPanelMacro;
    // Throws only while Armed is true, so the macro can be named and referenced normally and fail
    // only during the paint a test triggers.
    QString GetName() const override {
        if (Armed) throw EConvertError(QStringLiteral("Unreadable name"));
        return TTouchPanelMacro::GetName();
    }
    bool Armed = false;
};

} // namespace

// The fixture builds a designer window over a TPNC_2_8 document, with one action box of each kind
// in a strip of the window. SetUp saves the modal runner so tests may replace it, and TearDown
// frees the window before it restores the runner and empties both the object clipboard and the
// system clipboard.
class ActionBoxFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Saved here and restored in TearDown, so a test that swaps in its own dialog runner
        // leaves the next test unaffected.
        mOldRunner = platform::GetModalRunner();
        MakeWindow(TPNC_2_8::StaticClass());
    }
    void TearDown() override {
        // The window goes first, so nothing of it is alive when the runner and the clipboards are
        // reset.
        FreeWindow();
        platform::SetModalRunner(mOldRunner);
        // Both clipboards are emptied, so an object or text copied in one test cannot enable Paste
        // in the next.
        ReleaseClipboardObject();
        QGuiApplication::clipboard()->clear();
        PanelFixture::TearDown();
    }
    // Frees any earlier window, so a test may call this again to rebuild everything over another
    // document class; every fixture pointer then refers to the new window.
    void MakeWindow(TZDMObjectClass DocumentClass) {
        FreeWindow();
        host = std::make_unique<TDesignerTestHost>();
        host->resize(900, 600);
        w = new TBoxDesigner(host.get(), DocumentClass);
        w->setGeometry(0, 0, 900, 600);
        // Empties the new document, so it holds only what each test adds.
        w->TouchPanel()->Clear();
        // Every kind of box, in a strip of the window (the frames place them later).
        strip = new QWidget(w);
        strip->setObjectName(QStringLiteral("ButtonFrame"));
        auto* column = new QVBoxLayout(strip);
        for (TActionBoxKind kind : AllKinds()) {
            // Only the programmed-action box gets index 4, the fifth action, which is shown with
            // the caption "5"; tests that set programmed action 4 rely on this box showing it.
            auto* box = new TActionBox(w, kind, strip, kind == abProgrammedAction ? 4 : 0);
            // A fixed size gives every grabbed image the same known dimensions for the pixel
            // checks.
            box->setFixedSize(220, 36);
            column->addWidget(box);
            boxes[kind] = box;
        }
        // Sizes the strip to its column of ten boxes, so every box is inside it when the strip is
        // shown or grabbed.
        strip->adjustSize();
        host->show();
    }
    void FreeWindow() {
        // The needs-saving flag is cleared before the window goes, as every local document in
        // these tests does before it is destroyed.
        if (w) w->TouchPanel()->SetNeedsSaving(false);
        // The window is a Qt child of the host, so resetting the host deletes the window, strip
        // and boxes too; w is then nulled so a second call does nothing.
        host.reset();
        w = nullptr;
    }
    // The ten box kinds, in the order the strip stacks them.
    static QList<TActionBoxKind> AllKinds() {
        return {abShortPress, abLongPress, abRelease,     abButtonSound,   abLoadAction,
                abLoadSound,  abDimAction, abUndimAction, abStandardSound, abProgrammedAction};
    }
    TTouchPanel* Doc() const { return w->TouchPanel(); }
    TTouchPanelPage* AddPage(const QString& Name) {
        auto* page = qobject_cast<TTouchPanelPage*>(Doc()->AddNewPage());
        page->SetName(Name);
        return page;
    }
    // A page designed in the window with one button; the button focused when asked.
    TTouchPanelButton* DesignPageWithButton(bool Focus = true) {
        page = AddPage(QStringLiteral("Main"));
        button = page->AddNewButton();
        w->SelectObject(page);
        w->FocusButton(Focus ? button : nullptr);
        return button;
    }
    // Every wrapper gets the same NEC hex code; only the name and the optional category tell them
    // apart.
    TTouchPanelCommandWrapper* Wrapper(const QString& Name, const QString& Category = {}) {
        TIRStream stream;
        stream.SetHexCode(QString::fromLatin1(NecHexCode));
        stream.SetName(Name);
        stream.SetCategory(Category);
        TTouchPanelCommandWrapper* wrapper = Doc()->AddNewCommand(&stream);
        return wrapper;
    }
    TTouchPanelSound* Sound(const QString& Name) {
        TTouchPanelSound* sound = Doc()->AddNewSound();
        sound->SetName(Name);
        return sound;
    }
    TTouchPanelMacro* Macro(const QString& Name) {
        TTouchPanelMacro* macro = Doc()->AddNewMacro();
        macro->SetName(Name);
        return macro;
    }
    TPNCSettings* Settings() const { return qobject_cast<TPNCSettings*>(Doc()->GetSettings()); }
    // Without From, the drag comes from the resource list view, as a drag from the document's
    // resources does.
    std::unique_ptr<TZDMDragObject> DragOf(TZDMObject* Object, QObject* From = nullptr) {
        auto drag =
            std::make_unique<TZDMDragObject>(From ? From : static_cast<QObject*>(w->ListViewResources));
        drag->SetZDMObject(Object);
        return drag;
    }
    // Drags Object over Box and drops it when accepted; waits for the effect.
    bool Drop(TActionBox* Box, TZDMObject* Object) {
        auto drag = DragOf(Object);
        if (!w->ActionDragOver(Box, drag.get())) return false;
        w->ActionDragDrop(Box, drag.get(), QPoint(10, 10));
        EXPECT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
        return true;
    }
    // Opens Box's context menu as a right click does (without showing it).
    void Popup(TActionBox* Box) { w->PopupMenuActionPopup(Box); }
    // Collects the command each macro-command item refers to, in item order, and skips any other
    // kind of item.
    QList<TTouchPanelStoredObject*> MacroCommands(TTouchPanelMacro* Macro) {
        QList<TTouchPanelStoredObject*> result;
        for (int i = 0; i < Macro->GetItemCount(); ++i)
            if (auto* command = qobject_cast<TTouchPanelMacroCommand*>(Macro->GetItem(i)))
                result << command->GetCommand();
        return result;
    }

    // Owns the window; the strip, the boxes and the focus widget are owned through their Qt
    // parents.
    std::unique_ptr<TDesignerTestHost> host;
    TBoxDesigner* w = nullptr;
    QWidget* strip = nullptr;
    QMap<TActionBoxKind, TActionBox*> boxes;
    // Both are set by DesignPageWithButton and stay null in tests that never call it.
    TTouchPanelPage* page = nullptr;
    TTouchPanelButton* button = nullptr;

private:
    // The runner in force before SetUp, put back in TearDown.
    platform::ModalRunner mOldRunner;
};

using ActionBox = ActionBoxFixture;
using ButtonProperties = ActionBoxFixture;

// --- what a box may hold ------------------------------------------------------------------

TEST(ActionBoxRules, BoxesTakeWhatCanActAndSoundBoxesOnlySounds) {
    // Runs on a standalone document without a window: ActionBoxTakesObject is asked directly about
    // each kind of object.
    TPNC_2_8 doc;
    doc.Clear();
    TTouchPanelImage* picture = doc.AddNewImage();
    TTouchPanelFont* font = doc.AddNewFont();
    TTouchPanelSound* sound = doc.AddNewSound();
    TTouchPanelMacro* macro = doc.AddNewMacro();
    auto* page = qobject_cast<TTouchPanelPage*>(doc.AddNewPage());
    TTouchPanelButton* item = page->AddNewButton();
    TIRStream stream;
    stream.SetHexCode(QString::fromLatin1(NecHexCode));
    TTouchPanelCommandWrapper* wrapper = doc.AddNewCommand(&stream);
    TCommandObjectList list;
    TTouchPanelDevice* device = doc.AddNewDevice();
    // The columns give the expected answers: short press and release; the three sound boxes; the
    // load action; and the dim and programmed boxes.
    struct Row {
        const char* name;
        TZDMObject* object;
        bool press, sound, load, settings;
    };
    // Only sounds pass the sound boxes, while sounds, macros, pages, wrappers and library commands
    // pass the press, load and settings boxes; a command list passes only the press boxes, and
    // null passes none.
    const Row rows[] = {
        {"picture", picture, false, false, false, false},
        {"page item", item, false, false, false, false},
        {"font", font, false, false, false, false},
        {"device", device, false, false, false, false},
        {"sound", sound, true, true, true, true},
        {"macro", macro, true, false, true, true},
        {"page", page, true, false, true, true},
        {"wrapper", wrapper, true, false, true, true},
        {"library command", &stream, true, false, true, true},
        {"command list", &list, true, false, false, false},
        {"nothing", nullptr, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ActionBoxTakesObject(abShortPress, row.object), row.press);
        EXPECT_EQ(ActionBoxTakesObject(abRelease, row.object), row.press);
        EXPECT_EQ(ActionBoxTakesObject(abButtonSound, row.object), row.sound);
        EXPECT_EQ(ActionBoxTakesObject(abLoadSound, row.object), row.sound);
        EXPECT_EQ(ActionBoxTakesObject(abStandardSound, row.object), row.sound);
        EXPECT_EQ(ActionBoxTakesObject(abLoadAction, row.object), row.load);
        EXPECT_EQ(ActionBoxTakesObject(abDimAction, row.object), row.settings);
        EXPECT_EQ(ActionBoxTakesObject(abProgrammedAction, row.object), row.settings);
    }
    // Clears the flag before the stack document is destroyed.
    doc.SetNeedsSaving(false);
}

TEST(ActionBoxRules, StylesNameCaptionAndColourEachBox) {
    // Caption and hint come from the box kind alone; the index argument is left at its default.
    EXPECT_EQ(ActionBoxStyle(abShortPress).Caption, QStringLiteral("Primary / short press action"));
    EXPECT_EQ(ActionBoxStyle(abButtonSound).Hint, QStringLiteral("Sound played when the button is pressed"));
    EXPECT_EQ(ActionBoxStyle(abLongPress).Colour, QColor(0xFFFFF0));
    EXPECT_EQ(ActionBoxStyle(abLoadSound).Colour, QColor(0xFFF0E0));
    // Programmed actions: "1" .. "32", odd boxes ghost white, even ones ivory.
    EXPECT_EQ(ActionBoxStyle(abProgrammedAction, 0).Caption, QStringLiteral("1"));
    // Index 0 is the first programmed box (caption "1"), so even indices give the odd captions.
    EXPECT_EQ(ActionBoxStyle(abProgrammedAction, 0).Colour, QColor(0xF8F8FF));
    EXPECT_EQ(ActionBoxStyle(abProgrammedAction, 1).Colour, QColor(0xFFFFF0));
    // Names count from one like the captions: index 31 gives the 32nd box.
    EXPECT_EQ(ActionBoxStyle(abProgrammedAction, 31).Name, QStringLiteral("PaintBoxProgrammedAction32"));
}

// --- the object of each box ---------------------------------------------------------------------

TEST_F(ActionBox, EachBoxShowsItsObjectOnlyWhereItApplies) {
    // Every reference the window can show is filled, each with its own object, so a box showing
    // the wrong object is caught.
    DesignPageWithButton();
    TTouchPanelCommandWrapper* press = Wrapper(QStringLiteral("Press"));
    TTouchPanelMacro* hold = Macro(QStringLiteral("Hold"));
    TTouchPanelCommandWrapper* release = Wrapper(QStringLiteral("Release"));
    TTouchPanelSound* click = Sound(QStringLiteral("Click"));
    button->SetObjectReference(ort_ShortPress, press);
    button->SetObjectReference(ort_LongPress, hold);
    button->SetObjectReference(ort_Release, release);
    button->SetObjectReference(ort_Sound, click);
    TTouchPanelMacro* onLoad = Macro(QStringLiteral("On load"));
    TTouchPanelSound* loadSound = Sound(QStringLiteral("Chime"));
    page->SetOnLoadAction(onLoad);
    page->SetOnLoadSound(loadSound);
    TTouchPanelMacro* dim = Macro(QStringLiteral("Dim"));
    TTouchPanelMacro* undim = Macro(QStringLiteral("Undim"));
    TTouchPanelSound* standard = Sound(QStringLiteral("Beep"));
    TTouchPanelMacro* programmed = Macro(QStringLiteral("Fifth"));
    Settings()->SetOnDimAction(dim);
    Settings()->SetOnUndimAction(undim);
    Settings()->SetStandardButtonSound(standard);
    // Index 4 matches the fixture's programmed-action box.
    Settings()->SetProgrammedAction(4, programmed);

    using Map = QMap<TActionBoxKind, TTouchPanelStoredObject*>;
    // The dim, undim and standard-sound boxes are expected to show the settings' objects in every
    // row, in the page designer too.
    const auto withSettings = [&](Map Objects) {
        Objects.insert(abDimAction, dim);
        Objects.insert(abUndimAction, undim);
        Objects.insert(abStandardSound, standard);
        return Objects;
    };
    struct Row {
        const char* name;
        std::function<void()> arrange;
        Map expected;
    };
    // The rows run in order and each builds on the last: the second row only drops the focus, so
    // the page chosen in the first row stays selected.
    const Row rows[] = {
        {"page designer, focused button",
         [&] {
             w->SelectObject(page);
             w->FocusButton(button);
         },
         withSettings({{abShortPress, press},
                       {abLongPress, hold},
                       {abRelease, release},
                       {abButtonSound, click},
                       {abLoadAction, onLoad},
                       {abLoadSound, loadSound}})},
        {"page designer, no focused button", [&] { w->FocusButton(nullptr); },
         withSettings({{abLoadAction, onLoad}, {abLoadSound, loadSound}})},
        {"settings panel", [&] { w->SelectObject(Doc()->GetSettings()); },
         withSettings({{abProgrammedAction, programmed}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        for (TActionBoxKind kind : AllKinds()) {
            SCOPED_TRACE(boxes[kind]->objectName().toStdString());
            // Map::value gives null for kinds a row leaves out, so every other box must show
            // nothing.
            EXPECT_EQ(w->GetActionBoxObject(boxes[kind]), row.expected.value(kind));
        }
    }
}

TEST_F(ActionBox, SettingsOfAnotherClassGiveTheSettingsBoxesNothing) {
    // A TPND document comes with keypad settings rather than TPNC settings, which the two
    // assertions confirm before anything is set.
    MakeWindow(TPND::StaticClass());
    ASSERT_FALSE(qobject_cast<TPNCSettings*>(Doc()->GetSettings()));
    auto* settings = qobject_cast<TKeypadSettings*>(Doc()->GetSettings());
    ASSERT_TRUE(settings);
    settings->SetOnDimAction(Doc()->AddNewMacro());
    settings->SetProgrammedAction(4, Doc()->AddNewMacro());
    w->SelectObject(settings);
    // Even with a dim action and programmed action 4 set, the settings boxes show nothing and
    // report index -1.
    for (TActionBoxKind kind : {abDimAction, abUndimAction, abStandardSound, abProgrammedAction}) {
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(w->GetActionBoxObject(boxes[kind]), nullptr);
        EXPECT_EQ(w->GetProgrammedActionIndex(boxes[kind]), -1);
    }
    // Nothing lands there either.
    TTouchPanelMacro* other = Doc()->AddNewMacro();
    // Set directly rather than by a drop, and the settings' dim action still does not change.
    w->SetActionBoxObject(boxes[abDimAction], other);
    EXPECT_NE(settings->GetOnDimAction(), other);
}

TEST_F(ActionBox, HintNamesTheObjectAndTheWrappersCategory) {
    // The tooltip keeps the box's caption while the status tip follows the object handed to
    // SetActionHint.
    DesignPageWithButton();
    TActionBox* box = boxes[abShortPress];
    w->SetActionHint(box, Wrapper(QStringLiteral("Power"), QStringLiteral("TV")));
    EXPECT_EQ(box->toolTip(), QStringLiteral("Primary / short press action"));
    // A wrapper with a category is shown as "name - category".
    EXPECT_EQ(box->statusTip(), QStringLiteral("Power - TV"));
    w->SetActionHint(box, Macro(QStringLiteral("Evening")));
    EXPECT_EQ(box->statusTip(), QStringLiteral("Evening"));
    // With no object the status tip is empty.
    w->SetActionHint(box, nullptr);
    EXPECT_EQ(box->statusTip(), QString());
}

// --- painting -----------------------------------------------------------------------------------------

TEST_F(ActionBox, PaintsTheObjectWithItsCategoryAndTheCaptionOfAnEmptyBox) {
    // The name carries an ampersand and the category a CR LF pair, so painting has to cope with
    // both; only colours are checked below.
    DesignPageWithButton();
    button->SetObjectReference(ort_ShortPress,
                               Wrapper(QStringLiteral("Power & Light"), QStringLiteral("TV\r\nLounge")));
    strip->show();
    // Saves the painted strip as an image and fails the test if saving fails.
    ASSERT_TRUE(testsupport::SaveScreenshot(strip, QStringLiteral("ActionBoxes")));
    const QImage filled = boxes[abShortPress]->grab().toImage();
    const QImage empty = boxes[abLongPress]->grab().toImage();
    // The empty box shows its caption in silver, the filled one dark text and no silver.
    const auto has = [](const QImage& Image, const std::function<bool(QColor)>& Test) {
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (Test(Image.pixelColor(x, y))) return true;
        return false;
    };
    // Silver means an equal-channel grey strictly between 150 and 200.
    const auto silver = [](QColor c) {
        return c.red() < 200 && c.red() > 150 && c.red() == c.green() && c.green() == c.blue();
    };
    // Dark means lightness below 60, which the empty box must never contain.
    const auto dark = [](QColor c) { return c.lightness() < 60; };
    EXPECT_TRUE(has(empty, silver));
    EXPECT_FALSE(has(empty, dark));
    EXPECT_TRUE(has(filled, dark));
    // The gradient darkens downwards.
    EXPECT_GT(empty.pixelColor(2, 1).lightness(), empty.pixelColor(2, empty.height() - 2).lightness());
}

TEST_F(ActionBox, APaintingErrorGoesToTheDebugOutputOnly) {
    DesignPageWithButton();
    // The unique_ptr deletes the macro at the end of the test, so the reference is cleared first,
    // further down.
    auto macro = std::make_unique<TUnreadableMacro>(Doc());
    button->SetObjectReference(ort_ShortPress, macro.get());
    QStringList lines;
    const platform::DebugSink oldSink = platform::GetDebugSink();
    // Captures every debug line the paint writes in place of the normal output.
    platform::SetDebugSink([&](const QString& Line) { lines << Line; });
    // Records any message box instead of showing it, so the test can assert that none appeared.
    platform::RecordingAnswerer answers;
    // Armed only around the grab, so the throw can come only from painting the short-press box.
    macro->Armed = true;
    strip->show();
    boxes[abShortPress]->grab();
    macro->Armed = false;
    // The sink is restored and the reference cleared before any check, so a failed assertion
    // cannot leave them set.
    platform::SetDebugSink(oldSink);
    button->SetObjectReference(ort_ShortPress, nullptr);
    EXPECT_TRUE(answers.Boxes().empty());
    ASSERT_FALSE(lines.isEmpty());
    // The line names the exception class, the paint method and the exception's message.
    EXPECT_EQ(lines[0],
              QStringLiteral("EConvertError in TfrmTouchPanel.PaintBoxActionPaint: Unreadable name"));
}

// --- link mode -------------------------------------------------------------------------------------------

TEST_F(ActionBox, LinkModeShowsTheHandAndAPressOpensThePage) {
    DesignPageWithButton();
    TTouchPanelPage* music = AddPage(QStringLiteral("Music"));
    button->SetObjectReference(ort_ShortPress, music);
    TActionBox* box = boxes[abShortPress];
    strip->show();
    const QImage plain = box->grab().toImage();

    // Sent straight to the box, so the designer counts it as under the mouse without the real
    // cursor moving.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(box, &enter);
    EXPECT_EQ(w->ActionBoxUnderMouse(), box);
    // Link mode shows the pointing hand and turns off automatic dragging, so a press can follow
    // the link instead of starting a drag.
    w->SetActionBoxHandCursor(true);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(box->AutomaticDrag());
    // Blue, underlined text.
    const QImage link = box->grab().toImage();
    // Looks for a strongly blue pixel: blue above 150, red and green below 80.
    bool blue = false;
    for (int y = 0; y < link.height() && !blue; ++y)
        for (int x = 0; x < link.width() && !blue; ++x) {
            const QColor c = link.pixelColor(x, y);
            blue = c.blue() > 150 && c.red() < 80 && c.green() < 80;
        }
    EXPECT_TRUE(blue);
    EXPECT_NE(plain, link);

    // In link mode a press alone opens the page: it becomes the selected object and the page
    // designer shows it.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->GetSelectedObject(), music);
    EXPECT_EQ(w->PropertiesPanel(), TfrmTouchPanel::PageDesigner);
}

TEST_F(ActionBox, OutOfLinkModeTheBoxDragsItsObject) {
    DesignPageWithButton();
    TTouchPanelMacro* macro = Macro(QStringLiteral("Lights"));
    button->SetObjectReference(ort_ShortPress, macro);
    TActionBox* box = boxes[abShortPress];
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(box, &enter);
    w->SetActionBoxHandCursor(true);
    // Switching on and then off must bring back the arrow and automatic dragging.
    w->SetActionBoxHandCursor(false);
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(box->AutomaticDrag());
    // A press out of link mode opens nothing.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->GetSelectedObject(), page);
    // The caller owns the returned mime data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(w->ActionStartDrag(box));
    auto* drag = qobject_cast<TZDMDragObject*>(data.get());
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->ZDMObject(), macro);
    // The drag records the box it came from.
    EXPECT_EQ(drag->Control(), box);
    // Its own drag does not land on it again; an empty box starts no drag.
    EXPECT_FALSE(w->ActionDragOver(box, drag));
    // An empty box has nothing to drag, so no mime data is made.
    EXPECT_EQ(w->ActionStartDrag(boxes[abRelease]), nullptr);
    // Leaving switches link mode off and forgets the box.
    w->SetActionBoxHandCursor(true);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(box, &leave);
    EXPECT_EQ(w->ActionBoxUnderMouse(), nullptr);
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(box->AutomaticDrag());
}

// --- context menu
// ----------------------------------------------------------------------------------------------

TEST_F(ActionBox, ContextMenuEnablesByBoxAndContent) {
    // The short-press box holds the home page, so Home page and Go to apply to it, and programmed
    // action 4 is set so the settings row finds a command.
    DesignPageWithButton();
    TTouchPanelPage* music = AddPage(QStringLiteral("Music & Film"));
    music->SetHomePage(true);
    TTouchPanelSound* sound = Sound(QStringLiteral("Click"));
    button->SetObjectReference(ort_ShortPress, music);
    button->SetObjectReference(ort_Sound, sound);
    Settings()->SetProgrammedAction(4, Macro(QStringLiteral("Fifth")));
    struct Row {
        const char* name;
        bool settingsPanel;
        TActionBoxKind kind;
        TZDMObject* clipboard;
        // The cut column covers Cut, Copy and Clear together; paste is Paste enabled; the rest are
        // the visibility of Play, Home page, Go to and Show command.
        bool cut, paste, play, home, select, command;
    };
    TTouchPanelMacro* macro = Macro(QStringLiteral("Copied"));
    TTouchPanelImage* picture = Doc()->AddNewImage();
    // Paste needs a clipboard object the box takes, so a copied picture never enables it and a
    // copied sound works on the long-press box. Play shows only on sound boxes, Go to only on a
    // box holding a page, and Show command only on the programmed action.
    const Row rows[] = {
        {"short press holding a page", false, abShortPress, macro, true, true, false, true, true, false},
        {"short press, a picture copied", false, abShortPress, picture, true, false, false, true, true,
         false},
        {"empty long press", false, abLongPress, sound, false, true, false, true, false, false},
        {"button sound, a macro copied", false, abButtonSound, macro, true, false, true, false, false, false},
        {"button sound, a sound copied", false, abButtonSound, sound, true, true, true, false, false, false},
        {"empty load sound", false, abLoadSound, sound, false, true, true, false, false, false},
        {"empty load action, a macro copied", false, abLoadAction, macro, false, true, false, false, false,
         false},
        {"settings: programmed action", true, abProgrammedAction, macro, true, true, false, false, false,
         true},
        {"settings: empty standard sound, a macro copied", true, abStandardSound, macro, false, false, true,
         false, false, false},
        {"settings: empty dim, a picture copied", true, abDimAction, picture, false, false, false, false,
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets up its panel again, because an earlier row may have selected the settings.
        if (row.settingsPanel)
            w->SelectObject(Doc()->GetSettings());
        else {
            w->SelectObject(page);
            w->FocusButton(button);
        }
        // A fresh copy per row, so the clipboard holds exactly the row's object when the menu
        // opens.
        static_cast<TZDMObject*>(row.clipboard)->CopyToClipboard();
        Popup(boxes[row.kind]);
        EXPECT_EQ(w->mnuActionCut->isEnabled(), row.cut);
        EXPECT_EQ(w->mnuActionCopy->isEnabled(), row.cut);
        EXPECT_EQ(w->mnuActionClear->isEnabled(), row.cut);
        EXPECT_EQ(w->mnuActionPaste->isEnabled(), row.paste);
        EXPECT_EQ(w->mnuActionPlay->isVisible(), row.play);
        EXPECT_EQ(w->mnuActionHomePage->isVisible(), row.home);
        EXPECT_EQ(w->mnuActionSelect->isVisible(), row.select);
        EXPECT_EQ(w->mnuActionShowCommand->isVisible(), row.command);
    }
    // "Go to" names the page, its ampersand kept.
    w->SelectObject(page);
    w->FocusButton(button);
    Popup(boxes[abShortPress]);
    // The ampersand is doubled because a single one in a Qt menu text marks a shortcut letter
    // rather than showing the character.
    EXPECT_EQ(w->mnuActionSelect->text(), QStringLiteral("Go to Music && Film"));
    w->mnuActionSelect->trigger();
    EXPECT_EQ(w->GetSelectedObject(), music);
}

TEST_F(ActionBox, CutCopyClearAndPasteMoveTheReference) {
    DesignPageWithButton();
    TTouchPanelMacro* macro = Macro(QStringLiteral("Evening"));
    button->SetObjectReference(ort_ShortPress, macro);
    Popup(boxes[abShortPress]);
    // Cut empties the box and leaves the macro itself on the object clipboard.
    w->mnuActionCut->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), nullptr);
    EXPECT_EQ(GetClipboardObject(), macro);
    Popup(boxes[abRelease]);
    ASSERT_TRUE(w->mnuActionPaste->isEnabled());
    w->mnuActionPaste->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_Release), macro);
    // A macro cut from the document comes back as its copy, not as a reference to the removed one.
    macro->CutToClipboard();
    ASSERT_EQ(button->GetObjectReference(ort_Release), nullptr);
    Popup(boxes[abRelease]);
    w->mnuActionPaste->trigger();
    auto* pasted = qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(ort_Release));
    ASSERT_TRUE(pasted);
    // The pasted macro is a member of the document's child list and keeps the name of the one that
    // was cut.
    EXPECT_GE(Doc()->GetChildList(pasted)->IndexOf(pasted), 0);
    EXPECT_EQ(pasted->GetName(), QStringLiteral("Evening"));
    // Settings: "Clear" on the standard sound box removes the standard sound.
    Settings()->SetStandardButtonSound(Sound(QStringLiteral("Beep")));
    w->SelectObject(Doc()->GetSettings());
    Popup(boxes[abStandardSound]);
    // Clear on a settings box writes null to the settings, not to any button.
    w->mnuActionClear->trigger();
    EXPECT_EQ(Settings()->GetStandardButtonSound(), nullptr);
}

TEST_F(ActionBox, HomePageIsOfferedOffTheHomePageAndWarnsUnderAnAppletClass) {
    // Designing the home page itself, its own button gets no Home page entry.
    TTouchPanelPage* home = AddPage(QStringLiteral("Home"));
    home->SetHomePage(true);
    TTouchPanelButton* homeButton = home->AddNewButton();
    w->SelectObject(home);
    w->FocusButton(homeButton);
    Popup(boxes[abShortPress]);
    EXPECT_FALSE(w->mnuActionHomePage->isVisible());

    // A second page, Main, is then designed, and its button is given an iPort-group class.
    DesignPageWithButton();
    button->SetButtonClass(TButtonClass(iPortClassGroup, 1));
    // Created only now, so it records only the warning raised by the Home page entry.
    platform::RecordingAnswerer answers;
    Popup(boxes[abShortPress]);
    ASSERT_TRUE(w->mnuActionHomePage->isVisible());
    ASSERT_TRUE(w->mnuActionHomePage->isEnabled());
    w->mnuActionHomePage->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), home);
    // Triggering sets the short press to the home page and shows exactly one warning, which names
    // the applet at the end of its text.
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Page selection action"));
    EXPECT_TRUE(answers.Boxes()[0].text.startsWith(QStringLiteral(
        "Warning: this action will select another page and may prevent the applet from executing \"")));
}

TEST_F(ActionBox, HomePageWithoutAHomePageChangesNothing) {
    DesignPageWithButton();
    TTouchPanelMacro* macro = Macro(QStringLiteral("Kept"));
    button->SetObjectReference(ort_Release, macro);
    // Clears the home-page flag on every page, so the document has no home page.
    for (int i = 0; i < Doc()->GetPageCount(); ++i)
        Doc()->GetPage(i)->SetHomePage(false);
    ASSERT_EQ(Doc()->GetHomePage(), nullptr);
    Popup(boxes[abRelease]);
    EXPECT_FALSE(w->mnuActionHomePage->isEnabled());
    // Triggering the disabled entry by hand must still leave the release macro in place.
    w->mnuActionHomePage->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_Release), macro);
}

TEST_F(ActionBox, HexCodeTextPastedOnTheShortPressBecomesOneIRCommand) {
    DesignPageWithButton();
    // Releasing the clipboard object leaves plain hex text as the only thing the Paste entry can
    // use.
    ReleaseClipboardObject();
    QGuiApplication::clipboard()->setText(QString::fromLatin1(NecHexCode));
    const int commands = Doc()->GetCommandCount();
    Popup(boxes[abShortPress]);
    ASSERT_TRUE(w->mnuActionPaste->isEnabled());
    // Not on the sound box, nor without a focused button.
    Popup(boxes[abButtonSound]);
    EXPECT_FALSE(w->mnuActionPaste->isEnabled());
    // Without a focused button the short-press box has no target, so Paste is disabled there too.
    w->FocusButton(nullptr);
    Popup(boxes[abShortPress]);
    EXPECT_FALSE(w->mnuActionPaste->isEnabled());
    w->FocusButton(button);
    Popup(boxes[abShortPress]);
    w->mnuActionPaste->trigger();
    // Exactly one IR stream is added, at the end of the command list, and the short press refers
    // to it.
    ASSERT_EQ(Doc()->GetCommandCount(), commands + 1);
    auto* wrapper = qobject_cast<TTouchPanelIRStream*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper, Doc()->GetCommand(commands));
    EXPECT_EQ(wrapper->GetName(), QStringLiteral("IR command"));
    EXPECT_EQ(wrapper->GetCategory(), QStringLiteral("(Hex code from clipboard)"));
}

TEST_F(ActionBox, ShowCommandOpensTheProgrammedActionsCommand) {
    w->SelectObject(Doc()->GetSettings());
    int shownAction = -1;
    // Stands in for running any dialog: it notes the action number the command form shows and
    // rejects the dialog. TearDown restores the old runner.
    platform::SetModalRunner([&](QDialog& Dialog) {
        if (auto* form = qobject_cast<TfrmActionCommand*>(&Dialog))
            shownAction = form->cmbActionNumber->currentIndex();
        return int(QDialog::Rejected);
    });
    Popup(boxes[abProgrammedAction]);
    ASSERT_TRUE(w->mnuActionShowCommand->isVisible());
    w->mnuActionShowCommand->trigger();
    // Index 4, the programmed action of the fixture's box.
    EXPECT_EQ(shownAction, 4);
}

// --- drops
// ---------------------------------------------------------------------------------------------------

TEST_F(ActionBox, RefusesPicturesPageItemsFontsAndNonSounds) {
    DesignPageWithButton();
    // A second button on the same page, to be dropped on the first one's box.
    TTouchPanelButton* other = page->AddNewButton();
    struct Row {
        const char* name;
        bool settingsPanel;
        TActionBoxKind kind;
        TZDMObject* object;
    };
    // The page is refused on the load sound as a non-sound, and as its own load action.
    const Row rows[] = {
        {"picture on short press", false, abShortPress, Doc()->AddNewImage()},
        {"button on short press", false, abShortPress, other},
        {"macro on button sound", false, abButtonSound, Macro(QStringLiteral("M"))},
        {"page on load sound", false, abLoadSound, page},
        {"the page itself on load action", false, abLoadAction, page},
        {"font on dim", true, abDimAction, Doc()->AddNewFont()},
        {"device on programmed action", true, abProgrammedAction, Doc()->AddNewDevice()},
        {"macro on standard sound", true, abStandardSound, Macro(QStringLiteral("N"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.settingsPanel)
            w->SelectObject(Doc()->GetSettings());
        else {
            w->SelectObject(page);
            w->FocusButton(button);
        }
        TActionBox* box = boxes[row.kind];
        EXPECT_FALSE(Drop(box, row.object));
        // Setting the object directly, without a drag, is refused as well, and the box still shows
        // nothing.
        w->SetActionBoxObject(box, row.object);
        EXPECT_EQ(w->GetActionBoxObject(box), nullptr);
    }
    // A macro that loads the page back is no load action of it.
    w->SelectObject(page);
    TTouchPanelMacro* back = Macro(QStringLiteral("Back"));
    // A macro holding a command for the designed page cannot become that page's load action.
    back->AddNewMacroCommand(page, -1, -1);
    EXPECT_FALSE(Drop(boxes[abLoadAction], back));
}

TEST_F(ActionBox, DropsFillEmptyBoxesAndASoundBecomesThePressAction) {
    DesignPageWithButton();
    TTouchPanelSound* sound = Sound(QStringLiteral("Ding"));
    TTouchPanelPage* music = AddPage(QStringLiteral("Music"));
    TIRStream library;
    library.SetHexCode(QString::fromLatin1(NecHexCode));
    library.SetName(QStringLiteral("Library power"));
    // A sound dropped on the short-press box becomes the press action and leaves the button sound
    // empty.
    ASSERT_TRUE(Drop(boxes[abShortPress], sound));
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), sound);
    EXPECT_EQ(button->GetObjectReference(ort_Sound), nullptr);
    // The library stream is not part of the document, yet the box ends up holding a document
    // wrapper with its name.
    ASSERT_TRUE(Drop(boxes[abLongPress], &library));
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(button->GetObjectReference(ort_LongPress));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->GetName(), QStringLiteral("Library power"));
    ASSERT_TRUE(Drop(boxes[abLoadAction], music));
    EXPECT_EQ(page->GetOnLoadAction(), music);
    // A second sound replaces the button sound: no macro in a sound's place.
    ASSERT_TRUE(Drop(boxes[abButtonSound], sound));
    TTouchPanelSound* other = Sound(QStringLiteral("Dong"));
    ASSERT_TRUE(Drop(boxes[abButtonSound], other));
    // Sound boxes never offer the drop menu: the second sound replaces the first, as there is no
    // macro to add a sound to.
    EXPECT_FALSE(w->PopupMenuActionDrop->isVisible());
    EXPECT_EQ(button->GetObjectReference(ort_Sound), other);
    // Settings boxes.
    w->SelectObject(Doc()->GetSettings());
    TTouchPanelMacro* macro = Macro(QStringLiteral("Dimmed"));
    ASSERT_TRUE(Drop(boxes[abDimAction], macro));
    EXPECT_EQ(Settings()->GetOnDimAction(), macro);
    ASSERT_TRUE(Drop(boxes[abStandardSound], other));
    EXPECT_EQ(Settings()->GetStandardButtonSound(), other);
}

TEST_F(ActionBox, DropOnAFilledPressBoxOffersANewMacroOrOverwrite) {
    DesignPageWithButton();
    TTouchPanelCommandWrapper* a = Wrapper(QStringLiteral("A"));
    TTouchPanelCommandWrapper* b = Wrapper(QStringLiteral("B"));
    // The box already holds A, so dropping B opens the drop menu rather than replacing A.
    button->SetObjectReference(ort_ShortPress, a);
    ASSERT_TRUE(Drop(boxes[abShortPress], b));
    ASSERT_TRUE(w->PopupMenuActionDrop->isVisible());
    EXPECT_EQ(w->mnuActionDropMacro->text(), QStringLiteral("Create new macro"));
    EXPECT_EQ(w->mnuActionDropOverwrite->text(), QStringLiteral("Overwrite"));
    // The menu is hidden and the entry triggered directly, as a click on it would do.
    w->PopupMenuActionDrop->hide();
    w->mnuActionDropMacro->trigger();
    auto* macro = qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(macro);
    // A new macro replaces the reference and holds the old command followed by the dropped one.
    EXPECT_EQ(MacroCommands(macro), (QList<TTouchPanelStoredObject*>{a, b}));
    // Once the choice is made the designer no longer holds the dragged object.
    EXPECT_EQ(w->DraggedObject(), nullptr);

    // On a box holding a macro the first item appends.
    TTouchPanelCommandWrapper* c = Wrapper(QStringLiteral("C"));
    ASSERT_TRUE(Drop(boxes[abShortPress], c));
    // The box now holds a macro, so the first entry appends to it instead of making another.
    EXPECT_EQ(w->mnuActionDropMacro->text(), QStringLiteral("Add to macro"));
    w->PopupMenuActionDrop->hide();
    w->mnuActionDropMacro->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), macro);
    EXPECT_EQ(MacroCommands(macro), (QList<TTouchPanelStoredObject*>{a, b, c}));

    // The macro is never added to itself.
    ASSERT_TRUE(Drop(boxes[abShortPress], macro));
    w->PopupMenuActionDrop->hide();
    w->mnuActionDropMacro->trigger();
    // Dropping the macro on the box holding it adds nothing: still A, B and C.
    EXPECT_EQ(macro->GetItemCount(), 3);

    // Overwrite replaces the reference.
    ASSERT_TRUE(Drop(boxes[abShortPress], a));
    w->PopupMenuActionDrop->hide();
    w->mnuActionDropOverwrite->trigger();
    // Overwrite puts the dropped object in the box and drops the macro reference.
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), a);
}

TEST_F(ActionBox, CommandListsBecomeAMacroOfTheCommandsTheDocumentTakes) {
    DesignPageWithButton();
    TIRStream first, second;
    first.SetHexCode(QString::fromLatin1(NecHexCode));
    first.SetName(QStringLiteral("First"));
    second.SetHexCode(QString::fromLatin1(NecHexCode));
    second.SetName(QStringLiteral("Second"));
    // Serial commands are refused by this document; the IR streams are taken.
    TRS232Command serialA, serialB;
    serialA.SetName(QStringLiteral("Serial A"));
    serialB.SetName(QStringLiteral("Serial B"));
    platform::RecordingAnswerer answers;
    struct Row {
        const char* name;
        QList<TZDMObject*> commands;
        // The names of the commands in the new macro, in the order of the list.
        QStringList macro; // empty: no macro, the box keeps what it held
        // The number of message boxes expected for the row.
        int boxes;
    };
    const Row rows[] = {
        {"IR streams and two refused serial commands",
         {&first, &serialA, &second, &serialB},
         {QStringLiteral("First"), QStringLiteral("Second")},
         1},
        {"only refused commands", {&serialA, &serialB}, {}, 1},
    };
    // Each row runs twice: once as a multi-object drag list and once as a single command-list
    // object, both of which should end the same way.
    for (const bool asList : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (asList ? " (drag list)" : " (command list)"));
            answers.Clear();
            // A fresh macro each pass, so a refused drop can be shown to leave the box alone and a
            // new macro can be told apart from it.
            TTouchPanelMacro* held = Macro(QStringLiteral("Held"));
            button->SetObjectReference(ort_ShortPress, held);
            const int macros = Doc()->GetMacroCount();
            if (asList) {
                TZDMDragList list(w->ListViewResources, false);
                for (TZDMObject* o : row.commands)
                    list.ZDMObjects()->Add(o);
                ASSERT_TRUE(w->ActionDragOver(boxes[abShortPress], &list));
                // A list of commands is never taken by the sound box.
                EXPECT_FALSE(w->ActionDragOver(boxes[abButtonSound], &list));
                w->ActionDragDrop(boxes[abShortPress], &list, QPoint(5, 5));
                ASSERT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
            } else {
                // The unique_ptr owns the reference list and frees it after the pass.
                std::unique_ptr<TCommandObjectList> list(TCommandObjectList::CreateReferenceList(nullptr));
                for (TZDMObject* o : row.commands)
                    list->AddCommandObject(qobject_cast<TCommandObject*>(o));
                ASSERT_TRUE(Drop(boxes[abShortPress], list.get()));
            }
            // The refused serial commands bring up one message box in each row.
            EXPECT_EQ(int(answers.Boxes().size()), row.boxes);
            // With no command taken, no macro is made and the box keeps its macro.
            if (row.macro.isEmpty()) {
                EXPECT_EQ(Doc()->GetMacroCount(), macros);
                EXPECT_EQ(button->GetObjectReference(ort_ShortPress), held);
                continue;
            }
            auto* macro = qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(ort_ShortPress));
            ASSERT_TRUE(macro);
            EXPECT_NE(macro, held);
            QStringList names;
            for (TTouchPanelStoredObject* o : MacroCommands(macro))
                names << o->GetName();
            EXPECT_EQ(names, row.macro);
        }
    }
}

TEST_F(ActionBox, AnObjectOfAnotherDocumentIsTakenAsTheDocumentsCopy) {
    DesignPageWithButton();
    // A second document whose sound is dragged into the window's document.
    TPNC_2_8 other;
    other.Clear();
    TTouchPanelSound* foreign = other.AddNewSound();
    foreign->SetName(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(Drop(boxes[abButtonSound], foreign));
    TTouchPanelStoredObject* sound = button->GetObjectReference(ort_Sound);
    ASSERT_TRUE(sound);
    // The box holds a different object with the same name, contained in the window's document.
    EXPECT_NE(sound, foreign);
    EXPECT_EQ(sound->GetName(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(sound->GetContainer(), static_cast<ITouchPanelObjectContainer*>(Doc()));
    other.SetNeedsSaving(false);
}

// --- button classes
// -----------------------------------------------------------------------------------------------

class ButtonClassMenuFixture : public PanelFixture {
protected:
    // Adds an entry for the class to the menu, which owns the entry as its Qt parent; the group
    // defaults to the Tavex group.
    TButtonClassMenuItem* Entry(QMenu* Menu, uint8_t ClassID, TButtonClassGroup Group = TavexClassGroup) {
        auto* item = new TButtonClassMenuItem(Menu);
        item->SetButtonClass(TButtonClass(Group, ClassID));
        Menu->addAction(item);
        return item;
    }
};
using ButtonClassMenu = ButtonClassMenuFixture;

TEST_F(ButtonClassMenu, MacroFlagCaptionsUseTheFlagsName) {
    TPNC_2_8 doc;
    doc.Clear();
    // Names flag 3; class 71 is the one whose caption the test expects from that name.
    doc.GetMacroFlags()->SetFlagName(3, QStringLiteral("TV on"));
    EXPECT_EQ(GetButtonClassCaption(TButtonClass(TavexClassGroup, 71), &doc),
              QStringLiteral("Show \"TV on\""));
    const TButtonClass unnamed(TavexClassGroup, 72);
    // A class whose flag has no name, and a class that is no flag class, both fall back to the
    // short name.
    EXPECT_EQ(GetButtonClassCaption(unnamed, &doc), unnamed.GetShortName());
    const TButtonClass source(TavexClassGroup, 5);
    EXPECT_EQ(GetButtonClassCaption(source, &doc), source.GetShortName());
    QMenu menu;
    QMenu* flags = menu.addMenu(QStringLiteral("Macro flags"));
    TButtonClassMenuItem* named = Entry(flags, 71);
    // Called on the top menu, the update reaches entries in its submenus too.
    UpdateButtonClassCaptions(&menu, &doc);
    EXPECT_EQ(named->text(), QStringLiteral("Show \"TV on\""));
    doc.SetNeedsSaving(false);
}

TEST_F(ButtonClassMenu, DefaultPathLeadsBoldToTheButtonsClass) {
    TTouchPanelButton button;
    QMenu menu;
    TButtonClassMenuItem* none = Entry(&menu, 0);
    QMenu* sources = menu.addMenu(QStringLiteral("Source selects"));
    Entry(sources, 5);
    TButtonClassMenuItem* six = Entry(sources, 6);
    QMenu* presets = menu.addMenu(QStringLiteral("Presets"));
    Entry(presets, 13);
    button.SetButtonClass(TButtonClass(TavexClassGroup, 6));
    // Marks the entry for the button's class as its submenu's default, marks that submenu's menu
    // action as the top menu's default, and reports a match; other submenus get no default.
    EXPECT_TRUE(MarkButtonClassDefault(&menu, &button));
    EXPECT_EQ(sources->defaultAction(), six);
    EXPECT_EQ(menu.defaultAction(), sources->menuAction());
    EXPECT_EQ(presets->defaultAction(), nullptr);
    // A button without class marks nothing, not even "no class".
    button.SetButtonClass(TButtonClass());
    // A button without a class finds no entry, clears the defaults it set earlier, and does not
    // mark the class-0 entry either.
    EXPECT_FALSE(MarkButtonClassDefault(&menu, &button));
    EXPECT_EQ(menu.defaultAction(), nullptr);
    EXPECT_EQ(sources->defaultAction(), nullptr);
    EXPECT_NE(menu.defaultAction(), none);
}

TEST_F(ButtonClassMenu, AppletsHideWhatTheyDeclareIrrelevant) {
    // Declared before the document, so the applets are destroyed after it and outlive the pages
    // that refer to them.
    std::vector<std::unique_ptr<TRelevanceApplet>> applets;
    TPNC_2_8 doc;
    doc.Clear();
    QMenu menu;
    TButtonClassMenuItem* entry = Entry(&menu, 5);
    // A next-class entry shown by hand, to check that hiding leaves it alone.
    auto* next = new TNextButtonClassMenuItem(&menu);
    menu.addAction(next);
    next->setVisible(true);
    // The answers of the page's applets, in page order.
    struct Row {
        const char* name;
        QList<TTriState> answers;
        bool visible;
    };
    // The same entry is tested against a new page each row; it is hidden only in the row where the
    // first applet calls the class irrelevant and the other has no opinion.
    const Row rows[] = {
        {"no applets", {}, true},
        {"relevant, then irrelevant", {tristate_set, tristate_clear}, true},
        {"irrelevant, then no opinion", {tristate_clear, tristate_none}, false},
        {"no opinion", {tristate_none}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* page = qobject_cast<TTouchPanelPage*>(doc.AddNewPage());
        for (TTriState answer : row.answers) {
            applets.push_back(std::make_unique<TRelevanceApplet>());
            applets.back()->Answer = answer;
            page->AddNewAppletContainer(applets.back().get());
        }
        // Sets the entry's visibility for this page's applets on every call, so a hide from an
        // earlier row does not carry over.
        HideIrrelevantButtonClasses(&menu, page);
        EXPECT_EQ(entry->isVisible(), row.visible);
        EXPECT_TRUE(next->isVisible());
    }
    doc.SetNeedsSaving(false);
}

TEST_F(ButtonClassMenu, NextItemWalksToTheFollowingVisibleClass) {
    QMenu menu;
    TButtonClassMenuItem* a = Entry(&menu, 5);
    menu.addSeparator();
    TButtonClassMenuItem* b = Entry(&menu, 6);
    b->setVisible(false);
    TButtonClassMenuItem* c = Entry(&menu, 7);
    QMenu outer;
    auto* next = new TNextButtonClassMenuItem(&outer);
    outer.addAction(next);
    // Until SetNext is called the next entry has no class to offer and stays hidden.
    EXPECT_FALSE(next->isVisible());
    // From A it skips the separator and the hidden B and takes C's class and text.
    next->SetNext(a);
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(next->mButtonClass, c->mButtonClass);
    EXPECT_EQ(next->text(), c->text());
    EXPECT_EQ(next->NextItem, c);
    // Clicking the next entry moves on from where it stood: nothing follows C.
    next->SetNext(next);
    EXPECT_FALSE(next->isVisible());
    next->SetNext(c);
    EXPECT_FALSE(next->isVisible());
    // SetButtonClass shows the short name.
    EXPECT_EQ(a->text(), TButtonClass(TavexClassGroup, 5).GetShortName());
}

// Runs on a local document while w is used only for the warning call.
TEST_F(ButtonProperties, AppletClassOnAButtonThatSelectsAPageWarnsOnce) {
    TPNC_2_8 doc;
    doc.Clear();
    auto* page = qobject_cast<TTouchPanelPage*>(doc.AddNewPage());
    auto* music = qobject_cast<TTouchPanelPage*>(doc.AddNewPage());
    music->SetName(QStringLiteral("Music"));
    TTouchPanelButton* button = page->AddNewButton();
    button->SetObjectReference(ort_ShortPress, music);
    TTouchPanelMacro* macro = doc.AddNewMacro();
    button->SetObjectReference(ort_Release, macro);
    platform::RecordingAnswerer answers;
    // A Tavex-group class raises no warning, even though the button selects a page.
    button->SetButtonClass(TButtonClass(TavexClassGroup, 5));
    w->WarnButtonClassSelection(button);
    EXPECT_TRUE(answers.Boxes().empty());
    // An iPort-group class warns once, naming the page, although the release action holds a macro
    // too.
    button->SetButtonClass(TButtonClass(iPortClassGroup, 2));
    w->WarnButtonClassSelection(button);
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Button class selection"));
    EXPECT_EQ(answers.Boxes()[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(answers.Boxes()[0].text,
              QStringLiteral(
                  "Warning: \"Music\" will select another page and may unload the applet before it is able "
                  "to execute this command.\r\n\r\nCopy the applet to the new page(s) to prevent it from "
                  "being unloaded."));
    doc.SetNeedsSaving(false);
}

TEST_F(ButtonProperties, ZoneControlsEditTheClassOfTheirFrame) {
    struct Row {
        const char* frame;
        TZDMObjectClass expected;
    };
    const Row rows[] = {
        {"PagePropertiesFrame", TTouchPanelPage::StaticClass()},
        {"ButtonFrame", TTouchPanelButton::StaticClass()},
        {"VolumeBoxPropertiesFrame", TTouchPanelVolumeCtrl::StaticClass()},
        {"PanelTouchPanelSettings", nullptr},
    };
    // The zone is two levels below the frame, so the class is found through its ancestors, and the
    // settings frame maps to no class.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        auto* frame = new QWidget(w);
        frame->setObjectName(QString::fromLatin1(row.frame));
        auto* group = new QWidget(frame);
        auto* zone = new QWidget(group);
        EXPECT_EQ(w->GetZoneTargetClass(zone), row.expected);
        // Deleting the frame also deletes its group and zone.
        delete frame;
    }
    // A null zone gives null.
    EXPECT_EQ(w->GetZoneTargetClass(nullptr), nullptr);
}

TEST_F(ButtonProperties, ClassMenuOpensRightAlignedUnderTheButton) {
    DesignPageWithButton();
    button->SetButtonClass(TButtonClass(TavexClassGroup, 6));
    // An entry for the button's own class, in the window's class menu.
    auto* six = new TButtonClassMenuItem(w->PopupMenuButtonClass);
    six->SetButtonClass(TButtonClass(TavexClassGroup, 6));
    w->PopupMenuButtonClass->addAction(six);
    auto* select = new QWidget(strip);
    select->setGeometry(150, 0, 30, 20);
    strip->show();
    w->ShowButtonClassMenu(select);
    // Waits up to five seconds for the menu to show, and fails otherwise.
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->PopupMenuButtonClass->isVisible(); }, 5000));
    EXPECT_EQ(w->PopupMenuButtonClass->defaultAction(), six);
    const QPoint corner = select->mapToGlobal(QPoint(select->width(), select->height()));
    // QRect::right() is left + width - 1, so adding one gives the menu's right edge, which must
    // equal the control's right edge; its top must equal the control's bottom.
    EXPECT_EQ(w->PopupMenuButtonClass->geometry().right() + 1, corner.x());
    EXPECT_EQ(w->PopupMenuButtonClass->geometry().top(), corner.y());
    w->PopupMenuButtonClass->hide();
}

