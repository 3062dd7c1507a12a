// The device log window and learning IR codes from a display keypad into
// the command library, against the simulated panel on the USB bus.
#include "designer/bustools/IRLearnForm.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/bustools/LogForm.h"
#include "model/ButtonClasses.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "model/IRTiming.h"
#include "panelkit/TransferSession.h"
#include "platform/EventPump.h"
#include "platform/ModalDialog.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/peers/SimPanel.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>

using zdm::TfrmIRLearn;
using zdm::TfrmLog;
using zdmtest::Settle;
using zdmtest::ShellScope;
using zdmtest::StartMain;
using zdmtest::TLinkMain;

namespace {

// A log record is the usb_log_event byte followed by the text bytes; the tests end each text with
// a NUL.
QByteArray LogRecord(const QByteArray& bytes) {
    return QByteArray(1, char(usb_log_event)) + bytes;
}

// A display keypad on the USB bus, connected to the main window.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is plugged in before the main window starts, and setup waits until serial
        // number 1 is reported as connected.
        device = peers::MakeWinUsbDevice(TavexPND);
        panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::DisplayKeypad);
        scope.bus.Plug(device);
        main = StartMain<TLinkMain>();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
        Settle();
        // Message boxes from startup are cleared so each test counts only its own.
        scope.answers.Clear();
    }
    void TearDown() override {
        platform::SetModalRunner({});
        // The main window is deleted before the simulated panel it talks to.
        delete main;
        main = nullptr;
        panel.reset();
    }
    TfrmLog* OpenLog() {
        QAction* log = testsupport::FindControl<QAction>(main, "ActionLog");
        // EXPECT rather than ASSERT because this helper returns a value; callers ASSERT on a null
        // form.
        EXPECT_TRUE(log->isEnabled());
        log->trigger();
        auto* form = main->findChild<TfrmLog*>();
        EXPECT_NE(form, nullptr);
        return form;
    }
    QStringList Lines(TfrmLog* form) const {
        // SkipEmptyParts drops the empty piece after a trailing newline.
        return form->txtLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }

    ShellScope scope;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimPanel> panel;
    TLinkMain* main = nullptr;
};

using ZdmDeviceLog = PanelFixture;

TEST_F(ZdmDeviceLog, LogRecordsAppearAsLinesAndTheButtonsClearAndAskForTheMemoryLog) {
    TfrmLog* form = OpenLog();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->txtLog->isReadOnly());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Log"));

    // An explicit length is needed because of the NUL; CR LF becomes a single newline, so the text
    // is "OK\n".
    device->SendNotification(LogRecord(QByteArray("OK\r\n\0", 5)));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !form->txtLog->toPlainText().isEmpty(); }));
    EXPECT_EQ(form->txtLog->toPlainText(), QStringLiteral("OK\n"));
    EXPECT_EQ(form->txtLog->document()->blockCount(), 2); // "OK" and the empty line after it

    // The lines are cumulative: "B" has no line end, so the next case's "C" joins it as "BC", and
    // the CR before LF does not add a second break.
    struct Case {
        const char* name;
        QByteArray record;
        QStringList lines; // all lines afterwards
    } cases[] = {
        {"one byte only: ignored", LogRecord(QByteArray(1, '\0')), {"OK"}},
        {"code-page text, LF alone ends a line", LogRecord(QByteArray("caf\xE9\nB\0", 7)), {"OK", "caf\u00E9", "B"}},
        {"CR LF ends a line once", LogRecord(QByteArray("C\r\nD\0", 5)), {"OK", "caf\u00E9", "BC", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A further record behind it tells when this one has been handled.
        device->SendNotification(c.record + LogRecord(QByteArray("#\0", 2)));
        ASSERT_TRUE(testsupport::WaitFor([&] { return form->txtLog->toPlainText().endsWith(u'#'); }));
        QString text = form->txtLog->toPlainText();
        // The '#' marker is removed so it does not join the next case's text.
        text.chop(1);
        form->txtLog->setPlainText(text);
        EXPECT_EQ(Lines(form), c.lines);
    }
    EXPECT_TRUE(testsupport::SaveScreenshot(form, QStringLiteral("zdm_device_log")));

    form->btnMemory->click();
    // Polls the device's recorded vendor requests until one has request 14, zero value and index,
    // and no data.
    EXPECT_TRUE(testsupport::WaitFor([&] {
        for (const peers::SimVendorRequest& r : device->VendorRequests())
            if (r.request == 14 && r.value == 0 && r.index == 0 && r.data.isEmpty()) return true;
        return false;
    }));

    form->btnClear->click();
    EXPECT_TRUE(form->txtLog->toPlainText().isEmpty());
    // Closed, it frees itself and leaves the link.
    QPointer<TfrmLog> closed(form);
    form->close();
    // QPointer turns null once the closed form has deleted itself; afterwards only one user stays
    // on the bus link.
    ASSERT_TRUE(testsupport::WaitFor([&] { return closed.isNull(); }));
    EXPECT_EQ(main->mBusComms->mUsers.size(), 1);
    EXPECT_TRUE(scope.answers.Boxes().empty());
    // Log is offered only while a device is connected.
    QAction* log = testsupport::FindControl<QAction>(main, "ActionLog");
    // Connection state -1 disables Log and 1 enables it again.
    main->SetConnectionState(-1);
    EXPECT_FALSE(log->isEnabled());
    main->SetConnectionState(1);
    EXPECT_TRUE(log->isEnabled());
}

// --- learning

class ZdmIRLearn : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // If the base setup failed fatally there is no main window to use.
        if (HasFatalFailure()) return;
        TIRDB* user = main->GetUserDatabase();
        {
            // The batch scope groups the library changes: A gets a code, classes and a GUID, while
            // B stays empty.
            TUpdateScope batch(user);
            make = user->AddNewMake();
            make->SetName(QStringLiteral("Remote"));
            model = make->AddNewModel();
            model->SetName(QStringLiteral("TV"));
            a = static_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
            a->SetName(QStringLiteral("A"));
            a->SetModulationPeriod(400);
            a->SetPeriodLength(0, 120);
            a->SetPeriodIDPair(0, {TPeriodID(0), TPeriodID(15)});
            a->SetButtonClasses(GetButtonClassSequence(TransportClassGroup, 1, 2));
            a->AssignNewGUID();
            b = static_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
            b->SetName(QStringLiteral("B"));
        }
        ASSERT_FALSE(a->IsEmpty());
        ASSERT_TRUE(b->IsEmpty());
        // The make and model are expanded so the tree shows A, B and the model for selection.
        main->FindTreeNode(make)->setExpanded(true);
        main->FindTreeNode(model)->setExpanded(true);
        // The code the remote control sends.
        TIRStream remote;
        remote.SetModulationPeriod(263);
        for (int i = 0; i < 3; ++i)
            remote.SetPeriodLength(i, uint16_t(40 * (i + 1)));
        // The pairs go (0,1), (1,2), (2,0), (0,1), (1,2), then (2,15) for i = 5; the period
        // lengths are 40, 80 and 120.
        for (int i = 0; i < 6; ++i)
            remote.SetPeriodIDPair(i, {TPeriodID(i % 3), TPeriodID(i == 5 ? 15 : (i + 1) % 3)});
        // This timing block is what the simulated panel hands over for each learnt object.
        code = panelkit::IRTimingBlock(remote.Timing());
    }
    void Select(const TZDMObject* object) {
        QTreeWidgetItem* node = main->FindTreeNode(object);
        ASSERT_NE(node, nullptr);
        // Clearing first leaves the target as the only selected node, which is what SelectedNode
        // reports.
        main->ctrlDBTree->clearSelection();
        main->ctrlDBTree->setCurrentItem(node);
        node->setSelected(true);
    }
    const TZDMObject* Selected() const {
        TTavexTreeNode* node = main->ctrlDBTree->SelectedNode();
        return node ? node->GetObject() : nullptr;
    }
    // Runs the Learn action; `during` acts while the dialog shows.
    void Learn(const std::function<void(TfrmIRLearn&)>& during) {
        platform::SetModalRunner([&](QDialog& d) {
            auto& dialog = dynamic_cast<TfrmIRLearn&>(d);
            EXPECT_TRUE(panel->LearnMode());
            // The result is set to 0 before showing, so it stays 0 unless the dialog sets its own.
            d.setResult(0);
            d.show();
            during(dialog);
            // If `during` leaves the dialog open, the wait is for the dialog to hide itself, as it
            // does after the model's last command.
            if (d.isVisible()) {
                EXPECT_TRUE(testsupport::WaitFor([&] { return !d.isVisible(); }));
            }
            return d.result();
        });
        // The handler checks the connected class itself, whatever the rules
        // last decided on idle.
        QAction* learn = testsupport::FindControl<QAction>(main, "ActionLearnIRStream");
        learn->setEnabled(true);
        learn->trigger();
        // The runner captures `during` by reference, so it is removed before Learn returns.
        platform::SetModalRunner({});
        EXPECT_FALSE(panel->LearnMode());
        // The temporary document is gone again.
        EXPECT_EQ(main->GetTransferKeypad(), main->GetCurrentKeypad());
    }

    TMake* make = nullptr;
    TModel* model = nullptr;
    TIRStream* a = nullptr;
    TIRStream* b = nullptr;
    QByteArray code;
};

TEST_F(ZdmIRLearn, LearntCodesGoIntoTheSelectedCommandsOneAfterTheOther) {
    Select(a);
    const TButtonClasses classes = a->GetButtonClasses();
    const QUuid oldGUID = a->GetGUID();
    // One Yes is queued for the question about overwriting A; B is empty, so it asks nothing.
    scope.answers.QueueAnswer(platform::MB_YES);
    bool shot = false;
    Learn([&](TfrmIRLearn& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Learn IR"));
        EXPECT_EQ(dialog.lblNextCommand->text(), QStringLiteral("Next command: A"));
        shot = testsupport::SaveScreenshot(&dialog, QStringLiteral("zdm_learn_ir"));
        ASSERT_TRUE(panel->LearnAt(0x1234, code));
        // Learning into A moves the selection to the next command, B, while the dialog stays open.
        ASSERT_TRUE(testsupport::WaitFor([&] { return Selected() == b; }));
        EXPECT_EQ(dialog.lblNextCommand->text(), QStringLiteral("Next command: B"));
        EXPECT_TRUE(dialog.isVisible());
        // Into the last command of the model: stored, then the run ends (no
        // question: B was empty).
        ASSERT_TRUE(panel->LearnAt(0x1235, code));
    });
    EXPECT_TRUE(shot);
    // A was asked about, took the code, kept its classes and got a new GUID.
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Learn IR"));
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Overwrite A\r\n\r\nAre you sure?"));
    EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Question);
    TIRTiming learnt;
    ASSERT_TRUE(panelkit::ReadIRTimingBlock(code, learnt));
    EXPECT_TRUE(irtiming::Match(a->Timing(), learnt));
    EXPECT_TRUE(irtiming::Match(b->Timing(), learnt));
    EXPECT_EQ(a->GetButtonClasses(), classes);
    EXPECT_NE(a->GetGUID(), NoGUID);
    EXPECT_NE(a->GetGUID(), oldGUID);
    // A's new GUID is not NoGUID, differs from its old one and is not shared with B.
    EXPECT_NE(a->GetGUID(), b->GetGUID());
    // Each learnt object was read and removed from the panel.
    EXPECT_EQ(panel->ReadIDs(), (QList<uint16_t>{0x1234, 0x1235}));
    EXPECT_EQ(panel->DeletedIDs(), (QList<uint16_t>{0x1234, 0x1235}));
    EXPECT_FALSE(panel->Has(0x1234));
    EXPECT_FALSE(panel->Has(0x1235));
}

TEST_F(ZdmIRLearn, DecliningOrAModelSelectedKeepsTheLibraryAndStillEmptiesThePanel) {
    struct Case {
        const char* name;
        const TZDMObject* selected;
        unsigned answer; // 0: no question
        const TZDMObject* after;
    } cases[] = {
        {"overwrite declined", a, platform::MB_NO, b},
        {"model selected", model, 0, nullptr},
    };
    uint16_t id = 0x2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scope.answers.Clear();
        // Only this case's deletions are compared, through mid() from the earlier count.
        const qsizetype deletedBefore = panel->DeletedIDs().size();
        Select(c.selected);
        const QUuid guid = a->GetGUID();
        const TIRTiming before = a->Timing();
        if (c.answer) scope.answers.QueueAnswer(c.answer);
        Learn([&](TfrmIRLearn& dialog) {
            ASSERT_TRUE(panel->LearnAt(id, code));
            if (c.after) {
                ASSERT_TRUE(testsupport::WaitFor([&] { return Selected() == c.after; }));
                EXPECT_TRUE(dialog.isVisible());
                // Stop ends the run before anything reaches B, so B stays empty.
                dialog.btnStop->click();
            }
        });
        EXPECT_EQ(scope.answers.Boxes().size(), c.answer ? 1u : 0u);
        EXPECT_TRUE(irtiming::Match(a->Timing(), before));
        EXPECT_EQ(a->GetGUID(), guid);
        EXPECT_TRUE(b->IsEmpty());
        EXPECT_EQ(panel->DeletedIDs().mid(deletedBefore), QList<uint16_t>{id});
        EXPECT_FALSE(panel->Has(id));
        ++id;
    }
}

TEST_F(ZdmIRLearn, AFailureInsideTheRunStillEndsLearnMode) {
    Select(a);
    // The exception thrown inside the dialog run comes back as one message box carrying its text,
    // while Learn's own checks (learn mode off, the temporary document gone) still hold.
    Learn([&](TfrmIRLearn&) { throw std::runtime_error("dialog failed"); });
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("dialog failed"));
    EXPECT_TRUE(b->IsEmpty());
}

TEST_F(ZdmIRLearn, AnOpenLogWindowLeavesTheLearnEventsToTheDialog) {
    TfrmLog* log = OpenLog();
    ASSERT_NE(log, nullptr);
    Select(b);
    Learn([&](TfrmIRLearn&) {
        // A log record sent during learning still reaches the open log window, while the learnt
        // code goes to the dialog and fills B.
        device->SendNotification(LogRecord(QByteArray("learning\0", 9)));
        ASSERT_TRUE(testsupport::WaitFor([&] { return log->txtLog->toPlainText() == QStringLiteral("learning"); }));
        ASSERT_TRUE(panel->LearnAt(0x1234, code));
    });
    EXPECT_FALSE(b->IsEmpty());
    EXPECT_EQ(panel->DeletedIDs(), QList<uint16_t>{0x1234});
    // The log still shows log records.
    device->SendNotification(LogRecord(QByteArray("\ndone\0", 6)));
    ASSERT_TRUE(testsupport::WaitFor([&] { return log->txtLog->toPlainText() == QStringLiteral("learning\ndone"); }));
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

} // namespace
