// The two touch-panel designers (offscreen, on their own documents): where
// each button class stands in their class menus, the applet submenus, the
// next-class entry after an assignment, the volume boxes' "Class" row, and
// a screenshot of each window with a button focused.
#include "designer/touchpanel/ButtonClassMenu.h"
#include "designer/touchpanel/PNCFrm.h"
#include "plugins/core/AppletClasses.h"
#include "plugins/core/DigiAmpApplets.h"
#include "tests/designer/touchpanel/PageDesignerFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <map>

using namespace zdm;

// Colour-keypad applets registered "b", "A", a hidden one, "c", and a
// hidden digital-amp GUI applet; each with button classes.

class TFormsAppletB : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F1A7C20-5B2E-4D81-9C64-0A1B2C3D4E01}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TFormsAppletB)
public:
    // The display name starts in lower case while "A forms" starts in upper case and is registered
    // after it, so the applet submenu test can show that sorting ignores case.
    static QString ClassDisplayName() { return QStringLiteral("b forms"); }
    static TButtonClasses ClassButtonClasses() { return GetButtonClassSequence(ClockClassGroup, 1, 2); }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

// The capital initial sorts this applet first in every applet list, although it is registered
// second.
class TFormsAppletA : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F1A7C20-5B2E-4D81-9C64-0A1B2C3D4E02}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TFormsAppletA)
public:
    static QString ClassDisplayName() { return QStringLiteral("A forms"); }
    // A class id 0 stands for a separator.
    static TButtonClasses ClassButtonClasses() {
        // The middle entry has class id 0 and becomes a separator in the applet's submenu, so that
        // submenu reads class 1, "-", class 2.
        return {TButtonClass(ClockClassGroup, 1), TButtonClass(ClockClassGroup, 0), TButtonClass(ClockClassGroup, 2)};
    }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

class TFormsAppletC : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F1A7C20-5B2E-4D81-9C64-0A1B2C3D4E03}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TFormsAppletC)
public:
    // Its single clock class, id 3, is the one the page-selecting button test picks from the "c
    // forms" submenu.
    static QString ClassDisplayName() { return QStringLiteral("c forms"); }
    static TButtonClasses ClassButtonClasses() { return GetButtonClassSequence(ClockClassGroup, 3, 3); }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

class TFormsAppletHidden : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F1A7C20-5B2E-4D81-9C64-0A1B2C3D4E04}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TFormsAppletHidden)
public:
    static QString ClassDisplayName() { return QStringLiteral("hidden forms"); }
    // Returning false keeps this applet out of the colour keypad's Applets submenu and its "Add
    // new applet" menu, while GetAppletClasses still lists it.
    static bool ClassShowInDesigner() { return false; }
    static TButtonClasses ClassButtonClasses() { return GetButtonClassSequence(ClockClassGroup, 1, 1); }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

// Derives from TVX620MVApplet rather than TPNCApplet and is hidden like the one above, yet the GUI
// designer shows it in its Applets submenu and the colour keypad designer leaves it out of
// GetAppletClasses altogether.
class TFormsGUIAppletHidden : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F1A7C20-5B2E-4D81-9C64-0A1B2C3D4E05}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TFormsGUIAppletHidden)
public:
    static QString ClassDisplayName() { return QStringLiteral("hidden gui forms"); }
    static bool ClassShowInDesigner() { return false; }
    static TButtonClasses ClassButtonClasses() { return GetButtonClassSequence(ZoneLinkClassGroup, 1, 1); }
    using TVX620MVApplet::TVX620MVApplet;
};

namespace {

// Every class entry of a menu tree with the path of submenu captions to it.
void CollectEntries(const QMenu* Menu, const QString& Path,
                    QList<std::pair<QString, TButtonClassMenuItem*>>& Entries) {
    // Depth-first walk over the menu: each class entry is recorded with the caption path of the
    // submenu holding it, and every submenu is then searched in turn.
    for (QAction* a : Menu->actions()) {
        if (auto* item = qobject_cast<TButtonClassMenuItem*>(a)) Entries.append({Path, item});
        // Top-level entries get an empty path; an entry two levels down gets captions joined by
        // '/', such as "Tavex/Source selects".
        if (a->menu()) CollectEntries(a->menu(), Path.isEmpty() ? a->text() : Path + u'/' + a->text(), Entries);
    }
}

// Looks only at the direct children of Menu and returns the first submenu whose caption matches
// exactly, or null when there is none.
QMenu* Submenu(const QMenu* Menu, const QString& Caption) {
    for (QAction* a : Menu->actions())
        if (a->menu() && a->text() == Caption) return a->menu();
    return nullptr;
}

QStringList Captions(const QMenu* Menu) {
    QStringList result;
    // Separators become "-" so that separator positions can be checked by comparing plain string
    // lists.
    for (QAction* a : Menu->actions()) result << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return result;
}

// Returns the first entry carrying Class in depth-first order, or null. The next-class entry is
// skipped because it is also a TButtonClassMenuItem and can carry the same class.
TButtonClassMenuItem* EntryOf(const QMenu* Menu, const TButtonClass& Class) {
    QList<std::pair<QString, TButtonClassMenuItem*>> entries;
    CollectEntries(Menu, {}, entries);
    for (const auto& [path, item] : entries)
        if (item->mButtonClass == Class && !qobject_cast<TNextButtonClassMenuItem*>(item)) return item;
    return nullptr;
}

TNextButtonClassMenuItem* NextEntry(const QMenu* Menu) {
    // Only the top level is searched; the result is null for a menu without a next-class entry, as
    // in the GUI designer.
    for (QAction* a : Menu->actions())
        if (auto* next = qobject_cast<TNextButtonClassMenuItem*>(a)) return next;
    return nullptr;
}

} // namespace

// Builds one designer window at a time inside a test host and keeps a pointer to the window and to
// its first page.
class ButtonClassMenuFormsFixture : public ImageToolsFixture {
protected:
    void SetUp() override {
        ImageToolsFixture::SetUp();
        // The static initialiser registers the five applet classes once per process, whatever the
        // number of tests; the order b, A, hidden, c is what lets the sorting test tell
        // registration order from sorted order.
        static const bool registered = [] {
            RegisterZDMObjectClass<TFormsAppletB>();
            RegisterZDMObjectClass<TFormsAppletA>();
            RegisterZDMObjectClass<TFormsAppletHidden>();
            RegisterZDMObjectClass<TFormsAppletC>();
            RegisterZDMObjectClass<TFormsGUIAppletHidden>();
            return true;
        }();
        (void)registered;
        // Each test runs with a setup-configuration hook that does nothing; TearDown puts back an
        // empty hook.
        zdm::SetSetupConfigurationHook([](TTouchPanel*) {});
    }
    void TearDown() override {
        // The needs-saving flag is cleared while the window still exists, before the host that
        // owns it goes away.
        if (w) w->TouchPanel()->SetNeedsSaving(false);
        // The window was created with the host as its Qt parent, so destroying the host deletes it
        // too and w would otherwise dangle.
        host.reset();
        w = nullptr;
        zdm::SetSetupConfigurationHook({});
        ImageToolsFixture::TearDown();
    }
    template <class Form> Form* Make() {
        // Calling Make again in the same test replaces the host, which destroys the previous
        // window and its touch panel.
        host = std::make_unique<TDesignerTestHost>();
        host->resize(1000, 900);
        auto* form = new Form(host.get());
        w = form;
        w->setGeometry(0, 0, 1000, 900);
        host->show();
        w->TouchPanel()->Clear();
        // The update timer is stopped and its handler run by hand so that the pending designer
        // update happens now, in a known order, instead of on a later timer tick.
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
        // Page 0 is expected to exist after Clear; the cast gives null if that object is not a
        // page.
        page = qobject_cast<TTouchPanelPage*>(w->TouchPanel()->GetPage(0));
        w->SelectObject(page);
        return form;
    }
    // A button on the page, focused as a click does.
    TTouchPanelButton* FocusNewButton(const QRect& Bounds) {
        // The handler has to run after SetBounds so that the new button has a designer control
        // before GetDesignerControl is asked for it.
        TTouchPanelButton* button = page->AddNewButton();
        button->SetBounds(Bounds);
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
        w->FocusDesignerControl(w->GetDesignerControl(button));
        return button;
    }
    // Checks that each class id of Group stands exactly once, in the place
    // Expected names ("" for nowhere), in both class menus.
    void CheckPartition(TButtonClassGroup Group, int Last, const std::function<QString(int)>& Expected) {
        // Both class menus are checked the same way.
        for (QMenu* menu : {w->PopupMenuButtonClass, w->mnuPopupButtonClass}) {
            SCOPED_TRACE(menu->objectName().toStdString());
            QList<std::pair<QString, TButtonClassMenuItem*>> entries;
            CollectEntries(menu, {}, entries);
            std::map<int, QStringList> places;
            // Entries of other groups, the next-class entry and anything under the Applets submenu
            // are left out, so only the group's own placement is counted.
            for (const auto& [path, item] : entries)
                if (item->mButtonClass.Group == Group && !qobject_cast<TNextButtonClassMenuItem*>(item) &&
                    !path.startsWith(QStringLiteral("Applets")))
                    places[item->mButtonClass.ClassID] << path;
            // For each id 1..Last the id must have exactly one path equal to Expected(id); a
            // second copy of the entry would give two paths and fail, and an empty expectation
            // means the id must not appear at all.
            for (int id = 1; id <= Last; ++id) {
                SCOPED_TRACE(id);
                const QString expected = Expected(id);
                if (expected.isEmpty())
                    EXPECT_EQ(places.count(id), 0u);
                else
                    EXPECT_EQ(places[id], QStringList{expected});
            }
            // The entry without class comes first, at the top.
            auto* first = qobject_cast<TButtonClassMenuItem*>(menu->actions().value(0));
            // An ASSERT here ends only this helper call, not the calling test.
            ASSERT_TRUE(first);
            EXPECT_EQ(first->mButtonClass, TButtonClass(TavexClassGroup, 0));
        }
    }

    std::unique_ptr<TDesignerTestHost> host;
    TfrmTouchPanel* w = nullptr;
    TTouchPanelPage* page = nullptr;
};

using ButtonClassMenuForms = ButtonClassMenuFormsFixture;

TEST_F(ButtonClassMenuForms, ColourKeypadPlacesEachTavexClassOnce) {
    Make<TfrmPNC>();
    // Tells whether id falls in any of the inclusive ranges.
    const auto in = [](int id, std::initializer_list<std::pair<int, int>> ranges) {
        for (auto [a, b] : ranges)
            if (id >= a && id <= b) return true;
        return false;
    };
    // Ids 24..27, 32..39, 48..49 and 51..59 fall in no range and so must appear nowhere in these
    // menus; id 50, for example, belongs only in the Source selects submenu.
    CheckPartition(TavexClassGroup, 99, [&](int id) -> QString {
        if (in(id, {{5, 12}, {40, 47}, {50, 50}})) return QStringLiteral("Tavex/Source selects");
        if (in(id, {{13, 18}, {60, 67}})) return QStringLiteral("Tavex/Presets");
        if (in(id, {{19, 21}})) return QStringLiteral("Tavex/Alarms");
        if (in(id, {{68, 99}})) return QStringLiteral("Tavex/Macro flags");
        if (in(id, {{1, 4}, {22, 23}, {28, 31}})) return QStringLiteral("Tavex");
        return {};
    });
    // The product's own classes stand before its first separator, in id order.
    QMenu* tavex = Submenu(w->PopupMenuButtonClass, QStringLiteral("Tavex"));
    ASSERT_TRUE(tavex);
    QStringList expected;
    // These ten ids are exactly the ones the partition above places directly in that submenu, in
    // ascending order.
    for (int id : {1, 2, 3, 4, 22, 23, 28, 29, 30, 31}) expected << TButtonClass(TavexClassGroup, uint8_t(id)).GetShortName();
    expected << QStringLiteral("-") << QStringLiteral("Source selects") << QStringLiteral("Presets")
             << QStringLiteral("Alarms") << QStringLiteral("Macro flags") << QStringLiteral("-");
    EXPECT_EQ(Captions(tavex), expected);
    // The generic groups, with their separators.
    QStringList numeric;
    // Ids whose short name is empty leave no entry behind, and a separator stands before id 17.
    for (int id = 1; id <= 18; ++id) {
        if (id == 17) numeric << QStringLiteral("-");
        const TButtonClass c(NumericClassGroup, uint8_t(id));
        if (!c.GetShortName().isEmpty()) numeric << c.GetShortName();
    }
    EXPECT_EQ(Captions(Submenu(w->PopupMenuButtonClass, QStringLiteral("Numeric"))), numeric);
    const QStringList cursor = Captions(Submenu(w->PopupMenuButtonClass, QStringLiteral("Cursor")));
    // The Cursor submenu has two separators, at positions 4 and 7.
    EXPECT_EQ(cursor.count(QStringLiteral("-")), 2);
    EXPECT_EQ(cursor.indexOf(QStringLiteral("-")), 4);
    EXPECT_EQ(cursor.lastIndexOf(QStringLiteral("-")), 7);
    const QStringList system = Captions(Submenu(w->PopupMenuButtonClass, QStringLiteral("System")));
    EXPECT_EQ(system.indexOf(QStringLiteral("-")), 4);
    // mid(1) skips the entry without a class; the next-class entry stands last, after a separator.
    EXPECT_EQ(Captions(w->PopupMenuButtonClass).mid(1),
              (QStringList{"Tavex", "-", "Applets", "-", "Transport", "Numeric", "Cursor", "System", "-",
                           NextEntry(w->PopupMenuButtonClass)->text()}));
    // Before any assignment the next-class entry exists but is hidden, and the second menu has one
    // as well.
    EXPECT_FALSE(NextEntry(w->PopupMenuButtonClass)->isVisible());
    EXPECT_TRUE(NextEntry(w->mnuPopupButtonClass));
    // The hint keeps its two line breaks.
    EXPECT_EQ(w->btnSelectButtonClass->toolTip().count(u'\n'), 2);
    EXPECT_EQ(w->txtButtonClass->toolTip(), w->btnSelectButtonClass->toolTip());
    EXPECT_TRUE(w->btnSelectButtonClass->toolTip().startsWith(
        QStringLiteral("Tavex button classes select built-in functions for the button which are often used\nin")));
}

TEST_F(ButtonClassMenuForms, GUIPlacesEachOfItsClassesOnceAndNothingMore) {
    Make<TfrmVX_620MV_GUI>();
    const auto in = [](int id, std::initializer_list<std::pair<int, int>> ranges) {
        for (auto [a, b] : ranges)
            if (id >= a && id <= b) return true;
        return false;
    };
    // Every id from 1 to 107 has a place here: ids outside the three submenus' ranges stand
    // directly in the group's own submenu.
    CheckPartition(VX620MVGUIClassGroup, 107, [&](int id) -> QString {
        if (in(id, {{18, 33}, {69, 71}})) return QStringLiteral("VX-620MV GUI/Source selects");
        if (in(id, {{46, 62}, {66, 66}, {76, 102}})) return QStringLiteral("VX-620MV GUI/Presets");
        if (in(id, {{34, 41}})) return QStringLiteral("VX-620MV GUI/Outputs");
        return QStringLiteral("VX-620MV GUI");
    });
    // Apart from the entry without a class, the GUI's top level holds just two submenus, with no
    // separators and no next-class entry.
    EXPECT_EQ(Captions(w->PopupMenuButtonClass).mid(1), (QStringList{"VX-620MV GUI", "Applets"}));
    EXPECT_EQ(NextEntry(w->PopupMenuButtonClass), nullptr);
    // Ids 1..17, 42..45, 63..65, 67..68, 72..75 and 103..107 make 35 direct entries, so the
    // separator and the three submenus begin at index 35.
    EXPECT_EQ(Captions(Submenu(w->PopupMenuButtonClass, QStringLiteral("VX-620MV GUI"))).mid(35),
              (QStringList{"-", "Source selects", "Presets", "Outputs", "-"}));
}

TEST_F(ButtonClassMenuForms, AppletSubmenusAreSortedAndHiddenClassesOnlyInTheGUI) {
    Make<TfrmPNC>();
    const QList<TZDMObjectClass> classes = w->GetAppletClasses();
    QStringList ours;
    // Keeping only names ending in " forms" leaves just the classes this file registers.
    for (TZDMObjectClass c : classes)
        if (c->GetClassName().endsWith(QStringLiteral(" forms"))) ours << c->GetClassName();
    // Registered b, A, hidden, c: sorted ignoring case, the hidden one included.
    EXPECT_EQ(ours, (QStringList{"A forms", "b forms", "c forms", "hidden forms"}));
    QMenu* applets = Submenu(w->PopupMenuButtonClass, QStringLiteral("Applets"));
    ASSERT_TRUE(applets);
    QStringList shown;
    for (const QString& caption : Captions(applets))
        if (caption.endsWith(QStringLiteral(" forms"))) shown << caption;
    EXPECT_EQ(shown, (QStringList{"A forms", "b forms", "c forms"}));
    QMenu* a = Submenu(applets, QStringLiteral("A forms"));
    ASSERT_TRUE(a);
    EXPECT_EQ(Captions(a), (QStringList{TButtonClass(ClockClassGroup, 1).GetShortName(), "-",
                                        TButtonClass(ClockClassGroup, 2).GetShortName()}));
    // The hidden GUI applet is missing even from the full class list of the colour keypad.
    EXPECT_FALSE(w->GetAppletClasses().contains(TFormsGUIAppletHidden::StaticClass()));
    // The "Add new applet" menu offers only the classes shown in designers.
    QStringList offered;
    for (QAction* entry : w->mnuAddNewApplet->actions())
        if (entry->text().endsWith(QStringLiteral(" forms"))) offered << entry->text();
    EXPECT_EQ(offered, (QStringList{"A forms", "b forms", "c forms"}));

    // From here on w and page belong to the GUI window; the colour keypad window has been
    // destroyed.
    Make<TfrmVX_620MV_GUI>();
    EXPECT_FALSE(w->GetAppletClasses().contains(TFormsAppletA::StaticClass()));
    QMenu* guiApplets = Submenu(w->PopupMenuButtonClass, QStringLiteral("Applets"));
    ASSERT_TRUE(guiApplets);
    EXPECT_TRUE(Captions(guiApplets).contains(QStringLiteral("hidden gui forms")));
    EXPECT_FALSE(Captions(guiApplets).contains(QStringLiteral("A forms")));
}

TEST_F(ButtonClassMenuForms, AssigningAClassOffersTheNextOneInBothMenus) {
    Make<TfrmPNC>();
    TTouchPanelButton* button = FocusNewButton(QRect(10, 10, 60, 40));
    // Ids 7, 8 and 9 lie within the first Source selects range and are named "Source 3" to "Source
    // 5", as the ASSERT below checks for the first.
    const TButtonClass source3(TavexClassGroup, 7), source4(TavexClassGroup, 8), source5(TavexClassGroup, 9);
    ASSERT_EQ(source3.GetShortName(), QStringLiteral("Source 3"));
    TButtonClassMenuItem* entry = EntryOf(w->PopupMenuButtonClass, source3);
    ASSERT_TRUE(entry);
    // Triggering an entry assigns its class to the focused button.
    entry->trigger();
    EXPECT_EQ(button->GetButtonClass(), source3);
    for (QMenu* menu : {w->PopupMenuButtonClass, w->mnuPopupButtonClass}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        TNextButtonClassMenuItem* next = NextEntry(menu);
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->isVisible());
        EXPECT_EQ(next->text(), QStringLiteral("Source 4"));
    }
    // The next entry assigns its class and moves on.
    NextEntry(w->mnuPopupButtonClass)->trigger();
    EXPECT_EQ(button->GetButtonClass(), source4);
    EXPECT_EQ(NextEntry(w->mnuPopupButtonClass)->text(), QStringLiteral("Source 5"));
    EXPECT_EQ(NextEntry(w->PopupMenuButtonClass)->text(), QStringLiteral("Source 5"));

    // A hidden entry is skipped.
    EntryOf(w->PopupMenuButtonClass, source4)->setVisible(false);
    entry->trigger();
    EXPECT_EQ(NextEntry(w->PopupMenuButtonClass)->mButtonClass, source5);
    // The last entry of a submenu hides it.
    EntryOf(w->PopupMenuButtonClass, TButtonClass(TavexClassGroup, 50))->trigger();
    EXPECT_EQ(button->GetButtonClass(), TButtonClass(TavexClassGroup, 50));
    EXPECT_FALSE(NextEntry(w->PopupMenuButtonClass)->isVisible());
    EXPECT_FALSE(NextEntry(w->mnuPopupButtonClass)->isVisible());

    // Without a focused button nothing happens.
    w->FocusDesignerControl(nullptr);
    EntryOf(w->PopupMenuButtonClass, source3)->trigger();
    EXPECT_EQ(button->GetButtonClass(), TButtonClass(TavexClassGroup, 50));
    EXPECT_FALSE(NextEntry(w->PopupMenuButtonClass)->isVisible());
}

TEST_F(ButtonClassMenuForms, AnAppletClassOnAButtonThatSelectsAPageWarns) {
    Make<TfrmPNC>();
    TTouchPanelButton* button = FocusNewButton(QRect(10, 10, 60, 40));
    auto* music = qobject_cast<TTouchPanelPage*>(w->TouchPanel()->AddNewPage());
    music->SetName(QStringLiteral("Music"));
    // The button's short press now selects a page, which is the condition for the warning below.
    button->SetObjectReference(ort_ShortPress, music);
    // While answers lives, the message boxes raised are recorded and can be read through Boxes().
    platform::RecordingAnswerer answers;
    // A class from the product's own group raises no box, even on a page-selecting button.
    EntryOf(w->PopupMenuButtonClass, TButtonClass(TavexClassGroup, 5))->trigger();
    EXPECT_TRUE(answers.Boxes().empty());
    TButtonClassMenuItem* clock = EntryOf(Submenu(Submenu(w->PopupMenuButtonClass, QStringLiteral("Applets")),
                                                  QStringLiteral("c forms")),
                                          TButtonClass(ClockClassGroup, 3));
    ASSERT_TRUE(clock);
    // An applet class is still assigned, and exactly one box with the caption below is raised.
    clock->trigger();
    EXPECT_EQ(button->GetButtonClass(), TButtonClass(ClockClassGroup, 3));
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Button class selection"));
}

TEST_F(ButtonClassMenuForms, OnlyTheGUIShowsTheVolumeBoxesClassAndScreenshots) {
    struct Row {
        const char* file;
        bool gui;
    };
    // The same steps run once for each window; only the GUI window shows the volume box's Class
    // row.
    for (const Row row : {Row{"touch-panel-pnc.png", false}, Row{"touch-panel-gui.png", true}}) {
        SCOPED_TRACE(row.file);
        if (row.gui)
            Make<TfrmVX_620MV_GUI>();
        else
            Make<TfrmPNC>();
        // isVisibleTo relative to the frame checks the row's own visibility, not whether the frame
        // itself is currently shown.
        EXPECT_EQ(w->cmbVolumeCtrlLevelClass->isVisibleTo(w->VolumeBoxPropertiesFrame), row.gui);
        TTouchPanelButton* button = FocusNewButton(QRect(20, 20, 80, 50));
        button->SetButtonClass(TButtonClass(row.gui ? VX620MVGUIClassGroup : TavexClassGroup, 7));
        TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
        volume->SetBounds(QRect(120, 20, 100, 30));
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
        // Adding a volume control after the button leaves the button focused, so the button frame
        // is the one shown.
        ASSERT_EQ(w->GetFocusedButton(), button);
        EXPECT_TRUE(w->ButtonFrame->isVisibleTo(w->PagePropertiesContent));
        // Pending events are processed before grab so that the screenshot shows the finished
        // layout.
        QCoreApplication::processEvents();
        const QImage shot = w->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // The image is written to the directory given by TAVEX_SHOT_DIR, and save returns false
        // when the file cannot be written.
        EXPECT_TRUE(shot.save(QDir(QStringLiteral(TAVEX_SHOT_DIR)).filePath(QString::fromLatin1(row.file))));
    }
}

#include "ButtonClassMenuFormsTests.moc"
