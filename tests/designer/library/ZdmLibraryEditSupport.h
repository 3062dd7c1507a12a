#pragma once
// Fixture of the library editing, IR code exchange and auto-paste tests: a
// main window (libraries in the test's own home folder) that counts tree
// refreshes and command-editor loads, and helpers to build and select
// library content.
#include "designer/mainwindow/LibraryTree.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace zdmtest {

// A one-pair hex code (carrier period 316).
inline const QString HexCode1 = QStringLiteral("0000 006D 0000 0001 0010 0020");
inline const QString HexCode2 = QStringLiteral("0000 006D 0000 0002 0010 0020 0010 0040");

class TEditMain : public TRecordingMain {
    Q_OBJECT
public:
    using TRecordingMain::TRecordingMain;
    void RefreshDBTree(TZDMObject* Sender) override {
        ++refreshes;
        TRecordingMain::RefreshDBTree(Sender);
    }
    void LoadCommandEditor(TCommandObject* Command) override { editorLoads << Command; }
    int refreshes = 0;
    QList<TCommandObject*> editorLoads;
};

class LibraryEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::clipboard()->clear();
        main = StartMain<TEditMain>();
        tree = main->ctrlDBTree;
        user = main->GetUserDatabase();
        pub = main->GetPublicDatabase();
        ASSERT_NE(user, nullptr);
    }
    void TearDown() override {
        delete main;
        QGuiApplication::clipboard()->clear();
    }
    QAction* Action(const char* name) const { return testsupport::FindControl<QAction>(main, name); }
    // Runs an action's handler whatever the availability rules last decided
    // (the handlers check their own conditions; the rules have their own tests).
    void Run(const char* name) const {
        QAction* a = Action(name);
        a->setEnabled(true);
        a->trigger();
    }
    // Selects the object's node, expanding its ancestors first.
    void Select(const TZDMObject* object) {
        QList<const TZDMObject*> chain;
        for (const TZDMObject* o = object; o; o = o->Owner())
            chain.prepend(o);
        for (const TZDMObject* o : chain) {
            QTreeWidgetItem* node = main->FindTreeNode(o);
            ASSERT_NE(node, nullptr);
            if (o != object) node->setExpanded(true);
        }
        tree->clearSelection();
        tree->setCurrentItem(main->FindTreeNode(object));
    }
    // A make and a model in the user library, with IR streams of these names.
    TModel* AddModel(const QString& make, const QString& model, const QStringList& streams = {}) {
        TUpdateScope batch(user);
        TMake* m = user->GetMakeByName(make);
        if (!m) {
            m = user->AddNewMake();
            m->SetName(make);
        }
        TModel* result = m->AddNewModel();
        result->SetName(model);
        for (const QString& name : streams)
            result->AddNewCommandObject(TIRStream::StaticClass())->SetName(name);
        return result;
    }
    TIRStream* Stream(TModel* model, int i) const { return qobject_cast<TIRStream*>(model->GetCommand(i)); }
    bool Renaming() const { return tree->IsEditing(); }

    ShellScope scope;
    TEditMain* main = nullptr;
    zdm::TDBTreeView* tree = nullptr;
    TIRDB* user = nullptr;
    TIRDB* pub = nullptr;
};

} // namespace zdmtest
