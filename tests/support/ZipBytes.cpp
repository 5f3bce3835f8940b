/*
 * Writes the entries to a temporary file with libzip and returns that file's bytes, or an empty
 * string when the archive cannot be opened.
 */
#include "support/ZipBytes.h"

#include <zip.h>

#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries)
{
    TempFolder folder;
    const std::string path = folder / "archive.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return "";
    for (const auto& [name, bytes] : entries)
        zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0),
                     ZIP_FL_ENC_RAW);
    // The entries' bytes are read and written out here, so their buffers must still be alive.
    zip_close(archive);
    return ReadWholeFile(path);
}
