// Echo recognition when the program answers a packet of a received batch
// before the batch's later packets are handled.
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "platform/TickCount.h"
#include "tests/devlink/MemoryTransport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace devlinktest;

namespace {

TEST(EchoInBatch, PacketsSentWhileABatchIsHandledDoNotHideEarlierEchoes) {
    platform::ManualClock clock(10000);
    MemoryTransportScope mem;
    RecordingForm owner;
    auto* link = new TTavexBusComms(QStringLiteral("ttyS9"), &owner);
    link->SendCmd(BuildCommandPacket(0x09, 0x03));
    clock.Advance(40);
    // The first packet of the batch makes the program send (time moves on);
    // the second is the echo of the request sent before.
    owner.onCommand = [&](const TCommandPacket& p) {
        if (p.Cmd == 0x94) {
            clock.Advance(5);
            link->SendCmd(BuildCommandPacket(0x39, 0xFF, {0x12, 0x34}));
        }
    };
    mem.Deliver(link, "94030017841234\r\n0903\r\n");
    ASSERT_EQ(owner.packets.size(), 2u);
    EXPECT_FALSE(owner.echoes[0]);
    EXPECT_TRUE(owner.echoes[1]);
    owner.Disconnect();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
