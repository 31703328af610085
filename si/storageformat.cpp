#include "si/storageformat.h"

#include "si/error.h"
#include "si/except.h"
#include "si/ieeemath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Every diagnostic of the persistence engine names this source.
static const char* const kSource = "si/storage";

Zuvi_StorageFormat::Zuvi_StorageFormat() : push_size(0), id_base(0)
{
    std::memset(push_buffer, 0, sizeof push_buffer);
}

Zuvi_StorageFormat::~Zuvi_StorageFormat() = default;

void Zuvi_StorageFormat::BadData(const char* message, int line)
{
    // The stream is outside data: say what was wrong in the debug output
    // and let the caller give up reading, as for a stream that ends early.
    Zuvi_DebugString(message, line, kSource);
    throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
}

void Zuvi_StorageFormat::Refuse(const char* message, int line)
{
    Zuvi_DebugString(message, line, kSource);
    throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_WRITE);
}

void Zuvi_StorageFormat::Fatal(const char* message, int line)
{
    Zuvi_ErrorAbort(message, line, kSource);
}

// ---------------------------------------------------------------- writing

void Zuvi_StorageFormat::StoreBigEndian(std::uint64_t value, unsigned bytes)
{
    unsigned char out[8];
    for (unsigned i = 0; i < bytes; i++)
        out[i] = (unsigned char)(value >> (8 * (bytes - 1 - i)));
    WriteBytes(out, bytes);
}

void Zuvi_StorageFormat::StoreBool(bool value)
{
    StoreTag(value ? TYP_TRUE : TYP_FALSE);
}

namespace {

// The items' bytes, put at `out`; their count. Only the low 32 bits of a
// number travel.
unsigned EncodeInt(std::int32_t v, unsigned char* out)
{
    if (v == 0) {
        out[0] = Zuvi_StorageFormat::TYP_INT_ZERO;
        return 1;
    }
    if (v >= 1 && v <= 255) {
        out[0] = Zuvi_StorageFormat::TYP_INT8_POS;
        out[1] = (unsigned char)v;
        return 2;
    }
    if (v >= -128 && v <= -1) {
        out[0] = Zuvi_StorageFormat::TYP_INT8_NEG;
        out[1] = (unsigned char)(v & 0xFF);
        return 2;
    }
    if (v >= 256 && v <= 65535) {
        out[0] = Zuvi_StorageFormat::TYP_INT16_POS;
        out[1] = (unsigned char)(v >> 8);
        out[2] = (unsigned char)v;
        return 3;
    }
    std::uint32_t const u = std::uint32_t(v);
    if (v >= -32768 && v <= -129) {
        out[0] = Zuvi_StorageFormat::TYP_INT16_NEG;
        out[1] = (unsigned char)(u >> 8);
        out[2] = (unsigned char)u;
        return 3;
    }
    out[0] = Zuvi_StorageFormat::TYP_INT32;
    out[1] = (unsigned char)(u >> 24);
    out[2] = (unsigned char)(u >> 16);
    out[3] = (unsigned char)(u >> 8);
    out[4] = (unsigned char)u;
    return 5;
}

unsigned EncodeCard(std::uint32_t v, unsigned char* out)
{
    if (v == 0) {
        out[0] = Zuvi_StorageFormat::TYP_CARD_ZERO;
        return 1;
    }
    if (v < 256) {
        out[0] = Zuvi_StorageFormat::TYP_INT8_POS;
        out[1] = (unsigned char)v;
        return 2;
    }
    if (v < 65536) {
        out[0] = Zuvi_StorageFormat::TYP_INT16_POS;
        out[1] = (unsigned char)(v >> 8);
        out[2] = (unsigned char)v;
        return 3;
    }
    out[0] = Zuvi_StorageFormat::TYP_CARD32;
    out[1] = (unsigned char)(v >> 24);
    out[2] = (unsigned char)(v >> 16);
    out[3] = (unsigned char)(v >> 8);
    out[4] = (unsigned char)v;
    return 5;
}

// A real that is not a whole number: its tag, the 0x00 byte and the three
// words of its exported form as cards (at most 17 bytes).
unsigned EncodeRealWords(double x, unsigned char* out)
{
    unsigned int w0;
    unsigned int w[2];
    Zuvi_ExportDouble(x, w0, w);
    out[0] = Zuvi_StorageFormat::TYP_REAL;
    out[1] = 0x00;
    unsigned n = 2;
    n += EncodeCard(w0, out + n);
    n += EncodeCard(w[0], out + n);
    n += EncodeCard(w[1], out + n);
    return n;
}

// A real item as StoreReal writes it (at most 17 bytes): a short form for
// 0, 1 and -1, a whole number within the int range as an int, any other
// as its three words.
inline unsigned EncodeReal(double x, unsigned char* out)
{
    if (x == 0.0) {
        out[0] = Zuvi_StorageFormat::TYP_REAL_ZERO;
        return 1;
    }
    if (x == 1.0) {
        out[0] = Zuvi_StorageFormat::TYP_REAL_ONE;
        return 1;
    }
    if (x == -1.0) {
        out[0] = Zuvi_StorageFormat::TYP_REAL_MINUS_ONE;
        return 1;
    }
    if (std::fabs(x) < 2147483647.0 && x == std::trunc(x)) {
        // A whole number within the int range (as a remainder of zero by
        // 1.0 would say, without the division).
        out[0] = Zuvi_StorageFormat::TYP_REAL_INT;
        return 1 + EncodeInt(std::int32_t(x), out + 1);
    }
    return EncodeRealWords(x, out);
}

// An int item as StoreInt writes it: its low 32 bits.
inline unsigned EncodeIntItem(std::int64_t value, unsigned char* out)
{
    return EncodeInt(std::int32_t(std::uint32_t(std::uint64_t(value))), out);
}

constexpr std::size_t kMostIntBytes = 5;
constexpr std::size_t kMostRealBytes = 17;

} // namespace

// Each item is made in the writer's room when the longest it can be fits
// there, else in a buffer of its own: the same bytes either way.
void Zuvi_StorageFormat::StoreInt(std::int64_t value)
{
    if (std::size_t(out_end - out_next) >= kMostIntBytes) {
        out_next += EncodeIntItem(value, out_next);
        return;
    }
    unsigned char out[kMostIntBytes];
    WriteBytes(out, EncodeIntItem(value, out));
}

void Zuvi_StorageFormat::StoreCard(std::uint64_t value)
{
    std::uint32_t const v = std::uint32_t(value);
    if (out_end - out_next >= 5) {
        out_next += EncodeCard(v, out_next);
        return;
    }
    unsigned char out[5];
    WriteBytes(out, EncodeCard(v, out));
}

void Zuvi_StorageFormat::StoreReal(double x)
{
    if (std::size_t(out_end - out_next) >= kMostRealBytes) {
        out_next += EncodeReal(x, out_next);
        return;
    }
    unsigned char out[kMostRealBytes];
    WriteBytes(out, EncodeReal(x, out));
}

// A block's items made straight in the writer's room when the longest
// the block can be (`most` bytes an item) fits there, else one by one by
// `one`: the same bytes either way.
template <typename T, typename Encode>
void Zuvi_StorageFormat::StorePlainBlock(const T* values, unsigned count, std::size_t most,
                                         Encode encode, void (Zuvi_StorageFormat::*one)(T))
{
    if (std::size_t(out_end - out_next) >= 2 + count * most) {
        unsigned char* p = out_next;
        *p++ = TYP_SYNC_BEGIN;
        for (unsigned i = 0; i < count; i++)
            p += encode(values[i], p);
        *p++ = TYP_SYNC_END;
        out_next = p;
        return;
    }
    StoreTag(TYP_SYNC_BEGIN);
    for (unsigned i = 0; i < count; i++)
        (this->*one)(values[i]);
    StoreTag(TYP_SYNC_END);
}

void Zuvi_StorageFormat::StorePlainRealBlock(const double* values, unsigned count)
{
    StorePlainBlock(values, count, kMostRealBytes, EncodeReal, &Zuvi_StorageFormat::StoreReal);
}

void Zuvi_StorageFormat::StorePlainIntBlock(const std::int64_t* values, unsigned count)
{
    StorePlainBlock(values, count, kMostIntBytes, EncodeIntItem, &Zuvi_StorageFormat::StoreInt);
}

void Zuvi_StorageFormat::StoreLongID(std::uint32_t id)
{
    StoreTag(TYP_LONG_ID);
    StoreBigEndian(id, 4);
    id_base = id & ~0xFFu;
}

void Zuvi_StorageFormat::StoreAtomEmpty()
{
    const unsigned char out[2] = {TYP_ATOM, 0x00};
    WriteBytes(out, 2);
}

void Zuvi_StorageFormat::StoreAtomText(const char* text, std::size_t length)
{
    // The length field has at most 16 bits; a longer text would come back
    // cut and shifted, so it is refused here rather than written wrong.
    if (length > MAX_ATOM_LENGTH)
        Refuse("Atom too long to be stored", __LINE__);
    if (length == 0) {
        StoreAtomEmpty();
        return;
    }
    StoreTag(TYP_ATOM);
    if (length < 0xF0) {
        const unsigned char b = (unsigned char)length;
        WriteBytes(&b, 1);
    } else {
        StoreTag(0xFF);
        StoreBigEndian(length, 2);
    }
    WriteBytes(text, std::uint32_t(length));
}

void Zuvi_StorageFormat::StoreAtomID(std::uint32_t id)
{
    StoreTag(TYP_ATOM_ID);
    StoreID(id);
}

void Zuvi_StorageFormat::StoreBinData(const void* data, std::uint32_t size)
{
    if (size < 256) {
        StoreTag(TYP_BIN8);
        StoreBigEndian(size, 1);
    } else if (size < 65536) {
        StoreTag(TYP_BIN16);
        StoreBigEndian(size, 2);
    } else {
        StoreTag(TYP_BIN32);
        StoreBigEndian(size, 4);
    }
    if (size)
        WriteBytes(data, size);
}

// ---------------------------------------------------------------- put-back

void Zuvi_StorageFormat::PushBackData(const void* data, std::uint32_t size)
{
    if (!(size <= sizeof push_buffer - push_size))
        Fatal("Failed assertion: this->push_size + size <= sizeof (this->push_buffer)", __LINE__);
    // Stored last byte first, so that popping gives them back in order.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::uint32_t i = size; i > 0; i--)
        push_buffer[push_size++] = bytes[i - 1];
}

void Zuvi_StorageFormat::PopAndRestoreSlow(void* data, std::uint32_t size)
{
    unsigned char* out = static_cast<unsigned char*>(data);
    while (size && push_size) {
        *out++ = push_buffer[--push_size];
        size--;
    }
    if (size <= RetInputWindowSize()) {
        if (size) {
            std::memcpy(out, in_next, size);
            in_next += size;
        }
        return;
    }
    ReadRaw(out, size);
}

unsigned char Zuvi_StorageFormat::PeekTagRaw()
{
    // Read from the raw input, the tag waits in the put-back buffer.
    unsigned char tag;
    ReadRaw(&tag, 1);
    PushBackData(&tag, 1);
    return tag;
}

// Mostly the bytes are in place: read there, in the readers themselves.
inline std::uint64_t Zuvi_StorageFormat::RestoreBigEndian(unsigned bytes)
{
    if (push_size == 0 && std::size_t(in_end - in_next) >= bytes) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < bytes; i++)
            v = (v << 8) | in_next[i];
        in_next += bytes;
        return v;
    }
    return RestoreBigEndianSlow(bytes);
}

std::uint64_t Zuvi_StorageFormat::RestoreBigEndianSlow(unsigned bytes)
{
    unsigned char in[8];
    PopAndRestoreData(in, bytes);
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bytes; i++)
        v = (v << 8) | in[i];
    return v;
}

// ---------------------------------------------------------------- reading

static bool IsAbsent(unsigned char tag)
{
    return tag == Zuvi_StorageFormat::TYP_SYNC_END || tag == Zuvi_StorageFormat::TYP_SYNC_MARK;
}

void Zuvi_StorageFormat::RestoreScalarFromValue(ScalarKind, Scalar&)
{
    BadData("Bad data type", __LINE__);
}

bool Zuvi_StorageFormat::RestoreBool(bool def)
{
    const unsigned char tag = RestoreTag();
    switch (tag) {
    case TYP_TRUE:
        return true;
    case TYP_FALSE:
        return false;
    default:
        PushBackData(&tag, 1);
        if (IsAbsent(tag))
            return def;
        Scalar s;
        s.b = def;
        RestoreScalarFromValue(SCALAR_BOOL, s);
        return s.b;
    }
}

std::int64_t Zuvi_StorageFormat::RestoreInt(std::int64_t def)
{
    const unsigned char tag = RestoreTag();
    unsigned bytes;
    switch (tag) {
    case TYP_INT_ZERO:
        return 0;
    case TYP_INT8_NEG:
        bytes = 1;
        break;
    case TYP_INT16_NEG:
        bytes = 2;
        break;
    case TYP_INT32:
        bytes = 4;
        break;
    case TYP_INT64:
        bytes = 8;
        break;
    // A card where an int is read is taken as RestoreCard takes it (the
    // positive numbers of the format are written so): read on the spot.
    case TYP_CARD_ZERO:
        return 0;
    case TYP_INT8_POS:
        return std::int64_t(RestoreBigEndian(1));
    case TYP_INT16_POS:
        return std::int64_t(RestoreBigEndian(2));
    case TYP_CARD32:
        return std::int64_t(RestoreBigEndian(4));
    case TYP_CARD64:
        return std::int64_t(RestoreBigEndian(8));
    default:
        PushBackData(&tag, 1);
        if (IsAbsent(tag))
            return def;
        Scalar s;
        s.i = def;
        RestoreScalarFromValue(SCALAR_INT, s);
        return s.i;
    }
    // Extend the sign of the first byte.
    std::uint64_t v = RestoreBigEndian(bytes);
    const unsigned bits = 8 * bytes;
    if (bits < 64 && (v & (std::uint64_t(1) << (bits - 1))))
        v |= ~std::uint64_t(0) << bits;
    return std::int64_t(v);
}

std::uint64_t Zuvi_StorageFormat::RestoreCard(std::uint64_t def)
{
    const unsigned char tag = RestoreTag();
    switch (tag) {
    case TYP_CARD_ZERO:
        return 0;
    case TYP_INT8_POS:
        return RestoreBigEndian(1);
    case TYP_INT16_POS:
        return RestoreBigEndian(2);
    case TYP_CARD32:
        return RestoreBigEndian(4);
    case TYP_CARD64:
        return RestoreBigEndian(8);
    case TYP_INT8_NEG:
    case TYP_INT16_NEG:
    case TYP_INT32:
    case TYP_INT_ZERO:
    case TYP_INT64:
        PushBackData(&tag, 1);
        return std::uint64_t(RestoreInt(std::int64_t(def)));
    default:
        PushBackData(&tag, 1);
        if (IsAbsent(tag))
            return def;
        Scalar s;
        s.c = def;
        RestoreScalarFromValue(SCALAR_CARD, s);
        return s.c;
    }
}

// A card of at most 32 bits at p (the bytes known to be there), read as
// RestoreCard reads it, and p moved past it; false, p unmoved, for an item
// of another kind.
static inline bool TakePlainCard(const unsigned char*& p, unsigned int& v)
{
    switch (p[0]) {
    case Zuvi_StorageFormat::TYP_CARD_ZERO:
        v = 0;
        p += 1;
        return true;
    case Zuvi_StorageFormat::TYP_INT8_POS:
        v = p[1];
        p += 2;
        return true;
    case Zuvi_StorageFormat::TYP_INT16_POS:
        v = (unsigned int)(p[1]) << 8 | p[2];
        p += 3;
        return true;
    case Zuvi_StorageFormat::TYP_CARD32:
        v = (unsigned int)(p[1]) << 24 | (unsigned int)(p[2]) << 16 | (unsigned int)(p[3]) << 8 |
            p[4];
        p += 5;
        return true;
    default:
        return false;
    }
}

// The `B` bytes after the tag at p, big-endian, sign-extended when `S`,
// and p moved past them; false, p unmoved, when they do not lie whole
// before end.
template <unsigned B, bool S>
static inline bool TakeIntBytes(const unsigned char*& p, const unsigned char* end, std::int64_t& v)
{
    if (std::size_t(end - p) <= B)
        return false;
    std::uint64_t u = 0;
    for (unsigned i = 1; i <= B; i++)
        u = (u << 8) | p[i];
    if (S && (u & (std::uint64_t(1) << (8 * B - 1))))
        u |= ~std::uint64_t(0) << (8 * B);
    v = std::int64_t(u);
    p += 1 + B;
    return true;
}

// An int item of at most 32 bits at p, read as RestoreInt reads it, and p
// moved past it; false, p unmoved, for an item of another kind or one that
// does not lie whole before end.
static inline bool TakePlainInt(const unsigned char*& p, const unsigned char* end, std::int64_t& v)
{
    switch (p[0]) {
    case Zuvi_StorageFormat::TYP_INT_ZERO:
    case Zuvi_StorageFormat::TYP_CARD_ZERO:
        v = 0;
        p += 1;
        return true;
    case Zuvi_StorageFormat::TYP_INT8_NEG:
        return TakeIntBytes<1, true>(p, end, v);
    case Zuvi_StorageFormat::TYP_INT16_NEG:
        return TakeIntBytes<2, true>(p, end, v);
    case Zuvi_StorageFormat::TYP_INT32:
        return TakeIntBytes<4, true>(p, end, v);
    case Zuvi_StorageFormat::TYP_INT8_POS:
        return TakeIntBytes<1, false>(p, end, v);
    case Zuvi_StorageFormat::TYP_INT16_POS:
        return TakeIntBytes<2, false>(p, end, v);
    case Zuvi_StorageFormat::TYP_CARD32:
        return TakeIntBytes<4, false>(p, end, v);
    default:
        return false;
    }
}

// A real item at p (p before end), read as RestoreReal reads it when it is
// in one of its usual forms, and p moved past it; false, p unmoved,
// otherwise.
static inline bool TakePlainReal(const unsigned char*& p, const unsigned char* end, double& x)
{
    switch (p[0]) {
    case Zuvi_StorageFormat::TYP_REAL_ZERO:
        x = 0.0;
        p += 1;
        return true;
    case Zuvi_StorageFormat::TYP_REAL_ONE:
        x = 1.0;
        p += 1;
        return true;
    case Zuvi_StorageFormat::TYP_REAL_MINUS_ONE:
        x = -1.0;
        p += 1;
        return true;
    case Zuvi_StorageFormat::TYP_REAL_INT: {
        const unsigned char* q = p + 1;
        std::int64_t v;
        if (q == end || !TakePlainInt(q, end, v))
            return false;
        x = double(v);
        p = q;
        return true;
    }
    case Zuvi_StorageFormat::TYP_REAL: {
        // The tag, the byte after it, and three cards of five bytes at most.
        if (end - p < 17)
            return false;
        const unsigned char* q = p + 2;
        unsigned int words[3];
        if (!TakePlainCard(q, words[0]) || !TakePlainCard(q, words[1]) ||
            !TakePlainCard(q, words[2]))
            return false;
        Zuvi_ImportDouble(x, words[0], words + 1);
        p = q;
        return true;
    }
    default:
        return false;
    }
}

template <typename T, typename Take>
unsigned Zuvi_StorageFormat::TakeBlocksAtHand(T* values, unsigned per, unsigned blocks, Take take)
{
    if (push_size || per > kMostBlockItems)
        return 0;
    const unsigned char* p = in_next;
    const unsigned char* const end = in_end;
    unsigned taken = 0;
    for (; taken < blocks; ++taken) {
        const unsigned char* q = p;
        if (q == end || *q != TYP_SYNC_BEGIN)
            break;
        ++q;
        T block[kMostBlockItems];
        unsigned i = 0;
        while (i < per && q != end && take(q, end, block[i]))
            ++i;
        if (i < per || q == end || *q != TYP_SYNC_END)
            break;
        p = q + 1;
        T* const to = values + std::size_t(taken) * per;
        for (i = 0; i < per; i++)
            to[i] = block[i];
    }
    in_next = p;
    return taken;
}

bool Zuvi_StorageFormat::TakeRealBlockAtHand(double* values, unsigned count)
{
    return TakeBlocksAtHand(values, count, 1, TakePlainReal) == 1;
}

bool Zuvi_StorageFormat::TakeIntBlockAtHand(std::int64_t* values, unsigned count)
{
    return TakeBlocksAtHand(values, count, 1, TakePlainInt) == 1;
}

unsigned Zuvi_StorageFormat::TakeRealBlocksAtHand(double* values, unsigned per, unsigned blocks)
{
    return TakeBlocksAtHand(values, per, blocks, TakePlainReal);
}

unsigned Zuvi_StorageFormat::TakeIntBlocksAtHand(std::int64_t* values, unsigned per,
                                                 unsigned blocks)
{
    return TakeBlocksAtHand(values, per, blocks, TakePlainInt);
}

double Zuvi_StorageFormat::RestoreReal(double def)
{
    // The real tags are followed by one more byte that only 0x30 uses; it is
    // read here only when the item needs it, so a short real at the very end
    // of a stream still reads.
    const unsigned char tag = RestoreTag();
    switch (tag) {
    case TYP_REAL_ZERO:
        return 0.0;
    case TYP_REAL_ONE:
        return 1.0;
    case TYP_REAL_MINUS_ONE:
        return -1.0;
    case TYP_REAL_INT:
        return double(RestoreInt(0));
    case TYP_REAL: {
        if (push_size == 0 && in_end - in_next >= 16) {
            // Mostly the three words are plain cards in place: read there,
            // and taken only when all three are.
            const unsigned char* p = in_next + 1;
            unsigned int words[3];
            if (TakePlainCard(p, words[0]) && TakePlainCard(p, words[1]) &&
                TakePlainCard(p, words[2])) {
                in_next = p;
                double x;
                Zuvi_ImportDouble(x, words[0], words + 1);
                return x;
            }
        }
        RestoreTag(); // the 0x00 byte
        const unsigned int w0 = (unsigned int)RestoreCard(0);
        unsigned int w[2];
        w[0] = (unsigned int)RestoreCard(0);
        w[1] = (unsigned int)RestoreCard(0);
        double x;
        Zuvi_ImportDouble(x, w0, w);
        return x;
    }
    default:
        PushBackData(&tag, 1);
        if (IsAbsent(tag))
            return def;
        Scalar s;
        s.r = def;
        RestoreScalarFromValue(SCALAR_REAL, s);
        return s.r;
    }
}

std::uint32_t Zuvi_StorageFormat::RestoreID()
{
    const unsigned char b = RestoreTag();
    if (b != TYP_LONG_ID)
        return id_base | b;
    std::uint32_t const id = std::uint32_t(RestoreBigEndian(4));
    id_base = id & ~0xFFu;
    return id;
}

void Zuvi_StorageFormat::RestoreAtomLength(std::string& text)
{
    std::uint32_t length = std::uint32_t(RestoreBigEndian(1));
    if (length == 0xFF)
        length = std::uint32_t(RestoreBigEndian(2));
    text.resize(length);
    if (length)
        PopAndRestoreData(&text[0], length);
}

Zuvi_StorageFormat::AtomItem Zuvi_StorageFormat::RestoreAtomItem(std::string& text,
                                                                 std::uint32_t& id)
{
    const unsigned char tag = RestoreTag();
    switch (tag) {
    case TYP_ATOM:
        RestoreAtomLength(text);
        return text.empty() ? ATOM_EMPTY : ATOM_TEXT;
    case TYP_ATOM_ID:
        id = RestoreID();
        return ATOM_ID;
    default:
        PushBackData(&tag, 1);
        return IsAbsent(tag) ? ATOM_ABSENT : ATOM_OTHER;
    }
}

void Zuvi_StorageFormat::SkipData(std::uint64_t size)
{
    // Pieces of at most 1000 bytes: a huge length from a corrupt stream
    // costs no memory and ends at the end of the input.
    unsigned char piece[1000];
    while (size) {
        std::uint32_t const n =
            size < sizeof piece ? std::uint32_t(size) : std::uint32_t(sizeof piece);
        PopAndRestoreData(piece, n);
        size -= n;
    }
}

void Zuvi_StorageFormat::RestoreBinData(void* buffer, std::uint32_t size)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::uint32_t wanted = size;
    for (;;) {
        const unsigned char tag = RestoreTag();
        std::uint32_t length;
        switch (tag) {
        case TYP_BIN8:
            length = std::uint32_t(RestoreBigEndian(1));
            break;
        case TYP_BIN16:
            length = std::uint32_t(RestoreBigEndian(2));
            break;
        case TYP_BIN32:
            length = std::uint32_t(RestoreBigEndian(4));
            break;
        default:
            PushBackData(&tag, 1);
            if (!IsAbsent(tag) && size != 0)
                BadData("Bad data type", __LINE__);
            return;
        }
        if (out == nullptr && size == 0) {
            SkipData(length);
            return;
        }
        if (length == wanted) {
            if (length)
                PopAndRestoreData(out, length);
            return;
        }
        if (length < wanted) {
            if (length)
                PopAndRestoreData(out, length);
            out += length;
            wanted -= length;
            continue;
        }
        // The item holds more than asked: give back a header for the rest.
        if (wanted)
            PopAndRestoreData(out, wanted);
        std::uint32_t const rest = length - wanted;
        const unsigned char head[5] = {TYP_BIN32, (unsigned char)(rest >> 24),
                                       (unsigned char)(rest >> 16), (unsigned char)(rest >> 8),
                                       (unsigned char)rest};
        PushBackData(head, 5);
        return;
    }
}
