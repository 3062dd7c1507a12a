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

// What the window shows on its screen, not what the widgets would paint: the
// name with the version lies inside the box, no other control covers it, and
// its light text stands out on the dark picture in the window's own pixels;
// the same for "Beta" when the build is one.
TEST(OutsideFaultsWindow, AboutShowsTheVersionTextInItsWindow) {
    QWidget owner;
    owner.resize(600, 500);
    owner.show();
    for (const unsigned flags : {0u, unsigned(TfrmAbout::VersionPreRelease)}) {
        SCOPED_TRACE(flags);
        QPointer<TfrmAbout> about = new TfrmAbout(&owner);
        about->lblAppName->setText(QStringLiteral("Vovure Vozozuz"));
        about->ApplyVersion(QStringLiteral("4.2.1"), flags);
        about->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        QTest::qWait(50);
        std::vector<QLabel*> labels{about->lblAppName};
        if (flags) labels.push_back(about->lblBeta);
        const QImage shot = about->screen()->grabWindow(about->winId()).toImage();
        ASSERT_FALSE(shot.isNull());
        // Light pixels of the window inside a rectangle of its client area.
        const auto lightIn = [&](const QRect& r) {
            const double scale = double(shot.width()) / about->width();
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (qGray(shot.pixel(int(x * scale), int(y * scale))) > 200) ++n;
            return n;
        };
        for (QLabel* label : labels) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_FALSE(label->text().isEmpty());
            EXPECT_TRUE(label->isVisible());
            const QRect band = label->geometry();
            EXPECT_TRUE(about->rect().contains(band));
            // The text's own rectangle, at the label's centre.
            const QRect text = label->fontMetrics().boundingRect(band, int(label->alignment()), label->text());
            ASSERT_FALSE(text.isEmpty());
            for (const QPoint& p : {text.center(), text.topLeft() + QPoint(2, 2), text.bottomRight() - QPoint(2, 2)})
                EXPECT_EQ(about->childAt(p), label) << "covered at " << p.x() << "," << p.y();
            EXPECT_GT(lightIn(text), text.width()) << "no light text in the window's pixels";
        }
        // The picture above the name is dark: the light pixels are the text's.
        const QRect above = about->lblAppName->geometry().translated(0, -60);
        EXPECT_LT(lightIn(above), above.width() / 4);
        if (!flags) {
            EXPECT_TRUE(testsupport::SaveScreenshot(about, QStringLiteral("about-box-version")));
        }
        about->close();
        EXPECT_TRUE(testsupport::WaitFor([&] { return about.isNull(); }, 2000));
    }
}

} // namespace

