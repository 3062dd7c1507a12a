/*
 * Implements the serial and network message commands. Each command keeps port settings and a byte
 * payload, and changes them through setters that go through SetRecorded under their property
 * names. Save writes each setting as a named child element, with enums as names from the lists
 * below and the payload as hex. ReadElement reads the elements back one child at a time, both for
 * loading (with a command) and for checking (with null), so both follow the same parsing. The
 * payload has a byte form (SetData) and a text form (SetDataString and file text), and both forms
 * are recorded under the DataString property.
 */
#include "model/RS232Commands.h"

#include "model/CommandValues.h"

#include <cstring>
#include <limits>

namespace {

// Names are in TParity order, so an enum value indexes its name here and the position the
// enumeration reader finds is cast straight back to TParity. Reordering either side changes what
// saved files mean.
const QStringList& ParityNames() {
    static const QStringList names{"parity_none", "parity_odd", "parity_even", "parity_mark", "parity_space"};
    return names;
}

// In TNumStopbits order, for the same index-to-name mapping as the parity list.
const QStringList& StopbitsNames() {
    static const QStringList names{"stop_bits_1", "stop_bits_1_5", "stop_bits_2"};
    return names;
}

// In TIPProtocol order: TCP_IP is position 0 and UDP_IP is position 1.
const QStringList& IPProtocolNames() {
    static const QStringList names{"TCP_IP", "UDP_IP"};
    return names;
}

// An index past the list gives an empty string rather than a bad index; with the three stop-bit
// names, value 3 gives empty.
QString NameOf(const QStringList& names, int value) {
    return value < names.size() ? names[value] : QString();
}

// The overload is chosen by argument type: Save casts every integer field to long long so that
// each width uses the number form.
void AddTextElement(pugi::xml_node parent, const char* name, const QString& text) {
    AddXMLTextElement(parent, name, text);
}

void AddTextElement(pugi::xml_node parent, const char* name, long long number) {
    AddXMLTextElement(parent, name, number);
}

// A bool gets its own overload so that it does not take the long long one; true is written as -1.
void AddTextElement(pugi::xml_node parent, const char* name, bool value) {
    AddXMLTextElement(parent, name, value ? "-1" : "0");
}

// Hands a value read from a file to its setter; without a command the value
// was only checked.
template <typename T, typename V> void Keep(T* command, void (T::*setter)(V), V value) {
    // The value has already been parsed before this call, so a check pass with a null command runs
    // the same reading as a load, and only the storing is skipped.
    if (command) (command->*setter)(value);
}

// Changes a published field, recording its old value for undo first; an
// equal value changes nothing and records nothing.
} // namespace

// Public name lookups, used by Save; a value past its list gives an empty name.
QString ParityName(TParity value) {
    return NameOf(ParityNames(), value);
}
QString StopbitsName(TNumStopbits value) {
    return NameOf(StopbitsNames(), value);
}
QString IPProtocolName(TIPProtocol value) {
    return NameOf(IPProtocolNames(), value);
}

// --- TRS232Command -----------------------------------------------------------

TRS232Command::TRS232Command(TZDMObject* owner) : TCommandObject(owner) {}

// An unnamed command still shows a fixed label instead of a blank name.
QString TRS232Command::GetName() const {
    return HasName() ? TCommandObject::GetName() : QStringLiteral("Unknown RS232 Command");
}

// Only the payload decides: a command with port settings but no bytes is Undefined, which is the
// same test IsEmpty makes.
QString TRS232Command::Status() const {
    return IsEmpty() ? QStringLiteral("Undefined") : QStringLiteral("OK");
}

// Compares only the fields this class adds, so inherited fields such as the name are not compared
// here. A command of any other class, including TIPCommand, never matches.
bool TRS232Command::Match(const TCommandObject* command) const {
    auto* other = qobject_cast<const TRS232Command*>(command);
    return other && other->mBaudRate == mBaudRate && other->mDatabits == mDatabits &&
           other->mStopbits == mStopbits && other->mParity == mParity && other->mData == mData &&
           other->mBinary == mBinary && other->mAutoRepeatDelay == mAutoRepeatDelay;
}

// The string is the Q_PROPERTY name, under which the change is recorded.
void TRS232Command::SetBaudRate(int value) {
    SetRecorded(mBaudRate, value, "BaudRate");
}

void TRS232Command::SetDatabits(uint8_t value) {
    SetRecorded(mDatabits, value, "Databits");
}

void TRS232Command::SetStopbits(TNumStopbits value) {
    SetRecorded(mStopbits, value, "Stopbits");
}

void TRS232Command::SetParity(TParity value) {
    SetRecorded(mParity, value, "Parity");
}

void TRS232Command::SetData(const QByteArray& bytes) {
    // Recorded as the data text, which reads back as exactly these bytes.
    SetRecorded(mData, bytes, "DataString");
}

// The text is made from the bytes on every call and never stored, so it reads back in the form
// BytesToHexText produces, not as it was typed.
QString TRS232Command::GetDataString() const {
    return BytesToHexText(mData);
}

// Passes the typed text along, so SetDataFromText can tell a new spelling of the same bytes from
// the current text.
void TRS232Command::SetDataString(const QString& text) {
    SetDataFromText(HexTextToBytes(text), nullptr, &text);
}

// Only one text source is used: text when it is not null, otherwise utf8Text decoded from UTF-8.
// The change is skipped only when both the bytes and the text equal the current ones. For example,
// text that parses to the current bytes but is spelled differently from GetDataString is still
// stored and announced.
void TRS232Command::SetDataFromText(const QByteArray& bytes, const char* utf8Text, const QString* text) {
    // The current text reads as the current data: other data means other text.
    if (bytes == mData && (text ? *text : QString::fromUtf8(utf8Text)) == GetDataString()) return;
    // Updating is called before mData is replaced and Updated after it, which brackets the change
    // under DataString.
    Updating("DataString", false);
    mData = bytes;
    Updated();
}

void TRS232Command::SetBinary(bool value) {
    SetRecorded(mBinary, value, "Binary");
}

void TRS232Command::SetAutoRepeatDelay(uint8_t value) {
    SetRecorded(mAutoRepeatDelay, value, "AutoRepeatDelay");
}

// Any destination that is not an RS232 command, or self-assignment, gets only the base copy.
void TRS232Command::AssignTo(QObject* dest) const {
    auto* command = qobject_cast<TRS232Command*>(dest);
    if (!command || dest == this) {
        TCommandObject::AssignTo(dest);
        return;
    }
    // The setters run inside one update bracket; the catch closes the bracket before rethrowing,
    // so a throwing setter does not leave the destination mid-update.
    command->BeginUpdate();
    try {
        TCommandObject::AssignTo(dest);
        command->SetBaudRate(mBaudRate);
        command->SetDatabits(mDatabits);
        command->SetStopbits(mStopbits);
        command->SetParity(mParity);
        // Copies the bytes directly, with no round trip through hex text.
        command->SetData(mData);
        command->SetBinary(mBinary);
        command->SetAutoRepeatDelay(mAutoRepeatDelay);
    } catch (...) {
        command->EndUpdate();
        throw;
    }
    command->EndUpdate();
}

// An empty command writes nothing, not even the base fields, so a command with a name but no data
// leaves the element untouched.
void TRS232Command::Save(pugi::xml_node streamElement) const {
    if (IsEmpty()) return;
    TCommandObject::Save(streamElement);
    // The casts select the long long overload.
    AddTextElement(streamElement, "baud_rate", (long long)mBaudRate);
    AddTextElement(streamElement, "databits", (long long)mDatabits);
    AddTextElement(streamElement, "stopbits", StopbitsName(mStopbits));
    AddTextElement(streamElement, "parity", ParityName(mParity));
    AddXMLTextElement(streamElement, "data", BytesToHexLatin1(mData).constData());
    // Written as use_hex here; TIPCommand writes the same kind of field as binary.
    AddTextElement(streamElement, "use_hex", mBinary);
    AddTextElement(streamElement, "auto_repeat", (long long)mAutoRepeatDelay);
}

// Wraps the node as a TCommandChild, so loading and CheckChildElement share ReadElement.
void TRS232Command::LoadElement(const pugi::xml_node& element) {
    ReadElement(TCommandChild::Of(element), this);
}

// Every child goes to the base reader first and then to the branches below; a name that none of
// the branches matches changes nothing here.
void TRS232Command::ReadElement(const TCommandChild& element, TRS232Command* command) {
    TCommandObject::ReadElement(element, command);
    const char* name = element.name;
    const char* text = element.text;
    // Integers are read with a default and a range. The baud rate takes the whole int32 range with
    // a default of 9600; databits and auto_repeat are limited to 0..255 so the uint8_t cast cannot
    // wrap. Stop bits and parity are looked up by name in the lists above. The data text goes with
    // its own spelling to SetDataFromText.
    if (NameIs(name, "baud_rate"))
        Keep(command, &TRS232Command::SetBaudRate,
             int(ReadXmlIntegerUtf8(text, 9600, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max(), "baud_rate")));
    else if (NameIs(name, "databits"))
        Keep(command, &TRS232Command::SetDatabits, uint8_t(ReadXmlIntegerUtf8(text, 8, 0, 255, "databits")));
    else if (NameIs(name, "stopbits"))
        Keep(command, &TRS232Command::SetStopbits,
             TNumStopbits(ReadXmlEnumerationUtf8(text, StopbitsNames(), "stopbits")));
    else if (NameIs(name, "parity"))
        Keep(command, &TRS232Command::SetParity,
             TParity(ReadXmlEnumerationUtf8(text, ParityNames(), "parity")));
    else if (NameIs(name, "data")) {
        // Every text reads as data.
        if (command) command->SetDataFromText(HexTextToBytesUtf8(text), text, nullptr);
    } else if (NameIs(name, "use_hex"))
        Keep(command, &TRS232Command::SetBinary, ReadXmlBooleanUtf8(text));
    else if (NameIs(name, "auto_repeat"))
        Keep(command, &TRS232Command::SetAutoRepeatDelay,
             uint8_t(ReadXmlIntegerUtf8(text, 0, 0, 255, "auto_repeat")));
}

// --- TIPCommand --------------------------------------------------------------

TIPCommand::TIPCommand(TZDMObject* owner) : TCommandObject(owner) {}

// Same fallback as the RS232 command, with its own label.
QString TIPCommand::GetName() const {
    return HasName() ? TCommandObject::GetName() : QStringLiteral("Unknown IP Command");
}

// Undefined exactly when the payload is empty.
QString TIPCommand::Status() const {
    return IsEmpty() ? QStringLiteral("Undefined") : QStringLiteral("OK");
}

// Compares protocol, port, payload, Binary and delay only; a command of another class never
// matches.
bool TIPCommand::Match(const TCommandObject* command) const {
    auto* other = qobject_cast<const TIPCommand*>(command);
    return other && other->mIPProtocol == mIPProtocol && other->mPort == mPort && other->mData == mData &&
           other->mBinary == mBinary && other->mAutoRepeatDelay == mAutoRepeatDelay;
}

void TIPCommand::SetIPProtocol(TIPProtocol value) {
    SetRecorded(mIPProtocol, value, "IPProtocol");
}

// Any uint16_t is accepted here; a file read limits the value to 0..65535, which fits the type.
void TIPCommand::SetPort(uint16_t value) {
    SetRecorded(mPort, value, "Port");
}

void TIPCommand::SetData(const QByteArray& bytes) {
    // Recorded as the data text, which reads back as exactly these bytes.
    SetRecorded(mData, bytes, "DataString");
}

QString TIPCommand::GetDataString() const {
    return BytesToHexText(mData);
}

void TIPCommand::SetDataString(const QString& text) {
    SetDataFromText(HexTextToBytes(text), nullptr, &text);
}

// Same rule as the RS232 version: the change is skipped only when both the bytes and the text are
// unchanged.
void TIPCommand::SetDataFromText(const QByteArray& bytes, const char* utf8Text, const QString* text) {
    // The current text reads as the current data: other data means other text.
    if (bytes == mData && (text ? *text : QString::fromUtf8(utf8Text)) == GetDataString()) return;
    Updating("DataString", false);
    mData = bytes;
    Updated();
}

void TIPCommand::SetBinary(bool value) {
    SetRecorded(mBinary, value, "Binary");
}

void TIPCommand::SetAutoRepeatDelay(uint8_t value) {
    SetRecorded(mAutoRepeatDelay, value, "AutoRepeatDelay");
}

// Same bracketing as TRS232Command::AssignTo, but over the IP fields.
void TIPCommand::AssignTo(QObject* dest) const {
    auto* command = qobject_cast<TIPCommand*>(dest);
    if (!command || dest == this) {
        TCommandObject::AssignTo(dest);
        return;
    }
    command->BeginUpdate();
    try {
        TCommandObject::AssignTo(dest);
        command->SetIPProtocol(mIPProtocol);
        command->SetPort(mPort);
        command->SetData(mData);
        command->SetBinary(mBinary);
        command->SetAutoRepeatDelay(mAutoRepeatDelay);
    } catch (...) {
        command->EndUpdate();
        throw;
    }
    command->EndUpdate();
}

// An empty command writes nothing at all.
void TIPCommand::Save(pugi::xml_node streamElement) const {
    if (IsEmpty()) return;
    TCommandObject::Save(streamElement);
    AddTextElement(streamElement, "ip_protocol", IPProtocolName(mIPProtocol));
    AddTextElement(streamElement, "port", (long long)mPort);
    AddXMLTextElement(streamElement, "data", BytesToHexLatin1(mData).constData());
    // The element is named binary here, while the RS232 command writes use_hex.
    AddTextElement(streamElement, "binary", mBinary);
    AddTextElement(streamElement, "auto_repeat", (long long)mAutoRepeatDelay);
}

void TIPCommand::LoadElement(const pugi::xml_node& element) {
    ReadElement(TCommandChild::Of(element), this);
}

// The base reader sees each child first. Port is bounded to 0..65535 with a default of 0, and
// auto_repeat is bounded to 0..255.
void TIPCommand::ReadElement(const TCommandChild& element, TIPCommand* command) {
    TCommandObject::ReadElement(element, command);
    const char* name = element.name;
    const char* text = element.text;
    if (NameIs(name, "ip_protocol"))
        Keep(command, &TIPCommand::SetIPProtocol,
             TIPProtocol(ReadXmlEnumerationUtf8(text, IPProtocolNames(), "ip_protocol")));
    else if (NameIs(name, "port"))
        Keep(command, &TIPCommand::SetPort, uint16_t(ReadXmlIntegerUtf8(text, 0, 0, 65535, "port")));
    else if (NameIs(name, "data")) {
        // Every text reads as data.
        if (command) command->SetDataFromText(HexTextToBytesUtf8(text), text, nullptr);
    } else if (NameIs(name, "binary"))
        Keep(command, &TIPCommand::SetBinary, ReadXmlBooleanUtf8(text));
    else if (NameIs(name, "auto_repeat"))
        Keep(command, &TIPCommand::SetAutoRepeatDelay,
             uint8_t(ReadXmlIntegerUtf8(text, 0, 0, 255, "auto_repeat")));
}
