/*
 * Holds the typeface, size and spacings of a font definition, and lets it be compared, copied,
 * ordered and stored through the CDef interface. Name and value live in the base class, so
 * copying, storing and restoring call CDef first and then handle the fields added here. The stored
 * order of the fields is a file format, which StoreInstance and RestoreInstance must keep alike.
 */
#include "app/fontdef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "si/rtclass.h"
#include "si/storage.h"

ZU_IMPLEMENT_CLASS(CFontDef, "app/fontdef", ZU_CLASS_PLAIN)

CFontDef::CFontDef()
    : size(20.0), stretch(0.0), slant(0.0), reserved(0.0), character_spacing(0.0),
      word_spacing(0.0), reserved_int(0)
{
    SetNameText("Helvetica");
    SetAllValues(45);
}

// Numbers are compared exactly, with no tolerance. CFontPane relies on this to tell whether its
// sample still matches the definition.
bool CFontDef::IsEqualCurrent(const CDefRef& other) const
{
    CFontDefRef ref(other);
    const CFontDef* o = ref.CheckAndResolve();
    return GetValue() == o->GetValue() && std::strcmp(RetNameText(), o->RetNameText()) == 0 &&
           size == o->size && stretch == o->stretch && slant == o->slant &&
           reserved == o->reserved && character_spacing == o->character_spacing &&
           word_spacing == o->word_spacing && reserved_int == o->reserved_int;
}

void CFontDef::CopyFrom(const CDefRef& other)
{
    CFontDefRef ref(other);
    const CFontDef* o = ref.CheckAndResolve();
    CDef::CopyFrom(other);
    size = o->size;
    stretch = o->stretch;
    slant = o->slant;
    reserved = o->reserved;
    character_spacing = o->character_spacing;
    word_spacing = o->word_spacing;
    reserved_int = o->reserved_int;
}

void CFontDef::CloneTo(CDefRef& out) const
{
    CloneSelf(out);
}

int CFontDef::GetType() const
{
    return 80;
}

int CFontDef::CompareWith(const ZuObjectRef& other) const
{
    const ZuObject* o = other.Resolve();
    if (o == nullptr || !o->IsKindOf(CFontDefRef::RetRuntime()))
        return CDef::CompareWith(other);
    // Sizes 10 and 20 give -1, but 20 and 10 give 0, the same as two equal sizes; telling larger
    // from equal takes a second call the other way round.
    return size < static_cast<const CFontDef*>(o)->size ? -1 : 0;
}

void CFontDef::StoreInstance(const ZuStorageRef& s)
{
    CDef::StoreInstance(s);
    s << ZuStorageSync::begin << ZuStorageSync::mark << size << stretch << slant << reserved
      << character_spacing << word_spacing << reserved_int << ZuStorageSync::end;
}

void CFontDef::RestoreInstance(const ZuStorageRef& s)
{
    CDef::RestoreInstance(s);
    // A stretch of 3.0 becomes 1.0. A value that is not a number is tested for first, because
    // std::max(-1.0, NaN) yields its first argument and would turn it into -1.
    s >> ZuStorageSync::begin >> ZuStorageSync::mark >> size >> stretch;
    // Only a file holds a stretch beyond the card's -100 % .. +100 %: below
    // it the text would be drawn turned over, and the text's measures would
    // turn it again at each. Read at once, as the record may end early.
    stretch = std::isnan(stretch) ? 0.0 : std::min(1.0, std::max(-1.0, stretch));
    s >> slant >> reserved >> character_spacing >> word_spacing >> reserved_int >>
        ZuStorageSync::end;
}
