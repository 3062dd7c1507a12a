// Help from the programs: the help file beside the program, opened by the
// desktop; when it cannot be, the user learns which file and why.
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Puts back the desktop stand-in and PATH a test changed.
struct ShellScope {
    // The hook and PATH are captured at construction; the destructor restores both even when an
    // ASSERT leaves the test early.
    platform::ShellOpenHook hook = platform::GetShellOpenHook();
    QByteArray path = qgetenv("PATH");
    ~ShellScope() {
        platform::SetShellOpenHook(hook);
        qputenv("PATH", path);
    }
};

} // namespace

TEST(HelpFile, TheUserLearnsWhichFileAndWhyWhenItDoesNotOpen) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("ZCS"));
    // The expected help path is the program path followed by " Help.pdf", in the same folder.
    const QString help = dir.filePath(QStringLiteral("ZCS Help.pdf"));
    ShellScope scope;
    platform::RecordingAnswerer boxes;
    QStringList opened;
    platform::SetShellOpenHook([&](const QString& path, QString* reason) {
        opened << path;
        *reason = QStringLiteral("No viewer for PDF files.");
        return false;
    });

    // Missing: the file is named, nothing is opened.
    platform::OpenHelpFile(program);
    // The help file does not exist yet, so only a message is expected and the opener is never
    // asked.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, help + QStringLiteral(" does not exist."));
    EXPECT_TRUE(opened.isEmpty());

    // Creating an empty file is enough for the help file to exist.
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Rows run in order, and each desktop() changes the hook or PATH, which the next rows inherit
    // until they change it themselves.
    const struct {
        const char* name;
        std::function<void()> desktop;
        const char* reason; // null: the file opens
    } rows[] = {
        {"the desktop gives its reason", [] {}, "No viewer for PDF files."},
        {"a desktop that gives none",
         [&] {
             platform::SetShellOpenHook([&](const QString& path, QString*) {
                 opened << path;
                 return false;
             });
         },
         "The desktop could not open it."},
        {"no opener on the PATH",
         [&] {
             // An empty hook leaves opening to the real path; with PATH set to the empty temporary
             // folder, the message is expected to name xdg-open.
             platform::SetShellOpenHook(platform::ShellOpenHook());
             qputenv("PATH", QFile::encodeName(dir.path()));
         },
         "xdg-open"},
        {"the desktop opens it",
         [&] {
             platform::SetShellOpenHook([&](const QString& path, QString*) {
                 opened << path;
                 return true;
             });
         },
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.Clear();
        opened.clear();
        row.desktop();
        platform::OpenHelpFile(program);
        if (!row.reason) {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(opened, QStringList{help});
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const platform::MessageBoxRequest& box = boxes.Boxes()[0];
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error opening help file ") + help))
            << qPrintable(box.text);
        EXPECT_TRUE(box.text.contains(QString::fromLatin1(row.reason))) << qPrintable(box.text);
        EXPECT_EQ(box.caption, QStringLiteral("Help"));
        EXPECT_EQ(box.icon, platform::MsgIcon::Error);
    }
}
