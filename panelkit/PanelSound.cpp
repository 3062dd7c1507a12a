#include "panelkit/PanelSound.h"

#include "model/Utils.h"
#include "model/XMLHelpers.h"
#include "panelkit/PanelXml.h"
#include "platform/EventPump.h"
#include "platform/FileIO.h"
#include "platform/MessageBox.h"
#include "platform/WaveFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <system_error>
#include <thread>

namespace {

const char* const TagWave = "wave";

// Clips play on the desktop's sound server through libpulse's simple API,
// as paplay does: a connection of its own for each clip, opened when the
// clip starts (so a server that went away and came back serves the next
// clip), the samples written, and the stream drained before it is closed,
// so the server plays every sample it holds. Each clip plays on a thread of
// its own: Play(false) returns at once and clips play over one another.
// A sound server serves only so many connections at once (PulseAudio 64,
// from all programs together), so at most MaxPlayingAtOnce clips of this
// process play at once: a Play beyond that plays nothing and says so (a
// clip held back would sound long after the key that asked for it, as key
// repeat asks for one clip after another). Connections are opened one at a
// time: a server socket queues only a few connections that wait to be
// taken, and clips started together saw some of theirs refused as though no
// server listened.
//
// A Play that plays nothing, or plays a clip only in part, shows a box on the
// GUI thread, one for each Play; a box that comes while one is still open is
// left out, since the open box already says so.
void ReportCannotPlay(const QString& Text) {
    static bool open = false;
    if (open) return;
    struct TOpen {
        TOpen() { open = true; }
        ~TOpen() { open = false; }
    } scope;
    platform::ShowMessageBox(Text, QStringLiteral("Play sound"), platform::MsgIcon::Warning, platform::MB_OK);
}

QString NoServerText(int Error) {
    return QStringLiteral("Sounds cannot be played on this computer: no sound server answers (%1). "
                          "A sound server such as PipeWire or PulseAudio plays the sounds of the desktop "
                          "session.")
        .arg(QString::fromUtf8(pa_strerror(Error)));
}

// A count of things as a sentence gives it: "1 channel", "2 channels".
QString Counted(qint64 Count, const QString& Singular) {
    return QStringLiteral("%1 %2").arg(Count).arg(Count == 1 ? Singular : Singular + QLatin1Char('s'));
}

// A server that answers takes a connection and closes it at once when it
// serves as many clients as it takes: PulseAudio serves 64, from all
// programs together. Nothing listening gives another error.
QString ServerFullText(int Error) {
    return QStringLiteral("The sound cannot be played: the sound server closed the connection as it was opened "
                          "(%1), as it does when it already serves as many connections as it takes (a PulseAudio "
                          "server takes 64, from all programs together). Play the sound again once other sounds "
                          "have ended, or close programs that play sound.")
        .arg(QString::fromUtf8(pa_strerror(Error)));
}

QString TooManyText() {
    return QStringLiteral("The sound was not played: %1 sounds are playing already, as many as are played at "
                          "once (each holds a connection to the sound server, which serves only so many). Play "
                          "it again once one of them has ended.")
        .arg(TTouchPanelSound::MaxPlayingAtOnce);
}

// A clip on its way to the sound server. The thread that plays it owns it
// with the GUI thread while that waits for the end; Done, WaiterGone and
// Failure are guarded by the players' lock.
struct TPlayback {
    QByteArray Wave;
    QByteArray ApplicationName;
    QByteArray StreamName;
    bool Waited = false; // the GUI thread waits for the end and shows a box itself
    bool Done = false;
    bool WaiterGone = false; // it waited longer than the clip can last
    QString Failure;
};

// The threads that play clips are detached and own what they use; this
// bookkeeping is never freed, so that a thread still playing while the
// process ends never finds it gone.
struct TPlayers {
    std::mutex Lock;
    std::condition_variable Ended;
    int Playing = 0; // clips whose threads run, each holding or opening a connection
    std::mutex Connecting; // held while a clip opens its connection
    // The application is ending: clips still playing are cut short and
    // nothing is posted to it any more.
    std::atomic<bool> Stopping{false};
    QCoreApplication* StopHookFor = nullptr;
};

TPlayers& Players() {
    static auto* players = new TPlayers;
    return *players;
}

// Runs as the application is destroyed: the clips playing are told to stop
// and given a moment to close their streams (a clip stops within a tenth of
// a second of being told, or once the server has played what it holds).
void StopPlaying() {
    TPlayers& players = Players();
    std::unique_lock lock(players.Lock);
    players.Stopping = true;
    players.Ended.wait_for(lock, std::chrono::seconds(3), [&] { return players.Playing == 0; });
}

// Called with the players' lock held.
void PostToApplication(std::function<void()> Call) {
    if (!Players().Stopping)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(Call), Qt::QueuedConnection);
}

QString PlayClip(TPlayback& Clip) {
    TWaveFile wave;
    QString error;
    if (!ParseWaveBytes(Clip.Wave, QStringLiteral("The sound"), wave, error)) return error;
    if (wave.Samples.empty())
        return QStringLiteral("The sound cannot be played: its sound data (%1) holds no whole frame of %2 at %3 "
                              "bits, so there is nothing to play.")
            .arg(Counted(wave.Data.size(), QStringLiteral("byte")),
                 Counted(wave.Format.Channels, QStringLiteral("channel")))
            .arg(wave.Format.BitsPerSample);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, wave.Format.SamplesPerSec, uint8_t(qMin<int>(wave.Format.Channels, 255))};
    pa_channel_map map;
    if (wave.Format.Channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec) ||
        !pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX))
        return QStringLiteral("The sound cannot be played: the sound server takes no sound of %1 Hz with %2.")
            .arg(wave.Format.SamplesPerSec)
            .arg(Counted(wave.Format.Channels, QStringLiteral("channel")));
    int code = 0;
    pa_simple* stream = nullptr;
    {
        std::lock_guard connecting(Players().Connecting);
        stream = pa_simple_new(nullptr, Clip.ApplicationName.constData(), PA_STREAM_PLAYBACK, nullptr,
                               Clip.StreamName.constData(), &spec, &map, nullptr, &code);
    }
    if (!stream) return code == PA_ERR_CONNECTIONTERMINATED ? ServerFullText(code) : NoServerText(code);
    // A tenth of a second at a time (whole frames: the server refuses part of
    // one), so that a clip stops soon once the application ends; the server
    // holds up to about two seconds ahead.
    const size_t frame = pa_frame_size(&spec);
    const size_t chunk = std::max(frame, pa_bytes_per_second(&spec) / 10 / frame * frame);
    const auto* data = reinterpret_cast<const char*>(wave.Samples.data());
    size_t left = wave.Samples.size() * sizeof(float);
    bool stopped = false;
    int failed = 0;
    while (left > 0 && !failed) {
        if (Players().Stopping) {
            stopped = true;
            break;
        }
        const size_t n = std::min(left, chunk);
        if (pa_simple_write(stream, data, n, &code) < 0) failed = code;
        data += n;
        left -= n;
    }
    if (stopped)
        pa_simple_flush(stream, nullptr);
    else if (!failed && pa_simple_drain(stream, &code) < 0)
        failed = code;
    pa_simple_free(stream);
    if (!failed) return {};
    return QStringLiteral("The sound was not played to its end: the sound server ended the connection (%1).")
        .arg(QString::fromUtf8(pa_strerror(failed)));
}

void PlayThread(const std::shared_ptr<TPlayback>& Clip) {
    const QString failure = PlayClip(*Clip);
    TPlayers& players = Players();
    std::lock_guard lock(players.Lock);
    Clip->Done = true;
    Clip->Failure = failure;
    if (!failure.isEmpty() && (!Clip->Waited || Clip->WaiterGone))
        PostToApplication([failure] { ReportCannotPlay(failure); });
    else if (Clip->Waited)
        PostToApplication([] {}); // wakes the waiting GUI thread
    --players.Playing;
    players.Ended.notify_all();
}

void PlayOnSoundServer(const QByteArray& Wave, const QString& Name, int Milliseconds, bool Wait) {
    auto clip = std::make_shared<TPlayback>();
    clip->Wave = Wave;
    clip->ApplicationName = QCoreApplication::applicationName().toUtf8();
    if (clip->ApplicationName.isEmpty()) clip->ApplicationName = "Sounds";
    clip->StreamName = Name.isEmpty() ? QByteArray("Sound") : Name.toUtf8();
    clip->Waited = Wait;
    TPlayers& players = Players();
    bool full = false;
    {
        std::lock_guard lock(players.Lock);
        if (players.StopHookFor != QCoreApplication::instance()) {
            players.StopHookFor = QCoreApplication::instance();
            players.Stopping = false;
            qAddPostRoutine(StopPlaying);
        }
        full = players.Playing >= TTouchPanelSound::MaxPlayingAtOnce;
        if (!full) ++players.Playing;
    }
    if (full) {
        ReportCannotPlay(TooManyText());
        return;
    }
    try {
        std::thread(PlayThread, clip).detach();
    } catch (const std::system_error& e) {
        {
            std::lock_guard lock(players.Lock);
            --players.Playing;
        }
        ReportCannotPlay(QStringLiteral("The sound cannot be played: no thread could be started for it (%1).")
                             .arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    if (!Wait) return;
    // The connection, the server's buffer and a slow machine add to the
    // clip's length; a stalled server does not hold the caller for ever.
    const qint64 limit = qint64(Milliseconds) + 5000;
    QElapsedTimer waited;
    waited.start();
    QString failure;
    for (;;) {
        {
            std::lock_guard lock(players.Lock);
            if (clip->Done) {
                failure = clip->Failure;
                break;
            }
            if (waited.elapsed() > limit) {
                clip->WaiterGone = true; // a failure still to come is posted
                break;
            }
        }
        platform::PumpEventsWaiting(50);
    }
    if (!failure.isEmpty()) ReportCannotPlay(failure);
}

TTouchPanelSound::TPlayHook& PlayHook() {
    static TTouchPanelSound::TPlayHook hook;
    return hook;
}

void AppendLE16(QByteArray& To, uint16_t Value) {
    char b[2];
    qToLittleEndian(Value, b);
    To.append(b, 2);
}

void AppendLE32(QByteArray& To, uint32_t Value) {
    char b[4];
    qToLittleEndian(Value, b);
    To.append(b, 4);
}

// A plain WAV file around PCM data.
QByteArray BuildWave(uint16_t FormatTag, int Channels, int Rate, int Bits, const QByteArray& Data) {
    const int blockAlign = Channels * ((Bits + 7) / 8);
    QByteArray fmt;
    AppendLE16(fmt, FormatTag);
    AppendLE16(fmt, uint16_t(Channels));
    AppendLE32(fmt, uint32_t(Rate));
    AppendLE32(fmt, uint32_t(Rate * blockAlign));
    AppendLE16(fmt, uint16_t(blockAlign));
    AppendLE16(fmt, uint16_t(Bits));
    QByteArray body("WAVE");
    body.append("fmt ");
    AppendLE32(body, uint32_t(fmt.size()));
    body.append(fmt);
    body.append("data");
    AppendLE32(body, uint32_t(Data.size()));
    body.append(Data);
    if (Data.size() & 1) body.append('\0');
    QByteArray file("RIFF");
    AppendLE32(file, uint32_t(body.size()));
    file.append(body);
    return file;
}

} // namespace

TTouchPanelSound::TTouchPanelSound(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

void TTouchPanelSound::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelSound*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetWave(mWave);
    d->SetUnreadWave(mUnreadWave);
    d->SetStandard(mStandard);
}

void TTouchPanelSound::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    if (mStandard) AddXMLTextElement(Element, "standard", YesNoString[1]);
    if (!mUnreadWave.isEmpty())
        AddXMLTextElement(Element, TagWave, mUnreadWave.constData());
    else if (!mWave.isEmpty())
        AddXMLTextElement(Element, TagWave, mWave.toBase64().constData());
}

void TTouchPanelSound::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    if (NameIs(Child.name(), TagWave)) {
        // Base64 as other tools and hand edits write it (wrapped, indented)
        // is read. Text that is no Base64, or whose bytes are no WAV file,
        // gives no clip; the text is kept to be written back as it was read.
        const QByteArrayView text(GetElementTextUtf8(Child));
        mWave.clear();
        mUnreadWave.clear();
        if (!Base64DecodeSkippingWhiteSpace(text, mWave) || (!Analyse() && !mWave.isEmpty())) {
            mWave.clear();
            mUnreadWave = text.toByteArray();
            Analyse();
        }
    } else if (NameIs(Child.name(), "standard")) {
        mStandard = panelxml::ReadBool(Child);
    }
}

bool TTouchPanelSound::Analyse() {
    mSampleRate = mChannels = mBitsPerSample = 0;
    mFrames = 0;
    mPcm.clear();
    if (mWave.isEmpty()) return false;
    TWaveFile wave;
    QString error;
    if (!ParseWaveBytes(mWave, GetName(), wave, error)) return false;
    mSampleRate = int(wave.Format.SamplesPerSec);
    mChannels = wave.Format.Channels;
    mBitsPerSample = wave.Format.BitsPerSample;
    mFrames = wave.Frames;
    mPcm = wave.Data;
    return true;
}

void TTouchPanelSound::LoadFromFile(const QString& FileName) {
    QByteArray bytes;
    QString error;
    if (!platform::ReadFileLimited(FileName, MaxImportFileSize, bytes, error))
        throw ETavexError(FileName + QStringLiteral(" cannot be opened: ") + error);
    TWaveFile wave;
    if (!ParseWaveBytes(bytes, FileName, wave, error) || wave.Format.SamplesPerSec == 0) throw ETavexError(error);
    if (wave.Frames > int64_t(MaxImportSeconds) * wave.Format.SamplesPerSec)
        throw ETavexError(QStringLiteral("The sound %1 lasts %2 seconds; a panel sound may last at most %3 seconds.")
                              .arg(FileName)
                              .arg(double(wave.Frames) / wave.Format.SamplesPerSec, 0, 'f', 1)
                              .arg(MaxImportSeconds));
    SetWave(bytes);
}

void TTouchPanelSound::SetWave(const QByteArray& Value) {
    if (Value == mWave && mUnreadWave.isEmpty()) return;
    // The stored text goes with the sound it stood for; undo brings it back
    // (its entry is reverted after the wave's).
    if (!mUnreadWave.isEmpty()) Updating("UnreadWave");
    Updating("Wave");
    mWave = Value;
    mUnreadWave.clear();
    Analyse();
    Updated();
}

void TTouchPanelSound::SetUnreadWave(const QByteArray& Value) {
    SetRecorded(mUnreadWave, Value, "UnreadWave");
}

int TTouchPanelSound::GetDuration() const {
    if (mSampleRate <= 0) return 0;
    return int(mFrames * 1000 / mSampleRate);
}

QString TTouchPanelSound::LengthText() const {
    return mSampleRate > 0 ? QString::number(double(mFrames) / mSampleRate, 'f', 1) : QStringLiteral("0.0");
}

TSoundReports ReportSounds(const TZDMObjectList& Sounds,
                           const std::function<QString(const TTouchPanelSound*)>& Name) {
    TSoundReports reports;
    for (TZDMObject* o : Sounds) {
        const auto* sound = qobject_cast<const TTouchPanelSound*>(o);
        if (!sound) continue;
        if (sound->HasUnreadableWave()) reports.Damaged << Name(sound);
        if (sound->ExceedsImportLength())
            reports.Long << QStringLiteral("%1: %2 seconds").arg(Name(sound), sound->LengthText());
    }
    return reports;
}

void ShowDamagedSoundsWarning(const QString& FileName, const QStringList& Names) {
    if (Names.isEmpty()) return;
    platform::ShowMessageBox(
        QStringLiteral("These sounds of %1 cannot be played (their stored data is no Base64, or "
                       "no WAV file); they are kept and saved unchanged:\r\n\r\n%2")
            .arg(FileName, Names.join(QStringLiteral("\r\n"))),
        QStringLiteral("Damaged sounds"), platform::MsgIcon::Warning, platform::MB_OK);
}

void ShowLongSoundsWarning(const QString& FileName, const QStringList& Sounds) {
    if (Sounds.isEmpty()) return;
    platform::ShowMessageBox(
        QStringLiteral("These sounds of %1 last longer than the %2 seconds a panel sound may "
                       "last (a longer one is refused when it is imported); they are kept as "
                       "they are:\r\n\r\n%3")
            .arg(FileName)
            .arg(TTouchPanelSound::MaxImportSeconds)
            .arg(Sounds.join(QStringLiteral("\r\n"))),
        QStringLiteral("Long sounds"), platform::MsgIcon::Warning, platform::MB_OK);
}

void TTouchPanelSound::Play(bool Wait) const {
    if (mWave.isEmpty()) return;
    if (PlayHook())
        PlayHook()(mWave, Wait);
    else
        PlayOnSoundServer(mWave, GetName(), GetDuration(), Wait);
}

TTouchPanelSound::TPlayHook TTouchPanelSound::SetPlayHook(TPlayHook Hook) {
    TPlayHook previous = std::move(PlayHook());
    PlayHook() = std::move(Hook);
    return previous;
}

// Block: sample rate (dword), channels, bits per sample (bytes), the length
// of the sound data (dword) and the data as the WAV file holds it. A sound
// without a valid clip is an empty clip.

int TTouchPanelSound::GetSize() const {
    return 4 + 1 + 1 + 4 + int(mPcm.size());
}

TBinData TTouchPanelSound::GetData() const {
    TBinData data;
    data.put_dword(uint32_t(mSampleRate));
    data.put_byte(uint8_t(mChannels));
    data.put_byte(uint8_t(mBitsPerSample));
    data.put_dword(uint32_t(mPcm.size()));
    for (char c : mPcm) data.put_byte(uint8_t(c));
    return data;
}

void TTouchPanelSound::SetData(TBinData& Data) {
    const int rate = int(Data.get_dword());
    const int channels = Data.get_byte();
    const int bits = Data.get_byte();
    const uint32_t length = Data.get_dword();
    if (length > uint32_t(Data.GetSize() - Data.Position()))
        throw EReadError(QStringLiteral("A sound block ends inside its sound data"));
    QByteArray pcm(int(length), Qt::Uninitialized);
    for (uint32_t i = 0; i < length; ++i) pcm[int(i)] = char(Data.get_byte());
    SetWave(rate > 0 && channels > 0 && !pcm.isEmpty() ? BuildWave(1, channels, rate, bits, pcm) : QByteArray());
}
