// Sounds are kept as pictures are: a sound whose stored text is no Base64,
// or no WAV file, loads with one warning naming it and is written back
// unchanged; a sound
// longer than an import allows loads with a warning naming it and the limit;
// elements the reader does not know are named in one warning per load (the
// next save drops them). In colour-keypad, display-keypad and web-app
// configurations and in sound galleries alike.
#include "tests/designer/galleries/GalleryFixture.h"

#include "model/ZDMUndo.h"

#include <QRegularExpression>
#include <string>

namespace {

const QByteArray NotBase64 = "UklGR*not*base64!";

class DamagedSounds : public GalleryFixture {
protected:
    static QStringList Kinds() {
        return {QStringLiteral("colour keypad"), QStringLiteral("display keypad"), QStringLiteral("web app"),
                QStringLiteral("sound gallery")};
    }
    static bool IsGallery(const QString& Kind) { return Kind == QLatin1String("sound gallery"); }

    // A new, empty configuration of Kind.
    static std::unique_ptr<TTouchPanel> NewPanel(const QString& Kind) {
        std::unique_ptr<TTouchPanel> panel;
        if (Kind == QLatin1String("display keypad"))
            panel = std::make_unique<TPND>();
        else if (Kind == QLatin1String("web app"))
            panel = std::make_unique<TAmpWebApp>();
        else
            panel = std::make_unique<TPNC_2_8>();
        panel->Init();
        return panel;
    }

    // The file of Kind that holds the sounds named, with the clips given.
    QByteArray MakeFile(const QString& Kind, const QList<std::pair<QString, QByteArray>>& Sounds) {
        if (IsGallery(Kind)) {
            const QString path = Path(QStringLiteral("Made.sounds"));
            QFile::remove(path);
            TGallery gallery(path);
            gallery.CheckLoaded();
            for (const auto& [name, wave] : Sounds) {
                TTouchPanelSound* sound = gallery.AddNewSound(nullptr);
                sound->SetNameField(name);
                sound->SetWave(wave);
            }
            gallery.Save();
            return ReadBytes(path);
        }
        std::unique_ptr<TTouchPanel> panel = NewPanel(Kind);
        TUndoSuspension suspension;
        for (const auto& [name, wave] : Sounds) {
            TTouchPanelSound* sound = panel->AddNewSound();
            sound->SetNameField(name);
            sound->SetWave(wave);
        }
        return SaveBytes(*panel);
    }

    // A file of Kind read as the designer reads it; Saved() is what the next
    // save writes. The warnings of the load are in mBoxes once Read returns.
    struct TRead {
        std::unique_ptr<TTouchPanel> Panel;
        std::unique_ptr<TGallery> Gallery;
        QString GalleryPath;
        int SoundCount() const { return Panel ? Panel->GetSoundCount() : Gallery->SoundCount(); }
        TTouchPanelSound* Sound(int Index) const {
            return Panel ? Panel->GetSound(Index) : Gallery->Sounds(Index);
        }
        QByteArray Saved() const {
            if (Panel) return SaveBytes(*Panel);
            Gallery->Save();
            return ReadBytes(GalleryPath);
        }
    };
    TRead Read(const QString& Kind, const QByteArray& File) {
        TRead read;
        if (IsGallery(Kind)) {
            read.GalleryPath = Path(QStringLiteral("Read%1.sounds").arg(++mReads));
            WriteBytes(read.GalleryPath, File);
            read.Gallery = std::make_unique<TGallery>(read.GalleryPath);
            read.Gallery->CheckLoaded();
            // The loader's warnings come from the event loop.
            QCoreApplication::processEvents();
        } else {
            read.Panel = NewPanel(Kind);
            LoadBytes(*read.Panel, File);
        }
        return read;
    }

    // File with the stored text of its Index-th sound clip replaced by Text.
    static QByteArray ReplaceWave(const QByteArray& File, int Index, const QByteArray& Text) {
        const QString text = QString::fromUtf8(File);
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("<wave>([^<]*)</wave>")).globalMatch(text);
        for (int i = 0; it.hasNext(); ++i) {
            const QRegularExpressionMatch m = it.next();
            if (i != Index) continue;
            QString damaged = text;
            damaged.replace(m.capturedStart(1), m.capturedLength(1), QString::fromUtf8(Text));
            return damaged.toUtf8();
        }
        ADD_FAILURE() << "the file holds no sound " << Index;
        return File;
    }

    // Elements inserted before the end tag of File's root.
    static QByteArray WithElements(const QByteArray& File, const QByteArray& Elements) {
        const qsizetype end = File.lastIndexOf("</");
        EXPECT_GT(end, 0);
        QByteArray result = File;
        result.insert(end, Elements);
        return result;
    }

    QStringList Captions() const {
        QStringList captions;
        for (const platform::MessageBoxRequest& box : mBoxes->Boxes())
            captions << box.caption;
        return captions;
    }

    int mReads = 0;
};

} // namespace

TEST_F(DamagedSounds, SoundDataThatIsNoBase64IsNamedOnceAndWrittenBackUnchanged) {
    const QByteArray clip = MakeWave(8000, 400);
    const QByteArray damages[] = {NotBase64, "UklGRiQAAABXQVZFZ"}; // a bad character; a dangling one
    for (const QString& kind : Kinds()) {
        const QByteArray file =
            MakeFile(kind, {{QStringLiteral("Good"), clip}, {QStringLiteral("Broken"), clip}});
        for (const QByteArray& damage : damages) {
            SCOPED_TRACE(kind.toStdString() + ": " + damage.toStdString());
            const QByteArray damaged = ReplaceWave(file, 1, damage);
            mBoxes->Clear();
            const TRead read = Read(kind, damaged);
            ASSERT_EQ(Captions(), QStringList{QStringLiteral("Damaged sounds")});
            const QString text = mBoxes->Boxes()[0].text;
            EXPECT_TRUE(text.endsWith(QStringLiteral(":\r\n\r\nBroken"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("saved unchanged"))) << text.toStdString();
            ASSERT_EQ(read.SoundCount(), 2);
            EXPECT_EQ(read.Sound(0)->GetWave(), clip);
            EXPECT_TRUE(read.Sound(1)->GetWave().isEmpty()) << "no clip to play or download";
            EXPECT_EQ(read.Sound(1)->GetDuration(), 0);
            // Nothing the file held is lost or changed by the next save.
            EXPECT_EQ(read.Saved().toStdString(), damaged.toStdString());
        }
    }
}

// Base64 as other tools and hand edits write it (wrapped, indented, between
// blanks) is read as the clip it holds, and saved as this system writes it;
// Base64 whose bytes are no WAV file is named and kept as text that is no
// Base64 is.
TEST_F(DamagedSounds, WrappedBase64IsReadAndBase64ThatHoldsNoWaveIsNamedAndKept) {
    const QByteArray clip = MakeWave(8000, 400);
    const QByteArray base64 = clip.toBase64();
    ASSERT_GT(base64.size(), 3 * 76);
    const auto wrapped = [&base64](const QByteArray& Before, const QByteArray& Break,
                                   const QByteArray& After) {
        QByteArray text = Before;
        for (qsizetype i = 0; i < base64.size(); i += 76)
            text += (i > 0 ? Break : QByteArray()) + base64.mid(i, 76);
        return text + After;
    };
    const struct {
        const char* name;
        QByteArray text;
        bool damaged;
    } rows[] = {
        {"wrapped at 76 columns", wrapped("", "\n", ""), false},
        {"CR LF wrapped and indented", wrapped("\r\n\t\t", "\r\n\t\t", "\r\n\t"), false},
        {"blanks and line breaks around it", " \t\n" + base64 + "\n  ", false},
        {"Base64 of bytes that are no WAV file", QByteArray("a note, no sound").toBase64(), true},
        {"Base64 of a WAV file cut off in its header", clip.left(30).toBase64(), true},
        {"wrapped, with a character outside the alphabet", wrapped("\n", "\n", "\n").replace(100, 1, "*"),
         true},
    };
    for (const QString& kind : Kinds()) {
        const QByteArray file =
            MakeFile(kind, {{QStringLiteral("Good"), clip}, {QStringLiteral("Edited"), clip}});
        for (const auto& row : rows) {
            SCOPED_TRACE(kind.toStdString() + ": " + row.name);
            const QByteArray edited = ReplaceWave(file, 1, row.text);
            mBoxes->Clear();
            const TRead read = Read(kind, edited);
            ASSERT_EQ(read.SoundCount(), 2);
            EXPECT_EQ(read.Sound(0)->GetWave(), clip);
            if (row.damaged) {
                ASSERT_EQ(Captions(), QStringList{QStringLiteral("Damaged sounds")});
                const QString text = mBoxes->Boxes()[0].text;
                EXPECT_TRUE(text.endsWith(QStringLiteral(":\r\n\r\nEdited"))) << text.toStdString();
                EXPECT_TRUE(read.Sound(1)->HasUnreadableWave());
                EXPECT_TRUE(read.Sound(1)->GetWave().isEmpty()) << "no clip to play or download";
                EXPECT_EQ(read.Sound(1)->GetDuration(), 0);
                EXPECT_EQ(read.Saved().toStdString(), edited.toStdString());
            } else {
                EXPECT_TRUE(mBoxes->Boxes().empty()) << mBoxes->Boxes()[0].caption.toStdString();
                EXPECT_FALSE(read.Sound(1)->HasUnreadableWave());
                EXPECT_EQ(read.Sound(1)->GetWave(), clip);
                EXPECT_EQ(read.Sound(1)->GetDuration(), 50);
                EXPECT_EQ(read.Saved().toStdString(), file.toStdString());
            }
        }
    }
}

TEST_F(DamagedSounds, ACopyKeepsTheStoredTextAndAClipPutInItsPlaceIsSavedUndoBringsTheTextBack) {
    const QByteArray clip = MakeWave(8000, 400);
    const QByteArray damaged = ReplaceWave(
        MakeFile(QStringLiteral("colour keypad"), {{QStringLiteral("Broken"), clip}}), 0, NotBase64);
    const TRead read = Read(QStringLiteral("colour keypad"), damaged);
    TTouchPanelSound* sound = read.Panel->GetSound(0);
    ASSERT_TRUE(sound->HasUnreadableWave());

    // Taken into a gallery: the gallery writes the stored text as read.
    {
        const QString path = Path(QStringLiteral("Copy.sounds"));
        TGallery gallery(path);
        gallery.CheckLoaded();
        gallery.AddNewSound(sound);
        gallery.Save();
        EXPECT_TRUE(ReadBytes(path).contains("<wave>" + NotBase64 + "</wave>"));
    }

    // A clip put in its place is saved as it is; one undo brings the stored text back.
    Undo->Maintain();
    sound->SetWave(clip);
    EXPECT_FALSE(sound->HasUnreadableWave());
    const QByteArray replaced = SaveBytes(*read.Panel);
    EXPECT_FALSE(replaced.contains(NotBase64));
    EXPECT_TRUE(replaced.contains(clip.toBase64()));
    Undo->Revert();
    EXPECT_EQ(SaveBytes(*read.Panel).toStdString(), damaged.toStdString());
    Redo->Revert();
    EXPECT_EQ(SaveBytes(*read.Panel), replaced);
}

TEST_F(DamagedSounds, ASoundLongerThanAnImportAllowsIsNamedWithTheLimit) {
    constexpr int Rate = 2000;
    const QByteArray minute = MakeWave(Rate, 60 * Rate);            // the longest an import takes
    const QByteArray longer = MakeWave(Rate, 61 * Rate + Rate / 2); // 61.5 s
    for (const QString& kind : Kinds()) {
        SCOPED_TRACE(kind.toStdString());
        const QByteArray file =
            MakeFile(kind, {{QStringLiteral("Minute"), minute}, {QStringLiteral("Announcement"), longer}});
        mBoxes->Clear();
        const TRead read = Read(kind, file);
        ASSERT_EQ(Captions(), QStringList{QStringLiteral("Long sounds")});
        const QString text = mBoxes->Boxes()[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("the 60 seconds"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(":\r\n\r\nAnnouncement: 61.5 seconds")))
            << text.toStdString();
        // Kept as they are.
        ASSERT_EQ(read.SoundCount(), 2);
        EXPECT_EQ(read.Sound(1)->GetWave(), longer);
        EXPECT_EQ(read.Saved(), file);
    }
}

TEST_F(DamagedSounds, ElementsTheReaderDoesNotKnowAreNamedOncePerLoadAndTheNextSaveDropsThem) {
    const QByteArray clip = MakeWave(8000, 400);
    QByteArray notes;
    for (int i = 1; i <= 25; ++i)
        notes += "\r\n\t<note_" + QByteArray::number(i) + "/>";
    const struct {
        const char* kind;
        int videos; // unknown elements of one name; a gallery of 1024 elements or more is read on several
                    // threads
    } rows[] = {{"colour keypad", 3},
                {"display keypad", 2},
                {"web app", 2},
                {"sound gallery", 3},
                {"sound gallery", 1100}};
    for (const auto& row : rows) {
        const QString kind = QString::fromLatin1(row.kind);
        SCOPED_TRACE(kind.toStdString() + ", " + std::to_string(row.videos) + " videos");
        const QByteArray file = MakeFile(kind, {{QStringLiteral("Chime"), clip}});
        QByteArray videos;
        for (int i = 0; i < row.videos; ++i)
            videos += "\r\n\t<video name=\"Clip\"><frame>1</frame></video>";
        const QByteArray newer = WithElements(file, videos + notes);
        mBoxes->Clear();
        const TRead read = Read(kind, newer);
        ASSERT_EQ(Captions(), QStringList{QStringLiteral("Unknown elements")});
        QStringList names{QStringLiteral("<video> (%1 times)").arg(row.videos)};
        for (int i = 1; i <= 19; ++i)
            names << QStringLiteral("<note_%1>").arg(i);
        names << QStringLiteral("and 6 names more");
        const QString text = mBoxes->Boxes()[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("next save drops them"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(":\r\n\r\n") + names.join(QStringLiteral("\r\n"))))
            << text.toStdString();
        // What the reader knows is read; the next save writes it alone, and
        // loading that says nothing.
        ASSERT_EQ(read.SoundCount(), 1);
        EXPECT_EQ(read.Sound(0)->GetWave(), clip);
        const QByteArray saved = read.Saved();
        EXPECT_EQ(saved.toStdString(), file.toStdString());
        mBoxes->Clear();
        const TRead again = Read(kind, saved);
        EXPECT_TRUE(mBoxes->Boxes().empty()) << mBoxes->Boxes()[0].caption.toStdString();
    }
}
