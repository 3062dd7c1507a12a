// Random edits, undos and redos of a document of keys holding serial, network
// and IR commands. After every step, undoing everything gives the XML the
// episode started with and redoing everything gives the XML of that step.
// TAVEX_UNDO_STRESS_STEPS sets the number of steps (a few thousand by default;
// millions by hand), TAVEX_UNDO_STRESS_SEED the seed.
#include "tests/model/ModelTestSupport.h"
#include "tests/model/UndoTestSupport.h"

#include "model/IRStream.h"
#include "model/RS232Commands.h"

#include <random>

namespace {

// Two IR codes as hex text, picked with Pick(2). They give IR commands stored content and let an
// edit switch between distinct codes.
const char* const kHexCodes[] = {
    "0000 006D 0000 0001 0010 0020",
    "0000 006D 0022 0002 0157 00AC 0015 0016 0015 0016 0015 0041 0015 0016 0015 0016 0015 0016 "
    "0015 0016 0015 0016 0015 0041 0015 0041 0015 0016 0015 0041 0015 0041 0015 0041 0015 0041 "
    "0015 0041 0015 0016 0015 0016 0015 0016 0015 0041 0015 0016 0015 0016 0015 0016 0015 0016 "
    "0015 0041 0015 0041 0015 0041 0015 0016 0015 0041 0015 0041 0015 0041 0015 0041 0015 0689 "
    "0157 0056 0015 0E94",
};

// An unset, non-numeric, zero or negative value gives the fallback, so the result is always
// positive. For example, "abc" and "-5" give the fallback, while "300" gives 300.
long long EnvNumber(const char* name, long long fallback) {
    const QByteArray text = qgetenv(name);
    bool ok = false;
    const long long n = text.toLongLong(&ok);
    return ok && n > 0 ? n : fallback;
}

// Holds the document and the random engine. Every choice goes through Pick, so one seed replays
// the same sequence of edits, undos and redos.
class TStress {
public:
    explicit TStress(uint32_t seed) : mRandom(seed) {}

    // Uniform over 0..n-1, so n must be at least 1. Chance(30) is true when Pick(100) gives 0
    // through 29.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    bool Chance(int percent) { return Pick(100) < percent; }

    // Returns null on a document without keys; callers check for that.
    TTestKey* AnyKey() { return mDoc.Keys().Count() ? mDoc.Key(Pick(mDoc.Keys().Count())) : nullptr; }
    TIRMacro* AnyMacro() {
        TTestKey* key = AnyKey();
        return key ? (Chance(50) ? key->GetShortPress() : key->GetLongPress()) : nullptr;
    }
    TCommandObject* AnyCommand() {
        TIRMacro* macro = AnyMacro();
        return macro && macro->GetCommandCount() ? macro->GetCommand(Pick(macro->GetCommandCount())) : nullptr;
    }
    QByteArray AnyBytes() {
        // One to four random bytes, so the data is never empty and the command is always written.
        QByteArray bytes(1 + Pick(4), '\0');
        for (char& c : bytes)
            c = char(Pick(256));
        return bytes;
    }

    // Fills a command so that it is stored (empty commands are not written).
    void Fill(TCommandObject* command) {
        if (auto* serial = qobject_cast<TRS232Command*>(command))
            serial->SetData(AnyBytes());
        else if (auto* ip = qobject_cast<TIPCommand*>(command))
            ip->SetData(AnyBytes());
        else if (auto* ir = qobject_cast<TIRStream*>(command))
            ir->SetHexCode(QString::fromLatin1(kHexCodes[Pick(2)]));
    }
    void AddCommand(TCommandObjectList* list) {
        // The three command classes AddCommand draws from with equal odds.
        static const TZDMObjectClass classes[] = {TRS232Command::StaticClass(), TIPCommand::StaticClass(),
                                                  TIRStream::StaticClass()};
        TCommandObject* command = list->AddNewCommandObject(classes[Pick(3)]);
        Fill(command);
        // Names come from the small set C0..C9, so duplicate names occur.
        if (Chance(30)) command->SetName(QStringLiteral("C%1").arg(Pick(10)));
    }
    void EditCommand(TCommandObject* command) {
        if (auto* serial = qobject_cast<TRS232Command*>(command)) {
            switch (Pick(5)) {
            case 0: serial->SetBaudRate(Chance(50) ? 9600 : 19200); break;
            case 1: serial->SetParity(TParity(Pick(5))); break;
            case 2: serial->SetData(AnyBytes()); break;
            case 3: // an editor's Apply
                // Two setters in one step with no MaintainUndo between them, so they land in one
                // group like an editor's Apply.
                serial->SetDatabits(uint8_t(7 + Pick(2)));
                serial->SetData(AnyBytes());
                break;
            default: serial->SetName(QStringLiteral("S%1").arg(Pick(5))); break;
            }
        } else if (auto* ip = qobject_cast<TIPCommand*>(command)) {
            switch (Pick(4)) {
            // Only 0, 1000 or 2000, so repeated picks often set an unchanged value.
            case 0: ip->SetPort(uint16_t(Pick(3) * 1000)); break;
            case 1: ip->SetIPProtocol(TIPProtocol(Pick(2))); break;
            // Sets the data through its upper-case hex text form rather than through the bytes.
            case 2: ip->SetDataString(QString::fromLatin1(AnyBytes().toHex().toUpper())); break;
            default:
                ip->SetPort(uint16_t(23 + Pick(2)));
                ip->SetData(AnyBytes());
                break;
            }
        } else if (auto* ir = qobject_cast<TIRStream*>(command)) {
            switch (Pick(3)) {
            case 0: ir->SetRepeats(uint8_t(Pick(4))); break;
            case 1: ir->SetHexCode(QString::fromLatin1(kHexCodes[Pick(2)])); break;
            // On a command that is already unnamed this is no change.
            default: ir->SetName(QString()); break;
            }
        }
    }

    // One random edit of the document.
    void Edit() {
        // key and macro are drawn before the action and may belong to different keys. Cases 0 and
        // 1 keep between one and five keys: a key is added only below five and deleted only above
        // one.
        TTestKey* key = AnyKey();
        TIRMacro* macro = AnyMacro();
        switch (Pick(12)) {
        case 0:
            if (mDoc.Keys().Count() < 5) mDoc.AddKey();
            break;
        case 1:
            if (key && mDoc.Keys().Count() > 1) key->Delete();
            break;
        case 2:
            if (key) key->Move(Pick(mDoc.Keys().Count()));
            break;
        case 3:
        case 4:
            // At most four commands per macro, which keeps the XML compared after each step small.
            if (macro && macro->GetCommandCount() < 4) AddCommand(macro);
            break;
        case 5:
            if (TCommandObject* command = AnyCommand()) command->Delete();
            break;
        case 6:
            // The target index comes from the command's sibling count, so it is always in range.
            if (TCommandObject* command = AnyCommand()) command->Move(Pick(command->GetSiblingCount(command)));
            break;
        case 7:
        case 8:
            if (TCommandObject* command = AnyCommand()) EditCommand(command);
            break;
        case 9:
            if (macro) macro->SetAlternating(Chance(70));
            break;
        case 10:
            if (macro && Chance(30))
                macro->Clear();
            else if (key)
                key->SetKeyLabel(Chance(50) ? QString() : QStringLiteral("L%1").arg(Pick(5)));
            break;
        case 11: // a macro replaced from another key's, from a fresh one, or a key assigned
            if (key) {
                // other may be key itself, so a key can take its own short press or be assigned
                // from itself.
                TTestKey* other = AnyKey();
                if (Chance(40)) {
                    // fresh lives on the stack. SetShortPress leaves the key with its own macro
                    // object, so fresh may go out of scope at the end of the branch.
                    TIRMacro fresh;
                    for (int n = Pick(3); n > 0; --n)
                        AddCommand(&fresh);
                    fresh.SetAlternating(Chance(50));
                    if (Chance(50)) fresh.SetName(QStringLiteral("M%1").arg(Pick(3)));
                    key->SetShortPress(&fresh);
                } else if (Chance(50)) {
                    key->SetLongPress(other->GetShortPress());
                } else {
                    key->Assign(other);
                }
            }
            break;
        }
    }

    // Undo everything, compare; redo as many groups, compare; redo what was
    // left to redo before and undo it again, so that the history is as before.
    void Check(const std::string& initial) {
        // current and pending are read first so that Check can leave the history exactly as it
        // found it.
        const std::string current = mDoc.Xml();
        const int pending = Redo->NumSavePoints();
        int groups = 0;
        // Each revert takes back one group. MaintainUndo runs after each, as after any step,
        // before the next revert.
        while (Undo->CanRevert()) {
            Undo->Revert();
            MaintainUndo();
            ++groups;
        }
        ASSERT_EQ(mDoc.Xml(), initial) << "undoing " << groups << " groups";
        for (int i = 0; i < groups; ++i) {
            ASSERT_TRUE(Redo->CanRevert());
            Redo->Revert();
            MaintainUndo();
        }
        ASSERT_EQ(mDoc.Xml(), current) << "redoing " << groups << " groups";
        // After every undone group is redone, the redo stack must again hold exactly the groups
        // pending before.
        ASSERT_EQ(Redo->NumSavePoints(), pending);
        // The pending groups are redone and then undone again. This checks that they still apply
        // after the round trip and leaves the position where it was.
        for (int i = 0; i < pending; ++i) {
            Redo->Revert();
            MaintainUndo();
        }
        for (int i = 0; i < pending; ++i) {
            Undo->Revert();
            MaintainUndo();
        }
        ASSERT_EQ(mDoc.Xml(), current) << "redoing and undoing the " << pending << " pending groups";
    }

    void Run(long long steps) {
        long long step = 0;
        while (step < steps) {
            // An episode: fewer groups than the protocol keeps.
            Undo->Empty();
            Redo->Empty();
            // The stacks were emptied just before, so undoing everything stops at this XML.
            const std::string initial = mDoc.Xml();
            // At most 40 steps per episode. step counts across episodes, so the last episode may
            // be shorter.
            for (int i = 0; i < 40 && step < steps; ++i, ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                // About one step in ten undoes and one in ten redoes. Otherwise, or when there is
                // nothing to revert, the step is an edit.
                const int action = Pick(10);
                if (action == 0 && Undo->CanRevert())
                    Undo->Revert();
                else if (action == 1 && Redo->CanRevert())
                    Redo->Revert();
                else
                    Edit();
                MaintainUndo();
                Check(initial);
                // A failed ASSERT inside Check only returns from Check, so the run stops here at
                // the first fatal failure.
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }

    TKeyDocument mDoc;

private:
    std::mt19937 mRandom;
};

using UndoStress = UndoOnTest;

} // namespace

TEST_F(UndoStress, UndoingEverythingGivesTheStartAndRedoingEverythingTheEnd) {
    // The seed goes into the trace, so a failing run can be repeated by setting
    // TAVEX_UNDO_STRESS_SEED to the reported value.
    const auto seed = uint32_t(EnvNumber("TAVEX_UNDO_STRESS_SEED", 20261213));
    const long long steps = EnvNumber("TAVEX_UNDO_STRESS_STEPS", 2000);
    SCOPED_TRACE("seed " + std::to_string(seed));
    TStress stress(seed);
    // The run starts with two keys, so deleting a key is possible from the first step.
    stress.mDoc.AddKey();
    stress.mDoc.AddKey();
    stress.Run(steps);
    Undo->Empty();
    Redo->Empty();
}
