#pragma once
// Infra-red commands: a modulated pulse train in the compact form the keypads
// store and replay (TIRStream), and the maker's own generated codes
// (TTavexIRStream).
#include "model/CommandObjects.h"
#include "model/IRHexCode.h"
#include "model/IRTiming.h"
#include "model/TavexIRCodes.h"

class TIRStream : public TCommandObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6F0B2C51-8E1D-4A7B-9C3E-25D4B81F0A61}")
    TAVEX_MODEL_OBJECT(TIRStream)
    Q_PROPERTY(ushort ModulationPeriod READ GetModulationPeriod WRITE SetModulationPeriod)
    Q_PROPERTY(TIRStreamFormat Format READ GetFormat WRITE SetFormat)
    Q_PROPERTY(uint8_t Repeats READ GetRepeats WRITE SetRepeats)
    Q_PROPERTY(QString PeriodLengthsString READ GetPeriodLengthsString WRITE SetPeriodLengthsString)
    Q_PROPERTY(QString PeriodIDPairsString READ GetPeriodIDPairsString WRITE SetPeriodIDPairsString)
    // The whole timing as bytes: what undo records when a code replaces it
    // (the texts show only the lengths and pairs in use, so they cannot
    // carry it back exactly). Not part of snapshots: the fields above are.
    Q_PROPERTY(QByteArray Timing READ GetTimingBytes WRITE SetTimingBytes STORED false)

public:
    Q_INVOKABLE explicit TIRStream(TZDMObject* owner = nullptr);

    QString GetName() const override;
    bool IsEmpty() const override { return mTiming.IsEmpty(); }
    void LoadElement(const pugi::xml_node& element) override;
    // Checks one child element of the command's element as LoadElement reads it.
    static void CheckChildElement(const TCommandChild& child) { ReadElement(child, nullptr); }
    void Save(pugi::xml_node streamElement) const override;
    void Load(const pugi::xml_node& streamElement) override;
    QString Status() const override;
    bool Match(const TCommandObject* command) const override;

    // The whole timing, for code that replays or stores it.
    const TIRTiming& Timing() const { return mTiming; }
    // Carrier, format, repeats, 16 lengths, 160 pairs (little-endian);
    // another size raises EConvertError.
    QByteArray GetTimingBytes() const;
    void SetTimingBytes(const QByteArray& bytes);

    uint16_t GetModulationPeriod() const { return mTiming.ModulationPeriod; }
    void SetModulationPeriod(uint16_t value);
    TIRStreamFormat GetFormat() const { return mTiming.Format; }
    void SetFormat(TIRStreamFormat value);
    uint8_t GetRepeats() const { return mTiming.Repeats; }
    void SetRepeats(uint8_t value);

    // Carrier in Hz (0 for an unmodulated stream). Setting a frequency the
    // 16-bit period cannot hold raises EIRTimingError.
    double GetModulationFrequency() const;
    void SetModulationFrequency(double hz);

    uint16_t GetPeriodLength(int id) const { return mTiming.PeriodLengths[id & 15]; }
    void SetPeriodLength(int id, uint16_t value);
    double GetPeriodLengthDI(int id) const;
    void SetPeriodLengthDI(int id, double seconds);
    TPeriodIDPair GetPeriodIDPair(int i) const { return mTiming.PeriodIDPairs.at(i); }
    void SetPeriodIDPair(int i, const TPeriodIDPair& pair);
    void ClearIDPairs() { mTiming.ClearIDPairs(); }

    bool OneWord() const { return mTiming.OneWord(); }
    int GetEndPos(bool firstWord) const { return mTiming.GetEndPos(firstWord); }
    bool IsPeriodUsed(int id, int endPos) const { return mTiming.IsPeriodUsed(id, endPos); }

    QString GetPeriodLengthsString() const;
    void SetPeriodLengthsString(const QString& text);
    QString GetPeriodIDPairsString() const;
    void SetPeriodIDPairsString(const QString& text);

    QString GetHexCode() const;
    // Reads a hex code (irtiming::SetHexCode); what it had to shorten.
    TShortenedPeriods SetHexCode(const QString& text);

    // The relay module's code.
    void SetTavexCodeOld(TOptionalZone zone, int command);

protected:
    void AssignTo(QObject* dest) const override;
    // Replaces lengths and pairs without a report of their own.
    void SetTimingData(const TPeriodLengths& lengths, const TPeriodIDPairs& pairs);
    // Replaces the whole timing as one undo entry (nothing when equal).
    void SetTiming(const TIRTiming& timing);

private:
    // Reads one child element into `stream`; with null only checks it.
    static void ReadElement(const TCommandChild& child, TIRStream* stream);

    TIRTiming mTiming;
};

class TTavexIRStream : public TIRStream {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{0D5E7A93-2B64-4F18-8C07-97A1E3C5B240}")
    TAVEX_MODEL_OBJECT(TTavexIRStream)

public:
    Q_INVOKABLE explicit TTavexIRStream(TZDMObject* owner = nullptr);

    void SetTavex(TOptionalZone zone, TTavexCommand tavexCommand, TTavexCommandType commandType);
    void SetTavexSwt7(TOptionalZone zone, TSwt7Cmd swt7Cmd);
    // The bytes of the code (without the checksum) as hexadecimal text.
    QString GetTavexStr() const { return irtiming::TavexStr(Timing()); }

    TOptionalZone GetZone() const { return mZone; }
    TTavexCommandType GetCommandType() const { return mCommandType; }
    TTavexCommand GetTavexCommand() const { return mTavexCommand; }

protected:
    void AssignTo(QObject* dest) const override;

private:
    TOptionalZone mZone = -1;
    TTavexCommandType mCommandType = AmpCommand;
    TTavexCommand mTavexCommand = vxStandbyCmd;
};
