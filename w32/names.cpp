#include "w32/names.h"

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

// An escape at `p` (just after the mark): its length up to and with the
// "}", and either the character it stands for or, with `raw`, the byte;
// 0 when the text there is no escape. Only the spellings W32_ProgramName
// writes are escapes: a byte as two digits, a character beyond ISO 8859-1
// with no leading zero, the sign itself as "A4". None stands for a
// character of the ASCII range, so no escape spells a separator or a dot;
// any other text after the sign is the program's own.
size_t ReadEscape(const char* p, unsigned long& value, bool& raw)
{
    if (p[0] != '{')
        return 0;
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
    if (raw ? (digits != 2 || value < 0x80)
            : ((value <= 0xFF && value != kMark) || value > 0x10FFFF ||
               (value >= 0xD800 && value <= 0xDFFF)))
        return 0;
    return i + 1;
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

// The system's form of a part of a name without separators.
std::string SystemPart(const std::string& part)
{
    std::string out;
    for (const char* p = part.c_str(); *p;) {
        const unsigned char b = static_cast<unsigned char>(*p);
        unsigned long value = 0;
        bool raw = false;
        size_t n = b == kMark ? ReadEscape(p + 1, value, raw) : 0;
        if (n != 0) {
            if (raw)
                out += static_cast<char>(value);
            else
                AppendUtf8(out, value);
            p += 1 + n;
            continue;
        }
        AppendUtf8(out, b);
        ++p;
    }
    // Each system name has one program name. A part whose escapes are not
    // those its system form comes back with (the sign's own number where no
    // "{" follows, bytes that together are a character) is kept as typed,
    // sign and all: two program names never reach one file by escapes.
    if (W32_ProgramName(out.c_str()) != part)
        return W32_SystemText(part.c_str());
    return out;
}

} // namespace

std::string W32_SystemName(const char* name)
{
    std::string out;
    if (name == nullptr)
        return out;
    // Each part between separators on its own: no escape holds or makes a
    // separator, and a part kept as typed leaves the others' escapes alone
    // ("\xA4{65E5}/prix\xA4{2F}" is a folder of the disk's own name).
    const char* part = name;
    for (;;) {
        const char* const slash = std::strchr(part, '/');
        out += SystemPart(std::string(part, slash ? size_t(slash - part) : std::strlen(part)));
        if (!slash)
            break;
        out += '/';
        part = slash + 1;
    }
    return out;
}

std::string W32_ProgramName(const char* system_name)
{
    std::string out;
    if (system_name == nullptr)
        return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(system_name);
    char escape[16];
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
        if (c > 0xFF || (c == kMark && *p == '{')) {
            std::snprintf(escape, sizeof escape, "\xA4{%lX}", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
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
