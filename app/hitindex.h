// CHitIndex: the children of one level of a document's tree (the layer or
// group the page view edits), each with the reach of its hit tests (Reach),
// sorted into a grid of cells over the page. A search under the pointer
// then asks only the objects whose reach comes near the point, topmost
// first as a walk from the last child to the first meets them, rather than
// every object of the level.
//
// The index is built when asked for another level, or after the change
// stamp moved: every change of a tree's links (CTreeNode), of a node's
// object, of a drawing object's box and of a line of text's ends or font
// is told (NoteChange), and so is memory going from under the objects (a
// zone destroyed). An edit, an undo or redo, a paste, a group, a restore,
// an opening, typing and a handle's drag all go through those.
//
// Three changes are told with what they touched rather than moving the
// stamp, and kept in a log: a drawing object's box or ends changed
// (NoteChange(object)), a node that was no child taking another's place
// (NoteReplaced, how an edit and its undo swap an object for its copy) and
// one put after the last child of a node (NoteAppended, how a new object
// arrives). An index built while the stamp has not moved since reads the
// log instead of building again: the entries touched are measured anew and
// asked wherever the pointer is (their cells keep them where they were,
// which only asks them more), appended ones join the top. Too long a log,
// or too many entries out of their cells, and it is built whole.
//
// It keeps plain pointers: they are read only while every change since
// they were taken was told, so every node is still a child of the level
// and holds its object. The log's pointers are only compared; a node it
// hands an entry is read once the whole log is applied, a child of the
// level by then.
#ifndef LUMBRA_APP_HITINDEX_H
#define LUMBRA_APP_HITINDEX_H

#include <atomic>
#include <vector>

#include "app/misc.h"
#include "app/treenode.h"

class CGraObject;

class CHitIndex {
public:
    // The stamp that every change the log does not tell moves on.
    static unsigned long long RetChangeStamp() { return changeStamp; }
    static void NoteChange();
    // The object's box, ends or font changed.
    static void NoteChange(const CGraObject* object);
    // The node `now`, no child before, took the place of `old`.
    static void NoteReplaced(const CTreeNode* old, const CTreeNode* now);
    // The node `child`, no child before, was put after the last child of
    // `parent`.
    static void NoteAppended(const CTreeNode* parent, const CTreeNode* child);
    // A rectangle outside which none of the object's hit tests (HitTest,
    // HitTestSegment, TextHitTest) answers a hit at any zoom, but for the
    // band of 3 / zoom a group adds around its box, and the 1.5 / zoom a
    // stroke is hit within around an outline's: the box, and for a line of
    // text the frame around its baseline too. Not a number where the
    // object's measures are none.
    static DRect Reach(const CGraObject& object);

    // The index the page view's searches answer from.
    static CHitIndex& Shared();
    // How the page view's searches find: from the index (SEARCH_INDEX,
    // the program's way), by the walk over every child of the edited level
    // (SEARCH_FULL), or both, answering as the walk does and counting each
    // search where the two differ (SEARCH_CHECK): what holds the index to
    // the walk.
    enum { SEARCH_INDEX = 0, SEARCH_FULL = 1, SEARCH_CHECK = 2 };
    static void SetSearchMode(int mode) { searchMode = mode; }
    static int RetSearchMode() { return searchMode; }
    static void NoteMismatch() { ++mismatches; }
    static unsigned long long RetMismatchCount() { return mismatches; }

    struct Entry {
        CTreeNode* node;
        CGraObject* object;
        DRect reach;
    };

    // The children of the level whose reach, widened by margin on every
    // side, holds p: topmost first. Valid until the next call.
    const std::vector<const Entry*>& Near(const CTreeNodeRef& level, const DPoint& p,
                                          double margin);
    // The children of the level in an edit mode, topmost first, as of the
    // selection's edit stamp (which every change of the selection moves
    // on). Valid until the next call.
    const std::vector<const Entry*>& Edited(const CTreeNodeRef& level,
                                            unsigned long long selectionStamp);
    // How many times the index was built, and brought up to date from the
    // log of changes instead.
    unsigned long long RetBuilds() const { return builds; }
    unsigned long long RetUpdates() const { return updates; }
    // The level's entries, bottom first, brought up to date (what a check
    // compares with an index built afresh).
    const std::vector<Entry>& RetEntries(const CTreeNodeRef& level);
    // The objects of the level, bottom first (built when due).
    size_t RetCount(const CTreeNodeRef& level);

private:
    struct Change {
        enum Kind { OBJECT, REPLACED, APPENDED } kind;
        const void* a;
        const void* b;
    };
    static void Log(Change::Kind kind, const void* a, const void* b);

    static std::atomic<unsigned long long> changeStamp;
    // The changes told since the stamp last moved: log[0] is the change
    // numbered logBase.
    static std::vector<Change> log;
    static unsigned long long logBase;
    static int searchMode;
    static unsigned long long mismatches;

    void Update(const CTreeNodeRef& level);
    void Build(CTreeNode* level);
    // The log's changes from logSeen on applied; false where the index
    // must be built whole instead.
    bool Apply();
    int CellX(double x) const;
    int CellY(double y) const;

    // What the index was built for.
    const CTreeNode* built = nullptr;
    unsigned long long stamp = 0;
    bool valid = false;
    unsigned long long builds = 0;
    unsigned long long updates = 0;
    // The number of the first change of the log not applied yet.
    unsigned long long logSeen = 0;
    // Moves on with each build and each update: what the list of edited
    // objects was made under.
    unsigned long long version = 0;

    // The level's drawing objects, bottom first.
    std::vector<Entry> entries;
    // Those asked wherever the pointer is: a reach that is not a number,
    // or one over too many cells; and those changed or appended since the
    // build (loose), each marked in isLoose.
    std::vector<int> always;
    std::vector<int> loose;
    std::vector<bool> isLoose;
    // The grid: its origin, cell size and counts, and for each cell (row
    // by row) the entries whose reach meets it, cell c's from cellStart[c]
    // to cellStart[c + 1] in cellItems.
    double originX = 0.0, originY = 0.0, cellW = 1.0, cellH = 1.0;
    int columns = 1, rows = 1;
    std::vector<int> cellStart;
    std::vector<int> cellItems;

    // A search's marks (an entry met in several cells counts once) and
    // answers.
    std::vector<unsigned> seen;
    unsigned seenTick = 0;
    std::vector<int> found;
    std::vector<const Entry*> near;

    std::vector<const Entry*> edited;
    unsigned long long editedStamp = 0;
    unsigned long long editedChange = 0;
    bool editedValid = false;
};

#endif
