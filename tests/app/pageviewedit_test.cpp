// The page view's editing commands in the program's main window, run by
// name as the menus send them, and the status line they keep up to date.
#include <gtest/gtest.h>

#include "app/colordef.h"
#include "app/gralinetext.h"
#include "app/grarect.h"
#include "app/pageview.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/classfactory.h"
#include "si/rtclass.h"
#include "si/texttag.h"
#include "tests/app/pageshelltest.h"
#include "tests/support/debugcapture.h"

#include <string>
#include <vector>

namespace {

// One PostScript point in millimetres: how close the interpreter measures
// a box.
const double kPoint = 25.4 / 72.0;

class PageViewEditTest : public PageShellTest {
protected:
    // The command as a menu entry sends it.
    bool Run(const char* command)
    {
        return ZuObjectRef(view)->Action(ZuAtomRef(command), ZuObjectRef(), 0);
    }
    std::string Field(int i) const
    {
        const ZuTextTagRef tag = Main()->RetInfoTag(i);
        return tag.IsValid() && tag->RetText().IsValid() ? tag->RetText()->AccessLatin() : "?";
    }
    CTreeNodeRef Text(const char* text)
    {
        CGraLineTextRef t = Make<CGraLineTextRef>();
        t->SetText(ZuStringRef(text));
        return Attach(t);
    }
    static CGraObjectRef Object(const CTreeNodeRef& n) { return CGraObjectRef(n->RetObject()); }
    static DRect Box(const CTreeNodeRef& n) { return Object(n)->GetBoundingBox(); }
    static std::string TextOf(const CTreeNodeRef& n)
    {
        const ZuStringRef& t = CGraLineTextRef(n->RetObject())->RetText();
        return t.IsValid() ? t->AccessLatin() : "";
    }
    void SelectAll(const std::vector<CTreeNodeRef>& nodes)
    {
        sel->EndSelection();
        for (const CTreeNodeRef& n : nodes)
            sel->AddToSelection(n);
    }
    // A line of text taken into its own editing, characters from..to
    // selected.
    CTreeNodeRef EditedText(const char* text, int from, int to)
    {
        CTreeNodeRef n = Text(text);
        CGraLineTextRef(n->RetObject())->SetSelection(from, to);
        sel->SelectForOwnEditing(n);
        return n;
    }
    std::string ClipboardText() const
    {
        const ZuStringRef t = app->RetClipboardText();
        return t.IsValid() ? t->AccessLatin() : "(none)";
    }
};

} // namespace

TEST_F(PageViewEditTest, TheCommandsAnswerByTheNamesTheMenusSend)
{
    const char* names[] = {"EndSelected",
                           "DeleteSelected",
                           "DuplicateSelected",
                           "SelectSendToFront",
                           "SelectSendToBack",
                           "SelectMoveToFront",
                           "SelectMoveToBack",
                           "SelectMirrorX",
                           "SelectMirrorY",
                           "SelectRotate90",
                           "SelectRotate180",
                           "SelectRotate270",
                           "SelectGroup",
                           "SelectUngroup",
                           "GroupGoIn",
                           "GroupGoOut",
                           "About"};
    // With nothing selected every operation refuses, and the command still
    // answers true; the clipboard commands answer that they did nothing
    // (sent by name, a command is always taken).
    for (const char* name : names)
        EXPECT_TRUE(Run(name)) << name;
    EXPECT_TRUE(view->EndSelected());
    EXPECT_TRUE(view->SelectGroup());
    EXPECT_FALSE(view->ClipboardCut());
    EXPECT_FALSE(view->ClipboardCopy());
    EXPECT_FALSE(view->ClipboardPaste());
    EXPECT_TRUE(Run("ClipboardPaste"));
    EXPECT_EQ(Layer()->CountChildren(), 0);
}

TEST_F(PageViewEditTest, TheSelectionFieldNamesPageLayerCountOrTheEditedText)
{
    // A second page of two layers, the second layer current.
    CTreeNodeRef root;
    view->RetDocument()->GetTree()->GetNode(root, -1, -1);
    CTreeNodeRef page = Make<CTreeNodeRef>();
    page->SetObject(Make<CGraObjectRef>());
    page->InsertLastChild(root);
    for (int i = 0; i < 2; ++i) {
        CTreeNodeRef layer = Make<CTreeNodeRef>();
        layer->SetObject(Make<CGraObjectRef>());
        layer->InsertLastChild(page);
    }
    view->RetView()->current_page = 1;
    view->RetView()->current_layer = 1;
    view->UpdateStatus();
    EXPECT_EQ(Field(1), "  Page 2, Calque B");
    EXPECT_EQ(Field(2), "");
    EXPECT_EQ(view->RetSelectionInfo()->AccessLatin(), std::string(""));

    CTreeNodeRef a = Rect(0, 0, 10, 10), b = Rect(20, 0, 30, 10);
    ASSERT_TRUE(Layer() == b->RetParent());
    SelectAll({a});
    view->UpdateStatus();
    EXPECT_EQ(Field(1), "  1 objet s\xE9lectionn\xE9");
    ZuStringRef description;
    ASSERT_TRUE(Object(a)->GetDebugText(description));
    EXPECT_EQ(Field(2), description->AccessLatin());
    EXPECT_EQ(view->RetSelectionInfo()->AccessLatin(), std::string("Rectangle"));

    SelectAll({a, b});
    view->UpdateStatus();
    EXPECT_EQ(Field(1), "  2 objets s\xE9lectionn\xE9s");
    EXPECT_EQ(Field(2), "");
    EXPECT_EQ(view->RetSelectionInfo()->AccessLatin(), std::string("2 objets s\xE9lectionn\xE9s"));

    // While a line of text is edited, whatever else is counted.
    EditedText("Bonjour", 0, 3);
    ASSERT_EQ(sel->GetSelectedCount(), 3);
    view->UpdateStatus();
    EXPECT_EQ(Field(1), "  1 objet \xE9"
                        "dit\xE9");

    // The commands that change something put the field right themselves.
    SelectAll({a, b});
    EXPECT_TRUE(Run("SelectGroup"));
    EXPECT_EQ(Field(1), "  1 objet s\xE9lectionn\xE9");
    EXPECT_TRUE(Run("EndSelected"));
    EXPECT_EQ(Field(1), "  Page 2, Calque B");
}

TEST_F(PageViewEditTest, CutWorksOnTheEditedCharactersOrOnTheSelectedObjects)
{
    CTreeNodeRef a = Rect(0, 0, 10, 10), b = Rect(20, 0, 30, 10);
    CTreeNodeRef t = EditedText("Bonjour", 0, 3);
    // Only the selected characters leave; the line stays selected and
    // edited.
    EXPECT_TRUE(view->ClipboardCut());
    EXPECT_EQ(TextOf(t), "jour");
    EXPECT_EQ(ClipboardText(), "Bon");
    EXPECT_TRUE(sel->IsEditingObject());
    EXPECT_EQ(sel->GetSelectedCount(), 1);
    EXPECT_EQ(Layer()->CountChildren(), 3);
    // Copy keeps the line; paste puts the clipboard back at the caret.
    CGraLineTextRef(t->RetObject())->SetSelection(0, 2);
    EXPECT_TRUE(view->ClipboardCopy());
    EXPECT_EQ(ClipboardText(), "jo");
    EXPECT_EQ(TextOf(t), "jour");
    CGraLineTextRef(t->RetObject())->SetSelection(0, 0);
    app->SetClipboardText(ZuStringRef("Bon"));
    EXPECT_TRUE(view->ClipboardPaste());
    EXPECT_EQ(TextOf(t), "Bonjour");
    // No text on the clipboard: nothing to paste.
    app->SetClipboardText(ZuStringRef());
    EXPECT_FALSE(view->ClipboardPaste());
    EXPECT_EQ(TextOf(t), "Bonjour");

    // Without text editing the selected objects leave as one step.
    SelectAll({a, b});
    EXPECT_TRUE(view->ClipboardCut());
    EXPECT_EQ(Layer()->CountChildren(), 1);
    EXPECT_EQ(Field(1), "  Page 1, Calque A");
    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(Layer()->CountChildren(), 3);
    // And come back from the clipboard, selected.
    sel->EndSelection();
    EXPECT_TRUE(view->ClipboardPaste());
    EXPECT_EQ(Layer()->CountChildren(), 5);
    EXPECT_EQ(Field(1), "  2 objets s\xE9lectionn\xE9s");
}

// A line of text edited in place after a save: the keys that change its
// characters mark the document, so that "Nouveau" or closing asks first;
// moving the caret, selecting and copying leave it unmarked.
TEST_F(PageViewEditTest, KeysThatChangeTheEditedCharactersMarkTheDocument)
{
    struct Case {
        const char* what;
        int from, to;           // the selected characters when the keys come
        std::vector<UINT> keys; // held down in order, then let go
        int character;          // what the last key types, or -1
        const char* text;
        bool marks;
    };
    const Case cases[] = {
        {"a letter typed", 2, 2, {'X'}, 'x', "Boxnjour", true},
        {"a letter typed over a selection", 0, 3, {'X'}, 'x', "xjour", true},
        {"Retour arri\xE8re", 2, 2, {VK_BACK}, -1, "Bnjour", true},
        {"Suppr", 2, 2, {VK_DELETE}, -1, "Bojour", true},
        {"control-X", 0, 3, {VK_CONTROL, 'X'}, -1, "jour", true},
        {"control-V", 2, 2, {VK_CONTROL, 'V'}, -1, "BoBonnjour", true},
        {"control-V over a selection", 1, 4, {VK_CONTROL, 'V'}, -1, "BBonour", true},
        {"left arrow", 2, 2, {VK_LEFT}, -1, "Bonjour", false},
        {"shift and right arrow", 2, 2, {VK_SHIFT, VK_RIGHT}, -1, "Bonjour", false},
        {"end", 2, 2, {VK_END}, -1, "Bonjour", false},
        {"control-C", 0, 3, {VK_CONTROL, 'C'}, -1, "Bonjour", false},
        {"control-X with nothing selected", 2, 2, {VK_CONTROL, 'X'}, -1, "Bonjour", false},
        {"Retour arri\xE8re at the start", 0, 0, {VK_BACK}, -1, "Bonjour", false},
        {"Suppr at the end", 7, 7, {VK_DELETE}, -1, "Bonjour", false},
        {"control-V over the same characters", 0, 3, {VK_CONTROL, 'V'}, -1, "Bonjour", false},
    };
    Main()->RetWindow()->SetMainResponder(ZuResponderRef(view), true);
    SetFocus(Hwnd(Main()->RetWindow()));
    const CDocumentRef doc = view->RetDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->SetClipboardText(ZuStringRef("Bon"));
        sel->EndSelection();
        const CTreeNodeRef t = EditedText("Bonjour", c.from, c.to);
        doc->SetModified(false);
        for (size_t k = 0; k < c.keys.size(); ++k)
            W32_HeadlessKey(c.keys[k], 0, false, true, k + 1 == c.keys.size() ? c.character : -1);
        for (auto k = c.keys.rbegin(); k != c.keys.rend(); ++k)
            W32_HeadlessKey(*k, 0, false, false);
        Pump();
        EXPECT_EQ(TextOf(t), c.text);
        EXPECT_EQ(doc->IsModified(), c.marks);
    }
}

TEST_F(PageViewEditTest, ClipboardTextOfAnyLengthNeverOverrunsTheLine)
{
    CTreeNodeRef t = EditedText("abc", 1, 2);
    const std::string huge(70000, 'x');
    app->SetClipboardText(ZuStringRef(huge.c_str()));
    const bool pasted = view->ClipboardPaste();
    // Either the whole text went in, or nothing changed.
    EXPECT_EQ(TextOf(t), pasted ? "a" + huge + "c" : "abc");
    // Bytes of every value: a line holds no break, the tab and the breaks
    // are spaces there.
    std::string bytes, held;
    for (int c = 1; c < 256; ++c) {
        bytes += char(c);
        held += c == '\t' || c == '\n' || c == '\r' ? ' ' : char(c);
    }
    CGraLineTextRef(t->RetObject())->SetText(ZuStringRef("abc"));
    CGraLineTextRef(t->RetObject())->SetSelection(1, 2);
    app->SetClipboardText(ZuStringRef(bytes.c_str()));
    const bool pastedBytes = view->ClipboardPaste();
    EXPECT_EQ(TextOf(t), pastedBytes ? "a" + held + "c" : "abc");
}

TEST_F(PageViewEditTest, DuplicateMovesTheCopiesByTheDocumentsOffset)
{
    CTreeNodeRef a = Rect(0, 0, 10, 10);
    SelectAll({a});
    EXPECT_TRUE(Run("DuplicateSelected"));
    ASSERT_EQ(Layer()->CountChildren(), 2);
    CTreeNodeRef copy = Layer()->RetLastChild();
    // The boxes are measured by the interpreter, to a point (0.35 mm).
    const DRect from = Box(a), to = Box(copy);
    EXPECT_NEAR(to.x1 - from.x1, 10.0, kPoint);
    EXPECT_NEAR(to.y1 - from.y1, 10.0, kPoint);
    // An offset set in the settings.
    view->RetDocument()->SetDuplicationOffset(-3.0, 4.5);
    EXPECT_TRUE(Run("DuplicateSelected"));
    ASSERT_EQ(Layer()->CountChildren(), 3);
    const DRect again = Box(Layer()->RetLastChild());
    EXPECT_NEAR(again.x1 - to.x1, -3.0, kPoint);
    EXPECT_NEAR(again.y1 - to.y1, 4.5, kPoint);
}

TEST_F(PageViewEditTest, EndSelectedWithNothingSelectedStillClearsTheOverlayAndRedraws)
{
    Pump();
    GSContextRef overlay = view->RetInteractionContext();
    ASSERT_TRUE(overlay.IsValid());
    CGraPortRef port = view->RetOverlayPort();
    view->ClearOverlay();
    port->Flush();
    overlay->ReadBack();
    const std::vector<unsigned char> clear(overlay->RetBuffer(),
                                           overlay->RetBuffer() + overlay->RetBufferSize());
    // A mark left on the overlay by a gesture.
    port->DrawRect(DPoint{-50, -50}, DPoint{50, 50}, 0.0, true, false);
    port->Flush();
    overlay->ReadBack();
    ASSERT_NE(std::vector<unsigned char>(overlay->RetBuffer(),
                                         overlay->RetBuffer() + overlay->RetBufferSize()),
              clear);

    view->SetRenderNeeded(false);
    ASSERT_EQ(sel->GetSelectedCount(), 0);
    EXPECT_TRUE(Run("EndSelected"));
    EXPECT_TRUE(view->IsRenderNeeded());
    port->Flush();
    overlay->ReadBack();
    EXPECT_EQ(std::vector<unsigned char>(overlay->RetBuffer(),
                                         overlay->RetBuffer() + overlay->RetBufferSize()),
              clear);
    Pump();
    EXPECT_FALSE(view->IsRenderNeeded());
}

TEST_F(PageViewEditTest, DefinitionChangesAreTracedAndApplied)
{
    DebugCapture capture;
    const int kinds[] = {10, 11};
    EXPECT_TRUE(view->DefModify(kinds, 2));
    EXPECT_EQ(capture.DebugText(), "CPageView::DefModify nb=2 attributs=10 11 \n");
    // A list longer than one trace line holds.
    capture.Clear();
    std::vector<int> many(400, 15);
    EXPECT_TRUE(view->DefModify(many.data(), int(many.size())));
    EXPECT_EQ(capture.DebugText().size(),
              std::string("CPageView::DefModify nb=400 attributs=\n").size() + 400 * 3);
}

// A definition reported again (a palette's release reports what it
// shows) changes nothing the user sees: the objects are not copied, no
// step is recorded and no render of the page is queued.
TEST_F(PageViewEditTest, ADefinitionReportedAgainQueuesNoRender)
{
    CTreeNodeRef a = Rect(0, 0, 5, 5), b = Rect(10, 20, 15, 25);
    SelectAll({a, b});
    CColorDefRef colour = Make<CColorDefRef>();
    colour->SetRGB(0.2, 0.4, 0.8);
    ASSERT_TRUE(app->SetCurrentDefinition(25, CDefRef(ZuObjectRef(colour))));
    const int kinds[1] = {25};
    for (const bool again : {false, true}) {
        view->SetRenderNeeded(false);
        const CTreeNodeRef first = Layer()->RetFirstChild();
        EXPECT_TRUE(view->DefModify(kinds, 1));
        EXPECT_EQ(view->IsRenderNeeded(), !again) << again;
        EXPECT_EQ(Layer()->RetFirstChild() == first, again) << again;
    }
    ASSERT_TRUE(sel->CanUndo());
    ASSERT_TRUE(view->Undo());
    EXPECT_EQ(Layer()->RetFirstChild(), a);
    EXPECT_FALSE(sel->CanUndo());
}

TEST_F(PageViewEditTest, AlignmentRequestsGoToAlignDistributeOrSnap)
{
    CTreeNodeRef a = Rect(0, 0, 5, 5), b = Rect(10, 20, 15, 25), c = Rect(50, 40, 55, 45);
    SelectAll({a, b, c});
    // Left edges to the leftmost, y kept.
    EXPECT_TRUE(view->ModifySelection(0x04));
    std::vector<CTreeNodeRef> now;
    for (CTreeNodeRef n = Layer()->RetFirstChild(); n.IsValid(); n = n->RetNext())
        now.push_back(n);
    ASSERT_EQ(now.size(), 3u);
    for (const CTreeNodeRef& n : now)
        EXPECT_NEAR(Box(n).x1, Box(now[0]).x1, kPoint);
    EXPECT_NEAR(Box(now[2]).y1 - Box(now[0]).y1, 40.0, kPoint);
    // Snapping one object refuses; the request still answers true.
    SelectAll({now[0]});
    EXPECT_TRUE(view->ModifySelection(0x200));
}

TEST_F(PageViewEditTest, CoordinatesShowInTheMainUnitFromTheRulersOrigin)
{
    // The rulers count from the page's lower-left corner (A4: 105 mm left
    // of and 148.5 mm below its centre), in millimetres with two decimals.
    view->ShowCoordinates(DPoint{12.25, -3.5}, true);
    EXPECT_EQ(Field(0), "  X=117.25 Y=145.00");
    view->ShowCoordinates(DPoint{12.25, -3.5}, false);
    EXPECT_EQ(Field(0), "");
}

TEST_F(PageViewEditTest, AboutShowsTheSplashAgain)
{
    const CSplashWindowRef splash = app->RetSplashWindow();
    ASSERT_TRUE(splash.IsValid());
    splash->Hide(true);
    Pump();
    ASSERT_FALSE(splash->RetWindow()->IsVisible());
    EXPECT_TRUE(Run("About"));
    Pump();
    EXPECT_TRUE(splash->RetWindow()->IsVisible());
}
