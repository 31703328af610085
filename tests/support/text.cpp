/*
 * Turns library strings into std::string for comparison; a missing Latin form gives an empty text,
 * distinct from the marker for an empty handle.
 */
#include "tests/support/text.h"

std::string Text(const ZuStringRef& s)
{
    std::string out;
    if (s.IsInvalid())
        return out;
    unsigned n = s->CharacterCount();
    for (unsigned i = 0; i < n; ++i)
        out.push_back(static_cast<char>(s->RetCharacter(i)));
    return out;
}

std::string Latin(const ZuStringRef& s)
{
    if (s.IsInvalid())
        return "<none>";
    const char* latin = s->AccessLatin();
    return latin != nullptr ? std::string(latin) : std::string();
}
