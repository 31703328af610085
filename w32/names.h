#ifndef W32_NAMES_H
#define W32_NAMES_H

// File names between the program and the system. The A calls take and
// give names in the program's 8-bit text (ISO 8859-1); the system keeps
// them in UTF-8. Every call of the platform layer that hands a name to the
// system or takes one from it converts here, so "dessin-été.lumbra" is
// "dessin-\xC3\xA9t\xC3\xA9.lumbra" on the disk.
//
// A name on the disk that ISO 8859-1 cannot hold comes back with each
// character it lacks written as "\xA4{hex}" (the currency sign, then the
// character's number in hexadecimal: "\xA4{65E5}"), and each byte that is
// no UTF-8 at all (a name written in another encoding) as "\xA4{xE9}". Such
// a name is told apart from any other and, handed back, names the same
// file. A currency sign of the disk's name that a "{" follows comes back as
// "\xA4{A4}", so that no name is read as another.
//
// Going to the system, only those spellings are escapes, and only where
// the name comes back with them: "\xA4{2F}", "\xA4{x2F}", "\xA4{e9}" or
// "\xA4{xC3}\xA4{xA9}" name no "/" or "\xE9": the part of the name
// between separators that holds one is kept as typed. A name from outside
// (a record, a typed name) cannot spell by escapes a character it could
// have written plainly, a separator least of all.

#include <string>

// The system's name for a program's name.
std::string W32_SystemName(const char* name);
// The program's name for a system's name.
std::string W32_ProgramName(const char* system_name);

// Any other text of the program (a message, a title) in UTF-8, as the
// terminal and the window managers read it: each character as it is.
std::string W32_SystemText(const char* text);

#endif
