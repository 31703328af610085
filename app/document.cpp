/*
 * Keeps a drawing document's settings, guides, sample lists, pens, colours and tree, and moves
 * them to and from files. A document is filled either by Reset, with defaults and the default
 * samples, or by RestoreInstance, which reads the fields in the order StoreInstance wrote them.
 * Whole files go through WriteArchiveFile and ReadArchiveFile, whose callbacks call the same
 * reading helpers as an opening, so a save's reading back meets the same checks. Apart from the
 * documents, a linked roster under the global handle lock lists the IChangeUnit objects that are
 * told of a unit change.
 */
#include "app/document.h"

#include <cstring>
#include <vector>

#include "app/docfile.h"
#include "app/ichangeunit.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/globallock.h"
#include "si/objectref.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storageformat.h"

ZU_IMPLEMENT_CLASS(CDocument, "app/document", ZU_CLASS_PLAIN)

const Zuvi_Interface IChangeUnit::interface("IChangeUnit");

namespace {

// The colours in their stored order; files depend on it.
const int kStoredColourOrder[CDocument::COLORS] = {0,  1,  2,  3,  4,  6,  7,  8,  9, 12,
                                                   11, 13, 14, 15, 16, 17, 18, 10, 5};

struct Rgb {
    double r, g, b;
};
// Indexed by colour slot, the index GetColor takes, and not by the stored order above.
const Rgb kDefaultColours[CDocument::COLORS] = {
    {0, 0, 0}, {0.75, 0.75, 0.75}, {1, 0, 0},       {0, 0, 0},          {1, 0.5, 0},
    {1, 1, 1}, {1, 0, 0},          {0, 1, 0},       {0, 0, 1},          {0, 0, 0},
    {0, 0, 1}, {0, 0, 1},          {0, 0, 1},       {0.75, 0.75, 0.75}, {1, 0, 0},
    {0, 0, 1}, {0.75, 0.75, 1},    {0.9, 0.9, 0.9}, {0.8, 0.8, 0.8},
};

const char kDefaultSampleFile[] = "default.sample";
// Kept in lower case: BuildSampleFileName lowers the name's letters before comparing them with it.
const char kSampleExtension[] = ".sample";

} // namespace

// Gives just the sample file name, which comes out as the default because the string is empty.
// Lists, tree, pens and colours come later, from Reset or RestoreInstance.
CDocument::CDocument()
{
    ZuStringRef name = ZuNew<ZuString>();
    BuildSampleFileName(name);
    sample_file_name = name;
}

CDocument::~CDocument() {}

// Each member is emptied before the object it held is deleted, so that nothing reached during that
// deletion finds it through the document; the local handle keeps it at hand for the call.
void CDocument::Delete()
{
    if (tree.IsValid()) {
        const CTreeRef t = tree;
        tree = CTreeRef();
        t->Delete();
    }
    for (CSampleListRef& list : sample_lists) {
        if (list.IsValid()) {
            const CSampleListRef l = list;
            list = CSampleListRef();
            l->Delete();
        }
    }
    ZuObject::Delete();
}

void CDocument::Reset()
{
    modified = false;
    area_width = area_height = 2000.0;
    page_width = 210.0;
    page_height = 297.0;
    duplication_x = duplication_y = 10.0;
    units[0] = 23;
    units[1] = 24;
    // GetUnit hands out this -1 as it stands: its fallback to units[0] is for slots out of range,
    // not for slots holding -1.
    units[2] = units[3] = -1;
    tool_choices[0] = 10;
    tool_choices[1] = 6;
    tool_choices[2] = 3;
    // Setting the counts is enough to empty the lists, since GetGuide answers 0.0 for any index at
    // or past the count.
    h_guides.count = v_guides.count = 0;
    current_guide_horizontal = true;
    current_guide_index = -1;
    for (CSampleListRef& list : sample_lists)
        list = ZuNew<CSampleList>();
    tree = ZuNew<CTree>();
    // Every pen starts with width 0; pens[3] alone then gets a dash and a gap of 2.0.
    for (CPenDefRef& pen : pens) {
        pen = ZuNew<CPenDef>();
        pen->SetWidth(0.0);
    }
    pens[3]->SetDash(0, 2.0);
    pens[3]->SetGap(0, 2.0);
    pens[3]->SetDashOffset(0.0);
    for (int i = 0; i < COLORS; ++i) {
        colours[i] = ZuNew<CColorDef>();
        colours[i]->SetRGB(kDefaultColours[i].r, kDefaultColours[i].g, kDefaultColours[i].b);
    }
    // The new document's samples file, read when it is there.
    ZuStringRef name(kDefaultSampleFile);
    // The name is set before the reading, so the document has it even when the file is missing. A
    // failed reading is no error here: the empty lists made above stay in place.
    SetSampleFileName(name);
    ReadSamples(name);
}

// ---------------------------------------------------------------- units

int CDocument::GetUnit(int slot) const
{
    return slot >= 1 && slot < UNITS ? units[slot] : units[0];
}

// Changes the slot without telling the followers; that takes a separate call of NotifyChangeUnit.
// A slot out of range is ignored.
void CDocument::SetUnit(int slot, int code)
{
    if (slot >= 0 && slot < UNITS)
        units[slot] = code;
}

void CDocument::NotifyChangeUnit(int unit)
{
    IChangeUnit::NotifyAll(unit);
}

// ---------------------------------------------------------------- followers

namespace {

// The followers, newest first; the global lock guards it, as it guards the
// handles.
IChangeUnit* roster_head = nullptr;
// Roster entries walked by the last NotifyAll, including those it passed over without calling.
unsigned last_looked_at = 0;

} // namespace

IChangeUnit::IChangeUnit()
{
    Enrol();
}

// The copy enrols as a follower of its own. Taking over the other's links would put two objects in
// one place of the roster and break the chain.
IChangeUnit::IChangeUnit(const IChangeUnit&)
{
    Enrol();
}

void IChangeUnit::Enrol()
{
    // A class's census builds instances only to find their handles, in
    // memory freed right after without their destructors: no follower.
    if (ZuObjectRef::report_creation)
        return;
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    // Asked for when the roster goes from empty to occupied, which can happen more than once in a
    // run.
    if (roster_head == nullptr)
        ZuObjectRef::WatchMemoryGoing(&IChangeUnit::DropInside);
    roster_next = roster_head;
    if (roster_head != nullptr)
        roster_head->roster_prev = this;
    roster_head = this;
}

IChangeUnit::~IChangeUnit()
{
    Leave();
}

// Unlinks this follower and joins its neighbours. The test against roster_head keeps an object
// that is not enrolled from emptying the roster: with both links null and another object at the
// head, nothing changes. The links are cleared at the end, so a second call is harmless, as when
// DropInside came first.
void IChangeUnit::Leave()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (roster_prev != nullptr)
        roster_prev->roster_next = roster_next;
    else if (roster_head == this)
        roster_head = roster_next;
    if (roster_next != nullptr)
        roster_next->roster_prev = roster_prev;
    roster_prev = roster_next = nullptr;
}

void IChangeUnit::DropInside(const char* low, const char* high)
{
    // The memory goes without destructors: its followers leave the roster
    // before anything reads them again.
    IChangeUnit* f = roster_head;
    while (f != nullptr) {
        // Read before Leave, which clears the follower's own links; the walk would otherwise stop
        // at the first one dropped.
        IChangeUnit* const following = f->roster_next;
        const char* const at = reinterpret_cast<const char*>(f);
        // Both ends count as inside: with low 0x1000 and high 0x1FFF, a follower at 0x1FFF leaves
        // too.
        if (at >= low && at <= high)
            f->Leave();
        f = following;
    }
}

// Works in two passes, newest follower first: handles are gathered under the lock, then called
// with the lock released. A follower enrolled during the calls is not told of this change.
void IChangeUnit::NotifyAll(int unit)
{
    // A call may make or drop followers: they are gathered first, each
    // held, and called after.
    std::vector<ZuObjectRef> followers;
    {
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
        unsigned looked_at = 0;
        for (IChangeUnit* f = roster_head; f != nullptr; f = f->roster_next) {
            ++looked_at;
            ZuObject* const o = f->RetSelfAsObject();
            // Live objects are those a handle holds: an object not yet
            // taken by any, or given up and waiting for its deletion, is
            // no follower.
            const unsigned count = o != nullptr ? ZuObject::RetRawRefCount(o) : 0;
            if (count == 0 || count == 0x80000000u)
                continue;
            // The handle is taken while the lock is still held, so the object cannot lose its last
            // holder between the count test and its call.
            followers.push_back(ZuObjectRef(o));
        }
        last_looked_at = looked_at;
    }
    // Validity is asked right before each call, because an earlier ChangeUnit may have done away
    // with an object gathered here.
    for (const ZuObjectRef& o : followers)
        if (o.IsValid())
            static_cast<IChangeUnit*>(o->CastToInterface(&IChangeUnit::interface))
                ->ChangeUnit(unit);
}

unsigned IChangeUnit::RetLastLookedAt()
{
    return last_looked_at;
}

// ---------------------------------------------------------------- guides

int CDocument::GetGuideCount(bool horizontal) const
{
    return Guides(horizontal).count;
}

// An index out of range gives 0.0, which is also a possible position; GetGuideCount tells the two
// apart.
double CDocument::GetGuide(bool horizontal, int n) const
{
    const GuideList& list = Guides(horizontal);
    return n >= 0 && n < list.count ? list.positions[n] : 0.0;
}

// Takes the guide at n out, closes the gap and puts it back in ascending order, returning its new
// index. n must be valid and the other guides already in order. With 25, 20, 30 and n = 0, the
// rest closes up to 20, 30, the search stops at index 1, and the list becomes 20, 25, 30.
int CDocument::SortGuide(GuideList& list, int n)
{
    const double p = list.positions[n];
    for (int i = n; i + 1 < list.count; ++i)
        list.positions[i] = list.positions[i + 1];
    const int others = list.count - 1;
    int at = 0;
    // Passing over equal positions puts the guide after those that share its place.
    while (at < others && !(list.positions[at] > p))
        ++at;
    for (int i = others; i > at; --i)
        list.positions[i] = list.positions[i - 1];
    list.positions[at] = p;
    return at;
}

// The guide may move, so the caller must go on with the returned index rather than n. The current
// guide's index is not adjusted here. An index out of range changes nothing and gives -1.
int CDocument::SetGuide(bool horizontal, int n, double position)
{
    GuideList& list = Guides(horizontal);
    if (n < 0 || n >= list.count)
        return -1;
    list.positions[n] = position;
    return SortGuide(list, n);
}

// Appends the guide and lets SortGuide move it to its place, whose index is returned. A full list
// stays as it is and gives -1.
int CDocument::AddGuide(bool horizontal, double position)
{
    GuideList& list = Guides(horizontal);
    if (list.count >= MAX_GUIDES)
        return -1;
    list.positions[list.count] = position;
    // Raised before sorting, since SortGuide must count the new guide as part of the list.
    ++list.count;
    return SortGuide(list, list.count - 1);
}

// Guides after n move down by one index, so indexes held elsewhere, the current guide's included,
// must be set again by the caller.
void CDocument::RemoveGuide(bool horizontal, int n)
{
    GuideList& list = Guides(horizontal);
    if (n < 0 || n >= list.count)
        return;
    for (int i = n; i + 1 < list.count; ++i)
        list.positions[i] = list.positions[i + 1];
    --list.count;
}

// Stored without a range check; -1 is the value Reset and RestoreInstance use for no current
// guide.
void CDocument::SetCurrentGuide(bool horizontal, int index)
{
    current_guide_horizontal = horizontal;
    current_guide_index = index;
}

void CDocument::GetCurrentGuide(bool& horizontal, int& index) const
{
    horizontal = current_guide_horizontal;
    index = current_guide_index;
}

// ---------------------------------------------------------------- samples

bool CDocument::GetSampleFileName(ZuStringRef& out) const
{
    out = sample_file_name;
    return true;
}

// Keeps a copy, so that a caller changing its string afterwards does not change the document's
// name. A null name is kept as an empty string.
void CDocument::SetSampleFileName(const ZuStringRef& name)
{
    const ZuStringRef copy = ZuNew<ZuString>();
    if (name.IsValid())
        copy->SetString(name);
    sample_file_name = copy;
}

// Completes the name in place. An empty one becomes the default, "pens" becomes "pens.sample", and
// "pens.SAMPLE" stays: its 11 characters less the extension's 7 start the comparison at index 4,
// where case is ignored.
bool CDocument::BuildSampleFileName(ZuStringRef& name)
{
    if (name.IsInvalid())
        name = ZuNew<ZuString>();
    const unsigned n = name->CharacterCount();
    if (n == 0) {
        name->SetString(kDefaultSampleFile);
        return true;
    }
    const unsigned ext = unsigned(std::strlen(kSampleExtension));
    // Also guards the subtraction below: the lengths are unsigned, and a name shorter than the
    // extension would wrap round to a huge index.
    bool ends = n >= ext;
    for (unsigned i = 0; ends && i < ext; ++i) {
        unsigned short c = name->RetCharacter(n - ext + i);
        if (c >= 'A' && c <= 'Z')
            c = (unsigned short)(c - 'A' + 'a');
        ends = c == (unsigned char)kSampleExtension[i];
    }
    if (!ends)
        name->AppendString(kSampleExtension);
    return true;
}

namespace {

// The six lists of a sample file, as an opening reads them.
void ReadSampleLists(const ZuStorageRef& s, CSampleListRef (&read)[CDocument::SAMPLE_LISTS])
{
    // Reads straight into the caller's array, so that the lists read before a failure are still
    // there for the caller to delete.
    for (CSampleListRef& list : read) {
        s >> list;
        if (list.IsInvalid())
            Zuvi_StorageFormat::BadData("Sample file: a list is missing", __LINE__);
    }
}

// A document file's document, as an opening reads it.
void ReadDocument(const ZuStorageRef& s, CDocumentRef& doc)
{
    s >> doc;
    if (doc.IsInvalid())
        Zuvi_StorageFormat::BadData("Document file: no document", __LINE__);
}

} // namespace

// Reads into local handles and replaces the document's lists once all are whole. The caller's
// string gets its extension even when the reading fails; the document's name changes on success
// alone.
bool CDocument::ReadSamples(ZuStringRef& name)
{
    BuildSampleFileName(name);
    CSampleListRef read[SAMPLE_LISTS];
    const bool ok = ReadArchiveFile(
        name, [&read](const ZuStorageRef& s) { ReadSampleLists(s, read); }, true);
    if (!ok) {
        // What was read goes; the document keeps its lists.
        for (const CSampleListRef& list : read)
            if (list.IsValid())
                list->Delete();
        return false;
    }
    for (int i = 0; i < SAMPLE_LISTS; ++i)
        sample_lists[i] = read[i];
    SetSampleFileName(name);
    return true;
}

bool CDocument::WriteSamples(ZuStringRef& name)
{
    BuildSampleFileName(name);
    // Lists missing: nothing is written, and the message then says the
    // writing failed rather than the cause of an earlier file task.
    for (const CSampleListRef& list : sample_lists)
        if (list.IsInvalid()) {
            ForgetArchiveFailure();
            return false;
        }
    const bool ok = WriteArchiveFile(
        name,
        [this](const ZuStorageRef& s) {
            for (CSampleListRef const& list : sample_lists)
                s << list;
        },
        [](const ZuStorageRef& s, std::vector<ZuObjectRef>& made) {
            CSampleListRef read[SAMPLE_LISTS];
            // A failure halfway must still hand over the lists already made, or nobody would
            // delete them; the exception then goes on to tell WriteArchiveFile that the archive
            // did not read back.
            try {
                ReadSampleLists(s, read);
            } catch (...) {
                made.assign(std::begin(read), std::end(read));
                throw;
            }
            made.assign(std::begin(read), std::end(read));
        });
    // A failed save leaves the document tied to its former sample file.
    if (ok)
        SetSampleFileName(name);
    return ok;
}

// ---------------------------------------------------------------- document files

bool CDocument::WriteFile(const ZuStringRef& name, const std::function<void()>& meanwhile)
{
    // The handle holds the document through the whole save, the caller's `meanwhile` included. The
    // modified flag is not touched here and remains the caller's to clear.
    const CDocumentRef self(this);
    return WriteArchiveFile(
        name, [&self](const ZuStorageRef& s) { s << self; },
        [](const ZuStorageRef& s, std::vector<ZuObjectRef>& made) {
            CDocumentRef doc;
            ReadDocument(s, doc);
            made.push_back(doc);
        },
        meanwhile);
}

// Gives a null handle on any failure; ArchiveRefusal and ArchiveFileError then tell the cause,
// where there is one.
CDocumentRef CDocument::ReadFile(const ZuStringRef& name,
                                 const std::function<void(std::int64_t)>& opened)
{
    CDocumentRef doc;
    if (!ReadArchiveFile(
            name, [&doc](const ZuStorageRef& s) { ReadDocument(s, doc); }, false, opened)) {
        // Read whole but refused when awaking: what it holds goes.
        if (doc.IsValid())
            doc->Delete();
        return CDocumentRef();
    }
    return doc;
}

// ---------------------------------------------------------------- fields

int CDocument::GetToolChoice(int i) const
{
    return i >= 0 && i < TOOLS ? tool_choices[i] : 0;
}

void CDocument::SetToolChoice(int i, int tool)
{
    if (i >= 0 && i < TOOLS)
        tool_choices[i] = tool;
}

// An index out of range gives a null handle, as in GetPen and GetColor, so callers must test what
// they get.
CSampleListRef CDocument::GetSampleList(int i) const
{
    return i >= 0 && i < SAMPLE_LISTS ? sample_lists[i] : CSampleListRef();
}

CPenDefRef CDocument::GetPen(int i) const
{
    return i >= 0 && i < PENS ? pens[i] : CPenDefRef();
}

CColorDefRef CDocument::GetColor(int i) const
{
    return i >= 0 && i < COLORS ? colours[i] : CColorDefRef();
}

// ---------------------------------------------------------------- storage

void CDocument::StoreGuides(const ZuStorageRef& s, const GuideList& list)
{
    // The count goes first, then each position in its own begin and end pair. RestoreGuides relies
    // on those pairs to see where the guides stop.
    s << list.count << ZuStorageSync::repeat;
    for (int i = 0; i < list.count; ++i)
        s << ZuStorageSync::begin << list.positions[i] << ZuStorageSync::end;
    s << ZuStorageSync::end_repeat;
}

// With 60 guides stored, all 60 are read and the first 50 kept. With a count of 5 but three guides
// present, the loop stops at three, and a negative count reads none. The count kept is that of the
// guides really placed.
void CDocument::RestoreGuides(const ZuStorageRef& s, GuideList& list)
{
    // The count is outside data: guides are read while the stream holds
    // them, and those beyond the 50 places are dropped.
    const long long stored = s->RestoreInt(0);
    s >> ZuStorageSync::repeat;
    int kept = 0;
    for (long long i = 0; i < stored && s->CheckForBegin(); ++i) {
        // The test keeps the index inside the array once its places are full. A guide to be
        // dropped must still be read, to bring the stream to the next one.
        double p = kept < MAX_GUIDES ? list.positions[kept] : 0.0;
        s >> ZuStorageSync::begin;
        p = s->RestoreReal(p);
        s >> ZuStorageSync::end;
        if (kept < MAX_GUIDES)
            list.positions[kept++] = p;
    }
    list.count = kept;
    s >> ZuStorageSync::end_repeat;
}

// The order of these writes is the file format, and RestoreInstance must follow it step by step,
// marks included. The sample file name, the current guide and the modified flag are not stored.
void CDocument::StoreInstance(const ZuStorageRef& s)
{
    ZuObject::StoreInstance(s);
    const ZuStringRef line = ZuNew<ZuString>();
    line->SetString("lumbra drawing document");
    s << ZuStorageSync::begin << 1 << 0 << 97 << line << ZuStorageSync::mark;
    s << area_width << area_height << page_width << page_height << ZuStorageSync::mark;
    s << duplication_x << duplication_y << ZuStorageSync::mark;
    for (int u : units)
        s << u;
    StoreGuides(s, h_guides);
    StoreGuides(s, v_guides);
    s << ZuStorageSync::mark;
    for (int t : tool_choices)
        s << t;
    s << ZuStorageSync::mark;
    for (const CPenDefRef& pen : pens)
        s << pen;
    s << ZuStorageSync::mark;
    // The place in the file is not the slot: the sixth colour written is slot 6, and slot 5 comes
    // last.
    for (int slot : kStoredColourOrder)
        s << colours[slot];
    s << ZuStorageSync::mark;
    for (const CSampleListRef& list : sample_lists)
        s << list;
    s << ZuStorageSync::mark << tree << ZuStorageSync::end;
}

void CDocument::RestoreInstance(const ZuStorageRef& s)
{
    ZuObject::RestoreInstance(s);
    // No version test: the three leading numbers and the line are read and
    // dropped.
    int scratch = 0;
    ZuStringRef line;
    s >> ZuStorageSync::begin >> scratch >> scratch >> scratch >> line >> ZuStorageSync::mark;
    area_width = s->RestoreReal(area_width);
    area_height = s->RestoreReal(area_height);
    page_width = s->RestoreReal(page_width);
    page_height = s->RestoreReal(page_height);
    s >> ZuStorageSync::mark;
    duplication_x = s->RestoreReal(duplication_x);
    duplication_y = s->RestoreReal(duplication_y);
    s >> ZuStorageSync::mark;
    for (int& u : units)
        s >> u;
    RestoreGuides(s, h_guides);
    RestoreGuides(s, v_guides);
    s >> ZuStorageSync::mark;
    for (int& t : tool_choices)
        s >> t;
    s >> ZuStorageSync::mark;
    for (CPenDefRef& pen : pens)
        s >> pen;
    s >> ZuStorageSync::mark;
    // Uses the same table as the storing, which brings each colour back to its own slot.
    for (int slot : kStoredColourOrder)
        s >> colours[slot];
    s >> ZuStorageSync::mark;
    for (CSampleListRef& list : sample_lists)
        s >> list;
    s >> ZuStorageSync::mark >> tree >> ZuStorageSync::end;
    // Everything the program reaches without asking must be there.
    bool sound = tree.IsValid();
    for (const CPenDefRef& pen : pens)
        sound = sound && pen.IsValid();
    for (const CColorDefRef& colour : colours)
        sound = sound && colour.IsValid();
    for (const CSampleListRef& list : sample_lists)
        sound = sound && list.IsValid();
    // One null handle refuses the whole document. A save's reading back passes through here as
    // well, so a document lacking a part is not written over a good file.
    if (!sound)
        Zuvi_StorageFormat::BadData("CDocument: stored tree, pens, colours or samples missing",
                                    __LINE__);
    // The stream holds no sample file name, so a document without one gets the default. The
    // samples themselves came from the stream, and no sample file is read.
    if (sample_file_name.IsInvalid()) {
        ZuStringRef name = ZuNew<ZuString>();
        BuildSampleFileName(name);
        sample_file_name = name;
    }
    current_guide_horizontal = true;
    current_guide_index = -1;
}
