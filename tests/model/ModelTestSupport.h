#pragma once
#include "model/ZDMGlobal.h"
#include "platform/DebugOutput.h"

#include <QStringList>
#include <gtest/gtest.h>

// Undo on and both protocols empty for each test, as after the designer's
// first activation; off again afterwards.
class UndoOnTest : public ::testing::Test {
protected:
    void SetUp() override {
        while (UndoDisableCount() > 1)
            EnableUndo(false);
        EnableUndo(true);
        ASSERT_EQ(UndoDisableCount(), 0);
        platform::SetDebugSink([this](const QString& line) { mDebug << line; });
        // A setter naming a property undo cannot record is a fault of its class.
        SetUnrecordedPropertyHook([](const QString& line) { ADD_FAILURE() << line.toStdString(); });
    }
    void TearDown() override {
        SetUnrecordedPropertyHook({});
        platform::SetDebugSink({});
        Undo->Empty();
        Redo->Empty();
        DisableUndo();
        ReleaseClipboardObject();
    }
    QStringList mDebug;
};
