// The editing engine of a page view: undo and redo of recorded steps, the
// selection set, entered groups, the edited box and its handles, command
// states and the trace. Objects are groups with a rectangle (whose box needs
// no interpreter) and lines of text; the ports write to a recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/app/selecttest.h"
#include "tests/support/debugcapture.h"

namespace {
// ---------------------------------------------------------------- undo and redo lists

TEST_F(CSelectObjectTest, DeletedObjectsComeBackInTheirPlacesAndGoAgainOnRedo)
{
    // With an unselected object before them, and as the first children.
    for (bool leading : {true, false}) {
        // In the second round this starts empty, so a, b and c are the first children of the layer
        // and undo has no earlier sibling to put them back behind.
        std::vector<CTreeNodeRef> before;
        if (leading)
            before.push_back(Box(layer, 0, 0, 1, 1));
        CTreeNodeRef a = Box(layer, 1, 1, 2, 2), b = Box(layer, 2, 2, 3, 3),
                     c = Box(layer, 3, 3, 4, 4), y = Box(layer, 4, 4, 5, 5);
        std::vector<CTreeNodeRef> all = before;
        all.insert(all.end(), {a, b, c, y});
        Select({a, b, c});
        ASSERT_EQ(3, sel->GetSelectedCount());
        DeleteSelected();
        // Once the three are gone, y is the only one of the four boxes left, so the list now holds
        // the children expected after the deletion: the leading box and y, or y alone.
        before.push_back(y);
        EXPECT_EQ(Nodes(before), Children(layer));
        // The flag is cleared here so that the check after the undo shows that undo itself marks
        // the document as modified.
        doc->SetModified(false);

        ASSERT_TRUE(sel->Undo());
        EXPECT_EQ(Nodes(all), Children(layer)) << leading;
        // The objects come back selected, as they were when the step was recorded.
        EXPECT_EQ(3, sel->GetSelectedCount());
        EXPECT_EQ(0, UndoCount());
        EXPECT_EQ(1, RedoCount());
        EXPECT_TRUE(doc->IsModified());

        ASSERT_TRUE(sel->Redo());
        EXPECT_EQ(Nodes(before), Children(layer)) << leading;
        EXPECT_EQ(0, sel->GetSelectedCount());
        EXPECT_EQ(1, UndoCount());
        EXPECT_EQ(0, RedoCount());
        // Clean the layer for the next round.
        sel->ClearUndo();
        // After the redo these are the layer's remaining children, so removing them leaves it
        // empty and the exact child lists of the second round can match.
        for (const CTreeNodeRef& n : before) {
            n->Unlink();
            n->Delete();
        }
    }
}

// Two steps are undone and one is redone, which leaves one step on each list. A new deletion then
// adds to the undo list, making two, and empties the redo list. The redo in between must not do
// that, or a second redo would be impossible.
TEST_F(CSelectObjectTest, ANewStepEmptiesTheRedoListARedoDoesNot)
{
    CTreeNodeRef p = Box(layer, 0, 0, 1, 1), q = Box(layer, 1, 1, 2, 2);
    Select({p});
    DeleteSelected();
    Select({q});
    DeleteSelected();
    EXPECT_TRUE(shell.enabled["Undo"]);
    EXPECT_FALSE(shell.enabled["Redo"]);
    ASSERT_TRUE(sel->Undo());
    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(2, RedoCount());
    EXPECT_FALSE(shell.enabled["Undo"]);
    EXPECT_TRUE(shell.enabled["Redo"]);
    ASSERT_TRUE(sel->Redo());
    EXPECT_EQ(1, RedoCount());
    EXPECT_EQ(1, UndoCount());
    EXPECT_TRUE(shell.enabled["Undo"]);
    EXPECT_TRUE(shell.enabled["Redo"]);
    // The redo has taken p away again, so q is the object left for the new step.
    sel->EndSelection();
    Select({q});
    DeleteSelected();
    EXPECT_EQ(0, RedoCount());
    EXPECT_EQ(2, UndoCount());
    EXPECT_FALSE(shell.enabled["Redo"]);
}

TEST_F(CSelectObjectTest, UndoOrRedoOnAnEmptyListAnswersFalseAndChangesNothing)
{
    CTreeNodeRef a = Box(layer, 0, 0, 1, 1);
    Select({a});
    // Selecting has already sent command states to the shell. Forgetting them here means that the
    // last check sees just the calls made by the two refused commands.
    shell.calls.clear();
    EXPECT_FALSE(sel->Undo());
    EXPECT_FALSE(sel->Redo());
    EXPECT_EQ(1, sel->GetSelectedCount());
    EXPECT_EQ(1, Mode(a));
    EXPECT_EQ(Nodes({a}), Children(layer));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(0, UndoCount());
    EXPECT_EQ(0, RedoCount());
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(CSelectObjectTest, CancellingTheLastStepRestoresTheTreeAndLeavesNoTrace)
{
    CTreeNodeRef a = Box(layer, 0, 0, 1, 1), b = Box(layer, 1, 1, 2, 2), c = Box(layer, 2, 2, 3, 3);
    // One step on the redo list that the cancelling must leave alone.
    Select({c});
    DeleteSelected();
    ASSERT_TRUE(sel->Undo());
    ASSERT_EQ(1, RedoCount());
    sel->EndSelection();
    // Cleared before the step to be cancelled, so the check below shows that the cancelled step
    // leaves no modified mark behind.
    doc->SetModified(false);

    // The returned nodes stand in the places of a and b. Cancelling has to take them out and put
    // the two originals back in front of c.
    std::vector<CTreeNodeRef> fresh = ReplaceEach(30, {a, b}, false);
    // The engine has gone into a group since the step began at the top.
    Select({fresh[0]});
    ASSERT_TRUE(sel->GroupGoIn());
    ASSERT_EQ(1, sel->GetEnteredDepth());
    ASSERT_EQ(1, UndoCount());
    sel->CancelLastUndoGroup();
    EXPECT_EQ(Nodes({a, b, c}), Children(layer));
    EXPECT_EQ(0, UndoCount());
    // An undo would have moved the cancelled step to this list and made it two. Cancelling drops
    // the step instead, so the earlier one stays alone.
    EXPECT_EQ(1, RedoCount());
    EXPECT_FALSE(doc->IsModified());
    // The group that was entered is one of the replacements and has left the tree with the
    // cancelling, so the engine has to be back at the depth where the step began.
    EXPECT_EQ(0, sel->GetEnteredDepth());
    EXPECT_FALSE(shell.enabled["Undo"]);
    // Nothing to cancel: nothing happens.
    sel->CancelLastUndoGroup();
    EXPECT_EQ(Nodes({a, b, c}), Children(layer));
}

// Steps fold when both have the code 100 and the same number of actions. The folded step keeps the
// originals and the state from before the first step, so one undo skips the intermediate copies.
TEST_F(CSelectObjectTest, TwoDefinitionStepsOnTheSameObjectsFoldIntoOne)
{
    struct Case {
        const char* what;
        int second;     // code of the second step
        bool sameCount; // the second step replaces both objects again
        bool folds;
    } const cases[] = {
        {"code 100 twice", 100, true, true},
        {"another code", 120, true, false},
        {"another count", 100, false, false},
    };
    for (const Case& c : cases) {
        CTreeNodeRef a = Box(layer, 0, 0, 1, 1), b = Box(layer, 1, 1, 2, 2);
        // The box differs before each step, with its first corner at 1 here and at 5 before the
        // second step. The corner in the folded step's saved state therefore tells which of the
        // two states was kept.
        sel->StartBox(P(1, 1));
        sel->EndBox(P(2, 2));
        std::vector<CTreeNodeRef> first = ReplaceEach(100, {a, b});
        EXPECT_FALSE(sel->MergeLastUndoGroups()) << "a single step";
        sel->StartBox(P(5, 5));
        sel->EndBox(P(6, 6));
        // The second step replaces the first step's results, not a and b. With sameCount false it
        // takes just one of them, which makes one action against two.
        std::vector<CTreeNodeRef> second =
            ReplaceEach(c.second, c.sameCount ? first : std::vector<CTreeNodeRef>{first[0]});
        // The counter runs on over the whole process, so the test compares the difference and not
        // the value. Two steps of two actions each give 4.
        const unsigned long long walked = CUndoGroup::RetNodesWalked();
        EXPECT_EQ(c.folds, sel->MergeLastUndoGroups()) << c.what;
        // Folded in one walk over both steps' two actions; told apart
        // before any walk.
        EXPECT_EQ(CUndoGroup::RetNodesWalked() - walked, c.folds ? 4u : 0u) << c.what;
        EXPECT_EQ(c.folds ? 1 : 2, UndoCount()) << c.what;
        if (c.folds) {
            CUndoGroupRef g(sel->RetUndoList()->GetLast()->GetObject());
            CSavedState state;
            g->GetSavedState(state);
            EXPECT_EQ(1.0, state.corners[0].x) << "the state from before the first step";
            // One undo goes back over both steps.
            ASSERT_TRUE(sel->Undo());
            // The copies made by both steps are gone: a and b themselves are back, not the results
            // of the first step.
            EXPECT_EQ(Nodes({a, b}), Children(layer));
            EXPECT_EQ(1.0, sel->GetBoxCorner(0).x);
            EXPECT_EQ(0, UndoCount());
        }
        sel->ClearUndo();
        layer->RemoveAllChildren();
    }
    EXPECT_FALSE(sel->MergeLastUndoGroups()) << "no step";
}

TEST_F(CSelectObjectTest, UndoGivesBackTheStepsStateAndRefreshesThePalettesWhenPagesChanged)
{
    CTreeNodeRef group = Box(layer, 0, 0, 10, 10);
    CTreeNodeRef member = Box(group, 1, 1, 2, 2);
    Select({group});
    ASSERT_TRUE(sel->GroupGoIn());
    // Handle mode 92 and the box from (1, 2) to (3, 4) are set before the deletion, so they are
    // part of the state that the step saves. Everything is then changed before the undo.
    sel->SetBoxHandleMode(92);
    sel->StartBox(P(1, 2));
    sel->EndBox(P(3, 4));
    sel->SetBoxShown(true);
    Select({member});
    DeleteSelected(10);
    // Elsewhere since: out of the group, another mode, another box.
    sel->GroupGoOut();
    sel->SetBoxHandleMode(90);
    sel->StartBox(P(9, 9));
    sel->EndBox(P(9, 9));
    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(1, sel->GetEnteredDepth());
    EXPECT_EQ(group.Resolve(), sel->GetEnteredGroup().Resolve());
    EXPECT_EQ(92, sel->GetBoxHandleMode());
    // The corners are listed as the start point, the end point, then the two mixed ones: corner 2
    // has the start's x and the end's y, corner 3 the end's x and the start's y.
    ExpectCorners(sel, {P(1, 2), P(3, 4), P(1, 4), P(3, 2)}, "the saved box");
    EXPECT_EQ(1, sel->GetSelectedCount());
    EXPECT_EQ(0, shell.pageUpdates) << "same page and layer, not a page step";
    sel->EndSelection();
    // Undo has gone back into the group, so the engine must come out to the top before the cases
    // below, which open their steps there.
    while (sel->GroupGoOut()) {}
    sel->ClearUndo();

    // Page and layer steps refresh both palettes, so does a step whose page
    // differs from the current one.
    struct Case {
        int oper;
        int savedPage;
        bool refresh;
    } const cases[] = {{201, 0, true},  {200, 0, true}, {203, 0, true}, {204, 0, true},
                       {202, 0, false}, {10, 1, true},  {10, 0, false}};
    for (const Case& c : cases) {
        // A step records the page that is current when it is opened. Setting the page before and
        // changing it back after gives a step whose page may differ from the one shown at the
        // undo.
        view->current_page = c.savedPage;
        sel->OpenUndoGroup(c.oper, true);
        view->current_page = 0;
        // Both counters start from zero here, so they count what the undo refreshes and nothing
        // from the setup.
        shell.pageUpdates = shell.layerUpdates = 0;
        // The step holds no action at all, yet undo accepts it and still restores the page.
        ASSERT_TRUE(sel->Undo());
        EXPECT_EQ(c.savedPage, view->current_page) << c.oper;
        EXPECT_EQ(c.refresh ? 1 : 0, shell.pageUpdates) << c.oper << " " << c.savedPage;
        EXPECT_EQ(c.refresh ? 1 : 0, shell.layerUpdates) << c.oper << " " << c.savedPage;
        view->current_page = 0;
        sel->ClearUndo();
    }
}

TEST_F(CSelectObjectTest, UndoMeasuresTheGroupsAroundThePlaceItChanged)
{
    // The rectangles given to the two groups are placeholders that do not fit their members.
    // Measuring must replace them: group becomes 10 to 40 and outer, with its second member, 10 to
    // 60.
    CTreeNodeRef outer = Box(layer, 0, 0, 1, 1);
    CTreeNodeRef group = Box(outer, 0, 0, 1, 1);
    CTreeNodeRef first = Box(group, 10, 10, 20, 20);
    Box(group, 30, 30, 40, 40);
    Box(outer, 50, 50, 60, 60);
    auto box = [](const CTreeNodeRef& n) { return Object(n)->GetBoundingBox(); };
    // A member's change measures every group around it.
    sel->UpdateEnclosingBoxes(first, true);
    EXPECT_EQ(10.0, box(group).x1);
    EXPECT_EQ(10.0, box(outer).x1);
    EXPECT_EQ(60.0, box(outer).x2);

    // A group of the layer loses its first member, which undo brings back:
    // the group is measured again.
    CTreeNodeRef lone = Box(layer, 0, 0, 1, 1);
    CTreeNodeRef member = Box(lone, 10, 10, 20, 20);
    Box(lone, 30, 30, 40, 40);
    // The group is measured by hand first, so it starts with a true box from 10 to 40.
    Object(lone)->UpdateBoundingBox(port);
    Select({lone});
    ASSERT_TRUE(sel->GroupGoIn());
    Select({member});
    DeleteSelected();
    // With the first member deleted, the group holds just the box from 30 to 40. Its left edge
    // must move to 30 here, or the 10 after the undo would prove nothing.
    sel->UpdateEnclosingBoxes(lone, true);
    EXPECT_EQ(30.0, box(lone).x1);
    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(10.0, box(lone).x1);
}

// A change of every member of an entered group measures the group once it
// holds every copy, not once per copy: counted in measures sent to the
// interpreter, each member's outline once per group measure.
TEST_F(CSelectObjectTest, AChangeOfAGroupsMembersMeasuresTheGroupOnce)
{
    const int n = 6;
    CTreeNodeRef group = Box(layer, 0, 0, 1, 1);
    std::vector<CTreeNodeRef> members;
    // These are drawn rectangles and not groups with a given box, because their outlines have to
    // be measured through the interpreter and so leave a countable trace in the recorder.
    for (int i = 0; i < n; i++)
        members.push_back(Rect(group, 10.0 * i, 5, 10.0 * i + 6, 9));
    // The number is the same one under which the shell's current definition is stored in the first
    // case below.
    const int fillColour[1] = {25};
    struct Case {
        const char* what;
        std::function<bool()> change;
        size_t measures; // the copies' own, then the group's
    } const cases[] = {
        {"a fill colour",
         [&] {
             shell.current[25] = CDefRef(ZuObjectRef(Colour(0.2, 0.3, 0.4)));
             return sel->ApplyDefinitions(fillColour, 1);
         },
         size_t(n)},
        {"a mirror", [&] { return sel->MirrorX(); }, size_t(2 * n)},
    };
    // A group measure sends one pathbbox for each of the 6 members. The fill colour needs that one
    // group measure, 6 in all; the mirror also measures each copy, 12 in all. Measuring the group
    // after each copy would add 36 instead of 6.
    for (const Case& c : cases) {
        Select({group});
        ASSERT_TRUE(sel->GroupGoIn()) << c.what;
        Select(members);
        ASSERT_EQ(n, sel->GetSelectedCount()) << c.what;
        // Entering the group and selecting may write to the port too, so the recorder is emptied
        // right before the change.
        recorder->Clear();
        ASSERT_TRUE(c.change()) << c.what;
        EXPECT_EQ(c.measures, Count(recorder->All(), "pathbbox")) << c.what;
        ASSERT_TRUE(sel->Undo()) << c.what;
        sel->EndSelection();
        while (sel->GroupGoOut()) {}
    }
}

// ---------------------------------------------------------------- the selection set

TEST_F(CSelectObjectTest, EndingTheSelectionDropsOnlyAnEmptyTextInItsOwnEditing)
{
    // With nothing selected the answer is false. It is true below, when five objects are let go,
    // and false again afterwards.
    EXPECT_FALSE(sel->EndSelection());
    // The last argument is the edit mode: 0 is unselected, 1 is selected and 2 is being edited in
    // its own way. Of the five objects with a mode set, this one alone combines mode 2 with an
    // empty text.
    CTreeNodeRef empty = Text(layer, "", 2);
    CTreeNodeRef full = Text(layer, "abc", 2);
    // An object without text, in its own points: kept.
    CTreeNodeRef shape = Box(layer, 0, 0, 1, 1, 2);
    CTreeNodeRef plain = Box(layer, 1, 1, 2, 2, 1);
    CTreeNodeRef emptyNotEdited = Text(layer, "", 1);
    CTreeNodeRef unselected = Box(layer, 2, 2, 3, 3);
    // The modes were set directly on the objects, so the engine has to gather its selection from
    // the tree. It finds the five with a mode other than 0.
    sel->RebuildSelection();
    ASSERT_EQ(5, sel->GetSelectedCount());
    EXPECT_TRUE(sel->EndSelection());
    EXPECT_EQ(Nodes({full, shape, plain, emptyNotEdited, unselected}), Children(layer));
    for (const CTreeNodeRef& n : {full, shape, plain, emptyNotEdited, unselected})
        EXPECT_EQ(0, Mode(n));
    EXPECT_EQ(0, sel->GetSelectedCount());
    EXPECT_FALSE(sel->IsEditingObject());
    // Dropping the empty text is not recorded as a step, so undo cannot bring it back.
    EXPECT_EQ(0, UndoCount());
    EXPECT_FALSE(sel->EndSelection());
}

TEST_F(CSelectObjectTest, RebuildingUnselectsObjectsBroughtBackAtAnotherDepth)
{
    CTreeNodeRef group = Box(layer, 0, 0, 10, 10);
    CTreeNodeRef member = Box(group, 1, 1, 2, 2);
    Select({group});
    // Left selected from an earlier visit inside the group.
    Object(member)->SetEditMode(1);
    DeleteSelected();
    ASSERT_TRUE(sel->Undo());
    // The member comes back inside its group with mode 1 still set. The selection counts objects
    // at the depth being edited, so the group is taken and the member's mode is reset. Otherwise a
    // group and its own member would be selected together.
    EXPECT_EQ(1, sel->GetSelectedCount());
    EXPECT_EQ(1, Mode(group));
    EXPECT_EQ(0, Mode(member));
}

TEST_F(CSelectObjectTest, ABoxOfFourZeroPointsIsNoBoxAndIsFittedAgain)
{
    struct Case {
        const char* what;
        bool zero;
        std::vector<DPoint> corners;
    } const cases[] = {
        {"zero box: fitted", true, {P(0, -5), P(30, 40), P(0, 40), P(30, -5)}},
        {"a box: kept", false, {P(1, 1), P(2, 2), P(1, 2), P(2, 1)}},
    };
    for (const Case& c : cases) {
        CTreeNodeRef a = Box(layer, 0, 0, 10, 10), b = Box(layer, 20, -5, 30, 40);
        Select({a, b});
        sel->SetBoxShown(true);
        // This box is saved with the deletion and put back by the undo. Starting and ending it at
        // the origin leaves all four corners zero, which counts as having no box.
        sel->StartBox(c.zero ? P(0, 0) : P(1, 1));
        sel->EndBox(c.zero ? P(0, 0) : P(2, 2));
        DeleteSelected();
        ASSERT_TRUE(sel->Undo());
        EXPECT_EQ(2, sel->GetSelectedCount());
        ExpectCorners(sel, c.corners, c.what);
        sel->EndSelection();
        sel->ClearUndo();
        layer->RemoveAllChildren();
    }
}

// ---------------------------------------------------------------- entered groups

TEST_F(CSelectObjectTest, GoingIntoNestedGroupsAndOutAgainSelectsEachGroupLeft)
{
    CTreeNodeRef top = Box(layer, 100, 100, 110, 110);
    CTreeNodeRef outer = Box(layer, 0, 0, 1, 1);
    CTreeNodeRef inner = Box(outer, 0, 0, 1, 1);
    Box(inner, 10, 10, 20, 20);
    Box(outer, 30, 0, 40, 5);
    // Measured from the inside out: inner becomes (10, 10) to (20, 20), and outer, joined with its
    // box from (30, 0) to (40, 5), becomes (10, 0) to (40, 20).
    Object(inner)->UpdateBoundingBox(port);
    Object(outer)->UpdateBoundingBox(port);
    DRect box;
    // No group is entered yet, so the answer is a zero rectangle.
    sel->GetEnteredGroupBox(box);
    EXPECT_EQ(0.0, box.x1 + box.y1 + box.x2 + box.y2);

    Select({outer});
    ASSERT_TRUE(sel->GroupGoIn());
    EXPECT_EQ(1, sel->GetEnteredDepth());
    EXPECT_EQ(outer.Resolve(), sel->GetEnteredGroup().Resolve());
    // Going in lets go of the group itself, so the selection is empty until a member is chosen.
    EXPECT_EQ(0, sel->GetSelectedCount());
    EXPECT_EQ(0, Mode(outer));
    sel->GetEnteredGroupBox(box);
    EXPECT_EQ(40.0, box.x2);
    EXPECT_TRUE(shell.enabled["GroupGoOut"]);
    Select({inner});
    ASSERT_EQ(1, sel->GetSelectedCount());
    ASSERT_TRUE(sel->GroupGoIn());
    EXPECT_EQ(2, sel->GetEnteredDepth());

    // Going out goes up one level and selects the group just left, with the box fitted to it, so
    // that the user could go straight back in.
    ASSERT_TRUE(sel->GroupGoOut());
    EXPECT_EQ(1, sel->GetEnteredDepth());
    EXPECT_EQ(outer.Resolve(), sel->GetEnteredGroup().Resolve());
    EXPECT_EQ(1, Mode(inner));
    EXPECT_EQ(1, sel->GetSelectedCount());
    EXPECT_TRUE(sel->IsBoxSelection());
    ExpectCorners(sel, {P(10, 10), P(20, 20), P(10, 20), P(20, 10)}, "inner");
    CTreeNodeRef first;
    sel->GetFirstSelectedNode(first);
    EXPECT_EQ(inner.Resolve(), first.Resolve());

    ASSERT_TRUE(sel->GroupGoOut());
    EXPECT_EQ(0, sel->GetEnteredDepth());
    EXPECT_TRUE(sel->GetEnteredGroup().IsInvalid());
    EXPECT_EQ(1, Mode(outer));
    // The selection of inner from the step before must not survive, since the edited depth is now
    // the layer.
    EXPECT_EQ(0, Mode(inner));
    EXPECT_EQ(0, Mode(top));
    EXPECT_EQ(1, sel->GetSelectedCount());
    EXPECT_TRUE(sel->IsBoxShown());
    ExpectCorners(sel, {P(10, 0), P(40, 20), P(10, 20), P(40, 0)}, "outer");
    CTreeNodeRef parent;
    sel->GetEditParent(parent);
    EXPECT_EQ(layer.Resolve(), parent.Resolve());
    EXPECT_FALSE(shell.enabled["GroupGoOut"]);
    EXPECT_TRUE(shell.enabled["GroupGoIn"]);
    // At the top there is no group to leave: the answer is false and the selected group stays
    // selected.
    EXPECT_FALSE(sel->GroupGoOut());
    EXPECT_EQ(1, sel->GetSelectedCount());
}

TEST_F(CSelectObjectTest, GoingInNeedsOneSelectedGroup)
{
    CTreeNodeRef g1 = Box(layer, 0, 0, 1, 1), g2 = Box(layer, 2, 2, 3, 3);
    CTreeNodeRef text = Text(layer, "abc", 0);
    struct Case {
        const char* what;
        std::vector<CTreeNodeRef> chosen;
    } const cases[] = {
        {"nothing selected", {}},
        {"two groups", {g1, g2}},
        {"one object that is not a group", {text}},
    };
    for (const Case& c : cases) {
        sel->EndSelection();
        Select(c.chosen);
        EXPECT_FALSE(sel->GroupGoIn()) << c.what;
        EXPECT_EQ(0, sel->GetEnteredDepth()) << c.what;
        // A refused command leaves the selection as it was, in number and in each object's mode.
        EXPECT_EQ(int(c.chosen.size()), sel->GetSelectedCount()) << c.what;
        for (const CTreeNodeRef& n : c.chosen)
            EXPECT_EQ(1, Mode(n)) << c.what;
    }
}

TEST_F(CSelectObjectTest, TheDraggedRectangleSpansTheBoxAndTheFirstSelectedIsTheBackmost)
{
    // Starting puts all four corners on one point. Dragging and ending then move them while the
    // start point stays.
    sel->StartBox(P(1, 2));
    ExpectCorners(sel, {P(1, 2), P(1, 2), P(1, 2), P(1, 2)}, "started");
    EXPECT_EQ(1.0, sel->GetBoxCentre().x);
    // The end point differs from the dragged one, so the corners checked below show that the
    // intermediate position leaves nothing behind.
    sel->DragBox(P(5, -4));
    sel->EndBox(P(7, 8));
    ExpectCorners(sel, {P(1, 2), P(7, 8), P(1, 8), P(7, 2)}, "ended");
    EXPECT_EQ(4.0, sel->GetBoxCentre().x);
    EXPECT_EQ(5.0, sel->GetBoxCentre().y);

    CTreeNodeRef first;
    sel->GetFirstSelectedNode(first);
    EXPECT_TRUE(first.IsInvalid());
    Box(layer, 0, 0, 1, 1);
    CTreeNodeRef b = Box(layer, 0, 0, 1, 1), c = Box(layer, 0, 0, 1, 1), d = Box(layer, 0, 0, 1, 1);
    // Selected from front to back, so an answer of b shows that tree order decides and not the
    // order of selecting. The unselected box behind b is passed over.
    Select({d, c, b});
    sel->GetFirstSelectedNode(first);
    EXPECT_EQ(b.Resolve(), first.Resolve());
}

// ---------------------------------------------------------------- the box and its handles

TEST_F(CSelectObjectTest, EachHandleModeOffersItsHandlesStylesAndPoints)
{
    // The points are compared exactly, so the third is written as a product with 1.0 / 3.0. A
    // division by 3 could differ in the last bit.
    auto Third = [](const DPoint& from, const DPoint& to) {
        return P(from.x + (to.x - from.x) * (1.0 / 3.0), from.y + (to.y - from.y) * (1.0 / 3.0));
    };
    sel->StartBox(P(0, 0));
    sel->EndBox(P(8, 4)); // corners (0,0) (8,4) (0,4) (8,0), centre (4,2)
    ChangeRecord record;
    std::memset(&record, 0, sizeof record);
    // These points lie far outside the box, so a handle placed from the record would be noticed at
    // once.
    for (int i = 0; i < 8; i++)
        record.g[i] = P(100 + i, -i);
    sel->SetChangeRecord(record);
    const DPoint middle = P(4, 2);
    struct Case {
        int mode;
        int count;
        std::vector<int> styles;
        std::vector<DPoint> points; // from handle 4 on
    } const cases[] = {
        {90, 8, {2, 2, 2, 2, 3, 3, 3, 3}, {P(4, 0), P(4, 4), P(0, 2), P(8, 2)}},
        {91, 5, {2, 2, 2, 2, 5}, {P(4, 2)}},
        {92, 4, {2, 2, 2, 2}, {}},
        // No deformation goes on: the edge points stand a third of the
        // way along each edge from either end, not where a record left them.
        {95,
         12,
         {2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
         {Third(P(0, 0), P(8, 0)), Third(P(8, 0), P(0, 0)), Third(P(8, 0), P(8, 4)),
          Third(P(8, 4), P(8, 0)), Third(P(8, 4), P(0, 4)), Third(P(0, 4), P(8, 4)),
          Third(P(0, 4), P(0, 0)), Third(P(0, 0), P(0, 4))}},
        {93, 0, {}, {}},
    };
    const std::vector<DPoint> corners = {P(0, 0), P(8, 4), P(0, 4), P(8, 0)};
    for (const Case& c : cases) {
        sel->SetBoxHandleMode(c.mode);
        EXPECT_EQ(c.mode, sel->GetBoxHandleMode());
        EXPECT_EQ(c.count, sel->GetHandleCount()) << c.mode;
        for (int n = 0; n < c.count; n++) {
            EXPECT_EQ(c.styles[size_t(n)], sel->GetHandleStyle(n)) << c.mode << " " << n;
            // Handles 0 to 3 are the corners in each mode that has handles, so the table lists
            // points from handle 4 on. In mode 90 those are the edge middles, such as (4, 0)
            // between (0, 0) and (8, 0).
            const DPoint want = n < 4 ? corners[size_t(n)] : c.points[size_t(n - 4)];
            const DPoint got = sel->GetHandlePoint(n);
            EXPECT_EQ(want.x, got.x) << c.mode << " " << n;
            EXPECT_EQ(want.y, got.y) << c.mode << " " << n;
        }
        // A number the mode does not offer: the middle of the box.
        for (int n : {-1, c.count, 12, 1000}) {
            const DPoint got = sel->GetHandlePoint(n);
            EXPECT_EQ(middle.x, got.x) << c.mode << " " << n;
            EXPECT_EQ(middle.y, got.y) << c.mode << " " << n;
        }
    }
    // Corners pair up across the diagonal and edge middles across the box. Numbers outside 0 to 7
    // have no partner and give -1.
    const int opposite[][2] = {{0, 1}, {1, 0}, {2, 3}, {3, 2},  {4, 5},
                               {5, 4}, {6, 7}, {7, 6}, {8, -1}, {-1, -1}};
    for (const auto& o : opposite)
        EXPECT_EQ(o[1], sel->GetOppositeHandle(o[0])) << o[0];
}

TEST_F(CSelectObjectTest, PointsAreHeldToAnAxisOrTheDiagonalOnlyWhereTheyShouldBe)
{
    ChangeRecord record;
    std::memset(&record, 0, sizeof record);
    record.a = P(10, 10);
    record.b = P(30, 20); // diagonal slope 0.5
    sel->SetChangeRecord(record);
    // The modifiers are a set of bits. One case adds another bit to Shift and still expects the
    // point to be held.
    const int kShift = 2;
    struct Case {
        const char* what;
        int mode;
        DPoint p;
        int modifiers;
        int handle;
        DPoint want;
    } const cases[] = {
        {"move, Shift, equal distances: horizontal", 90, P(15, 15), kShift, -1, P(15, 10)},
        {"move, Shift, more up than across: vertical", 90, P(12, 20), kShift, -1, P(10, 20)},
        {"move, Shift, more across: horizontal", 91, P(20, 12), kShift | 1, -1, P(20, 10)},
        {"move without Shift", 90, P(12, 20), 1, -1, P(12, 20)},
        {"corner in mode 90: on the diagonal", 90, P(20, 0), 0, 2, P(20, 15)},
        {"corner in mode 90 with Shift: free", 90, P(20, 0), kShift, 0, P(20, 0)},
        {"middle handle in mode 90: free", 90, P(20, 0), 0, 4, P(20, 0)},
        {"last middle handle in mode 90: free", 90, P(20, 0), 0, 7, P(20, 0)},
        {"corner in mode 91: free", 91, P(20, 0), 0, 1, P(20, 0)},
        {"corner in mode 92: free", 92, P(20, 0), 0, 3, P(20, 0)},
    };
    // A move has handle -1 and is held to an axis through a: (12, 20) is 2 across and 10 up from
    // (10, 10), so x goes back to 10. A corner in mode 90 keeps its x and gets y from the
    // diagonal: 10 + (20 - 10) * 0.5 = 15.
    for (const Case& c : cases) {
        sel->SetBoxHandleMode(c.mode);
        const DPoint got = sel->ConstrainPoint(c.p, c.modifiers, c.handle);
        EXPECT_EQ(c.want.x, got.x) << c.what;
        EXPECT_EQ(c.want.y, got.y) << c.what;
    }
    // A box of no width has no diagonal: the point stays as it is, finite.
    sel->SetBoxHandleMode(90);
    // Now a and b share x = 10, and the slope would mean a division by zero.
    record.b = P(10, 50);
    sel->SetChangeRecord(record);
    DPoint got = sel->ConstrainPoint(P(20, 3), 0, 0);
    EXPECT_EQ(20.0, got.x);
    EXPECT_EQ(3.0, got.y);
    // Nor does one so narrow that the slope overflows.
    record.b = P(10 + 1e-310, 1e300);
    sel->SetChangeRecord(record);
    got = sel->ConstrainPoint(P(20, 3), 0, 0);
    EXPECT_TRUE(std::isfinite(got.y));
}

// A shown box decides first, then the first selected object, then a box that is not shown. With
// none of these the zero box gives the origin. The box has its centre at (4, 6) and the object at
// (20, 40), so each answer tells its source.
TEST_F(CSelectObjectTest, TheCentreIsTheBoxsTheFirstObjectsOrTheOrigin)
{
    DPoint c = sel->GetCenter();
    EXPECT_EQ(0.0, c.x) << "nothing selected, no box";
    EXPECT_EQ(0.0, c.y);
    sel->StartBox(P(2, 2));
    sel->EndBox(P(6, 10));
    c = sel->GetCenter();
    EXPECT_EQ(4.0, c.x) << "nothing selected, a box not shown";
    EXPECT_EQ(6.0, c.y);
    CTreeNodeRef a = Box(layer, 10, 20, 30, 60);
    Select({a});
    c = sel->GetCenter();
    EXPECT_EQ(20.0, c.x) << "one object, the box not shown";
    EXPECT_EQ(40.0, c.y);
    sel->SetBoxShown(true);
    c = sel->GetCenter();
    EXPECT_EQ(4.0, c.x) << "the box shown";
    EXPECT_EQ(6.0, c.y);
}

TEST_F(CSelectObjectTest, ASavedStatePutBackRestoresThePageAndLayerWithTheBox)
{
    view->current_page = 1;
    view->current_layer = 0;
    sel->StartBox(P(1, 2));
    sel->EndBox(P(3, 4));
    sel->SetBoxShown(true);
    sel->SetBoxHandleMode(95);
    CSavedState saved;
    sel->GetSavedState(saved);
    EXPECT_EQ(1, saved.page);
    EXPECT_EQ(95, saved.handleMode);
    EXPECT_EQ(1, saved.boxShown);
    EXPECT_EQ(2.0, saved.centre.x);

    // Each value is moved away from the saved one, so that the checks after putting the state back
    // cannot pass on leftovers.
    view->current_page = 0;
    view->current_layer = 7;
    sel->StartBox(P(0, 0));
    sel->SetBoxShown(false);
    sel->SetBoxHandleMode(90);
    sel->SetSavedState(saved);
    EXPECT_EQ(1, view->current_page);
    EXPECT_EQ(0, view->current_layer);
    EXPECT_TRUE(sel->IsBoxShown());
    EXPECT_EQ(95, sel->GetBoxHandleMode());
    ExpectCorners(sel, {P(1, 2), P(3, 4), P(1, 4), P(3, 2)}, "restored");
    EXPECT_EQ(3.0, sel->GetBoxCentre().y);
    EXPECT_TRUE(sel->SetSelectOption(3));
    EXPECT_EQ(3, sel->GetSelectOption());
}

// ---------------------------------------------------------------- commands and the trace

TEST_F(CSelectObjectTest, CommandStatesFollowTheSelection)
{
    CTreeNodeRef g = Box(layer, 0, 0, 1, 1), h = Box(layer, 2, 2, 3, 3);
    CTreeNodeRef text = Text(layer, "abc", 0);
    // Pasting with nothing selected is possible because objects are on the clipboard. While a text
    // is being edited this does not count, and a text on the clipboard is needed instead.
    shell.clipboardTree = true;
    struct Case {
        const char* what;
        std::vector<CTreeNodeRef> chosen;
        bool editing;
        bool textClipboard;
        std::map<std::string, bool> want;
    } const cases[] = {
        {"nothing",
         {},
         false,
         false,
         {{"DeleteSelected", false},
          {"DuplicateSelected", false},
          {"GroupGoIn", false},
          {"SelectUngroup", false},
          {"SelectGroup", false},
          {"SelectRotate270", false},
          {"GroupGoOut", false},
          {"ClipboardPaste", true}}},
        {"one group",
         {g},
         false,
         false,
         {{"DeleteSelected", true},
          {"DuplicateSelected", true},
          {"GroupGoIn", true},
          {"SelectUngroup", true},
          {"SelectGroup", false},
          {"SelectMirrorX", true}}},
        {"two objects",
         {g, h},
         false,
         false,
         {{"GroupGoIn", false}, {"SelectUngroup", false}, {"SelectGroup", true}}},
        {"a text in its own editing, no text to paste",
         {text},
         true,
         false,
         {{"DuplicateSelected", false}, {"ClipboardCut", true}, {"ClipboardPaste", false}}},
        {"a text in its own editing, a text to paste",
         {text},
         true,
         true,
         {{"DuplicateSelected", false}, {"ClipboardPaste", true}}},
    };
    for (const Case& c : cases) {
        sel->EndSelection();
        shell.clipboardText = c.textClipboard;
        if (c.editing)
            sel->SelectForOwnEditing(c.chosen[0]);
        else
            Select(c.chosen);
        EXPECT_EQ(c.editing, sel->IsEditingObject()) << c.what;
        // Emptied so that the command states found below come from this one update.
        shell.enabled.clear();
        sel->UpdateAllCommands();
        for (const auto& w : c.want) {
            // Checked before the state is read, because operator[] on the map would add a missing
            // command as false and let it pass as disabled.
            ASSERT_TRUE(shell.enabled.count(w.first)) << c.what << " " << w.first;
            EXPECT_EQ(w.second, shell.enabled[w.first]) << c.what << " " << w.first;
        }
    }
    // The selection commands, each once, in their order.
    shell.calls.clear();
    // Called alone, without the undo, paste or check mark updates, so the list below is exactly
    // this method's share of the commands.
    sel->UpdateSelectionCommands();
    EXPECT_EQ(
        (std::vector<std::string>{
            "ClipboardCut", "ClipboardCopy", "EndSelected", "DeleteSelected", "DuplicateSelected",
            "GroupGoIn", "GroupGoOut", "SelectGroup", "SelectUngroup", "SelectSendToFront",
            "SelectSendToBack", "SelectMoveToFront", "SelectMoveToBack", "SelectMirrorX",
            "SelectMirrorY", "SelectRotate90", "SelectRotate180", "SelectRotate270"}),
        shell.calls);
}

TEST_F(CSelectObjectTest, CheckMarksToolStatesAndThePropertiesDialogGoThroughTheShell)
{
    view->switches[CView::SHOW_GRID] = true;
    view->switches[CView::OUTLINE] = false;
    shell.propertiesShown = true;
    // The full update includes the check marks. The single updates further down are then tried
    // with the opposite values.
    sel->UpdateAllCommands();
    EXPECT_TRUE(shell.checked["SwapGrid"]);
    EXPECT_FALSE(shell.checked["SwapOutline"]);
    EXPECT_TRUE(shell.checked["SwapProperty"]);
    EXPECT_FALSE(shell.enabled["Undo"]);
    EXPECT_FALSE(shell.enabled["Redo"]);
    view->switches[CView::SHOW_GRID] = false;
    view->switches[CView::OUTLINE] = true;
    shell.propertiesShown = false;
    sel->UpdateSwapGridCommand();
    sel->UpdateSwapOutlineCommand();
    sel->UpdateSwapPropertyCommand();
    EXPECT_FALSE(shell.checked["SwapGrid"]);
    EXPECT_TRUE(shell.checked["SwapOutline"]);
    EXPECT_FALSE(shell.checked["SwapProperty"]);
    EXPECT_EQ(1007, sel->GetToolState(7));

    // The dialog is handed the selection only when shown or forced, with
    // the object when one is selected.
    CTreeNodeRef a = Box(layer, 0, 0, 1, 1), b = Box(layer, 2, 2, 3, 3);
    Select({a});
    // The dialog was hidden while the object was selected, so nothing was handed over.
    EXPECT_EQ(0, shell.propertiesFilled);
    shell.propertiesShown = true;
    sel->RebuildPropertyDlg(false);
    EXPECT_EQ(1, shell.propertiesFilled);
    EXPECT_EQ(Object(a).Resolve(), shell.shownSingle);
    // Selecting refills a dialog that is shown, without a call to RebuildPropertyDlg here. With
    // two objects there is no single one to show, so the pointer is null.
    Select({a, b});
    EXPECT_EQ(2, shell.propertiesFilled);
    EXPECT_EQ(nullptr, shell.shownSingle);
    shell.propertiesShown = false;
    // The argument true fills the dialog although it is hidden.
    sel->RebuildPropertyDlg(true);
    EXPECT_EQ(3, shell.propertiesFilled);
}

TEST_F(CSelectObjectTest, DumpWritesTheTreeThenBothListsUnderTheirHeadings)
{
    DebugCapture capture;
    // This engine has no view or tree set by the fixture, so the dump shows the headings with
    // nothing under them and leaves out the tree's own content.
    CSelectObjectRef bare = Make<CSelectObjectRef>();
    bare->Dump();
    EXPECT_EQ("\nObjects in CTree :\nUndoList :\nRedoList :\n", capture.DebugText());

    capture.Clear();
    sel->Dump();
    std::string text = capture.DebugText();
    EXPECT_EQ(0u, text.find("\nContent of CTree :\n"));
    const size_t objects = text.find("Objects in CTree :\n");
    ASSERT_NE(std::string::npos, objects);
    EXPECT_NE(std::string::npos, text.find("type=CGraObject", objects));
    // Both lists are empty, so the two headings must follow each other directly and end the text.
    EXPECT_EQ(text.size() - std::strlen("UndoList :\nRedoList :\n"),
              text.find("UndoList :\nRedoList :\n"));

    CTreeNodeRef a = Box(layer, 0, 0, 1, 1);
    Select({a});
    DeleteSelected();
    capture.Clear();
    sel->Dump();
    text = capture.DebugText();
    // The deleted object's step stands directly under the undo heading, with one action, and the
    // action is looked for after it. The redo heading must still end the text, as its list is
    // empty.
    const size_t undo = text.find("UndoList :\nUndoGroup: oper=10, nb=1 rect=");
    ASSERT_NE(std::string::npos, undo);
    EXPECT_NE(std::string::npos, text.find("  UndoAction: oper=3 object=", undo));
    EXPECT_EQ(text.size() - std::strlen("RedoList :\n"), text.find("RedoList :\n"));
}

} // namespace
