#include "app/docfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "si/archive.h"
#include "sd/win32/sd_system.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/except.h"
#include "si/fileread.h"
#include "si/filewrite.h"
#include "si/storageformat.h"
#include "si/stream.h"
#include "w32/file.h"

// Bytes in memory as a stream: what is written is appended, and reading
// gives the bytes from the first on. A save gathers its archive in one, to
// read it back before any of it goes to the file. The bytes lie in one
// block of the C heap that grows by doubling: a big block grows where it
// is mapped, without a copy, and nothing is cleared before it is written.
ZU_HANDLE(CMemoryStream, ZuStream)
class CMemoryStream : public ZuStream {
    ZU_CLASS(CMemoryStream, ZuStream)
public:
    CMemoryStream() {}
    ~CMemoryStream() override { std::free(block); }
    unsigned Write(const void* data, unsigned size) override
    {
        Reserve(size);
        if (size != 0)
            std::memcpy(block + length, data, size);
        length += size;
        return size;
    }
    unsigned Read(void* data, unsigned size) override
    {
        const std::size_t n = std::min<std::size_t>(size, length - read);
        if (n)
            std::memcpy(data, block + read, n);
        read += n;
        return unsigned(n);
    }
    bool Sync() override { return true; }
    // Room for `more` bytes after those written; std::bad_alloc when the
    // memory is not there.
    void Reserve(std::size_t more)
    {
        if (capacity - length >= more)
            return;
        std::size_t grown = std::max<std::size_t>(capacity * 2, 64 * 1024);
        if (grown - length < more)
            grown = length + more;
        void* const moved = std::realloc(block, grown);
        if (moved == nullptr)
            throw std::bad_alloc();
        block = static_cast<unsigned char*>(moved);
        capacity = grown;
    }
    // Room for `total` bytes in all, made at once: a block grown by
    // doubling from a small one is copied at each step while the C heap
    // serves it, and a document's archive is about the size of the last
    // one read or written. Only a guess: without the memory for it, the
    // block grows as it is written.
    void ReserveTotal(std::size_t total)
    {
        if (total <= length)
            return;
        try {
            Reserve(total - length);
        } catch (const std::bad_alloc&) {}
    }
    // The bytes written; the room after them, up to the capacity, may be
    // filled in place and then counted with SetLength.
    unsigned char* Bytes() const { return block; }
    std::size_t Length() const { return length; }
    std::size_t Capacity() const { return capacity; }
    void SetLength(std::size_t n) { length = n; }
    std::size_t read = 0;

private:
    unsigned char* block = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
};
ZU_CLASS_END(CMemoryStream)
ZU_IMPLEMENT_CLASS(CMemoryStream, "app/docfile", ZU_CLASS_PLAIN)

// The archive the program's files are read through. The format holds no
// check of its bytes, so a damaged number reads as another value; one that
// is no number, infinite or beyond any page (coordinates, widths, angles
// alike) would reach the drawing and the interpreter, which cannot take it.
// Such a number reads as 0, or as the bound with its sign.
ZU_HANDLE(CFileArchive, ZuArchive)
class CFileArchive : public ZuArchive {
    ZU_CLASS(CFileArchive, ZuArchive)
public:
    CFileArchive() {}
    static constexpr double MOST = 1e6;
    double RestoreReal(double def) override
    {
        const double v = ZuArchive::RestoreReal(def);
        if (std::fabs(v) <= MOST)
            return v;
        return std::isnan(v) ? 0.0 : std::copysign(MOST, v);
    }
    // Reads the archive gathered in `in`, its header checked as SetInput
    // checks it; the storage then takes its items from the bytes in place,
    // as it does over a file.
    void SetInputInPlace(const CMemoryStreamRef& in)
    {
        SetInput(in);
        SetInputWindow(in->Bytes() + in->read, in->Length() - in->read);
        in->read = in->Length();
        in_place = true;
    }
    // Writes the archive into `out`: the storage puts its items straight
    // into the room after the bytes written, as it does over a file, and
    // the stream is called only when an item does not fit.
    void SetOutputInPlace(const CMemoryStreamRef& out)
    {
        SetOutput(out);
        gathered = out.RetRawObject() != nullptr ? static_cast<CMemoryStream*>(out.RetRawObject())
                                                 : nullptr;
        LendGathered();
    }
    void StoreData(const void* data, unsigned int size) override
    {
        if (gathered == nullptr) {
            ZuArchive::StoreData(data, size);
            return;
        }
        SettleGathered();
        gathered->Write(data, size);
        LendGathered();
    }
    void Reset() override
    {
        if (in_place)
            SetInputWindow(nullptr, 0);
        in_place = false;
        SettleGathered();
        gathered = nullptr;
        ZuArchive::Reset();
    }

private:
    // The room after the bytes written, lent to the storage; what it put
    // there counted.
    void LendGathered()
    {
        gathered->Reserve(1);
        SetOutputWindow(gathered->Bytes() + gathered->Length(),
                        gathered->Capacity() - gathered->Length());
    }
    void SettleGathered()
    {
        if (gathered == nullptr)
            return;
        gathered->SetLength(std::size_t(RetOutputWindow() - gathered->Bytes()));
        SetOutputWindow(nullptr, 0);
    }

    bool in_place = false;
    CMemoryStream* gathered = nullptr;
};
ZU_CLASS_END(CFileArchive)
ZU_IMPLEMENT_CLASS(CFileArchive, "app/docfile", ZU_CLASS_PLAIN)

namespace {

// Why this thread's last save failed: its file did not read back; why its
// last save or reading failed: the platform's error of the call that
// failed.
thread_local bool not_read_back = false;
thread_local unsigned file_error = 0;
// What the last reading was refused for, by what it read.
thread_local const char* refusal = nullptr;
// The size of the last archive this thread read or wrote: a save gathers
// its archive in a block of about that size from the start.
thread_local std::size_t last_archive_bytes = 0;

bool IsBareName(const ZuStringRef& name)
{
    const unsigned n = name->CharacterCount();
    if (n == 0)
        return false;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned short c = name->RetCharacter(i);
        if (c == '/' || c == '\\' || c == ':' || c == '%' || c == '$')
            return false;
    }
    return true;
}

// Lets the archive go on every way out of a reading or a writing, a throw
// of the program included: an archive with a stream attached keeps itself.
class LetArchiveGo {
public:
    explicit LetArchiveGo(const CFileArchiveRef& a) : archive(a) {}
    ~LetArchiveGo()
    {
        try {
            archive->Reset();
        } catch (...) {}
    }
    LetArchiveGo(const LetArchiveGo&) = delete;
    LetArchiveGo& operator=(const LetArchiveGo&) = delete;

private:
    CFileArchiveRef archive;
};

// Opens the file for reading; a missing bare name is looked up beside the
// program when asked. A file that cannot be opened is told by the error of
// the name as given.
bool OpenInput(const ZuFileReadRef& in, const ZuStringRef& name, bool beside_program)
{
    try {
        in->Open(name);
        return true;
    } catch (const ZuExcStream& e) {
        file_error = e.RetSystemError();
    }
    if (!beside_program || !IsBareName(name))
        return false;
    const ZuStringRef there("%app%/");
    there->AppendString(name);
    try {
        in->Open(there);
        file_error = 0;
        return true;
    } catch (const ZuExcStream&) {
        return false;
    }
}

// Restores through `body` from the archive on the stream, then lets the
// restored objects finish awaking; false when the reading fails.
bool ReadArchive(const ZuStreamRef& in, const std::function<void(const ZuStorageRef&)>& body)
{
    const CFileArchiveRef archive = ZuNew<CFileArchive>();
    const LetArchiveGo letting(archive);
    bool read = false;
    refusal = nullptr;
    try {
        if (in->IsKindOf(CMemoryStreamRef::RetRuntime()))
            archive->SetInputInPlace(CMemoryStreamRef(in));
        else
            archive->SetInput(in);
        body(archive);
        archive->FinallyAwake();
        read = true;
    } catch (const ZuExcStream& e) {
        // A read the system failed, or bytes that are no archive.
        file_error = e.RetSystemError();
    } catch (const std::bad_alloc&) {}
    archive->Reset();
    return read;
}

// Reads what `read_back` restores from the gathered archive, as an opening
// of its file does, then drops it; false when the reading fails.
bool ReadBack(const CMemoryStreamRef& gathered,
              const std::function<void(const ZuStorageRef&, std::vector<ZuObjectRef>&)>& read_back)
{
    std::vector<ZuObjectRef> made;
    const bool read = ReadArchive(gathered, [&](const ZuStorageRef& s) { read_back(s, made); });
    for (const ZuObjectRef& object : made)
        if (object.IsValid())
            object->Delete();
    return read;
}

// The gathered archive written to the file and synced, away from the
// objects: only the stream and the bytes are touched.
struct WriteJob {
    ZuFileWrite* out = nullptr;
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
    bool written = false;
    // The system's error of the write or sync that failed.
    unsigned error = 0;
};

void WriteGathered(void* arg)
{
    WriteJob& job = *static_cast<WriteJob*>(arg);
    try {
        for (std::size_t at = 0; at < job.length;) {
            const unsigned piece = unsigned(std::min<std::size_t>(job.length - at, 1u << 30));
            job.out->Write(job.bytes + at, piece);
            at += piece;
        }
        job.out->Sync();
        job.written = true;
    } catch (const ZuExcStream& e) {
        job.error = e.RetSystemError();
    } catch (const std::bad_alloc&) {}
}

} // namespace

bool WriteArchiveFile(
    const ZuStringRef& name, const std::function<void(const ZuStorageRef&)>& body,
    const std::function<void(const ZuStorageRef&, std::vector<ZuObjectRef>&)>& read_back)
{
    not_read_back = false;
    file_error = 0;
    if (name.IsInvalid())
        return false;
    const ZuFileWriteRef out = ZuNew<ZuFileWrite>();
    out->SetAtomicMode(true);
    try {
        out->Open(name, false);
    } catch (const ZuExcStream& e) {
        file_error = e.RetSystemError();
        return false;
    }
    const CFileArchiveRef archive = ZuNew<CFileArchive>();
    const LetArchiveGo letting(archive);
    try {
        if (read_back) {
            // The archive is gathered and read back whole, as an opening
            // reads its file, before any of it goes to the file: a file the
            // program could not open again is no save, whatever refuses it.
            const CMemoryStreamRef gathered = ZuNew<CMemoryStream>();
            gathered->ReserveTotal(last_archive_bytes + last_archive_bytes / 8);
            archive->SetOutputInPlace(gathered);
            body(archive);
            archive->Reset();
            last_archive_bytes = gathered->Length();
            // The bytes go to the temporary file, and to the disk, on a
            // thread of their own while they are read back: the name is
            // given the file only when both went well, and the temporary
            // file goes otherwise.
            WriteJob job;
            job.out = out.RetRawObject() != nullptr ? static_cast<ZuFileWrite*>(out.RetRawObject())
                                                    : nullptr;
            job.bytes = gathered->Bytes();
            job.length = gathered->Length();
            Zuvi_ThreadJob writing;
            if (!writing.Start(&WriteGathered, &job))
                WriteGathered(&job);
            bool read = false;
            try {
                read = ReadBack(gathered, read_back);
            } catch (...) {
                writing.Wait();
                throw;
            }
            writing.Wait();
            if (!read) {
                out->Abandon();
                not_read_back = true;
                file_error = 0;
                return false;
            }
            if (!job.written)
                throw ZuExcStream(ZuExcStream::ZU_STREAM_WRITE_FAILED, job.error);
        } else {
            archive->SetOutput(out);
            body(archive);
            archive->Reset();
        }
        // Closing syncs the new file and renames it over the name.
        out->Close();
        return true;
    } catch (const ZuExcStream& e) {
        file_error = e.RetSystemError();
    } catch (const std::bad_alloc&) {}
    archive->Reset();
    out->Abandon();
    return false;
}

bool ArchiveSaveNotReadBack()
{
    return not_read_back;
}

unsigned ArchiveFileError()
{
    return file_error;
}

void RefuseArchive(const char* cause, const char* debug, int line)
{
    refusal = cause;
    Zuvi_StorageFormat::BadData(debug, line);
}

const char* ArchiveRefusal()
{
    return refusal;
}

void ForgetArchiveFailure()
{
    not_read_back = false;
    file_error = 0;
    refusal = nullptr;
}

bool ReadArchiveFile(const ZuStringRef& name, const std::function<void(const ZuStorageRef&)>& body,
                     bool beside_program, const std::function<void(std::int64_t)>& opened)
{
    file_error = 0;
    refusal = nullptr;
    if (name.IsInvalid())
        return false;
    const ZuFileReadRef in = ZuNew<ZuFileRead>();
    if (!OpenInput(in, name, beside_program))
        return false;
    const std::int64_t size = in->RetSize();
    if (size > 0)
        last_archive_bytes = std::size_t(size);
    if (opened)
        opened(size);
    const bool read = ReadArchive(in, body);
    in->Close();
    return read;
}

const char* FileErrorCause(unsigned error)
{
    switch (error) {
    case ERROR_PATH_NOT_FOUND:
        return "le dossier n'existe pas";
    case DWORD(ERROR_FILE_NOT_FOUND):
        return "le fichier n'existe pas";
    case ERROR_DIRECTORY:
        return "une partie du chemin n'est pas un dossier";
    case ERROR_FILENAME_EXCED_RANGE:
        return "le nom du fichier est trop long";
    case ERROR_DIRECTORY_NOT_SUPPORTED:
        return "ce nom est celui d'un dossier";
    case ERROR_ACCESS_DENIED:
        // The folder is there, only not for the user (to enter or to write).
        return "l'acc\xe8s au dossier est refus\xe9";
    case ERROR_FILE_READ_ONLY:
        return "le fichier est en lecture seule";
    case W32_ERROR_FILE_UNREADABLE:
        return "la lecture est refus\xe9"
               "e";
    case ERROR_DISK_FULL:
        return "le disque est plein";
    case ERROR_DISK_QUOTA_EXCEEDED:
        return "le quota d'espace disque est atteint";
    case ERROR_WRITE_PROTECT:
        return "le disque est en lecture seule";
    case ERROR_IO_DEVICE:
        return "le disque a signal\xe9 une erreur d'entr\xe9"
               "e-sortie";
    default:
        return nullptr;
    }
}
