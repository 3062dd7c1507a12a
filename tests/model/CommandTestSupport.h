#pragma once
// Fixtures of the command tests: an applet class whose functions button
// classes can number, a root that counts change reports, a list that stands
// for a command-library model and a command kind lists cannot store.
#include "model/CommandObjects.h"

// An applet class: button classes of the generic-applet group number its functions.
class TTestApplet : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F2C5A10-9B7E-4D21-8C43-0A6E5F1B2D77}")
    TAVEX_MODEL_OBJECT(TTestApplet)

public:
    explicit TTestApplet(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}
    static QString ClassFunctionName(uint32_t FunctionID) {
        return QStringLiteral("Function %1").arg(FunctionID);
    }
};

// A document root that counts the change reports reaching it.
class TTestRoot : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTestRoot)

public:
    using TZDMObject::Updated;
    explicit TTestRoot(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}
    void Updated(TZDMObject* Source) override {
        ++Reports;
        TZDMObject::Updated(Source);
    }
    int Reports = 0;
};

// Stands for a model of the command library (make "Alpha", model "M1").
class TTestLibraryModel : public TCommandObjectList {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TTestLibraryModel)

public:
    explicit TTestLibraryModel(TZDMObject* Owner = nullptr) : TCommandObjectList(Owner) {}
    bool IsCommandLibraryModel() const override { return true; }
    QString GetFullName() const override { return QStringLiteral("Alpha - M1"); }
};

// A command kind that has no element in command lists.
class TTestOtherCommand : public TCommandObject {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TTestOtherCommand)

public:
    explicit TTestOtherCommand(TZDMObject* Owner = nullptr) : TCommandObject(Owner) {}
    bool IsEmpty() const override { return false; }
    QString Status() const override { return QStringLiteral("OK"); }
    bool Match(const TCommandObject*) const override { return false; }
};
