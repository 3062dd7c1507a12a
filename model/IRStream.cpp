#include "model/IRStream.h"

#include "model/CommandValues.h"
#include "model/XMLHelpers.h"

#include <cstring>

namespace {

// Runs f inside obj's update bracket; the bracket is closed also on errors.
template <class F> void Bracketed(TZDMObject* obj, F&& f) {
    obj->BeginUpdate();
    try {
        f();
    } catch (...) {
        obj->EndUpdate();
        throw;
    }
    obj->EndUpdate();
}

} // namespace

// --- TIRStream ---------------------------------------------------------------

TIRStream::TIRStream(TZDMObject* owner) : TCommandObject(owner) {}

QString TIRStream::GetName() const {
    if (HasName()) return TCommandObject::GetName();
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
    slot = {TPeriodID(pair.OnPeriodID & 15), TPeriodID(pair.OffPeriodID & 15)};
    Updated();
}

QString TIRStream::GetPeriodLengthsString() const {
    return irtiming::PeriodLengthsString(mTiming);
}

void TIRStream::SetPeriodLengthsString(const QString& text) {
    if (text == GetPeriodLengthsString()) return;
    // Read the whole text first: a bad value changes nothing.
    const TPeriodLengths lengths = irtiming::ParsePeriodLengths(text);
    Updating("PeriodLengthsString");
    mTiming.PeriodLengths = lengths;
    Updated();
}

QString TIRStream::GetPeriodIDPairsString() const {
    return irtiming::PeriodIDPairsString(mTiming);
}

void TIRStream::SetPeriodIDPairsString(const QString& text) {
    if (text == GetPeriodIDPairsString()) return;
    Updating("PeriodIDPairsString");
    mTiming.PeriodIDPairs = irtiming::ParsePeriodIDPairs(text);
    Updated();
}

void TIRStream::SetTimingData(const TPeriodLengths& lengths, const TPeriodIDPairs& pairs) {
    mTiming.PeriodLengths = lengths;
    mTiming.PeriodIDPairs = pairs;
}

QString TIRStream::GetHexCode() const {
    return irtiming::GetHexCode(mTiming);
}

void TIRStream::SetHexCode(const QString& text) {
    TIRTiming converted = mTiming;
    if (irtiming::SetHexCode(converted, text) == irtiming::HexCodeResult::Ignored) return;
    Bracketed(this, [&] {
        // Lengths and pairs are recorded too (before the format changes how
        // their texts read), so undoing a pasted code brings back the whole
        // stream and not only its carrier and format.
        Updating("PeriodLengthsString");
        Updating("PeriodIDPairsString");
        SetModulationPeriod(converted.ModulationPeriod);
        SetFormat(converted.Format);
        SetTimingData(converted.PeriodLengths, converted.PeriodIDPairs);
        Updated();
    });
}

void TIRStream::SetTavexCodeOld(TOptionalZone zone, int command) {
    const TIRTiming code = irtiming::TavexCodeOld(zone, command);
    Bracketed(this, [&] {
        SetModulationPeriod(code.ModulationPeriod);
        SetFormat(code.Format);
        SetRepeats(code.Repeats);
        SetTimingData(code.PeriodLengths, code.PeriodIDPairs);
        Updated();
    });
}

QString TIRStream::Status() const {
    return irtiming::Status(mTiming);
}

bool TIRStream::Match(const TCommandObject* command) const {
    auto* other = qobject_cast<const TIRStream*>(command);
    return other && irtiming::Match(mTiming, other->mTiming);
}

void TIRStream::AssignTo(QObject* dest) const {
    auto* d = qobject_cast<TIRStream*>(dest);
    if (!d || d == this) {
        TCommandObject::AssignTo(dest);
        return;
    }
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
    if (IsEmpty()) return;
    TCommandObject::Save(streamElement);
    SetElementText(AddXMLDOMElement(streamElement, QStringLiteral("modulation_period")),
                   QString::number(GetModulationPeriod()));
    SetElementText(AddXMLDOMElement(streamElement, QStringLiteral("format")),
                   QString::number(int(GetFormat())));
    SetElementText(AddXMLDOMElement(streamElement, QStringLiteral("period_lengths")),
                   GetPeriodLengthsString());
    SetElementText(AddXMLDOMElement(streamElement, QStringLiteral("period_id_pairs")),
                   GetPeriodIDPairsString());
    if (GetRepeats() != 0)
        SetElementText(AddXMLDOMElement(streamElement, QStringLiteral("repeat")),
                       QString::number(GetRepeats()));
}

void TIRStream::Load(const pugi::xml_node& streamElement) {
    SetRepeats(0);
    TCommandObject::Load(streamElement);
}

void TIRStream::LoadElement(const pugi::xml_node& element) {
    TCommandObject::LoadElement(element);
    const char* name = element.name();
    if (std::strcmp(name, "modulation_period") == 0)
        SetModulationPeriod(uint16_t(ReadXmlInteger(GetElementText(element), 65535, 0, 65535, name)));
    else if (std::strcmp(name, "format") == 0)
        SetFormat(TIRStreamFormat(ReadXmlInteger(GetElementText(element), 0, RepeatWord1, NoRepeat, name)));
    else if (std::strcmp(name, "period_lengths") == 0)
        SetPeriodLengthsString(GetElementText(element));
    else if (std::strcmp(name, "period_id_pairs") == 0)
        SetPeriodIDPairsString(GetElementText(element));
    else if (std::strcmp(name, "repeat") == 0)
        SetRepeats(uint8_t(ReadXmlInteger(GetElementText(element), 0, 0, 255, name)));
}

// --- TTavexIRStream ----------------------------------------------------------

TTavexIRStream::TTavexIRStream(TZDMObject* owner) : TIRStream(owner) {}

void TTavexIRStream::SetTavex(TOptionalZone zone, TTavexCommand tavexCommand, TTavexCommandType commandType) {
    const TIRTiming code = irtiming::TavexCode(zone, tavexCommand, commandType);
    Bracketed(this, [&] {
        mZone = zone;
        mTavexCommand = tavexCommand;
        mCommandType = commandType;
        SetModulationPeriod(code.ModulationPeriod);
        SetFormat(code.Format);
        SetRepeats(code.Repeats);
        SetTimingData(code.PeriodLengths, code.PeriodIDPairs);
        Updated();
        SetName(TavexFunctionName(tavexCommand));
        SetCategory(irtiming::TavexCategory(zone, commandType));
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
    if (auto* d = qobject_cast<TTavexIRStream*>(dest); d && d != this) {
        d->mZone = mZone;
        d->mCommandType = mCommandType;
        d->mTavexCommand = mTavexCommand;
    }
}
