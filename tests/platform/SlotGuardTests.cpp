// The slot boundary every window connects through: platform::Guard hands the
// handler the signal's arguments it takes and shows what it throws.
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct Handlers {
    int plainCalls = 0;
    std::vector<bool> checkedSeen;
    std::vector<int> indexSeen;
    // One-shot: Plain throws once, then clears the flag so later calls succeed.
    bool throwNext = false;
    void Plain() {
        ++plainCalls;
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("handler failed");
        }
    }
    void Checked(bool checked) { checkedSeen.push_back(checked); }
    void Index(int index) { indexSeen.push_back(index); }
};

TEST(SlotGuard, HandlerGetsTheLeadingSignalArgumentsItTakes) {
    platform::RecordingAnswerer boxes;
    Handlers h;
    QPushButton button;
    button.setCheckable(true);
    // Plain takes no arguments and Checked takes the leading bool of clicked, both from the same
    // signal.
    QObject::connect(&button, &QPushButton::clicked, &button, platform::Guard(&h, &Handlers::Plain));
    QObject::connect(&button, &QPushButton::clicked, &button, platform::Guard(&h, &Handlers::Checked));
    QComboBox combo;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, platform::Guard(&h, &Handlers::Index));
    int lambdaIndex = -1;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo,
                     platform::Guard([&](int i) { lambdaIndex = i; }));
    button.click();
    button.click();
    combo.addItems({"a", "b", "c"}); // the first item becomes current: index 0
    combo.setCurrentIndex(2);
    EXPECT_EQ(h.plainCalls, 2);
    // A checkable button toggles on each click, so the two clicks report true, then false.
    EXPECT_EQ(h.checkedSeen, (std::vector<bool>{true, false}));
    EXPECT_EQ(h.indexSeen, (std::vector<int>{0, 2}));
    EXPECT_EQ(lambdaIndex, 2);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(SlotGuard, ThrownExceptionShowsItsTextAndTheNextSignalIsHandled) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* text;
    };
    const Case cases[] = {
        {"std::exception", [] { throw std::runtime_error("device gone"); }, "device gone"},
        {"anything else", [] { throw 42; }, "Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RecordingAnswerer boxes;
        QPushButton button;
        int after = 0;
        bool thrown = false;
        // The handler throws only on the first click, so that click skips ++after; the second
        // click runs through, leaving after at 1.
        QObject::connect(&button, &QPushButton::clicked, &button, platform::Guard([&] {
            if (!thrown) {
                thrown = true;
                c.body();
            }
            ++after;
        }));
        button.click();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
        EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
        button.click();
        EXPECT_EQ(after, 1);
        // The second click shows no box, so exactly one message came from the single throw.
        EXPECT_EQ(boxes.Boxes().size(), 1u);
    }
}

TEST(SlotGuard, MemberHandlerOfTheWindowsBaseClass) {
    // Window code connects base-class slots (QDialog::reject, QWidget::close)
    // the same way as its own handlers.
    Handlers h;
    // Plain is connected first and throws, so this test checks that the guard contains the throw
    // and the close connected after it still runs.
    h.throwNext = true;
    platform::RecordingAnswerer boxes;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, platform::Guard(&h, &Handlers::Plain));
    QWidget window;
    window.show();
    // A base-class member taken through a QWidget pointer, with the window itself as the context
    // object.
    QObject::connect(&button, &QPushButton::clicked, &window, platform::Guard(&window, &QWidget::close));
    button.click();
    EXPECT_EQ(h.plainCalls, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "handler failed");
    EXPECT_FALSE(window.isVisible()) << "the other handler of the signal still ran";
}

} // namespace
