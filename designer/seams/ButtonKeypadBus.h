#pragma once
// What a button keypad's transfer needs from the designer's main window
// beyond IKeypadClient: the bus packets to and from the connected keypad,
// its serial number and the open command libraries. The main window
// implements it beside IKeypadClient; the document finds it on KeypadClient,
// so it includes no window header. GUI thread.
#include "devlink/TavexGlobal.h"

#include <QString>

class TIRDB;

class IButtonKeypadBus {
public:
    virtual ~IButtonKeypadBus() = default;
    // Sends the packet to zone 0xFF (keypads are addressed by serial number
    // in the data).
    virtual void SendCmd(TCommandPacket CommandPacket) = 0;
    // Waits up to Timeout ms for Cmd from Zone (255: any) with at least
    // MinLength data bytes: 0 received (Data holds them), 1 no reply (with
    // ErrorMsg: a box says so, followed by "No reply."), 2 cancelled.
    virtual uint8_t Receive(uint8_t Cmd, int Zone, TCommandData& Data, const QString& ErrorMsg,
                            uint32_t Timeout, int MinLength) = 0;
    // The connected keypad's serial number; -1 without a connection.
    virtual int GetSerialNumber() const = 0;
    // The open command libraries, the public one first.
    virtual int GetDatabaseCount() const = 0;
    virtual TIRDB* GetDatabase(int Index) const = 0;
};
