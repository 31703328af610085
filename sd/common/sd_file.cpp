/*
 * Opens, replaces and describes files named in the library's path syntax, and takes such paths
 * apart and joins them. A path to open is copied into a fixed buffer, its kind picks the allocator
 * of a file class, and its variables are expanded into one candidate after another until one
 * opens. Names are converted to the system's form just before a system call. Failures are told
 * through the system's last error, so clean-up after a failure saves and restores it.
 * OpenReplacement starts a save that CommitReplacement or AbandonReplacement must end. The special
 * directories are looked up at start-up and kept in static records.
 */
#include "sd/common/sd_file.h"

#include "si/array.h"
#include "si/atom.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/time.h"
#include "si/typeinfo.h"
#include "w32/dir.h"
#include "w32/env.h"
#include "w32/file.h"
#include "w32/kernel.h"
#include "w32/module.h"
#include "w32/registry.h"
#include "zoveda/gfxmemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

ZU_ENUM_REGISTER(Zuvi_FileOpenModeBit)
ZU_ENUM_REGISTER(Zuvi_FileToken)

Zuvi_PfxFunc<Zuvi_File> Zuvi_File::pfx_func = {0, {}, {}};

namespace {

// ---- Texts of strings ----------------------------------------------------

// The text of a string in a path buffer; false for a text that does not fit
// (an empty handle gives the empty text).
bool TakeText(const ZuStringRef& s, char* buffer)
{
    // The buffer must have ZUVI_PATH_MAX bytes: its size is not passed, and the copy is held to
    // that limit. It is emptied first, so an empty handle leaves a proper text.
    buffer[0] = '\0';
    if (s.IsInvalid())
        return true;
    return s->GetStringCopy(buffer, ZUVI_PATH_MAX);
}

// A valid handle keeps its string object, whose text is changed; only an empty handle is given a
// new one.
void GiveText(ZuStringRef& s, const char* text)
{
    if (s.IsValid())
        s->SetString(text);
    else
        s = text;
}

// ---- Special directories -------------------------------------------------

struct SpecialDirectory {
    // Set once the lookup is settled. For the library and the application that is after the first
    // try, even one that failed and left the text empty; for the fonts it is only after a success.
    bool known = false;
    char text[ZUVI_PATH_MAX] = "";
};

SpecialDirectory library_dir, application_dir, fonts_dir;

// The folder of an operating-system file name in library syntax, or false.
bool FolderOf(const std::string& os_file, char* out)
{
    // Before the conversion "/usr/app" gives "/usr", and a name without a slash gives the empty
    // text. "/app" would give the empty text too, so the root is put back for it.
    size_t slash = os_file.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : os_file.substr(0, slash);
    if (slash == 0)
        folder = "/";
    return Zuvi_ConvertFromOSName(folder.c_str(), out);
}

// ZUVI_DIR, read at each request so that it can change while the library
// runs, names the library directory in place of the folder beside the
// library's file; an empty value or one that is not a usable name is ignored.
bool OverriddenLibraryDirectory(char* out)
{
    char os[ZUVI_PATH_MAX];
    DWORD n = GetEnvironmentVariableA("ZUVI_DIR", os, sizeof os);
    // The call answers 0 for a missing variable and the size needed when the buffer is too small;
    // only a count between the two means that the buffer holds the value.
    if (n == 0 || n >= sizeof os)
        return false;
    std::string text(os);
    // "/opt/zuvi//" becomes "/opt/zuvi", while a lone "/" is kept, since it names the root.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return Zuvi_ConvertFromOSName(text.c_str(), out) && out[0] != '\0';
}

// The override is asked for first at each call and is kept apart from the cached folder, which
// therefore comes back once the variable is gone. The answer points into static storage that a
// later call can overwrite, so copy the text before asking again.
const char* LibraryDirectory()
{
    static char overridden[ZUVI_PATH_MAX];
    if (OverriddenLibraryDirectory(overridden))
        return overridden;
    if (!library_dir.known) {
        char os[ZUVI_PATH_MAX];
        DWORD n = GetModuleFileNameA(GetModuleHandleA("Zuvi.1.0.dll"), os, sizeof os);
        char path[ZUVI_PATH_MAX];
        if (n > 0 && n < sizeof os && Zuvi_ConvertFromOSName(os, path)) {
            // The folder "Zuvi" beside the library's file.
            std::string text(path);
            // A library file "/opt/lib/a.dll" gives "/opt/lib/Zuvi".
            size_t slash = text.rfind('/');
            if (slash != std::string::npos)
                text = text.substr(0, slash) + "/Zuvi";
            // A folder too long for the record leaves the text empty rather than cut short.
            if (text.size() < ZUVI_PATH_MAX)
                std::strcpy(library_dir.text, text.c_str());
        }
        library_dir.known = true;
    }
    return library_dir.text;
}

const char* ApplicationDirectory()
{
    if (!application_dir.known) {
        // The program's file name is the first word of the command line,
        // in double quotes when it holds spaces.
        std::string line = GetCommandLineA();
        std::string program;
        if (!line.empty() && line[0] == '"') {
            size_t end = line.find('"', 1);
            // The text starts after the opening quote, hence end - 1: in a line that begins with
            // "/a b/p" in quotes the closing quote is at 7, and the 6 characters between are
            // taken. Without a closing quote the rest of the line is the name.
            program = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        } else {
            // With no space in the line, find answers npos and substr takes the whole line.
            program = line.substr(0, line.find(' '));
        }
        if (!FolderOf(program, application_dir.text))
            application_dir.text[0] = '\0';
        application_dir.known = true;
    }
    return application_dir.text;
}

const char* FontsDirectory()
{
    // Tried again at each request until it can be read.
    if (!fonts_dir.known) {
        char os[ZUVI_PATH_MAX];
        if (Zuvi_GetSystemValue(
                "HKCU/Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders/Fonts", os,
                sizeof os) &&
            Zuvi_ConvertFromOSName(os, fonts_dir.text))
            fonts_dir.known = true;
        else
            fonts_dir.text[0] = '\0';
    }
    return fonts_dir.text;
}

// Read afresh at each call, since the current directory can change while the program runs. The
// empty text stands for one that could not be read or converted.
std::string CurrentDirectoryText()
{
    char path[ZUVI_PATH_MAX];
    char os[ZUVI_PATH_MAX];
    DWORD n = GetCurrentDirectoryA(sizeof os, os);
    if (n == 0 || n >= sizeof os || !Zuvi_ConvertFromOSName(os, path))
        return std::string();
    return path;
}

// ---- Kinds of paths ------------------------------------------------------

// "kind:path" gives the kind and the path; a text that begins with "/" or
// ".", has no ":", or has ":" as its second character is an ordinary file
// path as a whole.
void SplitKind(const char* text, std::string& kind, std::string& path)
{
    // "file:/a/b" gives "file" and "/a/b", and "c:/a" stays whole under "file", so a drive letter
    // is not taken for a kind. A text that begins with the colon gives an empty kind.
    const char* colon = std::strchr(text, ':');
    if (text[0] == '/' || text[0] == '.' || colon == nullptr || colon == text + 1) {
        kind = "file";
        path = text;
    } else {
        kind.assign(text, colon - text);
        path = colon + 1;
    }
}

// ---- Expansion -----------------------------------------------------------

enum { TOKEN_ZUVI = 1, TOKEN_APP = 2, TOKEN_FONT = 3 };

// The alternative is a number whose digits choose a folder for each variable, from left to right:
// base 3 for %Zuvi%, base 4 for %font%, while %app% has one choice and uses no digit. In
// "%Zuvi%/a" the numbers 0, 1 and 2 give the library's, the application's and the current folder.
// With %Zuvi% followed by %font%, 4 is digit 1 and then digit 1: the application's folder for the
// first and the library's for the second.
bool Expand(const char* in, std::string& out, int alternative)
{
    if (alternative < 0)
        return false;
    unsigned rest = static_cast<unsigned>(alternative);
    out.clear();
    std::string current;
    for (const char* p = in; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        // Tested before the search for a closing sign, so that "100%%" becomes "100%".
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        const char* close = std::strchr(p + 1, '%');
        int token = 0;
        if (close != nullptr) {
            std::string name(p + 1, close - p - 1);
            if (name == "Zuvi")
                token = TOKEN_ZUVI;
            else if (name == "app")
                token = TOKEN_APP;
            else if (name == "font")
                token = TOKEN_FONT;
        }
        // Only the sign itself is passed over, and the text after it is looked at again. In "50%
        // of %app%" the first two signs enclose " of ", which is no variable, and %app% is still
        // found.
        if (token == 0) {
            // Not a variable: the "%" stands for itself.
            out += *p++;
            continue;
        }
        const char* replacement = "";
        unsigned digit;
        switch (token) {
        case TOKEN_ZUVI:
            digit = rest % 3;
            rest /= 3;
            replacement = digit == 0   ? LibraryDirectory()
                          : digit == 1 ? ApplicationDirectory()
                                       : nullptr;
            break;
        case TOKEN_APP:
            replacement = ApplicationDirectory();
            break;
        default:
            digit = rest % 4;
            rest /= 4;
            replacement = digit == 0   ? FontsDirectory()
                          : digit == 1 ? LibraryDirectory()
                          : digit == 2 ? ApplicationDirectory()
                                       : nullptr;
            break;
        }
        // Null stands for the current folder, which is read only when its turn comes. The text is
        // held in a variable outside the loop because replacement points into it until it is
        // appended.
        if (replacement == nullptr) {
            current = CurrentDirectoryText();
            replacement = current.c_str();
        }
        out += replacement;
        if (out.size() >= ZUVI_PATH_MAX)
            return false;
        // Scanning goes on in the input, so a percent sign within a folder's own name is not
        // expanded.
        p = close + 1;
    }
    // A rest above 0 means that the number lies past the last combination, which is how the
    // callers' loops end. A text without variables has only alternative 0; "%Zuvi%" alone ends at
    // 3, where the digit is 0 and a rest of 1 remains.
    return out.size() < ZUVI_PATH_MAX && rest == 0;
}

// ---- Kind atoms and start-up --------------------------------------------

// The names by which a path's kind is shown, registered at start-up as
// notification names of the file layer.
ZuAtomRef kind_atoms[10];
Zuvi_NotifyExport kind_dir(nullptr, "File_Dir", nullptr, &kind_atoms[0]);
Zuvi_NotifyExport kind_document(nullptr, "File_Document", nullptr, &kind_atoms[1]);
Zuvi_NotifyExport kind_volume(nullptr, "File_Volume", nullptr, &kind_atoms[2]);
Zuvi_NotifyExport kind_computer(nullptr, "File_Computer", nullptr, &kind_atoms[3]);
Zuvi_NotifyExport kind_desktop(nullptr, "File_Desktop", nullptr, &kind_atoms[4]);
Zuvi_NotifyExport kind_cd(nullptr, "File_VolumeCD", nullptr, &kind_atoms[5]);
Zuvi_NotifyExport kind_remote(nullptr, "File_VolumeRemote", nullptr, &kind_atoms[6]);
Zuvi_NotifyExport kind_fixed(nullptr, "File_VolumeFixed", nullptr, &kind_atoms[7]);
Zuvi_NotifyExport kind_removable(nullptr, "File_VolumeRemovable", nullptr, &kind_atoms[8]);
Zuvi_NotifyExport kind_floppy(nullptr, "File_VolumeFloppy", nullptr, &kind_atoms[9]);

ZuAtomRef KindAtom(const char* name)
{
    return ZuAtomRef(name);
}

// No system message boxes for critical errors or missing files; the
// special directories are known from the start.
void StartUp()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The answers of these three calls are dropped; they are made for the records they fill. A
    // fonts folder that cannot be read yet is looked up again when it is next asked for.
    FontsDirectory();
    LibraryDirectory();
    ApplicationDirectory();
    Zuvi_DesktopOSName();
}

Zuvi_NotifyExport start_up(nullptr, nullptr, nullptr, nullptr, &StartUp);

void FillPseudo(ZuFileAttInfo& info, ZuFileAttributes attributes)
{
    // The whole record is overwritten first, so that the size and times of a file described
    // earlier do not stay beside the new attributes.
    info = ZuFileAttInfo::empty;
    info.attributes = attributes;
}

} // namespace

// ---- System values -----------------------------------------------------------

bool Zuvi_GetSystemValue(const char* value_path, char* buffer, unsigned size)
{
    // The first word picks the source: ENV/ an environment variable, the others a registry root.
    // "HKCU/A/B/C" opens A, then B below it, and reads the value C. False may leave the buffer
    // changed, so its text counts only after true.
    if (value_path == nullptr || buffer == nullptr || size == 0)
        return false;
    if (std::strncmp(value_path, "ENV/", 4) == 0) {
        DWORD n = GetEnvironmentVariableA(value_path + 4, buffer, size);
        return n != 0 && n < size;
    }
    HKEY root;
    if (std::strncmp(value_path, "HKCU/", 5) == 0)
        root = HKEY_CURRENT_USER;
    else if (std::strncmp(value_path, "HKLM/", 5) == 0)
        root = HKEY_LOCAL_MACHINE;
    else if (std::strncmp(value_path, "HKCR/", 5) == 0)
        root = HKEY_CLASSES_ROOT;
    else
        return false;
    std::string rest(value_path + 5);
    // Without a further slash the rest is the name of a value of the root key itself.
    size_t last = rest.rfind('/');
    std::string keys = last == std::string::npos ? std::string() : rest.substr(0, last);
    std::string value = last == std::string::npos ? rest : rest.substr(last + 1);
    HKEY key = root;
    size_t i = 0;
    // Opens the keys one below the other and closes each parent once its child is open, so that
    // one opened key is left at the end. The root is predefined, not opened here, and is therefore
    // not closed.
    while (i < keys.size()) {
        size_t end = keys.find('/', i);
        if (end == std::string::npos)
            end = keys.size();
        HKEY next;
        if (RegOpenKeyExA(key, keys.substr(i, end - i).c_str(), 0, KEY_READ, &next) !=
            ERROR_SUCCESS) {
            if (key != root)
                RegCloseKey(key);
            return false;
        }
        if (key != root)
            RegCloseKey(key);
        key = next;
        i = end + 1;
    }
    DWORD type = 0;
    // Goes in as the room in the buffer and comes out as the number of bytes of the value.
    DWORD got = size;
    LSTATUS status =
        RegQueryValueExA(key, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got);
    if (key != root)
        RegCloseKey(key);
    // The registry gives the bytes as they were stored, with or without an ending zero, so the
    // last byte is checked before the buffer passes for a text.
    return status == ERROR_SUCCESS && got > 0 && got <= size && buffer[got - 1] == '\0';
}

// ---- The file object ---------------------------------------------------------

Zuvi_File::Zuvi_File() {}

Zuvi_File::~Zuvi_File() {}

// The refusals of this base class set no system error; RetSystemError after one of them still
// answers the code of an earlier call.
bool Zuvi_File::Truncate()
{
    return false;
}

bool Zuvi_File::Resize(int64_t)
{
    return false;
}

// Answers true without doing anything, so that CommitReplacement, which gives up on false, can go
// on with a file class that keeps this answer.
bool Zuvi_File::Synchronise()
{
    return true;
}

void* Zuvi_File::MapSharedMemory(int64_t, unsigned, const ZuStringRef&)
{
    return nullptr;
}

bool Zuvi_File::UnmapSharedMemory()
{
    return false;
}

bool Zuvi_File::SynchroniseSharedMemory(void*, unsigned)
{
    return false;
}

// ---- Why a call failed ------------------------------------------------------------

unsigned Zuvi_File::RetSystemError()
{
    // Any later system call can change this value, so read it straight after the failure.
    return GetLastError();
}

void Zuvi_File::SetSystemError(unsigned error)
{
    SetLastError(error);
}

namespace {

// Keeps the error of the call that failed while what it left is cleaned
// up (a file closed, a temporary file removed).
class KeepSystemError {
public:
    // Must be made before the first clean-up call. The destructor puts the code back at the end of
    // the scope, whatever the calls between have set.
    KeepSystemError() : error(GetLastError()) {}
    ~KeepSystemError() { SetLastError(error); }
    // A copy would set the error once more at the end of its own scope.
    KeepSystemError(const KeepSystemError&) = delete;
    KeepSystemError& operator=(const KeepSystemError&) = delete;

private:
    DWORD error;
};

// Answers null for a path that the library's buffers cannot hold, told as
// a name too long.
std::nullptr_t TooLong()
{
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
}

} // namespace

// ---- Factory -----------------------------------------------------------------

void Zuvi_File::RegisterClassAllocator(Zuvi_File* (*allocator)(ZuMemZone*), const char* kind)
{
    // The kind is the word before the colon of a path; the allocator registered as "file" also
    // serves paths that name no kind.
    pfx_func.Register(allocator, kind);
}

// One object, made in the temporary zone, is tried on each candidate in turn, so a file class must
// leave its object ready for another Open after one that failed. The caller ends with the static
// Close, which also frees the object.
Zuvi_File* Zuvi_File::Open(const ZuStringRef& path, const Zuvi_FileOpenModes& modes)
{
    char text[ZUVI_PATH_MAX];
    if (!TakeText(path, text))
        return TooLong();
    std::string kind, rest;
    SplitKind(text, kind, rest);
    Zuvi_PfxFunc<Zuvi_File>::Allocator allocator = pfx_func.Find(kind.c_str());
    if (allocator == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Zuvi_File* file = allocator(Zuvi_temp_zone);
    if (file == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    ZuStringRef variables(rest.c_str());
    ZuStringRef expanded;
    // Why the first candidate failed: the path as the user wrote it.
    DWORD first = ERROR_FILENAME_EXCED_RANGE;
    // For "%Zuvi%/a.txt" the library's folder is tried, then the application's, then the current
    // one, and the first that opens is taken.
    for (int alternative = 0;; ++alternative) {
        if (!ExpandPath(variables, expanded, alternative))
            break;
        char candidate[ZUVI_PATH_MAX];
        // Set before the try, because a candidate too long for the buffer fails without a system
        // call and would otherwise leave an unrelated code.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        if (TakeText(expanded, candidate) && file->Open(candidate, modes))
            return file;
        if (alternative == 0)
            first = GetLastError();
    }
    // The memory belongs to a zone, so the object is destroyed by hand and its block given back,
    // in place of a delete. The error is set after both, as either may change it.
    file->~Zuvi_File();
    ZuMemZone::FreeAnyZone(file, __LINE__, ZU_SRC_FILE);
    SetLastError(first);
    return nullptr;
}

// The object is freed and the caller's pointer cleared even when closing fails, so the answer is
// the only trace of that failure and the file cannot be closed twice through this pointer.
bool Zuvi_File::Close(Zuvi_File*& file)
{
    if (file == nullptr)
        return false;
    bool ok = file->Close();
    file->~Zuvi_File();
    ZuMemZone::FreeAnyZone(file, __LINE__, ZU_SRC_FILE);
    file = nullptr;
    return ok;
}

// ---- Replacing a whole file -----------------------------------------------------

Zuvi_File* Zuvi_File::OpenReplacement(const ZuStringRef& path, ZuStringRef& target,
                                      ZuStringRef& temporary)
{
    // The new contents go into a temporary file beside the target, so the old file keeps its
    // contents until CommitReplacement renames the new one over it. Both names are handed back for
    // that call; they are set only on success.
    char text[ZUVI_PATH_MAX];
    if (!TakeText(path, text))
        return TooLong();
    if (text[0] == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::string kind, rest;
    SplitKind(text, kind, rest);
    // The save ends with a rename by the system, which needs a real file name, so other kinds are
    // refused even when they have an allocator.
    Zuvi_PfxFunc<Zuvi_File>::Allocator allocator =
        kind == "file" ? pfx_func.Find(kind.c_str()) : nullptr;
    if (allocator == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Zuvi_File* file = allocator(Zuvi_temp_zone);
    if (file == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The temporary file is made private by the platform layer; opened
    // here as it is, empty.
    const Zuvi_FileOpenModes modes{ZU_FOPEN_WRITE};
    ZuStringRef variables(rest.c_str());
    ZuStringRef expanded;
    // Why the first candidate failed: the path as the user wrote it.
    DWORD first = ERROR_FILENAME_EXCED_RANGE;
    // The loop's step keeps the first candidate's error. Each continue below passes through it,
    // and it reads the code before the number goes up.
    for (int alternative = 0; ExpandPath(variables, expanded, alternative);
         first = alternative == 0 ? GetLastError() : first, ++alternative) {
        char candidate[ZUVI_PATH_MAX];
        char os[ZUVI_PATH_MAX];
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        if (!TakeText(expanded, candidate) || candidate[0] == '\0' ||
            !Zuvi_ConvertToOSName(candidate, os) || os[0] == '\0')
            continue;
        // A name that is a symbolic link is saved into the file it leads
        // to, the link kept: the temporary file goes beside that file, on
        // its file system (the rename resolves the link the same way).
        char landing[ZUVI_PATH_MAX], shown[ZUVI_PATH_MAX];
        // Both names are changed together or not at all: the temporary file is made from the
        // system name, while the caller is given the library's, and the two must mean the same
        // file.
        const DWORD length = W32_ReplacedFileName(os, landing, sizeof landing);
        if (length > 0 && length < sizeof landing && std::strcmp(landing, os) != 0 &&
            Zuvi_ConvertFromOSName(landing, shown) && shown[0] != '\0') {
            std::strcpy(candidate, shown);
            std::strcpy(os, landing);
        }
        char os_temp[ZUVI_PATH_MAX], temp[ZUVI_PATH_MAX];
        if (W32_CreateTemporaryFile(os, "", os_temp, sizeof os_temp) == 0)
            continue;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        if (Zuvi_ConvertFromOSName(os_temp, temp) && temp[0] != '\0' && file->Open(temp, modes)) {
            target = ZuStringRef(candidate);
            temporary = ZuStringRef(temp);
            return file;
        }
        // A temporary file that cannot be opened is removed before the next candidate. The guard
        // ends with the loop's body, so the step then reads the open's error and not the
        // deletion's.
        KeepSystemError kept;
        ::DeleteFileA(os_temp);
    }
    file->~Zuvi_File();
    ZuMemZone::FreeAnyZone(file, __LINE__, ZU_SRC_FILE);
    SetLastError(first);
    return nullptr;
}

// Flushes, closes and then renames, in this order, so that the target's name passes only to
// contents whose writing was reported as done. Whatever the answer, the file is closed and the
// pointer null afterwards; on failure the temporary file is removed and the target is not
// replaced.
bool Zuvi_File::CommitReplacement(Zuvi_File*& file, const ZuStringRef& temporary,
                                  const ZuStringRef& target)
{
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        KeepSystemError kept;
        DeleteFileA(temporary);
        return false;
    }
    bool ok = file->Synchronise();
    // A close can report a write that failed late; the sync's failure is
    // the one told.
    {
        // Taken before the close, whose own calls may change the last error.
        const DWORD synced = GetLastError();
        if (!Close(file))
            ok = false;
        else if (!ok)
            SetLastError(synced);
    }
    if (ok) {
        char from[ZUVI_PATH_MAX], to[ZUVI_PATH_MAX];
        char os_from[ZUVI_PATH_MAX], os_to[ZUVI_PATH_MAX];
        // Covers the steps before the move, which may fail without a system call; MoveFileExA sets
        // its own code. Its flags let it replace an existing target and make it return only after
        // the move has reached the disk.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        ok = TakeText(temporary, from) && TakeText(target, to) &&
             Zuvi_ConvertToOSName(from, os_from) && Zuvi_ConvertToOSName(to, os_to) &&
             os_from[0] != '\0' && os_to[0] != '\0' &&
             ::MoveFileExA(os_from, os_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
                 FALSE;
    }
    if (!ok) {
        KeepSystemError kept;
        DeleteFileA(temporary);
    }
    return ok;
}

void Zuvi_File::AbandonReplacement(Zuvi_File*& file, const ZuStringRef& temporary)
{
    // Declared before both calls, so that its destructor runs after them and the caller still sees
    // why the writing failed.
    KeepSystemError kept;
    Close(file);
    DeleteFileA(temporary);
}

// ---- Paths and directories ---------------------------------------------------

ZuStringRef Zuvi_File::RetSpecialDirectory(Zuvi_FileToken token)
{
    // The desktop has no folder of its own here: its answer is the pseudo path that Properties
    // knows. A token outside the list gives the empty text.
    switch (static_cast<unsigned>(token)) {
    case ZU_FILE_TOKEN_ZUVI:
        return ZuStringRef(LibraryDirectory());
    case ZU_FILE_TOKEN_APP:
        return ZuStringRef(ApplicationDirectory());
    case ZU_FILE_TOKEN_FONT:
        return ZuStringRef(FontsDirectory());
    case ZU_FILE_TOKEN_DESKTOP:
        return ZuStringRef("$desktop$");
    default:
        return ZuStringRef("");
    }
}

// Asked with 0, 1, 2 and so on until it answers false, it gives each candidate once. On false the
// caller's string is left as it was.
bool Zuvi_File::ExpandPath(const ZuStringRef& path, ZuStringRef& expanded, int alternative)
{
    char text[ZUVI_PATH_MAX];
    if (!TakeText(path, text))
        return false;
    std::string out;
    if (!Expand(text, out, alternative))
        return false;
    GiveText(expanded, out.c_str());
    return true;
}

bool Zuvi_File::Properties(const ZuStringRef& path, ZuFileAttInfo& info)
{
    ZuAtomRef scratch;
    return Properties(path, info, scratch, false);
}

bool Zuvi_File::Properties(const ZuStringRef& path, ZuFileAttInfo& info, ZuAtomRef& kind,
                           bool want_kind)
{
    char text[ZUVI_PATH_MAX];
    if (!TakeText(path, text))
        return false;
    // The empty path and the root are renamed first, so that they and the desktop's own name share
    // one case below, which asks nothing of the file system.
    if (text[0] == '\0' || std::strcmp(text, "/") == 0)
        std::strcpy(text, "$desktop$");
    const char* pseudo = std::strcmp(text, "$desktop$") == 0  ? "File_Desktop"
                         : std::strcmp(text, "$drives$") == 0 ? "File_Computer"
                                                              : nullptr;
    if (pseudo != nullptr) {
        FillPseudo(info, ZuFileAttributes{ZU_FATT_DIRECTORY, ZU_FATT_PSEUDO, ZU_FATT_CUSTOM_ICON});
        if (want_kind)
            kind = KindAtom(pseudo);
        return true;
    }
    char os[ZUVI_PATH_MAX];
    if (!Zuvi_ConvertToOSName(text, os) || os[0] == '\0')
        return false;
    // The entry is looked up in its folder and the file itself is not opened. One entry is enough,
    // so the search is closed at once.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(os, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    Zuvi_FillFileAttInfo(data, info);
    if (want_kind)
        kind = KindAtom(info.attributes.TestBit(ZU_FATT_DIRECTORY) ? "File_Dir" : "File_Document");
    return true;
}

// True only when the lookup itself was refused for lack of rights. False covers a file that was
// found, one that does not exist and a name that cannot be converted, so it does not tell that the
// file is there.
bool Zuvi_File::OutOfReach(const ZuStringRef& path)
{
    char text[ZUVI_PATH_MAX];
    char os[ZUVI_PATH_MAX];
    if (!TakeText(path, text) || !Zuvi_ConvertToOSName(text, os) || os[0] == '\0')
        return false;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(os, &data);
    if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        return false;
    }
    // Read with no call between it and the failed lookup, which could change the code.
    return GetLastError() == ERROR_ACCESS_DENIED;
}

namespace {

// Hands the system name to the call and answers what the call answers. A path that is too long,
// does not convert or is empty answers false without reaching the system.
template <class F>
bool WithOSName(const ZuStringRef& path, F call)
{
    char text[ZUVI_PATH_MAX];
    char os[ZUVI_PATH_MAX];
    if (!TakeText(path, text) || !Zuvi_ConvertToOSName(text, os) || os[0] == '\0')
        return false;
    return call(os);
}

} // namespace

bool Zuvi_File::DeleteFileA(const ZuStringRef& path)
{
    // The leading :: picks the system's function; the bare name would be this method itself.
    return WithOSName(path, [](const char* os) { return ::DeleteFileA(os) != FALSE; });
}

bool Zuvi_File::CreateDirectoryA(const ZuStringRef& path)
{
    // Makes the last folder of the path only; those above it must exist.
    return WithOSName(path,
                      [](const char* os) { return ::CreateDirectoryA(os, nullptr) != FALSE; });
}

bool Zuvi_File::DeleteDirectory(const ZuStringRef& path)
{
    // The system removes a folder only when it is empty.
    return WithOSName(path, [](const char* os) { return ::RemoveDirectoryA(os) != FALSE; });
}

bool Zuvi_File::SetCurrentDirectoryA(const ZuStringRef& path)
{
    // This holds for the whole process: it changes what relative names mean, the last choice of
    // %Zuvi% and %font%, and the folder SplitPath puts before a path such as "./x".
    return WithOSName(path, [](const char* os) { return ::SetCurrentDirectoryA(os) != FALSE; });
}

ZuStringRef Zuvi_File::RetCurrentDirectory()
{
    return ZuStringRef(CurrentDirectoryText().c_str());
}

// ---- Filling attribute records -------------------------------------------------

namespace {

// Gives the file's time in the local zone; 0 stands for one that cannot be converted.
int64_t AbsTimeOf(const FILETIME& utc)
{
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
        return 0;
    return ZuTime::DateTimeToAbsTime(st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute, st.wSecond,
                                     st.wMilliseconds);
}

} // namespace

void Zuvi_FillFileAttInfo(const WIN32_FIND_DATAA& data, ZuFileAttInfo& info)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // A high half of 1 and a low half of 0 give 4294967296.
    info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.time_created = AbsTimeOf(data.ftCreationTime);
    info.time_modified = AbsTimeOf(data.ftLastWriteTime);
    info.time_accessed = AbsTimeOf(data.ftLastAccessTime);
    // Both rights are assumed at first. The read-only flag takes writing away; reading stays set,
    // as no flag looked at here speaks of it.
    ZuFileAttributes att{ZU_FATT_READ_OK, ZU_FATT_WRITE_OK};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        att.SetBit(ZU_FATT_DIRECTORY);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
        att.SetBit(ZU_FATT_HIDDEN);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM)
        att.SetBit(ZU_FATT_SYSTEM);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        att.ClearBit(ZU_FATT_WRITE_OK);
    info.attributes = att;
}

// ---- Graphics engine hooks -----------------------------------------------------

namespace {

void* GfxAlloc(void*, unsigned long size)
{
    return std::malloc(size);
}

void GfxFree(void*, void* ptr)
{
    std::free(ptr);
}

} // namespace

void Zuvi_SetGfxMemoryHooks()
{
    // The two functions are set as a pair, because a block from malloc must go back through free.
    GfxMemory::arg = nullptr;
    GfxMemory::fn_alloc = &GfxAlloc;
    GfxMemory::fn_free = &GfxFree;
}

// ---- Path operations -----------------------------------------------------------

namespace {

unsigned Length(const ZuStringRef& s)
{
    return s.IsValid() ? s->CharacterCount() : 0;
}

ZuStringArray NewStringArray()
{
    return ZuStringArray(static_cast<ZuArray*>(
        ZuClassFactory::New(ZuArrayRef::RetRuntime(), Zuvi_app_zone, __LINE__, ZU_SRC_FILE)));
}

// Is the element [start, start + n) of `s` the text `dots` ("." or "..")?
bool IsDots(const ZuStringRef& s, unsigned start, unsigned n, unsigned dots)
{
    // Compared first, so that "..." does not pass for ".." and the loop stays inside the element.
    if (n != dots)
        return false;
    for (unsigned i = 0; i < n; ++i)
        if (s->RetCharacter(start + i) != '.')
            return false;
    return true;
}

} // namespace

// Cuts the path at its separators and resolves the dots on the way: empty elements and "." are
// left out, and ".." takes away the element before it, or does nothing when there is none.
// "/a/b/../c" gives a and c. An array passed in is emptied and filled again.
bool Zuvi_File::SplitPath(const ZuStringRef& path_in, ZuStringArray& elements,
                          unsigned short separator)
{
    if (elements.IsInvalid())
        elements = NewStringArray();
    elements->SetSize(0);
    if (path_in.IsInvalid())
        return true;
    ZuStringRef path = path_in;
    bool relative_done = false;
    unsigned count;
    for (;;) {
        count = 0;
        elements->SetSize(0);
        unsigned len = path->CharacterCount();
        // A leading separator is passed over, so "/a" and "a" both give the one element a.
        unsigned i = (len > 0 && path->RetCharacter(0) == separator) ? 1 : 0;
        bool restart = false;
        for (;;) {
            unsigned end = i;
            // The variable goes in as the place to search from and comes out as the place of the
            // separator found. After the last one, the element runs to the end of the text.
            bool more = path->Find(separator, end, 1);
            if (!more)
                end = len;
            unsigned n = end - i;
            if (IsDots(path, i, n, 2)) {
                if (count > 0)
                    elements->SetSize(--count);
            } else if (n == 0 || IsDots(path, i, n, 1)) {
                // Reached when a "." or an empty element is met while no element is kept. In
                // /home/u, "./x" has the rest "/x", becomes "/home/u/x" and is split from the
                // start. The flag allows this once, so the outer loop ends even if the joined path
                // begins the same way.
                if (more && count == 0 && !relative_done) {
                    // The path goes on from the current directory.
                    ZuStringRef rest;
                    path->MakeMiddle(end, len - end, rest);
                    ZuStringRef joined(CurrentDirectoryText().c_str());
                    joined->AppendString(rest);
                    path = joined;
                    relative_done = true;
                    restart = true;
                    break;
                }
            } else {
                ZuStringRef element;
                path->MakeMiddle(i, n, element);
                elements->SetSize(count + 1);
                elements[count++] = element;
            }
            if (!more)
                break;
            i = end + 1;
        }
        if (!restart)
            break;
    }
    return true;
}

bool Zuvi_File::SplitPathAndGetIcons(const ZuStringRef& path, ZuStringArray& elements,
                                     ZuAtomArray& kinds, unsigned short separator)
{
    SplitPath(path, elements, separator);
    if (kinds.IsInvalid())
        kinds = ZuAtomArray(static_cast<ZuArray*>(
            ZuClassFactory::New(ZuArrayRef::RetRuntime(), Zuvi_app_zone, __LINE__, ZU_SRC_FILE)));
    unsigned n = elements->TotalCount();
    kinds->SetSize(n);
    // Grows by one element each turn: a and b ask for the kinds of "a" and "a/b". It is joined
    // with "/" whatever the separator of the input, as Properties expects the library's syntax.
    ZuStringRef so_far("");
    for (unsigned i = 0; i < n; ++i) {
        AppendPath(so_far, elements[i], '/');
        ZuFileAttInfo info;
        ZuAtomRef kind;
        // An element that cannot be looked up is given no kind but keeps its place, so both arrays
        // stay equal in length and order.
        if (Properties(so_far, info, kind, true))
            kinds[i] = kind;
    }
    return true;
}

// Counts separators and adds one, without the rules of SplitPath: "/a/b" counts 3 and an empty
// text 1.
unsigned Zuvi_File::CountPathElements(const ZuStringRef& path, unsigned short separator)
{
    if (path.IsInvalid())
        return 0;
    unsigned n = 1;
    unsigned len = path->CharacterCount();
    for (unsigned i = 0; i < len; ++i)
        if (path->RetCharacter(i) == separator)
            ++n;
    return n;
}

bool Zuvi_File::MergePath(const ZuStringArray& elements, ZuStringRef& path,
                          unsigned short separator)
{
    // Separators go only between elements, so a and b give "a/b". No elements, or an empty array
    // handle, give the empty text.
    ZuStringRef merged("");
    unsigned n = elements.IsValid() ? elements->TotalCount() : 0;
    unsigned short sep[2] = {separator, 0};
    for (unsigned i = 0; i < n; ++i) {
        if (i > 0) {
            if (separator < 256) {
                char narrow[2] = {static_cast<char>(separator), 0};
                merged->AppendString(narrow);
            } else {
                merged->AppendString(sep);
            }
        }
        if (elements[i].IsValid())
            merged->AppendString(elements[i]);
    }
    // An existing string is changed in place, so a caller such as AppendPath keeps its own string
    // object.
    if (path.IsValid())
        path->SetString(merged);
    else
        path = merged;
    return true;
}

bool Zuvi_File::AppendPath(ZuStringRef& path, const ZuStringRef& element, unsigned short separator)
{
    // Nothing to append, or nothing to append to, counts as done, and the path is left as it is.
    if (path.IsInvalid() || Length(element) == 0)
        return true;
    unsigned len = path->CharacterCount();
    // "a/" and "a" both give "a/b" for the element b, and an empty path gives just "b".
    if (len > 0 && path->RetCharacter(len - 1) != separator) {
        if (separator < 256) {
            char narrow[2] = {static_cast<char>(separator), 0};
            path->AppendString(narrow);
        } else {
            unsigned short wide[2] = {separator, 0};
            path->AppendString(wide);
        }
    }
    path->AppendString(element);
    // Normalise when the result holds "..", a separator before "." or "."
    // before a separator.
    len = path->CharacterCount();
    bool normalise = false;
    // Comparing i + 1 with the length keeps the look at the next character inside the text, also
    // for lengths of 0 and 1.
    for (unsigned i = 0; i + 1 < len && !normalise; ++i) {
        unsigned short a = path->RetCharacter(i), b = path->RetCharacter(i + 1);
        normalise =
            (a == '.' && b == '.') || (a == separator && b == '.') || (a == '.' && b == separator);
    }
    // Appending ".." to "a/b" gives "a/b/..", which is rebuilt as "a". The test looks at pairs of
    // characters only, so a name such as ".cfg" after a separator is rebuilt too; SplitPath keeps
    // it as an ordinary element.
    if (normalise) {
        ZuStringArray elements;
        SplitPath(path, elements, separator);
        MergePath(elements, path, separator);
    }
    return true;
}

bool Zuvi_File::ExtractTypePosLength(const ZuStringRef& name, unsigned& position, unsigned& length,
                                     unsigned which)
{
    if (name.IsInvalid())
        return false;
    unsigned len = name->CharacterCount();
    unsigned from = len;
    unsigned dot = 0;
    unsigned next = len; // the dot after the type, or the end
    // Walks back from the end, one dot for each type. In "a.tar.gz", 0 stops at the dot at 5 and
    // gives position 6 and length 2; 1 goes on to the dot at 1 and gives position 2 and length 3,
    // up to the dot passed before.
    for (unsigned k = 0; k <= which; ++k) {
        unsigned pos = from;
        if (!name->Find(static_cast<unsigned short>('.'), pos, -1))
            return false;
        // A dot at the end has no type after it, and one at the start, as in ".profile", begins a
        // name and not a type. Either ends the search, and the caller's numbers stay unset.
        if (pos + 1 == len || pos == 0)
            return false;
        if (k < which)
            next = pos;
        dot = pos;
        from = pos;
    }
    position = dot + 1;
    length = next - position;
    return true;
}

bool Zuvi_File::ExtractType(const ZuStringRef& name, ZuStringRef& type, unsigned which)
{
    unsigned position, length;
    // Position and length hold values only after true, so a name without such a type returns
    // before they are used.
    if (!ExtractTypePosLength(name, position, length, which))
        return false;
    return name->MakeMiddle(position, length, type);
}

unsigned Zuvi_File::RetBaseNameLength(const ZuStringRef& name)
{
    unsigned len = Length(name);
    if (len == 0)
        return 0;
    unsigned pos = len;
    // "a.tar.gz" gives 5, the length of "a.tar". A dot at the end belongs to the name, so "a."
    // gives 2. A dot at the start does count here, unlike in ExtractTypePosLength, and ".profile"
    // gives 0.
    if (name->Find(static_cast<unsigned short>('.'), pos, -1) && pos + 1 != len)
        return pos;
    return len;
}
