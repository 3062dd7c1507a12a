/*
 * Reads a RIFF WAVE file into a TWaveFile. ParseWaveBytes walks the chunk list itself: the format
 * chunk must come first, right after the 12-byte header, and the walk stops at the first "data"
 * chunk. It then builds a minimal RIFF file from just those two chunks and gives it to libsndfile,
 * which reads it from memory through the Mem* callbacks. The caller's TWaveFile is replaced only
 * after every check and the decoding have passed; each failure comes back as text that starts with
 * the path.
 */
#include "platform/WaveFile.h"
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <sndfile.h>

namespace {

// libsndfile reads from the checked bytes in memory.
struct TMemoryFile {
    // Points at the caller's bytes, which must outlive the SNDFILE; Decode keeps both on its stack
    // from open to close.
    const QByteArray* Bytes;
    sf_count_t Pos = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<TMemoryFile*>(user)->Bytes->size();
}

// Any whence other than SEEK_SET or SEEK_CUR counts from the end. A target outside 0..size fails
// with -1 and leaves Pos unchanged; the end itself is allowed. Example: size 100, Pos 40, SEEK_CUR
// with -50 gives -10, so the seek fails.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<TMemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->Pos : f->Bytes->size();
    const sf_count_t pos = base + offset;
    if (pos < 0 || pos > f->Bytes->size()) return -1;
    f->Pos = pos;
    return pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<TMemoryFile*>(user);
    // Copies only what lies between Pos and the end; at the end it returns 0, which libsndfile
    // takes as the end of the data.
    const sf_count_t n = std::min<sf_count_t>(count, f->Bytes->size() - f->Pos);
    if (n <= 0) return 0;
    std::memcpy(ptr, f->Bytes->constData() + f->Pos, size_t(n));
    f->Pos += n;
    return n;
}

// The file is opened with SFM_READ only, so a write reports nothing written.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemTell(void* user) {
    return static_cast<TMemoryFile*>(user)->Pos;
}

// Samples are interleaved floats. Decoding may give fewer frames than announced, so Frames and
// Samples follow what was read. Example: 2 channels, 1000 frames announced, 998 read gives 1996
// floats. The result only reflects the open and the channel check.
bool Decode(const QByteArray& bytes, TWaveFile& wave) {
    TMemoryFile mem{&bytes};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!sf) return false;
    // The samples are laid out for the channels the format chunk names; data
    // that decodes to another number of them (MPEG data carries its own) is
    // not that file's sound.
    bool ok = info.channels > 0 && info.channels == wave.Format.Channels && info.frames >= 0;
    if (ok) {
        wave.Samples.assign(size_t(info.frames) * size_t(info.channels), 0.0f);
        const sf_count_t got = sf_readf_float(sf, wave.Samples.data(), info.frames);
        wave.Frames = got;
        wave.Samples.resize(size_t(got) * size_t(info.channels));
    }
    sf_close(sf);
    return ok;
}

// Layout: 4-byte id, 32-bit little-endian body size, the body, then a pad byte when the size is
// odd; the size field leaves out the pad. Example: a 3-byte body takes 4 + 4 + 3 + 1 = 12 bytes.
void AppendChunk(QByteArray& to, const char* id, const QByteArray& body) {
    to.append(id, 4);
    char size[4];
    qToLittleEndian<uint32_t>(uint32_t(body.size()), size);
    to.append(size, 4);
    to.append(body);
    if (body.size() & 1) to.append('\0');
}

// RIFF "WAVE" holding just the format chunk and the sound data.
QByteArray CleanContainer(const QByteArray& format, const QByteArray& data) {
    // The "WAVE" form type counts in the RIFF size. Example: a 16-byte format chunk and 100 bytes
    // of data give a RIFF size of 4 + 24 + 108 = 136.
    QByteArray chunks("WAVE", 4);
    AppendChunk(chunks, "fmt ", format);
    AppendChunk(chunks, "data", data);
    QByteArray file;
    AppendChunk(file, "RIFF", chunks);
    return file;
}

} // namespace

bool ReadWaveFile(const QString& path, TWaveFile& wave, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(" cannot be opened: ") + file.errorString();
        return false;
    }
    return ParseWaveBytes(file.readAll(), path, wave, error);
}

// The header is checked in order (RIFF, WAVE, "fmt "), so the error names the first part that is
// wrong. The walk then starts at offset 12, on the format chunk.
bool ParseWaveBytes(const QByteArray& bytes, const QString& path, TWaveFile& wave, QString& error) {
    const qint64 size = bytes.size();
    const char* p = bytes.constData();
    if (size < 4 || std::memcmp(p, "RIFF", 4) != 0) {
        error = path + QStringLiteral(" does not have a valid RIFF ID.");
        return false;
    }
    if (size < 12 || std::memcmp(p + 8, "WAVE", 4) != 0) {
        error = path + QStringLiteral(" is not a valid WAVE form-type.");
        return false;
    }
    if (size < 20 || std::memcmp(p + 12, "fmt ", 4) != 0) {
        error = path + QStringLiteral(" does not have a valid wave-form chunk ID.");
        return false;
    }
    TWaveFile out;
    qint64 pos = 12;
    bool haveData = false;
    while (pos + 8 <= size) {
        const char* id = p + pos;
        const qint64 chunkSize = qFromLittleEndian<uint32_t>(p + pos + 4);
        const qint64 body = pos + 8;
        // chunkSize comes from an unsigned 32-bit field, so it is never negative; it is compared
        // with the bytes left after the 8-byte chunk header.
        if (chunkSize > size - body) {
            error = path + QStringLiteral(" has a \"%1\" chunk that runs past the end of the file.")
                               .arg(QString::fromLatin1(id, 4));
            return false;
        }
        if (pos == 12) {
            // The six fields read below take 2+2+4+4+2+2 = 16 bytes; a longer format chunk is kept
            // whole in FormatChunk.
            if (chunkSize < 16) {
                error = path + QStringLiteral(" has a wave-form chunk shorter than 16 bytes.");
                return false;
            }
            out.FormatChunk = bytes.mid(body, chunkSize);
            const char* f = p + body;
            out.Format.FormatTag = qFromLittleEndian<uint16_t>(f);
            out.Format.Channels = qFromLittleEndian<uint16_t>(f + 2);
            out.Format.SamplesPerSec = qFromLittleEndian<uint32_t>(f + 4);
            out.Format.AvgBytesPerSec = qFromLittleEndian<uint32_t>(f + 8);
            out.Format.BlockAlign = qFromLittleEndian<uint16_t>(f + 12);
            out.Format.BitsPerSample = qFromLittleEndian<uint16_t>(f + 14);
        } else if (std::memcmp(id, "data", 4) == 0) {
            out.Data = bytes.mid(body, chunkSize);
            haveData = true;
            // Only the first data chunk is used; nothing after it is looked at, and chunks other
            // than format and data are skipped.
            break;
        }
        // Chunks are word-aligned: an odd-sized chunk is followed by a pad byte.
        pos = body + chunkSize + (chunkSize & 1);
    }
    // An empty data chunk counts the same as a missing one.
    if (!haveData || out.Data.isEmpty()) {
        error = path + QStringLiteral(" does not contain sound data.");
        return false;
    }
    if (out.Format.Channels == 0 || out.Format.SamplesPerSec == 0) {
        error = path + QStringLiteral(" has a wave-form chunk with no channels or no sample rate.");
        return false;
    }
    // libsndfile reads only the chunks checked above, in a container of their
    // own: whatever else the file holds (and how it is laid out) never reaches
    // its parser, which can loop for ever on some damaged chunk lists.
    if (!Decode(CleanContainer(out.FormatChunk, out.Data), out)) {
        error = path + QStringLiteral(" holds sound data in a format that cannot be read.");
        return false;
    }
    wave = std::move(out);
    return true;
}
