#pragma once
// A sound of the panel: a WAV clip read through libsndfile (the checked
// reader of platform/WaveFile.h), its sample rate and duration, the
// standard-sound flag the sound gallery sets, and playing it on the desktop.
// Playback goes through a replaceable hook: by default the samples go to the
// desktop's sound server (PipeWire or PulseAudio) through libpulse's simple
// API, a connection of its own for each clip, drained before it closes so
// that every sample is heard, on a thread of its own for each clip, at most
// MaxPlayingAtOnce clips at once; a Play that plays nothing, or cuts a clip
// short, says why in a box. Tests that count plays install their own hook.
// GUI thread (the playing threads touch no GUI object: a failure is posted
// to the GUI thread).
#include "panelkit/BinData.h"
#include "panelkit/TouchPanelObject.h"

#include <QStringList>
#include <functional>

class TTouchPanelSound : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{5D7E3B19-8A42-4C6F-B0D3-1E9F2A6C8B57}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelSound)
    Q_PROPERTY(QByteArray Wave READ GetWave WRITE SetWave)
    Q_PROPERTY(QByteArray UnreadWave READ GetUnreadWave WRITE SetUnreadWave)
    Q_PROPERTY(bool Standard READ GetStandard WRITE SetStandard)

public:
    // Plays a WAV file held in memory; Wait: return only when it has ended.
    using TPlayHook = std::function<void(const QByteArray& Wave, bool Wait)>;

    explicit TTouchPanelSound(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    // Panel sounds are clicks, chimes and announcements: a clip longer than a
    // minute is refused at import (a minute of CD-quality stereo is already a
    // 10 MB download block), and so is a file above 64 MB before it is read.
    static constexpr int MaxImportSeconds = 60;
    static constexpr qint64 MaxImportFileSize = qint64(64) << 20;
    // Reads a WAV file; a file that is not one, or that breaks the limits
    // above, raises ETavexError with the reason and changes nothing.
    void LoadFromFile(const QString& FileName);
    // The WAV file as read (empty: no sound). Setting it replaces a sound
    // whose stored text did not read, too.
    QByteArray GetWave() const { return mWave; }
    void SetWave(const QByteArray& Value);
    // The stored text of a sound whose text is no Base64, or whose bytes are
    // no WAV file, as read: the sound holds no clip, and the text is written
    // back unchanged until the sound is replaced (empty: the text read, if
    // any, held a clip).
    QByteArray GetUnreadWave() const { return mUnreadWave; }
    void SetUnreadWave(const QByteArray& Value);
    bool HasUnreadableWave() const { return !mUnreadWave.isEmpty(); }
    // Samples per second; 0 when the sound holds no valid clip.
    int GetSampleRate() const { return mSampleRate; }
    // Length in milliseconds (0 without a valid clip).
    int GetDuration() const;
    // The clip lasts longer than an import allows (a file may hold one).
    bool ExceedsImportLength() const {
        return mSampleRate > 0 && mFrames > int64_t(MaxImportSeconds) * mSampleRate;
    }
    // The length in seconds as the reports give it ("1560.0").
    QString LengthText() const;
    bool GetStandard() const { return mStandard; }
    void SetStandard(bool Value) { SetRecorded(mStandard, Value, "Standard"); }

    // Plays the clip to its last sample; Wait: return when the sound server
    // has played it (events are handled meanwhile), else at once, with clips
    // playing over one another. Where it cannot play (no sound server, a
    // server that serves as many connections as it takes, MaxPlayingAtOnce
    // clips playing already, a format the server refuses, sound data with no
    // whole frame, the server gone while it plays), a box says why, one for
    // each Play (none on top of one still open), and the caller goes on.
    // Every Play opens a new connection, so a sound server that went away and
    // came back plays the next clip.
    void Play(bool Wait) const;
    // Clips of the process that play at once, each on a connection of its
    // own: well below the 64 connections a PulseAudio server serves, since
    // other programs hold some too.
    static constexpr int MaxPlayingAtOnce = 16;
    // Replaces the player (an empty hook restores the sound server's); returns the previous one.
    static TPlayHook SetPlayHook(TPlayHook Hook);

    uint8_t GetObjectTypeID() const override { return panelformat::otSound; }
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

private:
    // Reads the format and sound data of mWave; false when it holds no WAV file.
    bool Analyse();

    QByteArray mWave;
    QByteArray mUnreadWave;
    bool mStandard = false;
    // From the clip (not stored): format and the sound data's place.
    int mSampleRate = 0;
    int mChannels = 0;
    int mBitsPerSample = 0;
    int64_t mFrames = 0;
    QByteArray mPcm;
};

// The sounds of Sounds a load reports, each named by Name: those whose
// stored text holds no clip (no Base64, or no WAV file), and those longer than an import allows
// ("name: n seconds").
struct TSoundReports {
    QStringList Damaged;
    QStringList Long;
};
TSoundReports ReportSounds(const TZDMObjectList& Sounds,
                           const std::function<QString(const TTouchPanelSound*)>& Name);

// Load reports that configurations and galleries share; FileName is the file
// loaded. Each shows one warning naming the sounds, when there are any.
// Sounds whose stored text holds no clip (kept and saved unchanged).
void ShowDamagedSoundsWarning(const QString& FileName, const QStringList& Names);
// Sounds longer than an import allows: "name: n seconds" a line each.
void ShowLongSoundsWarning(const QString& FileName, const QStringList& Sounds);
