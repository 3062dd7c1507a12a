// Panel sounds played through a real sound server: each case starts a
// PulseAudio daemon of its own with a null sink (in the case's own runtime
// folder), plays clips through TTouchPanelSound::Play as the designer does,
// records the sink's monitor with parec and compares what came out with the
// clips. A machine where the daemon cannot start fails these tests.
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/SineFit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <pulse/simple.h>
#include <sndfile.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
// Below this a recorded sample is silence (the null sink mixes nothing into
// pure zeros; one step of 16 bits is 3e-5).
constexpr double kSilence = 0.002;

double Seconds(int64_t Frames) { return double(Frames) / kRate; }
int64_t FramesOf(double Seconds) { return int64_t(std::lrint(Seconds * kRate)); }

// A clip as samples (-1..1, mono) and as a WAV file. At kRate in 16 bits
// the samples are exactly what the file holds, and what comes out is
// compared sample by sample; a clip at another rate, which the server
// resamples, is measured by its length alone (Rate is its own).
struct TClip {
    std::vector<double> Samples;
    QByteArray Wave;
    int Rate = kRate;
    bool Exact() const { return Rate == kRate; }
};

// Values at Rate in a WAV file of Channels channels (each the same) and the
// libsndfile sub-format Format.
TClip MakeClip(const std::vector<double>& Values, int Rate = kRate, int Channels = 1,
               int Format = SF_FORMAT_PCM_16) {
    TClip clip;
    clip.Rate = Rate;
    std::vector<double> frames;
    for (double v : Values) {
        v = std::clamp(v, -1.0, 32767.0 / 32768);
        if (Format == SF_FORMAT_PCM_16) v = std::lrint(v * 32768) / 32768.0; // as the file holds it
        clip.Samples.push_back(v);
        frames.insert(frames.end(), size_t(Channels), v);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.wav"));
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = Channels;
    info.format = SF_FORMAT_WAV | Format;
    if (SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info)) {
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        sf_writef_double(file, frames.data(), sf_count_t(Values.size()));
        sf_close(file);
    }
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) clip.Wave = f.readAll();
    return clip;
}

// A WAV file written byte by byte: 16-bit PCM of Channels channels at Rate
// whose sound data is Data (any length, a part of a frame included).
QByteArray RawWave(int Channels, uint32_t Rate, const QByteArray& Data) {
    auto le = [](QByteArray& To, uint32_t Value, int Bytes) {
        char b[4];
        qToLittleEndian(Value, b);
        To.append(b, Bytes);
    };
    QByteArray body("WAVEfmt ");
    le(body, 16, 4);
    le(body, 1, 2); // PCM
    le(body, uint32_t(Channels), 2);
    le(body, Rate, 4);
    le(body, Rate * uint32_t(Channels) * 2, 4);
    le(body, uint32_t(Channels) * 2, 2);
    le(body, 16, 2);
    body.append("data");
    le(body, uint32_t(Data.size()), 4);
    body.append(Data);
    if (Data.size() & 1) body.append('\0');
    QByteArray file("RIFF");
    le(file, uint32_t(body.size()), 4);
    return file + body;
}

// Tone bursts: each part is a tone of Frequency Hz (0: silence) at Level for Seconds.
struct TPart {
    double Frequency, Level, Seconds;
};
TClip Tones(std::initializer_list<TPart> Parts, int Rate = kRate, int Channels = 1, int Format = SF_FORMAT_PCM_16) {
    std::vector<double> values;
    for (const TPart& p : Parts)
        for (int64_t i = 0, n = std::lrint(p.Seconds * Rate); i < n; ++i)
            values.push_back(p.Level * std::sin(2 * testsupport::kPi * p.Frequency * double(i) / Rate));
    return MakeClip(values, Rate, Channels, Format);
}

int64_t FirstSound(const std::vector<double>& Samples, int64_t From = 0) {
    for (int64_t i = std::max<int64_t>(0, From); i < int64_t(Samples.size()); ++i)
        if (std::abs(Samples[size_t(i)]) > kSilence) return i;
    return -1;
}

int64_t LastSound(const std::vector<double>& Samples) {
    for (int64_t i = int64_t(Samples.size()) - 1; i >= 0; --i)
        if (std::abs(Samples[size_t(i)]) > kSilence) return i;
    return -1;
}

// Stretches of sound parted by at least 20 ms of silence.
int Bursts(const std::vector<double>& Samples) {
    int bursts = 0;
    int64_t quiet = FramesOf(1.0);
    for (double v : Samples) {
        if (std::abs(v) > kSilence) {
            if (quiet >= FramesOf(0.02)) ++bursts;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return bursts;
}

// A PulseAudio daemon of the test's own: a null sink "test" as its only
// output, listening on a socket in Folder.
class TTestSoundServer {
public:
    explicit TTestSoundServer(const QString& Folder) : mFolder(Folder) {}
    ~TTestSoundServer() { Kill(); }
    QString Socket() const { return mFolder + QStringLiteral("/native"); }
    QString Address() const { return QStringLiteral("unix:") + Socket(); }

    // Starts the daemon and waits until its socket is there; false with the
    // reason when it cannot start.
    bool Start(QString& Error) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            Error = QStringLiteral("pulseaudio is not installed (scripts/install-deps.sh installs it)");
            return false;
        }
        QDir().mkpath(mFolder);
        QFile::remove(Socket()); // left by a daemon that was killed
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), mFolder);
        env.remove(QStringLiteral("PULSE_SERVER"));
        mDaemon.setProcessEnvironment(env);
        mDaemon.setProcessChannelMode(QProcess::MergedChannels);
        // As root the daemon warns that it is meant for --system; it runs.
        mDaemon.start(program,
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                       QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                       QStringLiteral("--disable-shm=yes"), QStringLiteral("--realtime=no"),
                       QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"),
                       // No rewinds: the sink would mix a clip that starts into
                       // what its monitor has already handed out, and the
                       // recording would miss the clip's first 20 ms.
                       QStringLiteral("-L"),
                       QStringLiteral("module-null-sink sink_name=test rate=%1 norewinds=1").arg(kRate),
                       QStringLiteral("-L"),
                       QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + Socket()});
        if (!mDaemon.waitForStarted(20000)) {
            Error = QStringLiteral("pulseaudio did not start: ") + mDaemon.errorString();
            return false;
        }
        testsupport::WaitFor([&] { return QFile::exists(Socket()) || mDaemon.state() != QProcess::Running; });
        if (mDaemon.state() != QProcess::Running || !QFile::exists(Socket())) {
            Error = QStringLiteral("pulseaudio stopped or opened no socket:\n") +
                    QString::fromLocal8Bit(mDaemon.readAll());
            return false;
        }
        return true;
    }
    // Ends the daemon at once, as a crash does.
    void Kill() {
        if (mDaemon.state() == QProcess::NotRunning) return;
        mDaemon.kill();
        mDaemon.waitForFinished(20000);
    }

private:
    QString mFolder;
    QProcess mDaemon;
};

// Records the null sink's monitor (mono, 16 bits, kRate) with parec.
class TMonitorRecorder {
public:
    ~TMonitorRecorder() { Stop(); }
    bool Start(const TTestSoundServer& Server, QString& Error) {
        Stop();
        mData.clear();
        const QString program = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (program.isEmpty()) {
            Error = QStringLiteral("parec is not installed (scripts/install-deps.sh installs it)");
            return false;
        }
        QObject::connect(&mParec, &QProcess::readyReadStandardOutput, &mParec,
                         [this] { mData += mParec.readAllStandardOutput(); });
        mParec.start(program, {QStringLiteral("--server=") + Server.Address(), QStringLiteral("-d"),
                               QStringLiteral("test.monitor"), QStringLiteral("--raw"),
                               QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                               QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        // Recording has begun once the first samples arrive.
        testsupport::WaitFor([&] { return !mData.isEmpty() || mParec.state() == QProcess::NotRunning; });
        if (mData.isEmpty()) {
            Error = QStringLiteral("parec recorded nothing: ") + QString::fromLocal8Bit(mParec.readAllStandardError());
            return false;
        }
        return true;
    }
    void Stop() {
        QObject::disconnect(&mParec, nullptr, nullptr, nullptr);
        if (mParec.state() == QProcess::NotRunning) return;
        mParec.kill();
        mParec.waitForFinished(20000);
    }
    int64_t Frames() const { return int64_t(mData.size() / 2); }
    // The samples recorded from frame From on.
    std::vector<double> Samples(int64_t From) const {
        std::vector<double> out;
        const auto* s = reinterpret_cast<const short*>(mData.constData());
        for (int64_t i = From; i < Frames(); ++i)
            out.push_back(s[i] / 32768.0);
        return out;
    }

private:
    QProcess mParec;
    QByteArray mData;
};

// What came out for one clip, found in a recording where the clips of one
// go were played in order (each begins after the one before).
struct THeard {
    double Milliseconds = 0; // from its first sound to the last sound of the recording while it played
    double Deviation = 1;    // the largest difference from the clip, sample by sample
};

// Finds each clip in Recording, in order, and takes it out of what is left,
// so a clip playing over another is measured on its own; Rest is what no
// clip accounts for, where each clip's deviation is read.
std::vector<THeard> Analyse(std::vector<double> Recording, const std::vector<const TClip*>& Clips,
                            std::vector<double>& Rest) {
    std::vector<THeard> heard(Clips.size());
    std::vector<int64_t> offsets(Clips.size(), -1);
    int64_t from = 0;
    for (size_t k = 0; k < Clips.size(); ++k) {
        const TClip& clip = *Clips[k];
        const int64_t onset = FirstSound(Recording, from);
        const int64_t clipFirst = FirstSound(clip.Samples);
        if (onset < 0 || clipFirst < 0) continue;
        heard[k].Milliseconds = 1000.0 * Seconds(LastSound(Recording) - onset + 1);
        from = onset + 1;
        if (!clip.Exact()) continue;
        offsets[k] = onset - clipFirst;
        for (size_t i = 0; i < clip.Samples.size(); ++i)
            if (const int64_t at = offsets[k] + int64_t(i); at >= 0 && at < int64_t(Recording.size()))
                Recording[size_t(at)] -= clip.Samples[i];
    }
    for (size_t k = 0; k < Clips.size(); ++k) {
        if (!Clips[k]->Exact() && heard[k].Milliseconds > 0) heard[k].Deviation = 0; // not compared
        if (offsets[k] < 0) continue;
        heard[k].Deviation = 0;
        for (size_t i = 0; i < Clips[k]->Samples.size(); ++i) {
            const int64_t at = offsets[k] + int64_t(i);
            const double left =
                at < int64_t(Recording.size()) ? Recording[size_t(at)] : -Clips[k]->Samples[i]; // not recorded
            heard[k].Deviation = std::max(heard[k].Deviation, std::abs(left));
        }
    }
    Rest = std::move(Recording);
    return heard;
}

// The clip's own length from its first to its last sound, as Analyse measures it.
double SoundingMilliseconds(const TClip& Clip) {
    return 1000.0 * double(LastSound(Clip.Samples) - FirstSound(Clip.Samples) + 1) / Clip.Rate;
}

class PanelSoundServer : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The runtime folder is the case's own (tests/support/TestMain.cpp),
        // so cases in parallel processes never share a daemon.
        mServer = std::make_unique<TTestSoundServer>(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                                                     QStringLiteral("/sound-server"));
        QString error;
        ASSERT_TRUE(mServer->Start(error)) << error.toStdString();
        qputenv("PULSE_SERVER", QFile::encodeName(mServer->Address()));
        ASSERT_TRUE(mRecorder.Start(*mServer, error)) << error.toStdString();
    }
    void TearDown() override {
        mRecorder.Stop();
        mServer.reset();
        qunsetenv("PULSE_SERVER");
        PanelFixture::TearDown();
    }

    // Plays the clips one after another (each once the one before is heard;
    // Wait as Play takes it) and returns what the recording holds from the
    // first Play on, once the sound has ended (0.3 s of silence after it) or
    // the clips' time and 8 s have gone by without that.
    std::vector<double> PlayAndRecord(TTouchPanel& Panel, const std::vector<const TClip*>& Clips, bool Wait) {
        const int64_t mark = mRecorder.Frames();
        double total = 0;
        for (size_t i = 0; i < Clips.size(); ++i) {
            if (i > 0) // the one before is heard
                testsupport::WaitFor([&] { return FirstSound(mRecorder.Samples(mark)) >= 0; });
            TTouchPanelSound* sound = Panel.AddNewSound();
            sound->SetWave(Clips[i]->Wave);
            sound->Play(Wait);
            total += double(Clips[i]->Samples.size()) / Clips[i]->Rate;
        }
        testsupport::WaitFor([&] {
            const std::vector<double> got = mRecorder.Samples(mark);
            const int64_t last = LastSound(got);
            return (last >= 0 && int64_t(got.size()) - last > FramesOf(0.3)) ||
                   int64_t(got.size()) > FramesOf(total + 8.0);
        });
        return mRecorder.Samples(mark);
    }

    std::unique_ptr<TTestSoundServer> mServer;
    TMonitorRecorder mRecorder;
};

} // namespace

// Every sample of a clip comes out of the sound server, whether the caller
// waits for the end or not, also while another sound plays.
TEST_F(PanelSoundServer, EveryClipIsHeardToItsLastSample) {
    TPNC_2_8 panel;
    const TClip click = Tones({{2400, 1.0, 0.030}});              // 30 ms at full scale
    const TClip softClick = Tones({{2400, 0.4, 0.030}});          // to play over another sound
    const TClip twoBeeps = Tones({{1000, 0.6, 0.1}, {0, 0, 0.15}, {1000, 0.6, 0.1}});
    const TClip twoTones = Tones({{440, 0.5, 0.5}, {660, 0.5, 0.5}}); // 1 s
    // A tenth of a second of it is no whole number of frames.
    const TClip lowRate = Tones({{440, 0.5, 0.5}, {660, 0.5, 0.5}}, 11025, 2, SF_FORMAT_PCM_U8);
    struct Case {
        const char* name;
        std::vector<const TClip*> clips;
        bool wait;
        int bursts;
    } cases[] = {
        {"a 30 ms click, waiting for its end", {&click}, true, 1},
        {"two beeps, not waiting", {&twoBeeps}, false, 2},
        {"1 s of two tones, waiting for its end", {&twoTones}, true, 1},
        {"1 s of two tones with a click played over it", {&twoTones, &softClick}, false, 1},
        {"1 s of two tones, 8-bit stereo at 11,025 Hz", {&lowRate}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> recorded = PlayAndRecord(panel, c.clips, c.wait);
        std::vector<double> rest;
        const std::vector<THeard> heard = Analyse(recorded, c.clips, rest);
        for (size_t i = 0; i < c.clips.size(); ++i) {
            const double expected = SoundingMilliseconds(*c.clips[i]);
            std::printf("[ measured ] %s, clip %zu: %.1f ms of %.1f ms heard, %s %.4f\n", c.name, i + 1,
                        heard[i].Milliseconds, expected,
                        c.clips[i]->Exact() ? "largest deviation" : "resampled, deviation not compared:",
                        heard[i].Deviation);
            EXPECT_NEAR(heard[i].Milliseconds, expected, 15.0) << "clip " << i + 1;
            EXPECT_LT(heard[i].Deviation, 0.01) << "clip " << i + 1 << " differs from what came out";
        }
        EXPECT_EQ(Bursts(recorded), c.bursts);
        if (c.clips.front()->Exact())
            EXPECT_EQ(LastSound(rest), -1)
                << "sound no clip accounts for, up to " << 1000.0 * Seconds(LastSound(rest)) << " ms";
        // The last tone of the two is there at its level.
        const int64_t onset = FirstSound(recorded);
        const TClip* first = c.clips.front();
        if (onset >= 0 && (first == &twoTones || first == &lowRate) &&
            int64_t(recorded.size()) >= onset + FramesOf(1.0)) {
            const std::vector<double> tail(recorded.begin() + onset + FramesOf(0.9),
                                           recorded.begin() + onset + FramesOf(0.99));
            EXPECT_NEAR(testsupport::FitSine(tail, 660, kRate).amplitude, 0.5, 0.02);
        }
    }
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

// The daemon killed while a clip plays, then started again on the same
// socket: the clip cut off and a Play while it is gone each give a box, and
// the next Play once it is back is heard whole.
TEST_F(PanelSoundServer, AfterTheServerComesBackTheNextSoundIsHeard) {
    TPNC_2_8 panel;
    const TClip longTone = Tones({{500, 0.3, 3.0}});
    const TClip twoTones = Tones({{440, 0.5, 0.5}, {660, 0.5, 0.5}});
    TTouchPanelSound* sound = panel.AddNewSound();
    sound->SetWave(longTone.Wave);
    const int64_t mark = mRecorder.Frames();
    sound->Play(false);
    ASSERT_TRUE(testsupport::WaitFor([&] { return FirstSound(mRecorder.Samples(mark)) >= 0; }));
    mRecorder.Stop();
    mServer->Kill();
    EXPECT_TRUE(testsupport::WaitFor([&] { return !mBoxes->Boxes().empty(); }, 5000))
        << "no box for the clip the server's end cut off";
    sound->Play(false);
    EXPECT_TRUE(testsupport::WaitFor([&] { return mBoxes->Boxes().size() >= 2; }, 5000))
        << "no box for a Play while the server is gone";
    const QString said[] = {QStringLiteral("The sound was not played to its end: the sound server ended the "
                                           "connection ("),
                            QStringLiteral("Sounds cannot be played on this computer: no sound server answers (")};
    EXPECT_EQ(mBoxes->Boxes().size(), 2u);
    for (size_t i = 0; i < std::min<size_t>(2, mBoxes->Boxes().size()); ++i) {
        const platform::MessageBoxRequest& box = mBoxes->Boxes()[i];
        std::printf("[ box      ] %s\n", box.text.toLocal8Bit().constData());
        EXPECT_TRUE(box.text.startsWith(said[i])) << box.text.toStdString();
        EXPECT_EQ(box.caption, QStringLiteral("Play sound"));
        EXPECT_EQ(box.icon, platform::MsgIcon::Warning);
    }

    const size_t boxes = mBoxes->Boxes().size();

    QString error;
    ASSERT_TRUE(mServer->Start(error)) << error.toStdString();
    ASSERT_TRUE(mRecorder.Start(*mServer, error)) << error.toStdString();
    const std::vector<double> recorded = PlayAndRecord(panel, {&twoTones}, true);
    std::vector<double> rest;
    const THeard heard = Analyse(recorded, {&twoTones}, rest).front();
    std::printf("[ measured ] after the restart: %.1f ms of %.1f ms heard, largest deviation %.4f\n",
                heard.Milliseconds, SoundingMilliseconds(twoTones), heard.Deviation);
    EXPECT_NEAR(heard.Milliseconds, SoundingMilliseconds(twoTones), 15.0);
    EXPECT_LT(heard.Deviation, 0.01);
    EXPECT_EQ(mBoxes->Boxes().size(), boxes) << "a box although the sound played";
}

// A long sound started again and again (Ctrl+P held with key repeat) asks
// for more clips at once than a sound server serves connections (PulseAudio
// 64): only MaxPlayingAtOnce play, each Play beyond them gets a box saying
// so, none says that no server answers, and once they have ended the next
// clip is heard whole.
TEST_F(PanelSoundServer, MoreSoundsAtOnceThanTheBoundSayTooManyPlay) {
    TPNC_2_8 panel;
    constexpr int plays = 70;
    // Long enough that every Play starts while the first still plays (a
    // connection takes a while to open); 16 at once stay below full scale.
    const TClip tone = Tones({{440, 0.02, 2.0}});
    TTouchPanelSound* sound = panel.AddNewSound();
    sound->SetWave(tone.Wave);
    const int64_t mark = mRecorder.Frames();
    for (int i = 0; i < plays; ++i) sound->Play(false);
    // The clips play and end: 0.3 s of silence after the sound.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        const std::vector<double> got = mRecorder.Samples(mark);
        const int64_t last = LastSound(got);
        return last >= 0 && int64_t(got.size()) - last > FramesOf(0.3);
    })) << "the clips were not heard, or did not end";
    const std::vector<double> recorded = mRecorder.Samples(mark);
    const double heardMs = 1000.0 * Seconds(LastSound(recorded) - FirstSound(recorded) + 1);
    std::printf("[ measured ] %d plays at once: sound heard for %.1f ms (a clip lasts %.1f ms), %zu boxes\n", plays,
                heardMs, SoundingMilliseconds(tone), mBoxes->Boxes().size());
    EXPECT_GT(heardMs, SoundingMilliseconds(tone) - 15.0) << "a clip was cut short";
    const QString tooMany = QStringLiteral("The sound was not played: %1 sounds are playing already, as many as are "
                                           "played at once (each holds a connection to the sound server, which "
                                           "serves only so many). Play it again once one of them has ended.")
                                .arg(TTouchPanelSound::MaxPlayingAtOnce);
    EXPECT_EQ(mBoxes->Boxes().size(), size_t(plays - TTouchPanelSound::MaxPlayingAtOnce));
    for (const platform::MessageBoxRequest& box : mBoxes->Boxes()) {
        EXPECT_FALSE(box.text.contains(QStringLiteral("no sound server answers"))) << box.text.toStdString();
        EXPECT_EQ(box.text.toStdString(), tooMany.toStdString());
        EXPECT_EQ(box.caption, QStringLiteral("Play sound"));
        EXPECT_EQ(box.icon, platform::MsgIcon::Warning);
    }
    if (!mBoxes->Boxes().empty()) std::printf("[ box      ] %s\n", mBoxes->Boxes().front().text.toLocal8Bit().constData());

    mBoxes->Clear();
    const TClip twoTones = Tones({{440, 0.5, 0.2}, {660, 0.5, 0.2}});
    const std::vector<double> after = PlayAndRecord(panel, {&twoTones}, true);
    std::vector<double> rest;
    const THeard heard = Analyse(after, {&twoTones}, rest).front();
    EXPECT_NEAR(heard.Milliseconds, SoundingMilliseconds(twoTones), 15.0) << "the next clip once they ended";
    EXPECT_LT(heard.Deviation, 0.01);
    EXPECT_TRUE(mBoxes->Boxes().empty()) << mBoxes->Boxes().front().text.toStdString();
}

// Other programs hold every connection the server serves: a Play says the
// server serves no more, not that no server answers; once one is let go the
// clip is heard.
TEST_F(PanelSoundServer, AServerServingNoMoreConnectionsIsNotCalledAbsent) {
    TPNC_2_8 panel;
    const TClip twoTones = Tones({{440, 0.5, 0.2}, {660, 0.5, 0.2}});
    TTouchPanelSound* sound = panel.AddNewSound();
    sound->SetWave(twoTones.Wave);
    std::vector<pa_simple*> held;
    auto releaseAll = qScopeGuard([&] {
        for (pa_simple* s : held) pa_simple_free(s);
    });
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    const QByteArray server = QFile::encodeName(mServer->Address());
    int refused = 0;
    for (int i = 0; i < 80 && !refused; ++i) {
        int error = 0;
        if (pa_simple* s = pa_simple_new(server.constData(), "other program", PA_STREAM_PLAYBACK, nullptr, "held",
                                         &spec, nullptr, nullptr, &error))
            held.push_back(s);
        else
            refused = error;
    }
    ASSERT_NE(refused, 0) << "the server took " << held.size() << " connections and refused none";
    std::printf("[ measured ] the server took %zu connections besides the recorder's\n", held.size());
    sound->Play(false);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !mBoxes->Boxes().empty(); }, 5000)) << "no box";
    const platform::MessageBoxRequest& box = mBoxes->Boxes().front();
    std::printf("[ box      ] %s\n", box.text.toLocal8Bit().constData());
    EXPECT_FALSE(box.text.contains(QStringLiteral("no sound server answers"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The sound cannot be played: the sound server closed the "
                                                   "connection as it was opened (")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("as it does when it already serves as many connections as it "
                                                 "takes (a PulseAudio server takes 64, from all programs together)")))
        << box.text.toStdString();

    mBoxes->Clear();
    pa_simple_free(held.back());
    held.pop_back();
    const std::vector<double> recorded = PlayAndRecord(panel, {&twoTones}, true);
    std::vector<double> rest;
    const THeard heard = Analyse(recorded, {&twoTones}, rest).front();
    EXPECT_NEAR(heard.Milliseconds, SoundingMilliseconds(twoTones), 15.0);
    EXPECT_TRUE(mBoxes->Boxes().empty()) << mBoxes->Boxes().front().text.toStdString();
}

// Clips the sound server is not asked to play: sound data with no whole
// frame, and a rate the server takes with no channel count. Each Play gives a
// box naming why, and nothing is heard.
TEST_F(PanelSoundServer, AClipThatCannotBePlayedSaysWhy) {
    TPNC_2_8 panel;
    const QByteArray millisecond(768 * 2, '\x10'); // 768 mono frames of 16 bits
    const QByteArray millisecondStereo(768 * 4, '\x10');
    struct Case {
        const char* name;
        QByteArray wave;
        QString text;
    } cases[] = {
        {"3 bytes of 16-bit stereo", RawWave(2, kRate, QByteArray(3, '\x10')),
         QStringLiteral("The sound cannot be played: its sound data (3 bytes) holds no whole frame of 2 "
                        "channels at 16 bits, so there is nothing to play.")},
        {"1 byte of 16-bit mono", RawWave(1, kRate, QByteArray(1, '\x10')),
         QStringLiteral("The sound cannot be played: its sound data (1 byte) holds no whole frame of 1 "
                        "channel at 16 bits, so there is nothing to play.")},
        {"768000 Hz mono", RawWave(1, 768000, millisecond),
         QStringLiteral("The sound cannot be played: the sound server takes no sound of 768000 Hz with 1 channel.")},
        {"768000 Hz stereo", RawWave(2, 768000, millisecondStereo),
         QStringLiteral("The sound cannot be played: the sound server takes no sound of 768000 Hz with 2 channels.")},
    };
    const int64_t mark = mRecorder.Frames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mBoxes->Clear();
        TTouchPanelSound* sound = panel.AddNewSound();
        sound->SetWave(c.wave);
        ASSERT_FALSE(sound->GetWave().isEmpty());
        for (const bool wait : {false, true}) {
            SCOPED_TRACE(wait ? "waiting for its end" : "not waiting");
            sound->Play(wait);
            if (!testsupport::WaitFor([&] { return mBoxes->Boxes().size() == (wait ? 2u : 1u); }, 5000)) {
                ADD_FAILURE() << "no box";
                continue;
            }
            const platform::MessageBoxRequest& box = mBoxes->Boxes().back();
            std::printf("[ box      ] %s\n", box.text.toLocal8Bit().constData());
            EXPECT_EQ(box.text.toStdString(), c.text.toStdString());
            EXPECT_EQ(box.caption, QStringLiteral("Play sound"));
        }
    }
    EXPECT_EQ(FirstSound(mRecorder.Samples(mark)), -1) << "something was heard";
}
