#include "platform/FileDialog.h"
#include "platform/InputBox.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(InputBox, AnswererRecordsPresetAndAnswersOrCancels) {
    RecordingInputAnswerer answers;
    answers.QueueAnswer("12");
    answers.QueueCancel();
    QString value = "hh";
    EXPECT_TRUE(InputQuery("Insert control character", "Hexadecimal character code:", value));
    EXPECT_EQ(value, "12");
    value = "keep";
    EXPECT_FALSE(InputQuery("Upload object", "Enter the object ID:", value));
    EXPECT_EQ(value, "keep"); // a cancel leaves the text alone
    // Empty queue: the preset is accepted as it stands.
    EXPECT_EQ(InputBox("Caption", "Prompt", "preset"), "preset");
    ASSERT_EQ(answers.Requests().size(), 3u);
    EXPECT_EQ(answers.Requests()[0].caption, "Insert control character");
    EXPECT_EQ(answers.Requests()[0].prompt, "Hexadecimal character code:");
    EXPECT_EQ(answers.Requests()[0].value, "hh");
    EXPECT_EQ(answers.Requests()[1].prompt, "Enter the object ID:");
}

TEST(InputBox, CancelledInputBoxGivesDefault) {
    RecordingInputAnswerer answers;
    answers.QueueCancel();
    EXPECT_EQ(InputBox("C", "P", "default"), "default");
}

TEST(FileDialog, FiltersConvertToQtForm) {
    EXPECT_EQ(ToQtFilter("Firmware|*.fw|All files|*.*"), "Firmware (*.fw);;All files (*.*)");
    EXPECT_EQ(ToQtFilter("Images|*.png;*.jpg"), "Images (*.png *.jpg)");
    EXPECT_EQ(ToQtFilter(""), "");
}

TEST(FileDialog, AnswererRecordsRequestsAndAnswersInOrder) {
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
    EXPECT_TRUE(answers.Requests()[1].overwritePrompt);
    EXPECT_EQ(answers.Requests()[2].kind, FileDialogKind::Folder);
}
