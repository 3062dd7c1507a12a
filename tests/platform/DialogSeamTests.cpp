/*
 * Checks the layer through which the program shows input boxes, file dialogs and message boxes.
 * While a recording answerer lives, it takes each request in place of a real dialog, records it,
 * and answers from a queue of answers and cancels. The other tests let the real Qt dialogs show
 * offscreen and drive them through testsupport::OnModal, which hands the next modal dialog of the
 * given type to a callback. ToQtFilter turns the program's pipe-separated filters into Qt's filter
 * strings before a real file dialog gets them.
 */
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

// The queue is used in order: the first call takes "12", the second takes the cancel, and the
// third finds the queue empty.
TEST(InputBox, AnswererRecordsPresetAndAnswersOrCancels) {
    RecordingInputAnswerer answers;
    answers.QueueAnswer("12");
    answers.QueueCancel();
    // The text in value when the box opens is the preset, which the answerer records as the
    // request's value.
    QString value = "hh";
    EXPECT_TRUE(InputQuery("Insert control character", "Hexadecimal character code:", value));
    EXPECT_EQ(value, "12");
    value = "keep";
    EXPECT_FALSE(InputQuery("Upload object", "Enter the object ID:", value));
    EXPECT_EQ(value, "keep"); // a cancel leaves the text alone
    // Empty queue: the preset is accepted as it stands.
    EXPECT_EQ(InputBox("Caption", "Prompt", "preset"), "preset");
    // There is one request per call, so the cancelled call and the one answered from the empty
    // queue are recorded as well.
    ASSERT_EQ(answers.Requests().size(), 3u);
    EXPECT_EQ(answers.Requests()[0].caption, "Insert control character");
    EXPECT_EQ(answers.Requests()[0].prompt, "Hexadecimal character code:");
    EXPECT_EQ(answers.Requests()[0].value, "hh");
    EXPECT_EQ(answers.Requests()[1].prompt, "Enter the object ID:");
}

TEST(InputBox, CancelledInputBoxGivesDefault) {
    RecordingInputAnswerer answers;
    // InputQuery leaves its text alone on a cancel; InputBox reports a cancel by returning its
    // default, which looks the same as accepting the unchanged preset.
    answers.QueueCancel();
    EXPECT_EQ(InputBox("C", "P", "default"), "default");
}

TEST(FileDialog, FiltersConvertToQtFormWithEachPatternInBothLetterCases) {
    struct Row {
        const char* filter;
        const char* qt;
    };
    // Each filter alternates description and pattern fields. In the Qt form, pairs are joined by
    // ";;" and the ";"-separated patterns of a pair are listed in parentheses, separated by
    // spaces. Each pattern is followed by its lower-case and upper-case forms where these differ
    // from what is already listed: "*.Png" gives "*.Png *.png *.PNG", "*.BMP" only adds "*.bmp",
    // and "*.*" has no letters and stays single. A description is kept whole even when it has
    // parentheses of its own.
    const Row rows[] = {
        {"Firmware|*.fw|All files|*.*", "Firmware (*.fw *.FW);;All files (*.*)"},
        {"Images|*.png;*.jpg", "Images (*.png *.PNG *.jpg *.JPG)"},
        {"Images (*.png, *.bmp)|*.BMP;*.PNG|GIF Image|*.GIF",
         "Images (*.png, *.bmp) (*.BMP *.bmp *.PNG *.png);;GIF Image (*.GIF *.gif)"},
        {"Mixed|*.Png", "Mixed (*.Png *.png *.PNG)"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        EXPECT_EQ(ToQtFilter(QString::fromLatin1(row.filter)), QString::fromLatin1(row.qt));
    }
}

TEST(FileDialog, AnswererRecordsRequestsAndAnswersInOrder) {
    // The Open call gets the queued path and the Save call gets the cancel. For file dialogs an
    // empty queue is a cancel, unlike InputBox, where it accepts the preset.
    RecordingFileDialogAnswerer answers;
    answers.QueueAnswer("/tmp/a.fw");
    answers.QueueCancel();
    EXPECT_EQ(GetOpenFileName("Select firmware file", "Firmware|*.fw|All files|*.*"), "/tmp/a.fw");
    EXPECT_EQ(GetSaveFileName("Save", "All files|*.*", "ObjectID_65280.Type_3"), QString());
    EXPECT_EQ(GetExistingDirectory("Folder"), QString()); // empty queue: cancelled
    ASSERT_EQ(answers.Requests().size(), 3u);
    EXPECT_EQ(answers.Requests()[0].kind, FileDialogKind::Open);
    EXPECT_EQ(answers.Requests()[0].title, "Select firmware file");
    EXPECT_EQ(answers.Requests()[0].filter, "Firmware|*.fw|All files|*.*");
    EXPECT_EQ(answers.Requests()[1].kind, FileDialogKind::Save);
    EXPECT_EQ(answers.Requests()[1].fileName, "ObjectID_65280.Type_3");
    // The three-argument GetSaveFileName call still records overwritePrompt as true.
    EXPECT_TRUE(answers.Requests()[1].overwritePrompt);
    EXPECT_EQ(answers.Requests()[2].kind, FileDialogKind::Folder);
}

using testsupport::OnModal;

TEST(FileDialog, OpenDialogAddsTheDefaultExtensionToATypedNameWithoutDot) {
    QTemporaryDir dir;
    // Both names the cases expect are created, so each chosen path names an existing file in the
    // folder.
    for (const char* name : {"house.ampcfg", "house.v2"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* typed;
        const char* expected;
    };
    // A name typed without a dot gets the default extension passed as the last argument, so
    // "house" becomes "house.ampcfg". A name with a dot, such as "house.v2", is kept as typed even
    // though its extension is not the default one.
    for (const Case c : {Case{"house", "house.ampcfg"}, Case{"house.v2", "house.v2"}}) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        // OnModal is armed before the call because GetOpenFileName blocks inside the dialog's
        // loop. The callback types into the dialog's own line edit, found by its Qt object name.
        OnModal<QFileDialog>([typed](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(typed);
            static_cast<QDialog*>(d)->accept(); // QFileDialog::accept checks the typed name
        });
        const QString chosen =
            GetOpenFileName("Upload a saved configuration", "Amplifier Configuration|*.ampcfg|All files|*.*",
                            QString(), dir.path(), "ampcfg");
        EXPECT_EQ(chosen, dir.filePath(QString::fromLatin1(c.expected)));
    }
}

// The side-bar folders of a request show after the dialog's own places in
// the real dialogs (offscreen), those that do not exist left out; the next
// dialog without them has its own places alone again.
TEST(FileDialog, SidebarFoldersShowForTheirDialogOnly) {
    QTemporaryDir dir;
    const QString examples = dir.filePath(QStringLiteral("Examples"));
    ASSERT_TRUE(QDir().mkpath(examples));
    // This folder is never created, so the dialog must leave it out of the side bar.
    const QString missing = dir.filePath(QStringLiteral("Missing"));
    const QUrl examplesPlace = QUrl::fromLocalFile(examples);
    for (const FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save}) {
        SCOPED_TRACE(int(kind));
        QList<QUrl> shown;
        OnModal<QFileDialog>([&shown](QFileDialog* d) {
            shown = d->sidebarUrls();
            d->reject();
        });
        FileDialogRequest request;
        request.kind = kind;
        request.title = QStringLiteral("Places");
        request.filter = QStringLiteral("Keypad Configuration|*.keycfg|All files|*.*");
        request.initialDir = dir.path();
        // The folders are given in the order examples, missing, dir. The dialog's own places come
        // first, so once missing is dropped the last two entries are examples and dir.
        request.sidebarFolders = QStringList{examples, missing, dir.path()};
        // The callback rejects the dialog, so RunFileDialog returns an empty path.
        EXPECT_TRUE(RunFileDialog(request).isEmpty());
        ASSERT_GE(shown.size(), 2);
        EXPECT_EQ(shown.mid(shown.size() - 2), (QList<QUrl>{examplesPlace, QUrl::fromLocalFile(dir.path())}));
        EXPECT_FALSE(shown.contains(QUrl::fromLocalFile(missing)));

        // A fresh non-native dialog after each run shows whether the places stayed behind in Qt's
        // shared side-bar state.
        QFileDialog plain;
        plain.setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_FALSE(plain.sidebarUrls().contains(examplesPlace)) << "the places are not kept";
    }
}

TEST(MessageBox, ReturnChoosesTheDefaultButtonOfTheRealBox) {
    struct Case {
        unsigned defaultButton;
        unsigned expected;
    };
    // A default of 0 means none is given, and Return then picks Yes. When Yes or No is given as
    // the default, Return picks that button.
    for (const Case c : {Case{0, MB_YES}, Case{MB_NO, MB_NO}, Case{MB_YES, MB_YES}}) {
        SCOPED_TRACE(c.defaultButton);
        OnModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        EXPECT_EQ(
            ShowMessageBox("Are you sure?", "Restore Defaults", MsgIcon::Question, MB_YESNO, c.defaultButton),
            c.expected);
    }
}

// A message box is at least as wide as its whole title as the window system
// shows it: the caption with the program's name appended, bold (a "Save"
// question over a further designer came out as "Save \u2014 Tave... 4.2").
// The real boxes, answered with Return; rows as the designer shows them.
TEST(MessageBox, TheRealBoxIsWideEnoughForItsWholeTitle) {
    // The display name is shared application state, so it is saved here and put back by the scope
    // guard even when an assertion fails.
    const QString displayName = QGuiApplication::applicationDisplayName();
    const QString program = QStringLiteral("Tavex Vovure Vozozuz 4.2");
    QGuiApplication::setApplicationDisplayName(program);
    const auto restore = qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(displayName); });
    const struct {
        const char* shot;
        QString caption;
        QString text;
        MsgIcon icon;
        unsigned buttons;
    } rows[] = {
        {"save_question_box", "Save", "Save configuration?\r\n\r\nkeys.keycfg", MsgIcon::Question, MB_YESNOCANCEL},
        {"applet_information_box", "Clock applet information", "Set the time zone in the settings.",
         MsgIcon::Information, MB_OK},
        {"delete_question_box", "Delete", "Delete \"Page 1\"?", MsgIcon::Question, MB_YESNO},
        // A long text under a short title still wraps within the box.
        {"long_text_box", "Open",
         "/tmp/a folder of the user's/Display keypad example copy.keycfg\r\n\r\nThis file is a configuration "
         "of type VX-PND. This designer window keeps its type, VX-PNC 2.8, and opens only configurations of that "
         "type.\r\n\r\nOpen the file in the main designer window: its File > Open switches to the file's type.",
         MsgIcon::Warning, MB_OK},
    };
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shot);
        int width = 0;
        QString title;
        bool textWhole = false;
        // The box is measured while it is shown, before Return closes it; by the time
        // ShowMessageBox returns, the box is gone.
        OnModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            width = box->width();
            // The text shows whole: wrapped to the label's width, or as wide as it.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                textWhole = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                              : label->sizeHint().width() <= label->width();
            EXPECT_TRUE(testsupport::SaveScreenshot(box, QString::fromLatin1(row.shot)));
            QTest::keyClick(box, Qt::Key_Return);
        });
        ShowMessageBox(row.text, row.caption, row.icon, row.buttons);
        EXPECT_EQ(title, row.caption);
        // The whole title is the caption, an em dash between spaces, then the program name, all
        // measured in the bold application font.
        const int needed = QFontMetrics(bold).horizontalAdvance(row.caption + QStringLiteral(" \u2014 ") + program);
        EXPECT_GE(width, needed);
        EXPECT_TRUE(textWhole) << "the box cuts its text";
    }
}
