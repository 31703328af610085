/*
 * Reads a file through a block buffer, while index counts the bytes the caller has taken rather
 * than those the file has delivered. Read, Skip and LendReadAhead settle an outstanding loan
 * before they use the cursor, because its holder may have used bytes it has not counted yet.
 */
#include "si/fileread.h"

#include "si/rtclass.h"

#include <algorithm>
#include <cstring>

#include "sd/common/sd_file.h"
#include "si/except.h"

ZU_IMPLEMENT_CLASS(ZuFileRead, "si/fileread", ZU_CLASS_PLAIN)

ZuFileRead::ZuFileRead() : file(nullptr) {}

ZuFileRead::~ZuFileRead()
{
    SettleLoan();
    Zuvi_File::Close(file);
}

bool ZuFileRead::IsOpen() const
{
    return file != nullptr;
}

void ZuFileRead::Open()
{
    SettleLoan();
    Zuvi_File::Close(file);
    // Bytes of the previous file must not be served as the start of the new one.
    DropReadAhead();
    index = 0;
    // Cleared so that the error thrown below belongs to this call and not to an earlier one.
    Zuvi_File::SetSystemError(0);
    if (name.IsValid())
        file = Zuvi_File::Open(name, Zuvi_FileOpenModes{ZU_FOPEN_READ});
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_OPEN, Zuvi_File::RetSystemError());
}

void ZuFileRead::Open(const ZuStringRef& new_name)
{
    SetName(new_name);
    Open();
}

void ZuFileRead::Close()
{
    SettleLoan();
    Zuvi_File::Close(file);
    DropReadAhead();
    index = 0;
}

std::int64_t ZuFileRead::RetSize() const
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
    return std::int64_t(file->RetSize());
}

bool ZuFileRead::Fill()
{
    // Allocated at the first block read, so a stream that is only opened does not take the 64 KB.
    if (buffer.empty())
        buffer.resize(BUFFER_SIZE);
    head = 0;
    tail = ReadSome(buffer.data(), BUFFER_SIZE);
    return tail != 0;
}

unsigned ZuFileRead::ReadSome(void* data, unsigned size)
{
    Zuvi_File::SetSystemError(0);
    const unsigned done = file->Read(data, size);
    // Short of the end of the file: the read failed.
    if (done < size && Zuvi_File::RetSystemError() != 0)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ, Zuvi_File::RetSystemError());
    return done;
}

unsigned ZuFileRead::Read(void* data, unsigned size)
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
    SettleLoan();
    unsigned char* out = static_cast<unsigned char*>(data);
    unsigned done = 0;
    while (done < size) {
        // What was read ahead is used up first. With 100 bytes ahead, a read of 70000 copies those
        // 100, and the remaining 69900 are over a block and go directly to the caller.
        if (head == tail) {
            // A large read goes straight to the caller; a small one reads
            // the next block ahead.
            if (size - done >= BUFFER_SIZE) {
                done += ReadSome(out + done, size - done);
                break;
            }
            if (!Fill())
                break;
        }
        const unsigned n = std::min(tail - head, size - done);
        std::memcpy(out + done, buffer.data() + head, n);
        head += n;
        done += n;
    }
    index += done;
    return done;
}

std::int64_t ZuFileRead::Skip(std::int64_t count)
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_SKIP);
    SettleLoan();
    // Within the block read ahead (either way) only the cursor moves.
    if (count >= -std::int64_t(head) && count <= std::int64_t(tail - head)) {
        head = unsigned(std::int64_t(head) + count);
    } else {
        // The file stands `tail - head` bytes further than the stream.
        if (!file->Skip(count - std::int64_t(tail - head)))
            throw ZuExcStream(ZuExcStream::ZU_STREAM_SEEK_FAILED);
        DropReadAhead();
    }
    // The index moves by the whole count, not by the file's share: with 900 bytes ahead,
    // Skip(2000) moves the file by 1100.
    index += count;
    return count;
}

const unsigned char* ZuFileRead::LendReadAhead(ZuStreamLoan* holder, unsigned& size)
{
    if (file == nullptr)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
    SettleLoan();
    if (head == tail)
        Fill();
    size = tail - head;
    // Recorded after Fill, so a read that throws has lent nothing to this holder.
    loan = holder;
    return buffer.data() + head;
}

void ZuFileRead::TakeReadAhead(unsigned count)
{
    // Capped so that head cannot pass tail.
    count = std::min(count, tail - head);
    head += count;
    index += count;
}
