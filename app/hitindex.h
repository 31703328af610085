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
// moves it on (NoteChange), and so does memory going from under the
// objects (a zone destroyed). An edit, an undo or redo, a paste, a group, a
// restore, an opening, typing and a handle's drag all go through those.
// It keeps plain pointers: they are read only while the stamp is the one
// they were taken under, so every node is still a child of the level and
// holds its object.
#ifndef LUMBRA_APP_HITINDEX_H
#define LUMBRA_APP_HITINDEX_H

#include <vector>

#include "app/misc.h"
#include "app/treenode.h"

class CGraObject;

class CHitIndex {
public:
    // The stamp that every change an index depends on moves on.
    static unsigned long long RetChangeStamp() { return changeStamp; }
    static void NoteChange() { ++changeStamp; }
    // A rectangle outside which none of the object's hit tests (HitTest,
    // HitTestSegment, TextHitTest) answers a hit at any zoom, but for the
    // band of 3 / zoom a group adds around its box: the box, and for a line
    // of text the frame around its baseline too. Not a number where the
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
    // How many times the index was built.
    unsigned long long RetBuilds() const { return builds; }
    // The objects of the level, bottom first (built when due).
    size_t RetCount(const CTreeNodeRef& level);

private:
    static unsigned long long changeStamp;
    static int searchMode;
    static unsigned long long mismatches;

    void Update(const CTreeNodeRef& level);
    void Build(CTreeNode* level);
    int CellX(double x) const;
    int CellY(double y) const;

    // What the index was built for.
    const CTreeNode* built = nullptr;
    unsigned long long stamp = 0;
    bool valid = false;
    unsigned long long builds = 0;

    // The level's drawing objects, bottom first.
    std::vector<Entry> entries;
    // Those asked wherever the pointer is: a reach that is not a number,
    // or one over too many cells.
    std::vector<int> always;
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
