// The reader of a program file's data resources as a packaged viewer reads its own, and Deploy a stub: any file
// may be handed to either. What it takes must lie inside the file, copy whole into a new program, and, for a
// viewer, give a package whose password check is well formed.
#include "FuzzFiles.h"
#include "OpenPassword.h"
#include "PackagedDocument.h"
#include "Settings.h"
#include "win/DataResources.h"
#include "win/Error.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzfiles::write(QStringLiteral("viewer.exe"), data, size);
    try {
        const win::DataResources table = win::DataResources::read(path);
        if (table.imageSize() < 0 || table.imageSize() > qint64(size))
            fault("the image is larger than the file");
        for (const win::DataResource& entry : table.entries())
            if (entry.offset < table.imageSize() || entry.offset + entry.size > qint64(size) ||
                table.load(entry).size() != entry.size)
                fault("a resource lies outside the file");

        // Rewritten, the program keeps every resource as it was.
        win::ResourceUpdate update(path);
        const QString copy = fuzzfiles::folder() + QStringLiteral("copy.exe");
        update.commitTo(copy);
        const win::DataResources again = win::DataResources::read(copy);
        if (again.entries().size() != table.entries().size())
            fault("a rewrite lost or added resources");
        for (size_t i = 0; i < table.entries().size(); ++i) {
            const win::DataResource& a = table.entries()[i];
            const win::DataResource& b = again.entries()[i];
            if (a.type != b.type || a.language != b.language || a.name != b.name || table.load(a) != again.load(b))
                fault("a rewrite changed a resource");
        }

        const PackagedDocument::Contents package = PackagedDocument::read(table, settings().packagingKeyText);
        if (package.packed) {
            if (!OpenPassword::wellFormed(package.storedPassword))
                fault("a package without a well-formed password check was taken");
            (void)PackagedDocument::tagMatches(table, package, QByteArray(32, 'k'));
        }
    } catch (const win::Error&) {
    }
    return 0;
}
