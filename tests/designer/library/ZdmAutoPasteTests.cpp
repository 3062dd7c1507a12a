// The auto-paste dialog: codes and names copied to the clipboard fill and
// rename the selected IR command and move the selection on; the tree's
// selection-change handler rests meanwhile.
#include "designer/mainwindow/AutopasteFrm.h"
#include "platform/ModalDialog.h"
#include "tests/designer/library/ZdmLibraryEditSupport.h"
#include "tests/model/LearnedIRCaptures.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

using zdmtest::HexCode1;
using zdmtest::HexCode2;
using zdmtest::LibraryEditTest;

namespace {

class ZdmAutoPaste : public LibraryEditTest {
protected:
    void SetUp() override {
        LibraryEditTest::SetUp();
        if (HasFatalFailure()) return;
        model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"),
                         {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    }
    void TearDown() override {
        platform::SetModalRunner({});
        LibraryEditTest::TearDown();
    }
    // Opens the dialog on `selected`; `script` runs while it is shown.
    void Run(const TZDMObject* selected, bool pasteNames, const std::function<void()>& script) {
        Select(selected);
        main->editorLoads.clear();
        QGuiApplication::clipboard()->setText(HexCode1); // copied before: not pasted
        bool ran = false;
        platform::SetModalRunner([&](QDialog& d) {
            ran = true;
            dialog = qobject_cast<zdm::TfrmAutopaste*>(&d);
            EXPECT_NE(dialog, nullptr);
            if (!dialog) return int(QDialog::Rejected);
            EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
            testsupport::FindControl<QCheckBox>(dialog, "optPasteNames")->setChecked(pasteNames);
            d.show();
            script();
            closed = !d.isVisible();
            d.hide();
            return d.result();
        });
        Action("ActionHexCodeAutopaste")->trigger();
        EXPECT_TRUE(ran);
        dialog = nullptr;
    }
    // One tick with `text` on the clipboard.
    void Tick(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        dialog->TimerTimer();
    }
    QString Label() const { return testsupport::FindControl<QLabel>(dialog, "lblNextCommand")->text(); }
    TIRStream* Selected() const { return qobject_cast<TIRStream*>(main->GetNodeCommand(tree->currentItem())); }

    TModel* model = nullptr;
    zdm::TfrmAutopaste* dialog = nullptr;
    bool closed = false;
};

TEST_F(ZdmAutoPaste, ANameThenACodeRenameAndFillTheCommandAndTheSelectionMovesOn) {
    TIRStream *x = Stream(model, 0), *y = Stream(model, 1);
    Run(x, true, [&] {
        EXPECT_EQ(Label(), QStringLiteral("Next command: X"));
        Tick(QStringLiteral("Foo"));
        Tick(QStringLiteral(" Power "));
        EXPECT_EQ(x->GetName(), QStringLiteral("Power"));
        EXPECT_EQ(Label(), QStringLiteral("Next command: Power"));
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
        Tick(HexCode1);
        EXPECT_FALSE(x->IsEmpty());
        EXPECT_EQ(Selected(), y);
        EXPECT_FALSE(main->FindTreeNode(x)->isSelected());
        EXPECT_EQ(Label(), QStringLiteral("Next command: Y"));
        EXPECT_TRUE(dialog->isVisible());
    });
    EXPECT_FALSE(closed);
    EXPECT_TRUE(y->IsEmpty());
    // Moving on loaded no editor with the next command (the changed one is
    // reloaded by the tree's refresh).
    EXPECT_FALSE(main->editorLoads.contains(y));
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

TEST_F(ZdmAutoPaste, ACodeOnTheLastCommandFillsItAndClosesTheDialog) {
    TIRStream* z = Stream(model, 2);
    Run(z, false, [&] { Tick(HexCode2); });
    EXPECT_TRUE(closed);
    EXPECT_FALSE(z->IsEmpty());
    EXPECT_EQ(Selected(), z);
}

TEST_F(ZdmAutoPaste, TextIsANameOnlyWithPasteNamesAndBelowFiftyCharacters) {
    TIRStream* x = Stream(model, 0);
    struct Case {
        const char* name;
        bool pasteNames;
        QString text;
        bool renamed;
        bool cleared;
    } cases[] = {
        {"names off", false, QStringLiteral("Power"), false, false},
        {"49 characters", true, QString(49, QLatin1Char('a')), true, true},
        {"50 characters", true, QString(50, QLatin1Char('b')), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x->SetName(QStringLiteral("X"));
        Run(x, c.pasteNames, [&] {
            Tick(c.text);
            EXPECT_EQ(QGuiApplication::clipboard()->text().isEmpty(), c.cleared);
            EXPECT_EQ(x->GetName(), c.renamed ? c.text : QStringLiteral("X"));
            EXPECT_EQ(Selected(), x);
        });
        EXPECT_FALSE(closed);
    }
}

// A learned capture whose gap between frames is longer than a word holds
// fills the command, says once what was shortened, and moves on; its library
// form, the control, says nothing.
TEST_F(ZdmAutoPaste, ACodeWithAPauseShortenedSaysSoOnceAndMovesOn) {
    TIRStream *x = Stream(model, 0), *y = Stream(model, 1), *z = Stream(model, 2);
    Run(x, false, [&] {
        Tick(QString::fromLatin1(irtest::LearnedCaptures[1].hex));
        EXPECT_EQ(x->GetPeriodLengthsString(), irtest::LearnedCaptures[1].lengths);
        EXPECT_EQ(Selected(), y);
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        Tick(QString::fromLatin1(irtest::LearnedCaptures[2].hex));
        EXPECT_EQ(y->GetPeriodLengthsString(), irtest::LearnedCaptures[2].lengths);
        EXPECT_EQ(Selected(), z);
    });
    EXPECT_FALSE(closed);
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    const platform::MessageBoxRequest& box = scope.answers.Boxes()[0];
    EXPECT_EQ(box.caption, QStringLiteral("Auto-paste"));
    EXPECT_EQ(box.icon, platform::MsgIcon::Information);
    EXPECT_EQ(
        box.text,
        QStringLiteral("1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds."));
}

TEST_F(ZdmAutoPaste, AnInvalidCodeShowsOneErrorKeepsTheSelectionAndTheTimer) {
    TIRStream* x = Stream(model, 0);
    Run(x, true, [&] {
        ASSERT_TRUE(dialog->Timer->isActive());
        QGuiApplication::clipboard()->setText(QStringLiteral("0000 006D 0005 0001 0010 0020"));
        // Through the timer, as the error reaches the slot boundary there.
        ASSERT_TRUE(testsupport::WaitFor([&] { return !scope.answers.Boxes().empty(); }));
        EXPECT_EQ(Selected(), x);
        EXPECT_TRUE(x->IsEmpty());
        EXPECT_TRUE(dialog->Timer->isActive());
        // The code is gone from the clipboard: it is not taken again.
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
        // The next code through the timer fills the command.
        QGuiApplication::clipboard()->setText(HexCode1);
        ASSERT_TRUE(testsupport::WaitFor([&] { return !x->IsEmpty(); }));
        EXPECT_EQ(Selected(), Stream(model, 1));
        EXPECT_TRUE(testsupport::SaveScreenshot(dialog, QStringLiteral("zdm_autopaste")));
        testsupport::FindControl<QPushButton>(dialog, "btnStop")->click();
        EXPECT_FALSE(dialog->Timer->isActive());
    });
    EXPECT_TRUE(closed);
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Invalid Total number of tokens detected."));
    EXPECT_EQ(user->UpdateCount(), 0);
    // Closed: a selection change loads the editor again.
    EXPECT_FALSE(main->editorLoads.contains(Stream(model, 1)));
    main->editorLoads.clear();
    Select(Stream(model, 2));
    EXPECT_EQ(main->editorLoads, QList<TCommandObject*>{Stream(model, 2)});
}

} // namespace
