#include "ghost/gslibmain.h"

#include "sd/common/sd_file.h"
#include "sd/common/sd_filename.h"
#include "sd/win32/sd_system.h"
#include "si/string.h"
#include "si/typedef.h"
#include "si/values.h"
#include "w32/debug.h"
#include "w32/dir.h"
#include "w32/file.h"
#include "w32/module.h"
#include "w32/names.h"

#include <ghostscript/gdevdsp.h>
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

ZU_ENUM_REGISTER(GSViewType)
ZU_TYPE_REGISTER(GSLogCoord, "GSLogCoord", &Real_type, ZU_TYPE_REAL, nullptr, 8)
ZU_TYPE_REGISTER(GSDevCoord, "GSDevCoord", &Card32_type, ZU_TYPE_CARD, nullptr, 4)

GSLogCoord Zuvi_ValueToGSLogCoord(const ZuValueRef& value)
{
    return Zuvi_ValueToReal(value);
}

GSDevCoord Zuvi_ValueToGSDevCoord(const ZuValueRef& value)
{
    return Zuvi_ValueToCard32(value);
}

// The entry points of the interpreter's library, found by name.
struct GSLibApi {
    HMODULE module;
    int (*new_instance)(void**, void*);
    void (*delete_instance)(void*);
    int (*set_stdio)(void*, int (*)(void*, char*, int), int (*)(void*, const char*, int),
                     int (*)(void*, const char*, int));
    int (*register_callout)(void*, gs_callout, void*);
    int (*set_arg_encoding)(void*, int);
    int (*init_with_args)(void*, int, char**);
    int (*run_string_begin)(void*, int, int*);
    int (*run_string_continue)(void*, const char*, unsigned int, int, int*);
    int (*run_string_end)(void*, int, int*);
    int (*exit)(void*);
    int (*add_control_path)(void*, int, const char*);
    int (*remove_control_path)(void*, int, const char*);
    int (*add_fs)(void*, gsapi_fs_t*, void*);
};

namespace {

GSLib* the_lib = nullptr;
bool lazy_result = false;

const char kLibraryName[] = "libgs.so.10";

// What the error handler of the running text writes on the standard error,
// followed by the error's code.
const char kCaughtMark[] = "\001zuvi-error ";
const size_t kCaughtMarkLength = sizeof kCaughtMark - 1;

// The running text is read inside a `stopped`, so that an error unwinds to
// it: the handler prints the report the interpreter prints for an error
// nobody catches, passes the error's code to the binding and closes the
// text, which ends the run. Without it an error would leave the run's frames
// on the execution stack for good, and each later error would copy them all
// again (after hundreds of errors every error would take milliseconds).
// The run's procedures are made in global VM, and the texts then run in the
// VM that was current: a run begun after an error inside a save (a print
// or image job's) would otherwise put procedures newer than the save on the
// execution stack, and the interpreter refuses a restore below them
// (invalidrestore): the job's save, graphics state and device would stay
// for good, one more nested with each failed job, and a few of them make
// the interpreter crash on an ordinary text later.
const char kRunText[] =
    "currentglobal true setglobal\n"
    "{ { currentfile cvx exec } stopped {\n"
    "(Unrecoverable error: ) print $error /errorname get =only flush\n"
    "( in ) print $error /command get = flush\n"
    "count 0 gt { (Operand stack:\\n  ) print\n"
    "count 1 sub -1 0 { (  ) print index =only flush } for () = flush } if\n"
    "$error /newerror //false put\n"
    "-1 0 1 ErrorNames length 1 sub { dup ErrorNames exch get $error /errorname get eq\n"
    "{ not exch pop exit } { pop } ifelse } for\n"
    "(%stderr) (w) file dup flushfile dup (\\001zuvi-error ) writestring\n"
    "dup 3 -1 roll 12 string cvs writestring flushfile\n"
    "currentfile closefile } if exit }\n"
    "exch setglobal loop\n";

// ---- Callbacks of the interpreter. Each instance was made with its object
// as the handle the callbacks get (the process's one, and those of
// GSBandLib); without a handle they reach the process's one. ----

GSLib* LibOf(void* handle)
{
    return handle ? static_cast<GSLib*>(handle) : the_lib;
}

int StdIn(void* handle, char*, int)
{
    GSLib* lib = LibOf(handle);
    return lib ? lib->Callback(GSLib::GS_MESSAGE_STDIN, nullptr, 0) : 0;
}

int StdOut(void* handle, const char* text, int length)
{
    GSLib* lib = LibOf(handle);
    if (!lib || length <= 0)
        return length;
    return lib->Callback(GSLib::GS_MESSAGE_STDOUT, const_cast<char*>(text),
                         static_cast<unsigned long>(length));
}

// Warnings on the standard error go to the debugger output: the capture holds
// only what PostScript printed (answers and error reports), which the port
// reads back.
int StdErr(void* handle, const char* text, int length)
{
    if (text && length > 0) {
        // The running text's error handler reports the code of the error it
        // caught; that report is the binding's, not a warning.
        const void* mark =
            memmem(text, static_cast<size_t>(length), kCaughtMark, kCaughtMarkLength);
        if (mark) {
            const char* at = static_cast<const char*>(mark) + kCaughtMarkLength;
            const char* end = text + length;
            int code = 0;
            bool negative = at < end && *at == '-';
            if (negative)
                ++at;
            for (; at < end && *at >= '0' && *at <= '9' && code < 100000; ++at)
                code = code * 10 + (*at - '0');
            if (GSLib* lib = LibOf(handle))
                lib->NoteCaughtError(negative ? -code : code);
            return length;
        }
        if (GSLib* lib = LibOf(handle))
            lib->NoteErrorText(text, length);
    }
    char line[512];
    for (int at = 0; text && at < length;) {
        int n = length - at < static_cast<int>(sizeof line) - 1 ? length - at
                                                                : static_cast<int>(sizeof line) - 1;
        std::memcpy(line, text + at, static_cast<size_t>(n));
        line[n] = '\0';
        OutputDebugStringA(line);
        at += n;
    }
    return length;
}

int DisplayOpen(void* handle, void* device)
{
    if (GSLib* lib = LibOf(handle))
        lib->Callback(GSLib::GS_MESSAGE_DEVICE, static_cast<char*>(device), 1);
    return 0;
}

int DisplayPreclose(void*, void*)
{
    return 0;
}

int DisplayClose(void* handle, void* device)
{
    if (GSLib* lib = LibOf(handle)) {
        lib->NoteDisplaySize(device, 0, 0, 0, nullptr);
        lib->Callback(GSLib::GS_MESSAGE_DEVICE, static_cast<char*>(device), 0);
    }
    return 0;
}

int DisplayPresize(void* handle, void* device, int, int, int, unsigned int)
{
    // The bitmap is about to move: nobody reads it until the new size comes.
    if (GSLib* lib = LibOf(handle))
        lib->NoteDisplaySize(device, 0, 0, 0, nullptr);
    return 0;
}

int DisplaySize(void* handle, void* device, int width, int height, int raster, unsigned int,
                unsigned char* image)
{
    if (GSLib* lib = LibOf(handle))
        lib->NoteDisplaySize(device, width, height, raster, image);
    return 0;
}

int DisplaySync(void*, void*)
{
    return 0;
}

int DisplayPage(void*, void*, int, int)
{
    return 0;
}

display_callback display_callbacks = {sizeof(display_callback),
                                      DISPLAY_VERSION_MAJOR,
                                      DISPLAY_VERSION_MINOR,
                                      DisplayOpen,
                                      DisplayPreclose,
                                      DisplayClose,
                                      DisplayPresize,
                                      DisplaySize,
                                      DisplaySync,
                                      DisplayPage,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};

int Callout(void*, void* handle, const char*, int id, int size, void* data)
{
    if (id != DISPLAY_CALLOUT_GET_CALLBACK || data == nullptr ||
        size < static_cast<int>(sizeof(gs_display_get_callback_t)))
        return -1;
    gs_display_get_callback_t* answer = static_cast<gs_display_get_callback_t*>(data);
    answer->callback = &display_callbacks;
    // The display device's callbacks reach the object of their instance.
    answer->caller_handle = handle;
    return 0;
}

template <class F>
bool Bind(HMODULE module, const char* name, F& out)
{
    out = reinterpret_cast<F>(GetProcAddress(module, name));
    return out != nullptr;
}

// The interpreter opens the files it reads by name at any time: the font
// maps of its search path as it starts, a face's file when a text needs it.
// A named pipe found by such a name would hold the opening until something
// writes to it, and a device or a socket is no file to read either: the
// opening is refused, as for a file that is missing, and the interpreter
// goes on to the next folder of its search path.
int RefuseOddFiles(const gs_memory_t*, void*, const char* name, const char* mode, gp_file**)
{
    if (name && mode && mode[0] == 'r' &&
        GetFileAttributesA(W32_ProgramName(name).c_str()) == FILE_ATTRIBUTE_DEVICE)
        return gs_error_invalidfileaccess;
    return 0;
}

gsapi_fs_t odd_file_guard = {RefuseOddFiles, nullptr, nullptr, nullptr, nullptr};

} // namespace

void GSLib::NoteErrorText(const char* text, int length)
{
    if (!starting)
        return;
    for (int at = 0; at < length && start_message_length + 1 < sizeof start_message; ++at) {
        const char c = text[at];
        start_message[start_message_length++] = c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    start_message[start_message_length] = '\0';
}

GSLib::GSLib(bool second_instance)
    : initialised(false), last_result(0), caught_error(0), device(nullptr), output_head(nullptr),
      output_tail(nullptr), output_length(0), api(nullptr), instance(nullptr),
      display_device(nullptr), display_image(nullptr), display_width(0), display_height(0),
      display_raster(0), lock_count(0), queue(new Zuvi_BlockQueue(RunQueued, this, 32)),
      second(second_instance)
{
    error_text[0] = '\0';
    start_message[0] = '\0';
}

GSLib::~GSLib()
{
    ClearOutput();
    Stop();
    delete queue;
    queue = nullptr;
    if (api) {
        if (api->module)
            FreeLibrary(api->module);
        std::free(api);
    }
    if (the_lib == this)
        the_lib = nullptr;
}

void GSLib::SetError(const char* format, int value)
{
    std::snprintf(error_text, sizeof error_text, format, value);
}

bool GSLib::Load()
{
    if (api)
        return api->module != nullptr;
    api = static_cast<GSLibApi*>(std::calloc(1, sizeof(GSLibApi)));
    if (!api)
        return false;
    HMODULE module = LoadLibraryA(kLibraryName);
    if (!module)
        return false;
    bool bound = Bind(module, "gsapi_new_instance", api->new_instance) &&
                 Bind(module, "gsapi_delete_instance", api->delete_instance) &&
                 Bind(module, "gsapi_set_stdio", api->set_stdio) &&
                 Bind(module, "gsapi_register_callout", api->register_callout) &&
                 Bind(module, "gsapi_set_arg_encoding", api->set_arg_encoding) &&
                 Bind(module, "gsapi_init_with_args", api->init_with_args) &&
                 Bind(module, "gsapi_run_string_begin", api->run_string_begin) &&
                 Bind(module, "gsapi_run_string_continue", api->run_string_continue) &&
                 Bind(module, "gsapi_run_string_end", api->run_string_end) &&
                 Bind(module, "gsapi_exit", api->exit) &&
                 Bind(module, "gsapi_add_control_path", api->add_control_path) &&
                 Bind(module, "gsapi_remove_control_path", api->remove_control_path);
    // Older libraries have no way to look at the files opened.
    Bind(module, "gsapi_add_fs", api->add_fs);
    if (!bound) {
        FreeLibrary(module);
        return false;
    }
    api->module = module;
    return true;
}

void GSLib::Stop()
{
    Settle();
    if (!api || !instance)
        return;
    api->exit(instance);
    api->delete_instance(instance);
    instance = nullptr;
    initialised = false;
    display_device = nullptr;
    display_image = nullptr;
    display_width = display_height = display_raster = 0;
}

int GSLib::Init(int argc, char** argv)
{
    Settle();
    last_result = 0;
    if (initialised) {
        std::snprintf(error_text, sizeof error_text, "%s", "Already initialized");
        return 1;
    }
    if (!Load()) {
        std::snprintf(error_text, sizeof error_text, "%s", "GhostScript DLL not found");
        return 1;
    }
    if (!instance) {
        // The process's interpreter is one object; those of GSBandLib
        // are made apart from it.
        if (!second && the_lib && the_lib != this) {
            std::snprintf(error_text, sizeof error_text, "%s", "GhostScript DLL already in use");
            return 100;
        }
        if (!second)
            the_lib = this;
        if (api->new_instance(&instance, this) < 0 || !instance) {
            instance = nullptr;
            std::snprintf(error_text, sizeof error_text, "%s", "GhostScript DLL already in use");
            return 100;
        }
        api->set_stdio(instance, StdIn, StdOut, StdErr);
        api->register_callout(instance, Callout, this);
        api->set_arg_encoding(instance, GS_ARG_ENCODING_UTF8);
        if (api->add_fs)
            api->add_fs(instance, &odd_file_guard, nullptr);
        start_message_length = 0;
        start_message[0] = '\0';
        starting = true;
        int r = api->init_with_args(instance, argc, argv);
        starting = false;
        // Its own words, trimmed: the spaces its lines end with, and those
        // it begins with.
        while (start_message_length > 0 && start_message[start_message_length - 1] == ' ')
            start_message[--start_message_length] = '\0';
        size_t lead = 0;
        while (start_message[lead] == ' ')
            ++lead;
        if (lead > 0) {
            std::memmove(start_message, start_message + lead, start_message_length - lead + 1);
            start_message_length -= lead;
        }
        if (r != 0) {
            SetError("GhostScript gsdll_init returns %d\n", r);
            Stop();
            return r;
        }
    }
    int r = BeginRun();
    if (r != 0) {
        SetError("GhostScript gsdll_execute_begin returns %d", r);
        return r;
    }
    initialised = true;
    // The display device under a name of its own: the contexts install it
    // again after other devices were current. Beside it the dictionaries
    // where the contexts keep their states and devices under their numbers,
    // out of the dictionary stack: what the contexts take out leaves no
    // deleted entries there for every name lookup to step over.
    static const char name_display[] = "/.zuvi.display currentdevice def\n"
                                       "/.zuvi.states 64 dict def /.zuvi.devices 16 dict def\n";
    Execute(name_display, static_cast<int>(sizeof name_display - 1));
    LeaveOutOddFontFiles();
    return 0;
}

namespace {

// Prints, for LeaveOutOddFontFiles, each folder of the interpreter's search
// path ("D"), every file the font map names ("F"), and where the font
// resources' files are ("R": the file of a resource named ".zuvi", whose
// folder holds them): the letter, the name's length, ":" and its bytes.
// Nothing is opened, nor the resources listed (a listing costs far more
// than the rest; the binding reads the folder itself).
const char kFontFilesText[] =
    "mark 2 dict begin { /.e { print dup length =only (:) print print } bind def\n"
    "systemdict /LIBPATH .knownget { { dup type /stringtype eq { (D) .e } { pop } ifelse }"
    " forall } if\n"
    "/.f { dup type /stringtype eq { (F) .e } { pop } ifelse } bind def\n"
    "Fontmap { exch pop dup type /arraytype eq { { .f } forall } { .f } ifelse } forall\n"
    "/Font /Category findresource begin /.zuvi 256 string ResourceFileName end (R) .e\n"
    "} stopped { $error /newerror false put } if end cleartomark flush\n";

// Takes each odd file (the keys of ".zuvi.oddfiles") out of the entries of
// the font map, and the entries left without a file out of the map.
const char kScrubText[] =
    "{ mark Fontmap { dup type /arraytype eq { false exch { dup type /stringtype eq\n"
    "{ .zuvi.oddfiles exch known } { pop false } ifelse or } forall } { pop false } ifelse\n"
    "not { pop } if } forall\n"
    "counttomark { dup Fontmap exch get [ exch { dup type /stringtype eq\n"
    "{ dup .zuvi.oddfiles exch known { pop } if } if } forall ]\n"
    "dup length 0 eq { pop Fontmap exch undef } { Fontmap 3 1 roll put } ifelse } repeat pop }\n"
    "stopped { $error /newerror false put } if setglobal\n";

// Whether the interpreter, looking for the file by that name, may meet
// something other than a regular file or nothing: the name as it is (an
// absolute one is only that), and a relative one in each folder of the
// search path.
bool MayMeetOddFile(const std::string& name, const std::vector<std::string>& folders)
{
    const auto odd = [](const std::string& system_name) {
        const DWORD kind = GetFileAttributesA(W32_ProgramName(system_name.c_str()).c_str());
        return kind != INVALID_FILE_ATTRIBUTES && kind != FILE_ATTRIBUTE_NORMAL;
    };
    if (name.empty() || odd(name))
        return !name.empty();
    if (name[0] == '/')
        return false;
    for (const std::string& folder : folders)
        if (!folder.empty() && folder[0] != '%' &&
            odd(folder.back() == '/' ? folder + name : folder + "/" + name))
            return true;
    return false;
}

// Each entry of the folder (its system name, "/" at its end) that is no
// regular file, by its system name.
void OddFilesIn(const std::string& folder, std::vector<std::string>& odd)
{
    if (folder.empty() || folder[0] == '%')
        return;
    const std::string shown = W32_ProgramName(folder.c_str());
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((shown + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string entry = shown + found.cFileName;
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0 &&
            GetFileAttributesA(entry.c_str()) != FILE_ATTRIBUTE_NORMAL)
            odd.push_back(W32_SystemName(entry.c_str()));
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace

bool GSLib::LeaveOutOddFontFiles()
{
    Settle();
    if (!initialised)
        return false;
    // The output captured so far stays for its reader.
    Chunk* const kept_head = output_head;
    Chunk* const kept_tail = output_tail;
    const int kept_length = output_length;
    output_head = output_tail = nullptr;
    output_length = 0;
    const int r = Run(kFontFilesText, static_cast<int>(sizeof kFontFilesText - 1));
    std::string listed;
    for (Chunk* c = output_head; c; c = c->next)
        listed.append(c->bytes, static_cast<size_t>(c->length));
    ClearOutput();
    output_head = kept_head;
    output_tail = kept_tail;
    output_length = kept_length;
    if (r != 0)
        return false;
    std::vector<std::string> folders;
    std::vector<std::string> odd;
    for (size_t at = 0; at < listed.size();) {
        const char kind = listed[at];
        const size_t colon = listed.find(':', at);
        if (colon == std::string::npos || (kind != 'D' && kind != 'F' && kind != 'R'))
            break;
        const size_t n = std::strtoul(listed.c_str() + at + 1, nullptr, 10);
        if (n > listed.size() - colon - 1)
            break;
        std::string name = listed.substr(colon + 1, n);
        at = colon + 1 + n;
        if (kind == 'D')
            folders.push_back(std::move(name));
        else if (kind == 'R')
            OddFilesIn(name.substr(0, name.rfind('/') + 1), odd);
        else if (MayMeetOddFile(name, folders))
            odd.push_back(std::move(name));
    }
    std::string text = "currentglobal true setglobal userdict /.zuvi.oddfiles " +
                       std::to_string(odd.size() + 1) + " dict put\n";
    static const char kHex[] = "0123456789abcdef";
    for (const std::string& name : odd) {
        text += ".zuvi.oddfiles <";
        for (unsigned char c : name) {
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
        text += "> true put\n";
    }
    text += kScrubText;
    return Run(text.c_str(), static_cast<int>(text.size())) == 0;
}

int GSLib::BeginRun()
{
    int exit_code = 0;
    int r = api->run_string_begin(instance, 0, &exit_code);
    if (r != 0)
        return r;
    r = api->run_string_continue(instance, kRunText, static_cast<unsigned>(sizeof kRunText - 1), 0,
                                 &exit_code);
    return r == gs_error_NeedInput ? 0 : r;
}

int GSLib::Execute(const char* text, int length)
{
    Settle();
    return Run(text, length);
}

bool GSLib::ExecuteQueued(const char* text, int length)
{
    if (!text || length <= 0)
        return true;
    // No text runs now: the state is this thread's to read.
    if (!queue->Running() && !initialised)
        return false;
    // Some texts ahead at most (32 pieces of a port, a third of a
    // megabyte): the writer waits rather than piling up copies of the page.
    if (!queue->Push(text, static_cast<size_t>(length)))
        RunQueued(this, text, static_cast<size_t>(length));
    return true;
}

void GSLib::RunQueued(void* lib, const char* text, size_t n)
{
    GSLib* self = static_cast<GSLib*>(lib);
    if (self->dropping.load(std::memory_order_acquire)) {
        if (self->queue_result == 0)
            self->queue_result = gs_error_interrupt;
        return;
    }
    const int r = self->Run(text, static_cast<int>(n));
    if (r != 0 && self->queue_result == 0)
        self->queue_result = r;
}

void GSLib::Settle() const
{
    queue->Drain();
}

void GSLib::DropQueued()
{
    dropping.store(true, std::memory_order_release);
    Settle();
    dropping.store(false, std::memory_order_release);
}

int GSLib::TakeQueuedResult()
{
    Settle();
    const int r = queue_result;
    queue_result = 0;
    return r;
}

int GSLib::Run(const char* text, int length)
{
    if (!initialised) {
        std::snprintf(error_text, sizeof error_text, "%s", "GhostScript not initialised");
        return 1;
    }
    if (!text || length < 0)
        length = 0;
    int exit_code = 0;
    caught_error = 0;
    ++run_count;
    int r = length > 0 ? api->run_string_continue(instance, text, static_cast<unsigned>(length), 0,
                                                  &exit_code)
                       : gs_error_NeedInput;
    // Text that ran completely leaves the run waiting for more. A run that
    // answers 0 has ended: its handler caught an error and closed the text,
    // or the text closed itself.
    const bool ended = r == 0;
    if (r == gs_error_NeedInput)
        r = 0;
    if (r == gs_error_Quit || r == gs_error_Fatal || r == gs_error_InterpreterExit) {
        // The interpreter has ended: nothing more can run.
        SetError("GhostScript gsdll_execute_cont returns %d", r);
        last_result = r;
        initialised = false;
        return r;
    }
    if (caught_error != 0)
        r = caught_error;
    if (ended) {
        // The next text runs afresh.
        if (BeginRun() != 0)
            initialised = false;
    } else if (r != 0) {
        // An error the run's handler did not catch leaves the run spoiled:
        // later text would be taken as data. Ending it and beginning
        // another mends that.
        api->run_string_end(instance, 0, &exit_code);
        if (BeginRun() != 0)
            initialised = false;
    }
    last_result = r;
    return r;
}

bool GSLib::PermitPath(FileAccess access, const char* path)
{
    Settle();
    if (!api || !instance || !path || !*path)
        return false;
    return api->add_control_path(instance, static_cast<int>(access), path) == 0;
}

bool GSLib::RevokePath(FileAccess access, const char* path)
{
    Settle();
    if (!api || !instance || !path || !*path)
        return false;
    return api->remove_control_path(instance, static_cast<int>(access), path) == 0;
}

void* GSLib::TakeDevice()
{
    Settle();
    void* taken = device;
    device = nullptr;
    return taken;
}

int GSLib::GetErrorText(char* buffer, int size)
{
    // A queued text that ends the interpreter writes the error text.
    Settle();
    if (!buffer || size <= 0)
        return 0;
    int limit =
        size < static_cast<int>(sizeof error_text) ? size : static_cast<int>(sizeof error_text);
    int n = 0;
    while (n < limit - 1 && error_text[n] != '\0') {
        buffer[n] = error_text[n];
        ++n;
    }
    buffer[n] = '\0';
    return 0;
}

void GSLib::LockDevice(void*)
{
    Settle();
    // This instance draws only while one of its texts runs: inside Execute
    // on the caller's thread, or a queued text on the queue's thread, which
    // the settle above has waited for. The band interpreters draw into
    // bitmaps of their own. So the bitmap holds still between calls; the
    // count shows balanced use.
    ++lock_count;
}

void GSLib::UnlockDevice(void*)
{
    Settle();
    if (lock_count > 0)
        --lock_count;
}

void GSLib::GetBitmapRow(void* dev, unsigned char** row, int number)
{
    Settle();
    if (!row)
        return;
    *row = nullptr;
    if (!dev || dev != display_device || !display_image || number < 0 || number >= display_height)
        return;
    *row = display_image + static_cast<size_t>(number) * static_cast<size_t>(display_raster);
}

void GSLib::GetBitmapRows(void* dev, unsigned char** base, size_t* raster, int* rows)
{
    Settle();
    *base = nullptr;
    *raster = 0;
    *rows = 0;
    if (!dev || dev != display_device || !display_image || display_height <= 0)
        return;
    *base = display_image;
    *raster = static_cast<size_t>(display_raster);
    *rows = display_height;
}

bool GSLib::ReadOutput(char* buffer, int size)
{
    Settle();
    if (size < output_length || (!buffer && output_length > 0))
        return false;
    int at = 0;
    for (Chunk* c = output_head; c; c = c->next) {
        std::memcpy(buffer + at, c->bytes, static_cast<size_t>(c->length));
        at += c->length;
    }
    if (buffer && size > output_length)
        buffer[output_length] = '\0';
    return ClearOutput();
}

bool GSLib::ClearOutput()
{
    Settle();
    Chunk* c = output_head;
    while (c) {
        Chunk* next = c->next;
        std::free(c);
        c = next;
    }
    output_head = output_tail = nullptr;
    output_length = 0;
    return true;
}

int GSLib::Callback(int message, char* text, unsigned long count)
{
    switch (message) {
    case GS_MESSAGE_STDIN:
        return 0;
    case GS_MESSAGE_STDOUT: {
        if (!text || count == 0)
            return 0;
        // What it prints while it starts is what it says of its start.
        if (starting && count < 0x10000)
            NoteErrorText(text, static_cast<int>(count));
        // The count of captured bytes stays a 32-bit number.
        if (count > static_cast<unsigned long>(0x7fffffff - output_length))
            return static_cast<int>(count);
        Chunk* c = static_cast<Chunk*>(std::malloc(offsetof(Chunk, bytes) + count));
        if (!c)
            return static_cast<int>(count);
        c->next = nullptr;
        c->length = static_cast<int>(count);
        std::memcpy(c->bytes, text, count);
        if (output_tail)
            output_tail->next = c;
        else
            output_head = c;
        output_tail = c;
        output_length += static_cast<int>(count);
        return static_cast<int>(count);
    }
    case GS_MESSAGE_DEVICE:
        if (count != 0) {
            device = text;
            display_device = text;
        } else {
            device = nullptr;
            if (display_device == text)
                display_device = nullptr;
        }
        return 0;
    default:
        return 0;
    }
}

void GSLib::NoteDisplaySize(void* dev, int width, int height, int raster, unsigned char* image)
{
    display_device = dev;
    display_image = image;
    display_width = image ? width : 0;
    display_height = image ? height : 0;
    display_raster = image ? raster : 0;
}

// ---- Start ----

int GSBuildArguments(char** argv, int max, char* storage, int storage_size)
{
    char dir[ZUVI_PATH_MAX];
    dir[0] = '\0';
    ZuStringRef zuvi = Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_ZUVI);
    char library[ZUVI_PATH_MAX];
    library[0] = '\0';
    if (zuvi.IsValid())
        zuvi->GetStringCopy(library, sizeof library);
    if (!Zuvi_ConvertToOSName(library, dir))
        std::snprintf(dir, sizeof dir, "%s", library);
    // The interpreter reads the folder by the system's name.
    const std::string system_dir = W32_SystemName(dir);
    // In the sandbox: the fonts folder is read, and the binding permits
    // each file it has the interpreter write while it is written.
    const char* fixed[] = {
        "gs",   nullptr,   nullptr,   nullptr,      "-sDEVICE=display", "-dDisplayFormat=16#30804",
        "-r72", "-dSAFER", "-dQUIET", "-dNOPROMPT", "-dNOPAUSE"};
    const int count = static_cast<int>(sizeof fixed / sizeof fixed[0]);
    if (max < count)
        return 0;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        int room = storage_size - used;
        int n;
        if (i == 1)
            n = std::snprintf(storage + used, static_cast<size_t>(room), "-I%s/gs",
                              system_dir.c_str());
        else if (i == 2)
            n = std::snprintf(storage + used, static_cast<size_t>(room), "-I%s/gs/fonts",
                              system_dir.c_str());
        else if (i == 3)
            n = std::snprintf(storage + used, static_cast<size_t>(room),
                              "--permit-file-read=%s/gs/fonts/*", system_dir.c_str());
        else
            n = std::snprintf(storage + used, static_cast<size_t>(room), "%s", fixed[i]);
        if (n < 0 || n >= room)
            return 0;
        argv[i] = storage + used;
        used += n + 1;
    }
    return count;
}

namespace {

char start_storage[4 * ZUVI_PATH_MAX];
char* start_argv[16];

// The start begun by GSStartEarly. Only the program's thread touches the
// job; the result is read after the wait, which orders it. A process that
// ends while the interpreter is still starting waits for it rather than
// unloading code under it (the job's destructor).
struct EarlyStart {
    Zuvi_ThreadJob job;
    GSLib* lib = nullptr;
    int argc = 0;
    bool started = false;
} early;

void RunEarlyStart(void*)
{
    early.started = early.lib->Init(early.argc, start_argv) == 0;
}

// The load begun by GSLoadEarly. The handle is kept, never freed: the
// interpreter's own load takes the same library again, and it stays for the
// whole process.
struct EarlyLoad {
    Zuvi_ThreadJob job;
    HMODULE module = nullptr;
} early_load;

void RunEarlyLoad(void*)
{
    early_load.module = LoadLibraryA(kLibraryName);
}

void FinishEarlyLoad()
{
    early_load.job.Wait();
}

} // namespace

void GSLoadEarly()
{
    if (early_load.job.Pending() || early_load.module || early.lib || the_lib)
        return;
    // No thread to be had: the library is loaded when the start needs it.
    early_load.job.Start(RunEarlyLoad, nullptr);
}

void GSStartEarly()
{
    FinishEarlyLoad();
    if (early.lib || the_lib)
        return;
    // The arguments are built here: the library's folders are read on the
    // program's thread, as everywhere else.
    early.argc = GSBuildArguments(start_argv, 16, start_storage, sizeof start_storage);
    if (early.argc == 0)
        return; // the ordinary start reports it
    early.lib = new GSLib();
    if (!early.job.Start(RunEarlyStart, nullptr)) {
        // No thread to be had: the start happens when it is needed.
        delete early.lib;
        early.lib = nullptr;
    }
}

namespace {

// The cause of the process's interpreter's failed start; empty while none
// failed.
char start_failure[640];

// Answers the lib when it started, else keeps the cause and answers null.
GSLib* NoteStart(GSLib* lib, bool started)
{
    if (started)
        return lib;
    char binding[128];
    lib->GetErrorText(binding, sizeof binding);
    const char* message = lib->RetStartMessage();
    // In the program's text: the interpreter writes the system's.
    std::snprintf(start_failure, sizeof start_failure, "%s",
                  W32_ProgramName(*message   ? message
                                  : *binding ? binding
                                             : "GhostScript not initialised")
                      .c_str());
    return nullptr;
}

} // namespace

GSLib* StartGhostscript()
{
    FinishEarlyLoad();
    if (early.lib) {
        early.job.Wait();
        // From now on the object answers as one started here does.
        GSLib* lib = early.lib;
        const bool started = early.started;
        early.lib = nullptr;
        early.started = false;
        the_lib = lib;
        return NoteStart(lib, started);
    }
    if (the_lib)
        return the_lib;
    int argc = GSBuildArguments(start_argv, 16, start_storage, sizeof start_storage);
    // Made on the C heap: the interpreter lives as long as the process,
    // longer than any memory zone.
    GSLib* lib = new GSLib();
    the_lib = lib;
    if (argc == 0) {
        std::snprintf(start_storage, sizeof start_storage, "%s", "");
        std::snprintf(start_failure, sizeof start_failure, "%s", "ses dossiers sont introuvables");
        return nullptr;
    }
    return NoteStart(lib, lib->Init(argc, start_argv) == 0);
}

const char* GSStartFailure()
{
    if (early.lib)
        GSLazyStart();
    return start_failure[0] ? start_failure : nullptr;
}

namespace {

// The interpreters beside the process's one. Only the program's thread
// touches the job and the flags; the interpreters a job started are read
// after its wait, which orders them. A process that ends while one is still
// starting waits for it (the job's destructor).
struct BandLibs {
    Zuvi_ThreadJob job;
    GSLib* made[GS_BAND_LIBS] = {};
    // Answered by GSBandLib: a context may hold it, so it stays.
    bool taken[GS_BAND_LIBS] = {};
    bool tried[GS_BAND_LIBS] = {};
    bool queued[GS_BAND_LIBS] = {};
    int argc[GS_BAND_LIBS] = {};
    char storage[GS_BAND_LIBS][4 * ZUVI_PATH_MAX];
    char* argv[GS_BAND_LIBS][16];
} band_libs;

void StartBandLib(int at)
{
    // Made on the C heap, as the first: it lives as long as the process.
    GSLib* lib = new GSLib(true);
    if (lib->Init(band_libs.argc[at], band_libs.argv[at]) != 0) {
        delete lib;
        return;
    }
    band_libs.made[at] = lib;
}

// One after the other: the interpreters' own set-up is not made to run
// twice at once.
void StartQueuedBandLibs(void*)
{
    for (int at = 0; at < GS_BAND_LIBS; ++at)
        if (band_libs.queued[at])
            StartBandLib(at);
}

// Marks the interpreter tried and builds its arguments (the library's
// folders are read on the program's thread, as everywhere else); false
// when it cannot start.
bool PrepareBandLib(int at)
{
    band_libs.tried[at] = true;
    if (!GSLazyStart())
        return false;
    band_libs.argc[at] = GSBuildArguments(band_libs.argv[at], 16, band_libs.storage[at],
                                          sizeof band_libs.storage[at]);
    return band_libs.argc[at] != 0;
}

} // namespace

void GSStartBandLibs(int count)
{
    // One job at a time: those asked while one runs start when needed.
    if (band_libs.job.Pending())
        return;
    bool any = false;
    for (int at = 0; at < GS_BAND_LIBS; ++at) {
        band_libs.queued[at] = at < count && !band_libs.tried[at] && PrepareBandLib(at);
        any = any || band_libs.queued[at];
    }
    // No thread to be had: each starts when it is needed.
    if (any && !band_libs.job.Start(StartQueuedBandLibs, nullptr))
        for (int at = 0; at < GS_BAND_LIBS; ++at)
            band_libs.tried[at] = band_libs.tried[at] && !band_libs.queued[at];
}

GSLib* GSBandLib(int number)
{
    if (number < 1 || number > GS_BAND_LIBS)
        return nullptr;
    const int at = number - 1;
    band_libs.job.Wait();
    if (!band_libs.tried[at] && PrepareBandLib(at))
        StartBandLib(at);
    band_libs.taken[at] = band_libs.made[at] != nullptr;
    return band_libs.made[at];
}

int GSStopUntakenBandLibs()
{
    band_libs.job.Wait();
    int stopped = 0;
    for (int at = 0; at < GS_BAND_LIBS; ++at) {
        GSLib* const lib = band_libs.made[at];
        if (!lib || band_libs.taken[at])
            continue;
        band_libs.made[at] = nullptr;
        band_libs.tried[at] = false;
        delete lib;
        ++stopped;
    }
    return stopped;
}

int GSUntakenBandLibs()
{
    band_libs.job.Wait();
    int count = 0;
    for (int at = 0; at < GS_BAND_LIBS; ++at)
        count += band_libs.made[at] && !band_libs.taken[at] ? 1 : 0;
    return count;
}

GSLib* GSRetLib()
{
    if (early.lib)
        GSLazyStart();
    return the_lib;
}

bool GSLazyStart()
{
    if (!lazy_result)
        lazy_result = StartGhostscript() != nullptr;
    return lazy_result;
}
