// A decoded remote-control listing from a fuzzer, imported into a new command
// library as the designer imports a text file: no crash; the imported codes
// export to CSV; the library saves, opens again and exports the same lines.
#include "FuzzSupport.h"
#include "designer/library/IRCodeExchange.h"
#include "model/Exceptions.h"
#include "model/IRDatabase.h"

#include <QBuffer>

using namespace fuzzsupport;

namespace {

QByteArray Csv(const TIRDB& db) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Codes that have no hex code are left out of the export, in both runs alike.
    QStringList skipped;
    try {
        zdm::ExportBranchToCSV(&db, buffer, skipped);
    } catch (const ETavexError&) {
        Fail("an imported library does not export");
    }
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = Path("Imported.zdmdb");
    QFile::remove(path);
    QByteArray exported;
    {
        TIRDB db(path, false);
        zdm::ImportEFCLines(zdm::DecodeImportLines(Bytes(data, size)), &db);
        exported = Csv(db);
        db.Save();
    }
    TIRDB reopened(path, false);
    if (reopened.LoadFailed()) Fail("the saved library does not open");
    if (Csv(reopened) != exported) Fail("the saved library exports other lines");
    return 0;
}
