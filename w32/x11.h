#ifndef W32_X11_H
#define W32_X11_H

// What the X11 window backend shows to tests and to other programs.

#include "w32/winuser.h"

// The properties every library window carries: its class name (STRING)
// and its window words (8-bit items, as the process holds them).
#define W32_X11_CLASS_PROPERTY "_ZUVI_CLASS"
#define W32_X11_WORDS_PROPERTY "_ZUVI_WORDS"

// Whether the X11 backend is the one in use.
bool W32_X11InUse();
// The X window of a window (0 for none).
unsigned long W32_X11Window(HWND hwnd);
// Sends what the backend holds for the server and waits until the server
// has done it (a window hidden is gone from the screen).
void W32_X11Sync();
// Paints now what the server says was uncovered on the program's windows
// (by a window hidden over them), for the windows of the calling thread,
// as the loop would paint it before it waits again; for a box that holds
// the user before the loop runs again, so that the screen shows under it
// what the program shows, not what went. Nothing without the X11 backend.
void W32_X11PaintExposed();
// The program's connection's descriptor (-1 without the X11 backend), and
// what a message box's loop does for the program while it holds the user
// (from any thread): other programs' requests of the clipboard are served,
// the pieces their readers ask for sent, and the calling thread's windows
// painted where they were uncovered. Clicks, keys and the rest stay queued
// for the loop (the input to be dropped once the box is answered).
int W32_X11Descriptor();
void W32_X11ServeDuringBox();
// Drops the clicks, pointer moves and keys the server has sent the
// program's windows and the program has not taken yet (what reached them
// while a modal message box was up); paints and the rest stay. The keys
// it saw pressed that are up now are released.
void W32_X11DiscardInput();
// How many times the server was asked where the pointer is, or which
// window is under a point.
unsigned long W32_X11PointerQueries();
// How many times a window of the program was given a cursor to show.
unsigned long W32_X11CursorDefinitions();
// How many requests the program's connection sent so far.
unsigned long W32_X11RequestsSent();
// What the copies to the screen cost so far: the shared segments made and
// those still held, the copies through them and those whose pixels went in
// the request, the bytes of pixels sent in requests, how many times a copy
// waited for the server to read an earlier one from the segment, and how
// many completions of copies the server sent back (each a wake-up).
// Words kept for copies again and again have segments of their own.
struct W32_X11CopyCounts {
    unsigned long segments_made = 0;
    unsigned long segments_live = 0;
    unsigned long shared = 0;
    unsigned long plain = 0;
    unsigned long long bytes_sent = 0;
    unsigned long waits = 0;
    unsigned long completions = 0;
    // The sends of copies to the server (those of a batch go in one).
    unsigned long sends = 0;
    // Words kept in segments of their own (made, still held), and their
    // copies to windows.
    unsigned long kept_made = 0;
    unsigned long kept_live = 0;
    unsigned long kept = 0;
};
W32_X11CopyCounts W32_X11Copies();
// Moves the clock of the clipboard's transfers on by this much, for good:
// their limits (a reader's next piece, an owner's answer) run out that much
// sooner, while the clock keeps running.
void W32_X11AdvanceTransferClock(unsigned long long milliseconds);
// How many times the names of the clipboard owner's targets were asked of
// the server; names, when given, receives for how many atoms in all.
unsigned long W32_X11TargetNameRequests(unsigned long* names);

#endif
