// What typing and a blinking caret cost on the page, in the whole program
// started headless (its App, main window and palettes, input injected as the
// display reports it), each step up to the screen settled, the processor
// time of the whole process:
//
//   KeyNothing   a letter pressed and released while the page holds the
//                keys and nothing is edited, the pointer resting on the
//                page: a key that changes nothing; "put_bytes" the bytes of
//                the pixels sent to the screen a key (4 a pixel). Beside
//                it, in the same run, the pointer moved by one pixel over
//                the same page (PointerPixel).
//   PointerPixel one pixel of pointer motion with the selection tool,
//                the reticle hidden (as a new document has it), and shown
//                (PointerPixelReticle); "put_bytes" the bytes sent to the
//                screen a motion. Beside them, the status line's
//                coordinates field given a new text and shown, all that a
//                motion changes with the reticle hidden (StatusField).
//   TypeText     120 letters typed into a line of text, each pressed,
//                released and shown before the next; the last one is
//                checked on the screen, and "last_ms" is the time from its
//                press to its letter shown.
//   CaretBlink   a round of the text caret's blinking while that text is
//                edited, the pointer resting on the page: the twelve ticks
//                of the round, two of them showing or hiding the caret;
//                "put_bytes" the bytes sent a blink and "core_percent" the
//                processor time of the rounds over their length. Beside it,
//                the caret of the main window's zoom field (ZoomFieldBlink).
//
// Each on an empty page (/0) and on a page of 64,000 filled rectangles
// (/64000) under the text; the benchmarks of the empty page run first.
#include "app/fontdef.h"
#include "app/gralinetext.h"
#include "bench/pageshell.h"
#include "si/textline.h"
#include "si/texttag.h"
#include "si/time.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kBigPage = 64000;
const int kTyped = 120;

// The program as its start-up makes it, on the headless screen with the
// test clock, and a pump that serves events as the main loop does.
class Shell : public PageShell {
public:
    // The page clicked where nothing lies: the page holds the keys and the
    // pointer rests on it.
    Shell() { ClickPage(Resting()); }
    void Key(UINT vk, UINT scan, bool down)
    {
        W32_HeadlessKey(vk, scan, false, down);
        Pump();
    }
    void Tick(int ms)
    {
        W32_AdvanceTestClock(ms);
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
        Pump();
    }
    // Where the pointer rests: the page's upper left quarter, off the text
    // and between the rectangles of the big page.
    static DPoint Resting() { return DPoint{-52.0, 70.0}; }
    // The line of text, on the page's lower half.
    static DPoint TextAt() { return DPoint{-100.0, -60.0}; }

    // The text edited on the page: made on first use as a user makes it,
    // a click of the text tool and a letter typed, in small letters (the
    // size chosen in the attributes palette) so that the 120 typed stay on
    // the page.
    CTreeNodeRef Text()
    {
        if (text.IsValid())
            return text;
        CFontDefRef font(ZuObjectRef(app->RetDefDlg()->RetDefinition(CGraLineText::FONT)));
        if (font.IsInvalid())
            std::abort();
        font->SetScale(2.0);
        ChooseTool(7);
        ClickPage(TextAt());
        Key('L', 0x26, true);
        Key('L', 0x26, false);
        text = view->RetEditedTextNode();
        if (text.IsInvalid())
            std::abort();
        return text;
    }
    // The text taken into editing by a click with the text tool at its
    // end, the pointer then resting on the page.
    void EditText()
    {
        Text();
        ChooseTool(7);
        const DRect b = CGraObjectRef(text->RetObject())->GetBoundingBox();
        ClickPage(DPoint{b.x2 - 0.2, (b.y1 + b.y2) / 2});
        int x = 0, y = 0;
        ScreenPoint(Resting(), x, y);
        Mouse(x, y, 0);
        if (!view->RetInput().caretShown)
            std::abort();
    }
    // The rectangles of the big page, in a grid over the page under the
    // text.
    void MakeBigPage()
    {
        if (big)
            return;
        big = true;
        int columns = 0;
        DPoint cell{0, 0};
        AddSpreadRectangles(kBigPage, text, columns, cell);
    }
    bool IsBig() const { return big; }

    // What the screen shows of a rectangle of screen points.
    std::vector<uint32_t> Shown(int x1, int y1, int x2, int y2)
    {
        app->SyncWindows(true);
        RECT r{};
        GetWindowRect(Hwnd(), &r);
        std::vector<uint32_t> out;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                uint32_t p = 0;
                W32_HeadlessWindowPixel(Hwnd(), x - r.left, y - r.top, p);
                out.push_back(p & 0xFFFFFF);
            }
        return out;
    }

private:
    CTreeNodeRef text;
    bool big = false;
};

Shell& TheShell()
{
    static Shell* shell = new Shell();
    return *shell;
}

// The shell with the page the benchmark asks for: false (and the
// benchmark skipped) when an empty page is asked after the big one was
// made.
bool PageOf(benchmark::State& state, Shell& s)
{
    if (state.range(0) == 0) {
        if (s.IsBig()) {
            state.SkipWithError("the empty page's benchmarks run before the big page's");
            return false;
        }
        return true;
    }
    s.MakeBigPage();
    return true;
}

// The pointer at its resting point on the page, the selection tool, the
// page holding the keys.
void RestOnPage(Shell& s)
{
    if (s.view->RetPaletteTool(2) != 6)
        s.ChooseTool(6);
    s.ClickPage(Shell::Resting());
}

void BM_KeyNothing(benchmark::State& state)
{
    Shell& s = TheShell();
    if (!PageOf(state, s))
        return;
    RestOnPage(s);
    // The first key after the click shows the reticle the click hid.
    s.Key('Q', 0x10, true);
    s.Key('Q', 0x10, false);
    const unsigned long long put = W32_HeadlessPutPixels();
    const unsigned renders = s.view->RetRenderCount();
    for (auto _ : state) {
        s.Key('Q', 0x10, true);
        s.Key('Q', 0x10, false);
    }
    state.counters["put_bytes"] = benchmark::Counter(4.0 * double(W32_HeadlessPutPixels() - put) /
                                                     double(state.iterations()));
    if (s.view->RetRenderCount() != renders)
        state.SkipWithError("a key that changes nothing rendered the page");
}

// The pointer moved by one pixel and back, with the reticle hidden (as a
// new document has it) or shown; "put_bytes" the bytes of the pixels sent
// to the screen a motion.
void PointerPixel(benchmark::State& state, bool reticle)
{
    Shell& s = TheShell();
    if (!PageOf(state, s))
        return;
    RestOnPage(s);
    CViewRef settings = s.view->RetView();
    settings->switches[CView::RETICULE_VISIBLE] = reticle;
    int x = 0, y = 0;
    s.ScreenPoint(Shell::Resting(), x, y);
    int step = 0;
    s.Mouse(x + (++step & 1), y, 0);
    const unsigned long long put = W32_HeadlessPutPixels();
    for (auto _ : state)
        s.Mouse(x + (++step & 1), y, 0);
    state.counters["put_bytes"] = benchmark::Counter(4.0 * double(W32_HeadlessPutPixels() - put) /
                                                     double(state.iterations()));
    settings->switches[CView::RETICULE_VISIBLE] = false;
    s.Mouse(x, y, 0);
}

void BM_PointerPixel(benchmark::State& state)
{
    PointerPixel(state, false);
}

void BM_PointerPixelReticle(benchmark::State& state)
{
    PointerPixel(state, true);
}

// The reference of a motion: the status line's coordinates field given
// another text and shown, as a motion of one pixel changes it, and
// nothing else.
void BM_StatusField(benchmark::State& state)
{
    Shell& s = TheShell();
    if (!PageOf(state, s))
        return;
    RestOnPage(s);
    const ZuTextTagRef field = s.app->RetMainWindowObject()->RetInfoTag(0);
    const char* const texts[2] = {"  X=52,35 Y=70,00", "  X=52,00 Y=70,00"};
    int step = 0;
    const unsigned long long put = W32_HeadlessPutPixels();
    for (auto _ : state) {
        field->SetText(ZuTextRef(texts[++step & 1]));
        field->Display(true);
        s.Pump();
    }
    state.counters["put_bytes"] = benchmark::Counter(4.0 * double(W32_HeadlessPutPixels() - put) /
                                                     double(state.iterations()));
}

// The processor time of the whole process so far, in seconds.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The key of a lower-case letter or the space.
void TypeKey(Shell& s, char c, bool down)
{
    if (c == ' ')
        s.Key(VK_SPACE, 0x39, down);
    else
        s.Key(UINT(c - 'a' + 'A'), 0x1E, down);
}

// Letters typed into the edited text, each shown before the next; the
// last one looked for on the screen, right of where the caret stood.
void BM_TypeText(benchmark::State& state)
{
    Shell& s = TheShell();
    if (!PageOf(state, s))
        return;
    s.EditText();
    static const char kSentence[] = "le chat dort sous la table du salon ";
    bool shown = true;
    // From the last key's press to its letter on the screen, the longest.
    double lastMs = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kTyped; ++i) {
            const char c = i + 1 < kTyped ? kSentence[size_t(i) % (sizeof kSentence - 1)] : 'm';
            if (i + 1 < kTyped) {
                TypeKey(s, c, true);
                TypeKey(s, c, false);
                continue;
            }
            state.PauseTiming();
            // The caret where the view draws it: the letter comes right of it.
            const DPoint a = s.view->RetOverlay().cursorEnds[0];
            const DPoint b = s.view->RetOverlay().cursorEnds[1];
            int x = 0, top = 0, bottom = 0;
            s.ScreenPoint(DPoint{a.x, std::max(a.y, b.y)}, x, top);
            s.ScreenPoint(DPoint{a.x, std::min(a.y, b.y)}, x, bottom);
            const std::vector<uint32_t> before = s.Shown(x + 2, top, x + 6, bottom);
            state.ResumeTiming();
            const auto pressed = std::chrono::steady_clock::now();
            TypeKey(s, c, true);
            TypeKey(s, c, false);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - pressed;
            state.PauseTiming();
            lastMs = std::max(lastMs, took.count());
            const std::vector<uint32_t> after = s.Shown(x + 2, top, x + 6, bottom);
            bool inked = false;
            for (size_t k = 0; k < after.size(); ++k)
                inked = inked || (after[k] == 0 && before[k] != 0);
            shown = shown && inked;
            state.ResumeTiming();
        }
        state.PauseTiming();
        // The text typed over with one letter, for the next round (an
        // empty one would go at the end of the editing).
        s.Key(VK_HOME, 0x47, true);
        s.Key(VK_HOME, 0x47, false);
        s.Key(VK_SHIFT, 0x2A, true);
        s.Key(VK_END, 0x4F, true);
        s.Key(VK_END, 0x4F, false);
        s.Key(VK_SHIFT, 0x2A, false);
        TypeKey(s, 'l', true);
        TypeKey(s, 'l', false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTyped);
    state.counters["last_ms"] = lastMs;
    if (!shown)
        state.SkipWithError("the last letter typed is not on the screen");
}

// The counters of a blinking caret: bytes put a blink, and the processor
// time of the rounds over their length.
void BlinkCounters(benchmark::State& state, unsigned long long put, double seconds, double roundMs,
                   int blinksPerRound)
{
    const double blinks = double(blinksPerRound) * double(state.iterations());
    state.counters["put_bytes"] =
        benchmark::Counter(4.0 * double(W32_HeadlessPutPixels() - put) / blinks);
    state.counters["core_percent"] =
        benchmark::Counter(100.0 * seconds / (roundMs / 1000.0 * double(state.iterations())));
    state.SetItemsProcessed(int64_t(blinks));
}

// A round of the page caret's blinking: the ticks of the view's repeat
// through one round (twelve), two of them blinks.
void BM_CaretBlink(benchmark::State& state)
{
    Shell& s = TheShell();
    if (!PageOf(state, s))
        return;
    s.EditText();
    const int step = int(ZuLookMan::Current()->RetAutoRepeatTime());
    const unsigned long long put = W32_HeadlessPutPixels();
    const double cpu = ProcessSeconds();
    for (auto _ : state)
        for (int i = 0; i < 12; ++i)
            s.Tick(step);
    BlinkCounters(state, put, ProcessSeconds() - cpu, 12.0 * step, 2);
}

// The reference: the zoom field's caret, the field clicked, a round of
// its two blinks.
void BM_ZoomFieldBlink(benchmark::State& state)
{
    Shell& s = TheShell();
    if (!PageOf(state, s))
        return;
    const ZuTextLineRef zoom = s.app->RetMainWindowObject()->RetZoomLine();
    double wx = 0, wy = 0;
    s.Window()->GetWindowOrigin(wx, wy);
    const ZuRect& b = zoom->RetBox();
    s.ClickAt(int(wx + b.X1() + b.DX() / 2), int(wy + b.Y1() + b.DY() / 2));
    // The caret at the end of the text, which the click selected.
    s.Key(VK_END, 0x4F, true);
    s.Key(VK_END, 0x4F, false);
    const ZuLookManRef& look = ZuLookMan::Current();
    const int on = int(look->RetCursorOnTime()), off = int(look->RetCursorOffTime());
    const unsigned long long put = W32_HeadlessPutPixels();
    const double cpu = ProcessSeconds();
    for (auto _ : state) {
        s.Tick(off);
        s.Tick(on);
    }
    BlinkCounters(state, put, ProcessSeconds() - cpu, double(on + off), 2);
    RestOnPage(s);
}

} // namespace

// The empty page's first: the big page stays made.
BENCHMARK(BM_KeyNothing)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerPixel)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerPixelReticle)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusField)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomFieldBlink)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeText)
    ->Arg(0)
    ->Iterations(2)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretBlink)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyNothing)->Arg(kBigPage)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerPixel)->Arg(kBigPage)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeText)
    ->Arg(kBigPage)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretBlink)->Arg(kBigPage)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
