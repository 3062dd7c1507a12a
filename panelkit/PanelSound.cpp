#include "panelkit/PanelSound.h"

#include "model/Utils.h"
#include "model/XMLHelpers.h"
#include "panelkit/PanelXml.h"
#include "platform/EventPump.h"
#include "platform/FileIO.h"
#include "platform/MessageBox.h"
#include "platform/WaveFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const TagWave = "wave";

// The clip's samples go to the default audio output through QAudioSink as
// 16-bit PCM (32-bit floats where an output takes no 16-bit samples): no media
// back end and no decoder pipeline is involved, only the system's sound
// server. A machine that cannot play (no sound server, no output, a format
// the output refuses) is told once per series of failed attempts: the box
// comes again only after a sound has played, so the click sounds of a page
// never stack boxes up.
bool& PlayFailureShown() {
    static bool shown = false;
    return shown;
}

void ReportCannotPlay(const QString& Reason) {
    if (PlayFailureShown()) return;
    PlayFailureShown() = true;
    platform::ShowMessageBox(QStringLiteral("Sounds cannot be played on this computer: ") + Reason,
                             QStringLiteral("Play sound"), platform::MsgIcon::Warning, platform::MB_OK);
}

QByteArray ToSamples(const std::vector<float>& Samples, QAudioFormat::SampleFormat Format) {
    QByteArray out;
    if (Format == QAudioFormat::Float) {
        out.resize(qsizetype(Samples.size() * sizeof(float)));
        std::memcpy(out.data(), Samples.data(), size_t(out.size()));
        return out;
    }
    out.resize(qsizetype(Samples.size() * sizeof(int16_t)));
    auto* to = reinterpret_cast<int16_t*>(out.data());
    for (float f : Samples) *to++ = int16_t(std::lrint(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
    return out;
}

void PlayThroughAudioOutput(const QByteArray& Wave, bool Wait) {
    TWaveFile wave;
    QString error;
    if (!ParseWaveBytes(Wave, QStringLiteral("The sound"), wave, error)) {
        platform::ShowMessageBox(error, QStringLiteral("Play sound"), platform::MsgIcon::Warning, platform::MB_OK);
        return;
    }
    if (QMediaDevices::audioOutputs().isEmpty()) {
        ReportCannotPlay(QStringLiteral("no audio output was found (no sound server such as PipeWire or "
                                        "PulseAudio is running, or no sound device is present)."));
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(int(wave.Format.SamplesPerSec));
    format.setChannelCount(wave.Format.Channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Float);
    if (device.isNull() || !device.isFormatSupported(format)) {
        ReportCannotPlay(QStringLiteral("the audio output %1 takes no sound of %2 Hz with %3 channel(s).")
                             .arg(device.description())
                             .arg(format.sampleRate())
                             .arg(format.channelCount()));
        return;
    }
    // The sink belongs to the application, so one still playing at exit goes with it.
    auto* sink = new QAudioSink(device, format, QCoreApplication::instance());
    auto* buffer = new QBuffer(sink);
    buffer->setData(ToSamples(wave.Samples, format.sampleFormat()));
    buffer->open(QIODevice::ReadOnly);
    sink->start(buffer);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        delete sink;
        ReportCannotPlay(QStringLiteral("the audio output %1 could not be opened.").arg(device.description()));
        return;
    }
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State State) {
        if (State == QAudio::IdleState) { // everything has been played
            PlayFailureShown() = false;
            sink->deleteLater();
        } else if (State == QAudio::StoppedState) {
            const QAudio::Error failure = sink->error();
            sink->deleteLater();
            if (failure == QAudio::OpenError || failure == QAudio::IOError || failure == QAudio::FatalError)
                ReportCannotPlay(QStringLiteral("the audio output stopped with an error."));
        }
    });
    QPointer<QAudioSink> guard(sink);
    if (!Wait) return;
    // A clip lasts at most a few minutes; a stalled output does not hold the caller for ever.
    const qint64 limit = wave.Frames * 1000 / qMax<qint64>(1, wave.Format.SamplesPerSec) + 2000;
    QElapsedTimer waited;
    waited.start();
    while (guard && guard->state() == QAudio::ActiveState && waited.elapsed() < limit)
        platform::PumpEventsWaiting(50);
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
        PlayThroughAudioOutput(mWave, Wait);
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
