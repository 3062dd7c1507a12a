// Panel sounds: WAV clips made with libsndfile, refused files, playing
// through the hook and through the real player without a sound server.
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <sndfile.h>
#include <vector>

namespace {

class PanelSound : public PanelFixture {};

QString Write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

} // namespace

TEST_F(PanelSound, AWaveMadeWithLibsndfileGivesItsRateAndDuration) {
    QTemporaryDir dir;
    TPNC_2_8 panel;
    struct Case {
        int rate, frames, milliseconds;
    };
    for (const Case& c : {Case{8000, 4000, 500}, Case{22050, 2205, 100}, Case{44100, 88200, 2000}}) {
        SCOPED_TRACE(c.rate);
        TTouchPanelSound* sound = panel.AddNewSound();
        sound->LoadFromFile(Write(dir, "clip.wav", MakeWave(c.rate, c.frames)));
        EXPECT_EQ(sound->GetSampleRate(), c.rate);
        EXPECT_EQ(sound->GetDuration(), c.milliseconds);
        // The block carries the rate, the format and the sound data.
        EXPECT_EQ(sound->GetSize(), 10 + 2 * c.frames);
        EXPECT_EQ(qobject_cast<TTouchPanelSound*>(BlockRoundTrip(panel, sound))->GetDuration(), c.milliseconds);
    }
    EXPECT_EQ(panel.AddNewSound()->GetSampleRate(), 0) << "no clip: rate 0";
}

TEST_F(PanelSound, AFileThatIsNoWaveIsRefusedAndTheSoundKeepsItsClip) {
    QTemporaryDir dir;
    TPNC_2_8 panel;
    TTouchPanelSound* sound = panel.AddNewSound();
    sound->SetWave(MakeWave(8000, 800));
    const QByteArray before = sound->GetWave();
    QByteArray noData = MakeWave(8000, 800);
    noData.truncate(36); // the format chunk and no sound data
    for (const QString& path : {Write(dir, "notes.txt", "This is a text file, not a sound.\r\n"),
                                Write(dir, "short.wav", noData), dir.filePath(QStringLiteral("missing.wav"))}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(sound->LoadFromFile(path), ETavexError);
        EXPECT_EQ(sound->GetWave(), before);
        EXPECT_EQ(sound->GetSampleRate(), 8000);
    }
}

// A clip longer than a panel sound may be is refused at import with the limit;
// the sound keeps its clip.
TEST_F(PanelSound, ClipsLongerThanAMinuteAreRefusedWithTheLimit) {
    QTemporaryDir dir;
    TPNC_2_8 panel;
    TTouchPanelSound* sound = panel.AddNewSound();
    sound->SetWave(MakeWave(8000, 800));
    struct Case {
        int rate, frames;
        QString refusal;
    } cases[] = {
        {8000, 8000 * 60, QString()},
        {8000, 8000 * 60 + 1000, QStringLiteral("lasts 60.1 seconds; a panel sound may last at most 60 seconds.")},
        {4000, 4000 * 75, QStringLiteral("lasts 75.0 seconds; a panel sound may last at most 60 seconds.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const QByteArray before = sound->GetWave();
        const QString path = Write(dir, "long.wav", MakeWave(c.rate, c.frames));
        QString message;
        try {
            sound->LoadFromFile(path);
        } catch (const ETavexError& e) {
            message = e.Message();
        }
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(sound->GetDuration(), 60000);
        } else {
            EXPECT_EQ(message, QStringLiteral("The sound ") + path + QLatin1Char(' ') + c.refusal);
            EXPECT_EQ(sound->GetWave(), before);
        }
    }
}

TEST_F(PanelSound, PlayingHandsTheClipToThePlayerHook) {
    TPNC_2_8 panel;
    TTouchPanelSound* sound = panel.AddNewSound();
    QList<QPair<QByteArray, bool>> played;
    auto previous = TTouchPanelSound::SetPlayHook([&](const QByteArray& wave, bool wait) { played.append({wave, wait}); });
    sound->Play(false); // no clip: nothing to play
    sound->SetWave(MakeWave(8000, 80));
    sound->Play(false);
    sound->Play(true);
    TTouchPanelSound::SetPlayHook(previous);
    ASSERT_EQ(played.size(), 2);
    EXPECT_EQ(played[0].first, sound->GetWave());
    EXPECT_FALSE(played[0].second);
    EXPECT_TRUE(played[1].second);
}

namespace {

// The real player in this process: no hook. The process has no sound server
// (the test support gives it a runtime folder of its own, and PULSE_SERVER
// names a socket nobody listens on), so nothing can play.
class PanelSoundPlayer : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        ASSERT_TRUE(mDir.isValid());
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + mDir.filePath(QStringLiteral("none"))));
    }
    void TearDown() override {
        qunsetenv("PULSE_SERVER");
        PanelFixture::TearDown();
    }
    // A clip of Channels channels in the given libsndfile WAV sub-format.
    QByteArray Clip(int Format, int Channels, int Rate) {
        const QString path = mDir.filePath(QStringLiteral("clip.wav"));
        SF_INFO info{};
        info.samplerate = Rate;
        info.channels = Channels;
        info.format = SF_FORMAT_WAV | Format;
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        if (!file) return {};
        std::vector<float> samples(size_t(Rate / 10 * Channels));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(std::sin(double(i) * 0.05) * 0.5);
        sf_writef_float(file, samples.data(), sf_count_t(samples.size() / size_t(Channels)));
        sf_close(file);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir mDir;
};

} // namespace

TEST_F(PanelSoundPlayer, EveryStoredFormatPlaysWithoutACrashAndEachPlayWithoutAServerSaysWhy) {
    TPNC_2_8 panel;
    struct Case {
        const char* name;
        int format, channels, rate;
    } cases[] = {
        {"8-bit unsigned", SF_FORMAT_PCM_U8, 1, 8000},   {"16-bit", SF_FORMAT_PCM_16, 1, 22050},
        {"16-bit stereo", SF_FORMAT_PCM_16, 2, 44100},   {"24-bit", SF_FORMAT_PCM_24, 2, 48000},
        {"32-bit", SF_FORMAT_PCM_32, 1, 16000},          {"32-bit float", SF_FORMAT_FLOAT, 1, 44100},
        {"mu-law", SF_FORMAT_ULAW, 1, 8000},             {"A-law", SF_FORMAT_ALAW, 1, 8000},
        {"IMA ADPCM", SF_FORMAT_IMA_ADPCM, 1, 11025},
    };
    std::vector<TTouchPanelSound*> sounds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTouchPanelSound* sound = panel.AddNewSound();
        sound->SetWave(Clip(c.format, c.channels, c.rate));
        ASSERT_EQ(sound->GetSampleRate(), c.rate);
        sounds.push_back(sound);
    }
    // The sound as a download block brings back (the clip rebuilt around its samples).
    sounds.push_back(qobject_cast<TTouchPanelSound*>(BlockRoundTrip(panel, sounds[3])));
    ASSERT_TRUE(sounds.back());

    // Each is decoded and offered to the sound server; with none, each Play
    // says why in a box, whether the caller waits for the end or not.
    for (TTouchPanelSound* sound : sounds) {
        sound->Play(false);
        sound->Play(true);
    }
    const size_t plays = 2 * sounds.size();
    EXPECT_TRUE(testsupport::WaitFor([&] { return mBoxes->Boxes().size() >= plays; }));
    ASSERT_EQ(mBoxes->Boxes().size(), plays);
    for (const platform::MessageBoxRequest& box : mBoxes->Boxes()) {
        EXPECT_EQ(box.caption, QStringLiteral("Play sound"));
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Sounds cannot be played on this computer: no sound "
                                                       "server answers (")))
            << box.text.toStdString();
        EXPECT_EQ(box.icon, platform::MsgIcon::Warning);
    }
}
