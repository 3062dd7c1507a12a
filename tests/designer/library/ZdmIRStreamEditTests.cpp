// The IR stream editor window: entries of the standard page with their
// limits and messages, what the page shows, the user's locale, loading,
// applying and closing with the library's streams, the actions that open
// it, the hex-code page, and the waveform's geometry, grid and hints.
#include "designer/library/CommandDataEdit.h"
#include "designer/library/CommandEditRules.h"
#include "designer/library/IRStreamEdit.h"
#include "designer/mainwindow/LibraryTree.h"
#include "model/IRDatabase.h"
#include "platform/DebugOutput.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/model/LearnedIRCaptures.h"
#include "tests/support/WidgetSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <pugixml.hpp>
#include <sstream>

using zdm::TfrmIRStreamEdit;
using namespace zdm::cmdedit;

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A two-word stream: carrier 316 (38 kHz), lengths 0: 1686 (562 µs),
// 1: 5058 (1686 µs), 14: 300 (25.6 ms); four pairs, the last a word end.
void FillStream(TIRStream* s) {
    s->SetModulationPeriod(316);
    s->SetPeriodLength(0, 1686);
    s->SetPeriodLength(1, 5058);
    // Period 14 is counted 256 times coarser than the others, so 300 × 256 = 76 800 units of 1/3
    // µs, which is 25 600 µs or 25.6 ms; the waveform totals below use the same × 256.
    s->SetPeriodLength(14, 300);
    // Pair 0 is on 1 and off 1. Pairs 1 and 2 use period 0 for their pulses. Pair 3's off ID 14
    // ends the word, so later pairs count as after the signal's end.
    const TPeriodIDPair pairs[] = {{1, 1}, {0, 0}, {0, 1}, {0, 14}};
    for (int i = 0; i < 4; ++i)
        s->SetPeriodIDPair(i, pairs[i]);
}

// The stream's element without its GUID (Apply gives a new one each time).
QString StreamXml(const TIRStream* s) {
    pugi::xml_document doc;
    s->Save(doc.append_child("ir_stream"));
    std::ostringstream out;
    doc.save(out);
    // The regex matches a braced 36-character UUID. Removing it lets two streams that differ only
    // in their GUID give equal strings, which the locale test relies on.
    return QString::fromStdString(out.str()).remove(
        QRegularExpression(QStringLiteral("\\{[0-9A-Fa-f-]{36}\\}")));
}

// Each test gets a fresh main window and a user database with make Alpha and model TV. The model
// holds stream A, filled at 38 kHz, and stream B, filled the same way but left unmodulated. The
// locale is set to US English so entries use '.' as the decimal mark.
class ZdmIRStreamEdit : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        main = zdmtest::StartMain();
        user = main->GetUserDatabase();
        // The scope object lives until SetUp returns, so every addition and change below happens
        // inside it.
        TUpdateScope batch(user);
        make = user->AddNewMake();
        make->SetName(QStringLiteral("Alpha"));
        model = make->AddNewModel();
        model->SetName(QStringLiteral("TV"));
        a = static_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
        a->SetName(QStringLiteral("A"));
        FillStream(a);
        b = static_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
        b->SetName(QStringLiteral("B"));
        FillStream(b);
        // Giving B a modulation of 0 lets the locale test tell an applied 26.3 (316) apart from
        // the starting value.
        b->SetModulationPeriod(0);
        // A real GUID is needed here, because later checks compare GUIDs before and after writing
        // and a stream without one would tell nothing.
        for (TIRStream* s : {a, b})
            if (s->GetGUID() == NoGUID) s->AssignNewGUID();
    }
    void TearDown() override {
        // The default locale is process-wide, so it goes back to C here; tests that follow in the
        // same run then do not read numbers the German or US way.
        QLocale::setDefault(QLocale::c());
        delete main;
    }
    // The make and model nodes are expanded before the object's node is looked up. If the node is
    // missing, the assertion returns from Select only, and the test carries on with the old
    // selection.
    void Select(const TZDMObject* object) {
        main->FindTreeNode(make)->setExpanded(true);
        main->FindTreeNode(model)->setExpanded(true);
        QTreeWidgetItem* node = main->FindTreeNode(object);
        ASSERT_NE(node, nullptr);
        main->ctrlDBTree->setCurrentItem(node);
    }
    // Opens the editor on `stream` through the Edit action.
    TfrmIRStreamEdit* Open(TIRStream* stream) {
        // This returns whatever the main window now holds as its stream editor, so it is null when
        // the Edit action made none.
        Select(stream);
        main->ActionEditCommand->trigger();
        return main->frmIRStreamEdit;
    }
    // Types `text` into a period-length cell and selects another row.
    void EnterLength(TfrmIRStreamEdit* f, int row, const QString& text) {
        // The cell's edit text is read first, as opening the editor does, and then replaced.
        // Selecting a different row commits the entry: row 1 when the edited row is 0, row 0 for
        // any other row.
        f->GridPeriodLengthsGetEditText(row);
        f->GridPeriodLengthsSetEditText(row, text);
        f->GridPeriodLengthsSelectCell(row == 0 ? 1 : 0);
    }
    // Moving the selection one row down is what commits the typed ID.
    void EnterID(TfrmIRStreamEdit* f, int row, int col, const QString& text) {
        f->GridIDsSetEditText(row, col, text);
        f->GridIDsSelectCell(row + 1, col);
    }

    // The scope records each message box shown (text, caption, buttons, icon) and supplies the
    // answers queued for them.
    zdmtest::ShellScope scope;
    zdmtest::TRecordingMain* main = nullptr;
    TIRDB* user = nullptr;
    TMake* make = nullptr;
    TModel* model = nullptr;
    TIRStream *a = nullptr, *b = nullptr;
};

// The modulation field counts in 1/12 µs and the lengths in 1/3 µs, with period 14 in ms. Take
// 5461.2 µs: × 12 gives 65 534.4, stored as 65 534. 5461.3 µs gives 65 535.6, which is past the
// limit, so it is refused. For row 3, 21845 × 3 = 65 535 is stored. For row 14, 5592.3 ms × 3000 /
// 256 ≈ 65 534.8 gives 65 535, while 5592.4 gives 65 536.0 and is refused.
TEST_F(ZdmIRStreamEdit, ModulationAndPeriodLengthEntriesAndTheirLimits) {
    TfrmIRStreamEdit* f = Open(a);
    ASSERT_NE(f, nullptr);
    struct Row {
        int row; // -1: the modulation field
        QString text;
        int stored; // -1: refused
        QString message;
        QString caption;
    } rows[] = {
        {-1, QStringLiteral("5461.2"), 65534, {}, {}},
        {-1, QStringLiteral("5461.3"), -1, RangeMessage(5461), QStringLiteral("Modulation period")},
        {-1, QString(), -1, RangeMessage(5461), QStringLiteral("Modulation period")},
        {-1, QStringLiteral("abc"), -1, RangeMessage(5461), QStringLiteral("Modulation period")},
        {-1, QStringLiteral("26.3"), 316, {}, {}},
        {3, QStringLiteral("21845"), 65535, {}, {}},
        {3, QStringLiteral("21845.2"), -1, RangeMessage(21845), QStringLiteral("Period length")},
        {3, QStringLiteral("x"), -1, RangeMessage(21845), QStringLiteral("Period length")},
        {14, QStringLiteral("5592.3"), 65535, {}, {}},
        {14, QStringLiteral("5592.4"), -1, RangeMessage(5592), QStringLiteral("Period length")},
        {14, QStringLiteral("25.6"), 300, {}, {}},
    };
    EXPECT_EQ(RangeMessage(5461), QStringLiteral("Only numeric values between 0 and 5461 are permitted."));
    for (const Row& r : rows) {
        SCOPED_TRACE((QString::number(r.row) + QLatin1Char(' ') + r.text).toStdString());
        scope.answers.Clear();
        const TIRStream* w = f->WorkingStream();
        // The value is read before the entry so that a refused entry can be checked as leaving it
        // unchanged.
        const int before = r.row < 0 ? w->GetModulationPeriod() : w->GetPeriodLength(r.row);
        if (r.row < 0) {
            f->txtModulationPeriod->setText(r.text);
            f->txtModulationPeriodExit();
        } else {
            EnterLength(f, r.row, r.text);
        }
        const int after = r.row < 0 ? w->GetModulationPeriod() : w->GetPeriodLength(r.row);
        EXPECT_EQ(after, r.stored < 0 ? before : r.stored);
        if (r.message.isEmpty()) {
            EXPECT_TRUE(scope.answers.Boxes().empty());
        } else {
            ASSERT_EQ(scope.answers.Boxes().size(), 1u);
            EXPECT_EQ(scope.answers.Boxes()[0].text, r.message);
            EXPECT_EQ(scope.answers.Boxes()[0].caption, r.caption);
            EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Warning);
        }
        // The field or cell is rewritten from the working copy.
        if (r.row < 0)
            EXPECT_EQ(f->txtModulationPeriod->text(), ModulationPeriodText(w->GetModulationPeriod()));
        else
            EXPECT_EQ(f->GridPeriodLengths->item(r.row, 1)->text(), PeriodLengthText(r.row, after, true));
    }
    // The editor opens with the length without its unit; the ID grid's length cells follow.
    EXPECT_EQ(f->GridPeriodLengthsGetEditText(14), QStringLiteral("25.60"));
    // GridPeriodLengthsExit commits the cell without moving the selection. 51.2 ms × 3000 / 256 =
    // 600.
    f->GridPeriodLengthsSetEditText(14, QStringLiteral("51.2"));
    f->GridPeriodLengthsExit();
    EXPECT_EQ(f->WorkingStream()->GetPeriodLength(14), 600);
    // Pair 3's off ID is 14, so its length cell in the ID grid follows period 14's new length.
    EXPECT_EQ(f->GridIDs->item(3, 4)->text(), QStringLiteral("51.20 ms"));
    // Nothing reached the library.
    EXPECT_EQ(a->GetModulationPeriod(), 316);
    EXPECT_EQ(a->GetPeriodLength(14), 300);
    EXPECT_TRUE(f->btnApply->isEnabled());
}

TEST_F(ZdmIRStreamEdit, PeriodIDEntries) {
    TfrmIRStreamEdit* f = Open(a);
    ASSERT_NE(f, nullptr);
    // The end of the signal is pair 3: rows after it show no lengths.
    EXPECT_EQ(f->GridIDs->item(3, 4)->text(), QStringLiteral("25.60 ms"));
    // Row 4 comes after pair 3, the signal's end.
    EXPECT_EQ(f->GridIDs->item(4, 2)->text(), QString());

    // 14 is no on ID.
    EnterID(f, 1, 1, QStringLiteral("14"));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, RangeMessage(13));
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Period ID"));
    EXPECT_EQ(f->WorkingStream()->GetPeriodIDPair(1).OnPeriodID, 0);
    EXPECT_EQ(f->GridIDs->item(1, 1)->text(), QStringLiteral("0"));
    scope.answers.Clear();
    // Off IDs allow up to 15, so 16 is the first value they refuse.
    EnterID(f, 1, 3, QStringLiteral("16"));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, RangeMessage(15));

    // An off ID of 14 ends the signal there: the page is rebuilt.
    scope.answers.Clear();
    // Off ID 14 is accepted without a message. Pair 1 now ends the signal, so its length cell
    // shows period 14's 25.60 ms.
    EnterID(f, 1, 3, QStringLiteral("14"));
    EXPECT_TRUE(scope.answers.Boxes().empty());
    EXPECT_EQ(f->WorkingStream()->GetPeriodIDPair(1).OffPeriodID, 14);
    EXPECT_EQ(f->GridIDs->item(1, 4)->text(), QStringLiteral("25.60 ms"));

    // On then off ID of one row: each in its own column.
    EnterID(f, 2, 1, QStringLiteral("1"));
    // The off ID is committed by GridIDsExit, not by moving the selection, to show that both cells
    // of one row keep their own values.
    f->GridIDsSetEditText(2, 3, QStringLiteral("0"));
    f->GridIDsExit();
    const TPeriodIDPair pair = f->WorkingStream()->GetPeriodIDPair(2);
    EXPECT_EQ(pair.OnPeriodID, 1);
    EXPECT_EQ(pair.OffPeriodID, 0);
    EXPECT_EQ(f->GridIDs->item(2, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(f->GridIDs->item(2, 3)->text(), QStringLiteral("0"));
    EXPECT_TRUE(scope.answers.Boxes().empty());

    // Cells that refer to the selected period are highlighted.
    f->GridPeriodLengths->setCurrentCell(1, 1);
    EXPECT_EQ(f->GridIDs->item(0, 1)->background().color(), QColor(0xE0, 0xFF, 0xC0));
    EXPECT_EQ(f->GridIDs->item(1, 1)->background().style(), Qt::NoBrush);
}

TEST_F(ZdmIRStreamEdit, WhatTheStandardPageShows) {
    struct Row {
        uint16_t period;
        QString field, freq;
    } rows[] = {
        {316, QStringLiteral("26.3"), QStringLiteral("(38 kHz)")},
        {65535, QString(), QStringLiteral("(undefined)")},
        {0, QStringLiteral("0.0"), QStringLiteral("(unmodulated)")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.period);
        a->SetModulationPeriod(r.period);
        // Each pass opens the same editor on A again after A's modulation was changed in the
        // library, so the field is built from the new value.
        TfrmIRStreamEdit* f = Open(a);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->txtModulationPeriod->text(), r.field);
        EXPECT_EQ(f->lblFreq->text(), r.freq);
    }
    // After the loop the editor holds A with modulation 0. The checks below need only the lengths,
    // labels and format, which do not depend on it.
    TfrmIRStreamEdit* f = main->frmIRStreamEdit;
    EXPECT_EQ(f->GridPeriodLengths->item(0, 1)->text(), QStringLiteral("562.0 µs"));
    EXPECT_EQ(f->GridPeriodLengths->item(14, 1)->text(), QStringLiteral("25.60 ms"));
    // A length of zero shows a bare "0" with no unit. Period 14's name cell carries its own tint.
    EXPECT_EQ(f->GridPeriodLengths->item(5, 1)->text(), QStringLiteral("0"));
    EXPECT_EQ(f->GridPeriodLengths->item(14, 0)->background().color(), QColor(0xFF, 0xE8, 0xD0));
    EXPECT_EQ(f->lblStatus->text(), QStringLiteral("Status: ") + a->Status());
    EXPECT_EQ(f->lblInfo->text(), QStringLiteral("Class: (none)"));
    EXPECT_FALSE(a->GetCategory().isEmpty());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("A (") + a->GetCategory() + QStringLiteral(")"));
    EXPECT_TRUE(f->IRFormat->button(int(a->GetFormat()))->isChecked());
    // Format choice goes to the copy.
    f->IRFormatClick(int(RepeatBothWords));
    EXPECT_EQ(f->WorkingStream()->GetFormat(), RepeatBothWords);
    EXPECT_EQ(a->GetFormat(), RepeatWord1);

    // Classes.
    a->AddButtonClass(TButtonClass(TransportClassGroup, 1));
    a->AddButtonClass(TButtonClass(TransportClassGroup, 2));
    // Reloading picks up the two classes added to A after it was opened. With two classes the
    // label changes to the plural form, with the names joined by a comma.
    f->SetIRStream(a);
    EXPECT_EQ(f->lblInfo->text(), QStringLiteral("Classes: ") +
                                      TButtonClass(TransportClassGroup, 1).GetName() + QStringLiteral(", ") +
                                      TButtonClass(TransportClassGroup, 2).GetName());
}

TEST_F(ZdmIRStreamEdit, UserLocaleForShowingAndReading) {
    // The lambda opens B, enters a modulation and period 1's length, applies, and returns B's XML
    // without its GUID. It checks that no message box appeared.
    auto edit = [&](const QString& modulation, const QString& length) {
        TfrmIRStreamEdit* f = Open(b);
        f->txtModulationPeriod->setText(modulation);
        f->txtModulationPeriodExit();
        EnterLength(f, 1, length);
        f->btnApplyClick();
        EXPECT_TRUE(scope.answers.Boxes().empty());
        return StreamXml(b);
    };
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TfrmIRStreamEdit* f = Open(a);
    EXPECT_EQ(f->txtModulationPeriod->text(), QStringLiteral("26,3"));
    EXPECT_EQ(f->GridPeriodLengths->item(14, 1)->text(), QStringLiteral("25,60 ms"));
    // In German, 5461,2 is read with a comma as the decimal mark, giving the same 65 534 as 5461.2
    // gives in English.
    f->txtModulationPeriod->setText(QStringLiteral("5461,2"));
    f->txtModulationPeriodExit();
    EXPECT_EQ(f->WorkingStream()->GetModulationPeriod(), 65534);
    EXPECT_TRUE(scope.answers.Boxes().empty());
    // The English form is no number here.
    f->txtModulationPeriod->setText(QStringLiteral("26.3"));
    f->txtModulationPeriodExit();
    EXPECT_EQ(scope.answers.Boxes().size(), 1u);
    scope.answers.Clear();
    // The answers are cleared again after this reload, so the lambda's no-box check starts from an
    // empty record.
    f->SetIRStream(a);
    scope.answers.Clear();
    const QString german = edit(QStringLiteral("26,3"), QStringLiteral("1234,5"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // B is put back to its SetUp values, so the English run starts from the same stream as the
    // German run.
    b->SetModulationPeriod(0);
    b->SetPeriodLength(1, 5058);
    const QString english = edit(QStringLiteral("26.3"), QStringLiteral("1234.5"));
    // Both runs store the same numbers, so the saved XML matches whatever locale it was entered
    // in.
    EXPECT_EQ(german, english);
    EXPECT_EQ(b->GetModulationPeriod(), 316);
    EXPECT_EQ(b->GetPeriodLength(1), 3704); // 1234.5 × 3 = 3703.5, half to even
}

TEST_F(ZdmIRStreamEdit, LoadingApplyingAndClosing) {
    const QUuid guidA = a->GetGUID();
    TfrmIRStreamEdit* f = Open(a);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnApply->isEnabled());
    // 25 µs × 12 = 300.
    f->txtModulationPeriod->setText(QStringLiteral("25"));
    f->txtModulationPeriodExit();
    EXPECT_TRUE(f->btnApply->isEnabled());

    // Selecting B in the tree reloads the editor: it asks about A; No drops the change.
    scope.answers.QueueAnswer(platform::MB_NO);
    Select(b);
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Apply changes?"));
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QString());
    EXPECT_EQ(scope.answers.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Question);
    EXPECT_EQ(f->LoadedStream(), b);
    EXPECT_EQ(a->GetModulationPeriod(), 316);

    // Yes writes A without a new GUID.
    Select(a);
    f->txtModulationPeriod->setText(QStringLiteral("25"));
    f->txtModulationPeriodExit();
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_YES);
    // Yes writes A as it stands and keeps its GUID. Apply, by contrast, gives the stream a new
    // GUID (checked below).
    Select(b);
    EXPECT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(a->GetModulationPeriod(), 300);
    EXPECT_EQ(a->GetGUID(), guidA);

    // Apply writes with a new GUID; an unchanged copy asks nothing.
    const QUuid guidB = b->GetGUID();
    f->txtModulationPeriod->setText(QStringLiteral("25"));
    f->txtModulationPeriodExit();
    f->btnApply->click();
    EXPECT_EQ(b->GetModulationPeriod(), 300);
    EXPECT_NE(b->GetGUID(), guidB);
    EXPECT_NE(b->GetGUID(), NoGUID);
    // After Apply the copy equals the library stream again, so Apply is disabled and changing the
    // selection does not ask.
    EXPECT_FALSE(f->btnApply->isEnabled());
    scope.answers.Clear();
    Select(a);
    EXPECT_TRUE(scope.answers.Boxes().empty());

    // Closing a changed copy: Cancel keeps the window, Yes writes and closes.
    f->txtModulationPeriod->setText(QStringLiteral("30"));
    f->txtModulationPeriodExit();
    scope.answers.QueueAnswer(platform::MB_CANCEL);
    // Cancel makes close() return false, and the main window still holds the same editor.
    EXPECT_FALSE(f->close());
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].buttons, unsigned(platform::MB_YESNOCANCEL));
    EXPECT_EQ(main->frmIRStreamEdit, f);
    scope.answers.QueueAnswer(platform::MB_YES);
    QDockWidget* dock = main->DockOf(f);
    ASSERT_NE(dock, nullptr);
    // Closing the dock asks the same question as closing the editor, and the queued Yes writes A.
    dock->close(); // the dock's close box
    EXPECT_EQ(a->GetModulationPeriod(), 360);
    EXPECT_EQ(a->GetGUID(), guidA);
    // The main window's pointer is polled until it becomes null, which happens once the window is
    // gone.
    EXPECT_TRUE(testsupport::WaitFor([&] { return main->frmIRStreamEdit.isNull(); }));
    // The next use makes a new window.
    EXPECT_NE(Open(a), nullptr);
}

TEST_F(ZdmIRStreamEdit, ReadOnlyStreamIsLocked) {
    // The stream comes from the public database: the first command of the first group under the
    // TAVEX make's first command group.
    TIRDB* pub = main->GetPublicDatabase();
    auto* tavex = qobject_cast<TTavexDorodavMake*>(pub->GetMakeByName(QStringLiteral("TAVEX")));
    ASSERT_NE(tavex, nullptr);
    auto* group = qobject_cast<TTavexGroup*>(tavex->GetTavexCommandGroup(0)->GetChildObject(0));
    ASSERT_NE(group, nullptr);
    auto* stream = qobject_cast<TTavexIRStream*>(group->GetCommand(0));
    ASSERT_NE(stream, nullptr);
    // The editor is built directly and stored in the main window, not opened through an action.
    auto* f = new TfrmIRStreamEdit(main);
    main->frmIRStreamEdit = f;
    f->SetIRStream(stream);
    EXPECT_TRUE(f->Locked());
    EXPECT_EQ(f->lblInfo->text(), QStringLiteral("Tavex command: ") + stream->GetTavexStr());
    const uint16_t period = stream->GetModulationPeriod();
    f->txtModulationPeriod->setText(QStringLiteral("30"));
    f->txtModulationPeriodExit();
    // A locked editor still takes entries into its working copy, but Apply stays disabled, and
    // calling btnApplyClick directly does not write to the stream.
    EXPECT_EQ(f->WorkingStream()->GetModulationPeriod(), 360);
    EXPECT_FALSE(f->btnApply->isEnabled());
    f->btnApplyClick();
    EXPECT_EQ(stream->GetModulationPeriod(), period);
    // Neither loading another stream nor closing asks.
    f->SetIRStream(a);
    f->SetIRStream(stream);
    f->txtModulationPeriod->setText(QStringLiteral("30"));
    f->txtModulationPeriodExit();
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(scope.answers.Boxes().empty());
    EXPECT_EQ(stream->GetModulationPeriod(), period);
}

TEST_F(ZdmIRStreamEdit, ActionsOpenTheirPagesAndWindows) {
    auto* rs232 = static_cast<TRS232Command*>(model->AddNewCommandObject(TRS232Command::StaticClass()));
    rs232->SetName(QStringLiteral("Serial"));
    auto* ip = static_cast<TIPCommand*>(model->AddNewCommandObject(TIPCommand::StaticClass()));
    ip->SetName(QStringLiteral("Net"));

    Select(a);
    // View opens the editor in a dock on its waveform page. Hex Code and Edit then switch that
    // same window to their own pages.
    main->ActionViewIRStream->trigger();
    TfrmIRStreamEdit* f = main->frmIRStreamEdit;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabWaveform);
    EXPECT_NE(main->DockOf(f), nullptr);
    main->ActionHexCodeEdit->trigger();
    EXPECT_EQ(main->frmIRStreamEdit, f);
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabHexCode);
    main->ActionEditCommand->trigger();
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabStandard);

    // Serial and network commands open their own windows; View and Hex Code do nothing for them.
    Select(rs232);
    // For a serial command, View and Hex Code leave the stream editor on A and open no serial
    // editor. Only Edit opens one.
    main->ActionViewIRStream->trigger();
    main->ActionHexCodeEdit->trigger();
    EXPECT_EQ(f->LoadedStream(), a);
    EXPECT_TRUE(main->frmRS232Edit.isNull());
    main->ActionEditCommand->trigger();
    ASSERT_FALSE(main->frmRS232Edit.isNull());
    EXPECT_EQ(main->frmRS232Edit->Loaded(), rs232);
    Select(ip);
    EXPECT_TRUE(main->frmIPCommandEdit.isNull()); // selection loads only open editors
    main->ActionEditCommand->trigger();
    ASSERT_FALSE(main->frmIPCommandEdit.isNull());
    EXPECT_EQ(main->frmIPCommandEdit->Loaded(), ip);
    // Nothing selected: nothing happens.
    main->ctrlDBTree->setCurrentItem(nullptr);
    main->ActionEditCommand->trigger();
    EXPECT_EQ(main->frmIPCommandEdit->Loaded(), ip);
    // The main window's close query reaches the editors.
    main->frmIPCommandEdit->txtPort->setText(QStringLiteral("80"));
    scope.answers.QueueAnswer(platform::MB_CANCEL);
    EXPECT_FALSE(static_cast<QWidget*>(main)->close());
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Apply changes?"));
}

TEST_F(ZdmIRStreamEdit, HexCodePage) {
    TfrmIRStreamEdit* f = Open(a);
    ASSERT_NE(f, nullptr);
    f->ShowHexCodePage();
    EXPECT_EQ(f->txtHexCode->toPlainText(), a->GetHexCode());
    // A text that is no hex code: its error under "Hex Code", the copy's code again.
    f->txtHexCode->setPlainText(QStringLiteral("0000 zzzz 0000 0001 0002 0003"));
    EXPECT_TRUE(f->btnApply->isEnabled());
    f->txtHexCodeExit();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Hex Code"));
    // A refused code puts the working copy's code back in the memo and leaves the copy unchanged.
    EXPECT_EQ(f->txtHexCode->toPlainText(), a->GetHexCode());
    EXPECT_EQ(f->WorkingStream()->GetHexCode(), a->GetHexCode());

    // Paste: only with a hex code on the clipboard; it is taken over.
    TIRStream other;
    FillStream(&other);
    other.SetModulationPeriod(300);
    QGuiApplication::clipboard()->setText(QStringLiteral("no code"));
    // The Paste button follows whatever InformHexCodeAvailable reports about the clipboard, so
    // plain text keeps it disabled.
    f->InformHexCodeAvailable(irtiming::HexCodeInClipboard());
    EXPECT_FALSE(f->btnHexCodePaste->isEnabled());
    QGuiApplication::clipboard()->setText(other.GetHexCode());
    f->InformHexCodeAvailable(irtiming::HexCodeInClipboard());
    EXPECT_TRUE(f->btnHexCodePaste->isEnabled());
    f->btnHexCodePasteClick();
    TIRStream pasted;
    // The pasted copy is compared with what SetHexCode reads from the same text. A value other
    // than 316 shows that the paste replaced the modulation.
    pasted.SetHexCode(other.GetHexCode());
    EXPECT_EQ(f->WorkingStream()->GetModulationPeriod(), pasted.GetModulationPeriod());
    EXPECT_NE(f->WorkingStream()->GetModulationPeriod(), 316);
    EXPECT_EQ(a->GetModulationPeriod(), 316);
    // Copy puts the memo's text on the clipboard.
    f->btnHexCodeCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f->txtHexCode->toPlainText());
}

// A code typed or pasted on the hex page whose gap between frames is longer
// than a word holds is taken over with the gap at the longest length, and
// the page says once what was shortened; the code's library form, typed the
// same way, says nothing.
TEST_F(ZdmIRStreamEdit, TheHexPageSaysOnceWhatWasShortened) {
    TfrmIRStreamEdit* f = Open(a);
    ASSERT_NE(f, nullptr);
    f->ShowHexCodePage();
    // Capture 1 is a learned code whose gap between frames is too long; capture 2 is its library
    // form.
    const irtest::TLearnedCapture &learned = irtest::LearnedCaptures[1],
                                  &library = irtest::LearnedCaptures[2];
    const QString word =
        QStringLiteral("1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds.");
    struct Case {
        const char* name;
        const irtest::TLearnedCapture& code;
        bool paste; // through the Paste button, else typed and left
        bool said;
    } cases[] = {
        {"typed, learned", learned, false, true},
        {"typed, library form", library, false, false},
        {"pasted, learned", learned, true, true},
        {"pasted, library form", library, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scope.answers.Clear();
        // Both routes must give the same lengths and pairs as the capture records, with the memo
        // rewritten from the copy.
        const QString code = QString::fromLatin1(c.code.hex);
        if (c.paste) {
            QGuiApplication::clipboard()->setText(code);
            f->InformHexCodeAvailable(irtiming::HexCodeInClipboard());
            f->btnHexCodePasteClick();
        } else {
            f->txtHexCode->setPlainText(code);
            f->txtHexCodeExit();
        }
        EXPECT_EQ(f->WorkingStream()->GetPeriodLengthsString(), c.code.lengths);
        EXPECT_EQ(f->WorkingStream()->GetPeriodIDPairsString(), c.code.pairs);
        EXPECT_EQ(f->txtHexCode->toPlainText(), f->WorkingStream()->GetHexCode());
        if (!c.said) {
            EXPECT_TRUE(scope.answers.Boxes().empty());
            continue;
        }
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Hex Code"));
        EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Information);
        EXPECT_EQ(scope.answers.Boxes()[0].text, word);
        // Leaving the page's text as it now shows says nothing again.
        scope.answers.Clear();
        // The memo now holds the shortened code, so leaving it again reads a code that needs no
        // shortening.
        f->txtHexCodeExit();
        EXPECT_TRUE(scope.answers.Boxes().empty());
    }
}

TEST(ZdmIRStreamEditWaveform, GridStepsPositionsAndLabels) {
    // The grid labels use '.', so the locale is fixed here as in the fixture.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The step grows 100, 200, 500, 1000 ... until a step is 50 pixels wide.
    struct Row {
        int width;
        int64_t total; // units of 1/3 µs
        int64_t step;  // µs
    } rows[] = {
        {1000, 3000, 100},     {1000, 9000, 200},    {1000, 24000, 500},
        {1000, 48000, 1000},   {1000, 96000, 2000},  {1000, 240000, 5000},
        {1000, 480000, 10000}, {2000, 480000, 5000}, {0, 3000, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.total);
        // 9000 units are 3000 µs across about 1000 px. A 100 µs step is then about 33 px, short of
        // 50, while 200 µs is about 67 px, so the step is 200. At width 0 no step reaches 50 px,
        // and the first step, 100, is returned.
        EXPECT_EQ(WaveformGridStep(r.width, r.total), r.step);
    }
    // A label is index × step: 3 × 200 = 600 µs. 50 × 500 = 25 000 µs is shown as 25.0ms. 3 × 2000
    // = 6000 µs is shown as a whole 6ms.
    EXPECT_EQ(WaveformGridLabel(3, 200), QStringLiteral("600µs"));
    EXPECT_EQ(WaveformGridLabel(50, 500), QStringLiteral("25.0ms"));
    EXPECT_EQ(WaveformGridLabel(3, 2000), QStringLiteral("6ms"));
    // 3000 units are 1000 µs, shown as 1.0 ms. 1686 units are 562 µs, shown in µs when the second
    // argument is true and as 0.6 ms when it is false.
    EXPECT_EQ(FormatWaveformTime(3000, true), QStringLiteral("1.0 ms"));
    EXPECT_EQ(FormatWaveformTime(1686, true), QStringLiteral("562 µs"));
    EXPECT_EQ(FormatWaveformTime(1686, false), QStringLiteral("0.6 ms"));

    // The band: 15 pixels in from the sides, at most 100 high, at least 50 (moved up).
    const TBand big = GetWaveformRect(530, 400);
    EXPECT_EQ(big.Left, 15);
    EXPECT_EQ(big.Right, 515);
    EXPECT_EQ(big.Height(), 100);
    // A 400-pixel height with a 100-pixel band gives a top of (400 − 100) / 2 = 150.
    EXPECT_EQ(big.Top, 150);
    const TBand small = GetWaveformRect(200, 60);
    // In a 60-pixel client the band is 30 high and its top sits at −5, above the client.
    EXPECT_EQ(small.Height(), 30);
    EXPECT_EQ(small.Top, -5);
    EXPECT_EQ(WaveformX(big, 0, 1000), 15);
    // X is linear in time: 500 of 1000 across the 500 pixels from 15 gives 15 + 250 = 265.
    EXPECT_EQ(WaveformX(big, 500, 1000), 265);
    EXPECT_EQ(WaveformX(big, 1000, 1000), 515);
}

TEST(ZdmIRStreamEditWaveform, ShownNumbersRoundHalvesToEven) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Row {
        QString shown, expected;
    } rows[] = {
        {ModulationPeriodText(3), QStringLiteral("0.2")},           // 0.25 µs
        {ModulationPeriodText(9), QStringLiteral("0.8")},           // 0.75 µs
        {ModulationPeriodText(15), QStringLiteral("1.2")},          // 1.25 µs
        {FormatWaveformTime(150, false), QStringLiteral("0.0 ms")}, // 0.05 ms
        {FormatWaveformTime(450, false), QStringLiteral("0.2 ms")}, // 0.15 ms
        {FormatFixed(-2.5, 0), QStringLiteral("-2")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expected.toStdString());
        EXPECT_EQ(r.shown, r.expected);
    }
}

TEST(ZdmIRStreamEditWaveform, HintsAtEdgesTopsAndBottoms) {
    // One pair: on 3000 (1 ms), off 6000 (2 ms); the end is that pair (a word end).
    TIRTiming t;
    t.ModulationPeriod = 316;
    t.PeriodLengths[0] = 3000;
    t.PeriodLengths[1] = 6000;
    t.PeriodLengths[14] = 30;
    t.PeriodIDPairs[0] = {0, 1};
    t.PeriodIDPairs[1] = {0, 14};
    const int64_t total = GetTotalStreamLength(t);
    // The total is pair 0's on and off, then pair 1's on (period 0 again), then its off through
    // period 14, which counts 30 × 256.
    EXPECT_EQ(total, 3000 + 6000 + 3000 + 30 * 256);
    // A 1030-pixel client gives a band from 15 to 1015.
    const TBand band = GetWaveformRect(1030, 300);
    const int xRise = WaveformX(band, 0, total), xFall = WaveformX(band, 3000, total);
    const int xNext = WaveformX(band, 9000, total);
    const int mid = (band.Top + band.Bottom) / 2;
    struct Row {
        int x, y, key;
        QString text;
    } rows[] = {
        {xRise, mid, 0, QStringLiteral("Pulse begins @ 0.0 ms")},
        {(xRise + xFall) / 2, band.Top + 3, 1, QStringLiteral("Pulse length 1.0 ms")},
        {xFall + 4, mid, 2, QStringLiteral("Pulse ends @ 1.0 ms")},
        {(xFall + xNext) / 2, band.Bottom - 4, 3, QStringLiteral("Pause length 2.0 ms")},
        {xNext, mid, 4, QStringLiteral("Pulse begins @ 3.0 ms")},
        {(xFall + xNext) / 2, mid, -1, QString()},
        {xFall + 5, mid, -1, QString()},
        {xRise, band.Top + 4, 1, QStringLiteral("Pulse length 1.0 ms")}, // edge zone ends above top + 4
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const TWaveformHint hint = WaveformHintAt(t, 1030, 300, r.x, r.y);
        EXPECT_EQ(hint.Key, r.key);
        EXPECT_EQ(hint.Text, r.text);
    }
    // An empty timing has no edges, so no position gives a hint.
    EXPECT_EQ(WaveformHintAt(TIRTiming{}, 1030, 300, xRise, mid).Key, -1);
}

TEST_F(ZdmIRStreamEdit, FullLengthStreamNeitherOverflowsNorPassesTheWidthCap) {
    // 160 word ends of the longest lengths, and one short on period.
    TIRTiming t;
    // The stream is full: every pair but the first ends a word, each with the longest lengths.
    t.ModulationPeriod = 316;
    t.Format = RepeatBothWords; // the signal ends at the first off ID 15
    t.PeriodLengths.fill(65535);
    t.PeriodLengths[0] = 11;
    for (auto& pair : t.PeriodIDPairs)
        pair = {1, 14};
    t.PeriodIDPairs[0] = {0, 14};
    t.PeriodIDPairs[159] = {1, 15};
    // The end is pair 159, because its off ID is 15.
    ASSERT_EQ(t.GetEndPos(false), 159);
    const int64_t total = GetTotalStreamLength(t);
    // After period 0's 11 come 159 on periods of 65 535, then 160 word-end off periods of 65 535 ×
    // 256. The sum is above 2³¹, so it fits only in 64 bits.
    EXPECT_EQ(total, 11 + 159 * int64_t(65535) + 160 * int64_t(65535) * 256);
    EXPECT_GT(total, int64_t(1) << 31);
    const int width = SizeWaveformWidth(500, t);
    EXPECT_GT(width, 500);
    EXPECT_LE(width, MaxWaveformWidth);
    // A client too narrow to grow ends at once.
    EXPECT_EQ(SizeWaveformWidth(0, t), 0);
    EXPECT_LE(SizeWaveformWidth(1, t), MaxWaveformWidth);
    const TBand band = GetWaveformRect(MaxWaveformWidth, 300);
    // At the very end of such a long stream, x lands exactly on the band's right edge.
    EXPECT_EQ(WaveformX(band, total, total), band.Right);

    // The window paints and hovers such a stream without a fault.
    QStringList debug;
    // Every debug line is collected, so any diagnostic raised while painting or hovering fails the
    // test.
    platform::SetDebugSink([&](const QString& line) { debug << line; });
    // The lambda runs at once. It builds a stream with t's values and hands its timing bytes to A.
    a->SetTimingBytes([&] {
        TIRStream s;
        s.SetModulationPeriod(t.ModulationPeriod);
        s.SetFormat(t.Format);
        for (int i = 0; i < PeriodLengthCount; ++i)
            s.SetPeriodLength(i, t.PeriodLengths[size_t(i)]);
        for (int i = 0; i < PeriodIDPairCount; ++i)
            s.SetPeriodIDPair(i, t.PeriodIDPairs[size_t(i)]);
        return s.GetTimingBytes();
    }());
    Select(a);
    main->ActionViewIRStream->trigger();
    TfrmIRStreamEdit* f = main->frmIRStreamEdit;
    ASSERT_NE(f, nullptr);
    f->resize(494, 376);
    f->ShowWaveformPage();
    EXPECT_LE(f->PaintBoxWaveform->width(), MaxWaveformWidth);
    // The paint box is wider than the scroll viewport, so the waveform scrolls, yet it stays
    // within the cap.
    EXPECT_GT(f->PaintBoxWaveform->width(), f->ScrollBoxWaveform->viewport()->width());
    QImage image(400, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    // The painted rectangle lies at the waveform's left end, and the hover point is the band's
    // left edge (x 15) at mid height.
    f->PaintBoxWaveformPaint(painter, QRect(0, 0, 400, 200));
    painter.end();
    f->PaintBoxWaveformMouseMove(QPoint(15, f->PaintBoxWaveform->height() / 2));
    // The sink is reset before the check, so later output is not collected.
    platform::SetDebugSink({});
    EXPECT_TRUE(debug.isEmpty()) << debug.join(u'\n').toStdString();
}

TEST_F(ZdmIRStreamEdit, WindowHintAndScreenshots) {
    TfrmIRStreamEdit* f = Open(a);
    ASSERT_NE(f, nullptr);
    f->resize(494, 376);
    f->ShowWaveformPage();
    // Pending events are processed so that the paint box has its laid-out size before the band is
    // computed from it.
    QCoreApplication::processEvents();
    const TBand band = GetWaveformRect(f->PaintBoxWaveform->width(), f->PaintBoxWaveform->height());
    f->PaintBoxWaveformMouseMove(QPoint(band.Left, (band.Top + band.Bottom) / 2));
    // The band's left edge at mid height is the first pulse's rise, so the hint has key 0.
    EXPECT_EQ(f->WaveformHintKey(), 0);
    EXPECT_EQ(f->WaveformHintText(), QStringLiteral("Pulse begins @ 0.0 ms"));
    auto* hint = f->findChild<QLabel*>(QStringLiteral("WaveformHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_LE(hint->width(), 200);
    // Leaving the paint box clears the key to −1 and hides the hint label.
    f->PaintBoxWaveformMouseLeave();
    EXPECT_EQ(f->WaveformHintKey(), -1);
    EXPECT_FALSE(hint->isVisible());

    const std::pair<QWidget*, const char*> pages[] = {{f->TabStandard, "ir_stream_standard"},
                                                      {f->TabHexCode, "ir_stream_hex_code"},
                                                      {f->TabWaveform, "ir_stream_waveform"}};
    for (auto [page, name] : pages) {
        // Each page is made current and laid out before its screenshot is saved under the page's
        // name.
        f->PageControl->setCurrentWidget(page);
        QCoreApplication::processEvents();
        EXPECT_TRUE(testsupport::SaveScreenshot(f, QString::fromLatin1(name)));
    }
}

} // namespace
