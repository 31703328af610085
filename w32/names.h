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
// no UTF-8 at all (a name written in another encoding) as "\xA4{xE9}".
//
// The conversion is one-to-one both ways: each program's name has one
// system's name and each system's name one program's name, the names a
// folder lists included, so that a save under one name never replaces a
// file listed under another. Hence only the spellings W32_ProgramName
// writes are escapes, and only where it writes them: "\xA4{2F}",
// "\xA4{e9}" or "\xA4{0153}" are text as typed, sign and all, and name no
// "/" and no "\xE9" ("prix\xA4{2F}" lists back as it was typed); of
// "\xA4{xC3}\xA4{xA9}", bytes that together would be a character, the
// first is text, so that the name is no "\xE9" either.
// A currency sign of the disk's name is written "\xA4{A4}" only where the
// sign alone would begin such an escape ("\xA4{A4}{65E5}" is the disk's
// "\xA4{65E5}"). No escape stands for a character of the ASCII range, so a
// name from outside (a record, a typed name) spells no separator or dot by
// one.

#include <string>

// The system's name for a program's name.
std::string W32_SystemName(const char* name);
// The program's name for a system's name.
std::string W32_ProgramName(const char* system_name);

// Any other text of the program (a message, a title) in UTF-8, as the
// terminal and the window managers read it: each character as it is.
std::string W32_SystemText(const char* text);

#endif
