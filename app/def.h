// CDef: the base of every attribute definition (pens, colours, fills,
// corners, arrow heads, fonts ...). A definition is a small shared object:
// a name, a shared flag, the attribute kind it serves, and up to ten indexed
// integer values of which one is current. Subclasses keep their own data,
// most of them per index, and select it with the same SetIndex.
//
// Handing a definition on: CloneTo gives a copy made through the class
// factory, or the definition itself when it is shared.
//
// Stored record (after the object part): begin, mark, Bool shared, Int kind,
// mark, Int name length L, L + 1 bytes of name (its NUL included), Int 10,
// repeat, ten times {begin, Int value, end}, end_repeat, mark, Int count,
// Int index, Int style, end. All ten values are written whatever the count.
#ifndef LUMBRA_APP_DEF_H
#define LUMBRA_APP_DEF_H

#include "si/object.h"
#include "si/string.h"

ZU_HANDLE(CDef, ZuObject)

// The ten values of a definition: nearly always all alike (a definition
// sets all ten, then uses the first), so kept as that one value, with a
// block of all ten made when one of them first differs. Read and written
// as an array of ten. Packed to four-byte alignment: twelve bytes, so that
// the definition's ints and flag follow without a hole.
class [[gnu::packed, gnu::aligned(4)]] CDefValues
{
public:
    CDefValues() = default;
    ~CDefValues();
    CDefValues(const CDefValues&) = delete;
    CDefValues& operator=(const CDefValues&) = delete;

    int operator[](int i) const
    {
        return own != nullptr ? own[i] : common;
    }
    // A place of the table, to read or to write.
    class Place {
    public:
        Place(CDefValues& table, int i) : table(table), i(i) {}
        operator int() const { return static_cast<const CDefValues&>(table)[i]; }
        Place& operator=(int v)
        {
            table.Set(i, v);
            return *this;
        }
        Place& operator=(const Place& other) { return *this = int(other); }

    private:
        CDefValues& table;
        int i;
    };
    Place operator[](int i)
    {
        return Place(*this, i);
    }
    void Set(int i, int v);
    // Every value v.
    void SetAll(int v);
    void CopyFrom(const CDefValues& other);

private:
    int* own = nullptr; // ten values, in the zone of the table
    int common = 0;
};

class CDef : public ZuObject {
    ZU_CLASS(CDef, ZuObject)
public:
    enum {
        NAME_PLACES = 50, // 49 characters and the terminating NUL
        MAX_VALUES = 10
    };

    CDef();
    ~CDef() override;
    void Delete() override;

    // The definition's own operations, in slot order.
    virtual bool IsEqualCurrent(const CDefRef& other) const;
    virtual bool IsEqualAll(const CDefRef& other) const;
    virtual void CopyFrom(const CDefRef& other);
    virtual void CloneTo(CDefRef& out) const;
    virtual int GetType() const;
    virtual bool SetKind(int kind);
    virtual int GetKind() const;
    virtual int GetValue() const;
    virtual bool SetValue(int value);
    virtual ZuStringRef GetDisplayName() const;
    virtual ZuStringRef GetName() const;
    virtual void SetName(const ZuStringRef& name);
    virtual bool IsShared() const;
    virtual void SetShared(bool shared);
    virtual int GetCount() const;
    virtual bool SetCount(int count);
    virtual int GetStyle() const;
    virtual bool SetStyle(int style);
    virtual int GetIndex() const;
    virtual bool SetIndex(int index);

    // The name as the 8-bit text it is kept in.
    const char* RetNameText() const { return name != nullptr ? name : ""; }

protected:
    void StoreInstance(const ZuStorageRef& storage) override;
    void RestoreInstance(const ZuStorageRef& storage) override;

    // CloneTo of the concrete classes: the definition itself when shared,
    // otherwise a new object of the same class with CopyFrom(this).
    void CloneSelf(CDefRef& out) const;

public:
    // How many times CloneTo handed on a shared definition itself, on this
    // thread: a copy made meanwhile holds a definition that others hold,
    // which an edit of that definition changes for all of them.
    static unsigned long long RetSharedHandOns();

protected:
    // Every one of the ten values.
    void SetAllValues(int value);
    // The name set to the text, cut to the places there are.
    void SetNameText(const char* text);

    // The name: null while empty, as in nearly every definition; else a
    // block of NAME_PLACES bytes, the text and its terminating zero.
    char* name = nullptr;
    CDefValues values;
    bool shared;
    int kind;
    int count;
    int index;
    int style;

private:
    void RestoreName(const ZuStorageRef& storage, long long length);
};
ZU_CLASS_END(CDef)

#endif
