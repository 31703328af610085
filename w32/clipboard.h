#ifndef W32_CLIPBOARD_H
#define W32_CLIPBOARD_H

// The clipboard of the platform layer: one process-wide store of data
// blocks by format. A window opens it, may empty it (becoming its owner),
// puts global memory blocks on it (the store takes them over and frees them
// when they are replaced or emptied) and reads them, then closes it. While
// one window holds it open, opening for another window fails. Formats
// registered by name are numbered from 0xC000, one number per name
// (letter case does not count).
//
// The clipboard is shared with other programs through the window backend:
// under X11, closing a clipboard that was given data makes the process the
// owner of the CLIPBOARD selection, offering the text (CF_TEXT, ISO 8859-1,
// as the targets STRING and UTF8_STRING) and each format registered by
// name (as the target of that name, the bytes as they are). While another
// program holds the selection, or once it took it from this process, the
// clipboard is that program's: what it offers is available and read in
// place of what the store kept. Its text (CF_TEXT) is read from the target
// UTF8_STRING when the owner offers it, a character beyond ISO 8859-1
// becoming '?', and from STRING otherwise. Of the targets the owner lists,
// only the first 256 are read: a list however long costs one short reading.

#include "w32/windef.h"

#define CF_TEXT 1u
#define CF_BITMAP 2u
#define CF_UNICODETEXT 13u

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every block; the opener becomes the owner. The clipboard must be
// open.
BOOL EmptyClipboard();
// Takes the block over as the data of the format (null when the clipboard
// is not open or the handle is not a global block).
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block of the format, owned by the store; null when there is none or
// the clipboard is not open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT RegisterClipboardFormatA(LPCSTR name);
HWND GetOpenClipboardWindow();
// A number that moves each time this process empties the clipboard and
// each time another program takes it.
DWORD GetClipboardSequenceNumber();
// Offers the format with no bytes yet (the clipboard must be open, and the
// format is given no block): its bytes are made only when they are first
// asked for, by another program through the display or by GetClipboardData
// here, by the renderer (W32_SetClipboardRenderer), as a system renders a
// format put on its clipboard for later. Emptying the clipboard, or a block
// given for the format, drops the promise. A big copy that no other program
// reads is then never written out.
BOOL W32_PromiseClipboardData(UINT format);
// The function that makes a promised format's bytes: called with the
// format, on the thread that asks for them (the one that takes the
// display's events, for another program), outside the platform layer's
// locks; it hands them over with SetClipboardData(format, block), which
// takes them then without the clipboard being open, and without making the
// clipboard change hands. A format it leaves without bytes is refused to
// its reader. Null: no renderer (every promise is refused).
void W32_SetClipboardRenderer(void (*render)(UINT format, void* argument), void* argument);
// How many times a promised format's bytes were made (tests).
unsigned long W32_ClipboardRenderCount();
// Whether the clipboard is shared with other programs (a display's), so
// that its content can change without this process.
BOOL W32_ClipboardShared();
// Calls notice(argument) each time the display tells that another program
// took the clipboard, or that the one holding it let it go, on the thread
// that takes the display's events and outside the platform layer's locks;
// a null notice stops the calls. The notice comes with the display's own
// events: nothing wakes the process for it otherwise.
void W32_SetClipboardNotice(void (*notice)(void*), void* argument);
// Other programs' requests are served, and the notices called, from the
// thread that takes the display's events at the end of its turn, and only
// when may_serve says so (null: always). A request that comes while it
// says no waits for the next turn that it lets through: a renderer called
// in the middle of a walk of the process's objects would change them under
// the walk.
void W32_SetClipboardServeGate(bool (*may_serve)());
// Bytes that go to or come from another program in pieces (the display's
// incremental transfers) have time limits: a copy another program stopped
// reading, a paste whose pieces stopped coming, fail. A copy that did not
// reach another program whole is told to told(cause, argument), on the
// thread that serves the requests; a reading that gave no bytes for a
// reason other than the target missing leaves its cause here until the
// next reading (null when it went well or nothing was read). Causes are
// French sentences without their full stop, in ISO 8859-1.
void W32_SetClipboardFailureNotice(void (*told)(const char* cause, void* argument), void* argument);
const char* W32_ClipboardReadFailure();

#endif
