#include "w32/clipboard.h"

#include "w32/backend.h"
#include "w32/kernel.h"

#include <algorithm>
#include <cstring>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Store {
    std::mutex lock;
    HWND opener = nullptr;
    bool open = false;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> blocks;
    // The formats offered whose bytes are not made yet (a format is either
    // here or in blocks); the one the renderer is making, whose block comes
    // without the clipboard being open; how many were made.
    std::set<UINT> promised;
    UINT rendering = 0;
    unsigned long renders = 0;
    std::vector<std::string> formats; // registered names, lower case; number 0xC000 + index
    std::vector<std::string> names;   // the same as first registered
    // Emptied or given data since it was last offered to other programs.
    bool changed = false;
    // Moves each time this process empties the clipboard.
    DWORD emptied = 0;

    // What other programs are offered, by target, as the clipboard was
    // last closed after a change: each block stays, even once the
    // clipboard lets go of it, until another offer takes its place; a
    // target only promised has a null block until its bytes are made.
    // Written under both locks, read under either.
    std::mutex offer_lock;
    std::vector<std::pair<std::string, HGLOBAL>> offered;

    bool IsOffered(HGLOBAL block) const
    {
        for (const auto& entry : offered)
            if (entry.second == block)
                return true;
        return false;
    }
    bool IsHeld(HGLOBAL block) const
    {
        for (const auto& entry : blocks)
            if (entry.second == block)
                return true;
        return false;
    }
    // A block the clipboard lets go of: freed, unless other programs are
    // still offered it.
    void Drop(HGLOBAL block)
    {
        if (!IsOffered(block))
            GlobalFree(block);
    }
    void FreeAll()
    {
        for (auto& entry : blocks)
            Drop(entry.second);
        blocks.clear();
        promised.clear();
    }
    // The blocks held now become the offer; those of the offer before that
    // the clipboard no longer holds are freed.
    void Offer(std::vector<std::pair<std::string, HGLOBAL>> now)
    {
        std::vector<std::pair<std::string, HGLOBAL>> before;
        {
            std::lock_guard<std::mutex> guard(offer_lock);
            before.swap(offered);
            offered = std::move(now);
        }
        for (const auto& entry : before)
            if (entry.second != nullptr && !IsHeld(entry.second) && !IsOffered(entry.second))
                GlobalFree(entry.second);
    }
    ~Store()
    {
        FreeAll();
        Offer({});
    }

    // The name other programs know the format by; "" for one not shared.
    std::string TargetOf(UINT format) const
    {
        if (format == CF_TEXT)
            return "STRING";
        if (format >= 0xC000u && format - 0xC000u < names.size())
            return names[format - 0xC000u];
        return std::string();
    }
    // The format other programs know by that name; 0 for none.
    UINT FormatOfTarget(const std::string& target) const
    {
        if (target == "STRING")
            return CF_TEXT;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == target)
                return UINT(0xC000u + i);
        return 0;
    }

    // Puts the bytes in a block of the format, in place of the one held;
    // the text's block ends with its nul.
    HGLOBAL Keep(UINT format, const std::string& bytes)
    {
        const size_t size = bytes.size() + (format == CF_TEXT ? 1 : 0);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size != 0 ? size : 1);
        if (block == nullptr)
            return nullptr;
        char* to = static_cast<char*>(GlobalLock(block));
        std::memcpy(to, bytes.data(), bytes.size());
        GlobalUnlock(block);
        auto old = blocks.find(format);
        if (old != blocks.end())
            Drop(old->second);
        blocks[format] = block;
        return block;
    }
};

Store& TheStore()
{
    static Store store;
    return store;
}

// The text of UTF-8 bytes as ISO 8859-1: a character beyond it, and each
// byte that begins no character, becomes '?'.
std::string LatinOfUtf8(const std::string& in)
{
    std::string out;
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        const size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                              : c >= 0xE0 && c <= 0xEF ? 3
                              : c >= 0xF0 && c <= 0xF4 ? 4
                                                       : 0;
        unsigned long code = length == 2 ? c & 0x1Fu : length == 3 ? c & 0x0Fu : c & 0x07u;
        bool whole = length != 0 && i + length <= n;
        for (size_t k = 1; whole && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(in[i + k]);
            whole = (next & 0xC0u) == 0x80u;
            code = code << 6 | (next & 0x3Fu);
        }
        // Too long a form, a surrogate or beyond the last character.
        if (whole && ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                      (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
            whole = false;
        if (!whole) {
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(code <= 0xFF ? char(code) : '?');
        i += length;
    }
    return out;
}

bool Offers(const std::vector<std::string>& targets, const char* target)
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

// The notice of another program's copy, and its argument.
std::mutex notice_lock;
void (*notice_call)(void*) = nullptr;
void* notice_argument = nullptr;

// The renderer of promised formats, and its argument (under notice_lock).
void (*render_call)(UINT, void*) = nullptr;
void* render_argument = nullptr;

// The promised format's bytes made by the renderer, outside the store's
// locks: true when the format holds its bytes then (or was no promise any
// more). One format is made at a time: a renderer that asks for another
// promised format gets nothing for it.
bool Render(Store& s, UINT format)
{
    void (*call)(UINT, void*) = nullptr;
    void* argument = nullptr;
    {
        std::lock_guard<std::mutex> guard(notice_lock);
        call = render_call;
        argument = render_argument;
    }
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.promised.count(format) == 0)
            return s.blocks.count(format) != 0;
        if (call == nullptr || s.rendering != 0)
            return false;
        s.rendering = format;
        ++s.renders;
    }
    // Nothing the renderer throws crosses the platform layer: the format
    // stays promised, and its reader gets nothing.
    try {
        call(format, argument);
    } catch (...) {}
    std::lock_guard<std::mutex> guard(s.lock);
    s.rendering = 0;
    return s.promised.count(format) == 0 && s.blocks.count(format) != 0;
}

std::string Lower(const char* text)
{
    std::string out;
    for (; *text; ++text)
        out.push_back(*text >= 'A' && *text <= 'Z' ? char(*text - 'A' + 'a') : *text);
    return out;
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.open && s.opener != owner)
        return FALSE;
    s.open = true;
    s.opener = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return FALSE;
    s.open = false;
    s.opener = nullptr;
    if (s.changed) {
        // What was put on the clipboard reaches other programs as a whole,
        // once it is closed: the text (up to its end) and the formats
        // registered by name, as their bytes are then. The bytes are not
        // copied: the blocks stay until the next offer.
        s.changed = false;
        std::vector<std::pair<std::string, HGLOBAL>> offer;
        std::vector<std::string> targets;
        // By format, the promised ones (no block yet) among the others.
        std::map<UINT, HGLOBAL> all = s.blocks;
        for (UINT format : s.promised)
            all.emplace(format, nullptr);
        for (const auto& entry : all) {
            const std::string target = s.TargetOf(entry.first);
            if (target.empty())
                continue;
            offer.emplace_back(target, entry.second);
            targets.push_back(target);
        }
        // Where no other program shares the clipboard, nothing is kept
        // for one.
        if (!W32_ClipboardShared())
            offer.clear();
        s.Offer(std::move(offer));
        W32_TheBackend().ClipboardOwned(targets);
    }
    return TRUE;
}

BOOL EmptyClipboard()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return FALSE;
    s.FreeAll();
    s.owner = s.opener;
    s.changed = true;
    ++s.emptied;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    if (format == 0 || data == nullptr || GlobalSize(data) == 0)
        return nullptr;
    if (s.rendering == format && s.promised.count(format) != 0) {
        // A promised format's bytes, made by the renderer (the clipboard
        // open for their reader, or not open): the offer that promised
        // them holds them from now on; the clipboard does not change hands
        // for them.
        s.promised.erase(format);
        s.blocks[format] = data;
        const std::string target = s.TargetOf(format);
        std::lock_guard<std::mutex> offering(s.offer_lock);
        for (auto& entry : s.offered)
            if (entry.first == target && entry.second == nullptr)
                entry.second = data;
        return data;
    }
    if (!s.open)
        return nullptr;
    auto found = s.blocks.find(format);
    if (found != s.blocks.end() && found->second != data)
        s.Drop(found->second);
    s.blocks[format] = data;
    s.promised.erase(format);
    s.changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    Store& s = TheStore();
    std::unique_lock<std::mutex> guard(s.lock);
    if (!s.open)
        return nullptr;
    // While another program holds the clipboard (under X11, the CLIPBOARD
    // selection's owner), its data is the clipboard's: what the store kept
    // is older.
    W32_Backend& backend = W32_TheBackend();
    if (backend.ClipboardElsewhere()) {
        std::string target = s.TargetOf(format);
        if (target.empty())
            return nullptr;
        // The owner's answer may take seconds, while the program paints
        // its windows and serves other programs, which may ask the store:
        // it comes outside the store's lock.
        guard.unlock();
        std::vector<std::string> targets;
        if (!backend.ClipboardTargets(targets))
            return nullptr;
        // Text as UTF-8 where the owner has it so: STRING, where it is
        // offered at all, is ISO 8859-1 only.
        const bool utf8 = format == CF_TEXT && Offers(targets, "UTF8_STRING");
        if (utf8)
            target = "UTF8_STRING";
        // An owner that lists no targets is asked for the format itself.
        std::string bytes;
        if ((!targets.empty() && !Offers(targets, target.c_str())) ||
            !backend.ClipboardData(target, bytes))
            return nullptr;
        if (utf8)
            bytes = LatinOfUtf8(bytes);
        // The text up to its first nul, as the format reads.
        if (format == CF_TEXT)
            bytes.resize(strnlen(bytes.c_str(), bytes.size()));
        guard.lock();
        if (!s.open)
            return nullptr;
        return s.Keep(format, bytes);
    }
    if (s.promised.count(format) != 0) {
        guard.unlock();
        Render(s, format);
        guard.lock();
        if (!s.open)
            return nullptr;
    }
    auto found = s.blocks.find(format);
    return found == s.blocks.end() ? nullptr : found->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    W32_Backend& backend = W32_TheBackend();
    if (backend.ClipboardElsewhere()) {
        const std::string target = s.TargetOf(format);
        std::vector<std::string> targets;
        if (target.empty() || !backend.ClipboardTargets(targets))
            return FALSE;
        // An owner that lists no targets may have any.
        return targets.empty() || Offers(targets, target.c_str()) ||
                       (format == CF_TEXT && Offers(targets, "UTF8_STRING"))
                   ? TRUE
                   : FALSE;
    }
    return s.blocks.count(format) != 0 || s.promised.count(format) != 0 ? TRUE : FALSE;
}

UINT RegisterClipboardFormatA(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    std::string key = Lower(name);
    for (size_t i = 0; i < s.formats.size(); ++i)
        if (s.formats[i] == key)
            return UINT(0xC000u + i);
    if (s.formats.size() >= 0x4000u)
        return 0;
    s.formats.push_back(key);
    s.names.push_back(name);
    return UINT(0xC000u + s.formats.size() - 1);
}

HWND GetOpenClipboardWindow()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.open ? s.opener : nullptr;
}

DWORD GetClipboardSequenceNumber()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.emptied + DWORD(W32_TheBackend().ClipboardChanges());
}

bool W32_ReadClipboardOffer(const std::string& target,
                            const std::function<void(const char* bytes, size_t size)>& use)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.offer_lock);
    for (const auto& entry : s.offered) {
        if (entry.first != target)
            continue;
        const char* bytes = static_cast<const char*>(GlobalLock(entry.second));
        if (bytes == nullptr)
            return false;
        const SIZE_T size = GlobalSize(entry.second);
        use(bytes, target == "STRING" ? strnlen(bytes, size) : size);
        GlobalUnlock(entry.second);
        return true;
    }
    return false;
}

bool W32_MakeClipboardOffer(const std::string& target)
{
    Store& s = TheStore();
    bool promised = false;
    {
        std::lock_guard<std::mutex> guard(s.offer_lock);
        for (const auto& entry : s.offered)
            if (entry.first == target) {
                if (entry.second != nullptr)
                    return true;
                promised = true;
            }
    }
    if (!promised)
        return false;
    UINT format = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        format = s.FormatOfTarget(target);
    }
    return format != 0 && Render(s, format);
}

BOOL W32_PromiseClipboardData(UINT format)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open || format == 0)
        return FALSE;
    auto found = s.blocks.find(format);
    if (found != s.blocks.end()) {
        s.Drop(found->second);
        s.blocks.erase(found);
    }
    s.promised.insert(format);
    s.changed = true;
    return TRUE;
}

void W32_SetClipboardRenderer(void (*render)(UINT format, void* argument), void* argument)
{
    std::lock_guard<std::mutex> guard(notice_lock);
    render_call = render;
    render_argument = argument;
}

unsigned long W32_ClipboardRenderCount()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.renders;
}

BOOL W32_ClipboardShared()
{
    return std::string(W32_TheBackend().Name()) != "headless" ? TRUE : FALSE;
}

void W32_SetClipboardNotice(void (*notice)(void*), void* argument)
{
    std::lock_guard<std::mutex> guard(notice_lock);
    notice_call = notice;
    notice_argument = argument;
}

void W32_SystemClipboardTaken()
{
    void (*call)(void*) = nullptr;
    void* argument = nullptr;
    {
        std::lock_guard<std::mutex> guard(notice_lock);
        call = notice_call;
        argument = notice_argument;
    }
    if (call != nullptr)
        call(argument);
}

namespace {

// The gate of the service, the failure notice and its argument, and the
// cause of the last reading that failed (under notice_lock).
bool (*serve_gate)() = nullptr;
void (*failure_call)(const char*, void*) = nullptr;
void* failure_argument = nullptr;
std::string read_failure;

} // namespace

void W32_SetClipboardServeGate(bool (*may_serve)())
{
    std::lock_guard<std::mutex> guard(notice_lock);
    serve_gate = may_serve;
}

bool W32_ClipboardMayServe()
{
    bool (*gate)() = nullptr;
    {
        std::lock_guard<std::mutex> guard(notice_lock);
        gate = serve_gate;
    }
    return gate == nullptr || gate();
}

void W32_SetClipboardFailureNotice(void (*told)(const char* cause, void* argument), void* argument)
{
    std::lock_guard<std::mutex> guard(notice_lock);
    failure_call = told;
    failure_argument = argument;
}

void W32_ClipboardCopyFailed(const std::string& cause)
{
    void (*call)(const char*, void*) = nullptr;
    void* argument = nullptr;
    {
        std::lock_guard<std::mutex> guard(notice_lock);
        call = failure_call;
        argument = failure_argument;
    }
    if (call != nullptr)
        call(cause.c_str(), argument);
}

void W32_ClipboardReadFailed(const std::string& cause)
{
    std::lock_guard<std::mutex> guard(notice_lock);
    read_failure = cause;
}

const char* W32_ClipboardReadFailure()
{
    // The cause is kept until the next reading; the text handed out stays
    // while no other reading runs (readings are the loop's thread's).
    static thread_local std::string copy;
    std::lock_guard<std::mutex> guard(notice_lock);
    if (read_failure.empty())
        return nullptr;
    copy = read_failure;
    return copy.c_str();
}
