#pragma once
// Exceptions of the model. Each carries the fixed text the user sees; callers
// that add context (" while saving " + path) extend the message and rethrow.
#include <QByteArray>
#include <QString>
#include <exception>

class ETavexError : public std::exception {
public:
    explicit ETavexError(QString message) : mMessage(std::move(message)), mWhat(mMessage.toUtf8()) {}

    const QString& Message() const { return mMessage; }
    void SetMessage(const QString& message) {
        mMessage = message;
        mWhat = message.toUtf8();
    }
    const char* what() const noexcept override { return mWhat.constData(); }
    // A reader's reason, put after the file it was met in ("Error loading
    // <file>"); an unnamed file leaves the message as it is.
    void NameFile(const QString& FileName) {
        if (!FileName.isEmpty()) SetMessage(QStringLiteral("Error loading %1\r\n\r\n%2").arg(FileName, mMessage));
    }
    // Class name as shown in debug lines ("EUserError in TUndo.Maintain: ...").
    virtual const char* ClassName() const { return "ETavexError"; }

private:
    QString mMessage;
    QByteArray mWhat;
};

#define TAVEX_DECLARE_ERROR(Name, Base)                                                                      \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        const char* ClassName() const override { return #Name; }                                             \
    };

// Refusals the user caused, raised with a fixed text.
TAVEX_DECLARE_ERROR(EUserError, ETavexError)
// Malformed values: GUID texts, impossible assignments.
TAVEX_DECLARE_ERROR(EConvertError, ETavexError)
// List index, count and capacity violations.
TAVEX_DECLARE_ERROR(EListError, ETavexError)
// An operation a class does not implement.
TAVEX_DECLARE_ERROR(EAbstractError, ETavexError)
// Truncated or corrupt byte streams.
TAVEX_DECLARE_ERROR(EReadError, ETavexError)
// Integer arithmetic overflow.
TAVEX_DECLARE_ERROR(EIntOverflow, ETavexError)
// XML documents: missing elements, parse and write failures.
TAVEX_DECLARE_ERROR(EXMLError, ETavexError)

// Class name of any exception for debug lines.
inline QString ExceptionClassName(const std::exception& e) {
    if (auto t = dynamic_cast<const ETavexError*>(&e)) return QString::fromLatin1(t->ClassName());
    return QStringLiteral("Exception");
}

// Message of any exception as text.
inline QString ExceptionMessage(const std::exception& e) {
    if (auto t = dynamic_cast<const ETavexError*>(&e)) return t->Message();
    return QString::fromUtf8(e.what());
}
