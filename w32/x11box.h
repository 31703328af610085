#ifndef W32_X11BOX_H
#define W32_X11BOX_H

// The message box on an X display: a window of its own, on a connection of
// its own, that shows the text in a core font of ISO 8859-1 (the program's
// 8-bit text as it is) with the buttons of the box's type, and waits until
// the user answers with a click on a button, Return (the focused button,
// the first at the start), Space, or Escape and the window manager's close
// where the box has "Annuler" (or is a plain "OK" box). Tab and the arrows
// move the focus between buttons.
//
// Its own connection keeps it apart from the window backend: it can be
// shown from any thread, at any time (a fatal error included), without
// running the library's windows; they are painted again once it is gone.
// It is modal as the platform's boxes are: clicks and keys the program's
// windows were sent while it was up are dropped once it is answered, and
// the keys stay with it when a window manager hands them to another of
// the program's windows (those whose _NET_WM_PID is this process's) for a
// click there.
//
// It stays inside the screen: the text is broken to the screen's width and
// a text taller than the screen scrolls between the box's top and its
// buttons (the wheel, the arrows up and down, Page Up, Page Down, Home and
// End). A box whose window another client destroys, or whose connection
// is killed, answers as Escape does (0 where the box has no way out but
// its buttons).
//
// Internal to w32/ (MessageBoxA shows it when the X11 backend is in use
// and the default sink answers); tests read its window's properties.

#include "w32/windef.h"

#include <string>
#include <vector>

// The box's window: its class in W32_X11_CLASS_PROPERTY (w32/x11.h), its
// text (STRING, as given) and the name of the font it is drawn in.
#define W32_X11_BOX_CLASS "ZuviMessageBox"
#define W32_X11_BOX_TEXT_PROPERTY "_ZUVI_TEXT"
#define W32_X11_BOX_FONT_PROPERTY "_ZUVI_FONT"

// Shows the box over the owner's top-level window (null: the active
// window; none: the middle of the screen) and answers the button chosen
// (IDOK...), or 0 when the display cannot be opened.
int W32_X11MessageBox(HWND owner, LPCSTR caption, LPCSTR text, UINT type);

// The lines the box shows for a text in a font whose characters are as
// wide as `widths` says (a core font: a text is as wide as its characters):
// the text's own lines (trailing line ends dropped), each broken at a
// space to be at most `most` wide, and a word wider than that broken where
// it must (one character a line at least). Takes time in proportion to the
// text's length.
std::vector<std::string> W32_WrapBoxText(const int widths[256], const char* text, int most);

#endif
