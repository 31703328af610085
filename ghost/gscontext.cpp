#include "ghost/gscontext.h"

#include "ghost/gifwriter.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/memzone.h"
#include "si/storage.h"
#include "si/rtclass.h"
#include "si/storagesync.h"
#include "w32/env.h"
#include "w32/file.h"
#include "w32/kernel.h"
#include "w32/names.h"
#include "zoveda/gfxsurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ZU_IMPLEMENT_CLASS(GSContext, "ghost/gscontext", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(GSContext, ZuiGrailHook)
ZU_IMPLEMENT_CLASS(GSBandContext, "ghost/gscontext", ZU_CLASS_PLAIN)

namespace {

// Every context takes the next number; the first is 1.
int context_counter = 0;
// The display context whose state and pixels are in the device (number 0
// and null before any), and the job that holds the interpreter.
int installed_number = 0;
GSContext* installed_context = nullptr;
GSContext* open_job = nullptr;
unsigned switch_count = 0;
// The display context whose pixels are in the device: the installed one,
// or, while a query context is installed, the one installed before it
// (null when the device holds no context's pixels).
GSContext* pixel_holder = nullptr;
unsigned pixel_copies = 0;
// Whether the installed query context asks over the pixel holder: the
// holder's state waits under a "gsave" and comes back with a "grestore",
// with no state saved or device installed either way.
bool query_over = false;
int number_under_query = 0;
// The size the display device was last grown to: what the contexts need.
uint32_t display_need_w = 0;
uint32_t display_need_h = 0;
// Whether text ran in the installed context since its pixels were last
// settled: the interpreter defers an erasepage until the next drawing, so
// the device's pixels may still show what the page held before it.
bool erase_may_pend = false;
// The entries of released contexts not yet taken out: those released while
// a job was open wait for its end, after its restore.
struct PendingForget {
    int number;
    bool display;
};
std::vector<PendingForget> pending_forget;

// The text that takes context `n`'s entry out of its dictionary.
int ForgetText(char* text, size_t size, const PendingForget& gone)
{
    return std::snprintf(text, size, "%s %d undef\n",
                         gone.display ? ".zuvi.states" : ".zuvi.devices", gone.number);
}

// A query over the pixel holder starts two levels above it, both marked by
// a black generation of their own (it shapes the conversion of colours to
// CMYK only, which a query does not paint, and "initgraphics" keeps it): a
// text of the query's that failed between its own "gsave" and "grestore",
// or saved more than it restored, leaves levels above them, and the end of
// the query takes off every level down to the holder's, which it tells by
// the holder's own black generation, noted as the query starts. A query
// that took off its own level stays above the holder's still. The
// interpreter has no operator that tells the depth of the graphics states,
// and a "save" would take back what the query defined in memory
// (procedures, fonts) that its port counts on.
//
// While a query context is installed, its texts find "gsave", "grestore"
// and "grestoreall" in a dictionary of its own on the dictionary stack,
// which count the levels the query saved and take off no more: a query's
// "grestore" beyond its own "gsave"s, or its "grestoreall", cannot reach
// the states under it (the holder's, with the levels the holder saved, or
// the interpreter's first). The count lives in local memory, so that a
// "restore" of the query's own takes it back to the level of its "save".
// Procedures bound before keep the operators; a name looked up costs
// nothing beside a question's text.
#define ZUVI_QUERY_GUARD_BEGIN                                                                     \
    "userdict /.zuvi.queryguard known not { currentglobal false setglobal\n"                       \
    "userdict /.zuvi.queryguard 4 dict dup begin /.zuvi.depth 0 def\n"                             \
    "/gsave { gsave userdict /.zuvi.queryguard get /.zuvi.depth 2 copy get 1 add put } bind def\n" \
    "/grestore { userdict /.zuvi.queryguard get /.zuvi.depth 2 copy get dup 0 gt\n"                \
    "{ 1 sub put grestore } { pop pop pop } ifelse } bind def\n"                                   \
    "/grestoreall { userdict /.zuvi.queryguard get /.zuvi.depth 2 copy get { grestore } repeat\n"  \
    "0 put } bind def end put setglobal } if\n"                                                    \
    "userdict /.zuvi.queryguard get dup /.zuvi.depth 0 put begin\n"
// The guard's dictionary comes off the stack when it is on top (a query
// that took it off, or left another above it, leaves the stack as it is).
#define ZUVI_QUERY_GUARD_END \
    "currentdict userdict /.zuvi.queryguard .knownget { eq { end } if } { pop } ifelse\n"
const char kQueryGuardBegin[] = ZUVI_QUERY_GUARD_BEGIN;
const char kQueryGuardEnd[] = ZUVI_QUERY_GUARD_END;
const char kQueryOverStart[] =
    "userdict /.zuvi.underquery currentblackgeneration put\n"
    "userdict /.zuvi.querymark known not { userdict /.zuvi.querymark { pop 0 } put } if\n"
    "gsave initgraphics newpath userdict /.zuvi.querymark get setblackgeneration "
    "gsave\n" ZUVI_QUERY_GUARD_BEGIN;
const char kQueryOverEnd[] = ZUVI_QUERY_GUARD_END
    "256 { currentblackgeneration userdict /.zuvi.underquery get eq { exit } if\n"
    "grestore } repeat\n";

// The query asking over the pixel holder ends: the holder's state comes
// back and the holder is the installed context again.
void EndQueryOver()
{
    if (!query_over)
        return;
    query_over = false;
    GSLib* lib = GSRetLib();
    if (lib && lib->IsInitialised()) {
        lib->Execute(kQueryOverEnd, static_cast<int>(sizeof kQueryOverEnd - 1));
        lib->ClearOutput();
    }
    installed_context = pixel_holder;
    installed_number = pixel_holder ? number_under_query : 0;
}

// What a context's entry in .zuvi.states holds: its matrix, its clip and,
// taken off the display device, its graphics state.
const char kStateText[] =
    "[ matrix currentmatrix gsave clippath false upath grestore nulldevice gstate ]";

const uint32_t kMaxSide = 32767;
// The byte counts of a context's buffers stay below the zones' 32-bit sizes.
const uint64_t kMaxPixels = (1u << 28);

bool SizeOk(uint32_t w, uint32_t h)
{
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide &&
           static_cast<uint64_t>(w) * h <= kMaxPixels;
}

// Contexts read from bytes share this many bytes of pixels, and may grow
// the display device to this many bytes at most: a document or message of
// many huge contexts then costs a few hundred megabytes at worst.
const uint64_t kFromBytesBudget = 64u << 20;
const uint64_t kFromBytesDevice = 64u << 20;
// What a context read from bytes costs besides its pixels, whatever its
// size: the interpreter runs to make its graphics state and keeps it, and
// the context keeps its buffers. Counted in the budget, so that a record of
// thousands of contexts of one pixel is bounded as one of a few large ones
// is (some thousand of them at most; those beyond stay empty).
const uint64_t kFromBytesEach = 64u << 10;
uint64_t from_bytes_in_use = 0;

// Null when the memory cannot be had: the context stays empty.
unsigned char* Allocate(size_t size, const char* name)
{
    try {
        return static_cast<unsigned char*>(
            Zuvi_app_zone->Alloc(static_cast<unsigned>(size), name, __LINE__, ZU_SRC_FILE));
    } catch (const ZuExcMemory&) {
        return nullptr;
    }
}

void Release(unsigned char*& block)
{
    if (block)
        ZuMemZone::FreeAnyZone(block, __LINE__, ZU_SRC_FILE);
    block = nullptr;
}

// The number in the C locale, whatever the process's locale.
void FormatReal(char* out, size_t size, double value)
{
    std::snprintf(out, size, "%f", value);
    for (char* p = out; *p; ++p)
        if (*p == ',')
            *p = '.';
}

// Writes what the interpreter wrote into the file through to the disk,
// so that the file is whole before it takes the target's place; a disk
// that cannot take it (full, failing) says so here.
bool SyncFile(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool synced = FlushFileBuffers(file) != FALSE;
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return synced;
}

bool FileHasBytes(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0;
    CloseHandle(file);
    return ok;
}

// A temporary file beside the target, made (empty, and readable by the
// user alone until it takes the target's place) by the platform layer
// under a name no other job holds; the interpreter then writes into it.
// A relative name gets "./" in front, so that Ghostscript never reads its
// first character as a pipe. A target whose name holds a '%' or a '|'
// lends it only its folder: the sandboxed interpreter opens no output
// whose name holds a pipe's mark, whatever is permitted.
bool TempName(char* out, size_t size, const char* target, const char* suffix)
{
    std::string beside = target[0] == '/' ? "" : "./";
    const char* const slash = std::strrchr(target, '/');
    if (std::strpbrk(target, "%|") == nullptr)
        beside += target;
    else if (slash != nullptr)
        beside.append(target, static_cast<size_t>(slash - target + 1));
    if (W32_CreateTemporaryFile(beside.c_str(), suffix, out, static_cast<DWORD>(size)) != 0)
        return true;
    out[0] = '\0';
    return false;
}

// Removes the temporary file, when there is one, and forgets its name.
void DropTemp(char* name)
{
    if (name[0])
        DeleteFileA(name);
    name[0] = '\0';
}

uint16_t To565(const unsigned char* bgr)
{
    return static_cast<uint16_t>(((bgr[2] >> 3) << 11) | ((bgr[1] >> 2) << 5) | (bgr[0] >> 3));
}

bool IsInk(const unsigned char* bgr)
{
    return bgr[2] * 299u + bgr[1] * 587u + bgr[0] * 114u < 128000u;
}

// The GIF devices that this Ghostscript lacks and the BMP device that
// renders the same colours.
struct GifDevice {
    const char* name;
    const char* through;
    int kind;
};
const GifDevice kGifDevices[] = {
    {"gifmono", "bmpmono", 1}, {"gifgray", "bmpgray", 2}, {"gif8", "bmp256", 3}};

// The file that render jobs append what they are sent to, so that an export
// can be compared with another interpreter's rendering of the same
// PostScript: named by LUMBRA_EXPORT_CAPTURE, read once, at the first render
// job; empty (off) without it.
char capture_name[MAX_PATH];
bool capture_known = false;

bool Capturing()
{
    if (!capture_known) {
        capture_known = true;
        DWORD n =
            GetEnvironmentVariableA("LUMBRA_EXPORT_CAPTURE", capture_name, sizeof capture_name);
        if (n == 0 || n >= sizeof capture_name)
            capture_name[0] = '\0';
    }
    return capture_name[0] != '\0';
}

// Appends the bytes to the capture file; a file that cannot be written is
// skipped: the capture never changes what the job does.
void Capture(const char* bytes, size_t size)
{
    HANDLE file = CreateFileA(capture_name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER end;
    end.QuadPart = 0;
    DWORD done = 0;
    if (SetFilePointerEx(file, end, nullptr, FILE_END))
        WriteFile(file, bytes, static_cast<DWORD>(size), &done, nullptr);
    CloseHandle(file);
}

// Printer names go to the print command: only plain ones are passed on.
bool PlainPrinterName(const char* name)
{
    if (!name || !*name)
        return false;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

// The largest paper side a print asks for, in points (35 m).
const double kMaxPaper = 100000.0;

// A length in millimetres for a media name: tenths at most, no zeros after.
std::string Millimetres(double mm)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.1f", std::round(mm * 10.0) / 10.0);
    std::string out = text;
    if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0)
        out.resize(out.size() - 2);
    return out;
}

// The name a print service knows a paper by (its sides in points, in any
// order): the usual sizes by their names, any other as a custom size in
// millimetres, upright.
std::string MediaName(double width, double height)
{
    struct Named {
        double width, height; // millimetres, upright
        const char* name;
    };
    static const Named kNamed[] = {
        {594.0, 841.0, "A1"},     {420.0, 594.0, "A2"},    {297.0, 420.0, "A3"},
        {210.0, 297.0, "A4"},     {148.0, 210.0, "A5"},    {105.0, 148.0, "A6"},
        {215.9, 279.4, "Letter"}, {215.9, 355.6, "Legal"},
    };
    const double w = std::min(width, height) * 25.4 / 72.0;
    const double h = std::max(width, height) * 25.4 / 72.0;
    for (const Named& n : kNamed)
        if (std::fabs(w - n.width) < 0.5 && std::fabs(h - n.height) < 0.5)
            return n.name;
    return "Custom." + Millimetres(w) + "x" + Millimetres(h) + "mm";
}

} // namespace

GSContext::GSContext()
    : device(nullptr), buffer(nullptr), type(0), number(0), width(0), height(0),
      background(ZU_COLOR_BLACK), buffer_size(0), pixels(nullptr), from_bytes(0), job_failed(false),
      gif_kind(0), print_to_file(false), print_file_proposed(false), output_file_failed(false),
      print_dialog()
{
    target[0] = temp_render[0] = temp_final[0] = '\0';
    permitted[0][0] = permitted[1][0] = '\0';
    capture_setup[0] = '\0';
    GSLazyStart();
}

GSContext::~GSContext()
{
    if (type == GS_CONTEXT_PRINTING)
        EndPrint();
    else if (type == GS_CONTEXT_RENDERING)
        EndRender();
    if (open_job == this)
        open_job = nullptr;
    ForgetEntry();
    RevokeOutput();
    FreeMemory();
}

void GSContext::ForgetEntry()
{
    if (number == 0)
        return;
    // A query asking over this context, or this query itself, ends first:
    // the state under it is the holder's.
    if (query_over && (installed_context == this || pixel_holder == this))
        EndQueryOver();
    if (installed_number == number) {
        // A query installed on its own takes its guard off.
        GSLib* running = GSRetLib();
        if (installed_context == this && query && running && running->IsInitialised()) {
            running->Execute(kQueryGuardEnd, static_cast<int>(sizeof kQueryGuardEnd - 1));
            running->ClearOutput();
        }
        // What the device holds belongs to no context now: the next switch
        // saves it as state zero, not under a number that is gone.
        installed_context = nullptr;
        installed_number = 0;
    }
    // Nor its pixels: they are not saved for a context made anew or gone.
    if (pixel_holder == this)
        pixel_holder = nullptr;
    GSLib* lib = GSRetLib();
    // Without an interpreter there is no entry to take out.
    if (lib && lib->IsInitialised())
        pending_forget.push_back(PendingForget{number, IsDisplay()});
    number = 0;
    ForgetPendingEntries();
}

void GSContext::ForgetPendingEntries()
{
    GSLib* lib = GSRetLib();
    if (open_job || !lib || !lib->IsInitialised())
        return;
    while (!pending_forget.empty()) {
        char text[64];
        ForgetText(text, sizeof text, pending_forget.back());
        pending_forget.pop_back();
        lib->Execute(text, static_cast<int>(std::strlen(text)));
    }
}

void GSContext::FreeMemory()
{
    Release(buffer);
    Release(pixels);
    buffer_size = 0;
    from_bytes_in_use -= from_bytes;
    from_bytes = 0;
}

int GSContext::RetInstalledNumber()
{
    return installed_number;
}

unsigned GSContext::RetSwitchCount()
{
    return switch_count;
}

unsigned GSContext::RetPixelCopyCount()
{
    return pixel_copies;
}

GSContext* GSContext::RetOpenJob()
{
    return open_job;
}

void GSContext::SetCaptureFile(const char* name)
{
    capture_known = true;
    std::snprintf(capture_name, sizeof capture_name, "%s",
                  name != nullptr && std::strlen(name) < sizeof capture_name ? name : "");
}

bool GSContext::Running() const
{
    GSLib* lib = GSRetLib();
    return lib && lib->IsInitialised();
}

bool GSContext::Run(const char* text)
{
    GSLib* lib = GSRetLib();
    if (!lib)
        return false;
    return lib->Execute(text, static_cast<int>(std::strlen(text))) == 0;
}

size_t GSContext::RetRowBytes() const
{
    if (type == GS_VIEW_MONO)
        return (static_cast<size_t>(width) + 7) / 8;
    if (type == GS_VIEW_RGB16_555 || type == GS_VIEW_RGB16_565)
        return 2 * static_cast<size_t>(width);
    return 3 * static_cast<size_t>(width);
}

// ---- Display contexts ----

void GSContext::SettleErase()
{
    // An empty fill draws nothing but carries out an erase still pending,
    // before the rows are read or written by hand (a pending erase would
    // otherwise wipe pixels written back, or those of the next context
    // installed).
    GSLib* lib = GSRetLib();
    if (!erase_may_pend || !installed_context || !lib || !lib->IsInitialised())
        return;
    erase_may_pend = false;
    static const char text[] = "gsave newpath fill grestore\n";
    lib->Execute(text, static_cast<int>(sizeof text - 1));
}

unsigned char* GSContext::Row24(int row)
{
    if (row < 0 || static_cast<uint32_t>(row) >= height)
        return nullptr;
    if (pixel_holder == this) {
        GSLib* lib = GSRetLib();
        unsigned char* p = nullptr;
        if (lib)
            lib->GetBitmapRow(lib->RetDisplayDevice(), &p, row);
        if (p && lib->RetDisplayWidth() >= static_cast<int>(width))
            return p;
        return nullptr;
    }
    return pixels ? pixels + static_cast<size_t>(row) * 3 * width : nullptr;
}

GSContext::Rows24 GSContext::AllRows24()
{
    Rows24 rows;
    if (pixel_holder == this) {
        GSLib* lib = GSRetLib();
        if (lib && lib->RetDisplayWidth() >= static_cast<int>(width)) {
            int count = 0;
            lib->GetBitmapRows(lib->RetDisplayDevice(), &rows.base, &rows.raster, &count);
            rows.count = rows.base ? std::min(count, static_cast<int>(height)) : 0;
        }
        return rows;
    }
    if (pixels) {
        rows.base = pixels;
        rows.raster = 3 * size_t(width);
        rows.count = static_cast<int>(height);
    }
    return rows;
}

void GSContext::SavePixels()
{
    GSLib* lib = GSRetLib();
    if (!lib || !pixels)
        return;
    ++pixel_copies;
    for (uint32_t r = 0; r < height; ++r) {
        unsigned char* p = nullptr;
        lib->GetBitmapRow(lib->RetDisplayDevice(), &p, static_cast<int>(r));
        if (p && lib->RetDisplayWidth() >= static_cast<int>(width))
            std::memcpy(pixels + static_cast<size_t>(r) * 3 * width, p,
                        3 * static_cast<size_t>(width));
    }
}

void GSContext::LoadPixels()
{
    GSLib* lib = GSRetLib();
    if (!lib || !pixels)
        return;
    ++pixel_copies;
    for (uint32_t r = 0; r < height; ++r) {
        unsigned char* p = nullptr;
        lib->GetBitmapRow(lib->RetDisplayDevice(), &p, static_cast<int>(r));
        if (p && lib->RetDisplayWidth() >= static_cast<int>(width))
            std::memcpy(p, pixels + static_cast<size_t>(r) * 3 * width,
                        3 * static_cast<size_t>(width));
    }
}

int GSContext::SaveInstalled(char* text, size_t size, bool keep)
{
    EndQueryOver();
    // The installed context's pixels go to its own rows; its state is kept
    // taken off the display device (a graphics state that holds the device
    // would bring back the device's size of that moment): the state itself,
    // and beside it the matrix and the clip, which the device's installation
    // resets. `gstate` alone copies the current state into a new object;
    // this interpreter never reclaims an object that `currentgstate` wrote
    // into (some 12 KB each), so the states are never written that way.
    // A query context paints nothing: no erase of its can pend.
    if (installed_context && !installed_context->query)
        SettleErase();
    if (!keep && pixel_holder) {
        pixel_holder->SavePixels();
        pixel_holder = nullptr;
    }
    // A query installed on its own takes its guard off first.
    const char* guard_end = installed_context && installed_context->query ? kQueryGuardEnd : "";
    return std::snprintf(text, size, "%s.zuvi.states %d %s put\n", guard_end, installed_number,
                         kStateText);
}

void GSContext::Uninstall()
{
    GSLib* lib = GSRetLib();
    if (!lib || !lib->IsInitialised() || open_job)
        return;
    char text[400];
    SaveInstalled(text, sizeof text);
    lib->Execute(text, static_cast<int>(std::strlen(text)));
    lib->ClearOutput();
    installed_context = nullptr;
    installed_number = 0;
}

bool GSContext::GrowDisplay(uint32_t w, uint32_t h)
{
    GSLib* lib = GSRetLib();
    if (!lib)
        return false;
    int dw = lib->RetDisplayWidth();
    int dh = lib->RetDisplayHeight();
    if (lib->RetDisplayDevice() && static_cast<int>(w) <= dw && static_cast<int>(h) <= dh)
        return true;
    // The device's bitmap is made anew: the installed context's pixels and
    // state go to their own place first.
    Uninstall();
    uint32_t nw = static_cast<int>(w) > dw ? w : static_cast<uint32_t>(dw);
    uint32_t nh = static_cast<int>(h) > dh ? h : static_cast<uint32_t>(dh);
    char text[200];
    std::snprintf(text, sizeof text,
                  "mark /HWSize [%u %u] .zuvi.display putdeviceprops pop flush\n", nw, nh);
    Run(text);
    lib->ClearOutput();
    if (nw > display_need_w)
        display_need_w = nw;
    if (nh > display_need_h)
        display_need_h = nh;
    return lib->RetDisplayWidth() >= static_cast<int>(w) &&
           lib->RetDisplayHeight() >= static_cast<int>(h);
}

bool GSContext::PrepareRender()
{
    if (!IsDisplay() || !device || !pixels || !Running() || open_job)
        return false;
    GSLib* lib = GSRetLib();
    const uint32_t need_w = display_need_w > width ? display_need_w : width;
    const uint32_t need_h = display_need_h > height ? display_need_h : height;
    if (!lib->RetDisplayDevice() || lib->RetDisplayWidth() < static_cast<int>(need_w) ||
        lib->RetDisplayHeight() < static_cast<int>(need_h)) {
        // The device is sized anew with no context installed, as when it
        // grows; the installed context's pixels that the smaller device no
        // longer holds are lost (the render draws them again).
        Uninstall();
        char text[200];
        std::snprintf(text, sizeof text,
                      "mark /HWSize [%u %u] .zuvi.display putdeviceprops pop flush\n", need_w,
                      need_h);
        Run(text);
        lib->ClearOutput();
    }
    MakeCurrent();
    return installed_context == this && lib->RetDisplayWidth() >= static_cast<int>(width) &&
           lib->RetDisplayHeight() >= static_cast<int>(height);
}

bool GSContext::FitsFromBytes(uint32_t w, uint32_t h)
{
    GSLib* lib = GSRetLib();
    if (!SizeOk(w, h) || !lib)
        return false;
    const uint64_t bytes = static_cast<uint64_t>(w) * h * 3 + kFromBytesEach;
    if (bytes > kFromBytesBudget - from_bytes_in_use)
        return false;
    const uint64_t dw = lib->RetDisplayDevice() ? static_cast<uint64_t>(lib->RetDisplayWidth()) : 0;
    const uint64_t dh =
        lib->RetDisplayDevice() ? static_cast<uint64_t>(lib->RetDisplayHeight()) : 0;
    const uint64_t nw = w > dw ? w : dw;
    const uint64_t nh = h > dh ? h : dh;
    const uint64_t now = dw * dh * 3;
    return nw * nh * 3 <= (now > kFromBytesDevice ? now : kFromBytesDevice);
}

void GSContext::MakeCurrent()
{
    if (number == installed_number && installed_context == this)
        return;
    if (open_job && open_job != this)
        throw GSException(1);
    if (!IsDisplay() || !device || (!pixels && !query) || !Running())
        return;
    GSLib* lib = GSRetLib();
    // Back from a query asked over this context: its state and pixels are
    // where it left them.
    if (query_over && pixel_holder == this) {
        EndQueryOver();
        ++switch_count;
        return;
    }
    // A query over the display context installed with its pixels: that
    // context's state is kept under a "gsave" and the query starts from a
    // fresh state on the same device. Installing a device and saving a
    // state cost far more than the question; the query keeps no state of
    // its own from one installation to the next (its port sets one up
    // before it asks).
    if (query && !query_over && installed_context && installed_context == pixel_holder &&
        !installed_context->query) {
        SettleErase();
        lib->Execute(kQueryOverStart, static_cast<int>(sizeof kQueryOverStart - 1));
        lib->ClearOutput();
        query_over = true;
        number_under_query = installed_number;
        installed_context = this;
        installed_number = number;
        ++switch_count;
        return;
    }
    char text[2000];
    // The device's pixels stay for a query context, and for the context
    // they are of (a query context was installed over it).
    int n = SaveInstalled(text, sizeof text, query || pixel_holder == this);
    // A query context starts afresh at each installation, as over another,
    // and inside its guard.
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n),
                  ".zuvi.states %d get aload pop setgstate\n.zuvi.display setdevice\n"
                  "exch setmatrix newpath uappend clip newpath%s\n%s",
                  number, query ? " initgraphics" : "", query ? kQueryGuardBegin : "");
    lib->Execute(text, static_cast<int>(std::strlen(text)));
    lib->ClearOutput();
    installed_context = this;
    installed_number = number;
    ++switch_count;
    if (!query && pixel_holder != this) {
        LoadPixels();
        pixel_holder = this;
    }
}

bool GSContext::CreateContext(uint32_t w, uint32_t h, int view_type)
{
    return NewDisplay(w, h, view_type, false);
}

bool GSContext::CreateQueryContext()
{
    return NewDisplay(1, 1, GS_VIEW_RGB24, true);
}

bool GSContext::NewDisplay(uint32_t w, uint32_t h, int view_type, bool for_query)
{
    if (!GSLazyStart() || !Running() || open_job)
        return false;
    if (!SizeOk(w, h) || view_type < 0 || view_type > 5)
        return false;
    if (type == GS_CONTEXT_PRINTING || type == GS_CONTEXT_RENDERING)
        return false;
    if (installed_context == this)
        Uninstall();
    ForgetEntry();
    FreeMemory();
    device = nullptr;
    width = w;
    height = h;
    type = view_type;
    query = for_query;
    number = ++context_counter;
    // A context that cannot have its device or its memory is left empty.
    const auto empty = [this] {
        device = nullptr;
        width = height = 0;
        return false;
    };
    if (!GrowDisplay(w, h))
        return empty();
    GSLib* lib = GSRetLib();
    char text[600];
    std::snprintf(text, sizeof text,
                  "gsave\n.zuvi.display setdevice\ninitgraphics\n"
                  ".zuvi.states %d %s put\ngrestore\n",
                  number, kStateText);
    bool ran = Run(text);
    lib->ClearOutput();
    void* taken = lib->TakeDevice();
    device = taken ? taken : lib->RetDisplayDevice();
    if (!ran || !device)
        return empty();
    if (query) {
        width = height = 0;
        return true;
    }
    size_t bytes = static_cast<size_t>(w) * h * 3;
    pixels = Allocate(bytes, "Card8");
    if (!pixels)
        return empty();
    std::memset(pixels, 0xFF, bytes);
    return true;
}

bool GSContext::Resize(uint32_t w, uint32_t h)
{
    if (!IsDisplay() || !device || !pixels || !Running() || !SizeOk(w, h))
        return false;
    MakeCurrent();
    if (!GrowDisplay(w, h))
        return false;
    if (installed_context == this)
        Uninstall();
    size_t bytes = static_cast<size_t>(w) * h * 3;
    unsigned char* resized = Allocate(bytes, "Card8");
    if (!resized)
        return false;
    std::memset(resized, 0xFF, bytes);
    uint32_t rows = h < height ? h : height;
    uint32_t cols = w < width ? w : width;
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(resized + static_cast<size_t>(r) * 3 * w,
                    pixels + static_cast<size_t>(r) * 3 * width, 3 * static_cast<size_t>(cols));
    Release(pixels);
    pixels = resized;
    from_bytes_in_use -= from_bytes;
    from_bytes = 0;
    width = w;
    height = h;
    MakeCurrent();
    Run("initclip\n");
    GSRetLib()->ClearOutput();
    return true;
}

void GSContext::ConvertRow(int row, unsigned char* out)
{
    ConvertRow(row, out, 0, width);
}

void GSContext::ConvertRow(int row, unsigned char* out, uint32_t from, uint32_t to)
{
    ConvertRow24(Row24(row), out, from, to);
}

void GSContext::ConvertRow24(const unsigned char* src, unsigned char* out, uint32_t from,
                             uint32_t to)
{
    size_t row_bytes = RetRowBytes();
    if (!src) {
        std::memset(out, 0, row_bytes);
        return;
    }
    if (type == GS_VIEW_MONO) {
        std::memset(out, 0, row_bytes);
        for (uint32_t x = from; x < to && x < width; ++x)
            if (!IsInk(src + 3 * x))
                out[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
    } else if (type == GS_VIEW_RGB16_555 || type == GS_VIEW_RGB16_565) {
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t v = To565(src + 3 * x);
            std::memcpy(out + 2 * x, &v, 2);
        }
    } else {
        std::memcpy(out, src, row_bytes);
    }
}

void GSContext::ReadBack()
{
    if (installed_context == this)
        SettleErase();
    if (!IsDisplay() || !device || !pixels)
        return;
    size_t row_bytes = RetRowBytes();
    size_t needed = row_bytes * height;
    // A resize may have made the context larger than the buffer.
    if (!buffer || buffer_size < needed) {
        Release(buffer);
        buffer_size = 0;
        buffer = Allocate(needed, "Card8");
        if (!buffer)
            return;
        buffer_size = needed;
    }
    GSLib* lib = GSRetLib();
    if (lib)
        lib->LockDevice(device);
    for (uint32_t i = 0; i < height; ++i)
        ConvertRow(static_cast<int>(height - 1 - i), buffer + i * row_bytes);
    if (lib)
        lib->UnlockDevice(device);
}

void GSContext::WriteBack()
{
    if (installed_context == this)
        SettleErase();
    if (!IsDisplay() || !device || !pixels || !buffer)
        return;
    size_t row_bytes = RetRowBytes();
    uint32_t rows = static_cast<uint32_t>(buffer_size / row_bytes);
    if (rows > height)
        rows = height;
    GSLib* lib = GSRetLib();
    if (lib)
        lib->LockDevice(device);
    for (uint32_t i = 0; i < rows; ++i) {
        unsigned char* dst = Row24(static_cast<int>(height - 1 - i));
        const unsigned char* src = buffer + i * row_bytes;
        if (!dst)
            continue;
        if (type == GS_VIEW_MONO) {
            for (uint32_t x = 0; x < width; ++x) {
                unsigned char v = (src[x >> 3] & (0x80u >> (x & 7))) ? 0xFF : 0x00;
                dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = v;
            }
        } else if (type == GS_VIEW_RGB16_555 || type == GS_VIEW_RGB16_565) {
            for (uint32_t x = 0; x < width; ++x) {
                uint16_t v;
                std::memcpy(&v, src + 2 * x, 2);
                unsigned r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
                dst[3 * x] = static_cast<unsigned char>((b << 3) | (b >> 2));
                dst[3 * x + 1] = static_cast<unsigned char>((g << 2) | (g >> 4));
                dst[3 * x + 2] = static_cast<unsigned char>((r << 3) | (r >> 2));
            }
        } else {
            std::memcpy(dst, src, row_bytes);
        }
    }
    if (lib)
        lib->UnlockDevice(device);
}

bool GSContext::TakeArea(const GSBandContextRef& band, uint32_t left, uint32_t right,
                         uint32_t bottom, uint32_t top)
{
    if (band.IsInvalid() || !IsDisplay() || installed_context != this || left > right ||
        right > width || bottom > top || top > height ||
        band->RetRowPixels() < static_cast<int>(3 * right))
        return false;
    // An erase held back would otherwise wipe the pixels taken.
    SettleErase();
    for (uint32_t r = bottom; r < top; ++r)
        if (!Row24(static_cast<int>(r)) || !band->SettledRow(static_cast<int>(r)))
            return false;
    for (uint32_t r = bottom; r < top; ++r)
        std::memcpy(Row24(static_cast<int>(r)) + 3 * static_cast<size_t>(left),
                    band->SettledRow(static_cast<int>(r)) + 3 * static_cast<size_t>(left),
                    3 * static_cast<size_t>(right - left));
    return true;
}

bool GSContext::LayArea(const GSBandContextRef& white, const GSBandContextRef& black, uint32_t left,
                        uint32_t right, uint32_t bottom, uint32_t top)
{
    if (white.IsInvalid() || black.IsInvalid() || !IsDisplay() || installed_context != this ||
        left > right || right > width || bottom > top || top > height ||
        white->RetRowPixels() < static_cast<int>(3 * right) ||
        black->RetRowPixels() < static_cast<int>(3 * right))
        return false;
    SettleErase();
    for (uint32_t r = bottom; r < top; ++r)
        if (!Row24(static_cast<int>(r)) || !white->SettledRow(static_cast<int>(r)) ||
            !black->SettledRow(static_cast<int>(r)))
            return false;
    const size_t from = 3 * static_cast<size_t>(left), to = 3 * static_cast<size_t>(right);
    for (uint32_t r = bottom; r < top; ++r) {
        unsigned char* below = Row24(static_cast<int>(r));
        const unsigned char* w = white->SettledRow(static_cast<int>(r));
        const unsigned char* b = black->SettledRow(static_cast<int>(r));
        for (size_t i = from; i < to; ++i) {
            // The two cases of opaque painting first: painted (the same
            // on white and on black), and not (white on white, black on
            // black: what lies below stays).
            if (w[i] == b[i])
                below[i] = w[i];
            else if (w[i] != 0xFF || b[i] != 0)
                below[i] = static_cast<unsigned char>(
                    std::clamp((255 * b[i] + (w[i] - b[i]) * below[i] + 127) / 255, 0, 255));
        }
    }
    return true;
}

// ---- Band contexts ----

bool GSBandContext::PrepareRender()
{
    GSLib* first = GSRetLib();
    if (!first || !first->IsInitialised() || !first->RetDisplayDevice())
        return false;
    if (!lib)
        lib = GSBandLib(lib_number);
    if (!lib || !lib->IsInitialised())
        return false;
    const int w = first->RetDisplayWidth(), h = first->RetDisplayHeight();
    if (!lib->RetDisplayDevice() || lib->RetDisplayWidth() != w || lib->RetDisplayHeight() != h) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "mark /HWSize [%d %d] .zuvi.display putdeviceprops pop flush\n", w, h);
        lib->Execute(text, static_cast<int>(std::strlen(text)));
        lib->ClearOutput();
    }
    return lib->RetDisplayDevice() && lib->RetDisplayWidth() == w && lib->RetDisplayHeight() == h;
}

bool GSBandContext::ExecuteText(const char* text, int length)
{
    const bool queue = TakeQueueNext();
    if (!text || !lib)
        return false;
    if (length <= 0)
        length = static_cast<int>(std::strlen(text));
    erase_may_pend = true;
    if (twin) {
        if (queue)
            twin->QueueNextText();
        twin->ExecuteText(text, length);
    }
    // Queued, the text runs on the second interpreter's own thread while
    // the caller writes the next.
    if (queue)
        return lib->ExecuteQueued(text, length);
    return lib->Execute(text, length) == 0;
}

bool GSBandContext::SettleQueued()
{
    TakeQueueNext();
    if (twin)
        twin->SettleQueued();
    return !lib || lib->TakeQueuedResult() == 0;
}

void GSBandContext::SetTwin(const GSBandContextRef& other)
{
    GSBandContext* const now = other.IsValid() ? other.CheckAndResolve() : nullptr;
    if (now == this || (now && now->twin))
        return;
    // The texts queued for the twin left run out before it goes.
    if (twin && twin != now)
        twin->SettleQueued();
    twin = now;
}

int GSBandContext::GetOutputLength()
{
    return lib ? lib->GetOutputLength() : 0;
}

bool GSBandContext::ReadOutput(char* buffer, int size)
{
    return lib && lib->ReadOutput(buffer, size);
}

bool GSBandContext::ClearOutput()
{
    if (twin)
        twin->ClearOutput();
    return !lib || lib->ClearOutput();
}

const unsigned char* GSBandContext::SettledRow(int row)
{
    if (!lib)
        return nullptr;
    if (erase_may_pend) {
        erase_may_pend = false;
        static const char text[] = "gsave newpath fill grestore\n";
        lib->Execute(text, static_cast<int>(sizeof text - 1));
    }
    unsigned char* p = nullptr;
    lib->GetBitmapRow(lib->RetDisplayDevice(), &p, row);
    return p;
}

int GSBandContext::RetRowPixels() const
{
    return lib && lib->RetDisplayDevice() ? 3 * lib->RetDisplayWidth() : 0;
}

// ---- Hook ----

void GSContext::GetPortCopyArea(const ZuRect& area, int& x, int& y, int& dx, int& dy) const
{
    x = y = dx = dy = 0;
    if (area.IsEmpty())
        return;
    auto whole = [](double v) {
        return v >= 2147483647.0 ? 2147483647
                                 : (v <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(v));
    };
    x = whole(area.X1());
    y = whole(area.Y1());
    dx = whole(area.DX());
    dy = whole(area.DY());
    if (dx > static_cast<int64_t>(width))
        dx = static_cast<int>(width);
    if (dy > static_cast<int64_t>(height))
        dy = static_cast<int>(height);
}

void GSContext::CopyTo1Bit(int x, int y, int dx, int dy, void* dest, int pitch)
{
    if (installed_context == this)
        SettleErase();
    if (type != GS_VIEW_MONO || !dest || x < 0 || y < 0 || dx <= 0 || dy <= 0 || pitch <= 0)
        return;
    if (static_cast<uint32_t>(dx) > width)
        dx = static_cast<int>(width);
    if (static_cast<uint32_t>(dy) > height)
        dy = static_cast<int>(height);
    int64_t room = static_cast<int64_t>(pitch) * 8 - x;
    if (room <= 0)
        return;
    if (dx > room)
        dx = static_cast<int>(room);
    unsigned char row[(kMaxSide + 7) / 8 + 1];
    unsigned char* out = static_cast<unsigned char*>(dest);
    for (int i = 0; i < dy; ++i) {
        ConvertRow(dy - 1 - i, row);
        unsigned char* line = out + static_cast<size_t>(y + i) * static_cast<size_t>(pitch);
        for (int c = 0; c < dx; ++c) {
            int bit = (row[c >> 3] >> (7 - (c & 7))) & 1;
            int at = x + c;
            unsigned char mask = static_cast<unsigned char>(0x80u >> (at & 7));
            if (bit)
                line[at >> 3] |= mask;
            else
                line[at >> 3] &= static_cast<unsigned char>(~mask);
        }
    }
}

void GSContext::Copy16(int x, int y, int dx, int dy, void* dest, int pitch, bool to555)
{
    if (installed_context == this)
        SettleErase();
    if (!dest || x < 0 || y < 0 || dx <= 0 || dy <= 0 || pitch <= 0)
        return;
    if (static_cast<uint32_t>(dx) > width)
        dx = static_cast<int>(width);
    if (static_cast<uint32_t>(dy) > height)
        dy = static_cast<int>(height);
    int room = pitch / 2 - x;
    if (room <= 0)
        return;
    if (dx > room)
        dx = room;
    unsigned char* out = static_cast<unsigned char*>(dest);
    unsigned char* row = Allocate(2 * static_cast<size_t>(width), "Card8");
    if (!row)
        return;
    for (int i = 0; i < dy; ++i) {
        ConvertRow(dy - 1 - i, row);
        unsigned char* line = out + static_cast<size_t>(y + i) * static_cast<size_t>(pitch) +
                              2 * static_cast<size_t>(x);
        if (!to555) {
            std::memcpy(line, row, 2 * static_cast<size_t>(dx));
            continue;
        }
        for (int c = 0; c < dx; ++c) {
            uint16_t v;
            std::memcpy(&v, row + 2 * c, 2);
            uint16_t w = static_cast<uint16_t>((v & 0x001F) | ((v >> 1) & 0x7FE0));
            std::memcpy(line + 2 * c, &w, 2);
        }
    }
    Release(row);
}

void GSContext::CopyTo16Bit(int x, int y, int dx, int dy, void* dest, int pitch)
{
    if (type == GS_VIEW_RGB16_565)
        Copy16(x, y, dx, dy, dest, pitch, false);
}

void GSContext::CopyTo15Bit(int x, int y, int dx, int dy, void* dest, int pitch)
{
    if (type == GS_VIEW_RGB16_555)
        Copy16(x, y, dx, dy, dest, pitch, true);
}

void GSContext::CopyTo24Bit(int, int, int, int, void*, int) {}

void GSContext::CopyTo32Bit(int, int, int, int, void*, int) {}

// ---- Copies into ports ----

bool GSContext::SetBackground(const ZuColorPixel& color)
{
    background = color;
    return true;
}

unsigned GSContext::PortDepth(const ZuGrailPortRef& port)
{
    GfxSurface* surface = port->LockSurface();
    unsigned depth = surface ? surface->Depth() : 0;
    port->UnlockSurface(surface);
    return depth;
}

bool GSContext::QuickBltTakes(const ZuGrailPortRef& port)
{
    // A port stops the program for a depth its QuickBlt has no copy for.
    unsigned depth = PortDepth(port);
    return depth == 1 || depth == 15 || depth == 16;
}

bool GSContext::CopyRectToPort(const ZuGrailPortRef& port, const ZuRect& area)
{
    return CopyRectToPort(port, area, area);
}

bool GSContext::CopyRectToPort(const ZuGrailPortRef& port, const ZuRect& area, const ZuRect& part)
{
    if (installed_context == this)
        SettleErase();
    if (!port.IsValid())
        return false;
    int x, y, dx, dy;
    GetPortCopyArea(area, x, y, dx, dy);
    // The rows i placed on the port's rows of part.
    int first = 0, end = dy;
    if (!part.IsEmpty() && part.Y1() > double(y))
        first = part.Y1() - y >= double(dy) ? dy : int(part.Y1() - y);
    if (!part.IsEmpty() && part.Y2() < double(y) + dy)
        end = part.Y2() < double(y) ? 0 : int(part.Y2() - y) + 1;
    // And the columns of part (a type 1 context converts only those).
    int left = 0, right = dx;
    if (!part.IsEmpty() && part.X1() > double(x))
        left = part.X1() - x >= double(dx) ? dx : int(part.X1() - x);
    if (!part.IsEmpty() && part.X2() < double(x) + dx)
        right = part.X2() < double(x) ? 0 : int(part.X2() - x) + 1;
    // A port without pixels would stop the program at the first row.
    if (PortDepth(port) == 0 || (type == GS_VIEW_RGB16_565 && !QuickBltTakes(port)))
        return false;
    GSLib* lib = GSRetLib();
    if (lib && device)
        lib->LockDevice(device);
    if (dx > 0 && dy > 0) {
        // Only the columns of part go to the port: a narrow part (the
        // edge of a frame) does not convert the whole width of the rows.
        const Rows24 rows = AllRows24();
        if (type == GS_VIEW_MONO && left < right) {
            port->SetForeColor(background);
            unsigned char row[(kMaxSide + 7) / 8 + 1];
            const int from = left & ~7;
            for (int i = first; i < end; ++i) {
                ConvertRow24(rows(dy - 1 - i), row, uint32_t(left), uint32_t(right));
                for (int b = from; b < left; ++b)
                    row[b >> 3] |= static_cast<unsigned char>(0x80u >> (b & 7));
                port->SetBitmap(double(x) + from, static_cast<double>(y) + i, right - from, 1.0,
                                row + from / 8);
            }
        } else if (type == GS_VIEW_RGB24 && left < right) {
            for (int i = first; i < end; ++i) {
                const unsigned char* row = rows(dy - 1 - i);
                if (row)
                    port->SetRGBPixels(double(x) + left, static_cast<double>(y) + i, right - left,
                                       row + 3 * size_t(left));
            }
        } else if (type == GS_VIEW_RGB16_565) {
            port->QuickBlt(x, y, dx, dy, ZuObjectRef(this));
        }
    }
    if (lib && device)
        lib->UnlockDevice(device);
    return true;
}

// The rows (counted from the top) and columns of the display's pixels under
// part, for a copy over area; false when none are, or for a context that
// is no display. A pending erase is made first: the pixels are read or
// written as they stand.
bool GSContext::PartRows(const ZuRect& area, const ZuRect& part, int& dy, int& left, int& top,
                         int& right, int& bottom)
{
    if (!IsDisplay())
        return false;
    if (installed_context == this)
        SettleErase();
    int x, y, dx;
    GetPortCopyArea(area, x, y, dx, dy);
    if (dx <= 0 || dy <= 0 || part.IsEmpty())
        return false;
    left = std::max(0, int(std::floor(part.X1())) - x);
    right = std::min(dx - 1, int(std::floor(part.X2())) - x);
    top = std::max(0, int(std::floor(part.Y1())) - y);
    bottom = std::min(dy - 1, int(std::floor(part.Y2())) - y);
    return left <= right && top <= bottom;
}

bool GSContext::SavePart(const ZuRect& area, const ZuRect& part, std::vector<unsigned char>& bytes)
{
    int dy, left, top, right, bottom;
    if (!PartRows(area, part, dy, left, top, right, bottom))
        return false;
    const size_t span = size_t(right - left + 1) * 3;
    bytes.resize(span * size_t(bottom - top + 1));
    GSLib* lib = GSRetLib();
    if (lib && device)
        lib->LockDevice(device);
    bool all = true;
    const Rows24 rows = AllRows24();
    for (int i = top; i <= bottom && all; ++i) {
        const unsigned char* row = rows(dy - 1 - i);
        if (row)
            std::memcpy(bytes.data() + span * size_t(i - top), row + size_t(left) * 3, span);
        all = row != nullptr;
    }
    if (lib && device)
        lib->UnlockDevice(device);
    return all;
}

bool GSContext::RestorePart(const ZuRect& area, const ZuRect& part,
                            const std::vector<unsigned char>& bytes, const ZuRect* within)
{
    int dy, left, top, right, bottom;
    if (!PartRows(area, part, dy, left, top, right, bottom))
        return false;
    const size_t span = size_t(right - left + 1) * 3;
    if (bytes.size() != span * size_t(bottom - top + 1))
        return false;
    // Only the pixels within that box of the part, when one is given.
    int x1 = left, y1 = top, x2 = right, y2 = bottom;
    if (within != nullptr) {
        ZuRect only = *within;
        only *= part;
        int rows = 0;
        if (only.IsEmpty() || !PartRows(area, only, rows, x1, y1, x2, y2))
            return true;
    }
    GSLib* lib = GSRetLib();
    if (lib && device)
        lib->LockDevice(device);
    const Rows24 rows = AllRows24();
    bool all = true;
    for (int i = y1; i <= y2 && all; ++i)
        all = rows(dy - 1 - i) != nullptr;
    if (all)
        for (int i = y1; i <= y2; ++i)
            std::memcpy(rows(dy - 1 - i) + size_t(x1) * 3,
                        bytes.data() + span * size_t(i - top) + size_t(x1 - left) * 3,
                        size_t(x2 - x1 + 1) * 3);
    if (lib && device)
        lib->UnlockDevice(device);
    return all;
}

bool GSContext::PackedBoxes(const ZuRect& area, const ZuRect& part,
                            const std::vector<ZuRect>& boxes, int& dy, int& left, int& top,
                            int& right, int& bottom, std::vector<PackedBox>& out)
{
    out.clear();
    if (!PartRows(area, part, dy, left, top, right, bottom))
        return false;
    out.reserve(boxes.size());
    for (const ZuRect& box : boxes) {
        ZuRect only = box;
        only *= part;
        PackedBox b;
        int rows = 0;
        if (!only.IsEmpty() && PartRows(area, only, rows, b.x1, b.y1, b.x2, b.y2))
            out.push_back(b);
    }
    return true;
}

bool GSContext::PackParts(const ZuRect& area, const ZuRect& part,
                          const std::vector<unsigned char>& bytes, const std::vector<ZuRect>& boxes,
                          std::vector<unsigned char>& packed)
{
    packed.clear();
    int dy, left, top, right, bottom;
    std::vector<PackedBox> cut;
    if (!PackedBoxes(area, part, boxes, dy, left, top, right, bottom, cut))
        return false;
    const size_t span = size_t(right - left + 1) * 3;
    if (bytes.size() != span * size_t(bottom - top + 1))
        return false;
    size_t size = 0;
    for (const PackedBox& b : cut)
        size += size_t(b.x2 - b.x1 + 1) * 3 * size_t(b.y2 - b.y1 + 1);
    packed.resize(size);
    unsigned char* to = packed.data();
    for (const PackedBox& b : cut) {
        const size_t width = size_t(b.x2 - b.x1 + 1) * 3;
        for (int i = b.y1; i <= b.y2; ++i, to += width)
            std::memcpy(to, bytes.data() + span * size_t(i - top) + size_t(b.x1 - left) * 3, width);
    }
    return true;
}

bool GSContext::RestoreParts(const ZuRect& area, const ZuRect& part,
                             const std::vector<ZuRect>& boxes,
                             const std::vector<unsigned char>& packed)
{
    int dy, left, top, right, bottom;
    std::vector<PackedBox> cut;
    if (!PackedBoxes(area, part, boxes, dy, left, top, right, bottom, cut))
        return false;
    size_t size = 0;
    for (const PackedBox& b : cut)
        size += size_t(b.x2 - b.x1 + 1) * 3 * size_t(b.y2 - b.y1 + 1);
    if (packed.size() != size)
        return false;
    GSLib* lib = GSRetLib();
    if (lib && device)
        lib->LockDevice(device);
    const Rows24 rows = AllRows24();
    bool all = true;
    for (const PackedBox& b : cut)
        for (int i = b.y1; i <= b.y2 && all; ++i)
            all = rows(dy - 1 - i) != nullptr;
    if (all) {
        const unsigned char* from = packed.data();
        for (const PackedBox& b : cut) {
            const size_t width = size_t(b.x2 - b.x1 + 1) * 3;
            for (int i = b.y1; i <= b.y2; ++i, from += width)
                std::memcpy(rows(dy - 1 - i) + size_t(b.x1) * 3, from, width);
        }
    }
    if (lib && device)
        lib->UnlockDevice(device);
    return all;
}

bool GSContext::CopyToPort(const ZuGrailPortRef& port)
{
    if (installed_context == this)
        SettleErase();
    if (!port.IsValid() || !QuickBltTakes(port))
        return false;
    port->QuickBlt(0, 0, width, height, ZuObjectRef(this));
    return true;
}

// ---- Text and output ----

bool GSContext::PollStop()
{
    if (!stopped && stop_check != nullptr && type == GS_CONTEXT_RENDERING && open_job == this &&
        stop_check(stop_arg))
        StopJob();
    return stopped;
}

void GSContext::StopJob()
{
    if (stopped || type != GS_CONTEXT_RENDERING || open_job != this)
        return;
    stopped = true;
    job_failed = true;
    queue_next = false;
    GSLib* lib = GSRetLib();
    if (lib == nullptr)
        return;
    lib->DropQueued();
}

bool GSContext::ExecuteText(const char* text, int length)
{
    PollStop();
    const bool queue = queue_next;
    queue_next = false;
    GSLib* lib = GSRetLib();
    // A display context installed already, or the image job open: nothing
    // to wait for before the text is handed on, and the interpreter runs it
    // while the port writes the next (an export's wall time is then about
    // the interpreter's alone).
    const bool ready =
        (IsDisplay() && device && installed_context == this && number == installed_number) ||
        (type == GS_CONTEXT_RENDERING && open_job == this);
    if (queue && text && lib && ready) {
        if (length <= 0)
            length = static_cast<int>(std::strlen(text));
        if (type == GS_CONTEXT_RENDERING && Capturing())
            Capture(text, static_cast<size_t>(length));
        if (!lib->ExecuteQueued(text, length))
            return false;
        if (!query)
            erase_may_pend = true;
        return true;
    }
    if (!text || !Running())
        return false;
    if (IsDisplay() && !device)
        return false;
    MakeCurrent();
    if (length <= 0)
        length = static_cast<int>(std::strlen(text));
    if (type == GS_CONTEXT_RENDERING && Capturing())
        Capture(text, static_cast<size_t>(length));
    int r = GSRetLib()->Execute(text, length);
    if (installed_context == this && !query)
        erase_may_pend = true;
    if (r != 0 && (type == GS_CONTEXT_PRINTING || type == GS_CONTEXT_RENDERING))
        job_failed = true;
    return r == 0;
}

bool GSContext::SettleQueued()
{
    queue_next = false;
    GSLib* lib = GSRetLib();
    const int r = lib ? lib->TakeQueuedResult() : 0;
    if (r != 0 && (type == GS_CONTEXT_PRINTING || type == GS_CONTEXT_RENDERING))
        job_failed = true;
    return r == 0;
}

void GSContext::Flush()
{
    if (!Running())
        return;
    Run("flush\n");
    GSRetLib()->ClearOutput();
}

int GSContext::GetOutputLength()
{
    return Running() ? GSRetLib()->GetOutputLength() : 0;
}

bool GSContext::ReadOutput(char* out, int size)
{
    GSLib* lib = GSRetLib();
    return lib ? lib->ReadOutput(out, size) : false;
}

bool GSContext::ClearOutput()
{
    GSLib* lib = GSRetLib();
    return lib ? lib->ClearOutput() : false;
}

bool GSContext::GetSize(uint32_t& w, uint32_t& h)
{
    w = width;
    h = height;
    return true;
}

int GSContext::GetType()
{
    return type;
}

bool GSContext::EscapeName(const char* name, char* out, int size, bool file)
{
    if (!out || size <= 0)
        return false;
    int at = 0;
    for (const char* p = name ? name : ""; *p; ++p) {
        char seq[2];
        int n = 1;
        seq[0] = *p;
        if (*p == '(' || *p == ')') {
            seq[0] = '\\';
            seq[1] = *p;
            n = 2;
        } else if (*p == '\\') {
            if (file) {
                seq[0] = '/';
            } else {
                seq[1] = '\\';
                n = 2;
            }
        } else if (*p == '%' && file) {
            seq[1] = '%';
            n = 2;
        }
        if (size - at < n + 1) {
            out[at] = '\0';
            return false;
        }
        std::memcpy(out + at, seq, static_cast<size_t>(n));
        at += n;
    }
    out[at] = '\0';
    return true;
}

void GSContext::PermitOutput(const char* path)
{
    RevokeOutput();
    GSLib* lib = GSRetLib();
    if (!lib || !path)
        return;
    // Backslashes reach the interpreter as slashes.
    size_t a = 0, b = 0;
    bool percent = false;
    for (const char* p = path; *p && a + 1 < sizeof permitted[0] && b + 2 < sizeof permitted[1];
         ++p) {
        const char c = *p == '\\' ? '/' : *p;
        permitted[0][a++] = c;
        permitted[1][b++] = c;
        if (c == '%') {
            permitted[1][b++] = '%';
            percent = true;
        }
    }
    permitted[0][a] = '\0';
    permitted[1][percent ? b : 0] = '\0';
    for (const char* p : permitted)
        if (p[0])
            lib->PermitPath(GSLib::GS_FILE_WRITING, p);
}

void GSContext::RevokeOutput()
{
    GSLib* lib = GSRetLib();
    for (char* p : permitted) {
        if (p[0] && lib)
            lib->RevokePath(GSLib::GS_FILE_WRITING, p);
        p[0] = '\0';
    }
}

// ---- File contexts ----

bool GSContext::CreateRenderDevice(uint32_t w, uint32_t h, double resolution, int bits,
                                   const ZuStringRef& device_name)
{
    if (!GSLazyStart() || !Running())
        return false;
    if (type == GS_CONTEXT_PRINTING || type == GS_CONTEXT_RENDERING)
        return false;
    if (installed_context == this)
        Uninstall();
    ForgetEntry();
    FreeMemory();
    width = w;
    height = h;
    number = ++context_counter;
    device = nullptr;
    type = GS_CONTEXT_FILE;
    gif_kind = 0;
    if (!SizeOk(w, h))
        return false;
    char name[201];
    name[0] = '\0';
    if (device_name.IsValid()) {
        const char* latin = device_name->AccessLatin();
        std::snprintf(name, sizeof name, "%s", latin ? latin : "");
    }
    for (const GifDevice& gif : kGifDevices) {
        if (std::strcmp(name, gif.name) == 0) {
            std::snprintf(name, sizeof name, "%s", gif.through);
            gif_kind = gif.kind;
        }
    }
    // The name is the export's choice, but scripts can pass any text.
    char escaped[410];
    EscapeName(name, escaped, sizeof escaped, false);
    char dpi[64];
    FormatReal(dpi, sizeof dpi, resolution);
    char text[800];
    std::snprintf(
        text, sizeof text,
        ".zuvi.devices %d (%s) finddevice put\nmark\n/HWResolution [%s dup]\n"
        "/HWSize [%u %u]\n/BitsPerPixel %d\n.zuvi.devices %d get putdeviceprops pop flush\n",
        number, escaped, dpi, w, h, bits, number);
    std::snprintf(capture_setup, sizeof capture_setup,
                  "%% render device %.100s size %u %u resolution %.63s", name, w, h, dpi);
    GSLib* lib = GSRetLib();
    int before = lib->GetOutputLength();
    bool ran = Run(text);
    if (!ran || lib->GetOutputLength() != before) {
        Run("clear\n");
        lib->ClearOutput();
        return false;
    }
    return true;
}

bool GSContext::BeginRender(const char* file_name, int alpha_bits)
{
    output_error = 0;
    if (type != GS_CONTEXT_FILE || !file_name || !Running() || open_job)
        return false;
    if (std::strlen(file_name) >= 250) {
        output_error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    std::snprintf(target, sizeof target, "%s", file_name);
    // The image replaces the file the name leads to (a symbolic link is
    // kept): its temporary files go beside that file, on its file system.
    char landing[MAX_PATH];
    const DWORD landing_length = W32_ReplacedFileName(target, landing, sizeof landing);
    const char* const beside =
        landing_length > 0 && landing_length < sizeof landing ? landing : target;
    temp_final[0] = '\0';
    if (!TempName(temp_render, sizeof temp_render, beside, gif_kind ? ".bmp" : "")) {
        output_error = GetLastError();
        return false;
    }
    // The interpreter opens the file by the system's name.
    char escaped[500];
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    if ((gif_kind && !TempName(temp_final, sizeof temp_final, beside, "")) ||
        !EscapeName(W32_ReachableSystemName(temp_render).c_str(), escaped, sizeof escaped, true)) {
        output_error = GetLastError();
        DropTemp(temp_render);
        DropTemp(temp_final);
        return false;
    }
    PermitOutput(W32_ReachableSystemName(temp_render).c_str());
    type = GS_CONTEXT_RENDERING;
    open_job = this;
    job_failed = false;
    stopped = false;
    output_file_failed = false;
    char text[900];
    std::snprintf(text, sizeof text,
                  "gsave\nnulldevice\nsave /.zuvi.render.vm exch def\nfalse setglobal\nmark\n"
                  "/OutputFile (%s)\n/TextAlphaBits %d\n/GraphicsAlphaBits %d\n"
                  ".zuvi.devices %d get copydevice putdeviceprops\nsetdevice\n",
                  escaped, alpha_bits, alpha_bits, number);
    if (!Run(text)) {
        job_failed = true;
        Run("clear\n");
        GSRetLib()->ClearOutput();
    }
    if (!job_failed && Capturing()) {
        // The device's settings first, as a comment line.
        char header[sizeof capture_setup + 40];
        std::snprintf(header, sizeof header, "%s alpha %d\n", capture_setup, alpha_bits);
        Capture(header, std::strlen(header));
    }
    return !job_failed;
}

bool GSContext::EndRender()
{
    if (type != GS_CONTEXT_RENDERING)
        return false;
    SettleQueued();
    type = GS_CONTEXT_FILE;
    bool ran = RestoreJob(".zuvi.render.vm");
    open_job = nullptr;
    ForgetPendingEntries();
    const bool written = FinishFile(ran && !job_failed);
    output_file_failed = !written && !stopped && ((ran && !job_failed) || RetOutputError() != 0);
    return written;
}

bool GSContext::RestoreJob(const char* save)
{
    // What a failed text left on the operand stack goes first: objects made
    // since the save would stop its restore, and the job's save, graphics
    // state and device would stay.
    if (job_failed)
        Run("clear\n");
    char text[100];
    std::snprintf(text, sizeof text, "%s restore\nnulldevice\ngrestore\n", save);
    const bool ran = Run(text);
    if (!ran)
        Run("clear\n");
    return ran;
}

// The user's stop, asked between rows of a GIF's encoding: the render job
// is closed by then, but its stop check is still the one its caller set.
bool GSContext::EncodingStopped(void* self)
{
    GSContext* const context = static_cast<GSContext*>(self);
    if (!context->stopped && context->stop_check != nullptr &&
        context->stop_check(context->stop_arg))
        context->stopped = true;
    return context->stopped;
}

bool GSContext::FinishFile(bool ok)
{
    RevokeOutput();
    output_error = 0;
    // The interpreter's devices write the file themselves and not every
    // one tells a write the system refused: a file that reached the limit
    // on a file's size was cut there, whatever the job said, and that is
    // what the user is told.
    if (W32_FileReachedSizeLimit(temp_render)) {
        output_error = GetLastError();
        ok = false;
    }
    ok = ok && FileHasBytes(temp_render);
    const char* done = temp_render;
    if (ok && gif_kind) {
        ok = GSWriteGifFromBmp(temp_render, temp_final, &GSContext::EncodingStopped, this);
        if (!ok)
            output_error = GetLastError();
        DropTemp(temp_render);
        done = temp_final;
    }
    // From here on a failure is the system's, and told with its error.
    bool told = false;
    if (ok) {
        told = true;
        ok = SyncFile(done);
    }
    if (ok && type == GS_CONTEXT_PRINTER && print_file_proposed) {
        // The proposed name was free when the job was prepared; whatever
        // took it since, another print or a file of the user's, is kept,
        // and the page goes under the next free name.
        ok = W32_MovePrintFile(done, target) != FALSE;
        if (ok)
            std::snprintf(print_dialog.szFile, sizeof print_dialog.szFile, "%s", target);
    } else if (ok) {
        ok = MoveFileExA(done, target, MOVEFILE_REPLACE_EXISTING) != FALSE;
    }
    if (!ok) {
        if (told)
            output_error = GetLastError();
        DropTemp(temp_render);
        DropTemp(temp_final);
    }
    temp_render[0] = temp_final[0] = '\0';
    return ok;
}

// ---- Printer contexts ----

bool GSContext::CreatePrintDevice()
{
    if (!GSLazyStart() || !Running())
        return false;
    if (type == GS_CONTEXT_PRINTING || type == GS_CONTEXT_RENDERING)
        return false;
    if (installed_context == this)
        Uninstall();
    ForgetEntry();
    FreeMemory();
    width = height = 1;
    number = ++context_counter;
    device = nullptr;
    type = GS_CONTEXT_PRINTER;
    gif_kind = 0;
    W32_DefaultPrintSettings(&print_dialog);
    // With a print service the page goes to it; without, into a PDF file.
    print_to_file = (print_dialog.Flags & PD_PRINTTOFILE) != 0;
    print_file_proposed = print_to_file;
    char text[200];
    std::snprintf(text, sizeof text, ".zuvi.devices %d (%s) finddevice put\n", number,
                  print_to_file ? "pdfwrite" : "cups");
    if (!Run(text)) {
        Run("clear\n");
        GSRetLib()->ClearOutput();
        return false;
    }
    return true;
}

bool GSContext::ShowDialog(DWORD flags)
{
    if (type != GS_CONTEXT_PRINTER || !Running())
        return false;
    Flush();
    PRINTDLGA asked = print_dialog;
    asked.Flags = (asked.Flags & ~PD_PRINTSETUP) | flags;
    if (!PrintDlgA(&asked))
        return false;
    asked.Flags &= ~PD_PRINTSETUP;
    if (std::strcmp(asked.szFile, print_dialog.szFile) != 0)
        print_file_proposed = false;
    print_dialog = asked;
    return true;
}

bool GSContext::ShowPrintDialog()
{
    return ShowDialog(0);
}

bool GSContext::ShowPrintSetupDialog()
{
    return ShowDialog(PD_PRINTSETUP);
}

bool GSContext::SetPrintMedia(double width, double height)
{
    if (type != GS_CONTEXT_PRINTER || !(width >= 1.0) || !(height >= 1.0) ||
        !(width <= kMaxPaper) || !(height <= kMaxPaper))
        return false;
    // Printers take their paper upright; a file takes the page as it is.
    const bool upright = !print_to_file;
    print_dialog.dMediaWidth = upright ? std::min(width, height) : width;
    print_dialog.dMediaHeight = upright ? std::max(width, height) : height;
    return true;
}

bool GSContext::PrintJobSetup(const PRINTDLGA& dialog, bool to_file, std::string& settings,
                              std::string& command)
{
    const double w = dialog.dMediaWidth, h = dialog.dMediaHeight;
    if (!(w >= 1.0) || !(h >= 1.0) || !(w <= kMaxPaper) || !(h <= kMaxPaper))
        return false;
    char text[200];
    std::snprintf(text, sizeof text, "/PageSize [%.4f %.4f]\n", w, h);
    settings = text;
    command.clear();
    if (to_file) {
        // The page as it was drawn, whichever way its text runs.
        settings += "/AutoRotatePages /None\n";
        return true;
    }
    // The print service is asked for the paper by name, in the raster's
    // header and in the job's options.
    const std::string media = MediaName(w, h);
    settings += "/cupsPageSizeName (" + media + ")\n";
    const int copies = dialog.nCopies > 0 ? dialog.nCopies : 1;
    command = "%pipe%lp -s";
    if (PlainPrinterName(dialog.szPrinter))
        command += std::string(" -d ") + dialog.szPrinter;
    command += " -n " + std::to_string(copies) + " -o media=" + media;
    return true;
}

bool GSContext::BeginPrint(const ZuStringRef& document_name)
{
    output_error = 0;
    if (type != GS_CONTEXT_PRINTER || !Running() || open_job)
        return false;
    output_file_failed = false;
    std::string settings, command;
    if (!PrintJobSetup(print_dialog, print_to_file, settings, command))
        return false;
    char title[400];
    const char* latin = document_name.IsValid() ? document_name->AccessLatin() : "";
    EscapeName(latin ? latin : "", title, sizeof title, false);
    char output[500];
    if (print_to_file) {
        if (!print_dialog.szFile[0])
            return false;
        if (std::strlen(print_dialog.szFile) >= 250) {
            output_error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        std::snprintf(target, sizeof target, "%s", print_dialog.szFile);
        temp_final[0] = '\0';
        if (!TempName(temp_render, sizeof temp_render, target, "")) {
            output_error = GetLastError();
            return false;
        }
        if (!EscapeName(W32_ReachableSystemName(temp_render).c_str(), output, sizeof output,
                        true)) {
            output_error = ERROR_FILENAME_EXCED_RANGE;
            DropTemp(temp_render);
            return false;
        }
        PermitOutput(W32_ReachableSystemName(temp_render).c_str());
    } else {
        EscapeName(command.c_str(), output, sizeof output, false);
        PermitOutput(command.c_str());
    }
    type = GS_CONTEXT_PRINTING;
    open_job = this;
    job_failed = false;
    char text[1600];
    int n = std::snprintf(
        text, sizeof text,
        "gsave\nnulldevice\nsave /.zuvi.print.vm exch def\nfalse setglobal\nmark\n"
        "/OutputFile (%s)\n%s.zuvi.devices %d get putdeviceprops\ncopydevice setdevice\n",
        output, settings.c_str(), number);
    if (print_to_file && title[0])
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n),
                      "[ /Title (%s) /DOCINFO pdfmark\n", title);
    if (!Run(text)) {
        job_failed = true;
        Run("clear\n");
        GSRetLib()->ClearOutput();
    }
    return !job_failed;
}

bool GSContext::EndPrint()
{
    if (type != GS_CONTEXT_PRINTING)
        return false;
    SettleQueued();
    type = GS_CONTEXT_PRINTER;
    bool ran = RestoreJob(".zuvi.print.vm");
    open_job = nullptr;
    ForgetPendingEntries();
    if (print_to_file) {
        const bool written = FinishFile(ran && !job_failed);
        output_file_failed = !written && ((ran && !job_failed) || RetOutputError() != 0);
        return written;
    }
    RevokeOutput();
    return ran && !job_failed;
}

const char* GSContext::RetPrintFile() const
{
    return (type == GS_CONTEXT_PRINTER || type == GS_CONTEXT_PRINTING) && print_to_file
               ? print_dialog.szFile
               : nullptr;
}

const char* GSContext::RetDefaultPrintFile() const
{
    return type == GS_CONTEXT_PRINTER && print_to_file && print_file_proposed ? print_dialog.szFile
                                                                              : nullptr;
}

namespace {

WORD ToWord(int32_t v)
{
    return static_cast<WORD>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v));
}

} // namespace

bool GSContext::SetPrintRange(const GSPrintSettings& s)
{
    if (type != GS_CONTEXT_PRINTER)
        return false;
    print_dialog.nMinPage = ToWord(s.document_first);
    print_dialog.nMaxPage = ToWord(s.document_last);
    print_dialog.nFromPage = ToWord(s.selected_first);
    print_dialog.nToPage = ToWord(s.selected_last);
    print_dialog.nCopies = ToWord(s.copies);
    return true;
}

bool GSContext::GetPrintSetup(GSPrintSettings& s)
{
    if (type != GS_CONTEXT_PRINTER)
        return false;
    Flush();
    s.selected_first = print_dialog.nFromPage;
    s.selected_last = print_dialog.nToPage;
    s.copies = print_dialog.nCopies;
    s.media_width = print_dialog.dMediaWidth;
    s.media_height = print_dialog.dMediaHeight;
    return true;
}

// ---- Storage ----

void GSContext::StoreInstance(const ZuStorageRef& storage)
{
    ZuObject::StoreInstance(storage);
    storage->StoreCard(width);
    storage->StoreCard(height);
    storage << ZuStorageSync::mark;
}

void GSContext::RestoreInstance(const ZuStorageRef& storage)
{
    ZuObject::RestoreInstance(storage);
    uint64_t w = storage->RestoreCard(width);
    uint64_t h = storage->RestoreCard(height);
    storage >> ZuStorageSync::mark;
    // A size no context can have (a damaged file), or one beyond what
    // contexts read from bytes may take, leaves the context empty.
    if (w > kMaxSide || h > kMaxSide || !GSLazyStart() ||
        !FitsFromBytes(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return;
    if (CreateContext(static_cast<uint32_t>(w), static_cast<uint32_t>(h), GS_VIEW_RGB24)) {
        from_bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3 + kFromBytesEach;
        from_bytes_in_use += from_bytes;
    }
}
