/*
 * Declares the serial and network message commands and the enums for their settings. Both classes
 * publish their settings as Qt properties for generic access; the payload is published only as
 * DataString text, while GetData and SetData handle the bytes. Each class offers
 * CheckChildElement, which runs the private reader with no object so that an element can be
 * validated without changing a command. Enum values map by position to the name lists in the
 * source file, so their order fixes what saved files mean.
 */
#pragma once
// Fixed messages sent over a serial port (TRS232Command) or the network
// (TIPCommand).
#include "model/CommandObjects.h"

#include <QByteArray>

// Values are positions in the parity name list, from parity_none = 0 to parity_space = 4.
enum TParity : uint8_t {
    parity_none,
    parity_odd,
    parity_even,
    parity_mark,
    parity_space,
};

// Positions in the stop-bit name list, from 0 to 2.
enum TNumStopbits : uint8_t {
    stop_bits_1,
    stop_bits_1_5,
    stop_bits_2,
};

// Positions in the protocol name list: TCP_IP is 0 and UDP_IP is 1.
enum TIPProtocol : uint8_t {
    TCP_IP,
    UDP_IP,
};

// Value names as they are written in command elements.
QString ParityName(TParity value);
// A value past its name list gives an empty name.
QString StopbitsName(TNumStopbits value);
QString IPProtocolName(TIPProtocol value);

// Empty means no data bytes, whatever the port settings are; an empty command reports Undefined
// and saves nothing.
class TRS232Command : public TCommandObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{743BAD46-3448-4FF5-A7D8-4D41D626C1BF}")
    TAVEX_MODEL_OBJECT(TRS232Command)
    Q_PROPERTY(int BaudRate READ GetBaudRate WRITE SetBaudRate)
    Q_PROPERTY(uint8_t Databits READ GetDatabits WRITE SetDatabits)
    Q_PROPERTY(TNumStopbits Stopbits READ GetStopbits WRITE SetStopbits)
    Q_PROPERTY(TParity Parity READ GetParity WRITE SetParity)
    Q_PROPERTY(QString DataString READ GetDataString WRITE SetDataString)
    Q_PROPERTY(bool Binary READ GetBinary WRITE SetBinary)
    Q_PROPERTY(uint8_t AutoRepeatDelay READ GetAutoRepeatDelay WRITE SetAutoRepeatDelay)

public:
    // Q_INVOKABLE lets the constructor be called through the meta-object system.
    Q_INVOKABLE explicit TRS232Command(TZDMObject* owner = nullptr);

    QString GetName() const override;
    bool IsEmpty() const override { return mData.isEmpty(); }
    void LoadElement(const pugi::xml_node& element) override;
    // Checks one child element of the command's element as LoadElement reads it.
    static void CheckChildElement(const TCommandChild& child) { ReadElement(child, nullptr); }
    void Save(pugi::xml_node streamElement) const override;
    QString Status() const override;
    bool Match(const TCommandObject* command) const override;

    // Getters return the stored fields as they are; each setter records the change under its
    // property name.
    int GetBaudRate() const { return mBaudRate; }
    void SetBaudRate(int value);
    uint8_t GetDatabits() const { return mDatabits; }
    void SetDatabits(uint8_t value);
    TNumStopbits GetStopbits() const { return mStopbits; }
    void SetStopbits(TNumStopbits value);
    TParity GetParity() const { return mParity; }
    void SetParity(TParity value);
    // Returns the bytes; the property system sees only the hex DataString.
    QByteArray GetData() const { return mData; }
    void SetData(const QByteArray& bytes);
    QString GetDataString() const;
    void SetDataString(const QString& text);
    bool GetBinary() const { return mBinary; }
    void SetBinary(bool value);
    uint8_t GetAutoRepeatDelay() const { return mAutoRepeatDelay; }
    void SetAutoRepeatDelay(uint8_t value);

protected:
    void AssignTo(QObject* dest) const override;

private:
    // Reads one child element into `command`; with null only checks it.
    static void ReadElement(const TCommandChild& child, TRS232Command* command);
    // Stores data read from `text` unless it is the current data text.
    void SetDataFromText(const QByteArray& bytes, const char* utf8Text, const QString* text);
    // Stored as int32_t and exposed as int; a file read keeps the value within the int32 range.
    int32_t mBaudRate = 9600;
    uint8_t mDatabits = 8;
    TNumStopbits mStopbits = stop_bits_1;
    TParity mParity = parity_none;
    // The payload; whether it is empty decides IsEmpty and Status.
    QByteArray mData;
    // Saved under use_hex.
    bool mBinary = false;
    uint8_t mAutoRepeatDelay = 0;
};

// The network counterpart, with a protocol and a port instead of serial settings; it is also empty
// when it has no data bytes.
class TIPCommand : public TCommandObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7ED84430-86CD-4EA4-B208-592E697DDB0A}")
    TAVEX_MODEL_OBJECT(TIPCommand)
    Q_PROPERTY(TIPProtocol IPProtocol READ GetIPProtocol WRITE SetIPProtocol)
    Q_PROPERTY(uint16_t Port READ GetPort WRITE SetPort)
    Q_PROPERTY(QString DataString READ GetDataString WRITE SetDataString)
    Q_PROPERTY(bool Binary READ GetBinary WRITE SetBinary)
    Q_PROPERTY(uint8_t AutoRepeatDelay READ GetAutoRepeatDelay WRITE SetAutoRepeatDelay)

public:
    Q_INVOKABLE explicit TIPCommand(TZDMObject* owner = nullptr);

    QString GetName() const override;
    bool IsEmpty() const override { return mData.isEmpty(); }
    void LoadElement(const pugi::xml_node& element) override;
    // Checks one child element of the command's element as LoadElement reads it.
    static void CheckChildElement(const TCommandChild& child) { ReadElement(child, nullptr); }
    void Save(pugi::xml_node streamElement) const override;
    QString Status() const override;
    bool Match(const TCommandObject* command) const override;

    TIPProtocol GetIPProtocol() const { return mIPProtocol; }
    void SetIPProtocol(TIPProtocol value);
    uint16_t GetPort() const { return mPort; }
    void SetPort(uint16_t value);
    QByteArray GetData() const { return mData; }
    void SetData(const QByteArray& bytes);
    QString GetDataString() const;
    void SetDataString(const QString& text);
    bool GetBinary() const { return mBinary; }
    void SetBinary(bool value);
    uint8_t GetAutoRepeatDelay() const { return mAutoRepeatDelay; }
    void SetAutoRepeatDelay(uint8_t value);

protected:
    void AssignTo(QObject* dest) const override;

private:
    // Reads one child element into `command`; with null only checks it.
    static void ReadElement(const TCommandChild& child, TIPCommand* command);
    // Stores data read from `text` unless it is the current data text.
    void SetDataFromText(const QByteArray& bytes, const char* utf8Text, const QString* text);
    // Defaults to TCP; saved by name from the protocol list.
    TIPProtocol mIPProtocol = TCP_IP;
    // Defaults to 0, which is also the default when a file is read.
    uint16_t mPort = 0;
    QByteArray mData;
    bool mBinary = false;
    uint8_t mAutoRepeatDelay = 0;
};
