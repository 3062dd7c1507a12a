#include "ampcontrol/forms/DeviceHold.h"

#include "ampcontrol/forms/AmplifierRead.h"
#include "devlink/TavexBusComms.h"

#include <QList>

namespace zcs {

namespace {
// The holds taken and not yet released, the newest last.
QList<const TDeviceHold*>& Holds() {
    static QList<const TDeviceHold*> holds;
    return holds;
}
} // namespace

TDeviceHold::TDeviceHold(const TTavexBusComms* link, QString what)
    : mLink(link), mWhat(std::move(what)), mChanges(link ? link->ConnectionChanges() : 0),
      mConnected(LinkReaches(link)) {
    Holds().append(this);
}

TDeviceHold::~TDeviceHold() {
    Holds().removeOne(this);
}

QString TDeviceHold::Lost(const TTavexBusComms* link) const {
    if (!mConnected || link != mLink || !LinkReaches(link))
        return QStringLiteral("the connection to the amplifier was lost");
    // Connected now, but not over the connection the hold was taken on: the
    // device there may be another one.
    if (link->ConnectionChanges() != mChanges)
        return QStringLiteral("the connection to the amplifier was lost and made again, perhaps to another "
                              "device");
    return {};
}

const TDeviceHold* TDeviceHold::Holding(const TTavexBusComms* link) {
    for (const TDeviceHold* hold : Holds())
        if (link && hold->mLink == link) return hold;
    return nullptr;
}

QString TDeviceHold::PortChangeRefusal(const TDeviceHold& hold) {
    return hold.What() + QStringLiteral(" is running on the amplifier connected now: the port can be changed "
                                        "once it has ended.");
}

} // namespace zcs
