// Whole files of the program's archives: documents (".lumbra") and sample
// files (".sample"). Both go through these two paths.
//
// Writing is atomic: the archive goes to a temporary file beside the name
// (readable by the user alone until then, whatever the old file lets
// others do), which is synced and renamed over the name only when
// everything was written; on any failure the temporary file is removed, the old file stays
// byte for byte, and the answer is false. A save that asks for it first
// reads its archive back as an opening of the file would, and writes
// nothing when that fails.
//
// Reading gives false for a file that cannot be opened, that is not an
// archive, or whose content is cut short or corrupt; the caller then drops
// what was read, so that nothing it holds changes. A number read that is no
// number reads as 0, one beyond a million (infinite or huge) as a million
// with its sign: the drawing and the interpreter could not take it.
#ifndef LUMBRA_APP_DOCFILE_H
#define LUMBRA_APP_DOCFILE_H

#include <cstdint>
#include <functional>
#include <vector>

#include "si/storage.h"
#include "si/string.h"

// Stores through `body` into an archive written to the file. With
// `read_back`, the archive is gathered in memory first and `read_back`
// restores from it what an opening of the file restores, putting each
// object it made in the vector (what it made is dropped afterwards); when
// that fails (a stream error, as an opening meets one) nothing is written,
// the old file stays, and the answer is false.
bool WriteArchiveFile(
    const ZuStringRef& name, const std::function<void(const ZuStorageRef&)>& body,
    const std::function<void(const ZuStorageRef&, std::vector<ZuObjectRef>&)>& read_back);

// Whether the last WriteArchiveFile of this thread failed because the file
// it wrote did not read back (rather than because it could not be written).
bool ArchiveSaveNotReadBack();

// Restores through `body` from the archive in the file, then lets the
// restored objects finish awaking. With beside_program, a bare name (no
// folder) missing from the working directory is looked up beside the
// program. `opened`, when given, hears the file's size once it is open,
// before the reading.
bool ReadArchiveFile(const ZuStringRef& name, const std::function<void(const ZuStorageRef&)>& body,
                     bool beside_program = false,
                     const std::function<void(std::int64_t)>& opened = {});

// Why no file can be written under the name, as far as the file system
// tells: a name longer than the library's paths (or than the system's
// name it becomes), a folder of that name, a folder on the way that the
// user may not enter, a folder that is missing. Null when none of these
// holds: the caller says in its own words what failed. Every message that
// tells why a file was not written takes its cause from here, so that a
// save, an export and a print say the same of the same name. The words go
// after a colon and take no final period.
const char* FileWriteFault(const ZuStringRef& name);

// The same for a file to be read: a name too long, a folder of that name,
// a folder on the way that the user may not enter, no file there. Null
// when the file is there.
const char* FileReadFault(const ZuStringRef& name);

#endif
