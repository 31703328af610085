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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sd/win32/sd_system.h"
#include "si/storage.h"
#include "si/string.h"

class ZuMemZone;

// Stores through `body` into an archive written to the file. With
// `read_back`, the archive is gathered in memory first and `read_back`
// restores from it what an opening of the file restores, putting each
// object it made in the vector (what it made is deleted once the user
// rests, by the give-back: Zuvi_ReleaseAtRest; at once when the reading
// fails); when that fails (a stream error, as an opening meets one)
// nothing is written, the old file stays, and the answer is false.
// A big archive (about as big as the last one this thread read whole or
// wrote) is read back by a copy of the program as it is gathered, its
// objects made and left in the copy; the reading back is done here again
// only when the copy does not read it whole (to tell why) or does not
// answer in time. `meanwhile`, when given, runs once `body` stored all,
// before the reading back here or while the copy's goes on (not when the
// store failed): the caller's own work after the save, which then takes
// the time of the longer of the two.
bool WriteArchiveFile(
    const ZuStringRef& name, const std::function<void(const ZuStorageRef&)>& body,
    const std::function<void(const ZuStorageRef&, std::vector<ZuObjectRef>&)>& read_back,
    const std::function<void()>& meanwhile = {});
// The size of the archive expected from which a save's reading back is
// done by a copy of the program (4 MiB unless set; 0: every save's, a
// size no archive reaches: none); the size before.
std::size_t SetReadBackAsideFrom(std::size_t bytes);
// Whether the last WriteArchiveFile of this thread took the word of such a
// copy (and did not read the archive back itself).
bool ArchiveSaveReadAside();

// Whether the last WriteArchiveFile of this thread failed because the file
// it wrote did not read back (rather than because it could not be written).
bool ArchiveSaveNotReadBack();
// The bytes of memory made ready, beside it, for this thread's last
// reading of a file or a save's reading back (taken from the system ahead
// of the objects it made).
std::size_t ArchiveMemoryMadeReady();

// The memory a task that makes many objects will take (a reading, a paste),
// made ready on a thread of its own while the owner goes on (gathers the
// archive it will read back, reads a file whose header is an archive's,
// makes the copies): on a virtual machine the first touch of fresh memory
// costs as much as the making itself, and the thread takes it beside the
// owner. Stopped where it stands when the task ends, whole or refused, and
// when this goes: what the task did not take goes back to the system at
// once, so that a refused reading leaves nothing behind and a task holds
// no more than it made.
class ZoneReadying {
public:
    ZoneReadying();
    ~ZoneReadying();
    ZoneReadying(const ZoneReadying&) = delete;
    ZoneReadying& operator=(const ZoneReadying&) = delete;
    // Starts readying in `zone` what it lacks to hold `bytes` more; nothing
    // for less than a few megabytes (a thread would cost more than the
    // faults it spares).
    void Start(ZuMemZone* zone, std::size_t bytes);
    // Returns once all is ready.
    void Wait();
    // Ends the readying between two buffers and gives back what it made
    // that the zone did not take.
    void Stop();

private:
    struct Job {
        ZuMemZone* zone = nullptr;
        std::size_t bytes = 0;
        std::size_t added = 0;
        std::atomic<bool> stop{false};
    };
    static void Run(void* arg);
    Job job;
    Zuvi_ThreadJob thread;
};

// The bytes of memory this thread's last ZoneReadying made ready (an
// opening's, a save's reading back's, a paste's).
std::size_t MemoryMadeReady();

// Why the last WriteArchiveFile or ReadArchiveFile of this thread failed,
// when a call of the system failed it: the platform's error of that call
// (w32/file.h), carried up from it. 0 when it failed otherwise (a file that
// is no archive or is cut short, a save that did not read back, memory).
unsigned ArchiveFileError();

// Refuses, from within a reading (an object's RestoreInstance or Awake),
// what it read: the reading fails as for bytes that are no archive, and the
// user is told `cause` (a static text in French) of why. `debug` goes to
// the debug output.
[[noreturn]] void RefuseArchive(const char* cause, const char* debug, int line);

// The cause the last reading of this thread was refused with by
// RefuseArchive; null when it was not.
const char* ArchiveRefusal();

// Forgets why an earlier file task of this thread failed: a task that fails
// before it reaches a file (it has nothing whole to write) then tells no
// system's cause and no reading back, only that it failed.
void ForgetArchiveFailure();

// Restores through `body` from the archive in the file, then lets the
// restored objects finish awaking. With beside_program, a bare name (no
// folder) missing from the working directory is looked up beside the
// program. `opened`, when given, hears the file's size once its header is
// an archive's, before the reading: a file that is none starts nothing.
bool ReadArchiveFile(const ZuStringRef& name, const std::function<void(const ZuStorageRef&)>& body,
                     bool beside_program = false,
                     const std::function<void(std::int64_t)>& opened = {});

// What the user is told of a file call that failed with the platform's
// error `error` (w32/file.h), the error of the call that failed: the
// folder is missing, a part of the path is not a folder, the name (or a
// part of it) is too long, the name is a folder's, the folder may not be
// entered or written, the file is read-only or may not be read, the file
// is missing, the disk is full, the quota is reached, the disk is
// read-only, an input/output error. Null for any other error: the caller
// then says in its own words what failed. Every message that tells why a
// file was not written or read takes its cause from here, so that a save,
// an export, a print and an opening, of a document or of a sample file,
// say the same of the same cause. The words go after a colon and take no
// final period.
const char* FileErrorCause(unsigned error);

#endif
