#pragma once
// Interfaces between designer windows, frames and the main window. The
// implementing QObject classes list them in Q_INTERFACES, so qobject_cast
// answers "does it support". No reference counting: windows live by ownership.
#include <QObject>

// Docking of designer windows and frames.
class IDockClient {
public:
    virtual ~IDockClient() = default;
    virtual void AfterDock() = 0;
    virtual void AfterUndock() = 0;
    // Accept may be set to false to refuse.
    virtual void BeforeDock(bool& Accept) = 0;
    virtual void BeforeUndock(bool& Accept) = 0;
};
#define IDockClient_iid "{4017CFF8-67C0-456F-B394-D74C52E1F1B7}"
Q_DECLARE_INTERFACE(IDockClient, IDockClient_iid)

// Edit menu routing: the Can... methods enable the actions, the Process...
// methods perform them and answer whether they did.
class IEditActionForm {
public:
    virtual ~IEditActionForm() = default;
    virtual bool CanProcessEditAction() = 0;
    virtual bool CanProcessPasteAction() = 0;
    virtual bool ProcessDeleteAction() = 0;
    virtual bool ProcessCutAction() = 0;
    virtual bool ProcessCopyAction() = 0;
    virtual bool ProcessPasteAction() = 0;
    virtual bool ProcessSelectAllAction() = 0;
};
#define IEditActionForm_iid "{5795F977-E532-4B63-9217-BA88D8A948D3}"
Q_DECLARE_INTERFACE(IEditActionForm, IEditActionForm_iid)
