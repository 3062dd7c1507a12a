// The "Sounds" tab of the designer's main window and what both gallery tabs
// share (offscreen): the sound list's texts, order and standard sound, finding
// sounds, the standard-sound action, playing, dragging sounds between
// galleries, files dropped from the desktop or chosen in the file dialog, the
// New, Rename and Delete of galleries with their name checks and the trash,
// closing the galleries at the end, and a screenshot for review. HOME, the
// documents, XDG_DATA_HOME and the shared data folder lie in temporary folders.
#include "designer/mainwindow/ActionStates.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/galleries/ImageGallery.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/galleries/SoundGalleryPane.h"
#include "model/Utils.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelSound.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "tests/designer/EditKeysTable.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/panelkit/PanelFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <unistd.h>

using zdm::IShellGalleries;
using zdm::TImageGalleryPane;
using zdm::TSoundGalleryPane;

namespace {

// The document the docked designer shows. The registered window factory's lambda captures nothing,
// so the designer reaches the panel through this pointer, which SetUp sets and TearDown clears.
TTouchPanel* gDocument = nullptr;

// The docked designer: shows the test's panel document.
class TPanelDesigner : public QWidget, public IKeypadDesigner {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner)
public:
    explicit TPanelDesigner(QWidget* owner) : QWidget(owner) {}
    TKeypadDevice* GetKeypad() override { return gDocument; }
    TZDMObject* GetSelectedObject() override { return nullptr; }
    // Records the name of each object the designer is asked to select, in call order, so tests can
    // see what was selected.
    void SelectObject(TZDMObject* Object) override { selected << Object->GetName(); }
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    bool CanAddCommand(TCommandObject*) override { return false; }
    QStringList selected;
};

class EnvOverride {
public:
    // Sets an environment variable for the object's lifetime. The destructor restores the earlier
    // value if there was one, or removes the variable again. The name is kept as a pointer, so it
    // must outlive the object, as the string literals passed here do.
    EnvOverride(const char* Name, const QString& Value) : mName(Name), mOld(qgetenv(Name)), mWasSet(qEnvironmentVariableIsSet(Name)) {
        // encodeName turns the path into the file system's 8-bit encoding, since the environment
        // holds bytes; the old value and the set flag were read before this overwrite, because
        // qgetenv alone cannot tell an unset variable from an empty one.
        qputenv(Name, QFile::encodeName(Value));
    }
    ~EnvOverride() { mWasSet ? qputenv(mName, mOld) : qunsetenv(mName); }

private:
    const char* mName;
    QByteArray mOld;
    bool mWasSet;
};

// Returns the whole file, or an empty array when it cannot be opened, so a comparison against a
// missing file fails instead of stopping the test.
QByteArray ReadAll(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's contents. A failed open fails the test with the path in the message and
// returns before anything is written.
void WriteBytes(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
    f.write(Bytes);
}

// One sound for WriteSounds: its name, sample rate and length in frames, from which the list's
// duration follows (for example 9872 frames at 8000 Hz show as "1.2 s"); standard sets the
// gallery's standard flag.
struct TSoundSpec {
    const char* name;
    int rate;
    int frames;
    bool standard = false;
};

// Each test gets a fresh home, documents and shared folder, a panel document registered as the
// designer's window class, and a play hook that records instead of playing. Tests write their
// gallery files first and then call Start, which opens the main window and reads those files.
class GalleryPanes : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mBoxes.reset(); // the shell scope records the boxes
        // The default locale is saved and forced to US English, so that expected texts such as
        // "1,230.0 s" hold on any machine; TearDown puts the saved locale back.
        mOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The shell scope comes first, because the data folders below are paths under its home.
        scope = std::make_unique<zdmtest::ShellScope>();
        dataHome.emplace("XDG_DATA_HOME", scope->home.filePath(QStringLiteral(".local/share")));
        // XDG_DATA_DIRS points at the shared temporary folder, so nothing from the machine's own
        // shared data reaches the tests.
        dataDirs.emplace("XDG_DATA_DIRS", shared.path());
        QDir().mkpath(scope->home.filePath(QStringLiteral(".local/share")));
        // Both data folders are made up front, so tests can write gallery files into them before
        // Start.
        QDir().mkpath(GetCommonAppDataPath());
        mPanel = MakePanel();
        gDocument = mPanel.get();
        // Windows for the panel's class are built as TPanelDesigner. The lambda has no capture,
        // which is why the designer reads gDocument.
        zdm::RegisterDesignerWindowClass(TPNC_2_8::StaticClass(),
                                         [](QWidget* owner) -> QWidget* { return new TPanelDesigner(owner); });
        zdm::RegisterImageGalleryPane();
        // Sounds are recorded as (wave, wait) pairs in played instead of being played aloud; the
        // previous hook is kept for TearDown.
        mOldPlay = TTouchPanelSound::SetPlayHook(
            [this](const QByteArray& Wave, bool Wait) { played.append({Wave, Wait}); });
    }
    void TearDown() override {
        // The main window goes first, while the temporary folders and environment still exist,
        // because deleting it closes and saves the galleries, as the closing test shows.
        delete main;
        main = nullptr;
        TTouchPanelSound::SetPlayHook(mOldPlay);
        // Registrations are undone in reverse order of SetUp, and the environment is restored
        // before the scope's folders are removed.
        zdm::RegisterShellGalleries({});
        zdm::UnregisterDesignerWindowClass(TPNC_2_8::StaticClass());
        gDocument = nullptr;
        mPanel.reset();
        dataDirs.reset();
        dataHome.reset();
        scope.reset();
        QLocale::setDefault(mOldLocale);
        PanelFixture::TearDown();
    }

    // Opens the main window after the test has written its files. The galleries object must be the
    // image gallery pane, which hands out the sound pane; list is the sound pane's tree. A failed
    // check returns from Start with the test marked failed.
    void Start() {
        main = zdmtest::StartMain<>();
        images = dynamic_cast<TImageGalleryPane*>(main->Galleries());
        ASSERT_NE(images, nullptr);
        pane = images->Sounds();
        ASSERT_NE(pane, nullptr);
        list = pane->ctrlSoundGallery;
    }

    // Paths are joined by plain concatenation, so the folder paths are taken to end in a
    // separator.
    QString MyFile(const QString& Name) const { return GetMyDocumentsPath() + Name; }
    QString CommonFile(const QString& Name) const { return GetCommonAppDataPath() + Name; }
    // Where a file sent to the trash lands under the home's data folder, following the freedesktop
    // trash layout.
    QString Trash(const QString& Name) const {
        return scope->home.filePath(QStringLiteral(".local/share/Trash/files/")) + Name;
    }

    // A sound gallery file written by the gallery itself.
    static void WriteSounds(const QString& Path, const QList<TSoundSpec>& Sounds) {
        // The file is written through TGallery itself, so its format is whatever the pane reads.
        // Each writer here keeps the same order: CheckLoaded before any add, then Save, then
        // Close.
        TGallery gallery(Path);
        gallery.CheckLoaded();
        for (const TSoundSpec& s : Sounds) {
            TTouchPanelSound* sound = gallery.AddNewSound(nullptr);
            // The wave's rate and frame count drive the duration and rate columns that Rows reads
            // back.
            sound->SetWave(MakeWave(s.rate, s.frames));
            sound->SetName(QString::fromLatin1(s.name));
            sound->SetStandard(s.standard);
        }
        gallery.Save();
        gallery.Close();
    }
    // Writes Count pictures named "Picture 1" upward. Each has a different red level, so no two
    // are alike; a Count of 0 writes an empty gallery.
    static void WritePictures(const QString& Path, int Count) {
        TGallery gallery(Path);
        gallery.CheckLoaded();
        for (int i = 1; i <= Count; ++i) {
            TTouchPanelImage* picture = gallery.AddNewImage(nullptr, false);
            picture->SetGraphic(SolidImage(20, 10, qRgb(10 * i, 20, 30)));
            picture->SetName(QStringLiteral("Picture %1").arg(i));
        }
        gallery.Save();
        gallery.Close();
    }
    // A 12 by 8 solid image encoded as PNG in memory, for files that must read as real pictures.
    static QByteArray Png() {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SolidImage(12, 8, qRgb(1, 2, 3)).save(&buffer, "PNG");
        return bytes;
    }
    // A wave whose format chunk gives 0 samples per second.
    static QByteArray ZeroRateWave() {
        // In a standard WAVE file the format chunk's id and size take 8 bytes, and the format code
        // and channel count take 2 bytes each, so the 4-byte sample rate starts 12 bytes after
        // "fmt ". All four bytes are zeroed and the rest of the wave stays well formed.
        QByteArray wave = MakeWave(8000, 200);
        const qsizetype fmt = wave.indexOf("fmt ");
        for (int i = 0; i < 4; ++i) wave[fmt + 12 + i] = 0;
        return wave;
    }

    // The index is set and then the pane's handler is called directly, so the list shows that
    // gallery's sounds before the next line runs.
    void SelectSounds(int Index) {
        pane->cmbSoundGallerySelection->setCurrentIndex(Index);
        pane->cmbSoundGallerySelectionClick();
    }
    void SelectImages(int Index) {
        images->cmbImageGallerySelection->setCurrentIndex(Index);
        images->cmbImageGallerySelectionClick();
    }
    // The list as "name | duration | rate" rows, in the order shown.
    QStringList Rows() const {
        QStringList rows;
        // Rows follow the tree's display order, which is sorted by name, not the gallery's own
        // order.
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
        }
        return rows;
    }
    static QStringList Entries(const QComboBox* Combo) {
        QStringList entries;
        for (int i = 0; i < Combo->count(); ++i) entries << Combo->itemText(i);
        return entries;
    }
    static QStringList SoundNames(TGallery* Gallery) {
        QStringList names;
        for (int i = 0; i < Gallery->SoundCount(); ++i) names << Gallery->Sounds(i)->GetName();
        return names;
    }
    static QStringList PictureNames(TGallery* Gallery) {
        QStringList names;
        for (int i = 0; i < Gallery->ImageCount(); ++i) names << Gallery->Images(i)->GetName();
        return names;
    }
    // Asks the pane's custom draw how it styles the sound's row. The option starts bold, so a
    // false result shows that the draw turned bold off. An item missing from the list counts as
    // not bold.
    bool IsBold(const TZDMObject* Sound) const {
        QTreeWidgetItem* item = pane->FindSoundListItem(Sound);
        if (!item) return false;
        QStyleOptionViewItem option;
        option.font.setBold(true);
        pane->ctrlSoundGalleryCustomDrawItem(option, list->indexFromItem(item));
        return option.font.bold();
    }
    // Activation and focus arrive through the window system, not at once, so this waits up to five
    // seconds for the widget to hold focus and fails the test otherwise.
    void Focus(QWidget* Widget) {
        Widget->activateWindow();
        Widget->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == Widget; }, 5000));
    }
    void SelectSound(const TZDMObject* Sound) {
        QTreeWidgetItem* item = pane->FindSoundListItem(Sound);
        ASSERT_NE(item, nullptr);
        list->setCurrentItem(item);
    }
    // A desktop drop of Files onto View's viewport.
    static void DropFiles(QAbstractItemView* View, const QStringList& Files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : Files) urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        // The enter event goes first and must be accepted, since a real drag reaches a drop only
        // after an accepted enter. Both events are sent straight to the viewport at (4, 4).
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(View->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(View->viewport(), &drop);
    }
    QStringList BoxTexts() const {
        QStringList texts;
        // Gives "caption: text" for each recorded box, for failure messages.
        for (const auto& box : scope->answers.Boxes()) texts << box.caption + ": " + box.text;
        return texts;
    }
    // Returns a path under home/in with its parent folders made. The file itself is not created,
    // so callers either write a file there or make a folder of that name.
    QString Folder(const QString& Name) {
        const QString path = scope->home.filePath(QStringLiteral("in/") + Name);
        QDir().mkpath(QFileInfo(path).path());
        return path;
    }

    // The shared data folder named by XDG_DATA_DIRS. It is declared first, so it is destroyed
    // after every other member.
    QTemporaryDir shared;
    std::unique_ptr<zdmtest::ShellScope> scope;
    // These are optional so TearDown can restore the variables at a chosen point, before the
    // scope's folders go.
    std::optional<EnvOverride> dataHome;
    std::optional<EnvOverride> dataDirs;
    std::unique_ptr<TPNC_2_8> mPanel;
    zdmtest::TRecordingMain* main = nullptr;
    TImageGalleryPane* images = nullptr;
    TSoundGalleryPane* pane = nullptr;
    zdm::TSoundGalleryList* list = nullptr;
    // One entry per call to the play hook: the wave bytes and whether the caller asked to wait.
    QList<QPair<QByteArray, bool>> played;
    TTouchPanelSound::TPlayHook mOldPlay;
    QLocale mOldLocale;
};

// ---------------------------------------------------------------------------
// SoundGallery

TEST(SoundGalleryTexts, DurationHasThreeSignificantDigitsOneDecimalAndTheLocalesSeparatorsShortOnesInMilliseconds) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        int ms;
        const QLocale& locale;
        const char* text;
    };
    // Worked cases. 1249 ms is 1.249 s; three significant digits give 1.25, and one decimal gives
    // "1.3 s". 99950 ms rounds to 100 and shows as "100.0 s". 1234567 ms is 1234.567 s; three
    // digits give 1230, shown with the locale's group and decimal separators.
    const Case cases[] = {
        {1234, us, "1.2 s"},   {12345, us, "12.3 s"},    {1234567, us, "1,230.0 s"}, {1000, us, "1.0 s"},
        {1250, us, "1.3 s"},   {1249, us, "1.3 s"},      {1240, us, "1.2 s"},        {99950, us, "100.0 s"},
        {1234, de, "1,2 s"},   {1234567, de, "1.230,0 s"},
        // Below a second: whole milliseconds.
        {999, us, "999 ms"},   {30, us, "30 ms"},        {1, us, "1 ms"},            {0, us, "0 ms"},
        {540, de, "540 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(zdm::SoundDurationText(c.ms, c.locale), QString::fromUtf8(c.text));
    }
    // Rate text is whole kilohertz cut down, not rounded: 44100 shows 44 and 999 shows 0.
    EXPECT_EQ(zdm::SoundSampleRateText(44100), QStringLiteral("44 kHz"));
    EXPECT_EQ(zdm::SoundSampleRateText(8000), QStringLiteral("8 kHz"));
    EXPECT_EQ(zdm::SoundSampleRateText(999), QStringLiteral("0 kHz"));
}

TEST_F(GalleryPanes, SoundGalleryListsBothFoldersAndShowsTheSelectedGallerysSoundsSorted) {
    // Shared lies in the shared data folder and is made read-only below; Beeps lies in the
    // documents.
    WriteSounds(CommonFile("Shared.sounds"), {{"Chime", 8000, 8000}});
    // 9872 frames at 8000 Hz are 1234 ms ("1.2 s"), 22050 frames at 44100 Hz are 500 ms, and 80
    // frames at 8000 Hz are 10 ms.
    WriteSounds(MyFile("Beeps.sounds"), {{"bell", 8000, 9872}, {"Alarm", 44100, 22050}, {"click", 8000, 80}});
    QFile::setPermissions(CommonFile("Shared.sounds"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The stored index 7 lies past both entries, so the pane shows the last one.
    scope->WriteUser("SelectedSoundGallery", 7);
    Start();
    // The shared folder's gallery is listed before the one in the documents.
    EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), (QStringList{"Shared", "Beeps"}));
    EXPECT_EQ(pane->cmbSoundGallerySelection->currentIndex(), 1) << "the stored index, clamped";
    EXPECT_EQ(Rows(), (QStringList{"Alarm | 500 ms | 44 kHz", "bell | 1.2 s | 8 kHz", "click | 10 ms | 8 kHz"}));
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Sample rate"));
    EXPECT_EQ(list->header()->sectionSize(0), 145);
    EXPECT_TRUE(pane->btnRenameSoundGallery->isEnabled());
    EXPECT_TRUE(pane->btnDeleteSoundGallery->isEnabled());

    // Renamed in place: the name as stored, in its place in the order.
    TTouchPanelSound* alarm = pane->GetCurrentSoundGallery()->Sounds(1);
    // The stored name is trimmed to "zoom", and its row moves to the end of the sorted list.
    pane->ctrlSoundGalleryEdited(pane->FindSoundListItem(alarm), QStringLiteral("  zoom "));
    EXPECT_EQ(alarm->GetName(), QStringLiteral("zoom"));
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("zoom"));

    // The read-only gallery: no Rename, no Delete; a rename in place (F2) is
    // refused with the reason before an editor opens.
    SelectSounds(0);
    EXPECT_EQ(Rows(), (QStringList{"Chime | 1.0 s | 8 kHz"}));
    EXPECT_FALSE(pane->btnRenameSoundGallery->isEnabled());
    EXPECT_FALSE(pane->btnDeleteSoundGallery->isEnabled());
    scope->answers.Clear();
    // The Sounds tab is made current and the list focused, so that the F2 press reaches the list.
    main->PageControlLibraryBrowser->setCurrentWidget(main->SoundsPage());
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_F2);
    // Pending events are run so that an editor, had one opened, would exist by the check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->viewport()->findChild<QLineEdit*>(), nullptr) << "no editor opens";
    ASSERT_EQ(scope->answers.Boxes().size(), 1u);
    EXPECT_EQ(scope->answers.Boxes()[0].text, QStringLiteral("This gallery is read-only."));
    EXPECT_EQ(scope->answers.Boxes()[0].caption, QStringLiteral("Rename"));
    EXPECT_EQ(pane->GetCurrentSoundGallery()->Sounds(0)->GetName(), QStringLiteral("Chime"));
    // The refusal leaves the gallery unchanged and not marked for saving.
    EXPECT_FALSE(pane->GetCurrentSoundGallery()->NeedsSaving());

    // Deleting the main window stores the selected gallery index, which is now 0.
    delete main;
    main = nullptr;
    EXPECT_EQ(scope->ReadUser("SelectedSoundGallery").toInt(), 0);
}

TEST_F(GalleryPanes, SoundGalleryFindsSoundsByGuidAndByTheStandardFlag) {
    WriteSounds(MyFile("A.sounds"), {{"a1", 8000, 100}, {"a2", 8000, 100}});
    WriteSounds(MyFile("B.sounds"), {{"b1", 8000, 100}, {"b2", 8000, 100, true}});
    Start();
    TGallery* a = pane->GetSoundGallery(0);
    TGallery* b = pane->GetSoundGallery(1);
    // GetSound searches every gallery, not only the selected one.
    EXPECT_EQ(main->GetSound(b->Sounds(0)->GetGUID()), b->Sounds(0));
    EXPECT_EQ(main->GetSound(a->Sounds(1)->GetGUID()), a->Sounds(1));
    EXPECT_EQ(main->GetSound(QUuid::createUuid()), nullptr);
    // NoGUID gives the standard sound, b2, which is flagged in its file.
    EXPECT_EQ(main->GetSound(NoGUID), b->Sounds(1));

    // No stored standard sound: the flagged one, its GUID remembered but not stored.
    ASSERT_TRUE(main->StandardSoundGUID().isNull());
    EXPECT_EQ(main->GetStandardSound(), b->Sounds(1));
    EXPECT_EQ(main->StandardSoundGUID(), b->Sounds(1)->GetGUID());
    // The GUID is held by the main window only; no user setting is written.
    EXPECT_FALSE(scope->UserValueExists("StandardSound"));
    // The default object for the sound class is the standard sound; images have no default object.
    EXPECT_EQ(main->GetDefaultObject(TTouchPanelSound::StaticClass()), b->Sounds(1));
    EXPECT_EQ(main->GetDefaultObject(TTouchPanelImage::StaticClass()), nullptr);

    // A flag set later does not move the remembered standard sound.
    a->Sounds(0)->SetStandard(true);
    // The remembered GUID wins over the flags: a1 now carries the flag as well, but b2 is still
    // returned.
    EXPECT_EQ(main->GetStandardSound(), b->Sounds(1));
}

TEST_F(GalleryPanes, SoundGalleryStandardSoundActionMovesTheFlagStoresTheGuidAndBoldsTheItem) {
    WriteSounds(MyFile("A.sounds"), {{"old", 8000, 100, true}});
    WriteSounds(MyFile("B.sounds"), {{"new", 8000, 100}, {"other", 8000, 100}});
    Start();
    // old is A's flagged sound; chosen is the first sound of B, selected next.
    TTouchPanelSound* old = pane->GetSoundGallery(0)->Sounds(0);
    SelectSounds(1);
    TTouchPanelSound* chosen = pane->GetCurrentSoundGallery()->Sounds(0);
    SelectSound(chosen);
    Focus(list);
    // Action states are refreshed by ActionListUpdate, so it runs before the action's visibility
    // and check state are read.
    main->ActionListUpdate();
    EXPECT_TRUE(pane->ActionStandardSound->isVisible());
    EXPECT_FALSE(pane->ActionStandardSound->isChecked());
    EXPECT_FALSE(IsBold(chosen));

    // Triggering clears the flag in A and sets it on chosen. It also stores chosen's GUID, in
    // braces, under StandardSound and marks both galleries for saving.
    pane->ActionStandardSound->trigger();
    EXPECT_EQ(list->currentItem(), pane->FindSoundListItem(chosen)) << "the list keeps its items";
    EXPECT_FALSE(old->GetStandard());
    EXPECT_TRUE(chosen->GetStandard());
    EXPECT_EQ(main->StandardSoundGUID(), chosen->GetGUID());
    EXPECT_EQ(scope->ReadUser("StandardSound").toString(), GUIDToString(chosen->GetGUID()));
    EXPECT_TRUE(scope->ReadUser("StandardSound").toString().startsWith('{'));
    EXPECT_TRUE(IsBold(chosen));
    EXPECT_FALSE(IsBold(pane->GetCurrentSoundGallery()->Sounds(1)));
    EXPECT_TRUE(pane->GetSoundGallery(0)->NeedsSaving());
    EXPECT_TRUE(pane->GetSoundGallery(1)->NeedsSaving());
    // The check mark shows only after another refresh.
    main->ActionListUpdate();
    EXPECT_TRUE(pane->ActionStandardSound->isChecked());
}

// The Delete of a sound that the gallery's own objects use names them
// before the user answers, as configurations do; an unused sound keeps the
// plain question.
TEST_F(GalleryPanes, SoundGalleryDeleteOfAUsedSoundNamesItsUsersFirst) {
    {
        TGallery gallery(MyFile("Used.sounds"));
        gallery.CheckLoaded();
        TTouchPanelSound* chime = gallery.AddNewSound(nullptr);
        chime->SetWave(MakeWave(8000, 100));
        chime->SetName(QStringLiteral("Chime"));
        TTouchPanelSound* bell = gallery.AddNewSound(nullptr);
        bell->SetWave(MakeWave(8000, 200));
        bell->SetName(QStringLiteral("Bell"));
        // A button in the same gallery refers to Chime as its sound, which makes Chime a used
        // sound.
        TTouchPanelButton* button = gallery.AddNewButton(nullptr);
        button->SetName(QStringLiteral("Rings the chime"));
        button->SetObjectReference(ort_Sound, chime);
        gallery.Save();
        gallery.Close();
    }
    Start();
    SelectSounds(0);
    TGallery* gallery = pane->GetCurrentSoundGallery();
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(SoundNames(gallery), QStringList({"Chime", "Bell"}));
    struct Case {
        const char* name;
        unsigned answer;
        QString question;
        QStringList left;
    };
    // "%1" is filled in with the sound's name.
    const QString plain = QStringLiteral("Are you sure you want to delete \"%1\"?");
    // Chime is used, so its box lists each user in quotes before the plain question, and answering
    // No keeps it. Bell is used by nothing, so it gets the plain question, and Yes removes it.
    const Case cases[] = {
        {"Chime", platform::MB_NO,
         QStringLiteral("This item is used. Usage:\r\n\r\n\"Rings the chime\"\r\n\r\n") + plain.arg("Chime"),
         {"Chime", "Bell"}},
        {"Bell", platform::MB_YES, plain.arg("Bell"), {"Chime"}}, // the control: used by nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTouchPanelSound* sound = nullptr;
        // The sound is looked up by name in the gallery's own order.
        for (int i = 0; i < gallery->SoundCount(); ++i)
            if (gallery->Sounds(i)->GetName() == QLatin1String(c.name)) sound = gallery->Sounds(i);
        ASSERT_NE(sound, nullptr);
        SelectSound(sound);
        Focus(list);
        scope->answers.Clear();
        scope->answers.QueueAnswer(c.answer);
        // Delete goes through the main window's Edit command, which acts on the selection of the
        // focused list.
        main->ActionEditDeleteExecute();
        ASSERT_EQ(scope->answers.Boxes().size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(scope->answers.Boxes()[0].text.toStdString(), c.question.toStdString());
        EXPECT_EQ(scope->answers.Boxes()[0].caption, QStringLiteral("Delete"));
        EXPECT_EQ(scope->answers.Boxes()[0].icon, platform::MsgIcon::Question);
        EXPECT_EQ(SoundNames(gallery), c.left);
    }
}

TEST_F(GalleryPanes, SoundGalleryPlayAndDoubleClickPlayTheSelectedSoundWithoutWaiting) {
    // The second sound has 300 frames against the first's 100, so the check on played can tell its
    // wave apart.
    WriteSounds(MyFile("A.sounds"), {{"one", 8000, 100}, {"two", 8000, 300}});
    Start();
    TTouchPanelSound* two = pane->GetCurrentSoundGallery()->Sounds(1);
    SelectSound(two);
    Focus(list);
    // The action and a double-click on the row each play the selected sound once, each passing
    // false for waiting.
    pane->ActionPlaySound->trigger();
    EXPECT_EQ(pane->ActionPlaySound->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(pane->FindSoundListItem(two)).center());
    ASSERT_EQ(played.size(), 2);
    for (const auto& p : played) {
        EXPECT_EQ(p.first, two->GetWave());
        EXPECT_FALSE(p.second);
    }

    // The real player on a machine with no sound server (PULSE_SERVER names a
    // socket nobody listens on): each Play says so in a box, the pane goes on.
    TTouchPanelSound::SetPlayHook({});
    // PULSE_SERVER tells PulseAudio clients which server to use; a socket path that nothing
    // listens on keeps any sound server out of reach.
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + scope->home.filePath(QStringLiteral("none"))));
    scope->answers.Clear();
    pane->ActionPlaySound->trigger();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(pane->FindSoundListItem(two)).center());
    // The test waits for both boxes instead of expecting them as soon as the calls return.
    EXPECT_TRUE(testsupport::WaitFor([&] { return scope->answers.Boxes().size() >= 2; }));
    // The variable is unset before the assertions, so a failing ASSERT cannot leave it set for
    // later tests.
    qunsetenv("PULSE_SERVER");
    ASSERT_EQ(scope->answers.Boxes().size(), 2u) << BoxTexts().join('\n').toStdString();
    for (const platform::MessageBoxRequest& box : scope->answers.Boxes())
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Sounds cannot be played on this computer")))
            << box.text.toStdString();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(played.size(), 2);
}

TEST_F(GalleryPanes, SoundGalleryTakesSoundsDraggedFromAnotherWritableGalleryOnly) {
    WriteSounds(MyFile("A.sounds"), {{"drum", 8000, 100}});
    WriteSounds(MyFile("B.sounds"), {{"horn", 8000, 100}});
    WriteSounds(MyFile("C.sounds"), {});
    // The file is readable by its owner only, so the pane treats C as read-only.
    QFile::setPermissions(MyFile("C.sounds"), QFile::ReadOwner);
    Start();
    TTouchPanelSound* drum = pane->GetSoundGallery(0)->Sounds(0);
    SelectSound(drum);
    // The drag is started from the pane's handler while drum is selected, and this test owns it.
    std::unique_ptr<TZDMDragObject> drag(pane->ctrlSoundGalleryStartDrag());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->ZDMObject(), drum);
    EXPECT_EQ(drag->ItemOffset(), QPoint(0, 0));
    EXPECT_EQ(drag->DraggedItem(), nullptr);
    // A drop into the gallery the sound came from is refused.
    EXPECT_FALSE(pane->ctrlSoundGalleryDragOver(drag.get())) << "its own gallery";

    SelectSounds(2);
    EXPECT_FALSE(pane->ctrlSoundGalleryDragOver(drag.get())) << "a read-only gallery";
    SelectSounds(1);
    ASSERT_TRUE(pane->ctrlSoundGalleryDragOver(drag.get()));
    // The drop adds a copy at the end of B and makes it current; A still holds drum.
    pane->ctrlSoundGalleryDragDrop(drag.get());
    EXPECT_EQ(SoundNames(pane->GetCurrentSoundGallery()), (QStringList{"horn", "drum"}));
    EXPECT_EQ(list->currentItem(), pane->FindSoundListItem(pane->GetCurrentSoundGallery()->Sounds(1)));
    EXPECT_EQ(SoundNames(pane->GetSoundGallery(0)), (QStringList{"drum"}));
}

TEST_F(GalleryPanes, SoundGalleryEditCommandsPasteIntoTheFocusedList) {
    WriteSounds(MyFile("A.sounds"), {{"drum", 8000, 100, true}});
    WriteSounds(MyFile("B.sounds"), {});
    Start();
    TTouchPanelSound* drum = pane->GetSoundGallery(0)->Sounds(0);
    // drum is copied to the clipboard while A is shown; B, which is empty, is then selected and
    // focused.
    drum->CopyToClipboard();
    SelectSounds(1);
    Focus(list);
    // StandardSound is true because drum carries the flag and no standard sound is stored.
    IShellGalleries::TEditState state = images->EditState(drum);
    EXPECT_TRUE(state.SoundGallerySelected);
    EXPECT_TRUE(state.SoundGalleryWritable);
    EXPECT_TRUE(state.CanPaste);
    EXPECT_TRUE(state.StandardSound) << "flagged, with no standard sound stored";
    // The paste goes into whichever gallery list has focus, here the sound list showing B.
    images->PasteIntoFocusedList();
    ASSERT_EQ(SoundNames(pane->GetCurrentSoundGallery()), (QStringList{"drum"}));
    EXPECT_EQ(list->currentItem(), pane->FindSoundListItem(pane->GetCurrentSoundGallery()->Sounds(0)));
}

TEST_F(GalleryPanes, SoundGalleryOpenedAsAFileIsSelectedOrInsertedAtTheTop) {
    WriteSounds(MyFile("A.sounds"), {{"one", 8000, 100}});
    WriteSounds(MyFile("B.sounds"), {{"two", 8000, 100}});
    const QString other = Folder("Other.sounds");
    WriteSounds(other, {{"three", 8000, 100}});
    Start();
    // A file that is already listed selects its own entry, here index 1.
    main->Galleries()->OpenGalleryFile(MyFile("B.sounds"), IShellGalleries::SoundGalleries);
    EXPECT_EQ(pane->cmbSoundGallerySelection->currentIndex(), 1);
    EXPECT_EQ(Rows(), (QStringList{"two | 12 ms | 8 kHz"}));
    // A file from outside both folders is inserted at the top and selected, ahead of the other
    // entries.
    main->Galleries()->OpenGalleryFile(other, IShellGalleries::SoundGalleries);
    EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), (QStringList{"Other", "A", "B"}));
    EXPECT_EQ(pane->cmbSoundGallerySelection->currentIndex(), 0);
    EXPECT_EQ(Rows(), (QStringList{"three | 12 ms | 8 kHz"}));
}

TEST_F(GalleryPanes, SoundGalleryClosesEveryGalleryAtTheEndAndShowsASaveError) {
    WriteSounds(MyFile("A.sounds"), {{"one", 8000, 100}});
    WriteSounds(MyFile("B.sounds"), {{"two", 8000, 100}});
    Start();
    // Both galleries now need saving.
    pane->GetSoundGallery(0)->Sounds(0)->SetName("uno");
    pane->GetSoundGallery(1)->Sounds(0)->SetName("dos");
    // A's file cannot be replaced any more: a folder stands in its place.
    ASSERT_TRUE(QFile::remove(MyFile("A.sounds")));
    ASSERT_TRUE(QDir().mkdir(MyFile("A.sounds")));
    // Deleting the main window closes every gallery and saves the changed ones. The single failure
    // shows one box naming A's path.
    delete main;
    main = nullptr;
    ASSERT_EQ(scope->answers.Boxes().size(), 1u) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(scope->answers.Boxes()[0].text.contains(MyFile("A.sounds")));
    EXPECT_TRUE(ReadAll(MyFile("B.sounds")).contains("dos"));
}

// Short sounds show their length in milliseconds, never as nothing: the
// standard 30 ms click of new configurations among them.
TEST_F(GalleryPanes, SoundGalleryTabScreenshotForReview) {
    // Durations: 33075/44100 is 750 ms, 24000/8000 is 3 s, 1323/44100 is 30 ms, 8/8000 is 1 ms and
    // 19845/22050 is 900 ms. 9876543/8000 is about 1234568 ms, shown as "1,230.0 s". Door bell is
    // the standard sound.
    WriteSounds(MyFile("Studio.sounds"), {{"Door bell", 44100, 33075, true},
                                         {"Alarm", 8000, 24000},
                                         {"Click", 44100, 1323},
                                         {"Tick", 8000, 8},
                                         {"Chime", 22050, 19845},
                                         {"Long announcement", 8000, 9876543}});
    Start();
    // A fixed window size keeps the screenshot's layout the same from run to run.
    main->resize(900, 700);
    main->PageControlLibraryBrowser->setCurrentWidget(main->SoundsPage());
    ASSERT_NE(main->GetStandardSound(), nullptr);
    EXPECT_EQ(Rows().join('\n').toStdString(), "Alarm | 3.0 s | 8 kHz\n"
                                                "Chime | 900 ms | 22 kHz\n"
                                                "Click | 30 ms | 44 kHz\n"
                                                "Door bell | 750 ms | 44 kHz\n"
                                                "Long announcement | 1,230.0 s | 8 kHz\n"
                                                "Tick | 1 ms | 8 kHz");
    // Chime is selected, so the picture shows a selected row beside the bold standard one.
    list->setCurrentItem(list->topLevelItem(1));
    QCoreApplication::processEvents();
    const QImage shot = main->PanelLeftSide->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // TAVEX_SHOT_DIR is a folder set at compile time; the image is only saved, not compared
    // against anything.
    EXPECT_TRUE(shot.save(QStringLiteral(TAVEX_SHOT_DIR "/sound_gallery_pane.png")));
}

// ---------------------------------------------------------------------------
// GalleryManagement: file drops, file dialogs, New, Rename, Delete

TEST_F(GalleryPanes, GalleryManagementDropsPicturesIntoAWritableGalleryOrTheProjectOnly) {
    // Mine holds one picture; Locked holds none and is made read-only below.
    WritePictures(MyFile("Mine.gallery"), 1);
    WritePictures(MyFile("Locked.gallery"), 0);
    QFile::setPermissions(MyFile("Locked.gallery"), QFile::ReadOwner);
    const QString notes = Folder("notes.txt");
    // The dotted name shows that a picture is named after its file name up to the first dot, so
    // "Logo.v2.png" becomes "Logo".
    const QString logo = Folder("Logo.v2.png");
    WriteBytes(notes, "not a picture");
    WriteBytes(logo, Png());
    Start();
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    // Entries: Locked, Mine, Project images.
    SelectImages(1);
    // The text file is skipped without a box, and only Logo is added.
    DropFiles(images->ctrlImageGallery, {notes, logo});
    EXPECT_EQ(PictureNames(images->GetCurrentImageGallery()), (QStringList{"Picture 1", "Logo"}));
    EXPECT_TRUE(scope->answers.Boxes().empty()) << BoxTexts().join('\n').toStdString();

    SelectImages(0);
    // The read-only gallery adds nothing and warns once, under the caption "Add image".
    DropFiles(images->ctrlImageGallery, {logo});
    EXPECT_EQ(images->GetCurrentImageGallery()->ImageCount(), 0);
    ASSERT_EQ(scope->answers.Boxes().size(), 1u);
    EXPECT_EQ(scope->answers.Boxes()[0].text, QStringLiteral("This gallery is read-only."));
    EXPECT_EQ(scope->answers.Boxes()[0].caption, QStringLiteral("Add image"));
    EXPECT_EQ(scope->answers.Boxes()[0].icon, platform::MsgIcon::Warning);

    // The third entry stands for the panel document's own pictures, so the drop adds to mPanel and
    // the new picture shows in the list.
    SelectImages(2);
    const int before = mPanel->GetImageCount();
    DropFiles(images->ctrlImageGallery, {notes, logo});
    ASSERT_EQ(mPanel->GetImageCount(), before + 1);
    EXPECT_EQ(mPanel->GetImage(before)->GetName(), QStringLiteral("Logo"));
    EXPECT_NE(images->FindGalleryListItem(mPanel->GetImage(before)), nullptr);
}

TEST_F(GalleryPanes, GalleryManagementDropsWaveFilesOfAnyCaseIntoAWritableSoundGalleryOnly) {
    WriteSounds(MyFile("Mine.sounds"), {});
    WriteSounds(MyFile("Z locked.sounds"), {});
    QFile::setPermissions(MyFile("Z locked.sounds"), QFile::ReadOwner);
    // The upper-case extension is still taken as a wave.
    const QString beep = Folder("beep.WAV");
    // Wave bytes under an .mp3 name are left out, as the result below shows.
    const QString mp3 = Folder("beep.mp3");
    const QString bad = Folder("bad.wav");
    const QString zero = Folder("zero.wav");
    WriteBytes(beep, MakeWave(44100, 22050));
    WriteBytes(mp3, MakeWave(44100, 22050));
    WriteBytes(bad, "RIFF, but no wave");
    WriteBytes(zero, ZeroRateWave());
    Start();
    // Of the four files only beep goes in, named without its extension. The bad and zero-rate
    // waves are skipped without a box. 22050 frames at 44100 Hz give "500 ms".
    DropFiles(list, {beep, mp3, bad, zero});
    TGallery* mine = pane->GetSoundGallery(0);
    ASSERT_EQ(SoundNames(mine), (QStringList{"beep"}));
    EXPECT_EQ(mine->Sounds(0)->GetSampleRate(), 44100);
    EXPECT_EQ(Rows(), (QStringList{"beep | 500 ms | 44 kHz"}));
    EXPECT_TRUE(scope->answers.Boxes().empty()) << BoxTexts().join('\n').toStdString();

    // The entries are Mine then Z locked, so index 1 is the read-only gallery.
    SelectSounds(1);
    DropFiles(list, {beep});
    EXPECT_EQ(pane->GetCurrentSoundGallery()->SoundCount(), 0);
    ASSERT_EQ(scope->answers.Boxes().size(), 1u);
    EXPECT_EQ(scope->answers.Boxes()[0].text, QStringLiteral("This gallery is read-only."));
    EXPECT_EQ(scope->answers.Boxes()[0].caption, QStringLiteral("Add sound"));
    EXPECT_EQ(scope->answers.Boxes()[0].icon, platform::MsgIcon::Warning);
    // The refused drop does not mark the gallery for saving.
    EXPECT_FALSE(pane->GetCurrentSoundGallery()->NeedsSaving());
}

TEST_F(GalleryPanes, GalleryManagementAFileThatCannotBeReadEndsTheDropAfterTheEarlierFiles) {
    WritePictures(MyFile("Mine.gallery"), 0);
    WriteSounds(MyFile("Mine.sounds"), {});
    const QString a = Folder("a.png"), b = Folder("b.png"), one = Folder("one.wav"), two = Folder("two.wav");
    WriteBytes(a, Png());
    WriteBytes(b, Png());
    WriteBytes(one, MakeWave(8000, 100));
    WriteBytes(two, MakeWave(8000, 100));
    // Folders with picture and wave names cannot be read as files.
    ASSERT_TRUE(QDir().mkdir(Folder("x.png")));
    ASSERT_TRUE(QDir().mkdir(Folder("x.wav")));
    Start();
    SelectImages(0);
    // The drop stops at x.png after adding a, so b is never reached; the sound drop below likewise
    // stops after one.
    DropFiles(images->ctrlImageGallery, {a, Folder("x.png"), b});
    DropFiles(list, {one, Folder("x.wav"), two});
    EXPECT_EQ(PictureNames(images->GetCurrentImageGallery()), (QStringList{"a"}));
    EXPECT_EQ(SoundNames(pane->GetCurrentSoundGallery()), (QStringList{"one"}));
    // Each drop shows one box, naming the file that stopped it.
    ASSERT_EQ(scope->answers.Boxes().size(), 2u) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(scope->answers.Boxes()[0].text.contains("x.png"));
    EXPECT_TRUE(scope->answers.Boxes()[1].text.contains("x.wav"));
    EXPECT_EQ(Rows(), (QStringList{"one | 12 ms | 8 kHz"}));
}

TEST_F(GalleryPanes, GalleryManagementAddsChosenFilesOrShowsWhyNot) {
    WritePictures(MyFile("Mine.gallery"), 3);
    WriteSounds(MyFile("Mine.sounds"), {{"a", 8000, 100}, {"b", 8000, 100}});
    const QString png = Folder("Zebra.png");
    const QString fake = Folder("text.png");
    const QString wave = Folder("Zulu.wav");
    const QString zero = Folder("zero.wav");
    WriteBytes(png, Png());
    WriteBytes(fake, "only text");
    WriteBytes(wave, MakeWave(8000, 800));
    WriteBytes(zero, ZeroRateWave());
    Start();
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    SelectImages(0);
    // Each trigger takes the next answer queued on the file dialog recorder: the PNG first, then
    // the text file.
    platform::RecordingFileDialogAnswerer dialogs;
    dialogs.QueueAnswer(png);
    dialogs.QueueAnswer(fake);
    images->ActionAddNewImageFile->trigger();
    TGallery* pictures = images->GetCurrentImageGallery();
    EXPECT_EQ(PictureNames(pictures), (QStringList{"Picture 1", "Picture 2", "Picture 3", "Zebra"}));
    // The added picture goes to the end and becomes current.
    EXPECT_EQ(images->ctrlImageGallery->currentItem(), images->FindGalleryListItem(pictures->Images(3)));
    images->ActionAddNewImageFile->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].title, QStringLiteral("Select image file"));
    EXPECT_TRUE(dialogs.Requests()[0].filter.startsWith("Images (*.png, *.bmp, *.jpeg, *.gif)|*.BMP;*.PNG;"));
    EXPECT_EQ(PictureNames(pictures), (QStringList{"Picture 1", "Picture 2", "Picture 3", "Zebra"}));
    ASSERT_EQ(scope->answers.Boxes().size(), 1u);
    EXPECT_TRUE(scope->answers.Boxes()[0].text.contains("text.png")) << BoxTexts().join('\n').toStdString();

    scope->answers.Clear();
    // Both recorders are cleared, so index 0 below refers to the first sound dialog.
    dialogs.Clear();
    dialogs.QueueAnswer(wave);
    dialogs.QueueAnswer(zero);
    pane->ActionAddNewSound->trigger();
    TGallery* sounds = pane->GetCurrentSoundGallery();
    EXPECT_EQ(SoundNames(sounds), (QStringList{"a", "b", "Zulu"}));
    // Zulu (800 frames at 8000 Hz) is appended and made current without being selected.
    EXPECT_EQ(list->currentItem(), pane->FindSoundListItem(sounds->Sounds(2)));
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "focused, not selected";
    pane->ActionAddNewSound->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].title, QStringLiteral("Select sound file"));
    EXPECT_EQ(dialogs.Requests()[0].filter, QStringLiteral("Wave files (*.wav)|*.wav|All files (*.*)|*.*"));
    EXPECT_EQ(dialogs.Requests()[0].defaultExt, QStringLiteral("wav"));
    EXPECT_EQ(SoundNames(sounds), (QStringList{"a", "b", "Zulu"}));
    ASSERT_EQ(scope->answers.Boxes().size(), 1u);
    // The file dialog path refuses the zero-rate wave with a box naming its full path, whereas a
    // drop skips it silently.
    EXPECT_EQ(scope->answers.Boxes()[0].text, zero + QStringLiteral(" is not a valid wave file."));
}

TEST_F(GalleryPanes, GalleryManagementNewGalleryIsListedSelectedAndNotYetWritten) {
    WriteSounds(MyFile("Taken.sounds"), {});
    Start();
    platform::RecordingInputAnswerer input;
    // The input box recorder answers the next prompt with this name.
    input.QueueAnswer("Studio");
    pane->btnNewSoundGallery->click();
    ASSERT_EQ(input.Requests().size(), 1u);
    EXPECT_EQ(input.Requests()[0].caption, QStringLiteral("Create new sound gallery"));
    EXPECT_EQ(input.Requests()[0].prompt, QStringLiteral("Name"));
    // The prompt suggests "My sounds"; the answer becomes a .sounds file name in the documents.
    EXPECT_EQ(input.Requests()[0].value, QStringLiteral("My sounds"));
    EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), (QStringList{"Taken", "Studio"}));
    EXPECT_EQ(pane->cmbSoundGallerySelection->currentIndex(), 1);
    EXPECT_EQ(pane->GetCurrentSoundGallery()->GetName(), MyFile("Studio.sounds"));
    // The new gallery exists only in the list; its file is not written yet.
    EXPECT_FALSE(QFile::exists(MyFile("Studio.sounds")));
    EXPECT_TRUE(Rows().isEmpty());

    input.QueueAnswer("Studio");
    images->btnNewImageGallery->click();
    EXPECT_EQ(input.Requests()[1].caption, QStringLiteral("Create new image gallery"));
    EXPECT_EQ(input.Requests()[1].value, QStringLiteral("My images"));
    // Image galleries use .gallery, so the same name "Studio" does not clash with the sound
    // gallery.
    EXPECT_EQ(Entries(images->cmbImageGallerySelection), (QStringList{"Project images", "Studio"}));
    EXPECT_EQ(images->GetCurrentImageGallery()->GetName(), MyFile("Studio.gallery"));
    EXPECT_FALSE(QFile::exists(MyFile("Studio.gallery")));
    EXPECT_TRUE(scope->answers.Boxes().empty()) << BoxTexts().join('\n').toStdString();

    // Refused: nothing is made, nothing written, the box names the reason.
    const QString docs = GetMyDocumentsPath();
    const QStringList before = QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    struct Case {
        const char* name;
        const char* reason;
    };
    // Refused names: empty or blank, containing "/", starting with a dot, or already taken.
    // "Taken" exists on disk; "Studio" is only listed, not written, and is refused as well.
    for (const Case c : {Case{"", "empty"}, Case{"   ", "empty"}, Case{"../x", "\"/\""}, Case{"a/b", "\"/\""},
                         Case{".hidden", "\".\""}, Case{"Taken", "exists"}, Case{"Studio", "exists"}}) {
        SCOPED_TRACE(c.name);
        scope->answers.Clear();
        input.QueueAnswer(QString::fromLatin1(c.name));
        pane->btnNewSoundGallery->click();
        // The gallery count and the selection stay as they were after each refusal.
        EXPECT_EQ(pane->GetSoundGalleryCount(), 2);
        EXPECT_EQ(pane->cmbSoundGallerySelection->currentIndex(), 1);
        ASSERT_EQ(scope->answers.Boxes().size(), 1u);
        EXPECT_EQ(scope->answers.Boxes()[0].caption, QStringLiteral("Create new sound gallery"));
        EXPECT_TRUE(scope->answers.Boxes()[0].text.contains(QLatin1String(c.reason)))
            << scope->answers.Boxes()[0].text.toStdString();
    }
    EXPECT_EQ(QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    // This is the file that a name starting with "../" would have made, one folder up.
    EXPECT_FALSE(QFile::exists(docs + "../x.sounds"));

    // Cancel makes nothing either.
    scope->answers.Clear();
    // Cancel makes no gallery and, unlike a refusal, shows no box.
    input.QueueCancel();
    pane->btnNewSoundGallery->click();
    EXPECT_EQ(pane->GetSoundGalleryCount(), 2);
    EXPECT_TRUE(scope->answers.Boxes().empty());
}

TEST_F(GalleryPanes, GalleryManagementRenameMovesTheFileOrKeepsTheOldName) {
    WriteSounds(MyFile("Studio.sounds"), {{"one", 8000, 100}});
    WriteSounds(MyFile("Other.sounds"), {{"two", 8000, 100}});
    WritePictures(CommonFile("Shared.gallery"), 1);
    Start();
    // Entries: Other, Studio.
    SelectSounds(1);
    // Studio's bytes before the rename, to show that the file is moved unchanged.
    const QByteArray studio = ReadAll(MyFile("Studio.sounds"));
    platform::RecordingInputAnswerer input;
    input.QueueAnswer("Live");
    // The prompt offers the current name. Live.sounds then holds the same bytes and Studio.sounds
    // is gone.
    pane->btnRenameSoundGallery->click();
    EXPECT_EQ(input.Requests()[0].caption, QStringLiteral("Rename sound gallery"));
    EXPECT_EQ(input.Requests()[0].value, QStringLiteral("Studio"));
    EXPECT_FALSE(QFile::exists(MyFile("Studio.sounds")));
    EXPECT_EQ(ReadAll(MyFile("Live.sounds")), studio);
    EXPECT_EQ(pane->GetCurrentSoundGallery()->GetName(), MyFile("Live.sounds"));
    EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), (QStringList{"Other", "Live"}));
    EXPECT_EQ(pane->cmbSoundGallerySelection->currentIndex(), 1);

    // Onto another gallery's file: refused, both stay.
    input.QueueAnswer("Other");
    // "Other" is another gallery's file: a box appears under the rename caption, and neither file
    // changes.
    pane->btnRenameSoundGallery->click();
    ASSERT_EQ(scope->answers.Boxes().size(), 1u);
    EXPECT_EQ(scope->answers.Boxes()[0].caption, QStringLiteral("Rename sound gallery"));
    EXPECT_EQ(pane->GetCurrentSoundGallery()->GetName(), MyFile("Live.sounds"));
    EXPECT_EQ(ReadAll(MyFile("Live.sounds")), studio);
    EXPECT_TRUE(ReadAll(MyFile("Other.sounds")).contains("two"));
    EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), (QStringList{"Other", "Live"}));

    // A changed gallery saves under its new name.
    pane->GetCurrentSoundGallery()->Sounds(0)->SetName("uno");
    main->Galleries()->SaveGalleries();
    EXPECT_TRUE(ReadAll(MyFile("Live.sounds")).contains("uno"));

    // A gallery of the shared folder moves into the user's documents.
    SelectImages(0);
    input.QueueAnswer("Mine");
    images->btnRenameImageGallery->click();
    EXPECT_EQ(input.Requests().back().caption, QStringLiteral("Rename image gallery"));
    EXPECT_FALSE(QFile::exists(CommonFile("Shared.gallery")));
    EXPECT_TRUE(QFile::exists(MyFile("Mine.gallery")));
    EXPECT_EQ(images->GetCurrentImageGallery()->GetName(), MyFile("Mine.gallery"));
    EXPECT_EQ(PictureNames(images->GetCurrentImageGallery()), (QStringList{"Picture 1"}));
}

// A name the file system cannot take is refused in the box that asks for it,
// with the reason, for both kinds of gallery, at New and at Rename: nothing
// is written and the list stays as it was (a 300-character name was taken,
// sounds went in, and the gallery was dropped with them at the first save).
// Names up to the file system's limit, extension counted in bytes, still go.
TEST_F(GalleryPanes, GalleryManagementRefusesANameTheFileSystemCannotTakeWhereItIsTyped) {
    WriteSounds(MyFile("Studio.sounds"), {{"one", 8000, 100}});
    WritePictures(MyFile("Pics.gallery"), 1);
    Start();
    SelectSounds(0);
    SelectImages(0);
    const QString docs = GetMyDocumentsPath();
    // The longest file name, in bytes, that the documents folder takes, as the operating system
    // reports it.
    const long max = ::pathconf(QFile::encodeName(docs).constData(), _PC_NAME_MAX);
    ASSERT_GT(max, 20);
    // The room left for the typed name. For a limit of 255, that is 248 bytes for sounds and 247
    // for images.
    const int soundRoom = int(max) - 7; // ".sounds"
    const int imageRoom = int(max) - 8; // ".gallery"
    const QStringList docsBefore = QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    platform::RecordingInputAnswerer input;

    struct Kind {
        const char* label;
        QComboBox* combo;
        QAbstractButton* create;
        QAbstractButton* rename;
        int room;
        std::function<TGallery*()> current;
    };
    // Each kind bundles its combo, its New and Rename buttons, its room and a way to read the
    // current gallery.
    const Kind kinds[] = {
        {"sound", pane->cmbSoundGallerySelection, pane->btnNewSoundGallery, pane->btnRenameSoundGallery, soundRoom,
         [&] { return pane->GetCurrentSoundGallery(); }},
        {"image", images->cmbImageGallerySelection, images->btnNewImageGallery, images->btnRenameImageGallery,
         imageRoom, [&] { return images->GetCurrentImageGallery(); }},
    };
    struct Name {
        QString text;
        const char* reason;
    };
    for (const Kind& k : kinds) {
        // Each name breaks a different rule: longer than any limit, one byte over the room, over
        // the room only when counted in UTF-8 bytes, containing a null character, containing a
        // lone surrogate that UTF-8 cannot encode, or containing a slash.
        const Name names[] = {
            {QString(300, QLatin1Char('x')), "too long"},
            {QString(k.room + 1, QLatin1Char('x')), "too long"},
            // Bytes count, not characters: two bytes each in UTF-8.
            {QString(k.room / 2 + 1, QChar(0xE4)), "too long"},
            {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "null character"},
            {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), "cannot hold"},
            {QStringLiteral("a/b"), "\"/\""},
        };
        for (QAbstractButton* button : {k.create, k.rename}) {
            for (const Name& n : names) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3 characters").arg(QLatin1String(k.label), button->objectName())
                                 .arg(n.text.size())
                                 .toStdString());
                // The state before the click is compared with the state after it: entries,
                // selection and file name all stay.
                const QStringList entries = Entries(k.combo);
                const int index = k.combo->currentIndex();
                const QString file = k.current()->GetName();
                scope->answers.Clear();
                input.QueueAnswer(n.text);
                button->click();
                ASSERT_EQ(scope->answers.Boxes().size(), 1u);
                // The refusal box carries the same caption as the prompt that asked for the name.
                EXPECT_EQ(scope->answers.Boxes()[0].caption, input.Requests().back().caption);
                EXPECT_EQ(scope->answers.Boxes()[0].icon, platform::MsgIcon::Warning);
                EXPECT_TRUE(scope->answers.Boxes()[0].text.contains(QLatin1String(n.reason)))
                    << scope->answers.Boxes()[0].text.toStdString();
                EXPECT_EQ(Entries(k.combo), entries);
                EXPECT_EQ(k.combo->currentIndex(), index);
                EXPECT_EQ(k.current()->GetName(), file);
            }
        }
    }
    // No refused attempt wrote anything in the documents.
    EXPECT_EQ(QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), docsBefore);
    EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), (QStringList{"Studio"}));
    EXPECT_EQ(Entries(images->cmbImageGallerySelection), (QStringList{"Pics", "Project images"}));

    // At the limit: taken, and the file is written under it.
    scope->answers.Clear();
    // A name of exactly the room in UTF-8 bytes: room / 2 two-byte characters, plus an 's' when
    // room is odd. With 248 that is 124 characters, 248 bytes, and 255 bytes with ".sounds".
    const QString longest = QString(soundRoom / 2, QChar(0xE4)) + QString(soundRoom % 2, QLatin1Char('s'));
    input.QueueAnswer(longest);
    pane->btnRenameSoundGallery->click();
    EXPECT_TRUE(scope->answers.Boxes().empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), (QStringList{longest}));
    EXPECT_TRUE(ReadAll(MyFile(longest + ".sounds")).contains("one"));
    // imageRoom single-byte characters, which fill the limit once ".gallery" is added.
    const QString longestImages(imageRoom, QLatin1Char('i'));
    input.QueueAnswer(longestImages);
    images->btnNewImageGallery->click();
    EXPECT_TRUE(scope->answers.Boxes().empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(images->GetCurrentImageGallery()->GetName(), MyFile(longestImages + ".gallery"));
    // The new gallery gets a picture before SaveGalleries, and its file must then exist under the
    // longest name without any box.
    images->GetCurrentImageGallery()->AddNewImage(nullptr, false)->SetGraphic(SolidImage(4, 4, qRgb(1, 2, 3)));
    main->Galleries()->SaveGalleries();
    EXPECT_TRUE(QFile::exists(MyFile(longestImages + ".gallery")));
    EXPECT_TRUE(scope->answers.Boxes().empty()) << BoxTexts().join('\n').toStdString();
}

TEST_F(GalleryPanes, GalleryManagementDeleteSendsTheFileToTheTrashAndSelectsTheNeighbour) {
    // Each gallery holds one sound, named after its file.
    for (const char* name : {"A.sounds", "B.sounds", "C.sounds"}) WriteSounds(MyFile(name), {{name, 8000, 100}});
    WritePictures(MyFile("Pics.gallery"), 1);
    Start();
    platform::RecordingAnswerer& answers = scope->answers;
    SelectSounds(1);
    // The first attempt is answered No: the box is checked and all three galleries stay.
    answers.QueueAnswer(platform::MB_NO);
    pane->btnDeleteSoundGallery->click();
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, QStringLiteral("Delete the sound gallery \"B\".\r\n\r\nAre you sure?"));
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Delete sound gallery"));
    EXPECT_EQ(answers.Boxes()[0].icon, platform::MsgIcon::Question);
    EXPECT_EQ(answers.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(answers.Boxes()[0].defaultButton, unsigned(platform::MB_NO));
    EXPECT_EQ(pane->GetSoundGalleryCount(), 3);

    struct Case {
        int selected;
        QStringList left;
        int after;
        const char* trashed;
    };
    // Worked cases: deleting B from A, B, C leaves A, C with C at index 1. Deleting C, now the
    // last, selects A at 0. Deleting A, the only one, leaves no entry and index -1.
    const Case cases[] = {
        {1, {"A", "C"}, 1, "B.sounds"}, // the next entry moves up
        {1, {"A"}, 0, "C.sounds"},      // the last: the new last
        {0, {}, -1, "A.sounds"},        // the only one: nothing selected, an empty list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trashed);
        SelectSounds(c.selected);
        answers.QueueAnswer(platform::MB_YES);
        pane->btnDeleteSoundGallery->click();
        EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), c.left);
        EXPECT_EQ(pane->cmbSoundGallerySelection->currentIndex(), c.after);
        EXPECT_FALSE(QFile::exists(MyFile(c.trashed)));
        EXPECT_TRUE(QFile::exists(Trash(c.trashed)));
        // A selected gallery shows its one sound; with none left, the list is empty.
        if (c.after >= 0) {
            EXPECT_EQ(Rows().size(), 1);
        }
    }
    EXPECT_TRUE(Rows().isEmpty());
    // Delete is disabled when there is no gallery.
    EXPECT_FALSE(pane->btnDeleteSoundGallery->isEnabled());

    // Images: the entry after it is "Project images".
    SelectImages(0);
    answers.QueueAnswer(platform::MB_YES);
    images->btnDeleteImageGallery->click();
    EXPECT_EQ(answers.Boxes().back().text, QStringLiteral("Delete the image gallery \"Pics\".\r\n\r\nAre you sure?"));
    EXPECT_EQ(answers.Boxes().back().caption, QStringLiteral("Delete image gallery"));
    EXPECT_EQ(Entries(images->cmbImageGallerySelection), (QStringList{"Project images"}));
    // After Pics goes, the next entry, Project images, is selected at index 0.
    EXPECT_EQ(images->cmbImageGallerySelection->currentIndex(), 0);
    EXPECT_TRUE(QFile::exists(Trash("Pics.gallery")));

    // A new gallery never written goes without a file to move.
    platform::RecordingInputAnswerer input;
    input.QueueAnswer("Fresh");
    pane->btnNewSoundGallery->click();
    answers.QueueAnswer(platform::MB_YES);
    pane->btnDeleteSoundGallery->click();
    EXPECT_EQ(pane->GetSoundGalleryCount(), 0);
    EXPECT_FALSE(QFile::exists(Trash("Fresh.sounds")));
}

TEST_F(GalleryPanes, GalleryManagementWithoutATrashKeepsTheFileAndTheEntry) {
    WriteSounds(MyFile("Keep.sounds"), {{"one", 8000, 100}});
    // A plain file stands where the trash folder would be made.
    WriteBytes(scope->home.filePath(".local/share/Trash"), "not a folder");
    Start();
    const QByteArray before = ReadAll(MyFile("Keep.sounds"));
    const QStringList working =
        QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    scope->answers.QueueAnswer(platform::MB_YES);
    pane->btnDeleteSoundGallery->click();
    // Two boxes: the Yes/No question, then an error naming the gallery's file.
    ASSERT_EQ(scope->answers.Boxes().size(), 2u);
    EXPECT_EQ(scope->answers.Boxes()[1].caption, QStringLiteral("Delete sound gallery"));
    EXPECT_EQ(scope->answers.Boxes()[1].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(scope->answers.Boxes()[1].text.contains(MyFile("Keep.sounds")));
    EXPECT_EQ(ReadAll(MyFile("Keep.sounds")), before);
    EXPECT_EQ(Entries(pane->cmbSoundGallerySelection), (QStringList{"Keep"}));
    EXPECT_EQ(pane->cmbSoundGallerySelection->currentIndex(), 0);
    EXPECT_EQ(pane->GetCurrentSoundGallery()->GetName(), MyFile("Keep.sounds"));
    EXPECT_EQ(Rows(), (QStringList{"one | 12 ms | 8 kHz"}));
    // The working folder is unchanged as well, so the failed delete wrote nothing there.
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), working);
}

} // namespace

// The Edit keys on both gallery lists act on the selected picture or sound
// after the Edit menu was opened and closed and after a window switch, as
// they do with the list holding the keyboard.
TEST_F(GalleryPanes, EditKeysActOnTheSelectedPictureOrSoundAfterAMenuAndAWindowSwitch) {
    WritePictures(MyFile("Mine.gallery"), 1);
    WriteSounds(MyFile("Mine.sounds"), {{"drum", 8000, 100}});
    Start();
    // The table is built on the main window and on the scope's box recorder.
    zdmtest::TEditKeysTable table(main, scope->answers);
    // Entries: Mine, Project images; Mine.
    SelectImages(0);
    SelectSounds(0);
    TGallery* pictures = images->GetCurrentImageGallery();
    TGallery* sounds = pane->GetCurrentSoundGallery();
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(sounds, nullptr);
    ASSERT_FALSE(pictures->IsReadOnly());
    // Each place has a name, a setup run before each key, and a count of the gallery's items. The
    // setup adds a fresh "Subject" item, makes it current and focuses the list.
    std::vector<zdmtest::TEditPlace> places;
    places.push_back({"image gallery list",
                      [&](const zdmtest::TEditKey& Key) {
                          main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
                          TTouchPanelImage* picture = pictures->AddNewImage(nullptr, false);
                          picture->SetGraphic(SolidImage(20, 10, qRgb(200, 20, 30)));
                          picture->SetName(QStringLiteral("Subject"));
                          // The new item shows in the list only after a wait, so the test waits
                          // for it before using it.
                          ASSERT_TRUE(testsupport::WaitFor([&] { return images->FindGalleryListItem(picture); }));
                          QListWidgetItem* item = images->FindGalleryListItem(picture);
                          images->ctrlImageGallery->clearSelection();
                          images->ctrlImageGallery->setCurrentItem(item);
                          item->setSelected(true);
                          table.Focus(images->ctrlImageGallery);
                          // For Paste the subject is copied to the clipboard first; for the other
                          // keys table.Older is called instead.
                          Key.Paste ? picture->CopyToClipboard() : table.Older();
                      },
                      [&] { return pictures->ImageCount(); }});
    places.push_back({"sound gallery list",
                      [&](const zdmtest::TEditKey& Key) {
                          main->PageControlLibraryBrowser->setCurrentWidget(main->SoundsPage());
                          TTouchPanelSound* sound = sounds->AddNewSound(nullptr);
                          sound->SetWave(MakeWave(8000, 100));
                          sound->SetName(QStringLiteral("Subject"));
                          ASSERT_TRUE(testsupport::WaitFor([&] { return pane->FindSoundListItem(sound); }));
                          list->clearSelection();
                          list->setCurrentItem(pane->FindSoundListItem(sound));
                          table.Focus(list);
                          Key.Paste ? sound->CopyToClipboard() : table.Older();
                      },
                      [&] { return sounds->SoundCount(); }});
    table.RunTable(places, "edit_keys_gallery_lists");
}

#include "SoundGalleryPaneTests.moc"
