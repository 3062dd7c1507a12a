// The example configurations of a fresh install as a user meets them: each
// opens through the designer's File > Open into the designer of its kind
// (the amplifier display once its type is switched on, and before that the
// refusal says how), and on the touch panels no item covers another and
// every group stands where the README says. A process of its own: the real
// button keypad and the real designer windows, on the content this build
// tree made.
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/mainwindow/MainSettings.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/webapp/AmpWebAppDesigner.h"
#include "model/IRStream.h"
#include "model/ZDMUndo.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "tests/peers/SimUsbDevice.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString ExamplesDir = QStringLiteral(TAVEX_CONTENT_DIR "/Examples/");

QByteArray ReadBytes(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FreshInstallExamples : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("HOME", QFile::encodeName(mHome.path()));
        qputenv("XDG_DATA_DIRS", QByteArray(TAVEX_BUILD_SHARE));
        ClearSettings();
        zdm::RegisterButtonKeypadClasses();
        static const bool registered = [] {
            zdm::RegisterButtonKeypadDesigner();
            zdm::RegisterTouchPanelDesigners();
            zdm::RegisterPNDDesigner();
            zdm::RegisterAmpWebAppDesigner();
            return true;
        }();
        (void)registered;
    }
    void TearDown() override {
        mMain.reset();
        ClearSettings();
        qputenv("XDG_DATA_DIRS", mOldDataDirs);
        qputenv("HOME", mOldHome);
    }
    static void ClearSettings() {
        QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
        QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
    }
    // A main window after its first activation (a new one reads the settings again).
    zdm::TfrmMain* StartMain() {
        mMain.reset();
        mMain = std::make_unique<zdm::TfrmMain>();
        mMain->show();
        EXPECT_TRUE(testsupport::WaitFor([&] { return mMain->FirstActivationDone(); }, 10000));
        return mMain.get();
    }
    // File > Open on an example, the file dialog answered with its path.
    void Open(const QString& Example) {
        mDialogs.QueueAnswer(ExamplesDir + Example + QStringLiteral(".keycfg"));
        testsupport::FindControl<QAction>(mMain.get(), "ActionFileOpen")->trigger();
    }
    QStringList Boxes() const {
        QStringList texts;
        for (const platform::MessageBoxRequest& box : mAnswers.Boxes()) texts << box.text;
        return texts;
    }

    QByteArray mOldHome = qgetenv("HOME");
    QByteArray mOldDataDirs = qgetenv("XDG_DATA_DIRS");
    QTemporaryDir mHome;
    peers::SimUsbBus mBus; // no real USB device is looked for
    platform::RecordingAnswerer mAnswers;
    platform::RecordingFileDialogAnswerer mDialogs;
    std::unique_ptr<zdm::TfrmMain> mMain;
};

// ---- where items stand

// The items a user sees on a page: everything but the background, groups
// opened down to their items.
QList<TTouchPanelPageItem*> VisibleItems(const TTouchPanelPage* Page) {
    QList<TTouchPanelPageItem*> items;
    std::function<void(TTouchPanelPageItem*)> add = [&](TTouchPanelPageItem* Item) {
        if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(Item)) {
            for (int i = 0; i < group->GetItemCount(); ++i) add(group->GetItem(i));
        } else if (Item && Item != Page->GetBackground()) {
            items << Item;
        }
    };
    for (int i = 0; i < Page->GetItemCount(); ++i) add(Page->GetItem(i));
    return items;
}

TTouchPanelPageItemGroup* GroupNamed(const TTouchPanelPage* Page, const QString& Name) {
    for (int i = 0; i < Page->GetItemCount(); ++i)
        if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(Page->GetItem(i)); group && group->GetName() == Name)
            return group;
    return nullptr;
}

// The places the README names, on a display of Size.
enum class TWhere { TopLeft, Middle, BottomCentre };

bool StandsAt(const QRect& Bounds, QSize Size, TWhere Where) {
    const bool centred = std::abs(Bounds.center().x() - Size.width() / 2) <= 1;
    const bool middleRows = Bounds.center().y() > Size.height() / 3 && Bounds.center().y() < Size.height() * 2 / 3;
    switch (Where) {
    case TWhere::TopLeft: return Bounds.left() < Size.width() / 4 && Bounds.top() < Size.height() / 4;
    case TWhere::Middle: return centred && middleRows;
    case TWhere::BottomCentre:
        return centred && Bounds.top() > Size.height() * 2 / 3 && Bounds.bottom() < Size.height();
    }
    return false;
}

TEST_F(FreshInstallExamples, EveryExampleOpensThroughFileOpenInTheDesignerOfItsKind) {
    struct TCase {
        const char* File;
        TZDMObjectClass Class;
    };
    const TCase cases[] = {
        {"Colour keypad", TPNC_2_8::StaticClass()},
        {"Display keypad", TPND::StaticClass()},
        {"Web app", TAmpWebApp::StaticClass()},
        {"Button keypad", tPNB::StaticClass()},
    };
    StartMain();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        mAnswers.Clear();
        Open(QString::fromLatin1(c.File));
        EXPECT_EQ(Boxes(), QStringList());
        EXPECT_EQ(mMain->GetKeypadDeviceClass(), c.Class);
        ASSERT_NE(mMain->GetCurrentKeypad(), nullptr);
        EXPECT_EQ(mMain->GetCurrentKeypad()->GetName(), ExamplesDir + QString::fromLatin1(c.File) + ".keycfg");
        EXPECT_FALSE(mMain->GetCurrentKeypad()->NeedsSaving());
        if (auto* panel = qobject_cast<TTouchPanel*>(mMain->GetCurrentKeypad())) {
            EXPECT_GT(panel->GetPageCount(), 0);
        }
    }
}

// An example opened, saved under the user's own name (File > Save As),
// changed, and the change undone and once more: the document keeps the
// user's name and the title says so; redo and Save (Ctrl+S) write the
// user's file only, and the installed example stays byte for byte.
TEST_F(FreshInstallExamples, SaveAsOfAnExampleIsNoUndoStepAndSaveNeverWritesTheExample) {
    const auto change = [](TKeypadDevice* Doc) {
        if (auto* panel = qobject_cast<TTouchPanel*>(Doc))
            panel->AddNewMacro();
        else if (auto* keypad = qobject_cast<tPNB*>(Doc))
            keypad->GetKey(23)->GetMacro(Press_Short)->AddNewCommandObject(TIRStream::StaticClass());
    };
    zdm::TfrmMain* main = StartMain();
    const QDir mine(mHome.path());
    for (const char* example : {"Colour keypad", "Display keypad", "Web app", "Button keypad"}) {
        SCOPED_TRACE(example);
        const QString file = ExamplesDir + QString::fromLatin1(example) + QStringLiteral(".keycfg");
        const QByteArray exampleBytes = ReadBytes(file);
        ASSERT_FALSE(exampleBytes.isEmpty());
        mAnswers.Clear();
        Open(QString::fromLatin1(example));
        TKeypadDevice* doc = main->GetCurrentKeypad();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->GetName(), file);

        const QString named = mine.filePath(QStringLiteral("my-first ") + QString::fromLatin1(example) + ".keycfg");
        mDialogs.QueueAnswer(mine.filePath(QStringLiteral("my-first ") + QString::fromLatin1(example)));
        testsupport::FindControl<QAction>(main, "ActionFileSaveAs")->trigger();
        ASSERT_EQ(doc->GetName(), named);
        MaintainUndo();
        change(doc);
        MaintainUndo();
        ASSERT_TRUE(doc->NeedsSaving());
        for (int i = 0; i < 2; ++i) {
            main->ActionUndoExecute();
            MaintainUndo();
        }
        EXPECT_EQ(doc->GetName(), named);
        EXPECT_FALSE(doc->NeedsSaving()) << "back at what the user's file holds";
        main->UpdateCaption();
        EXPECT_TRUE(main->windowTitle().startsWith(QFileInfo(named).fileName())) << main->windowTitle().toStdString();
        for (int i = 0; i < 2; ++i) {
            main->ActionRedoExecute();
            MaintainUndo();
        }
        EXPECT_EQ(doc->GetName(), named);
        ASSERT_TRUE(doc->NeedsSaving());
        const QByteArray savedAs = ReadBytes(named);
        mDialogs.Clear();
        testsupport::FindControl<QAction>(main, "ActionSave")->trigger();
        EXPECT_TRUE(mDialogs.Requests().empty());
        EXPECT_FALSE(doc->NeedsSaving());
        EXPECT_NE(ReadBytes(named), savedAs) << "the change went into the user's file";
        EXPECT_EQ(ReadBytes(file), exampleBytes);
        EXPECT_EQ(Boxes(), QStringList());
    }
}

TEST_F(FreshInstallExamples, TheAmplifierDisplayOpensOnceItsTypeIsSwitchedOnAsTheRefusalSays) {
    // A fresh install: the type is off, and the refusal names the line that switches it on.
    StartMain();
    const TZDMObjectClass before = mMain->GetKeypadDeviceClass();
    Open(QStringLiteral("Amplifier display"));
    const QStringList boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Keypad type unsupported by this program version.")));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("EnableVX620MVGUI=true under [General] in ~/.config/Tavex/ZDM.conf")))
        << boxes[0].toStdString();
    EXPECT_EQ(mMain->GetKeypadDeviceClass(), before);

    // Doing what it says: the per-user setting, a new start.
    {
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
        key.WriteString(QStringLiteral("EnableVX620MVGUI"), QStringLiteral("true"));
        ASSERT_TRUE(key.Flush());
    }
    StartMain();
    mAnswers.Clear();
    Open(QStringLiteral("Amplifier display"));
    EXPECT_EQ(Boxes(), QStringList());
    EXPECT_EQ(mMain->GetKeypadDeviceClass(), TVX_620MV_GUI::StaticClass());
    ASSERT_NE(mMain->GetCurrentKeypad(), nullptr);
    EXPECT_EQ(mMain->GetCurrentKeypad()->GetName(), ExamplesDir + QStringLiteral("Amplifier display.keycfg"));
}

TEST_F(FreshInstallExamples, OnTheTouchPanelsNoItemCoversAnotherAndGroupsStandWhereTheReadmeSays) {
    {
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
        key.WriteBool(QStringLiteral("EnableVX620MVGUI"), true);
        ASSERT_TRUE(key.Flush());
    }
    struct TPlace {
        const char* Page;
        const char* Group; // nullptr: the button that opens the player page
        TWhere Where;
    };
    const TPlace places[] = {
        {"Home", "Power", TWhere::TopLeft},
        {"Home", nullptr, TWhere::Middle},
        {"Home", "Volume", TWhere::BottomCentre},
        {"Player", "Transport", TWhere::Middle},
        {"Player", "Page links", TWhere::BottomCentre},
    };
    StartMain();
    for (const char* example : {"Colour keypad", "Amplifier display"}) {
        SCOPED_TRACE(example);
        mAnswers.Clear();
        Open(QString::fromLatin1(example));
        EXPECT_EQ(Boxes(), QStringList());
        auto* panel = qobject_cast<TTouchPanel*>(mMain->GetCurrentKeypad());
        ASSERT_NE(panel, nullptr);
        const QSize display(panel->GetLogicalDisplayWidth(), panel->GetLogicalDisplayHeight());
        QHash<QString, TTouchPanelPage*> pages;
        for (int i = 0; i < panel->GetPageCount(); ++i)
            if (auto* page = qobject_cast<TTouchPanelPage*>(panel->GetPage(i))) pages.insert(page->GetName(), page);
        ASSERT_TRUE(pages.contains(QStringLiteral("Home")) && pages.contains(QStringLiteral("Player")));

        for (TTouchPanelPage* page : pages) {
            SCOPED_TRACE(page->GetName().toStdString());
            const QList<TTouchPanelPageItem*> items = VisibleItems(page);
            EXPECT_GE(items.size(), 3);
            for (int i = 0; i < items.size(); ++i) {
                const QRect a = items[i]->GetBounds();
                EXPECT_TRUE(QRect(QPoint(0, 0), display).contains(a)) << items[i]->GetName().toStdString();
                for (int j = i + 1; j < items.size(); ++j)
                    EXPECT_FALSE(a.intersects(items[j]->GetBounds()))
                        << items[i]->GetName().toStdString() << " and " << items[j]->GetName().toStdString();
            }
            // What the designer frames red.
            page->CreateOverlaps();
            EXPECT_TRUE(page->GetOverlaps().isEmpty());
            page->ReleaseOverlaps();
        }
        for (const TPlace& place : places) {
            SCOPED_TRACE(std::string(place.Page) + " / " + (place.Group ? place.Group : "button to Player"));
            TTouchPanelPage* page = pages.value(QString::fromLatin1(place.Page));
            QRect bounds;
            if (place.Group) {
                TTouchPanelPageItemGroup* group = GroupNamed(page, QString::fromLatin1(place.Group));
                ASSERT_NE(group, nullptr);
                bounds = group->GetBounds();
            } else {
                for (TTouchPanelPageItem* item : VisibleItems(page))
                    if (auto* b = qobject_cast<TTouchPanelButton*>(item);
                        b && b->GetObjectReference(ort_ShortPress) == pages.value(QStringLiteral("Player")))
                        bounds = b->GetBounds();
                ASSERT_FALSE(bounds.isNull());
            }
            EXPECT_TRUE(StandsAt(bounds, display, place.Where))
                << "at " << bounds.x() << "," << bounds.y() << " " << bounds.width() << " x " << bounds.height()
                << " on " << display.width() << " x " << display.height();
        }
    }
}

TEST_F(FreshInstallExamples, TheImageGalleryShowsItsPicturesWhateverDocumentIsOpen) {
    zdm::RegisterImageGalleryPane();
    {
        // The designer starts on the web app, as it does after a session with one.
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
        key.WriteInteger(QStringLiteral("KeypadDeviceType"), 5);
        ASSERT_TRUE(key.Flush());
    }
    StartMain();
    ASSERT_EQ(mMain->GetKeypadDeviceClass(), TAmpWebApp::StaticClass());
    auto* pane = dynamic_cast<zdm::TImageGalleryPane*>(mMain->Galleries());
    ASSERT_NE(pane, nullptr);
    mMain->PageControlLibraryBrowser->setCurrentIndex(1); // "Image Gallery"
    // A thumbnail that shows something: more than the one colour it was filled with.
    const auto blank = [](const QImage& Icon) {
        if (Icon.isNull()) return true;
        for (int y = 0; y < Icon.height(); ++y)
            for (int x = 0; x < Icon.width(); ++x)
                if (Icon.pixel(x, y) != Icon.pixel(0, 0)) return false;
        return true;
    };
    // Each example opens while "Project images" shows the pictures of the
    // document before it, which goes with its designer when the kind changes.
    QComboBox* galleries = pane->cmbImageGallerySelection;
    for (const char* example : {"", "Web app", "Colour keypad", "Display keypad", "Web app"}) {
        for (const int selection : {0, galleries->count() - 1}) { // Standard, Project images
            SCOPED_TRACE(std::string(example) + " / " + galleries->itemText(selection).toStdString());
            if (*example && selection == 0) Open(QString::fromLatin1(example));
            galleries->setCurrentIndex(selection);
            pane->cmbImageGallerySelectionClick();
            ASSERT_TRUE(testsupport::WaitFor([&] { return pane->ImageGalleryListFilled(); }));
            QStringList bare;
            const QList<QListWidgetItem*> items = pane->ctrlImageGallery->ObjectItems();
            // The new web app at the start has no pictures of its own.
            EXPECT_GT(items.size(), selection == 0 ? 10 : *example ? 0 : -1);
            for (QListWidgetItem* item : items)
                if (blank(item->data(Qt::UserRole + 3).value<QImage>())) bare << item->text();
            EXPECT_EQ(bare, QStringList());
            if (QByteArray(example) == "Web app")
                testsupport::SaveScreenshot(mMain.get(), selection == 0
                                                             ? QStringLiteral("FreshInstallWebAppGallery")
                                                             : QStringLiteral("FreshInstallWebAppProjectImages"));
        }
    }
    EXPECT_EQ(Boxes(), QStringList());
    mMain.reset();
    zdm::RegisterShellGalleries({});
}

} // namespace
