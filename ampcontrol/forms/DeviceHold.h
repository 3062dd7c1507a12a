#pragma once
// A transfer's hold on the device it was started for. A configuration
// download or upload runs for seconds inside the link's waits, which handle
// events: meanwhile a port switch, a device change or an amplifier that goes
// away and comes back may put another device, or none, behind the link. The
// transfer takes a hold when it starts and asks it after every wait, before
// it sends or saves anything more: once the link no longer reaches the device
// it reached then, the transfer stops with the reason the hold gives. What
// would move the link on purpose (the port menu) asks whether a transfer
// holds it and is refused while one does.
//
// The device is the link's connection as it was when the hold was taken: the
// same link, connected, with no open, close, connect or disconnect since. A
// window opened for a device can keep the same rule.
//
// GUI thread only. A hold lives on the stack of the transfer it belongs to.
#include <QString>

class TTavexBusComms;

namespace zcs {

class TDeviceHold {
public:
    // Taken on the device `link` reaches now; `what` names the transfer in the
    // words that refuse a port change ("The configuration upload").
    TDeviceHold(const TTavexBusComms* link, QString what);
    ~TDeviceHold();
    TDeviceHold(const TDeviceHold&) = delete;
    TDeviceHold& operator=(const TDeviceHold&) = delete;

    // Empty while `link` (the holder's link now) still reaches the device the
    // hold was taken on; otherwise why it does not, as words that follow
    // "Upload failed: ".
    QString Lost(const TTavexBusComms* link) const;
    const QString& What() const { return mWhat; }

    // The transfer that holds `link` now, or null.
    static const TDeviceHold* Holding(const TTavexBusComms* link);
    // The words that refuse a port change while `hold` runs.
    static QString PortChangeRefusal(const TDeviceHold& hold);

private:
    const TTavexBusComms* mLink;
    QString mWhat;
    quint64 mChanges = 0;
    bool mConnected = false;
};

} // namespace zcs
