#include "app/docfile.h"

#include <algorithm>
#include <atomic>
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
#include "si/gcthread.h"
#include "si/memzone.h"
#include "si/storageformat.h"
#include "si/globallock.h"
#include "si/stream.h"
#include "w32/copyprocess.h"
#include "w32/file.h"
#include "w32/kernel.h"
#include "w32/winuser.h"

// The gathered archive going to the file on a thread of its own, piece by
// piece as it is gathered, then while it is read back: only the stream and
// the bytes handed over are touched there. The gathering hands over the
// bytes it has (`ready`, where the block now lies in `bytes`); the thread
// counts those it wrote (`written`). The block moves only while the thread
// holds none of it (Hold).
struct WriteJob {
    ZuFileWrite* out = nullptr;
    // The copy of the program reading the bytes back as they come, sent
    // them before they go to the file (null: none).
    W32_Copy* aside = nullptr;
    std::atomic<const unsigned char*> bytes{nullptr};
    std::atomic<std::size_t> ready{0};
    std::atomic<std::size_t> written{0};
    // Nothing more comes; or the save is given up, and nothing more goes.
    std::atomic<bool> finished{false};
    std::atomic<bool> stopped{false};
    // The thread ended (written, failed or stopped).
    std::atomic<bool> over{false};
    // Rung by the gathering when it handed bytes over or finished, and by
    // the thread after each piece it wrote.
    Zuvi_Signal more;
    Zuvi_Signal idle;
    // Read once the thread was waited for: all written and synced, or the
    // system's error of the write or sync that failed.
    bool done = false;
    unsigned error = 0;

    void HandOver(const unsigned char* block, std::size_t length)
    {
        bytes.store(block, std::memory_order_relaxed);
        ready.store(length, std::memory_order_release);
        more.Set();
    }
    // Returns once the thread holds none of the bytes handed over.
    void Hold()
    {
        while (!over.load(std::memory_order_acquire) &&
               written.load(std::memory_order_acquire) != ready.load(std::memory_order_relaxed))
            idle.Wait(INFINITE);
    }
    void Finish()
    {
        finished.store(true, std::memory_order_release);
        more.Set();
    }
    void Stop()
    {
        stopped.store(true, std::memory_order_release);
        Finish();
    }
};

void WriteGathered(void* arg)
{
    WriteJob& job = *static_cast<WriteJob*>(arg);
    std::size_t at = 0;
    // The copy reading back stops being sent bytes once it went.
    bool sending = job.aside != nullptr;
    try {
        while (!job.stopped.load(std::memory_order_acquire)) {
            // What is ready once the gathering finished is all there is.
            const bool last = job.finished.load(std::memory_order_acquire);
            const std::size_t ready = job.ready.load(std::memory_order_acquire);
            if (ready > at) {
                const unsigned char* const bytes = job.bytes.load(std::memory_order_relaxed);
                if (sending && !W32_CopySend(job.aside, bytes + at, ready - at))
                    sending = false;
                while (at < ready) {
                    const unsigned piece = unsigned(std::min<std::size_t>(ready - at, 1u << 30));
                    job.out->Write(bytes + at, piece);
                    at += piece;
                }
                job.written.store(at, std::memory_order_release);
                job.idle.Set();
            } else if (last) {
                if (sending) {
                    W32_CopyEndSending(job.aside);
                    sending = false;
                }
                job.out->Sync();
                job.done = true;
                break;
            } else {
                job.more.Wait(INFINITE);
            }
        }
    } catch (const ZuExcStream& e) {
        job.error = e.RetSystemError();
    } catch (const std::bad_alloc&) {}
    // On every other way out the copy is told that nothing more comes: it
    // refuses what it has, and its refusal is not taken.
    if (sending)
        W32_CopyEndSending(job.aside);
    job.over.store(true, std::memory_order_release);
    job.idle.Set();
}

// The block a save gathers its archive in is mostly memory the process
// never touched (the memory given back after the document came): each of
// its pages costs the system a fault at its first write, as much as the
// storing itself. A thread of its own takes those faults for the block's
// far end, from its end backwards, while the gathering writes it from its
// start: each touches the pages of the pieces it claimed, one byte in each
// page, and never a byte of the other's pieces. The claims (pieces of
// kPiece bytes, counted from the block's start) are one word: the
// gathering's pieces are those below `front`, the thread's those from
// `back` on. The gathering claims what it is about to write, the thread's
// pieces included, and then waits for the piece the thread is touching
// when it claimed that one too.
struct PrepareJob {
    static constexpr std::size_t kPiece = std::size_t(256) << 10;
    unsigned char* block = nullptr;
    std::atomic<std::uint64_t> claims{0};
    // The piece the thread is touching, or none (kNone).
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::atomic<std::uint32_t> touching{kNone};
    std::atomic<bool> stopped{false};
    // Rung by the thread each time it leaves a piece.
    Zuvi_Signal idle;

    static std::uint64_t Pack(std::uint32_t front, std::uint32_t back)
    {
        return std::uint64_t(front) << 32 | back;
    }
    static std::uint32_t Front(std::uint64_t c) { return std::uint32_t(c >> 32); }
    static std::uint32_t Back(std::uint64_t c) { return std::uint32_t(c); }

    // The pieces of block[0, capacity) beyond the one holding `written`
    // are the thread's to touch.
    void Set(unsigned char* bytes, std::size_t written, std::size_t capacity)
    {
        block = bytes;
        const std::size_t front = written / kPiece + 1, back = capacity / kPiece;
        claims.store(Pack(std::uint32_t(std::min<std::size_t>(front, kNone - 1)),
                          std::uint32_t(std::min<std::size_t>(std::max(front, back), kNone - 1))));
    }
    // The gathering is about to write block[0, end): once this returns, the
    // thread touches none of it.
    void Claim(std::size_t end)
    {
        const std::size_t wanted = std::min<std::size_t>((end + kPiece - 1) / kPiece, kNone - 1);
        std::uint64_t c = claims.load();
        while (Front(c) < wanted &&
               !claims.compare_exchange_weak(c, Pack(std::uint32_t(wanted), Back(c)))) {}
        while (touching.load() < wanted)
            idle.Wait(INFINITE);
    }
};

void PrepareGathered(void* arg)
{
    PrepareJob& job = *static_cast<PrepareJob*>(arg);
    while (!job.stopped.load()) {
        std::uint64_t c = job.claims.load();
        if (PrepareJob::Back(c) <= PrepareJob::Front(c))
            break;
        const std::uint32_t piece = PrepareJob::Back(c) - 1;
        // Told before the claim is made: a gathering that claims the piece
        // after sees it and waits.
        job.touching.store(piece);
        if (job.claims.compare_exchange_strong(c, PrepareJob::Pack(PrepareJob::Front(c), piece))) {
            volatile unsigned char* const from =
                job.block + std::size_t(piece) * PrepareJob::kPiece;
            for (std::size_t at = 0; at < PrepareJob::kPiece; at += 4096)
                from[at] = 0;
        }
        job.touching.store(PrepareJob::kNone);
        job.idle.Set();
    }
}

// Bytes in memory as a stream: what is written is appended, and reading
// gives the bytes from the first on. A save gathers its archive in one, to
// read it back before the file gets its name. The bytes lie in one block
// of the platform's global memory that grows by doubling and clears
// nothing: a big block is a mapping of its own, which grows without a
// copy, and the big block let go last is kept for the next one (until
// memory is trimmed): a save's block of tens of megabytes comes with its
// pages present, where new pages cost the system a fault and a clearing
// each, as much as the storing itself. With a writer, each write hands the
// bytes over to it.
ZU_HANDLE(CMemoryStream, ZuStream)
class CMemoryStream : public ZuStream {
    ZU_CLASS(CMemoryStream, ZuStream)
public:
    CMemoryStream() {}
    ~CMemoryStream() override
    {
        if (memory != nullptr) {
            GlobalUnlock(memory);
            GlobalFree(memory);
        }
    }
    unsigned Write(const void* data, unsigned size) override
    {
        Reserve(size);
        Claim(length + size);
        if (size != 0)
            std::memcpy(block + length, data, size);
        length += size;
        if (writer != nullptr)
            writer->HandOver(block, length);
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
        std::size_t grown = std::max<std::size_t>(capacity * 2, kFirstBlock);
        if (grown - length < more)
            grown = length + more;
        // The block may move: the writer lets go of it first, and its
        // pages are touched no more.
        if (writer != nullptr)
            writer->Hold();
        StopPreparing();
        HGLOBAL m = memory;
        if (m == nullptr) {
            // Made small, then grown to the size asked: a big block is then
            // a mapping, the one let go last when it is kept.
            const std::size_t first = std::min<std::size_t>(grown, kFirstBlock);
            m = GlobalAlloc(GMEM_MOVEABLE, first);
            if (m != nullptr && grown > first &&
                GlobalReAlloc(m, grown, GMEM_MOVEABLE) == nullptr) {
                GlobalFree(m);
                m = nullptr;
            }
        } else {
            GlobalUnlock(m);
            if (GlobalReAlloc(m, grown, GMEM_MOVEABLE) == nullptr) {
                block = static_cast<unsigned char*>(GlobalLock(m));
                throw std::bad_alloc();
            }
        }
        void* const at = m != nullptr ? GlobalLock(m) : nullptr;
        if (at == nullptr) {
            if (m != nullptr && memory == nullptr)
                GlobalFree(m);
            throw std::bad_alloc();
        }
        memory = m;
        block = static_cast<unsigned char*>(at);
        capacity = grown;
    }
    // Room for `total` bytes in all, made at once: a block grown by
    // doubling from a small one is copied at each step while it is small,
    // and a document's archive is about the size of the last one read or
    // written. Only a guess: without the memory for it, the block grows as
    // it is written.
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
    // Hands every write over to `job` (null: to none).
    void SetWriter(WriteJob* job) { writer = job; }
    // The block's pages beyond those written are touched by `job`, run by
    // `thread`, until the block moves or StopPreparing.
    void SetPreparer(PrepareJob* job, Zuvi_ThreadJob* thread)
    {
        preparer = job;
        preparing = thread;
    }
    void StopPreparing()
    {
        if (preparer == nullptr)
            return;
        preparer->stopped.store(true);
        preparing->Wait();
        preparer = nullptr;
        preparing = nullptr;
    }
    // The bytes up to `end` are about to be written.
    void Claim(std::size_t end)
    {
        if (preparer != nullptr)
            preparer->Claim(end);
    }
    std::size_t read = 0;

private:
    static constexpr std::size_t kFirstBlock = 64 * 1024;
    HGLOBAL memory = nullptr;
    unsigned char* block = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
    WriteJob* writer = nullptr;
    PrepareJob* preparer = nullptr;
    Zuvi_ThreadJob* preparing = nullptr;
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
    ~CFileArchive() override { StopReadying(); }
    static constexpr double MOST = 1e6;
    double RestoreReal(double def) override { return Bounded(ZuArchive::RestoreReal(def)); }
    void RestoreRealBlock(double* values, unsigned count) override
    {
        ZuArchive::RestoreRealBlock(values, count);
        for (unsigned i = 0; i < count; i++)
            values[i] = Bounded(values[i]);
    }
    unsigned RestoreRealBlocksAtHand(double* values, unsigned per, unsigned blocks) override
    {
        const unsigned taken = ZuArchive::RestoreRealBlocksAtHand(values, per, blocks);
        for (std::size_t i = 0; i < std::size_t(taken) * per; i++)
            values[i] = Bounded(values[i]);
        return taken;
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
    // Reads the archive a copy of the program is sent as it is gathered
    // (W32_CopyReceive): the bytes come into a block of its own, of about
    // `expected` bytes at first, and the storage takes its items in place
    // from what came; an item beyond it waits for more. The header is read
    // and checked as SetInput checks it.
    void SetInputReceived(const ZuStreamRef& in, std::size_t expected)
    {
        received_have = received_at = 0;
        MakeReceivedRoom(std::max<std::size_t>(expected, std::size_t(1) << 20));
        receiving = true;
        SetInput(in);
        ExpectInputBytes(expected);
    }
    void RestoreData(void* data, unsigned size) override
    {
        if (!receiving) {
            ZuArchive::RestoreData(data, size);
            return;
        }
        // Where the input stands: the window's start, or where the last
        // read left it before any window.
        const unsigned char* const next = RetInputWindow();
        const std::size_t at = next != nullptr ? std::size_t(next - received) : received_at;
        SetInputWindow(nullptr, 0);
        while (received_have - at < size)
            Receive(at + size);
        std::memcpy(data, received + at, size);
        received_at = at + size;
        if (received_have > received_at)
            SetInputWindow(received + received_at, received_have - received_at);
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
    // Starts a new run of the storage: its tables are emptied, their room
    // kept. A reading after a writing then makes its entries where the
    // writing's were, in memory the process touched already.
    void NewRun() { SetStorageMode(ZU_STORAGE_REMOTE); }
    void Reset() override
    {
        if (in_place || receiving)
            SetInputWindow(nullptr, 0);
        in_place = false;
        if (receiving) {
            FreeReceived();
            received_room = received_have = received_at = 0;
            receiving = false;
        }
        SettleGathered();
        gathered = nullptr;
        ZuArchive::Reset();
    }

private:
    static double Bounded(double v)
    {
        if (std::fabs(v) <= MOST)
            return v;
        return std::isnan(v) ? 0.0 : std::copysign(MOST, v);
    }
    // The room after the bytes written, lent to the storage a piece at a
    // time, so that the writer gets the bytes as they come; what it put
    // there counted.
    void LendGathered()
    {
        gathered->Reserve(1);
        const std::size_t room =
            std::min<std::size_t>(gathered->Capacity() - gathered->Length(), kPiece);
        gathered->Claim(gathered->Length() + room);
        SetOutputWindow(gathered->Bytes() + gathered->Length(), room);
    }
    static constexpr std::size_t kPiece = std::size_t(2) << 20;
    void SettleGathered()
    {
        if (gathered == nullptr)
            return;
        gathered->SetLength(std::size_t(RetOutputWindow() - gathered->Bytes()));
        SetOutputWindow(nullptr, 0);
    }

    // More of the bytes sent, at least one, into the block (grown to hold
    // `need` bytes first); the stream cannot be read once nothing more
    // comes. The window is empty meanwhile: the block may move.
    // The block the bytes come into, made `wanted` bytes or more, with the
    // bytes received so far. In large pages where the system has them: in
    // small pages, the tens of megabytes of a big save would cost the copy
    // a fault and a clearing for each of thousands of pages, on the way the
    // save waits for. Otherwise from the C heap.
    void MakeReceivedRoom(std::size_t wanted)
    {
        const std::size_t large = W32_LargePageSize();
        std::size_t room = wanted;
        HGLOBAL memory = nullptr;
        unsigned char* block = nullptr;
        if (large != 0 && wanted <= SIZE_MAX - large) {
            room = (wanted + large - 1) / large * large;
            memory = W32_GlobalAllocLargePages(room);
            block = memory != nullptr ? static_cast<unsigned char*>(GlobalLock(memory)) : nullptr;
            if (block == nullptr && memory != nullptr) {
                GlobalFree(memory);
                memory = nullptr;
            }
        }
        if (block == nullptr) {
            room = wanted;
            block = static_cast<unsigned char*>(std::malloc(room));
            if (block == nullptr)
                throw std::bad_alloc();
        }
        StopReadying();
        if (received_have != 0)
            std::memcpy(block, received, received_have);
        FreeReceived();
        received = block;
        received_memory = memory;
        received_room = room;
        StartReadying();
    }
    // The block's pages beyond those received are made present on a thread
    // of their own, from the near ones on, ahead of the bytes: the first
    // touch of each large page clears it, which on the receiving thread
    // held the reading of a big save up by a tenth of a second in a copy
    // of a program just started. Making a page present changes none of its
    // bytes, so the two threads need not take turns.
    struct Readying {
        unsigned char* block = nullptr;
        std::size_t from = 0;
        std::size_t to = 0;
        std::atomic<bool> stop{false};
    };
    static void ReadyReceived(void* arg)
    {
        Readying& r = *static_cast<Readying*>(arg);
        for (std::size_t at = r.from; at < r.to && !r.stop.load(); at += kReadyStep)
            W32_PrepareMemory(r.block + at, std::min(kReadyStep, r.to - at));
    }
    void StartReadying()
    {
        if (received_room - received_have < kReadyFrom)
            return;
        readying.block = received;
        readying.from = received_have;
        readying.to = received_room;
        readying.stop.store(false);
        readying_thread.Start(&ReadyReceived, &readying);
    }
    void StopReadying()
    {
        readying.stop.store(true);
        readying_thread.Wait();
    }
    static constexpr std::size_t kReadyStep = std::size_t(2) << 20;
    static constexpr std::size_t kReadyFrom = std::size_t(4) << 20;
    void FreeReceived()
    {
        StopReadying();
        if (received_memory != nullptr) {
            GlobalUnlock(received_memory);
            GlobalFree(received_memory);
        } else {
            std::free(received);
        }
        received = nullptr;
        received_memory = nullptr;
    }
    void Receive(std::size_t need)
    {
        if (received_room - received_have < std::size_t(1) << 16 || received_room < need)
            MakeReceivedRoom(std::max(received_room * 2, need));
        const DWORD n = W32_CopyReceive(
            received + received_have,
            DWORD(std::min<std::size_t>(received_room - received_have, std::size_t(1) << 30)));
        if (n == 0)
            throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
        received_have += n;
    }

    bool in_place = false;
    CMemoryStream* gathered = nullptr;
    bool receiving = false;
    unsigned char* received = nullptr;
    HGLOBAL received_memory = nullptr; // the block in large pages, if it is
    Readying readying;
    Zuvi_ThreadJob readying_thread;
    std::size_t received_room = 0;
    std::size_t received_have = 0;
    std::size_t received_at = 0;
};
ZU_CLASS_END(CFileArchive)

// The stream of a reading in a copy of the program: its bytes are those the
// program sends it (read through the archive, SetInputReceived); `expected`
// is about how many.
ZU_HANDLE(CReceivedStream, ZuStream)
class CReceivedStream : public ZuStream {
    ZU_CLASS(CReceivedStream, ZuStream)
public:
    CReceivedStream() {}
    std::size_t expected = 0;
};
ZU_CLASS_END(CReceivedStream)
ZU_IMPLEMENT_CLASS(CReceivedStream, "app/docfile", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_CLASS(CFileArchive, "app/docfile", ZU_CLASS_PLAIN)

namespace {

// A block this big or bigger left to write has its far pages touched on a
// thread of their own.
constexpr std::size_t kPrepareFrom = std::size_t(2) << 20;

// Why this thread's last save failed: its file did not read back; why its
// last save or reading failed: the platform's error of the call that
// failed.
thread_local bool not_read_back = false;
thread_local unsigned file_error = 0;
// What the last reading was refused for, by what it read.
thread_local const char* refusal = nullptr;
// The size of the last archive this thread read whole or wrote: a save
// gathers its archive in a block of about that size from the start.
thread_local std::size_t last_archive_bytes = 0;
// The objects of that archive: a save makes room for about as many in the
// table it writes through from the start.
thread_local std::size_t last_archive_objects = 0;
// What the last whole reading of an archive of kLearnFrom bytes or more on
// this thread left its zone holding more, for each byte of its archive: a
// save's reading back, or the next opening, makes about as much for each
// byte it reads. A smaller archive teaches nothing: what every document
// holds whatever its drawing (definitions, sample lists) is most of what
// it makes, many times its bytes. Until a reading taught it, a little less
// than a drawing of shapes makes (about 1.7 bytes for each): the first
// opening in a program just started has most of its memory made ready
// too (each fresh page's first touch was a third of its reading), and a
// document that makes less still peaks within half as much again as it
// holds.
thread_local double last_read_ratio = 1.5;
constexpr std::size_t kLearnFrom = std::size_t(1) << 20;

// A task that lacks less memory than this has none readied: a thread
// would cost more than the faults it spares.
constexpr std::size_t kReadyFrom = std::size_t(2) << 20;

// What the memory made ready for this thread's last task added.
thread_local std::size_t last_made_ready = 0;

} // namespace

ZoneReadying::ZoneReadying()
{
    last_made_ready = 0;
}

ZoneReadying::~ZoneReadying()
{
    Stop();
}

void ZoneReadying::Start(ZuMemZone* zone, std::size_t bytes)
{
    last_made_ready = 0;
    job.zone = zone;
    if (zone != nullptr && bytes >= kReadyFrom)
        job.bytes = zone->LackingBytes(bytes);
    if (job.bytes >= kReadyFrom)
        thread.Start(&Run, &job);
}

void ZoneReadying::Wait()
{
    if (!thread.Pending())
        return;
    thread.Wait();
    last_made_ready = job.added;
}

void ZoneReadying::Stop()
{
    if (job.zone == nullptr)
        return;
    job.stop.store(true);
    Wait();
    job.zone->GiveBackReadyBuffers();
    job.zone = nullptr;
}

void ZoneReadying::Run(void* arg)
{
    Job& job = *static_cast<Job*>(arg);
    job.added = job.zone->PrepareBuffers(job.bytes, &job.stop);
}

std::size_t MemoryMadeReady()
{
    return last_made_ready;
}

namespace {

// The memory a reading of `archive_bytes` will take: as much as the last
// whole reading made for each byte of its archive, and an eighth more.
std::size_t ReadingTakes(std::size_t archive_bytes)
{
    return std::size_t(last_read_ratio * double(archive_bytes) * 1.125);
}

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
// restored objects finish awaking; false when the reading fails. The
// archive is a new one, or `used` in a new run. `accepted`, when given, is
// called once the stream's header is an archive's, before the reading.
bool ReadArchive(const ZuStreamRef& in, std::size_t archive_bytes,
                 const std::function<void(const ZuStorageRef&)>& body,
                 const CFileArchiveRef& used = CFileArchiveRef(),
                 const std::function<void()>& accepted = {})
{
    const CFileArchiveRef archive = used.IsValid() ? used : ZuNew<CFileArchive>();
    if (used.IsValid())
        archive->NewRun();
    const LetArchiveGo letting(archive);
    bool read = false;
    refusal = nullptr;
    ZuMemZone* const zone = archive->RetMemZone();
    const std::uint64_t before = zone != nullptr ? zone->RetBytesInUse() : 0;
    try {
        if (in->IsKindOf(CMemoryStreamRef::RetRuntime()))
            archive->SetInputInPlace(CMemoryStreamRef(in));
        else if (in->IsKindOf(CReceivedStreamRef::RetRuntime()))
            archive->SetInputReceived(in, CReceivedStreamRef(in)->expected);
        else
            archive->SetInput(in);
        if (accepted)
            accepted();
        body(archive);
        const std::size_t objects = archive->RetObjectCount();
        archive->FinallyAwake();
        read = true;
        last_archive_objects = objects;
        const std::uint64_t after = zone != nullptr ? zone->RetBytesInUse() : 0;
        if (archive_bytes >= kLearnFrom)
            last_read_ratio = after > before ? double(after - before) / double(archive_bytes) : 0;
    } catch (const ZuExcStream& e) {
        // A read the system failed, or bytes that are no archive.
        file_error = e.RetSystemError();
    } catch (const std::bad_alloc&) {}
    archive->Reset();
    // What a refused reading made is deleted by its caller: the buffers
    // it leaves free go back once the user rests.
    if (!read)
        ZuMemZone::RequestTrim();
    return read;
}

// Reads what `read_back` restores from the gathered archive, as an opening
// of its file does, then drops it; false when the reading fails. The
// archive that wrote it reads it, in a new run.
bool ReadBack(const CMemoryStreamRef& gathered,
              const std::function<void(const ZuStorageRef&, std::vector<ZuObjectRef>&)>& read_back,
              const CFileArchiveRef& archive)
{
    std::vector<ZuObjectRef> made;
    const bool read = ReadArchive(
        gathered, gathered->Length(), [&](const ZuStorageRef& s) { read_back(s, made); }, archive);
    // What a whole reading made is let go of once the user rests, as much
    // as the save took to make it; what a refused one made, now.
    for (const ZuObjectRef& object : made) {
        if (read)
            Zuvi_ReleaseAtRest(object);
        else if (object.IsValid())
            object->Delete();
    }
    return read;
}

// A save whose archive is expected this big or bigger is read back by a
// copy of the program (ReadAside).
std::size_t read_aside_from = std::size_t(4) << 20;
// Whether this thread's last save was read back by such a copy alone.
thread_local bool read_aside = false;

// What a copy of the program reading a save back is given: how it reads,
// and about how many bytes come.
struct AsideJob {
    const std::function<void(const ZuStorageRef&, std::vector<ZuObjectRef>&)>* read_back;
    std::size_t expected;
};

// In the copy: reads the archive back as it is sent, as an opening of its
// file does (the objects' own checks included), and answers 1 when it read
// whole, 0 otherwise. What it made goes with the copy.
void ReadAsideRun(void* arg)
{
    const AsideJob& job = *static_cast<const AsideJob*>(arg);
    unsigned char answer = 0;
    try {
        const CReceivedStreamRef in = ZuNew<CReceivedStream>();
        in->expected = job.expected;
        // The memory the reading takes is made ready on a thread of the
        // copy's own beside it, as for a reading back here.
        ZoneReadying readying;
        readying.Start(in->RetMemZone(), ReadingTakes(job.expected));
        std::vector<ZuObjectRef> made;
        if (ReadArchive(in, 0, [&](const ZuStorageRef& s) { (*job.read_back)(s, made); }))
            answer = 1;
    } catch (...) {}
    W32_CopyAnswer(&answer, 1);
}

// A save's reading back done beside its store: a copy of the program, made
// as the store begins, reads the bytes as the thread writing the file
// sends them, while this one goes on gathering. The store and the reading
// back, each about half a big save, then take the time of the longer. The
// copy has the program's memory as it stood, so it reads with the same
// classes and checks, and nothing it makes or breaks reaches the program.
class ReadAside {
public:
    ReadAside() = default;
    ~ReadAside() { W32_EndCopy(copy); }
    ReadAside(const ReadAside&) = delete;
    ReadAside& operator=(const ReadAside&) = delete;

    void Start(AsideJob& job)
    {
        // Made while this thread holds the library's lock: no other thread
        // is then in the middle of the objects, zones or handles the copy
        // goes on using, and in the copy this thread holds it still.
        const ZuGlobalLockAcquisition hold(ZU_GLOBAL_LOCK_HANDLE);
        copy = W32_StartCopy(&ReadAsideRun, &job);
    }
    bool Started() const { return copy != nullptr; }
    // Whether the copy read the archive whole. Its answer is waited for
    // twice as long again as the store took (the copy was made as it
    // began), and a second; past that the copy ends and the program reads
    // the archive back itself.
    bool Accepted()
    {
        if (copy == nullptr)
            return false;
        unsigned char answer = 0;
        const DWORD wait =
            DWORD(std::min<unsigned long long>(1000 + 2ull * W32_CopyAge(copy), 60000));
        if (!W32_CopyWaitAnswer(copy, &answer, 1, wait)) {
            Kill();
            return false;
        }
        return answer == 1;
    }
    void Kill() { W32_CopyKill(copy); }

    W32_Copy* copy = nullptr;
};

} // namespace

std::size_t SetReadBackAsideFrom(std::size_t bytes)
{
    const std::size_t before = read_aside_from;
    read_aside_from = bytes;
    return before;
}

bool ArchiveSaveReadAside()
{
    return read_aside;
}

bool WriteArchiveFile(
    const ZuStringRef& name, const std::function<void(const ZuStorageRef&)>& body,
    const std::function<void(const ZuStorageRef&, std::vector<ZuObjectRef>&)>& read_back,
    const std::function<void()>& meanwhile)
{
    not_read_back = false;
    file_error = 0;
    read_aside = false;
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
    // The store runs whole within this call, on objects its caller holds:
    // its table needs no handle on each (none linked into every object
    // written while a copy of the program shares their memory).
    archive->SetStoredObjectsHeldByCaller(true);
    try {
        if (read_back) {
            // The archive is gathered and read back whole, as an opening
            // reads its file, before the file gets its name: a file the
            // program could not open again is no save, whatever refuses it.
            // The bytes go to the temporary file, and to the disk, on a
            // thread of their own as they are gathered and while they are
            // read back: the name is given the file only when both went
            // well, and the temporary file goes otherwise.
            // What an earlier reading back made goes first: at most one
            // reading's objects wait for the user's rest, and what they
            // held serves this one.
            Zuvi_ReleaseNow();
            // A big archive is read back by a copy of the program made now,
            // as the bytes come, while this one gathers them (below).
            ReadAside aside;
            AsideJob aside_job{&read_back, last_archive_bytes + last_archive_bytes / 8};
            if (last_archive_bytes >= read_aside_from)
                aside.Start(aside_job);
            // The table the writing looks its objects up in is made whole
            // before the memory of the reading back is made ready beside
            // it: both take memory from the system, one at a time.
            archive->ExpectObjects(last_archive_objects);
            // The memory the reading back will take is made ready while
            // the archive is gathered, when it is read back here.
            ZoneReadying readying;
            if (!aside.Started())
                readying.Start(archive->RetMemZone(), ReadingTakes(last_archive_bytes));
            WriteJob job;
            job.out = out.RetRawObject() != nullptr ? static_cast<ZuFileWrite*>(out.RetRawObject())
                                                    : nullptr;
            job.aside = aside.copy;
            const CMemoryStreamRef gathered = ZuNew<CMemoryStream>();
            Zuvi_ThreadJob writing;
            const bool threaded = writing.Start(&WriteGathered, &job);
            // The thread lets go of the bytes before they go, on every way
            // out; a copy that would keep it waiting ends first.
            struct Joined {
                WriteJob& job;
                Zuvi_ThreadJob& writing;
                ReadAside& aside;
                ~Joined()
                {
                    job.Stop();
                    aside.Kill();
                    writing.Wait();
                }
            } joined{job, writing, aside};
            if (threaded)
                gathered->SetWriter(&job);
            gathered->ReserveTotal(last_archive_bytes + last_archive_bytes / 8);
            // A big block's far pages are touched on a thread of their own
            // while the near ones are written.
            PrepareJob preparation;
            Zuvi_ThreadJob preparing;
            struct Prepared {
                const CMemoryStreamRef& gathered;
                ~Prepared() { gathered->StopPreparing(); }
            } prepared{gathered};
            if (gathered->Capacity() - gathered->Length() >= kPrepareFrom) {
                preparation.Set(gathered->Bytes(), gathered->Length(), gathered->Capacity());
                if (preparing.Start(&PrepareGathered, &preparation))
                    gathered->SetPreparer(&preparation, &preparing);
            }
            archive->SetOutputInPlace(gathered);
            body(archive);
            last_archive_objects = archive->RetObjectCount();
            archive->Reset();
            gathered->StopPreparing();
            last_archive_bytes = gathered->Length();
            job.HandOver(gathered->Bytes(), gathered->Length());
            job.Finish();
            if (!threaded)
                WriteGathered(&job);
            if (meanwhile)
                meanwhile();
            // The copy's word is taken when it read the whole archive;
            // otherwise (it refused, went, or takes far longer than the
            // store took) the archive is read back here, which alone tells
            // why it is refused. The reading back finds the memory made
            // ready.
            bool read = aside.Accepted();
            read_aside = read;
            if (!read) {
                readying.Wait();
                read = ReadBack(gathered, read_back, archive);
            }
            readying.Stop();
            if (!read)
                job.Stop();
            writing.Wait();
            if (!read) {
                out->Abandon();
                not_read_back = true;
                file_error = 0;
                return false;
            }
            if (!job.done)
                throw ZuExcStream(ZuExcStream::ZU_STREAM_WRITE_FAILED, job.error);
        } else {
            archive->SetOutput(out);
            archive->ExpectObjects(last_archive_objects);
            body(archive);
            last_archive_objects = archive->RetObjectCount();
            archive->Reset();
            if (meanwhile)
                meanwhile();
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

std::size_t ArchiveMemoryMadeReady()
{
    return last_made_ready;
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
    const std::size_t bytes = size > 0 ? std::size_t(size) : 0;
    // Once the file shows an archive's header, the memory its objects will
    // take is made ready beside the reading, ahead of it; a file that is
    // none is refused before anything is made for it.
    ZoneReadying readying;
    const bool read = ReadArchive(in, bytes, body, CFileArchiveRef(), [&] {
        if (opened)
            opened(size);
        readying.Start(in->RetMemZone(), ReadingTakes(bytes));
    });
    readying.Stop();
    if (read && bytes > 0)
        last_archive_bytes = bytes;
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
    case ERROR_FILE_TOO_LARGE:
        return "le fichier d\xe9passe la taille permise par le syst\xe8me";
    case ERROR_WRITE_PROTECT:
        return "le disque est en lecture seule";
    case ERROR_IO_DEVICE:
        return "le disque a signal\xe9 une erreur d'entr\xe9"
               "e-sortie";
    default:
        return nullptr;
    }
}
