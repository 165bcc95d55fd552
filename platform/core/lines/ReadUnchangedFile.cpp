#include "core/lines/ReadUnchangedFile.h"

#include "core/failures/EFOpenError.h"
#include "core/lines/ReadLines.h"
#include "core/lines/ReadOnlyFile.h"

namespace iniview {

namespace {

// A file rewritten now and then is caught between two writes on a later attempt; one that is
// written all the time is not worth waiting for.
constexpr int attempts = 4;

} // namespace

void ReadUnchangedFile(
    const std::string &path, const std::function<std::string_view(ReadOnlyFile &)> &read)
{
    for (int attempt = 1;; ++attempt) {
        ReadOnlyFile file(path);
        const std::string_view bytes = read(file);
        // Without a lease a writer may have changed the bytes while leaving every trace that
        // Changed() looks at as it was.
        if (!file.Changed() && (file.Leased() || FileHolds(file, bytes))) {
            // The file still claims the size it had, so the bytes missing were not read.
            if (file.EndedEarly())
                throw EFOpenError::ForPath(path, "The read ended before the end of the file");
            return;
        }
        if (attempt == attempts)
            throw EFOpenError::ForPath(path, "The file changed while it was read");
    }
}

} // namespace iniview
