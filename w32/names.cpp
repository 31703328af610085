#include "w32/names.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

const unsigned char kMark = 0xA4;

void AppendUtf8(std::string& out, unsigned long c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A digit of the escapes W32_ProgramName writes: upper case only.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character of a UTF-8 sequence at `p` and its length; 0 for a byte
// that begins no whole, shortest, valid sequence.
size_t ReadUtf8(const unsigned char* p, unsigned long& c)
{
    unsigned char b = p[0];
    size_t n;
    unsigned long min;
    if (b < 0x80) {
        c = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Where the escapes are read: in a program's name, where a byte of the
// system's name that no sequence holds is written "\xA4{xBB}"; or in the
// system's name itself, where it is that byte. The two readings of the
// same text agree, which is what makes the conversion one-to-one.
enum class Side { Program, System };

// The raw byte that the text at `p` holds on `side` when it is one that
// continues a sequence, and the length it takes there; 0 otherwise.
size_t ReadContinuation(const char* p, Side side, unsigned char& byte)
{
    if (side == Side::System) {
        byte = static_cast<unsigned char>(p[0]);
        return IsContinuation(byte) ? 1 : 0;
    }
    if (static_cast<unsigned char>(p[0]) != kMark || p[1] != '{' || p[2] != 'x')
        return 0;
    const int high = HexDigit(p[3]), low = p[3] ? HexDigit(p[4]) : -1;
    if (high < 0 || low < 0 || p[5] != '}')
        return 0;
    byte = static_cast<unsigned char>(high * 16 + low);
    return IsContinuation(byte) ? 6 : 0;
}

// The body of an escape at `p` (the text just after a currency sign): its
// length up to and with the "}", and either the character it stands for or,
// with `raw`, the byte; 0 when the sign there stands for itself. Only the
// spellings W32_ProgramName writes are escapes:
// - a character beyond ISO 8859-1, by its number with no leading zero;
// - a byte that no sequence holds, by two digits: not when the bytes that
//   follow it in the name (continuation bytes, written as escapes of their
//   own) would make a character of it, since the name would then come back
//   with the character;
// - the sign itself, "{A4}", only where the sign alone would be read as an
//   escape, that is where an escape's body follows.
// None stands for a character of the ASCII range, so no escape spells a
// separator or a dot. `side` says how the bytes after a raw byte's escape
// are read (see Side); the bodies themselves are ASCII on both sides.
size_t ReadEscape(const char* p, Side side, unsigned long& value, bool& raw)
{
    if (p[0] != '{')
        return 0;
    if (p[1] == 'A' && p[2] == '4' && p[3] == '}') {
        unsigned long next_value = 0;
        bool next_raw = false;
        if (ReadEscape(p + 4, side, next_value, next_raw) == 0)
            return 0;
        value = kMark;
        raw = false;
        return 4;
    }
    size_t i = 1;
    raw = p[1] == 'x';
    if (raw)
        ++i;
    if (p[i] == '0')
        return 0;
    value = 0;
    size_t digits = 0;
    for (int d; (d = HexDigit(p[i])) >= 0 && digits < 6; ++i, ++digits)
        value = value * 16 + static_cast<unsigned long>(d);
    if (digits == 0 || p[i] != '}')
        return 0;
    ++i;
    if (!raw)
        return value > 0xFF && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF) ? i : 0;
    if (digits != 2 || value < 0x80)
        return 0;
    // The byte and the continuation bytes right after it: no character.
    unsigned char bytes[5] = {static_cast<unsigned char>(value), 0, 0, 0, 0};
    const char* q = p + i;
    for (size_t k = 1; k < 4; ++k) {
        const size_t n = ReadContinuation(q, side, bytes[k]);
        if (n == 0)
            break;
        q += n;
    }
    unsigned long c = 0;
    return ReadUtf8(bytes, c) == 0 ? i : 0;
}

} // namespace

std::string W32_SystemName(const char* name)
{
    std::string out;
    if (name == nullptr)
        return out;
    for (const char* p = name; *p;) {
        const unsigned char b = static_cast<unsigned char>(*p);
        unsigned long value = 0;
        bool raw = false;
        const size_t n = b == kMark ? ReadEscape(p + 1, Side::Program, value, raw) : 0;
        if (n == 0) {
            AppendUtf8(out, b);
            ++p;
        } else {
            if (raw)
                out += static_cast<char>(value);
            else
                AppendUtf8(out, value);
            p += 1 + n;
        }
    }
    return out;
}

std::string W32_ProgramName(const char* system_name)
{
    std::string out;
    if (system_name == nullptr)
        return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(system_name);
    // Room for the mark, the braces, the "x" and every hex digit a number
    // of the type can have: no escape is ever cut, whatever reaches it.
    char escape[sizeof "\xA4{x}" + sizeof(unsigned long) * CHAR_BIT / 4];
    while (*p) {
        unsigned long c = 0;
        size_t n = ReadUtf8(p, c);
        if (n == 0) {
            std::snprintf(escape, sizeof escape, "\xA4{x%02X}", static_cast<unsigned>(*p));
            out += escape;
            ++p;
            continue;
        }
        p += n;
        if (c > 0xFF) {
            std::snprintf(escape, sizeof escape, "\xA4{%lX}", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
            // The sign before what would read as an escape's body is
            // written as its own escape.
            unsigned long value = 0;
            bool raw = false;
            if (c == kMark &&
                ReadEscape(reinterpret_cast<const char*>(p), Side::System, value, raw) != 0)
                out += "{A4}";
        }
    }
    return out;
}

std::string W32_SystemText(const char* text)
{
    std::string out;
    for (const char* p = text != nullptr ? text : ""; *p; ++p)
        AppendUtf8(out, static_cast<unsigned char>(*p));
    return out;
}
