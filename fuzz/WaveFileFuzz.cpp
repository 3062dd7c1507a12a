// WAV files from a fuzzer: the chunk checks and the decoding never crash; a
// file that fails leaves the wave untouched and says why; one that reads has
// as many samples as frames times channels, and no more of them (nor data
// bytes) than the file can hold: at least one bit per sample, or for MPEG
// data a whole frame of samples per four-byte frame header.
#include "FuzzSupport.h"
#include "platform/WaveFile.h"

#include <cstdint>

using fuzzsupport::Fail;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::InitQuiet(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TWaveFile wave;
    wave.Frames = -7;
    wave.Data = "untouched";
    QString error;
    if (!ParseWaveBytes(bytes, QStringLiteral("fuzz.wav"), wave, error)) {
        if (wave.Frames != -7 || wave.Data != "untouched" || error.isEmpty())
            Fail("a failed read changed the wave or gave no message");
        return 0;
    }
    if (wave.Frames < 0 || wave.Samples.size() != size_t(wave.Frames) * wave.Format.Channels)
        Fail("samples do not match frames and channels");
    if (wave.Data.size() > bytes.size()) Fail("more data than the file holds");
    // Every supported encoding takes at least one bit per sample but MPEG,
    // whose frames of at most 1152 samples a channel may be shorter than
    // that (and a damaged one decodes to a whole frame of its own).
    const bool mpeg = wave.Format.FormatTag == 0x0050 || wave.Format.FormatTag == 0x0055;
    const size_t most = mpeg ? (size_t(bytes.size()) / 4 + 1) * 1152 * wave.Format.Channels : size_t(bytes.size()) * 8;
    if (wave.Samples.size() > most) Fail("more samples than the file can hold");
    return 0;
}
