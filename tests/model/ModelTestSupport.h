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
    }
    void TearDown() override {
        platform::SetDebugSink({});
        Undo->Empty();
        Redo->Empty();
        DisableUndo();
        ReleaseClipboardObject();
    }
    QStringList mDebug;
};
