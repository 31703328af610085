// The clipboard shared with other programs through the CLIPBOARD selection:
// what the process puts there (text and formats registered by name, bytes
// as they are) reaches another client by target, and what another client
// offers is the clipboard's from then on, in place of what the process
// kept; the sequence number and the notice tell the process of the other
// client's copy, and its text is read as ISO 8859-1 from UTF-8 where it
// offers that.
#include "w32/clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "tests/support/xclipboard.h"
#include "tests/support/xvfb.h"
#include "w32/kernel.h"
#include "w32/systime.h"
#include "w32/winuser.h"
#include "w32/x11.h"

namespace {

char g_token;
HWND const kOwner = reinterpret_cast<HWND>(&g_token);

// Lets the library serve the server's requests for a while.
void Pump(int ms)
{
    for (int waited = 0; waited < ms; waited += 10) {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

std::string BytesOf(HANDLE block)
{
    if (block == nullptr)
        return "<none>";
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    std::string out(bytes, GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// Asks the selection's owner for a target, the library serving meanwhile;
// "<none>" when it refuses.
std::string Ask(Display* peer, Window own, const char* target)
{
    const Atom clipboard = XInternAtom(peer, "CLIPBOARD", False);
    const Atom into = XInternAtom(peer, "PEER_SELECTION", False);
    XConvertSelection(peer, clipboard, XInternAtom(peer, target, False), into, own, CurrentTime);
    XSync(peer, False);
    XEvent e;
    for (int round = 0; round < 400; ++round) {
        if (XCheckTypedWindowEvent(peer, own, SelectionNotify, &e)) {
            if (e.xselection.property == None)
                return "<none>";
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(peer, own, into, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data);
            std::string got;
            if (format == 32) {
                // TARGETS: the names, one a line.
                const Atom* atoms = reinterpret_cast<const Atom*>(data);
                std::vector<std::string> names;
                for (unsigned long i = 0; i < count; ++i) {
                    char* name = XGetAtomName(peer, atoms[i]);
                    names.push_back(name);
                    XFree(name);
                }
                std::sort(names.begin(), names.end());
                for (const std::string& n : names)
                    got += n + "\n";
            } else {
                got.assign(reinterpret_cast<char*>(data), count);
            }
            XFree(data);
            return got;
        }
        Pump(10);
        XSync(peer, False);
    }
    return "<no answer>";
}

} // namespace

TEST(X11Clipboard, FormatsByNameGoToAnotherClientAndItsCopyTakesTheirPlace)
{
    ZUVI_REQUIRE_XVFB();
    ASSERT_TRUE(W32_X11InUse());
    EXPECT_TRUE(W32_ClipboardShared());
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const Window own = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
    ASSERT_NE(stream, 0u);
    // Bytes as they are, nuls and all.
    const std::string objects("ZU\0\x01\xff objets", 12);

    ASSERT_TRUE(OpenClipboard(kOwner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(stream, Block(objects)), nullptr);
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(std::string("\xe9t\xe9", 4))), nullptr);
    ASSERT_TRUE(CloseClipboard());
    const DWORD mine = GetClipboardSequenceNumber();
    EXPECT_EQ(Ask(peer, own, "TARGETS"), "STRING\nTARGETS\nUTF8_STRING\nZuvi-1.0-stream\n");
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), objects);
    EXPECT_EQ(Ask(peer, own, "STRING"), "\xe9t\xe9");
    EXPECT_EQ(Ask(peer, own, "UTF8_STRING"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(Ask(peer, own, "PIXMAP"), "<none>");
    // The process reads its own, and tells nothing new.
    Pump(100);
    EXPECT_EQ(GetClipboardSequenceNumber(), mine);
    ASSERT_TRUE(OpenClipboard(kOwner));
    EXPECT_EQ(BytesOf(GetClipboardData(stream)), objects);
    CloseClipboard();

    {
        // Another client's copy: objects, no text.
        const std::string theirs("autres objets");
        XClipboardHolder holder({{"Zuvi-1.0-stream", theirs}});
        bool told = false;
        for (int round = 0; round < 200 && !told; ++round) {
            Pump(10);
            told = GetClipboardSequenceNumber() != mine;
        }
        EXPECT_TRUE(told) << "the sequence number did not move";
        EXPECT_TRUE(IsClipboardFormatAvailable(stream));
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "the text kept is older";
        ASSERT_TRUE(OpenClipboard(kOwner));
        EXPECT_EQ(BytesOf(GetClipboardData(stream)), theirs);
        EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
        CloseClipboard();
    }
    // Its client gone, the clipboard holds nothing.
    Pump(100);
    EXPECT_FALSE(IsClipboardFormatAvailable(stream));

    // While a new copy is under way, another client gets what was closed
    // last (the bytes stay in the store, not copied for it); once the copy
    // is closed, the new bytes.
    ASSERT_TRUE(OpenClipboard(kOwner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(stream, Block(objects)), nullptr);
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(std::string("texte\0reste", 11))), nullptr);
    ASSERT_TRUE(CloseClipboard());
    const std::string next("nouveaux objets");
    ASSERT_TRUE(OpenClipboard(kOwner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(stream, Block(next)), nullptr);
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), objects);
    EXPECT_EQ(Ask(peer, own, "STRING"), "texte");
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), next);
    EXPECT_EQ(Ask(peer, own, "STRING"), "<none>");
    XCloseDisplay(peer);
}

namespace {

// Waits until the process has heard of a change of the clipboard's owner.
bool SequenceMoves(DWORD from)
{
    for (int round = 0; round < 200; ++round) {
        Pump(10);
        if (GetClipboardSequenceNumber() != from)
            return true;
    }
    return false;
}

} // namespace

TEST(X11Clipboard, AnotherClientsTextIsReadFromUtf8WhereItOffersIt)
{
    ZUVI_REQUIRE_XVFB();
    struct Case {
        std::vector<std::pair<std::string, std::string>> offered;
        const char* text; // null: no text on the clipboard
        XClipboardHolder::Answers answers = XClipboardHolder::kAnswers;
    } const cases[] = {
        {{{"UTF8_STRING", "\xc3\xa9t\xc3\xa9"}}, "\xe9t\xe9"},
        {{{"STRING", "ete"}, {"UTF8_STRING", "\xc3\xa9t\xc3\xa9"}}, "\xe9t\xe9"},
        {{{"STRING", "\xe9t\xe9"}}, "\xe9t\xe9"},
        // Beyond ISO 8859-1, a byte that begins no character, one cut
        // short, a surrogate and too long a form: one '?' each.
        {{{"UTF8_STRING", "\xe2\x82\xac 1\xff \xc3\xf0\x9f\x98\x80 \xed\xa0\x80 \xc0\xaf"}},
         "? 1? ?? ??? ??"},
        // Up to the first nul, as the format reads.
        {{{"UTF8_STRING", std::string("a\0b", 3)}}, "a"},
        {{{"Zuvi-1.0-stream", "objets"}}, nullptr},
        // An owner whose TARGETS answer is no list is asked for the text.
        {{{"STRING", "\xe9t\xe9"}}, "\xe9t\xe9", XClipboardHolder::kNoTargetList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered.front().second);
        const DWORD before = GetClipboardSequenceNumber();
        XClipboardHolder holder(c.offered, c.answers);
        ASSERT_TRUE(holder.Holds());
        ASSERT_TRUE(SequenceMoves(before));
        EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT) != FALSE, c.text != nullptr);
        ASSERT_TRUE(OpenClipboard(kOwner));
        const HANDLE text = GetClipboardData(CF_TEXT);
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_EQ(BytesOf(text), std::string(c.text) + '\0');
        CloseClipboard();
    }
}

TEST(X11Clipboard, AnOwnerListingAMillionTargetsIsReadInOneShortRequest)
{
    ZUVI_REQUIRE_XVFB();
    // The text first, then a million fillers: the list is read once, its
    // first few hundred named in one request, and the text pastes.
    Pump(100);
    const DWORD before = GetClipboardSequenceNumber();
    XClipboardHolder holder({{"UTF8_STRING", "\xc3\xa9t\xc3\xa9"}}, XClipboardHolder::kAnswers,
                            1000000);
    ASSERT_TRUE(holder.Holds());
    ASSERT_TRUE(SequenceMoves(before));
    unsigned long names_before = 0;
    const unsigned long requests_before = W32_X11TargetNameRequests(&names_before);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(kOwner));
    EXPECT_EQ(BytesOf(GetClipboardData(CF_TEXT)), std::string("\xe9t\xe9", 4));
    CloseClipboard();
    unsigned long names = 0;
    EXPECT_EQ(W32_X11TargetNameRequests(&names), requests_before + 1);
    EXPECT_GE(names - names_before, 2u);
    EXPECT_LE(names - names_before, 512u);
}

TEST(X11Clipboard, TheNoticeComesWithAnotherClientsCopyOnly)
{
    ZUVI_REQUIRE_XVFB();
    // What earlier clients left behind is heard first.
    Pump(200);
    int heard = 0;
    W32_SetClipboardNotice([](void* count) { ++*static_cast<int*>(count); }, &heard);
    // The process's own copy, then a rest: nothing.
    ASSERT_TRUE(OpenClipboard(kOwner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(std::string("mien", 5))), nullptr);
    ASSERT_TRUE(CloseClipboard());
    Pump(300);
    EXPECT_EQ(heard, 0);
    {
        // Another client's copy is heard once, and its going once more.
        XClipboardHolder holder({{"STRING", std::string("autre")}});
        for (int round = 0; round < 200 && heard == 0; ++round)
            Pump(10);
        Pump(200);
        EXPECT_EQ(heard, 1);
    }
    for (int round = 0; round < 200 && heard == 1; ++round)
        Pump(10);
    EXPECT_EQ(heard, 2);
    W32_SetClipboardNotice(nullptr, nullptr);
}

namespace {

// The renderer of the tests: gives its bytes (none when empty) for the
// format it is asked, and counts the calls.
struct Renderer {
    std::string bytes;
    int calls = 0;
    static void Render(UINT format, void* self)
    {
        Renderer& r = *static_cast<Renderer*>(self);
        ++r.calls;
        if (!r.bytes.empty())
            SetClipboardData(format, Block(r.bytes));
    }
};

} // namespace

// A promised format is offered at once and made when first asked for, by
// another client or by this process, once: the clipboard does not change
// hands for it. A later copy drops the promise; a renderer that gives
// nothing leaves the format refused, and is asked again next time.
TEST(X11Clipboard, APromisedFormatIsMadeOnceWhenFirstAskedFor)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const Window own = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
    Renderer renderer;
    renderer.bytes.assign("ZU\0\x02 promis", 11);
    W32_SetClipboardRenderer(&Renderer::Render, &renderer);
    auto promise = [&](bool text) {
        ASSERT_TRUE(OpenClipboard(kOwner));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_TRUE(W32_PromiseClipboardData(stream));
        if (text) {
            ASSERT_NE(SetClipboardData(CF_TEXT, Block(std::string("texte", 6))), nullptr);
        }
        ASSERT_TRUE(CloseClipboard());
    };

    promise(true);
    const DWORD mine = GetClipboardSequenceNumber();
    EXPECT_EQ(Ask(peer, own, "TARGETS"), "STRING\nTARGETS\nUTF8_STRING\nZuvi-1.0-stream\n");
    EXPECT_TRUE(IsClipboardFormatAvailable(stream));
    EXPECT_EQ(renderer.calls, 0);
    EXPECT_EQ(Ask(peer, own, "STRING"), "texte");
    EXPECT_EQ(renderer.calls, 0);
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), renderer.bytes);
    EXPECT_EQ(renderer.calls, 1);
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), renderer.bytes);
    ASSERT_TRUE(OpenClipboard(kOwner));
    EXPECT_EQ(BytesOf(GetClipboardData(stream)), renderer.bytes);
    CloseClipboard();
    EXPECT_EQ(renderer.calls, 1);
    Pump(100);
    EXPECT_EQ(GetClipboardSequenceNumber(), mine) << "the clipboard changed hands";
    EXPECT_EQ(XGetSelectionOwner(peer, XInternAtom(peer, "CLIPBOARD", False)) != None, true);

    // Read here first.
    promise(false);
    ASSERT_TRUE(OpenClipboard(kOwner));
    EXPECT_EQ(BytesOf(GetClipboardData(stream)), renderer.bytes);
    CloseClipboard();
    EXPECT_EQ(renderer.calls, 2);
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), renderer.bytes);
    EXPECT_EQ(renderer.calls, 2);

    // A text copied since: the promise is gone.
    promise(false);
    ASSERT_TRUE(OpenClipboard(kOwner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(std::string("seul", 5))), nullptr);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), "<none>");
    EXPECT_FALSE(IsClipboardFormatAvailable(stream));
    EXPECT_EQ(renderer.calls, 2);

    // Nothing given: refused, and asked again.
    renderer.bytes.clear();
    promise(false);
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), "<none>");
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), "<none>");
    EXPECT_EQ(renderer.calls, 4);
    W32_SetClipboardRenderer(nullptr, nullptr);
    XCloseDisplay(peer);
}

namespace {

// Bytes of every value, nuls among them, in no short cycle.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4093) & 0xFF);
    return bytes;
}

} // namespace

// A target larger than the server's largest request goes in pieces (the
// announcement, then a piece each time the reader deletes the one before)
// and reaches a client that reads so whole, for every target offered; a
// reader that stops reading is told once its time is up, and nothing else
// changes.
TEST(X11Clipboard, ATargetBeyondTheServersLargestRequestReachesAnotherClientWhole)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const size_t largest = size_t(XExtendedMaxRequestSize(peer)) * 4;
    ASSERT_GT(largest, 0u);
    ASSERT_LE(largest, size_t(4) << 20) << "the test server's largest request";
    const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
    const std::string objects = Pattern(largest + 1000);
    std::string text(largest + 1000, 'a');
    for (size_t i = 0; i < text.size(); i += 3)
        text[i] = '\xe9';
    std::string utf8;
    for (char c : text)
        utf8 += c == '\xe9' ? std::string("\xc3\xa9") : std::string(1, c);
    ASSERT_TRUE(OpenClipboard(kOwner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(stream, Block(objects)), nullptr);
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(text + '\0')), nullptr);
    ASSERT_TRUE(CloseClipboard());
    struct Told {
        std::vector<std::string> causes;
        static void Tell(const char* cause, void* self)
        {
            static_cast<Told*>(self)->causes.push_back(cause);
        }
    } told;
    W32_SetClipboardFailureNotice(&Told::Tell, &told);
    const struct {
        const char* target;
        const std::string& bytes;
    } cases[] = {{"Zuvi-1.0-stream", objects}, {"STRING", text}, {"UTF8_STRING", utf8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::string got;
        EXPECT_TRUE(XReadClipboard(peer, c.target, got, [] { Pump(10); }));
        EXPECT_EQ(got.size(), c.bytes.size());
        EXPECT_TRUE(got == c.bytes) << "the bytes differ";
    }
    Pump(50);
    EXPECT_TRUE(told.causes.empty());

    // A reader that takes the announcement and reads nothing more.
    W32_SetTestClock(1700000000000LL);
    std::string got;
    EXPECT_TRUE(XReadClipboard(
        peer, "Zuvi-1.0-stream", got, [] { Pump(10); }, true));
    W32_AdvanceTestClock(4000);
    Pump(50);
    EXPECT_TRUE(told.causes.empty()) << "told before its time";
    W32_AdvanceTestClock(2000);
    Pump(50);
    ASSERT_EQ(told.causes.size(), 1u);
    EXPECT_EQ(told.causes[0], "l'autre programme n'en a pas lu la suite dans les 5 secondes");
    W32_ClearTestClock();
    // The copy stays on offer, whole.
    EXPECT_TRUE(XReadClipboard(peer, "Zuvi-1.0-stream", got, [] { Pump(10); }));
    EXPECT_TRUE(got == objects);
    W32_SetClipboardFailureNotice(nullptr, nullptr);
    XCloseDisplay(peer);
}

// Another client's copy offered in pieces is read to its empty end; one
// whose pieces stop coming, or whose owner does not answer, gives nothing
// and says why.
TEST(X11Clipboard, AnotherClientsCopyInPiecesIsReadWhole)
{
    ZUVI_REQUIRE_XVFB();
    const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
    const std::string theirs = Pattern(size_t(3) << 20);
    const struct {
        XClipboardHolder::Answers answers;
        const char* cause; // null: read whole
    } cases[] = {
        {XClipboardHolder::kAnswers, nullptr},
        {XClipboardHolder::kStopsMidway,
         "l'autre programme n'en a pas envoy\xe9 la suite dans les 5 secondes"},
        {XClipboardHolder::kSilent, "l'autre programme n'a pas r\xe9pondu \xe0 temps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        const DWORD before = GetClipboardSequenceNumber();
        XClipboardHolder holder({{"Zuvi-1.0-stream", theirs}}, c.answers, 0, 256 << 10);
        ASSERT_TRUE(holder.Holds());
        ASSERT_TRUE(SequenceMoves(before));
        ASSERT_TRUE(OpenClipboard(kOwner));
        const HANDLE block = GetClipboardData(stream);
        const char* cause = W32_ClipboardReadFailure();
        if (c.cause == nullptr) {
            const std::string got = BytesOf(block);
            EXPECT_EQ(got.size(), theirs.size());
            EXPECT_TRUE(got == theirs) << "the bytes differ";
            EXPECT_EQ(cause, nullptr);
        } else {
            EXPECT_EQ(block, nullptr);
            EXPECT_STREQ(cause, c.cause);
        }
        CloseClipboard();
    }
}
