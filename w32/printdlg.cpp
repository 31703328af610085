/*
 * Answers print dialogs and printer queries without any window, from one mutex-guarded record that
 * the scripting calls write and PrintDlgA and GetDefaultPrinterA read. Default settings come from
 * asking for the printer first; when that fails, they propose a free PDF name in the desktop
 * folder. Once the job is done, W32_MovePrintFile turns that proposed name back into its number
 * and counts on from there if the name has been taken. Both halves must therefore agree on the
 * naming pattern and on its upper limit of 9999.
 */
#include "w32/printdlg.h"

#include "w32/kernel.h"
#include "w32/names.h"
#include "w32/shell.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace {

// The confirm and answer members count only while active is set; service and printer are scripted
// separately and do not depend on it.
struct Script {
    bool active = false;
    bool confirm = true;
    bool has_answer = false;
    PRINTDLGA answer{};
    unsigned shown = 0;
    int service = -1;
    std::string printer;
};

std::mutex script_mutex;
Script script;

bool Exists(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0;
}

// Whether anything, a dangling link included, holds the name (the
// program's text).
bool Taken(const std::string& name)
{
    struct stat st;
    return ::lstat(W32_SystemName(name.c_str()).c_str(), &st) == 0;
}

// The n-th proposed name of a print's file in the folder (with its "/").
std::string ProposedName(const std::string& folder, int n)
{
    return folder + (n == 1 ? std::string("lumbra.pdf") : "lumbra-" + std::to_string(n) + ".pdf");
}

// Which proposed name the file name is (1 for "lumbra.pdf"); 0 for another.
int ProposedNumber(const std::string& name, std::string& folder)
{
    const size_t slash = name.rfind('/');
    folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string base = name.substr(folder.size());
    if (base == "lumbra.pdf")
        return 1;
    // Eleven is the length of "lumbra-" plus ".pdf", so "lumbra-12.pdf" with its 13 characters
    // leaves 2 digits. Four digits at most keep n within 9999, and a leading zero is refused
    // because ProposedName never writes one.
    const size_t digits = base.size() > 11 ? base.size() - 11 : 0;
    if (digits == 0 || digits > 4 || base.compare(0, 7, "lumbra-") != 0 ||
        base.compare(base.size() - 4, 4, ".pdf") != 0 || base[7] == '0')
        return 0;
    int n = 0;
    for (size_t i = 7; i < 7 + digits; ++i) {
        if (base[i] < '0' || base[i] > '9')
            return 0;
        n = n * 10 + (base[i] - '0');
    }
    // "lumbra-1.pdf" is not a proposed name either, since number 1 is written without a suffix.
    return n >= 2 ? n : 0;
}

// The target must hold MAX_PATH characters. Longer text is cut to leave room for the zero, so
// callers check the length of file names beforehand.
void Copy(char* out, const std::string& text)
{
    size_t n = text.size() < MAX_PATH - 1 ? text.size() : MAX_PATH - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

void W32_DefaultPrintSettings(PRINTDLGA* settings)
{
    if (settings == nullptr)
        return;
    std::memset(settings, 0, sizeof *settings);
    settings->lStructSize = sizeof *settings;
    settings->nFromPage = 1;
    settings->nToPage = 1;
    settings->nMinPage = 1;
    settings->nMaxPage = 9999;
    settings->nCopies = 1;
    settings->dMediaWidth = 595.0;
    settings->dMediaHeight = 842.0;
    char printer[MAX_PATH];
    DWORD size = sizeof printer;
    // This takes script_mutex itself, so it must not be held here. An empty printer name still
    // counts as success and leaves szPrinter empty.
    if (GetDefaultPrinterA(printer, &size)) {
        Copy(settings->szPrinter, printer);
    } else {
        settings->Flags |= PD_PRINTTOFILE;
        std::string dir = W32_DesktopDirectory();
        if (dir.empty() || dir.back() != '/')
            dir += '/';
        // A file of that name is never replaced: the next free name,
        // "lumbra-2.pdf", "lumbra-3.pdf", ...; none when all are taken.
        for (int n = 1; n < 10000; ++n) {
            const std::string name = ProposedName(dir, n);
            // This is just a proposal, as no file is created to reserve the name. If no candidate
            // fits or is free, szFile keeps the empty string from the memset.
            if (name.size() < MAX_PATH && !Taken(name)) {
                Copy(settings->szFile, name);
                break;
            }
        }
    }
}

BOOL W32_MovePrintFile(LPCSTR from, LPSTR name)
{
    if (from == nullptr || name == nullptr || *name == '\0')
        return FALSE;
    // With no flags the move fails on an existing target instead of replacing it, which makes the
    // check and the move one step.
    if (MoveFileExA(from, name, 0))
        return TRUE;
    std::string folder;
    int n = ProposedNumber(name, folder);
    // Parsing the name makes no file call, so the last error is still that of the failed move.
    if (n == 0 || GetLastError() != ERROR_ALREADY_EXISTS)
        return FALSE;
    // Taken between the proposal and the end of the job: the next free
    // name, each refused in one step, so nothing is ever replaced.
    while (++n < 10000) {
        // Counting goes upwards from the refused name: after "lumbra-3.pdf" the first try is
        // "lumbra-4.pdf", even if a lower number has become free.
        const std::string next = ProposedName(folder, n);
        if (next.size() >= MAX_PATH)
            return FALSE;
        if (MoveFileExA(from, next.c_str(), 0)) {
            // The caller's name changes only after a successful move, so a failure leaves it as it
            // was.
            Copy(name, next);
            return TRUE;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    return FALSE;
}

BOOL PrintDlgA(PRINTDLGA* settings)
{
    if (settings == nullptr || settings->lStructSize != sizeof *settings)
        return FALSE;
    std::lock_guard<std::mutex> lock(script_mutex);
    // Cancelled dialogs count too, but a record refused for its size does not.
    ++script.shown;
    if (!script.active)
        return TRUE;
    if (!script.confirm)
        return FALSE;
    if (script.has_answer) {
        // The size and the set-up bit belong to the caller and are saved before the whole record
        // is overwritten. A caller's flags of 0x40 with an answer of 0x02 end as 0x42.
        DWORD size = settings->lStructSize;
        DWORD setup = settings->Flags & PD_PRINTSETUP;
        *settings = script.answer;
        settings->lStructSize = size;
        settings->Flags = (settings->Flags & ~PD_PRINTSETUP) | setup;
        // The scripted arrays may be filled to the last character, so both are ended here.
        settings->szPrinter[MAX_PATH - 1] = '\0';
        settings->szFile[MAX_PATH - 1] = '\0';
    }
    return TRUE;
}

BOOL GetDefaultPrinterA(LPSTR buffer, DWORD* size)
{
    if (size == nullptr)
        return FALSE;
    std::string name;
    {
        std::lock_guard<std::mutex> lock(script_mutex);
        if (script.service == 0)
            return FALSE;
        if (script.service == 1) {
            name = script.printer;
        } else {
            // In any state other than 0 or 1 the environment and the socket files decide. A
            // service without PRINTER set gives an empty name, which needs one byte.
            const char* server = std::getenv("CUPS_SERVER");
            bool present = (server != nullptr && *server != '\0') ||
                           Exists("/run/cups/cups.sock") || Exists("/var/run/cups/cups.sock");
            if (!present)
                return FALSE;
            const char* dest = std::getenv("PRINTER");
            name = dest ? dest : "";
        }
    }
    DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed;
    return TRUE;
}

void W32_ScriptPrintDialog(BOOL confirm, const PRINTDLGA* answer)
{
    std::lock_guard<std::mutex> lock(script_mutex);
    script.active = true;
    script.confirm = confirm != FALSE;
    script.has_answer = answer != nullptr;
    if (answer)
        script.answer = *answer;
    script.shown = 0;
}

void W32_ClearPrintScript()
{
    std::lock_guard<std::mutex> lock(script_mutex);
    // The scripted print service is left in force; W32_ScriptPrintService with -1 ends that.
    script.active = false;
    script.has_answer = false;
    script.shown = 0;
}

unsigned W32_PrintDialogCount()
{
    std::lock_guard<std::mutex> lock(script_mutex);
    return script.shown;
}

void W32_ScriptPrintService(int state, LPCSTR printer)
{
    std::lock_guard<std::mutex> lock(script_mutex);
    script.service = state;
    script.printer = printer ? printer : "";
}
