/*
 * Keeps stored bytes in one vector and serves restores from another, and defines nodes that write
 * themselves to a storage. In place, the base class works through a window over the vector, so the
 * positions kept here lag until Sync reads them back. StoreData and RestoreData therefore sync
 * first, move their bytes, then open the window again behind them. A run begins with StartStoring
 * or StartRestoring, which reset its position and call count.
 */
#include "tests/support/storagetest.h"

#include "si/classfactory.h"
#include "si/except.h"
#include "si/memzone.h"
#include "si/string.h"

#include <algorithm>
#include <cstring>

ZU_IMPLEMENT_CLASS(ZuTestStorage, "tests/support/storagetest", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_CLASS(ZuTestNode, "tests/support/storagetest", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_CLASS(ZuTestNod2, "tests/support/storagetest", ZU_CLASS_PLAIN)

ZuTestStorage::ZuTestStorage() : pos(0) {}

ZuTestStorageRef ZuTestStorage::Make()
{
    return ZuNew<ZuTestStorage>(Zuvi_app_zone, __LINE__, "tests/support/storagetest");
}

// Copies the bytes out before deleting the storage, since Bytes answers a reference to the
// storage's own buffer.
std::string ZuTestStorage::RealBytes(double value)
{
    ZuTestStorageRef s = Make();
    s->StartStoring();
    s->StoreReal(value);
    const std::vector<unsigned char>& bytes = s->Bytes();
    std::string out(bytes.begin(), bytes.end());
    s->Delete();
    return out;
}

void ZuTestStorage::StartStoring(StorageMode m)
{
    SetStorageMode(m);
    // No window yet: the first StoreData makes room and opens one.
    SetOutputWindow(nullptr, 0);
    out.clear();
    used = 0;
    raw_calls = 0;
}

void ZuTestStorage::StartRestoring(const std::vector<unsigned char>& bytes, StorageMode m)
{
    SetStorageMode(m);
    SetInputWindow(nullptr, 0);
    in = bytes;
    pos = 0;
    raw_calls = 0;
    DropPushedBack();
    if (in_place)
        SetInputWindow(in.data(), in.size());
}

void ZuTestStorage::Sync()
{
    // Without a window, StoreData and RestoreData have kept the positions exact themselves.
    if (RetOutputWindow())
        used = std::size_t(RetOutputWindow() - out.data());
    if (RetInputWindow())
        pos = std::size_t(RetInputWindow() - in.data());
}

const std::vector<unsigned char>& ZuTestStorage::Bytes()
{
    // The room after the bytes goes; the next write makes new room.
    Sync();
    SetOutputWindow(nullptr, 0);
    out.resize(used);
    return out;
}

std::size_t ZuTestStorage::Remaining() const
{
    // A const method cannot sync, so an open window gives the count; pos may be behind it.
    if (RetInputWindow())
        return RetInputWindowSize();
    return in.size() - pos;
}

void ZuTestStorage::StoreData(const void* data, unsigned int size)
{
    raw_calls++;
    Sync();
    // In place, 4 bytes into an empty buffer give max(0, 68) = 68, which leaves a window of 64.
    // Otherwise the buffer grows to the exact size. The resize may move the buffer, so the window
    // must be set anew below.
    if (out.size() - used < size)
        out.resize(in_place ? std::max(2 * out.size(), used + size + 64) : used + size);
    if (size)
        std::memcpy(out.data() + used, data, size);
    used += size;
    if (in_place)
        SetOutputWindow(out.data() + used, out.size() - used);
}

void ZuTestStorage::RestoreData(void* data, unsigned int size)
{
    raw_calls++;
    Sync();
    // Checked before copying, so a failed read leaves the caller's data untouched.
    if (size > in.size() - pos)
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
    std::memcpy(data, in.data() + pos, size);
    pos += size;
    if (in_place)
        SetInputWindow(in.data() + pos, in.size() - pos);
}

static ZuStorageSync node_record("<ZuTestNode value a b name>");

unsigned ZuTestNode::made = 0;
unsigned ZuTestNode::deleted = 0;

ZuTestNode::ZuTestNode() : value(0)
{
    made++;
}

ZuTestNodeRef ZuTestNode::Make(int value)
{
    ZuTestNodeRef n = ZuNew<ZuTestNode>(Zuvi_app_zone, __LINE__, "tests/support/storagetest");
    n->value = value;
    return n;
}

// Dropping the links here is what opens cycles between nodes.
void ZuTestNode::Delete()
{
    deleted++;
    a = nullptr;
    b = nullptr;
    ZuObject::Delete();
}

void ZuTestNode::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    s << node_record << ZuStorageSync::begin << value << a << b << name << ZuStorageSync::end;
}

void ZuTestNode::RestoreInstance(const ZuStorageRef& s)
{
    ZuObject::RestoreInstance(s);
    s >> ZuStorageSync::type >> ZuStorageSync::begin >> value >> a >> b >> name >>
        ZuStorageSync::end;
}

// Calls ZuObject's version, not the node's, which would write the end before the extra fields.
void ZuTestNod2::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    s << node_record << ZuStorageSync::begin << value << a << b << name;
    // The extra fields include a nested begin and end with marks in and after it, so a reader of
    // the four node fields has to pass a whole inner group to reach the outer end.
    s << 77 << ZuAtomRef("extra") << -1.5 << ZuStorageSync::begin << ZuStringRef("inner")
      << ZuStorageSync::mark << ZuStorageSync::end << ZuStorageSync::mark << 5u;
    s << ZuStorageSync::end;
}
