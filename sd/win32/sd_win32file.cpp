/*
 * Serves two kinds of file with one class: an ordinary file and a named shared-memory section,
 * told apart by the flag the allocators pass to the constructor. Open turns the mode bits into
 * system flags and keeps the handle in desc and the bits in modes. The read, write and position
 * calls work on desc, while MapSharedMemory reads modes again to choose its protection and makes
 * the mapping on first need. Close undoes this in reverse: view, mapping, then desc.
 */
#include "sd/win32/sd_win32file.h"

#include "si/error.h"
#include "si/memzone.h"
#include "si/new.h"
#include "w32/file.h"
#include "w32/kernel.h"

#include <cstring>
#include <new>

Zuvi_Win32File::Zuvi_Win32File(bool shared_section)
    : shared_section(shared_section), desc(nullptr), view_address(nullptr), view_size(0),
      mapping(nullptr)
{}

Zuvi_Win32File::~Zuvi_Win32File() {}

namespace {

template <bool Section>
Zuvi_File* Allocate(ZuMemZone* zone)
{
    if (zone == nullptr)
        return nullptr;
    void* block = zone->Alloc(sizeof(Zuvi_Win32File), "Zuvi_Win32File", __LINE__, ZU_SRC_FILE);
    if (block == nullptr)
        return nullptr;
    return ::new (block) Zuvi_Win32File(Section);
}

// desc has two values that are no open handle: null when closed and INVALID_HANDLE_VALUE for a
// section still to be made. Neither may go to CloseHandle.
bool IsHandle(HANDLE h)
{
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// Its constructor runs during static initialisation, which ties both kind names to their
// allocators without a call from elsewhere.
struct Registration {
    Registration()
    {
        Zuvi_File::RegisterClassAllocator(&Zuvi_Win32File::AllocateFile, "file");
        Zuvi_File::RegisterClassAllocator(&Zuvi_Win32File::AllocateSection, "mmap");
    }
} registration;

} // namespace

Zuvi_File* Zuvi_Win32File::AllocateFile(ZuMemZone* zone)
{
    return Allocate<false>(zone);
}

Zuvi_File* Zuvi_Win32File::AllocateSection(ZuMemZone* zone)
{
    return Allocate<true>(zone);
}

bool Zuvi_Win32File::Open(const char* path, const Zuvi_FileOpenModes& open_modes)
{
    char os[ZUVI_PATH_MAX];
    if (!Zuvi_ConvertToOSName(path, os)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (os[0] == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    DWORD access = 0;
    if (open_modes.TestBit(ZU_FOPEN_READ))
        access |= GENERIC_READ;
    if (open_modes.TestBit(ZU_FOPEN_WRITE) || open_modes.TestBit(ZU_FOPEN_APPEND))
        access |= GENERIC_WRITE;
    // Without create the file must exist; with it OPEN_ALWAYS keeps what an existing file holds.
    // Truncate is tested last and overrides both: with create it makes or empties the file,
    // without create it fails when there is none. TRUNCATE_EXISTING also needs write access.
    DWORD creation = OPEN_EXISTING;
    if (open_modes.TestBit(ZU_FOPEN_CREATE))
        creation = OPEN_ALWAYS;
    if (open_modes.TestBit(ZU_FOPEN_TRUNCATE))
        creation = open_modes.TestBit(ZU_FOPEN_CREATE) ? CREATE_ALWAYS : TRUNCATE_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (open_modes.TestBit(ZU_FOPEN_WRITE_THROUGH))
        flags |= FILE_FLAG_WRITE_THROUGH;
    if (open_modes.TestBit(ZU_FOPEN_DELETE_ON_CLOSE))
        flags |= FILE_FLAG_DELETE_ON_CLOSE;

    if (!shared_section) {
        // A file opened only for reading lets other readers in: two programs
        // (or two library instances) reading the same sheet or sample file at
        // once must both succeed. Writers stay exclusive, so nobody reads a
        // file while it is being written and nobody writes one being read.
        const bool read_only = access == GENERIC_READ && creation == OPEN_EXISTING &&
                               !open_modes.TestBit(ZU_FOPEN_DELETE_ON_CLOSE);
        const DWORD share = read_only ? FILE_SHARE_READ : 0;
        HANDLE h = CreateFileA(os, access, share, nullptr, creation, flags, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        desc = h;
    } else {
        DWORD map_access = FILE_MAP_READ;
        if (open_modes.TestBit(ZU_FOPEN_WRITE))
            map_access = FILE_MAP_ALL_ACCESS;
        if (open_modes.TestBit(ZU_FOPEN_COPY_ON_WRITE))
            map_access = FILE_MAP_COPY;
        HANDLE h = OpenFileMappingA(map_access, TRUE, os);
        if (h != nullptr) {
            desc = h;
            mapping = h;
        } else if (open_modes.TestBit(ZU_FOPEN_CREATE)) {
            desc = INVALID_HANDLE_VALUE; // made in shared memory when mapped
        } else {
            return false;
        }
    }
    // The move to the end happens once. A later Seek or Skip changes where Write puts its data,
    // even in append mode.
    if (open_modes.TestBit(ZU_FOPEN_APPEND) && IsHandle(desc) && !shared_section) {
        LARGE_INTEGER zero{0};
        SetFilePointerEx(desc, zero, nullptr, FILE_END);
    }
    modes = open_modes;
    return true;
}

bool Zuvi_Win32File::Close()
{
    if (view_address != nullptr)
        UnmapSharedMemory();
    bool ok = true;
    // For a section found by Open, mapping equals desc, and closing it here as well would close
    // one handle twice.
    if (mapping != nullptr && mapping != desc)
        CloseHandle(mapping);
    mapping = nullptr;
    if (IsHandle(desc) && !CloseHandle(desc))
        ok = false;
    desc = nullptr;
    return ok;
}

unsigned Zuvi_Win32File::Read(void* data, unsigned size)
{
    ZU_ASSERT(this->desc);
    // A failed read gives what it read before it failed; the last error
    // tells why it stopped.
    DWORD done = 0;
    ReadFile(desc, data, size, &done, nullptr);
    return done;
}

unsigned Zuvi_Win32File::Write(const void* data, unsigned size)
{
    ZU_ASSERT(this->desc);
    DWORD done = 0;
    WriteFile(desc, data, size, &done, nullptr);
    return done;
}

bool Zuvi_Win32File::Skip(int64_t offset)
{
    LARGE_INTEGER distance{offset};
    return SetFilePointerEx(desc, distance, nullptr, FILE_CURRENT) != FALSE;
}

bool Zuvi_Win32File::Seek(int64_t offset)
{
    LARGE_INTEGER distance{offset};
    if (offset >= 0)
        return SetFilePointerEx(desc, distance, nullptr, FILE_BEGIN) != FALSE;
    // -1 is the end itself: the distance from the end is offset + 1.
    distance.QuadPart = offset + 1;
    // In a file of 100 bytes, -1 moves by 0 to position 100 and -3 moves by -2 to 98; -102 would
    // be position -1, and the call fails.
    return SetFilePointerEx(desc, distance, nullptr, FILE_END) != FALSE;
}

int64_t Zuvi_Win32File::RetPos()
{
    LARGE_INTEGER zero{0}, pos{0};
    if (!SetFilePointerEx(desc, zero, &pos, FILE_CURRENT))
        ZU_ABORT("Failed assertion: offset != 0xFFFFFFFF");
    return pos.QuadPart;
}

uint64_t Zuvi_Win32File::RetSize()
{
    LARGE_INTEGER size{0};
    if (!GetFileSizeEx(desc, &size))
        return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

bool Zuvi_Win32File::Truncate()
{
    return SetEndOfFile(desc) != FALSE;
}

bool Zuvi_Win32File::Resize(int64_t size)
{
    LARGE_INTEGER to{size};
    if (!SetFilePointerEx(desc, to, nullptr, FILE_BEGIN))
        return false;
    // The move past the end does not grow the file by itself; this call sets the size. If it
    // fails, the position has already changed.
    return SetEndOfFile(desc) != FALSE;
}

bool Zuvi_Win32File::Synchronise()
{
    return FlushFileBuffers(desc) != FALSE;
}

void* Zuvi_Win32File::MapSharedMemory(int64_t offset, unsigned size, const ZuStringRef& name)
{
    char section[ZUVI_PATH_MAX];
    const char* section_name = nullptr;
    if (name.IsValid()) {
        char text[ZUVI_PATH_MAX];
        if (!name->GetStringCopy(text, sizeof text) || !Zuvi_ConvertToOSName(text, section))
            return nullptr;
        // Drops the five characters of the kind prefix: mmap:sheet becomes sheet.
        section_name = std::strncmp(section, "mmap:", 5) == 0 ? section + 5 : section;
    }
    DWORD protect = PAGE_READONLY, access = FILE_MAP_READ;
    if (modes.TestBit(ZU_FOPEN_WRITE)) {
        protect = PAGE_READWRITE;
        access = FILE_MAP_ALL_ACCESS;
    }
    if (modes.TestBit(ZU_FOPEN_COPY_ON_WRITE)) {
        protect = PAGE_WRITECOPY;
        access = FILE_MAP_COPY;
    }
    if (desc == nullptr)
        return nullptr;
    uint64_t at = static_cast<uint64_t>(offset);
    // The mapping is made once and kept. Name, protection and size count only then, so a later
    // view has to lie within the first span.
    if (mapping == nullptr) {
        // Large enough for the view asked for.
        uint64_t span = at + size;
        // At offset 65536 with size 4096 the span is 69632: high half 0, low half 69632. With
        // INVALID_HANDLE_VALUE as desc the system backs the section with its paging file.
        mapping = CreateFileMappingA(desc, nullptr, protect, static_cast<DWORD>(span >> 32),
                                     static_cast<DWORD>(span & 0xFFFFFFFFu), section_name);
        if (mapping == nullptr)
            return nullptr;
    }
    void* address = MapViewOfFile(mapping, access, static_cast<DWORD>(at >> 32),
                                  static_cast<DWORD>(at & 0xFFFFFFFFu), size);
    if (address == nullptr)
        return nullptr;
    // The old view goes only after the new one exists, so a failed call leaves the earlier address
    // valid.
    if (view_address != nullptr)
        UnmapViewOfFile(view_address);
    view_address = address;
    view_size = size;
    return address;
}

bool Zuvi_Win32File::UnmapSharedMemory()
{
    // The mapping stays open, so another view can be taken without making it again.
    if (!UnmapViewOfFile(view_address))
        return false;
    view_address = nullptr;
    view_size = 0;
    return true;
}

bool Zuvi_Win32File::SynchroniseSharedMemory(void* address, unsigned size)
{
    return FlushViewOfFile(address, size) != FALSE;
}
