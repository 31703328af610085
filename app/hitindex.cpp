#include "app/hitindex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "app/graobject.h"
#include "app/gralinetext.h"
#include "si/objectref.h"

namespace {

// More children than any level holds: a structure that loops (given up
// by a failed read) ends the walk here.
const size_t kMostChildren = size_t(1) << 24;
// The most cells of the grid on a side, and the most cells an entry is
// written into before it is asked everywhere instead.
const int kMostCells = 1024;
const long kMostCellsOfEntry = 64;
// The most changes the log keeps before the next search builds the index
// whole, and the most entries out of their cells (beyond a share of the
// level) before it does.
const size_t kMostLogged = 4096;
const size_t kMostLoose = 256;

// Memory that goes without its objects' destructors (a zone destroyed)
// may hold nodes the index points to: it counts as a change.
void MemoryGoing(const char*, const char*)
{
    CHitIndex::NoteChange();
}

bool IsFinite(const DRect& r)
{
    return std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) && std::isfinite(r.y2);
}

} // namespace

std::atomic<unsigned long long> CHitIndex::changeStamp{0};
std::vector<CHitIndex::Change> CHitIndex::log;
unsigned long long CHitIndex::logBase = 0;
int CHitIndex::searchMode = CHitIndex::SEARCH_INDEX;
unsigned long long CHitIndex::mismatches = 0;

// Memory may go on the collector's thread: a change that names nothing
// only moves the stamp on, and the log is read and emptied by the searches
// alone.
void CHitIndex::NoteChange()
{
    ++changeStamp;
}

void CHitIndex::Log(Change::Kind kind, const void* a, const void* b)
{
    if (log.size() >= kMostLogged) {
        NoteChange();
        return;
    }
    log.push_back(Change{kind, a, b});
}

void CHitIndex::NoteChange(const CGraObject* object)
{
    Log(Change::OBJECT, object, nullptr);
}

void CHitIndex::NoteReplaced(const CTreeNode* old, const CTreeNode* now)
{
    Log(Change::REPLACED, old, now);
}

void CHitIndex::NoteAppended(const CTreeNode* parent, const CTreeNode* child)
{
    Log(Change::APPENDED, parent, child);
}

CHitIndex& CHitIndex::Shared()
{
    static CHitIndex* shared = new CHitIndex();
    return *shared;
}

DRect CHitIndex::Reach(const CGraObject& object)
{
    DRect b = object.GetBoundingBox();
    NormaliseRect(b);
    if (!object.HasText() || !object.IsKindOf(CGraLineTextRef::RetRuntime()))
        return b;
    // A line of text's frame runs along its baseline from start to end,
    // as far above and below it as the tops of "E" and "p" (a and d),
    // widened by a fifth of a - d on every side: no point of it lies
    // farther from the baseline's segment than 1.8 times the larger of |a|
    // and |d|. Both glyphs lie in the box, so neither is farther from the
    // baseline's line than the box's farthest corner.
    if (!IsFinite(b))
        return b;
    const CGraLineText& text = static_cast<const CGraLineText&>(object);
    const DPoint start = text.GetHandlePosition(0), end = text.GetHandlePosition(1);
    const double angle = text.GetAngle();
    double far = 0.0;
    for (const DPoint& c :
         {DPoint{b.x1, b.y1}, DPoint{b.x1, b.y2}, DPoint{b.x2, b.y1}, DPoint{b.x2, b.y2}})
        far = std::max(far, std::fabs(RotatePoint(c, start, -angle).y - start.y));
    // Room for the rounding of the turns to and from the frame.
    const double d = 1.8 * far + 1e-6 * (1.0 + far + std::fabs(start.x) + std::fabs(start.y) +
                                         std::fabs(end.x) + std::fabs(end.y));
    const DRect reach{std::min(start.x, end.x) - d, std::min(start.y, end.y) - d,
                      std::max(start.x, end.x) + d, std::max(start.y, end.y) + d};
    if (!IsFinite(reach))
        return reach;
    return UnionRect(reach, b);
}

void CHitIndex::Update(const CTreeNodeRef& level)
{
    CTreeNode* const l = level.Resolve();
    if (valid && built == l && stamp == changeStamp && logSeen >= logBase) {
        if (logSeen == logBase + log.size())
            return;
        if (l != nullptr && Apply())
            return;
    }
    Build(l);
}

bool CHitIndex::Apply()
{
    const size_t first = size_t(logSeen - logBase);
    // The entries the changes name, found in one pass over the level: the
    // pointers a change names, and a filter of their bits that most
    // entries miss at the first look.
    std::unordered_set<const void*> named;
    uint64_t filter[64] = {};
    auto slot = [](const void* p) {
        return unsigned(((uint64_t(uintptr_t(p)) >> 4) * 0x9E3779B97F4A7C15ull) >> 52);
    };
    for (size_t k = first; k < log.size(); ++k) {
        const Change& change = log[k];
        if (change.kind == Change::APPENDED)
            continue;
        named.insert(change.a);
        const unsigned s = slot(change.a);
        filter[s >> 6] |= uint64_t(1) << (s & 63u);
    }
    auto maybe = [&](const void* p) {
        const unsigned s = slot(p);
        return (filter[s >> 6] >> (s & 63u)) & 1u;
    };
    // A node is one child; an object may be held by more than one node.
    std::unordered_map<const void*, size_t> where;
    std::unordered_multimap<const void*, size_t> holders;
    if (!named.empty())
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (maybe(e.node) && named.count(e.node) != 0)
                where[e.node] = i;
            if (maybe(e.object) && named.count(e.object) != 0)
                holders.emplace(e.object, i);
        }
    // The changes in their order: a node replaced hands its entry to the
    // one that took its place, which a later change may name.
    std::vector<size_t> touched;
    for (size_t k = first; k < log.size(); ++k) {
        const Change& change = log[k];
        // The level itself put among the children: no tree.
        if (change.b == built)
            return false;
        switch (change.kind) {
        case Change::OBJECT: {
            const auto held = holders.equal_range(change.a);
            for (auto it = held.first; it != held.second; ++it)
                touched.push_back(it->second);
            break;
        }
        case Change::REPLACED: {
            const auto it = where.find(change.a);
            if (it == where.end())
                break;
            const size_t i = it->second;
            where.erase(it);
            entries[i].node = const_cast<CTreeNode*>(static_cast<const CTreeNode*>(change.b));
            where[change.b] = i;
            touched.push_back(i);
            break;
        }
        case Change::APPENDED:
            if (change.a != built)
                break;
            if (entries.size() >= kMostChildren)
                return false;
            where[change.b] = entries.size();
            touched.push_back(entries.size());
            entries.push_back(Entry{const_cast<CTreeNode*>(static_cast<const CTreeNode*>(change.b)),
                                    nullptr, DRect{0.0, 0.0, 0.0, 0.0}});
            break;
        }
    }
    logSeen = logBase + log.size();
    // The log is read: an index that had not read it all builds whole.
    logBase = logSeen;
    log.clear();
    // Any change makes the list of edited objects again, as a build did.
    ++version;
    ++updates;
    if (touched.empty())
        return true;
    // Each entry touched measured as it is now: its node is a child of the
    // level, as every change since the build was told.
    isLoose.resize(entries.size(), false);
    seen.resize(entries.size(), 0);
    const ZuRuntimeRef& kind = CGraObjectRef::RetRuntime();
    for (size_t i : touched) {
        Entry& e = entries[i];
        ZuObject* o = e.node->RetObject().Resolve();
        if (o == nullptr || !o->IsKindOf(kind))
            return false;
        e.object = static_cast<CGraObject*>(o);
        e.reach = Reach(*e.object);
        if (!isLoose[i]) {
            isLoose[i] = true;
            loose.push_back(int(i));
        }
    }
    return loose.size() <= kMostLoose + entries.size() / 8;
}

int CHitIndex::CellX(double x) const
{
    const double f = (x - originX) / cellW;
    if (!(f >= 0.0))
        return 0;
    return f >= double(columns) ? columns - 1 : int(f);
}

int CHitIndex::CellY(double y) const
{
    const double f = (y - originY) / cellH;
    if (!(f >= 0.0))
        return 0;
    return f >= double(rows) ? rows - 1 : int(f);
}

void CHitIndex::Build(CTreeNode* level)
{
    ZuObjectRef::WatchMemoryGoing(&MemoryGoing);
    ++builds;
    ++version;
    built = level;
    stamp = changeStamp;
    // What the log told is in the build: emptied, an index that had not
    // read it all builds whole too.
    logBase += log.size();
    log.clear();
    logSeen = logBase;
    valid = true;
    editedValid = false;
    entries.clear();
    always.clear();
    loose.clear();
    cellStart.assign(2, 0);
    cellItems.clear();
    columns = rows = 1;
    originX = originY = 0.0;
    cellW = cellH = 1.0;
    if (level == nullptr)
        return;
    const ZuRuntimeRef& kind = CGraObjectRef::RetRuntime();
    entries.reserve(size_t(std::max(level->CountChildren(), 0)));
    for (CTreeNode* c = level->RetFirstChild().Resolve();
         c != nullptr && entries.size() < kMostChildren; c = c->RetNext().Resolve()) {
        ZuObject* o = c->RetObject().Resolve();
        if (o == nullptr || !o->IsKindOf(kind))
            continue;
        CGraObject* g = static_cast<CGraObject*>(o);
        entries.push_back(Entry{c, g, Reach(*g)});
    }
    seen.assign(entries.size(), 0);
    seenTick = 0;
    isLoose.assign(entries.size(), false);
    // The grid covers the reaches that are numbers, about one cell an
    // object, its cells as square as the page allows.
    bool any = false;
    DRect all{0.0, 0.0, 0.0, 0.0};
    for (const Entry& e : entries) {
        if (!IsFinite(e.reach))
            continue;
        if (!any)
            all = e.reach;
        all.x1 = std::min(all.x1, e.reach.x1);
        all.y1 = std::min(all.y1, e.reach.y1);
        all.x2 = std::max(all.x2, e.reach.x2);
        all.y2 = std::max(all.y2, e.reach.y2);
        any = true;
    }
    const double w = all.x2 - all.x1, h = all.y2 - all.y1;
    if (any && std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0) {
        const double n = double(entries.size());
        columns = int(std::clamp(std::ceil(std::sqrt(n * w / h)), 1.0, double(kMostCells)));
        rows = int(std::clamp(std::ceil(n / double(columns)), 1.0, double(kMostCells)));
        originX = all.x1;
        originY = all.y1;
        cellW = w / columns;
        cellH = h / rows;
    } else if (any) {
        originX = all.x1;
        originY = all.y1;
    }
    // Counted first, then written: each cell's entries lie together.
    const size_t cells = size_t(columns) * size_t(rows);
    cellStart.assign(cells + 1, 0);
    std::vector<int> span(entries.size() * 4, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const DRect& r = entries[i].reach;
        int* s = &span[i * 4];
        if (!IsFinite(r)) {
            always.push_back(int(i));
            s[0] = -1;
            continue;
        }
        s[0] = CellX(r.x1);
        s[1] = CellY(r.y1);
        s[2] = CellX(r.x2);
        s[3] = CellY(r.y2);
        if (long(s[2] - s[0] + 1) * long(s[3] - s[1] + 1) > kMostCellsOfEntry) {
            always.push_back(int(i));
            s[0] = -1;
            continue;
        }
        for (int y = s[1]; y <= s[3]; ++y)
            for (int x = s[0]; x <= s[2]; ++x)
                ++cellStart[size_t(y) * size_t(columns) + size_t(x) + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart[c + 1] += cellStart[c];
    cellItems.assign(size_t(cellStart[cells]), 0);
    std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int* s = &span[i * 4];
        if (s[0] < 0)
            continue;
        for (int y = s[1]; y <= s[3]; ++y)
            for (int x = s[0]; x <= s[2]; ++x)
                cellItems[size_t(fill[size_t(y) * size_t(columns) + size_t(x)]++)] = int(i);
    }
}

size_t CHitIndex::RetCount(const CTreeNodeRef& level)
{
    Update(level);
    return entries.size();
}

const std::vector<CHitIndex::Entry>& CHitIndex::RetEntries(const CTreeNodeRef& level)
{
    Update(level);
    return entries;
}

const std::vector<const CHitIndex::Entry*>& CHitIndex::Near(const CTreeNodeRef& level,
                                                            const DPoint& p, double margin)
{
    Update(level);
    near.clear();
    found.clear();
    if (entries.empty())
        return near;
    if (++seenTick == 0) {
        std::fill(seen.begin(), seen.end(), 0u);
        seenTick = 1;
    }
    auto take = [&](int i) {
        if (seen[size_t(i)] == seenTick)
            return;
        seen[size_t(i)] = seenTick;
        const DRect& r = entries[size_t(i)].reach;
        // A reach that is not a number bounds nothing: asked.
        if (!IsFinite(r) || (p.x >= r.x1 - margin && p.x <= r.x2 + margin && p.y >= r.y1 - margin &&
                             p.y <= r.y2 + margin))
            found.push_back(i);
    };
    for (int i : always)
        take(i);
    for (int i : loose)
        take(i);
    const int x1 = CellX(p.x - margin), x2 = CellX(p.x + margin);
    const int y1 = CellY(p.y - margin), y2 = CellY(p.y + margin);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const size_t c = size_t(y) * size_t(columns) + size_t(x);
            for (int k = cellStart[c]; k < cellStart[c + 1]; ++k)
                take(cellItems[size_t(k)]);
        }
    std::sort(found.begin(), found.end(), [](int a, int b) { return a > b; });
    for (int i : found)
        near.push_back(&entries[size_t(i)]);
    return near;
}

const std::vector<const CHitIndex::Entry*>& CHitIndex::Edited(const CTreeNodeRef& level,
                                                              unsigned long long selectionStamp)
{
    Update(level);
    if (editedValid && editedStamp == selectionStamp && editedChange == version)
        return edited;
    edited.clear();
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].object->GetEditMode() != 0)
            edited.push_back(&entries[i]);
    editedValid = true;
    editedStamp = selectionStamp;
    editedChange = version;
    return edited;
}
