// Debugger output and message boxes over standard error.
#include "w32/debug.h"

#include "w32/names.h"
#include "w32/x11.h"
#include "w32/x11box.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct SinkState {
    std::recursive_mutex lock;
    W32_DebugSink sink = nullptr;
    void* context = nullptr;
    // Whether a sink other than the default one is installed, read
    // without the lock.
    std::atomic<bool> own{false};
};

// Never destroyed: aborts and late messages during static destruction still
// find a working sink.
SinkState& State()
{
    static SinkState* state = new SinkState;
    return *state;
}

// `by_default` tells whether the default sink took it.
int Deliver(W32_DebugKind kind, LPCSTR caption, LPCSTR text, UINT type, bool* by_default = nullptr)
{
    SinkState& st = State();
    std::lock_guard<std::recursive_mutex> hold(st.lock);
    W32_DebugSink sink = st.sink != nullptr ? st.sink : W32_DefaultDebugSink;
    if (by_default != nullptr)
        *by_default = sink == W32_DefaultDebugSink;
    return sink(st.context, kind, caption, text != nullptr ? text : "", type);
}

} // namespace

int W32_FirstButton(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

int W32_DefaultDebugSink(void*, W32_DebugKind kind, LPCSTR caption, LPCSTR text, UINT type)
{
    if (kind == W32_DEBUG_STRING) {
        // Meant for a debugger, which is usually absent: shown only when
        // asked for.
        if (!W32_DebugOutputShown())
            return 0;
        std::fputs(text, stderr);
        std::fflush(stderr);
        return 0;
    }
    // The terminal reads UTF-8.
    const std::string shown = W32_SystemText(text);
    bool ends_line = !shown.empty() && shown.back() == '\n';
    std::fprintf(stderr, "[%s] %s%s", W32_SystemText(caption).c_str(), shown.c_str(),
                 ends_line ? "" : "\n");
    std::fflush(stderr);
    return W32_FirstButton(type);
}

bool W32_DebugOutputShown()
{
    const char* value = std::getenv("ZUVI_DEBUG_OUTPUT");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void W32_SetDebugSink(W32_DebugSink sink, void* context, W32_DebugSink* previous,
                      void** previous_context)
{
    SinkState& st = State();
    std::lock_guard<std::recursive_mutex> hold(st.lock);
    if (previous != nullptr) {
        *previous = st.sink;
    }
    if (previous_context != nullptr) {
        *previous_context = st.context;
    }
    st.sink = sink;
    st.context = context;
    st.own.store(sink != nullptr && sink != W32_DefaultDebugSink, std::memory_order_release);
}

bool W32_DebugStringsWanted()
{
    return State().own.load(std::memory_order_acquire) || W32_DebugOutputShown();
}

void OutputDebugStringA(LPCSTR text)
{
    Deliver(W32_DEBUG_STRING, nullptr, text, 0);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // A box without a caption is titled "Error", as the system does.
    if (caption == nullptr)
        caption = "Error";
    bool by_default = false;
    int answer = Deliver(W32_MESSAGE_BOX, caption, text, type, &by_default);
    // On a display the user reads the box there and answers it; the
    // sink's line stays as the record. Outside the sink's lock: the box
    // waits on the user, and other threads keep writing meanwhile.
    if (by_default && W32_X11InUse()) {
        // What the program did before the box (a busy box closed, a
        // window drawn) reaches the screen before the box takes the user.
        W32_X11Sync();
        int chosen = W32_X11MessageBox(owner, caption, text != nullptr ? text : "", type);
        if (chosen != 0)
            answer = chosen;
    }
    return answer;
}
