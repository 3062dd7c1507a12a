#include "model/Utils.h"

#include "model/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

// The data folder relative to the programs' folder in the install tree.
#ifndef TAVEX_DATA_FROM_BIN
#define TAVEX_DATA_FROM_BIN "../share"
#endif

namespace {
const QString ProductFolder = QStringLiteral("Tavex Vovure Vozozuz");

QString WithSlash(const QString& folder) {
    return folder + QLatin1Char('/');
}
} // namespace

QString GetAppPath() {
    return WithSlash(QCoreApplication::applicationDirPath());
}

QString GetFolderPath(int FolderID) {
    switch (FolderID) {
    case CSIDL_PERSONAL:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_COMMON_APPDATA: {
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        return all.isEmpty() ? QString() : all.last() + QStringLiteral("/Tavex");
    }
    default:
        return {};
    }
}

QString GetCommonAppDataPath() {
    // The installed content lies in the data folder of the program's own
    // prefix (bin/../share), else in the first XDG data folder that has it;
    // without any, the last XDG data folder as before.
    const QString inTavex = QStringLiteral("/Tavex/") + WithSlash(ProductFolder);
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                      QStringLiteral(TAVEX_DATA_FROM_BIN));
    candidates << QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : candidates)
        if (QFileInfo(folder + inTavex).isDir()) return folder + inTavex;
    return GetFolderPath(CSIDL_COMMON_APPDATA) + QLatin1Char('/') + WithSlash(ProductFolder);
}

QString GetFirmwarePath() {
    return GetFolderPath(CSIDL_PERSONAL) + QStringLiteral("/Tavex Firmwares/");
}

QString GetMyDocumentsPath() {
    const QString path = GetFolderPath(CSIDL_PERSONAL) + QLatin1Char('/') + WithSlash(ProductFolder);
    QDir().mkpath(path);
    return path;
}

QString GetAutoSaveDir() {
    const QString path = GetMyDocumentsPath() + QStringLiteral("autosave");
    QDir().mkpath(path);
    return path;
}

QString GetRecentPath() {
    return GetFolderPath(CSIDL_RECENT);
}

QString RemoveExtension(const QString& Name) {
    const qsizetype i = Name.indexOf(QLatin1Char('.'));
    return i < 0 ? Name : Name.left(i);
}

QString SplitString(QString& S, const QString& Separator) {
    const qsizetype i = Separator.isEmpty() ? -1 : S.indexOf(Separator);
    if (i < 0) {
        QString all = S;
        S.clear();
        return all;
    }
    QString head = S.left(i);
    S = S.mid(i + Separator.size());
    return head;
}

QString SelectSubString(const QString& S, const QString& Separator, int Index) {
    if (Index < 0 || S.isEmpty()) return {};
    const QStringList fields = S.split(Separator);
    return Index < fields.size() ? fields[Index] : QString();
}

namespace {
QChar Folded(QChar c, bool ignoreCase) {
    return ignoreCase ? c.toUpper() : c;
}

// Does the pattern element at p (a single-character element, escapes
// included) accept tc? Sets next to the element after it.
bool ElementAccepts(const QChar* pattern, qsizetype size, qsizetype p, QChar tc, bool ignoreCase,
                    qsizetype& next) {
    const QChar pc = pattern[p];
    next = p + 1;
    if (pc == QLatin1Char('?')) return true;
    if (pc == QLatin1Char('#')) return tc >= QLatin1Char('0') && tc <= QLatin1Char('9');
    QChar lit = pc;
    if (pc == QLatin1Char('\\') && p + 1 < size) {
        lit = pattern[p + 1];
        next = p + 2;
    }
    return Folded(lit, ignoreCase) == Folded(tc, ignoreCase);
}
} // namespace

bool PatternMatch(const QString& Text, const QString& Pattern, bool IgnoreCase) {
    if (Pattern.isEmpty()) return Text.isEmpty();
    // Greedy match that goes back only to the latest "*" (a "+" is one
    // character, then a "*"): time proportional to the text for the short
    // patterns in use, no allocation.
    const QChar* text = Text.constData();
    const QChar* pattern = Pattern.constData();
    const qsizetype n = Text.size(), m = Pattern.size();
    qsizetype t = 0, p = 0;
    qsizetype starP = -1, starT = 0; // pattern after the latest "*", text it resumes at
    while (true) {
        if (p < m && (pattern[p] == QLatin1Char('*') || pattern[p] == QLatin1Char('+'))) {
            if (pattern[p] == QLatin1Char('+')) {
                // Its one character; a "*" before it could only take more.
                if (t >= n) return false;
                ++t;
            }
            ++p;
            if (p >= m) return true; // a final "*" takes the rest
            starP = p;
            starT = t;
            continue;
        }
        if (t >= n) break;
        qsizetype next;
        if (p < m && ElementAccepts(pattern, m, p, text[t], IgnoreCase, next)) {
            p = next;
            ++t;
            continue;
        }
        if (starP < 0) return false;
        // Let the latest "*" take one more character.
        p = starP;
        t = ++starT;
    }
    // The text is used up: only "*" may remain of the pattern.
    for (; p < m; ++p)
        if (pattern[p] != QLatin1Char('*')) return false;
    return true;
}

QString GetLongPathName(const QString& Path) {
    return Path;
}

// ---------------------------------------------------------------------------
// Base64

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each character in the alphabet; Pad for "=", Bad for the rest.
constexpr int8_t Pad = -2, Bad = -1;
struct TBase64Values {
    int8_t Of[256];
    constexpr TBase64Values() : Of() {
        for (int8_t& v : Of) v = Bad;
        for (int i = 0; i < 64; ++i) Of[uint8_t(Alphabet[i])] = int8_t(i);
        Of[uint8_t('=')] = Pad;
    }
};
constexpr TBase64Values Base64Values;
} // namespace

QByteArray Base64Encode(const QByteArray& Input) {
    QByteArray out((Input.size() + 2) / 3 * 4, Qt::Uninitialized);
    char* o = out.data();
    const auto* d = reinterpret_cast<const uint8_t*>(Input.constData());
    qsizetype i = 0;
    for (; i + 3 <= Input.size(); i += 3) {
        const uint32_t g = (uint32_t(d[i]) << 16) | (uint32_t(d[i + 1]) << 8) | d[i + 2];
        o[0] = Alphabet[(g >> 18) & 63];
        o[1] = Alphabet[(g >> 12) & 63];
        o[2] = Alphabet[(g >> 6) & 63];
        o[3] = Alphabet[g & 63];
        o += 4;
    }
    const qsizetype rest = Input.size() - i;
    if (rest > 0) {
        const uint32_t g = (uint32_t(d[i]) << 16) | (rest == 2 ? uint32_t(d[i + 1]) << 8 : 0);
        o[0] = Alphabet[(g >> 18) & 63];
        o[1] = Alphabet[(g >> 12) & 63];
        o[2] = rest == 2 ? Alphabet[(g >> 6) & 63] : '=';
        o[3] = '=';
    }
    return out;
}

void Base64Encode(QIODevice& Input, QIODevice& Output) {
    Output.write(Base64Encode(Input.readAll()));
}

void Base64Encode(QIODevice& Input, QByteArray& Output) {
    Output = Base64Encode(Input.readAll());
}

bool Base64Decode(QByteArrayView Input, QByteArray& Output) {
    // Written in place into room for the most the input can give, then cut
    // to what was written (also when a bad character ends the decoding).
    const qsizetype before = Output.size();
    Output.resize(before + Input.size() / 4 * 3 + 3);
    char* const start = Output.data() + before;
    char* o = start;
    uint32_t group = 0;
    int counted = 0;
    int shifts = 0; // characters and padding in the current group
    bool ok = true;
    const auto* in = reinterpret_cast<const uint8_t*>(Input.data());
    const auto* const end = in + Input.size();
    for (;;) {
        // Whole groups of four alphabet characters, the bulk of any text.
        if (counted == 0 && shifts == 0) {
            for (; end - in >= 4; in += 4) {
                const int a = Base64Values.Of[in[0]], b = Base64Values.Of[in[1]];
                const int c = Base64Values.Of[in[2]], d = Base64Values.Of[in[3]];
                if ((a | b | c | d) < 0) break;
                const uint32_t g = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
                o[0] = char(g >> 16);
                o[1] = char(g >> 8);
                o[2] = char(g);
                o += 3;
            }
        }
        if (in == end) break;
        const int v = Base64Values.Of[*in++];
        if (v == Pad) {
            group = (group << 6) & 0xFFFFFF; // padding shifts a zero in, uncounted
            ++shifts;
            continue;
        }
        if (v == Bad) {
            ok = false;
            break;
        }
        group = ((group << 6) | uint32_t(v)) & 0xFFFFFF;
        ++shifts;
        if (++counted == 4) {
            o[0] = char(group >> 16);
            o[1] = char(group >> 8);
            o[2] = char(group);
            o += 3;
            counted = 0;
            shifts = 0;
            group = 0;
        }
    }
    if (ok && counted == 1) ok = false;
    if (ok) {
        // A last group without its padding still gives the right bytes.
        for (; counted > 0 && shifts < 4; ++shifts)
            group = (group << 6) & 0xFFFFFF;
        if (counted >= 2) *o++ = char(group >> 16);
        if (counted == 3) *o++ = char(group >> 8);
    }
    Output.truncate(before + (o - start));
    return ok;
}

bool Base64Decode(QIODevice& Input, QIODevice& Output) {
    return Base64Decode(Input.readAll(), Output);
}

bool Base64Decode(const QByteArray& Input, QIODevice& Output) {
    QByteArray bytes;
    const bool ok = Base64Decode(Input, bytes);
    Output.write(bytes);
    return ok;
}

bool Base64DecodeSkippingWhiteSpace(QByteArrayView Input, QByteArray& Output) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    // Text as this system writes it holds none: it is decoded where it stands.
    if (std::none_of(Input.begin(), Input.end(), isSpace)) return Base64Decode(Input, Output);
    QByteArray packed;
    packed.reserve(Input.size());
    for (const char c : Input)
        if (!isSpace(c)) packed.append(c);
    return Base64Decode(packed, Output);
}

int32_t SqrInt(int32_t X) {
    int32_t r;
    if (__builtin_mul_overflow(X, X, &r)) throw EIntOverflow(QStringLiteral("Integer overflow"));
    return r;
}

bool RectInRect(const QRect& Inner, const QRect& Outer) {
    // Right and bottom edges as exclusive coordinates, counted as inside.
    const auto inside = [&](int x, int y) {
        return x >= Outer.left() && x <= Outer.left() + Outer.width() && y >= Outer.top() &&
               y <= Outer.top() + Outer.height();
    };
    return inside(Inner.left(), Inner.top()) &&
           inside(Inner.left() + Inner.width(), Inner.top() + Inner.height());
}

bool TryStrToInt(QStringView s, int& Value) {
    // Leading blanks, an optional sign, then decimal digits or "$"/"0x" hex.
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        neg = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == QLatin1Char('0') &&
               (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) {
        return false;
    }
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0 || d >= base) {
            return false;
        }
        v = v * base + d;
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
            return false;
        }
    }
    if (neg) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) {
        return false;
    }
    Value = int(v);
    return true;
}

int StrToInt(const QString& s) {
    int v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToIntDef(const QString& s, int def) {
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}
