#pragma once
// Shared routines without state: where the system's files live, the wildcard
// matcher, text splitting, Base64, geometry helpers and the graphic adapter.
#include <QByteArray>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>

class QPainter;

// Folder identifiers of the shell folders the system uses.
enum TShellFolder : int { CSIDL_PERSONAL = 5, CSIDL_RECENT = 8, CSIDL_COMMON_APPDATA = 35 };

// Folder of the running program, ending with "/".
QString GetAppPath();
// The shell folder without trailing "/"; empty text when unavailable:
// My Documents is the documents location; the common application data is the
// last generic data location joined with "Tavex"; there is no recent folder.
QString GetFolderPath(int FolderID);
// Machine-wide data of the designer (the public command library, the
// installed galleries and examples), ending with "/"; not created. The folder
// of the program's install prefix comes first, then the XDG data folders.
QString GetCommonAppDataPath();
// Default folder of the firmware file dialogs, ending with "/"; not created.
QString GetFirmwarePath();
// Per-user documents of the designer, ending with "/"; created when absent.
QString GetMyDocumentsPath();
// Per-user autosave folder (no trailing "/"); created when absent.
QString GetAutoSaveDir();
QString GetRecentPath();

// Integer texts as stored files and typed values give them: leading blanks, an
// optional sign, then decimal digits or "$" / "0x" hex, within 32 bits.
// TryStrToInt: false (Value untouched) for any other text; StrToInt raises
// EConvertError ("'<text>' is not a valid integer value"); StrToIntDef gives def.
bool TryStrToInt(QStringView s, int& Value);
int StrToInt(const QString& s);
int StrToIntDef(const QString& s, int def);

// The text before the first "." (all of Name without one).
QString RemoveExtension(const QString& Name);
// Returns the text before the first Separator and leaves the rest in S; without
// Separator returns all of S and leaves S empty.
QString SplitString(QString& S, const QString& Separator);
// Field Index (0-based) of S split at Separator; empty when there are fewer.
QString SelectSubString(const QString& S, const QString& Separator, int Index);
// Whole-text wildcard match: "*" any run, "+" a run of at least one, "?" one
// character, "#" one digit, "\" escapes the next pattern character.
bool PatternMatch(const QString& Text, const QString& Pattern, bool IgnoreCase);
// Linux paths have no short forms: the path as given.
QString GetLongPathName(const QString& Path);

// Base64, standard alphabet, "=" padding, no line breaks.
QByteArray Base64Encode(const QByteArray& Input);
void Base64Encode(QIODevice& Input, QIODevice& Output);
void Base64Encode(QIODevice& Input, QByteArray& Output);
// False on a character outside the alphabet (line breaks and blanks
// included) or a dangling single character; what was decoded stays in Output.
bool Base64Decode(QByteArrayView Input, QByteArray& Output);
bool Base64Decode(QIODevice& Input, QIODevice& Output);
bool Base64Decode(const QByteArray& Input, QIODevice& Output);
// The same for text that other tools and hand edits may have wrapped or
// indented: blanks, tabs and line breaks anywhere in Input are skipped.
bool Base64DecodeSkippingWhiteSpace(QByteArrayView Input, QByteArray& Output);

// X * X; raises EIntOverflow when the result does not fit 32 bits.
int32_t SqrInt(int32_t X);
// Both corners of Inner lie in Outer, Outer's right and bottom edges included.
bool RectInRect(const QRect& Inner, const QRect& Outer);
inline QPoint OffsetPoint(QPoint P, int DX, int DY) {
    return P + QPoint(DX, DY);
}
inline QPoint OffsetPoint(QPoint P, QPoint Offset) {
    return P + Offset;
}
inline bool EqualPoint(QPoint A, QPoint B) {
    return A == B;
}
inline QRegion CreateEmptyRegion() {
    return QRegion(0, 0, 0, 0);
}

// A graphic whose drawing and size come from callbacks.
class TGraphicInterface {
public:
    using TDrawHandler = std::function<void(QPainter& Canvas, const QRect& Rect)>;
    using TGetWidthHandler = std::function<int()>;
    using TGetHeightHandler = std::function<int()>;

    TDrawHandler DrawHandler;
    TGetWidthHandler GetWidthHandler;
    TGetHeightHandler GetHeightHandler;

    void Draw(QPainter& Canvas, const QRect& Rect) const {
        if (DrawHandler) DrawHandler(Canvas, Rect);
    }
    int GetWidth() const { return GetWidthHandler ? GetWidthHandler() : 0; }
    int GetHeight() const { return GetHeightHandler ? GetHeightHandler() : 0; }
    bool GetEmpty() const { return !DrawHandler; }
    void Assign(const TGraphicInterface& Source) {
        DrawHandler = Source.DrawHandler;
        GetWidthHandler = Source.GetWidthHandler;
        GetHeightHandler = Source.GetHeightHandler;
    }
};
