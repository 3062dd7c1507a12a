#pragma once
// The reference of a save: prints an already parsed document to a file; with
// Sync, also syncs the file to the disk, as the programs' safe save does
// before it replaces the old file.
#include "bench/RatioReporter.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pugixml.hpp>
#include <unistd.h>

inline void BareSaveOnce(const pugi::xml_document& Document, const QByteArray& Path, bool Sync) {
    benchmark::DoNotOptimize(Document.save_file(Path.constData(), "", pugi::format_raw));
    if (Sync) {
        const int fd = ::open(Path.constData(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

// One save, in nanoseconds (for MeasurePairs).
inline int64_t BareSaveNs(const pugi::xml_document& Document, const QByteArray& Path, bool Sync) {
    return TimeNs([&] { BareSaveOnce(Document, Path, Sync); });
}

inline void BareSaveLoop(benchmark::State& state, const pugi::xml_document& Document, const QByteArray& Path,
                         bool Sync) {
    for (auto _ : state)
        BareSaveOnce(Document, Path, Sync);
}
