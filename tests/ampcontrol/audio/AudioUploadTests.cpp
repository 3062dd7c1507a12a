// The audio clip upload window, opened from the main window's menu, against
// the simulated amplifier's sound memory behind the link's transport seam.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/audio/AudioFileUploadFrm.h"
#include "ampcontrol/forms/usbtools/PcmConverter.h"
#include "platform/WaveFile.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"
#include "tests/ampcontrol/forms/ZcsTestState.h"
#include "tests/peers/SimAmpSoundSlots.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

using zcs::CheckSoundClipLength;
using zcs::InstallAudioUpload;
using zcs::SoundReplyTimeout;
using zcs::TAmpCtrlMainForm;
using zcs::TfrmSoundUpload;

using namespace zcstest;
using platform::RegistryScope;
using platform::TRegistryKey;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The box text that ends every successful upload.
const QString kSuccess = QStringLiteral("Audio file has been uploaded successfully");

// A WAV file written by libsndfile: a sine of `freq` Hz at half scale on every channel.
void MakeWav(const QString& path, int rate, int channels, int sfFormat, int frames, double freq = 440) {
    // The sub-format is ORed with SF_FORMAT_WAV. Samples are interleaved, with frame f holding the
    // same value on every channel, and libsndfile converts the floats to the sub-format.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | sfFormat;
    SNDFILE* sf = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr);
    std::vector<float> s(size_t(frames) * size_t(channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[size_t(f * channels + c)] = float(0.5 * std::sin(2 * kPi * freq * f / rate));
    sf_writef_float(sf, s.data(), frames);
    sf_close(sf);
}

// The file's samples as 16-bit little-endian bytes, read by libsndfile.
QByteArray Read16(const QString& path) {
    // sf_readf_short converts any sub-format to 16 bits, so this is the converter-independent
    // reference for the unconverted cases. It returns an empty array when the file cannot be
    // opened.
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!sf) return {};
    std::vector<short> s(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(sf, s.data(), info.frames);
    sf_close(sf);
    QByteArray out(qsizetype(s.size() * 2), '\0');
    for (size_t i = 0; i < s.size(); ++i)
        qToLittleEndian<int16_t>(s[i], out.data() + 2 * i);
    return out;
}

// Root mean square of PCM bytes relative to full scale.
double Rms(const QByteArray& pcm, int bits) {
    // 8-bit samples are unsigned around 128, and 16-bit samples are signed little-endian. A
    // trailing odd byte is ignored, and empty PCM gives 0.
    double sum = 0;
    qsizetype n = 0;
    if (bits == 8) {
        for (char c : pcm) {
            const double v = (uint8_t(c) - 128) / 128.0;
            sum += v * v;
            ++n;
        }
    } else {
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2, ++n) {
            const double v = qFromLittleEndian<int16_t>(pcm.constData() + i) / 32768.0;
            sum += v * v;
        }
    }
    return n ? std::sqrt(sum / double(n)) : 0;
}

// A RIFF chunk: id, little-endian body size, body, and one pad byte after an odd-sized body. The
// pad byte is not counted in the size.
QByteArray Chunk(const char* id, const QByteArray& body) {
    QByteArray c(id, 4);
    char n[4];
    qToLittleEndian<uint32_t>(uint32_t(body.size()), n);
    c.append(n, 4).append(body);
    if (body.size() & 1) c.append('\0');
    return c;
}

// PCM wave-format body: tag 1, channels, rate, byte rate, block alignment, bits. For 8000 Hz, mono
// and 8 bits, this gives a byte rate of 8000 and an alignment of 1.
QByteArray Fmt(int rate, int channels, int bits) {
    QByteArray f(16, '\0');
    qToLittleEndian<uint16_t>(1, f.data());
    qToLittleEndian<uint16_t>(uint16_t(channels), f.data() + 2);
    qToLittleEndian<uint32_t>(uint32_t(rate), f.data() + 4);
    qToLittleEndian<uint32_t>(uint32_t(rate * channels * bits / 8), f.data() + 8);
    qToLittleEndian<uint16_t>(uint16_t(channels * bits / 8), f.data() + 12);
    qToLittleEndian<uint16_t>(uint16_t(bits), f.data() + 14);
    return f;
}

void WriteRiff(const QString& path, const QByteArray& chunks) {
    QByteArray r("RIFF");
    char n[4];
    // The RIFF size counts the "WAVE" tag (4 bytes) plus the chunks.
    qToLittleEndian<uint32_t>(uint32_t(chunks.size() + 4), n);
    r.append(n, 4).append("WAVE").append(chunks);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(r);
}

// An 8 kHz 8-bit mono file with the given samples (and a LIST chunk before them).
void WriteU8(const QString& path, const QByteArray& samples) {
    // The LIST chunk between fmt and data means the reader has to skip a chunk it does not use.
    WriteRiff(path, Chunk("fmt ", Fmt(8000, 1, 8)) + Chunk("LIST", QByteArray("INFOtest")) +
                        Chunk("data", samples));
}

class AudioUpload : public ::testing::Test {
protected:
    // InstallAudioUpload sets the main window's hook that opens the upload window; TearDown clears
    // the hook again.
    void SetUp() override {
        ResetProgramState();
        InstallAudioUpload();
    }
    void TearDown() override {
        delete form;
        form = nullptr;
        TAmpCtrlMainForm::Hooks().OpenAudioUpload = {};
        // Posted deferred deletes are flushed, so no window from this test is still alive in the
        // next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
    }

    void SetOption(const QString& name, const QString& value) {
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(name, value);
        key.Flush();
    }

    // The main window on a serial port or TCP, with the amplifier found.
    void Start(bool tcp = false) {
        // The options are written before the main window is constructed, so the window can read
        // them. TCP uses the "Ethernet" port together with the loopback address.
        if (tcp) SetOption(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
        SetOption(QStringLiteral("Port"), tcp ? QStringLiteral("Ethernet") : QStringLiteral("ttyS7"));
        form = new TAmpCtrlMainForm;
        // A 2 ms poll interval speeds up discovery. The wait ends once one amplifier with six
        // zones is known.
        form->PollZonesForDevicesTimer.setInterval(2);
        form->show();
        ASSERT_TRUE(testsupport::WaitFor(
            [] { return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == 6; }, 5000));
        Settle();
    }

    // Lets the amplifier's answers and queued steps run until nothing moves.
    void Settle(int ms = 60) { SettleLink(*sim.state, ms); }

    // Opens the window from the main window's menu; waits for the amplifier's capabilities.
    TfrmSoundUpload* Open() {
        // The window must be the main window's only TfrmSoundUpload child and must serve zone 0.
        // Until the capability reply arrives, nothing in the window can be used.
        EXPECT_TRUE(form->mnuUploadSoundFile->isEnabled());
        form->mnuUploadSoundFile->trigger();
        const auto windows = form->findChildren<TfrmSoundUpload*>();
        EXPECT_EQ(windows.size(), 1);
        if (windows.isEmpty()) return nullptr;
        w = windows.front();
        EXPECT_EQ(w->GetZone(), 0);
        EXPECT_TRUE(testsupport::WaitFor([&] { return !w->AwaitingCapabilities(); }, 3000));
        Settle();
        return w;
    }

    void ChooseFile(const QString& path) {
        // The answer is queued before the click, so the file dialog returns the path without being
        // shown.
        files.QueueAnswer(path);
        w->btnSelectFile->click();
    }

    QStringList FormatNames() const {
        QStringList names;
        for (int i = 0; i < w->cmbFormat->count(); ++i)
            names << w->cmbFormat->itemText(i);
        return names;
    }

    void SelectCode(int code) {
        // Looks up the combo entry by its item data (the format code), not by its position.
        const int i = w->cmbFormat->findData(code);
        ASSERT_GE(i, 0) << "format " << code << " not offered";
        w->cmbFormat->setCurrentIndex(i);
    }

    // Clicks Upload and waits until the upload has ended and its box is shown.
    void Upload() {
        // Counts the boxes before the click, so only a box the upload adds ends the wait.
        const size_t before = boxes.Boxes().size();
        w->btnOK->click();
        ASSERT_TRUE(testsupport::WaitFor([&] { return boxes.Boxes().size() > before; }, 5000));
        Settle();
    }

    QString LastBoxText() const { return boxes.Boxes().empty() ? QString() : boxes.Boxes().back().text; }

    // A line the amplifier sends by itself.
    void Inject(const QByteArray& line) {
        InjectLine(form->mBusComms, *sim.state, line);
        Settle();
    }

    // Counts the lines sent since index `from` that start with `prefix`.
    int Count(size_t from, const QByteArray& prefix) const {
        int n = 0;
        for (const QByteArray& l : sim.LinesSince(from))
            if (l.startsWith(prefix)) ++n;
        return n;
    }

    SimAmpScope sim;
    // Declared after sim because it is built on the amplifier in sim.state; members are
    // constructed in declaration order.
    peers::SimAmpSoundSlots sound{*sim.state->amp};
    platform::RecordingAnswerer boxes;
    platform::RecordingFileDialogAnswerer files;
    QTemporaryDir dir;
    TAmpCtrlMainForm* form = nullptr;
    TfrmSoundUpload* w = nullptr;
};

// unconverted marks a case whose file samples are uploaded unchanged as 16 bits.
struct ConvertCase {
    int rate, channels, sfFormat;
    int choose; // 0: the preselected format
    int expectedCode;
    bool unconverted;
};

// Each case writes a 50 ms sine in the given layout, uploads it and compares the slot with the
// converter's output and with format-independent measures. The slots cycle 1 to 4, so the fifth
// and sixth cases overwrite slots 1 and 2.
TEST_F(AudioUpload, FilesOfSeveralFormatsArriveConvertedInTheirSlots) {
    const ConvertCase cases[] = {
        {44100, 2, SF_FORMAT_PCM_16, 0, 12, true}, // uploaded as the file holds it
        {48000, 1, SF_FORMAT_PCM_16, 0, 10, true},
        {22050, 1, SF_FORMAT_PCM_U8, 1, 1, false}, // 22.05 kHz to 11 kHz, 8 bit
        {32000, 2, SF_FORMAT_FLOAT, 0, 11, false}, // float to 16 bit
        {44100, 2, SF_FORMAT_PCM_24, 6, 6, false}, // stereo 24 bit to 8 bit mono
        {16000, 1, SF_FORMAT_PCM_16, 2, 2, false}, // 16 kHz to 8 kHz, 8 bit
    };
    Start();
    ASSERT_TRUE(Open());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Audio File Upload"));
    EXPECT_EQ(w->txtMemoryAvailable->text(), QStringLiteral("256 KB"));
    int index = 0;
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.channels << " ch, format " << std::hex << c.sfFormat);
        const int slot = index++ % 4 + 1;
        w->cmbPurpose->setCurrentIndex(slot - 1);
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->btnSelectFile->isEnabled(); }, 3000));
        const QString path = dir.filePath(QStringLiteral("clip%1.wav").arg(index));
        // For example, 44100 Hz gives 2205 frames.
        const int frames = c.rate / 20; // 50 ms
        MakeWav(path, c.rate, c.channels, c.sfFormat, frames);
        ChooseFile(path);
        ASSERT_EQ(w->txtFilename->text(), path);
        if (c.choose) SelectCode(c.choose);
        ASSERT_EQ(w->SelectedCode(), c.expectedCode);
        ASSERT_TRUE(w->btnOK->isEnabled());
        const int requests = sound.CapabilityRequests();
        Upload();
        EXPECT_EQ(LastBoxText(), kSuccess);
        // The finished upload asks again for the memory figures.
        EXPECT_EQ(sound.CapabilityRequests(), requests + 1);

        // What the converter makes of the file is what the amplifier holds.
        TWaveFile wave;
        QString error;
        ASSERT_TRUE(ReadWaveFile(path, wave, error)) << error.toStdString();
        QByteArray expected = ConvertWaveToCode(wave, c.expectedCode);
        const TPcmFormat& f = *PcmFormat(c.expectedCode);
        // For 8-bit mono, the expected bytes get the same leading-constant trim as the uploaded
        // clip.
        if (f.Bits == 8 && f.Channels == 1) TrimLeadingConstant(expected);
        const peers::SimSoundSlot got = sound.Slot(slot);
        EXPECT_EQ(got.format, c.expectedCode);
        EXPECT_TRUE(got.Complete());
        EXPECT_EQ(got.pcm, expected);

        // Independent of the converter: the samples as libsndfile reads them,
        // or the length at the target rate and the sine's level.
        if (c.unconverted) {
            EXPECT_EQ(got.pcm, Read16(path));
        } else {
            const int frameBytes = f.Channels * f.Bits / 8;
            // The frame count scaled to the target rate, for example 800 frames at 16 kHz give 400
            // at 8 kHz. The 3-frame tolerance absorbs rounding and the trim.
            const double expectedFrames = double(frames) * f.Rate / c.rate;
            EXPECT_NEAR(double(got.pcm.size()) / frameBytes, expectedFrames, 3.0);
            // A half-scale sine has an RMS of 0.5/√2 ≈ 0.354; 0.03 leaves room for 8-bit
            // quantization.
            EXPECT_NEAR(Rms(got.pcm, f.Bits), 0.5 / std::sqrt(2.0), 0.03);
        }
    }

    // Deleting a slot clears it in the amplifier and asks for the figures again.
    const int requests = sound.CapabilityRequests();
    ASSERT_FALSE(sound.Slot(2).pcm.isEmpty());
    // The second delete entry clears slot 2, as the checks below show, and leaves slot 1 alone.
    w->mnuDelete->actions().at(1)->trigger();
    Settle();
    EXPECT_EQ(sound.Deletes(), 1);
    EXPECT_TRUE(sound.Slot(2).pcm.isEmpty());
    EXPECT_FALSE(sound.Slot(1).pcm.isEmpty());
    EXPECT_EQ(sound.CapabilityRequests(), requests + 1);

    // Showing the window again (as after a dialog) keeps the chosen slot.
    const int purpose = w->cmbPurpose->currentIndex();
    ASSERT_NE(purpose, 0);
    // Hiding and showing the window again keeps the chosen slot and sends no new capability
    // request.
    w->hide();
    w->show();
    Settle();
    EXPECT_EQ(w->cmbPurpose->currentIndex(), purpose);
    EXPECT_EQ(sound.CapabilityRequests(), requests + 1);
}

TEST_F(AudioUpload, SmallPacketsSplitTheClipAsAnnounced) {
    // With 64-byte packets, the 100-byte clip needs two packets. The first carries the format code
    // and the total length, so it has room for fewer clip bytes than the second.
    peers::SimSoundConfig config;
    config.packetSize = 64;
    sound.SetConfig(config);
    Start();
    ASSERT_TRUE(Open());
    QByteArray samples;
    for (int i = 0; i < 100; ++i)
        samples.append(char(100 + i));
    const QString path = dir.filePath(QStringLiteral("short.wav"));
    WriteU8(path, samples);
    ChooseFile(path);
    EXPECT_EQ(FormatNames(), QStringList{QStringLiteral("8 kHz, 8 bit mono PCM")});
    // 100 bytes are shown as "0 KB", so the figure is rounded down to whole kilobytes.
    EXPECT_EQ(w->txtMemoryRequired->text(), QStringLiteral("0 KB"));
    const size_t from = sim.state->lines.size();
    Upload();
    EXPECT_EQ(LastBoxText(), kSuccess);
    // 56 clip bytes with the format code and the total length, then 44 with the offset.
    const auto chunks = sound.Chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].lead, 2);
    EXPECT_EQ(chunks[0].word, 100u);
    EXPECT_EQ(chunks[0].clipBytes, 56);
    EXPECT_EQ(chunks[1].lead, 0);
    EXPECT_EQ(chunks[1].word, 56u);
    EXPECT_EQ(chunks[1].clipBytes, 44);
    EXPECT_EQ(sound.Slot(1).pcm, samples);
    // The serial number, slot and lead bytes as they went out.
    EXPECT_EQ(Count(from, "250012340102"), 1);
    EXPECT_EQ(Count(from, "2500123401000000"), 1);
}

struct CutCase {
    uint32_t memory;
    unsigned answer;    // 0: no question expected
    int expectedLength; // -1: nothing sent
    const char* message;
};

// Each case sets the free memory and a queued answer. Memory 100 fits the clip and asks nothing.
// Memory 80 asks first: No sends nothing, and Yes sends the clip cut after sample 70. Memory 0
// still asks, then refuses an empty clip.
TEST_F(AudioUpload, ClipLargerThanTheMemoryIsCutAtAZeroCrossingAfterTheQuestion) {
    // 70 samples above mid level, then 30 below: the crossing lies between 69 and 70.
    QByteArray samples;
    for (int i = 0; i < 100; ++i)
        samples.append(char(i < 70 ? 130 + i % 10 : 120 - i % 5));
    const CutCase cases[] = {
        {100, 0, 100, "Audio file has been uploaded successfully"},
        {80, platform::MB_NO, -1, "The file is too large. Continue anyway?"},
        // Sample 70 (120) is nearer to 128 than sample 69 (139): the clip ends with it.
        {80, platform::MB_YES, 71, "Audio file has been uploaded successfully"},
        {0, platform::MB_YES, -1, "The audio clip is empty: there is nothing to upload."},
    };
    Start();
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    WriteU8(path, samples);
    for (const CutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.memory << " bytes free");
        peers::SimSoundConfig config;
        config.memorySize = c.memory;
        sound.SetConfig(config);
        // Deleting the previous window leaves one child for Open to find; on the first pass w is
        // null.
        delete w;
        ASSERT_TRUE(Open());
        ChooseFile(path);
        // Clearing after ChooseFile means only the boxes from the upload attempt are counted.
        boxes.Clear();
        if (c.answer) boxes.QueueAnswer(c.answer);
        const size_t chunksBefore = sound.Chunks().size();
        w->btnOK->click();
        Settle();
        ASSERT_FALSE(boxes.Boxes().empty());
        // The question must be the first box exactly when an answer was queued.
        EXPECT_EQ(boxes.Boxes().front().text == QStringLiteral("The file is too large. Continue anyway?"),
                  c.answer != 0);
        EXPECT_EQ(LastBoxText(), QString::fromLatin1(c.message));
        if (c.expectedLength < 0) {
            EXPECT_EQ(sound.Chunks().size(), chunksBefore);
        } else {
            EXPECT_EQ(sound.Slot(1).pcm, samples.left(c.expectedLength));
            EXPECT_TRUE(sound.Slot(1).Complete());
        }
    }
}

struct ReplyCase {
    const char* what;
    std::vector<int> reply;
    bool browse;
    const char* memory;
    const char* message; // "" for none
};

// Each raw capability reply is served to a freshly opened window. The case fixes whether browsing
// is enabled, the memory text and the box text. Only in the last case is browsing possible, and
// then only the known codes appear as formats.
TEST_F(AudioUpload, CapabilityRepliesWithoutRoomOrUsableFormatsAreRefused) {
    const ReplyCase cases[] = {
        {"packets of 8 bytes hold no clip bytes",
         {0x12, 0x34, 1, 0, 1, 0, 0, 0, 8, 1, 2},
         false,
         "",
         "The amplifier's sound memory report cannot be used (capability reply allows no clip bytes per "
         "packet)."},
        {"packet length 0",
         {0x12, 0x34, 1, 0, 1, 0, 0, 0, 0, 1},
         false,
         "",
         "The amplifier's sound memory report cannot be used (capability reply allows no clip bytes per "
         "packet)."},
        {"too short",
         {0x12, 0x34, 1, 0, 1, 0, 0, 1, 0},
         false,
         "",
         "The amplifier's sound memory report cannot be used (capability reply shorter than 10 bytes)."},
        {"only unknown codes",
         {0x12, 0x34, 1, 0, 1, 0, 0, 1, 0, 14, 15, 0, 16},
         false,
         "64 KB",
         "The amplifier offers no sound format that can be uploaded."},
        {"unknown codes beside known ones",
         {0x12, 0x34, 1, 0, 1, 0, 0, 1, 0, 1, 14, 20, 9},
         true,
         "64 KB",
         ""},
    };
    Start();
    const QString path = dir.filePath(QStringLiteral("cd.wav"));
    MakeWav(path, 44100, 2, SF_FORMAT_PCM_16, 441);
    // The file is 10 ms of 44.1 kHz stereo 16-bit audio, used only to fill the format list.
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        sound.SetRawCapabilityReply(c.reply);
        boxes.Clear();
        delete w;
        ASSERT_TRUE(Open());
        EXPECT_EQ(w->btnSelectFile->isEnabled(), c.browse);
        EXPECT_EQ(w->txtMemoryAvailable->text(), QString::fromLatin1(c.memory));
        EXPECT_EQ(LastBoxText(), QString::fromLatin1(c.message));
        if (c.browse) {
            // Only the known codes are offered.
            ChooseFile(path);
            EXPECT_EQ(FormatNames(), (QStringList{QStringLiteral("11 kHz, 8 bit mono PCM"),
                                                  QStringLiteral("44.1 kHz, 16 bit mono PCM")}));
        }
    }
}

// Acknowledgements sent by the amplifier on its own must not move an upload forward or show a box.
// This holds when no upload runs, after an upload has finished, and for an acknowledgement that
// does not match the running upload.
TEST_F(AudioUpload, StrayAcknowledgementsAreIgnored) {
    Start();
    ASSERT_TRUE(Open());
    // No upload runs: an acknowledgement sends nothing and shows nothing.
    size_t from = sim.state->lines.size();
    Inject(sound.AckLine(0x00, 1));
    Inject(sound.AckLine(0xFF, 1));
    EXPECT_EQ(Count(from, "25"), 0);
    EXPECT_TRUE(boxes.Boxes().empty());

    // After a finished upload a late acknowledgement neither sends nor reports again.
    const QString path = dir.filePath(QStringLiteral("a.wav"));
    MakeWav(path, 8000, 1, SF_FORMAT_PCM_16, 800);
    ChooseFile(path);
    Upload();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    from = sim.state->lines.size();
    Inject(sound.AckLine(0x00, 1));
    EXPECT_EQ(Count(from, "25"), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // An acknowledgement for another zone does not drive an upload either.
    peers::SimSoundConfig config;
    // With 64-byte packets, the 1600-byte clip needs several packets. SilentAfter(0) stops the
    // simulated amplifier from acknowledging, so only injected lines drive the upload.
    config.packetSize = 64;
    sound.SetConfig(config);
    w->cmbPurpose->setCurrentIndex(1);
    Settle();
    sound.SilentAfter(0);
    w->btnOK->click();
    Settle();
    from = sim.state->lines.size();
    Inject(sound.AckLine(0x03, 2));
    EXPECT_EQ(Count(from, "25"), 0);
    Inject(sound.AckLine(0x00, 2));
    // Only the second, matching acknowledgement causes exactly one more packet to be sent.
    EXPECT_EQ(Count(from, "25"), 1);
    w->close();
}

// A TCP transport whose connection drops when the amplifier hangs up.
class DroppingTransport : public SimAmpTransport {
public:
    // The shared flag lets the test hang up the connection from inside the simulated amplifier.
    DroppingTransport(TTavexBusComms& link, std::shared_ptr<SimLinkState> s, std::shared_ptr<bool> down)
        : SimAmpTransport(link, std::move(s), true), mDown(std::move(down)) {}
    bool IsActive() const override { return !*mDown; }
    void WriteStream(const QByteArray& bytes) override {
        if (*mDown) return;
        SimAmpTransport::WriteStream(bytes);
        // The flag can switch during the write itself; posting a connection event then makes the
        // link notice the loss, because no further write would.
        if (*mDown) mLink.PostConnectionEvent();
    }

private:
    std::shared_ptr<bool> mDown;
};

TEST_F(AudioUpload, ConnectionLostInTheMiddleEndsTheUploadWithAMessage) {
    auto down = std::make_shared<bool>(false);
    auto state = sim.state;
    // The TCP transport factory is replaced for this test and the old one is put back at the end.
    const TTransportFactory old = TTavexBusComms::SetTransportFactory(
        TransportTCP, [state, down](TTavexBusComms& link, const QString&, TCommsDeviceType) {
            TTransportOpenResult r;
            r.Transport = std::make_unique<DroppingTransport>(link, state, down);
            return r;
        });
    peers::SimSoundConfig config;
    config.packetSize = 64;
    sound.SetConfig(config);
    Start(true);
    ASSERT_TRUE(Open());
    const QString path = dir.filePath(QStringLiteral("b.wav"));
    MakeWav(path, 8000, 1, SF_FORMAT_PCM_16, 800);
    ChooseFile(path);
    // The hang-up comes from the simulated amplifier partway through the packets. The checks below
    // expect four chunks to have arrived, an incomplete slot and the window back to idle.
    sound.HangUpAfter(3, [down] { *down = true; });
    w->btnOK->click();
    ASSERT_TRUE(testsupport::WaitFor([&] { return !boxes.Boxes().empty(); }, 2000));
    EXPECT_EQ(LastBoxText(),
              QStringLiteral("The connection to the amplifier was lost. The audio file upload was stopped."));
    EXPECT_FALSE(w->Uploading());
    EXPECT_FALSE(w->ProgressBar->isVisible());
    EXPECT_EQ(sound.Chunks().size(), 4u);
    EXPECT_FALSE(sound.Slot(1).Complete());
    EXPECT_TRUE(w->cmbPurpose->isEnabled());
    TTavexBusComms::SetTransportFactory(TransportTCP, old);
}

struct SilenceCase {
    const char* what;
    bool errorReport;
};

TEST_F(AudioUpload, MissingAcknowledgementsEndTheUploadAfterTheInactivityLimit) {
    Start();
    peers::SimSoundConfig config;
    config.packetSize = 64;
    sound.SetConfig(config);
    ASSERT_TRUE(Open());
    const QString path = dir.filePath(QStringLiteral("c.wav"));
    MakeWav(path, 8000, 1, SF_FORMAT_PCM_16, 800);
    ChooseFile(path);
    // The manual clock drives the upload's inactivity limit. SoundReplyTimeout alone keeps the
    // upload running, and one more millisecond ends it.
    platform::ManualClock clock(50000);
    for (SilenceCase c : {SilenceCase{"silence", false}, SilenceCase{"error report", true}}) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        // An error report with {6} must also leave "Buffer overflow in amplifier" in the main
        // window's status text.
        if (c.errorReport)
            sound.ErrorReportAfter(2, {6});
        else
            sound.SilentAfter(2);
        w->btnOK->click();
        Settle();
        EXPECT_TRUE(w->Uploading());
        EXPECT_TRUE(w->ProgressBar->isVisible());
        EXPECT_FALSE(w->btnOK->isEnabled());
        clock.Advance(SoundReplyTimeout);
        Settle(150);
        EXPECT_TRUE(w->Uploading()) << "ended before the limit";
        clock.Advance(1);
        ASSERT_TRUE(testsupport::WaitFor([&] { return !boxes.Boxes().empty(); }, 2000));
        EXPECT_EQ(LastBoxText(),
                  QStringLiteral("The amplifier did not acknowledge the audio data. The audio file "
                                 "upload was stopped."));
        EXPECT_FALSE(w->Uploading());
        EXPECT_TRUE(w->btnOK->isEnabled());
        EXPECT_FALSE(sound.Slot(1).Complete());
        if (c.errorReport) {
            EXPECT_TRUE(form->StatusText().contains(QStringLiteral("Buffer overflow in amplifier")));
        }
        // Clears the fault so that the next case and the capability check start from an answering
        // amplifier.
        sound.ClearFaults();
    }
    // A silent amplifier never reports its memory: the request ends too.
    boxes.Clear();
    // Choosing another slot asks for the capabilities again; with a silent amplifier, that request
    // ends after the same limit.
    sim.state->silent = true;
    w->cmbPurpose->setCurrentIndex(2);
    EXPECT_TRUE(w->AwaitingCapabilities());
    EXPECT_FALSE(w->btnSelectFile->isEnabled());
    clock.Advance(SoundReplyTimeout + 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !boxes.Boxes().empty(); }, 2000));
    EXPECT_EQ(LastBoxText(), QStringLiteral("The amplifier did not report its sound memory."));
    EXPECT_FALSE(w->AwaitingCapabilities());
}

struct FileCase {
    const char* name;
    QByteArray bytes;
    const char* message; // after the path
};

// A good file is chosen before each bad one, so each refusal must also clear the earlier choice:
// name, Upload button and required memory. The cases are a wrong RIFF id, no data chunk, an empty
// data chunk and a 14-byte wave-format chunk.
TEST_F(AudioUpload, BadAndEmptyFilesAreRefusedWithAMessage) {
    const QByteArray fmt = Chunk("fmt ", Fmt(8000, 1, 8));
    auto riff = [](const QByteArray& chunks) {
        QByteArray r("RIFF");
        char n[4];
        qToLittleEndian<uint32_t>(uint32_t(chunks.size() + 4), n);
        return r.append(n, 4).append("WAVE").append(chunks);
    };
    const FileCase cases[] = {
        {"no-riff.wav", QByteArray("RIFX0000WAVE"), " does not have a valid RIFF ID."},
        {"no-data.wav", riff(fmt + Chunk("LIST", "INFO")), " does not contain sound data."},
        {"empty-data.wav", riff(fmt + Chunk("data", QByteArray())), " does not contain sound data."},
        {"short-fmt.wav", riff(Chunk("fmt ", QByteArray(14, '\1')) + Chunk("data", "ab")),
         " has a wave-form chunk shorter than 16 bytes."},
    };
    Start();
    ASSERT_TRUE(Open());
    const QString good = dir.filePath(QStringLiteral("good.wav"));
    MakeWav(good, 8000, 1, SF_FORMAT_PCM_16, 800);
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseFile(good);
        ASSERT_TRUE(w->btnOK->isEnabled());
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        boxes.Clear();
        ChooseFile(path);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(LastBoxText(), path + QString::fromLatin1(c.message));
        EXPECT_TRUE(w->txtFilename->text().isEmpty());
        EXPECT_FALSE(w->btnOK->isEnabled());
        EXPECT_TRUE(w->txtMemoryRequired->text().isEmpty());
    }
    // The length field of the first chunk takes at most 4 bytes.
    QString error;
    // A length of 0 and lengths above 32 bits are refused, while 1 and 0xFFFFFFFF pass. The error
    // text comes from the last refused call.
    for (const auto& [length, ok] : std::vector<std::pair<qint64, bool>>{
             {0, false}, {1, true}, {0xFFFFFFFFLL, true}, {0x100000000LL, false}})
        EXPECT_EQ(CheckSoundClipLength(length, error), ok) << length;
    EXPECT_TRUE(error.startsWith(QStringLiteral("The audio clip is too large to upload")));
}

TEST_F(AudioUpload, Screenshot) {
    Start();
    ASSERT_TRUE(Open());
    const QString path = dir.filePath(QStringLiteral("doorbell.wav"));
    MakeWav(path, 44100, 2, SF_FORMAT_PCM_16, 44100 / 4);
    ChooseFile(path);
    // The progress bar is forced to 40% and made visible for the image, and the window is made at
    // least 460 pixels wide.
    w->ProgressBar->setRange(0, 100);
    w->ProgressBar->setValue(40);
    w->ProgressBar->show();
    w->resize(w->sizeHint().expandedTo(QSize(460, 0)));
    Settle();
    EXPECT_TRUE(testsupport::SaveScreenshot(w, QStringLiteral("zcs-audio-upload")));
}

} // namespace
