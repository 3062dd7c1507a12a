/*
 * Implements the IR command objects on top of a TIRTiming value. Each single-field setter returns
 * early when the value is unchanged, and most bracket a real change with Updating and Updated. The
 * text setters parse the whole text before touching anything, so a bad text raises and changes
 * nothing. Replacing the whole timing from bytes, a hex code or a generated code goes through
 * SetTiming as one entry. XML loading sends each child element through ReadElement, which also
 * serves as a check-only pass when given no stream.
 */
#include "model/IRStream.h"

#include "model/CommandValues.h"
#include "model/XMLHelpers.h"

#include <cstring>

namespace {

// Runs f inside obj's update bracket; the bracket is closed also on errors.
template <class F> void Bracketed(TZDMObject* obj, F&& f) {
    // EndUpdate runs on both paths, so the object's update bracket stays balanced even when f
    // raises; the exception is then rethrown unchanged.
    obj->BeginUpdate();
    try {
        f();
    } catch (...) {
        obj->EndUpdate();
        throw;
    }
    obj->EndUpdate();
}

// Quick tests before the shown values are worked out: the text shows every
// length and pair either as it is stored or as 0.
bool MayBeShownLengths(const TPeriodLengths& lengths, const TIRTiming& t) {
    // A nonzero parsed length that differs from the stored one proves the text is not the shown
    // one. For example, stored 300 and parsed 301 fails, while parsed 0 still passes because
    // unused slots are shown as 0.
    for (int id = 0; id < PeriodLengthCount; ++id)
        if (lengths[id] != 0 && lengths[id] != t.PeriodLengths[id]) return false;
    return true;
}

bool MayBeShownPairs(const TPeriodIDPairs& pairs, const TIRTiming& t) {
    for (int i = 0; i < PeriodIDPairCount; ++i) {
        const TPeriodIDPair& p = pairs[i];
        const TPeriodIDPair& q = t.PeriodIDPairs[i];
        // A pair parsed as 0,0 always passes; any other pair must match the stored IDs masked to
        // their low four bits.
        if ((p.OnPeriodID | p.OffPeriodID) != 0 &&
            (p.OnPeriodID != (q.OnPeriodID & 15) || p.OffPeriodID != (q.OffPeriodID & 15)))
            return false;
    }
    return true;
}

// A text whose first 16 comma-separated values are plain decimal numbers of
// 1 to 9 digits: it reads as period lengths without error.
bool IsPlainPeriodLengthsText(const char* text) {
    // Each of the 16 values must be a run of 1 to 9 digits. "5,,7" fails at the empty second
    // value, and a sign or blank also fails because it is not a digit.
    for (int id = 0; id < PeriodLengthCount; ++id) {
        int digits = 0;
        while (*text >= '0' && *text <= '9') {
            ++text;
            ++digits;
        }
        if (digits == 0 || digits > 9) return false;
        // A comma is consumed only between values, so after the 16th value `text` points at
        // whatever follows it. Only the end of the text or a comma is accepted there, and nothing
        // after that comma is looked at.
        if (id + 1 < PeriodLengthCount && *text++ != ',') return false;
    }
    return *text == '\0' || *text == ',';
}

bool PairsEqual(const TPeriodIDPairs& a, const TPeriodIDPairs& b) {
    for (int i = 0; i < PeriodIDPairCount; ++i)
        if (!a[i].Equal(b[i])) return false;
    return true;
}

} // namespace

// --- TIRStream ---------------------------------------------------------------

TIRStream::TIRStream(TZDMObject* owner) : TCommandObject(owner) {}

QString TIRStream::GetName() const {
    if (HasName()) return TCommandObject::GetName();
    // An unnamed stream gets a fallback name chosen by whether it was learnt.
    return GetLearnt() ? QStringLiteral("Learnt IR-Command") : QStringLiteral("Unknown IR-Command");
}

void TIRStream::SetModulationPeriod(uint16_t value) {
    if (value == mTiming.ModulationPeriod) return;
    Updating("ModulationPeriod");
    mTiming.ModulationPeriod = value;
    Updated();
}

void TIRStream::SetFormat(TIRStreamFormat value) {
    if (value == mTiming.Format) return;
    Updating("Format");
    mTiming.Format = value;
    Updated();
}

void TIRStream::SetRepeats(uint8_t value) {
    if (value == mTiming.Repeats) return;
    Updating("Repeats");
    mTiming.Repeats = value;
    Updated();
}

double TIRStream::GetModulationFrequency() const {
    return double(irtiming::ModulationFrequency(mTiming.ModulationPeriod));
}

void TIRStream::SetModulationFrequency(double hz) {
    SetModulationPeriod(irtiming::ModulationPeriodForFrequency(hz));
}

void TIRStream::SetPeriodLength(int id, uint16_t value) {
    uint16_t& slot = mTiming.PeriodLengths.at(id);
    if (slot == value) return;
    slot = value;
    Updated();
}

double TIRStream::GetPeriodLengthDI(int id) const {
    return double(irtiming::PeriodLengthSeconds(id, mTiming.PeriodLengths.at(id)));
}

void TIRStream::SetPeriodLengthDI(int id, double seconds) {
    SetPeriodLength(id, irtiming::PeriodLengthRaw(id, seconds));
}

void TIRStream::SetPeriodIDPair(int i, const TPeriodIDPair& pair) {
    TPeriodIDPair& slot = mTiming.PeriodIDPairs.at(i);
    if (slot.Equal(pair)) return;
    // IDs are stored masked to 0–15, so an ID of 0x13 is kept as 3.
    slot = {TPeriodID(pair.OnPeriodID & 15), TPeriodID(pair.OffPeriodID & 15)};
    Updated();
}

QString TIRStream::GetPeriodLengthsString() const {
    return irtiming::PeriodLengthsString(mTiming);
}

void TIRStream::SetPeriodLengthsString(const QString& text) {
    // Read the whole text first: a bad value changes nothing. (The current
    // text always reads, so an error means the text differs.) Only a text
    // that reads as the current one can be the current text.
    const TPeriodLengths lengths = irtiming::ParsePeriodLengths(text);
    // The parsed lengths hold 0 wherever the text shows 0 for a length it does not show. Writing
    // them back when the text is the current one would therefore wipe stored lengths the text
    // hides. The cheap test runs first, then the comparison with the shown lengths, and the text
    // comparison runs last.
    if (MayBeShownLengths(lengths, mTiming) && lengths == irtiming::ShownPeriodLengths(mTiming) &&
        text == GetPeriodLengthsString())
        return;
    Updating("PeriodLengthsString");
    mTiming.PeriodLengths = lengths;
    Updated();
}

QString TIRStream::GetPeriodIDPairsString() const {
    return irtiming::PeriodIDPairsString(mTiming);
}

void TIRStream::SetPeriodIDPairsString(const QString& text) {
    // Only a text that reads as the current pairs can be their current text.
    const TPeriodIDPairs pairs = irtiming::ParsePeriodIDPairs(text);
    // This check follows the same order as the one for lengths. Pairs the text does not show would
    // be lost if the current text were written back.
    if (MayBeShownPairs(pairs, mTiming) && PairsEqual(pairs, irtiming::ShownPeriodIDPairs(mTiming)) &&
        text == GetPeriodIDPairsString())
        return;
    Updating("PeriodIDPairsString");
    mTiming.PeriodIDPairs = pairs;
    Updated();
}

void TIRStream::SetTimingData(const TPeriodLengths& lengths, const TPeriodIDPairs& pairs) {
    mTiming.PeriodLengths = lengths;
    mTiming.PeriodIDPairs = pairs;
}

QString TIRStream::GetHexCode() const {
    return irtiming::GetHexCode(mTiming);
}

namespace {
// The size is 4 header bytes plus 2 per length and 2 per pair. With the header's 16 lengths and
// 160 pairs this gives 4 + 32 + 320 = 356 bytes.
constexpr qsizetype TimingBytesSize = 4 + PeriodLengthCount * 2 + PeriodIDPairCount * 2;
}

QByteArray TIRStream::GetTimingBytes() const {
    QByteArray bytes;
    bytes.reserve(TimingBytesSize);
    // Values are written low byte first, so a carrier period of 0x1234 becomes the bytes 0x34,
    // 0x12.
    bytes.append(char(mTiming.ModulationPeriod & 0xFF)).append(char(mTiming.ModulationPeriod >> 8));
    bytes.append(char(mTiming.Format)).append(char(mTiming.Repeats));
    for (uint16_t length : mTiming.PeriodLengths)
        bytes.append(char(length & 0xFF)).append(char(length >> 8));
    for (const TPeriodIDPair& pair : mTiming.PeriodIDPairs)
        bytes.append(char(pair.OnPeriodID)).append(char(pair.OffPeriodID));
    return bytes;
}

void TIRStream::SetTimingBytes(const QByteArray& bytes) {
    if (bytes.size() != TimingBytesSize)
        throw EConvertError(QStringLiteral("%1 bytes are no IR timing").arg(bytes.size()));
    // Each byte is cast to uint8_t so that a negative char is not sign-extended before it is
    // shifted and combined.
    const auto byte = [&](qsizetype i) { return uint8_t(bytes[i]); };
    TIRTiming timing;
    timing.ModulationPeriod = uint16_t(byte(0) | byte(1) << 8);
    timing.Format = TIRStreamFormat(byte(2));
    timing.Repeats = byte(3);
    for (int id = 0; id < PeriodLengthCount; ++id)
        timing.PeriodLengths[id] = uint16_t(byte(4 + 2 * id) | byte(5 + 2 * id) << 8);
    for (int i = 0; i < PeriodIDPairCount; ++i) {
        timing.PeriodIDPairs[i].OnPeriodID = byte(4 + 2 * PeriodLengthCount + 2 * i);
        timing.PeriodIDPairs[i].OffPeriodID = byte(5 + 2 * PeriodLengthCount + 2 * i);
    }
    // Identical bytes leave the stream untouched and record nothing, because SetTiming compares
    // the new timing with the current one first.
    SetTiming(timing);
}

void TIRStream::SetTiming(const TIRTiming& timing) {
    if (timing.ModulationPeriod == mTiming.ModulationPeriod && timing.Format == mTiming.Format &&
        timing.Repeats == mTiming.Repeats && timing.PeriodLengths == mTiming.PeriodLengths &&
        PairsEqual(timing.PeriodIDPairs, mTiming.PeriodIDPairs))
        return;
    // One entry with the whole old timing: undo and redo bring back every
    // length and pair, also those the texts do not show.
    Updating("Timing");
    mTiming = timing;
    Updated();
}

TShortenedPeriods TIRStream::SetHexCode(const QString& text) {
    // The conversion works on a copy, so a raising or ignored read leaves mTiming as it was. An
    // ignored text reports nothing shortened.
    TIRTiming converted = mTiming;
    TShortenedPeriods shortened;
    if (irtiming::SetHexCode(converted, text, &shortened) == irtiming::HexCodeResult::Ignored) return {};
    SetTiming(converted);
    return shortened;
}

void TIRStream::SetTavexCodeOld(TOptionalZone zone, int command) {
    SetTiming(irtiming::TavexCodeOld(zone, command));
}

QString TIRStream::Status() const {
    return irtiming::Status(mTiming);
}

bool TIRStream::Match(const TCommandObject* command) const {
    // Only another TIRStream can match; any other command kind is a mismatch.
    auto* other = qobject_cast<const TIRStream*>(command);
    return other && irtiming::Match(mTiming, other->mTiming);
}

void TIRStream::AssignTo(QObject* dest) const {
    auto* d = qobject_cast<TIRStream*>(dest);
    // A destination that is not an IR stream, or that is this object, gets only the base fields.
    if (!d || d == this) {
        TCommandObject::AssignTo(dest);
        return;
    }
    // The base fields and each IR field are copied through public setters inside one update
    // bracket on the destination. The text setters do the lengths and pairs, so equal values are
    // skipped one by one.
    Bracketed(d, [&] {
        TCommandObject::AssignTo(dest);
        d->SetModulationPeriod(GetModulationPeriod());
        d->SetFormat(GetFormat());
        d->SetRepeats(GetRepeats());
        d->SetPeriodLengthsString(GetPeriodLengthsString());
        d->SetPeriodIDPairsString(GetPeriodIDPairsString());
    });
}

void TIRStream::Save(pugi::xml_node streamElement) const {
    // An empty stream writes nothing, not even the base command fields.
    if (IsEmpty()) return;
    TCommandObject::Save(streamElement);
    AddXMLTextElement(streamElement, "modulation_period", (long long)GetModulationPeriod());
    AddXMLTextElement(streamElement, "format", (long long)GetFormat());
    AddXMLTextElement(streamElement, "period_lengths", irtiming::PeriodLengthsLatin1(mTiming).constData());
    AddXMLTextElement(streamElement, "period_id_pairs", irtiming::PeriodIDPairsLatin1(mTiming).constData());
    // The repeat element is written only when it is nonzero. Load resets Repeats to 0 first, so a
    // missing element reads back as 0.
    if (GetRepeats() != 0) AddXMLTextElement(streamElement, "repeat", (long long)GetRepeats());
}

void TIRStream::Load(const pugi::xml_node& streamElement) {
    // The reset must come before the base Load, because ReadElement sets Repeats only when a
    // repeat element is present.
    SetRepeats(0);
    TCommandObject::Load(streamElement);
}

void TIRStream::LoadElement(const pugi::xml_node& element) {
    ReadElement(TCommandChild::Of(element), this);
}

// With a null stream every branch still reads and checks its value but stores nothing, which is
// how CheckChildElement validates a child.
void TIRStream::ReadElement(const TCommandChild& element, TIRStream* stream) {
    TCommandObject::ReadElement(element, stream);
    const char* name = element.name;
    const char* text = element.text;
    const auto Is = [name](const char* wanted) { return NameIs(name, wanted); };
    if (Is("modulation_period")) {
        const auto value = uint16_t(ReadXmlIntegerUtf8(text, 65535, 0, 65535, name));
        if (stream) stream->SetModulationPeriod(value);
    } else if (Is("format")) {
        const auto value = TIRStreamFormat(ReadXmlIntegerUtf8(text, 0, RepeatWord1, NoRepeat, name));
        if (stream) stream->SetFormat(value);
    } else if (Is("period_lengths")) {
        if (stream)
            stream->SetPeriodLengthsString(QString::fromUtf8(text));
        else if (!IsPlainPeriodLengthsText(text))
            irtiming::ParsePeriodLengths(QString::fromUtf8(text));
    } else if (Is("period_id_pairs")) {
        // Every text reads as pairs.
        if (stream) stream->SetPeriodIDPairsString(QString::fromUtf8(text));
    } else if (Is("repeat")) {
        const auto value = uint8_t(ReadXmlIntegerUtf8(text, 0, 0, 255, name));
        if (stream) stream->SetRepeats(value);
    }
}

// --- TTavexIRStream ----------------------------------------------------------

TTavexIRStream::TTavexIRStream(TZDMObject* owner) : TIRStream(owner) {}

// The code is generated before the bracket opens, so if generating it raises, no field has been
// changed yet.
void TTavexIRStream::SetTavex(TOptionalZone zone, TTavexCommand tavexCommand, TTavexCommandType commandType) {
    const TIRTiming code = irtiming::TavexCode(zone, tavexCommand, commandType);
    Bracketed(this, [&] {
        mZone = zone;
        mTavexCommand = tavexCommand;
        mCommandType = commandType;
        SetTiming(code);
        SetName(TavexFunctionName(tavexCommand));
        SetCategory(irtiming::TavexCategory(zone, commandType));
        // A class ID of 0 means no button class is added.
        if (const int classID = irtiming::TavexCommandClassID(tavexCommand))
            AddButtonClass(TButtonClass(TavexClassGroup, uint8_t(classID)));
    });
}

void TTavexIRStream::SetTavexSwt7(TOptionalZone zone, TSwt7Cmd swt7Cmd) {
    Bracketed(this, [&] {
        SetName(irtiming::Swt7CommandName(swt7Cmd));
        SetCategory(irtiming::Swt7Category(zone));
        SetTavexCodeOld(zone, swt7Cmd);
    });
}

void TTavexIRStream::AssignTo(QObject* dest) const {
    TIRStream::AssignTo(dest);
    // The base AssignTo has already copied the timing and the common fields. The three Tavex
    // fields are copied only into another TTavexIRStream.
    if (auto* d = qobject_cast<TTavexIRStream*>(dest); d && d != this) {
        d->mZone = mZone;
        d->mCommandType = mCommandType;
        d->mTavexCommand = mTavexCommand;
    }
}
