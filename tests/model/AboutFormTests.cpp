#include "model/widgets/AboutForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <string_view>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(AboutForm, VersionTextShowsReleaseOnlyWhenNotZero) {
    struct Case {
        const char* version;
        const char* text;
    } cases[] = {{"4.2.0", "Vovure Vozozuz 4.2"},
                 {"4.2.1", "Vovure Vozozuz 4.2.1"},
                 {"4.2", "Vovure Vozozuz 4.2"},
                 {"3.10.0.7", "Vovure Vozozuz 3.10"},
                 {"garbage", "Vovure Vozozuz"}};
    for (const auto& c : cases) {
        QWidget owner;
        auto* about = new TfrmAbout(&owner);
        about->lblAppName->setText(QStringLiteral("Vovure Vozozuz"));
        about->ApplyVersion(QString::fromLatin1(c.version), 0);
        EXPECT_EQ(about->lblAppName->text(), QString::fromLatin1(c.text)) << c.version;
        EXPECT_TRUE(about->lblBeta->isHidden());
    }
}

TEST(AboutForm, BuildFlagsShowTheBetaLabel) {
    QWidget owner;
    auto* a = new TfrmAbout(&owner);
    a->lblAppName->setText(QStringLiteral("X"));
    a->ApplyVersion(QStringLiteral("1.0.0"), TfrmAbout::VersionPreRelease);
    EXPECT_FALSE(a->lblBeta->isHidden());
    EXPECT_EQ(a->lblBeta->text(), QStringLiteral("Beta"));
    auto* b = new TfrmAbout(&owner);
    b->ApplyVersion(QStringLiteral("1.0.0"), TfrmAbout::VersionPrivateBuild);
    EXPECT_EQ(b->lblBeta->text(), QStringLiteral("Private build"));
}

TEST(AboutForm, CentredOnTheOwnerWithinTheScreen) {
    QWidget owner;
    const QRect avail = owner.screen()->availableGeometry();
    struct Case {
        const char* name;
        QRect ownerGeometry;
    } cases[] = {
        {"centre", QRect(avail.center() - QPoint(250, 200), QSize(500, 400))},
        {"small owner at the top", QRect(avail.topLeft() + QPoint(20, 10), QSize(300, 200))},
        {"bottom right", QRect(avail.bottomRight() - QPoint(200, 100), QSize(300, 200))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.setGeometry(c.ownerGeometry);
        auto* about = new TfrmAbout(&owner);
        const QRect box = about->frameGeometry();
        EXPECT_TRUE(avail.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        // Away from the edges it stays centred on the owner.
        if (std::string_view(c.name) == "centre") {
            EXPECT_LE((box.center() - owner.frameGeometry().center()).manhattanLength(), 2);
        }
        delete about;
    }
}

TEST(AboutForm, ShowsTheBuildVersionAndHidesItsButton) {
    QWidget owner;
    auto* a = new TfrmAbout(&owner);
    EXPECT_TRUE(a->lblAppName->text().startsWith(QStringLiteral("Vovure Vozozuz ")));
    EXPECT_EQ(a->size(), QSize(360, 480));
    EXPECT_GE(a->btnOK->x(), a->width());
    EXPECT_TRUE(a->btnOK->isDefault());
}

TEST(AboutForm, ClosesByOkEscapeOrClickFadingOutAndFreesItself) {
    QWidget owner;
    owner.show();
    enum How { Ok, Escape, Click };
    for (How how : {Ok, Escape, Click}) {
        QPointer<TfrmAbout> about = new TfrmAbout(&owner);
        about->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        if (how == Ok) about->btnOK->click();
        if (how == Escape) QTest::keyClick(about, Qt::Key_Escape);
        if (how == Click) QTest::mousePress(about->Image, Qt::LeftButton);
        EXPECT_TRUE(testsupport::WaitFor([&] { return about.isNull(); }, 2000)) << how;
    }
}

TEST(AboutForm, EachAboutIsANewModelessWindow) {
    QWidget owner;
    QPointer<TfrmAbout> a = new TfrmAbout(&owner);
    QPointer<TfrmAbout> b = new TfrmAbout(&owner);
    a->show();
    b->show();
    EXPECT_NE(a.data(), b.data());
    EXPECT_FALSE(a->isModal());
    EXPECT_EQ(a->parentWidget(), &owner);
}

// Help > About over the active main window: the box takes the focus, so the
// keys the user presses (Escape) reach it; it shows the name with the
// version over the picture. Screenshot for review.
TEST(OutsideFaultsWindow, AboutTakesTheFocusShowsTheVersionAndClosesOnEscape) {
    QWidget owner;
    owner.resize(600, 500);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QPointer<TfrmAbout> about = new TfrmAbout(&owner);
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_TRUE(testsupport::WaitFor([&] { return about->isActiveWindow(); }, 2000)) << "the box has the focus";
    EXPECT_TRUE(about->lblAppName->isVisible());
    EXPECT_TRUE(about->lblAppName->text().startsWith(QStringLiteral("Vovure Vozozuz ")));
    // White name text over the dark picture: the label's band is not white.
    const QImage shot = about->grab().toImage();
    EXPECT_NE(shot.pixel(5, 408 + 22), qRgb(255, 255, 255));
    EXPECT_TRUE(testsupport::SaveScreenshot(about, QStringLiteral("about-box")));
    // A key goes where the focus is.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), about.data());
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::WaitFor([&] { return about.isNull(); }, 2000));
}

} // namespace
