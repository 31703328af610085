/*
 * Gathers written bytes in a block and passes them on in large pieces, either to the named file or
 * to a temporary one that Close puts in its place. Trunc, Sync and Skip settle the loan, flush the
 * block and only then act, so that the file sees the bytes in the order of the calls. A failure
 * stays recorded until the next Open, and an atomic save with one recorded is not committed.
 */
#include "si/filewrite.h"

#include "si/rtclass.h"

#include <algorithm>
#include <cstring>

#include "sd/common/sd_file.h"
#include "si/except.h"

ZU_IMPLEMENT_CLASS(ZuFileWrite, "si/filewrite", ZU_CLASS_PLAIN)

ZuFileWrite::ZuFileWrite() : file(nullptr), is_append_mode(false) {}

ZuFileWrite::~ZuFileWrite()
{
    // Close reports a failure by throwing, which a destructor must not do.
    Abandon();
}

bool ZuFileWrite::IsOpen() const
{
    return file != nullptr;
}

void ZuFileWrite::Open()
{
    // A stream still open is let go first: an unfinished replacement is dropped, a plain file gets
    // its gathered bytes.
    Abandon();
    used = 0;
    index = 0;
    has_failed = false;
    failure = 0;
    // Cleared before the system call, so that an error left by an earlier one is not reported as
    // this one's.
    Zuvi_File::SetSystemError(0);
    if (is_atomic_mode) {
        if (is_append_mode || name.IsInvalid())
            throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_OPEN);
        file = Zuvi_File::OpenReplacement(name, target, temporary);
        if (file == nullptr)
            throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_OPEN, Zuvi_File::RetSystemError());
        return;
    }
    Zuvi_FileOpenModes modes{ZU_FOPEN_WRITE, ZU_FOPEN_CREATE};
    modes.SetBit(is_append_mode ? ZU_FOPEN_APPEND : ZU_FOPEN_TRUNCATE);
    if (name.IsValid())
        file = Zuvi_File::Open(name, modes);
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_OPEN, Zuvi_File::RetSystemError());
    if (is_append_mode)
        index = file->RetPos();
}

void ZuFileWrite::Open(const ZuStringRef& new_name, bool append)
{
    SetAppendMode(append);
    SetName(new_name);
    Open();
}

void ZuFileWrite::Close()
{
    SettleLoan();
    index = 0;
    // The temporary name, not is_atomic_mode, tells how the file was opened: the mode may have
    // been changed since.
    if (temporary.IsInvalid()) {
        if (file == nullptr)
            return;
        // The file is closed whatever the flush gave, and the exception comes afterwards. An
        // earlier failure does not count here, as the call that met it has already thrown.
        const bool flushed = Flush();
        Zuvi_File::SetSystemError(0);
        const bool closed = Zuvi_File::Close(file);
        if (!flushed)
            throw ZuExcStream(ZuExcStream::ZU_STREAM_WRITE_FAILED, failure);
        if (!closed)
            throw ZuExcStream(ZuExcStream::ZU_STREAM_WRITE_FAILED, Zuvi_File::RetSystemError());
        return;
    }
    // The result is not needed: a failure sets has_failed, which also remembers earlier writes,
    // even if the caller swallowed their exceptions.
    Flush();
    const bool failed = has_failed || file == nullptr;
    const ZuStringRef temp = temporary;
    // Cleared before either ending, so that an Abandon after a throwing Close finds no replacement
    // left to remove.
    temporary = ZuStringRef();
    if (failed) {
        Zuvi_File::AbandonReplacement(file, temp);
        throw ZuExcStream(ZuExcStream::ZU_STREAM_WRITE_FAILED, failure);
    }
    Zuvi_File::SetSystemError(0);
    if (Zuvi_File::CommitReplacement(file, temp, target))
        return;
    throw ZuExcStream(ZuExcStream::ZU_STREAM_WRITE_FAILED, Zuvi_File::RetSystemError());
}

void ZuFileWrite::Abandon()
{
    SettleLoan();
    index = 0;
    if (temporary.IsInvalid()) {
        // A plain file keeps what was written to it.
        if (file != nullptr)
            Flush();
        Zuvi_File::Close(file);
        return;
    }
    used = 0;
    const ZuStringRef temp = temporary;
    temporary = ZuStringRef();
    Zuvi_File::AbandonReplacement(file, temp);
}

bool ZuFileWrite::SetAtomicMode(bool mode)
{
    is_atomic_mode = mode;
    return true;
}

bool ZuFileWrite::RetAtomicMode() const
{
    return is_atomic_mode;
}

void ZuFileWrite::Fail()
{
    // After a failed Flush this changes nothing, since Flush has recorded the failure; after a
    // direct file call it reads that call's error.
    Failed();
    throw ZuExcStream(ZuExcStream::ZU_STREAM_WRITE_FAILED, failure);
}

void ZuFileWrite::Failed()
{
    // The first failure is the one told.
    if (!has_failed)
        failure = Zuvi_File::RetSystemError();
    has_failed = true;
}

bool ZuFileWrite::Flush()
{
    if (used == 0)
        return true;
    const unsigned size = used;
    // Emptied before the write, so that a block that failed is not sent again by a later call or
    // by Close.
    used = 0;
    Zuvi_File::SetSystemError(0);
    if (file->Write(buffer.data(), size) == size)
        return true;
    Failed();
    return false;
}

void ZuFileWrite::Trunc()
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_WRITE);
    SettleLoan();
    // The cut falls at the file's own position, which lags behind index until the gathered bytes
    // are written.
    if (!Flush())
        Fail();
    Zuvi_File::SetSystemError(0);
    if (!file->Truncate() && !temporary.IsInvalid())
        Fail();
}

bool ZuFileWrite::SetAppendMode(bool mode)
{
    is_append_mode = mode;
    return true;
}

bool ZuFileWrite::RetAppendMode() const
{
    return is_append_mode;
}

unsigned ZuFileWrite::Write(const void* data, unsigned size)
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_WRITE);
    SettleLoan();
    // With 60000 bytes gathered the room is 5536: a write of 10000 flushes the 60000 and is then
    // gathered itself, while one of 70000 goes straight to the file after the flush. used never
    // exceeds BUFFER_SIZE, so the subtraction cannot wrap.
    if (size > BUFFER_SIZE - used) {
        if (!Flush())
            Fail();
        if (size >= BUFFER_SIZE) {
            Zuvi_File::SetSystemError(0);
            if (file->Write(data, size) != size)
                Fail();
            index += size;
            return size;
        }
    }
    if (size == 0)
        return 0;
    // The block is allocated at its first use: a stream that only makes writes larger than it
    // never needs one.
    if (buffer.empty())
        buffer.resize(BUFFER_SIZE);
    std::memcpy(buffer.data() + used, data, size);
    used += size;
    index += size;
    return size;
}

bool ZuFileWrite::Sync()
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_WRITE);
    SettleLoan();
    if (!Flush())
        Fail();
    Zuvi_File::SetSystemError(0);
    if (!file->Synchronise())
        Fail();
    return true;
}

std::int64_t ZuFileWrite::Skip(std::int64_t count)
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_SKIP);
    SettleLoan();
    if (!Flush())
        Fail();
    Zuvi_File::SetSystemError(0);
    if (!file->Skip(count))
        Fail();
    index += count;
    return count;
}

unsigned char* ZuFileWrite::LendWriteRoom(ZuStreamLoan* holder, unsigned& size)
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_WRITE);
    // The previous holder settles first, since what it wrote moves used and with it the start of
    // the free room.
    SettleLoan();
    if (used == BUFFER_SIZE && !Flush())
        Fail();
    if (buffer.empty())
        buffer.resize(BUFFER_SIZE);
    // Never 0: a full block has just been flushed.
    size = BUFFER_SIZE - used;
    loan = holder;
    return buffer.data() + used;
}

void ZuFileWrite::TakeWriteRoom(unsigned count)
{
    // With 65000 bytes gathered, a count of 600 is cut to the 536 that fit.
    count = std::min(count, unsigned(BUFFER_SIZE) - used);
    used += count;
    index += count;
}
