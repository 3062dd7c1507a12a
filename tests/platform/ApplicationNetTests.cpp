// The last net: the programs' application object catches what escapes an
// event handler, writes it to the debug output, shows its text and goes on.
// This executable runs under platform::TApplication, as the programs do.
#include "platform/Application.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const QEvent::Type kThrowEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TThrowingObject : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() != kThrowEvent) return QObject::event(e);
        ++handled;
        if (handled == 1) throw std::runtime_error("handler forgot its guard");
        if (handled == 2) throw 7;
        return true;
    }
};

struct DebugLines {
    QStringList lines;
    DebugLines() {
        platform::SetDebugSink([this](const QString& line) { lines << line; });
    }
    ~DebugLines() { platform::SetDebugSink({}); }
};

TEST(ApplicationNet, EscapedExceptionIsLoggedShownAndTheProgramGoesOn) {
    ASSERT_NE(dynamic_cast<platform::TApplication*>(QCoreApplication::instance()), nullptr);
    platform::RecordingAnswerer boxes;
    DebugLines debug;
    TThrowingObject target;
    target.setObjectName("target");

    // Sent directly.
    QEvent sent(kThrowEvent);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &sent));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "handler forgot its guard");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
    ASSERT_EQ(debug.lines.size(), 1);
    EXPECT_TRUE(debug.lines[0].contains("handler forgot its guard")) << debug.lines[0].toStdString();
    EXPECT_TRUE(debug.lines[0].contains("TThrowingObject") || debug.lines[0].contains("QObject"))
        << debug.lines[0].toStdString();

    // Posted, through the event loop; an exception of any type.
    QCoreApplication::postEvent(&target, new QEvent(kThrowEvent));
    QCoreApplication::sendPostedEvents(&target, kThrowEvent);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "Unknown error");
    EXPECT_EQ(debug.lines.size(), 2);

    // The program goes on: the next event is handled normally, without a box.
    QCoreApplication::postEvent(&target, new QEvent(kThrowEvent));
    QCoreApplication::sendPostedEvents(&target, kThrowEvent);
    EXPECT_EQ(target.handled, 3);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST(ApplicationNet, TimerHandlerWithoutGuardIsCaughtByTheNet) {
    platform::RecordingAnswerer boxes;
    DebugLines debug;
    QTimer timer;
    timer.setSingleShot(true);
    int fired = 0;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        ++fired;
        throw std::runtime_error("timer handler failed");
    });
    timer.start(0);
    for (int i = 0; i < 100 && fired == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "timer handler failed");
    // The loop still runs timers.
    timer.start(0);
    for (int i = 0; i < 100 && fired == 1; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, 2);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
