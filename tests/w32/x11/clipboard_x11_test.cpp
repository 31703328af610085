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
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/xclipboard.h"
#include "tests/support/xprogram.h"
#include "tests/support/xvfb.h"
#include "tests/support/xwindows.h"
#include "w32/backend.h"
#include "w32/debug.h"
#include "w32/kernel.h"
#include "w32/systime.h"
#include "w32/winuser.h"
#include "w32/x11.h"
#include "w32/x11box.h"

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
    EXPECT_EQ(Ask(peer, own, "TARGETS"),
              "MULTIPLE\nSTRING\nTARGETS\nTIMESTAMP\nUTF8_STRING\nZuvi-1.0-stream\n");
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
    EXPECT_EQ(Ask(peer, own, "TARGETS"),
              "MULTIPLE\nSTRING\nTARGETS\nTIMESTAMP\nUTF8_STRING\nZuvi-1.0-stream\n");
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

namespace {

// Random bytes of a seed, nuls and 0xFF among them.
std::string RandomBytes(std::mt19937& random, size_t size)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

// Another client's copy of the stream read by the display's backend, as a
// paste has it read: its bytes, or "<none>" with the cause. In pieces, the
// owner announces their size, or `announce` when that is not -1.
std::string ReadTheirs(const std::string& theirs, std::vector<size_t> pieces, long announce = -1)
{
    const DWORD before = GetClipboardSequenceNumber();
    XClipboardHolder holder({{"Zuvi-1.0-stream", theirs}}, XClipboardHolder::kAnswers, 0, 0, {},
                            std::move(pieces));
    holder.Announce(announce);
    if (!holder.Holds() || !SequenceMoves(before))
        return "<no owner>";
    std::string got;
    if (!W32_TheBackend().ClipboardData("Zuvi-1.0-stream", got)) {
        const char* cause = W32_ClipboardReadFailure();
        return std::string("<none>: ") + (cause != nullptr ? cause : "");
    }
    return got;
}

} // namespace

// The bytes read are the bytes the owner sent, however it sends them: in
// one property (up to the server's largest), or in pieces of any size (no
// bytes and one byte, at and across the piece's size, pieces as large as
// the server takes), and over a seeded random sequence of sizes and splits.
TEST(X11Clipboard, AnotherClientsCopyIsReadByteForByteHoweverItIsSent)
{
    ZUVI_REQUIRE_XVFB();
    std::mt19937 random(172);
    // The most one request of the owner's may put in a property.
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const size_t most = size_t(XExtendedMaxRequestSize(peer)) * 4 - 64;
    XCloseDisplay(peer);
    const struct {
        size_t size;
        std::vector<size_t> pieces; // empty: in one property
        long announce = -1;         // -1: the size itself
    } cases[] = {
        {0, {}},
        {1, {}},
        {4093, {}},
        {most, {}},
        {0, {4096}},
        {1, {4096}},
        {4095, {4096}},
        {4096, {4096}},
        {4097, {4096}},
        {3 * 4096 + 7, {4096}},
        {2003, {1}},
        {65536 + 5, {65536}},
        {123457, {1000, 1, 37, 4096, 65536}},
        {most, {most}},
        {most * 2 + 11, {most, 3}},
        // Announced as less than they are, more, or nothing at all.
        {50000, {4096}, 0},
        {50000, {4096}, 1},
        {50000, {4096}, 49999},
        {50000, {4096}, 50001},
        {50000, {4096}, 1L << 30},
        {3, {1}, 0xFFFFFFFFL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.size << " bytes in " << c.pieces.size() << " piece size(s), the first "
                     << (c.pieces.empty() ? 0 : c.pieces[0]) << ", announced " << c.announce);
        const std::string theirs = RandomBytes(random, c.size);
        const std::string got = ReadTheirs(theirs, c.pieces, c.announce);
        ASSERT_EQ(got.size(), theirs.size()) << got.substr(0, 200);
        EXPECT_TRUE(got == theirs) << "the bytes differ";
    }
    // Sizes and splits at random, from a seed: each copy in 1 to 80 pieces
    // of sizes about its share, some far from it.
    for (int round = 0; round < 24; ++round) {
        const size_t size = random() % 400000;
        const size_t share = size / (1 + random() % 80) + 1;
        std::vector<size_t> pieces(1 + random() % 6);
        for (size_t& p : pieces)
            p = random() % 4 == 0 ? 1 + random() % 9 : share / 2 + random() % (share + 1) + 1;
        // Announced as they are, or as any size up to twice theirs.
        const long announce = random() % 2 == 0 ? -1 : long(random() % (2 * size + 2));
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << size << " bytes, "
                     << "pieces about " << share << ", announced " << announce);
        const std::string theirs = RandomBytes(random, size);
        const std::string got = ReadTheirs(theirs, pieces, announce);
        ASSERT_EQ(got.size(), theirs.size()) << got.substr(0, 200);
        EXPECT_TRUE(got == theirs) << "the bytes differ";
    }
}

namespace {

// A property of the peer's window as it is: its type, format and items.
struct Raw {
    Atom type = None;
    int format = 0;
    std::vector<long> longs; // format 32
    std::string bytes;       // format 8
};

Raw RawProperty(Display* peer, Window own, Atom property)
{
    Raw raw;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(peer, own, property, 0, 1 << 20, True, AnyPropertyType, &raw.type,
                       &raw.format, &count, &after, &data);
    if (data != nullptr && raw.format == 32)
        raw.longs.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    else if (data != nullptr && raw.format == 8)
        raw.bytes.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return raw;
}

// Asks the clipboard's owner for a target into a property of the peer's
// window, the library serving meanwhile; the property of the answer (None
// when refused or not answered).
Atom AskInto(Display* peer, Window own, Atom target, Atom property)
{
    XConvertSelection(peer, XInternAtom(peer, "CLIPBOARD", False), target, property, own,
                      CurrentTime);
    XSync(peer, False);
    XEvent e;
    for (int round = 0; round < 400; ++round) {
        if (XCheckTypedWindowEvent(peer, own, SelectionNotify, &e))
            return e.xselection.property;
        Pump(10);
        XSync(peer, False);
    }
    return None;
}

// The server's time now, as a client learns it.
Time PeerServerTime(Display* peer, Window own)
{
    XSelectInput(peer, own, PropertyChangeMask);
    const Atom stamp = XInternAtom(peer, "PEER_STAMP", False);
    XChangeProperty(peer, own, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent e;
    do
        XWindowEvent(peer, own, PropertyChangeMask, &e);
    while (e.xproperty.atom != stamp);
    XSelectInput(peer, own, NoEventMask);
    return e.xproperty.time;
}

} // namespace

// The owner's conventions: TIMESTAMP gives the server's time at which the
// process took the clipboard; MULTIPLE serves each pair of target and
// property its list names and marks those it could not give with None.
TEST(X11Clipboard, TimestampAndMultipleAreAnswered)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const Window own = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
    const std::string objects("ZU\0\x03 multiples", 14);
    const Time before = PeerServerTime(peer, own);
    ASSERT_TRUE(OpenClipboard(kOwner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(stream, Block(objects)), nullptr);
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(std::string("\xe9t\xe9", 4))), nullptr);
    ASSERT_TRUE(CloseClipboard());
    const Time after = PeerServerTime(peer, own);

    auto atom = [&](const char* name) { return XInternAtom(peer, name, False); };
    const Atom into = atom("PEER_SELECTION");
    ASSERT_EQ(AskInto(peer, own, atom("TIMESTAMP"), into), into);
    const Raw stamp = RawProperty(peer, own, into);
    EXPECT_EQ(stamp.type, XA_INTEGER);
    ASSERT_EQ(stamp.longs.size(), 1u);
    EXPECT_GE(Time(stamp.longs[0]), before);
    EXPECT_LE(Time(stamp.longs[0]), after);

    // Pairs: two targets offered, one not, MULTIPLE itself, the time.
    const Atom pairs_property = atom("PEER_PAIRS");
    const Atom p[] = {atom("PEER_A"), atom("PEER_B"), atom("PEER_C"), atom("PEER_D"),
                      atom("PEER_E")};
    long pairs[] = {
        long(atom("UTF8_STRING")), long(p[0]), long(atom("Zuvi-1.0-stream")), long(p[1]),
        long(atom("PIXMAP")),      long(p[2]), long(atom("MULTIPLE")),        long(p[3]),
        long(atom("TIMESTAMP")),   long(p[4])};
    XChangeProperty(peer, own, pairs_property, atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs), 10);
    ASSERT_EQ(AskInto(peer, own, atom("MULTIPLE"), pairs_property), pairs_property);
    const Raw answered = RawProperty(peer, own, pairs_property);
    ASSERT_EQ(answered.longs.size(), 10u);
    const long want[] = {long(p[0]), long(p[1]), long(None), long(None), long(p[4])};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(answered.longs[size_t(2 * i)], pairs[2 * i]) << i;
        EXPECT_EQ(answered.longs[size_t(2 * i + 1)], want[i]) << i;
    }
    EXPECT_EQ(RawProperty(peer, own, p[0]).bytes, "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(RawProperty(peer, own, p[1]).bytes, objects);
    EXPECT_EQ(RawProperty(peer, own, p[2]).type, Atom(None));
    const Raw time_again = RawProperty(peer, own, p[4]);
    ASSERT_EQ(time_again.longs.size(), 1u);
    EXPECT_EQ(time_again.longs[0], stamp.longs[0]);
    // A MULTIPLE request without its list is refused.
    EXPECT_EQ(AskInto(peer, own, atom("MULTIPLE"), pairs_property), None);
    XCloseDisplay(peer);
}

namespace {

struct ToldCauses {
    std::vector<std::string> causes;
    static void Tell(const char* cause, void* self)
    {
        static_cast<ToldCauses*>(self)->causes.push_back(cause);
        // The loop's wait ends: the test looks at once.
        PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
    }
};

// Copies bytes beyond the server's largest request (they go in pieces).
std::string CopyLarge(Display* peer)
{
    const size_t largest = size_t(XExtendedMaxRequestSize(peer)) * 4;
    const std::string objects = Pattern(largest + 1000);
    const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
    EXPECT_TRUE(OpenClipboard(kOwner));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_NE(SetClipboardData(stream, Block(objects)), nullptr);
    EXPECT_TRUE(CloseClipboard());
    return objects;
}

// Whether any client but the peer (which selects nothing on it) is told of
// the window's property changes.
bool OthersSelect(Display* peer, Window w)
{
    XSelectInput(peer, w, NoEventMask);
    XWindowAttributes a;
    XGetWindowAttributes(peer, w, &a);
    return (a.all_event_masks & PropertyChangeMask) != 0;
}

} // namespace

// The reader's window is let go (no more of its property changes sent to
// the process) once its transfer in pieces ends, read whole or run out.
TEST(X11Clipboard, TheReadersWindowIsLetGoWhenItsTransferEnds)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const std::string objects = CopyLarge(peer);
    ToldCauses told;
    W32_SetClipboardFailureNotice(&ToldCauses::Tell, &told);
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops ? "reader stops" : "read whole");
        Window reader = None;
        std::string got;
        ASSERT_TRUE(XReadClipboard(
            peer, "Zuvi-1.0-stream", got, [] { Pump(10); }, stops, &reader));
        Pump(50);
        if (stops) {
            EXPECT_TRUE(OthersSelect(peer, reader)) << "not selected while under way";
            W32_X11AdvanceTransferClock(6000);
        } else {
            EXPECT_TRUE(got == objects);
        }
        // (The end of a transfer read whole is known once the server's word
        // of its last piece came back.)
        bool let_go = false;
        for (int round = 0; round < 200 && !let_go; ++round) {
            Pump(10);
            let_go = !OthersSelect(peer, reader);
        }
        EXPECT_TRUE(let_go);
        XDestroyWindow(peer, reader);
        XSync(peer, False);
    }
    Pump(50);
    ASSERT_EQ(told.causes.size(), 1u);
    EXPECT_EQ(told.causes[0], "l'autre programme n'en a pas lu la suite dans les 5 secondes");
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    W32_SetClipboardFailureNotice(nullptr, nullptr);
    XCloseDisplay(peer);
}

// With nothing else to wake it, the loop wakes when a reader's time runs
// out: the program at rest is told of a reader that never reads on.
TEST(X11Clipboard, AtRestAReaderThatNeverReadsIsToldWhenItsTimeRunsOut)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    CopyLarge(peer);
    ToldCauses told;
    W32_SetClipboardFailureNotice(&ToldCauses::Tell, &told);
    std::string got;
    Window reader = None;
    ASSERT_TRUE(XReadClipboard(
        peer, "Zuvi-1.0-stream", got, [] { Pump(10); }, true, &reader));
    // About two seconds of its time are left; then nothing but the wait.
    W32_X11AdvanceTransferClock(3000);
    Pump(10);
    EXPECT_TRUE(told.causes.empty()) << "told before its time";
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 6000, QS_ALLINPUT);
    ASSERT_EQ(told.causes.size(), 1u);
    EXPECT_EQ(told.causes[0], "l'autre programme n'en a pas lu la suite dans les 5 secondes");
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    W32_SetClipboardFailureNotice(nullptr, nullptr);
    XDestroyWindow(peer, reader);
    XCloseDisplay(peer);
}

// A reader whose window is gone before anything of the copy reached it
// asked for nothing anybody waits for: the program says nothing, whether
// the copy would have gone in one request or in pieces.
TEST(X11Clipboard, AReaderGoneBeforeAnythingWasSentIsNotTold)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    ToldCauses told;
    W32_SetClipboardFailureNotice(&ToldCauses::Tell, &told);
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "in pieces" : "in one request");
        if (large) {
            CopyLarge(peer);
        } else {
            const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
            ASSERT_TRUE(OpenClipboard(kOwner));
            ASSERT_TRUE(EmptyClipboard());
            ASSERT_NE(SetClipboardData(stream, Block("petit")), nullptr);
            ASSERT_TRUE(CloseClipboard());
        }
        Pump(50);
        const Window gone = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection(peer, XInternAtom(peer, "CLIPBOARD", False),
                          XInternAtom(peer, "Zuvi-1.0-stream", False),
                          XInternAtom(peer, "PEER_SELECTION", False), gone, CurrentTime);
        XDestroyWindow(peer, gone);
        XSync(peer, False);
        Pump(300);
        W32_X11AdvanceTransferClock(6000);
        Pump(100);
        EXPECT_TRUE(told.causes.empty()) << told.causes.front();
        told.causes.clear();
    }
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    W32_SetClipboardFailureNotice(nullptr, nullptr);
    XCloseDisplay(peer);
}

// A reader gone after some pieces reached it is told of once, with its
// cause; the copy stays on offer and the next reader gets it whole.
TEST(X11Clipboard, AReaderGoneMidwayIsToldOnce)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const std::string objects = CopyLarge(peer);
    ToldCauses told;
    W32_SetClipboardFailureNotice(&ToldCauses::Tell, &told);
    std::string got;
    Window reader = None;
    ASSERT_TRUE(XReadClipboard(
        peer, "Zuvi-1.0-stream", got, [] { Pump(10); }, true, &reader));
    const Atom into = XInternAtom(peer, "PEER_SELECTION", False);
    XSync(peer, False);
    XEvent stale;
    while (XCheckTypedWindowEvent(peer, reader, PropertyNotify, &stale)) {}
    XDeleteProperty(peer, reader, into); // asks for the first piece
    XFlush(peer);
    size_t pieces = 0;
    for (int round = 0; round < 500 && pieces < 2; ++round) {
        Pump(10);
        XEvent e;
        while (pieces < 2 && XCheckTypedWindowEvent(peer, reader, PropertyNotify, &e)) {
            if (e.xproperty.atom != into || e.xproperty.state != PropertyNewValue)
                continue;
            std::string piece;
            Atom type = None;
            ASSERT_TRUE(XTakeProperty(peer, reader, into, piece, &type));
            ASSERT_FALSE(piece.empty()) << "the copy ended after " << pieces << " pieces";
            ++pieces;
        }
    }
    ASSERT_EQ(pieces, 2u);
    XDestroyWindow(peer, reader);
    XSync(peer, False);
    for (int round = 0; round < 100 && told.causes.empty(); ++round)
        Pump(10);
    Pump(100);
    ASSERT_EQ(told.causes.size(), 1u);
    EXPECT_EQ(told.causes[0], "l'autre programme est parti");
    W32_X11AdvanceTransferClock(6000);
    Pump(100);
    EXPECT_EQ(told.causes.size(), 1u) << "told again: " << told.causes.back();
    EXPECT_TRUE(XReadClipboard(peer, "Zuvi-1.0-stream", got, [] { Pump(10); }));
    EXPECT_TRUE(got == objects);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    W32_SetClipboardFailureNotice(nullptr, nullptr);
    XCloseDisplay(peer);
}

// While a message box holds the thread that pumps, other clients still get
// their answers: the list of targets, and a copy in pieces read whole; no
// transfer fails for the time the box was up.
TEST(X11Clipboard, WhileABoxIsUpOtherClientsAreAnswered)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const std::string objects = CopyLarge(peer);
    Pump(50);
    ToldCauses told;
    W32_SetClipboardFailureNotice(&ToldCauses::Tell, &told);
    std::atomic<bool> box_seen{false}, targets_read{false}, objects_read{false};
    std::thread other([&] {
        Display* d = XOpenDisplay(nullptr);
        box_seen = XWaitUntil(d, [d] {
            return XFindWindow(
                       d,
                       [d](Window w) {
                           return XPropertyText(d, w, W32_X11_CLASS_PROPERTY) ==
                                      W32_X11_BOX_CLASS &&
                                  XViewable(d, w);
                       },
                       2) != 0;
        });
        std::string targets, got;
        targets_read = XReadClipboard(d, "TARGETS", targets, [] {}) && !targets.empty();
        objects_read = XReadClipboard(d, "Zuvi-1.0-stream", got, [] {}) && got == objects;
        const KeyCode code = XKeysymToKeycode(d, XK_Return);
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XCloseDisplay(d);
    });
    const int answer = MessageBoxA(nullptr,
                                   "Le fichier n'a pas pu \xea"
                                   "tre ouvert.",
                                   "Lumbra", MB_OK | MB_ICONERROR);
    other.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(box_seen);
    EXPECT_TRUE(targets_read) << "no answer while the box was up";
    EXPECT_TRUE(objects_read);
    Pump(100);
    W32_X11AdvanceTransferClock(6000);
    Pump(100);
    EXPECT_TRUE(told.causes.empty()) << told.causes.front();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    W32_SetClipboardFailureNotice(nullptr, nullptr);
    XCloseDisplay(peer);
}
