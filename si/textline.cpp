/*
 * Edits one line of text with keys, pointer and drops, and scrolls it sideways to keep the caret
 * in view. The text, the caret index and the two selection indices are the real state;
 * UpdateCursorGeometry turns them into offsets from the text's start, scroll_offset shifts the
 * text, and DrawFront paints from these stored offsets. Code that changes an index or the text
 * must therefore measure again before the redraw. One tick drives the caret's blinking while the
 * line has the focus, another starts the delayed drag of a selection.
 */
#include "si/textline.h"

#include <algorithm>
#include <cmath>

#include "si/adorner.h"
#include "si/app.h"
#include "si/checker.h"
#include "si/classfactory.h"
#include "si/dragview.h"
#include "si/event.h"
#include "si/flagscope.h"
#include "si/grail.h"
#include "si/lookman.h"
#include "si/memzone.h"
#include "si/pubdata.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"
#include "si/textcaption.h"
#include "si/textstyle.h"
#include "si/types.h"
#include "si/values.h"
#include "si/window.h"

ZU_IMPLEMENT_CLASS(ZuTextLine, "si/textline", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(ZuTextLine, ZuiValue)
ZU_IMPLEMENT_INTERFACE(ZuTextLine, ZuiTitleWidget)

Zuvi_TextDragCalls ZuTextLine::drag_calls;
ZuAtomRef ZuTextLine::notify_user_text_changed;
ZuAtomRef ZuTextLine::notify_auto_text_changed;
ZuAtomRef ZuTextLine::notify_pressed_elsewhere;
ZuAtomRef ZuTextLine::notify_end_key;

ZU_EXPORT_NOTIFY(ZuTextLine, user_text_changed, "notify_user_text_changed",
                 &ZuTextLine::notify_user_text_changed)
ZU_EXPORT_NOTIFY(ZuTextLine, auto_text_changed, "notify_auto_text_changed",
                 &ZuTextLine::notify_auto_text_changed)
static Zuvi_NotifyExport zuvi_notify_ZuTextLine_user_text(&ZuTextLineRef::RetRuntime(),
                                                          "notify_user_text_changed", "text",
                                                          nullptr);
static Zuvi_NotifyExport zuvi_notify_ZuTextLine_auto_text(&ZuTextLineRef::RetRuntime(),
                                                          "notify_auto_text_changed", "text",
                                                          nullptr);
static Zuvi_NotifyExport zuvi_notify_ZuTextLine_clicked(&ZuTextLineRef::RetRuntime(),
                                                        "notify_clicked", "text", nullptr);
ZU_EXPORT_ACTOR(ZuTextLine, Clear)
ZU_EXPORT_ACTOR(ZuTextLine, SetFullHilite)
ZU_EXPORT_ACTOR(ZuTextLine, SetEmptyHilite)
ZU_EXPORT_NOTIFY(ZuTextLine, pressed_elsewhere, "notify_pressed_elsewhere",
                 &ZuTextLine::notify_pressed_elsewhere)
ZU_EXPORT_NOTIFY(ZuTextLine, end_key, "notify_end_key", &ZuTextLine::notify_end_key)
ZU_EXPORT_ACTOR(ZuTextLine, NotifyDragEnd)
ZU_EXPORT_ACTOR(ZuTextLine, PressedElsewhere)

namespace {

// Tick ids of the line: the delayed drag and the cursor's blinking.
const unsigned kTickDrag = 2;
const unsigned kTickBlink = 4;
// The cursor keeps this far from both edges of the text area; the text's
// end never goes further left than kEndGap short of the right edge.
const double kCursorMargin = 16;
const double kEndGap = 4;
// Characters of a dragged selection shown by its caption.
const unsigned kCaptionChars = 10;

// The drag out of a line: a drag view carries the caption and the string,
// and tells the line when it is over. It takes the pointer only while a
// button holds it; without one there is nothing to drag.
bool BeginTextDrag(const ZuTextLineRef& line, const ZuTextCaptionRef& caption,
                   const ZuStringRef& dragged)
{
    const ZuEventRef& event = ZuEvent::Current();
    if (event.IsInvalid() || event->RetButtons().TestNone(ZU_EV_BUTTON_NONE))
        return false;
    ZuDragViewRef drag(ZuNew<ZuDragView>(Zuvi_app_zone));
    drag->SetAutoStop(true);
    drag->SetAutoOops(false);
    drag->SetDragView(caption);
    drag->SetDragObject(dragged);
    drag->SetHotSpot(-10, -20);
    drag->SetDetectSpot(0, 0);
    drag->DragBegin();
    // Leads to NotifyDragEnd, which clears dragging_own_text. Left set, the flag would make a
    // later drop over the selection look like the line's own text.
    drag->AttachObserver(line, ZuDragView::notify_drag_ended, ZuAtomRef("NotifyDragEnd"), 0);
    ZuEvent::HandOverToWindow(drag);
    // The event at hand serves as the drag's first motion.
    drag->DragNotify(event);
    return true;
}

// The constructor of this static object sets the hook at program start. StartDelayedDrag still
// copes with a null hook.
struct TextDragCalls {
    TextDragCalls() { ZuTextLine::drag_calls.begin = &BeginTextDrag; }
} text_drag_calls;

// Class-wide values of the look, read at construction and on a look change.
double frame_size = 0;
unsigned cursor_on_time = 0;
unsigned cursor_off_time = 0;

ZuStorageSync& TextLineRecord()
{
    static ZuStorageSync record(
        "<ZuTextLine cursor_pos hilite_pos_1 hilite_pos_2 is_edit_ok is_secret_text>");
    return record;
}

// The cast is unchecked: the caller must know that the object is a text line. The published data
// below are registered for that class, and HiliteCheckedLine tests the class first.
ZuTextLine* AsLine(ZuObject* o)
{
    return static_cast<ZuTextLine*>(o);
}

void GetCursorDatum(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsLine(o)->RetCursorPos());
}
// An empty value is refused before it is converted. An index past the text's end is cut to the end
// by SetCursorPos.
bool SetCursorDatum(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsLine(o)->SetCursorPos(Zuvi_ValueToCard32(value));
}
void GetHilitedDatum(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsLine(o)->IsHilited());
}
void GetFramelessDatum(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsLine(o)->RetFramelessMode());
}
bool SetFramelessDatum(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsLine(o)->SetFramelessMode(Zuvi_ValueToBool(value));
}
void GetTransparentDatum(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsLine(o)->RetTransparentMode());
}
bool SetTransparentDatum(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsLine(o)->SetTransparentMode(Zuvi_ValueToBool(value));
}

void DeclareTextLineData(ZuRuntime* runtime)
{
    // is_hilited is the one item that can only be read: it has no setter, because a selection
    // needs two indices and not a yes or no.
    static Zuvi_PubDataDef items[] = {
        {&ZuTextLineRef::RetRuntime(), "cursor_pos", "Cursor position", &Card32_type, true, true,
         &GetCursorDatum, &SetCursorDatum},
        {&ZuTextLineRef::RetRuntime(), "is_hilited", "Text is hilited", &Bool_type, true, false,
         &GetHilitedDatum, nullptr},
        {&ZuTextLineRef::RetRuntime(), "is_frameless", "Text is frameless", &Bool_type, true, true,
         &GetFramelessDatum, &SetFramelessDatum},
        {&ZuTextLineRef::RetRuntime(), "is_transparent", "Text is transparent", &Bool_type, true,
         true, &GetTransparentDatum, &SetTransparentDatum},
    };
    for (Zuvi_PubDataDef& item : items)
        runtime->PublishData(item);
}
Zuvi_PubDataExport text_line_data(&DeclareTextLineData, ZuTextLineRef::RetRuntime());

// The checker shows a verdict on a text line it watches: a false verdict
// selects the offending characters, any other clears the selection.
bool HiliteCheckedLine(const ZuObjectRef& source, const ZuValidityRecord& record)
{
    if (source.IsInvalid() || !source->IsKindOf(ZuTextLineRef::RetRuntime()))
        return false;
    ZuTextLine* line = AsLine(source.Resolve());
    if (record.validity == ZU_VALIDITY_FALSE) {
        // The end index is exclusive: first 3 and count 2 select from 3 to 5, which is characters
        // 3 and 4. A false verdict that names no characters leaves the selection as it is.
        if (record.count != 0)
            line->SetHiliteRange(record.first, record.first + record.count, true);
    } else {
        line->SetEmptyHilite();
    }
    return true;
}
struct InstallCheckerHilite {
    InstallCheckerHilite() { ZuChecker::hilite_source = &HiliteCheckedLine; }
} install_checker_hilite;

// No button held comes in two forms, an empty set and a set with just the bit for none, and both
// must count.
bool NoButtonHeld(const ZuEventButtons& held)
{
    ZuEventButtons none;
    if (held == none)
        return true;
    none.SetBit(ZU_EV_BUTTON_NONE);
    return held == none;
}

} // namespace

ZuTextLine::ZuTextLine()
{
    state.SetBit(ZU_VIEW_IS_ENABLED);
    cursor = ZuAtomRef("Zuvi_CursorIBeam");
    ReadLookValues();
    text = ZuStringRef("");
}

// These values are shared by all lines, so one line that reads a new look changes the frame size
// for the others too. Without a look the old values stay, 0 at the start.
void ZuTextLine::ReadLookValues()
{
    const ZuLookManRef& look = ZuLookMan::Current();
    if (look.IsInvalid())
        return;
    frame_size = look->RetWidgetFrameSize();
    cursor_on_time = look->RetCursorOnTime();
    cursor_off_time = look->RetCursorOffTime();
}

void ZuTextLine::Delete()
{
    // The application and the event spies were given this line, so the drag tick, the press spy
    // and the blink tick are taken back before the base deletes it.
    StopDelayedDrag();
    WatchPresses(false);
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsValid())
        app->RemoveTickResponder(ZuObjectRef(this), kTickBlink, false);
    ZuTextTagBase::Delete();
}

// ---- Small helpers ----

unsigned ZuTextLine::Length() const
{
    return text.IsValid() ? text->CharacterCount() : 0;
}

// The stored indices may lie past the end of the text, because SetHiliteRange and RestoreInstance
// do not limit them. Code that touches characters goes through Lo and Hi: a range of 2 to 9 on
// five characters becomes 2 to 5.
unsigned ZuTextLine::Lo() const
{
    return std::min(hilite_pos_1, Length());
}

// The result is at least Lo, so the unsigned difference of Hi and Lo cannot wrap round. A stored
// range of 4 to 1 gives 4 and 4, an empty selection.
unsigned ZuTextLine::Hi() const
{
    return std::max(Lo(), std::min(hilite_pos_2, Length()));
}

// The width left for text after the frame and a gap of 2 on both sides: an inner box of 100 with a
// frame of 2 leaves 100 - 2 * 4 = 92.
double ZuTextLine::Available() const
{
    return inbox.DX() - 2 * (RetFrameSize() + 2);
}

// Where the first character starts. The scrolling code keeps scroll_offset at zero or less, so a
// scrolled text starts left of the visible area.
double ZuTextLine::TextOriginX() const
{
    return inbox.X1() + RetFrameSize() + 2 + scroll_offset;
}

double ZuTextLine::BaselineY() const
{
    return inbox.Y1() + RetFrameSize() + 1 + ascender;
}

// ---- Text and notifications ----

bool ZuTextLine::SetText(const ZuTextRef& t)
{
    ZuTextTagBase::SetText(t);
    // A selection of the text before means nothing in the new one: kept, it
    // would show over characters nobody chose (dimmed, in a line that has
    // not the keys). An owner that wants the new text selected says so.
    hilite_pos_1 = 0;
    hilite_pos_2 = 0;
    // The caret is measured on the new text: at an index that stays the
    // same (a text as long as the one it replaces) it stands elsewhere.
    UpdateCursorGeometry();
    // SetCursorPos below returns at once when the caret already has the index, so the scrolling is
    // done here first. Replacing "abc" with "xyz" while the caret is at 3 is such a case.
    ScrollToCursor();
    SetCursorPos(Length());
    NotifyTextChange(false);
    Display(true);
    return true;
}

// Two reports go out: the named one, with 1 for a change by the user and 0 for one by program, and
// then the general change report.
void ZuTextLine::NotifyTextChange(bool user)
{
    QuickReport(user ? notify_user_text_changed : notify_auto_text_changed, user ? 1 : 0);
    QuickReportChange(0);
}

void ZuTextLine::Awake()
{
    ZuTextTagBase::Awake();
    // RestoreInstance reads indices only; the offsets that belong to them are measured here.
    UpdateCursorGeometry();
}

void ZuTextLine::AwakeFromApp(const ZuAppRef& app)
{
    ZuTextTagBase::AwakeFromApp(app);
    UpdateCursorGeometry();
}

void ZuTextLine::AwakeFromObject(const ZuObjectRef& obj)
{
    ZuTextTagBase::AwakeFromObject(obj);
    UpdateCursorGeometry();
}

void ZuTextLine::Broadcast(const ZuAtomRef& name, const ZuObjectRef& argument)
{
    ZuControl::Broadcast(name, argument);
    // A new look can bring another frame size and other blink times. They are read before the
    // offsets are measured again.
    if (name == "LookManChanged") {
        ReadLookValues();
        UpdateCursorGeometry();
    }
}

// ---- Geometry ----

double ZuTextLine::RetFrameSize() const
{
    return is_frameless ? 0 : frame_size;
}

// Covers the characters from begin up to but not including end. An end past the text is cut back,
// and an empty or reversed range has width 0.
double ZuTextLine::RetTextIntervalWidth(unsigned begin, unsigned end) const
{
    const unsigned length = Length();
    end = std::min(end, length);
    if (length == 0 || begin >= end)
        return 0;
    const ZuGrailFontRef& f = RetFont();
    if (f.IsInvalid())
        return 0;
    // Measured as the stars that ShowText draws, so that the caret and ComputePos agree with what
    // is seen. Three characters with a star 6 wide give 18, whatever the characters are.
    if (is_secret_text)
        return (end - begin) * f->ComputeTextWidth("*");
    return f->ComputeTextWidth(text, begin, end - begin);
}

double ZuTextLine::RetTextAscender() const
{
    const ZuGrailFontRef& f = RetFont();
    return f.IsValid() ? f->RetAscent() : 0;
}

double ZuTextLine::RetTextDescender() const
{
    const ZuGrailFontRef& f = RetFont();
    return f.IsValid() ? f->RetDescent() : 0;
}

// The offsets are stored, not worked out on demand: after a change of text, font or index they are
// stale until this runs.
void ZuTextLine::UpdateCursorGeometry()
{
    text_width = RetTextIntervalWidth(0, Length());
    cursor_x = RetTextIntervalWidth(0, cursor_pos);
    hilite_x1 = RetTextIntervalWidth(0, Lo());
    // Built on hilite_x1 so that the selected part starts and ends where the parts drawn beside it
    // meet it.
    hilite_x2 = hilite_x1 + RetTextIntervalWidth(Lo(), Hi());
    ascender = RetTextAscender();
    descender = RetTextDescender();
}

// Only a strip one unit wide at the caret is redrawn, not the whole line, since this happens at
// each blink.
void ZuTextLine::RedrawCursor()
{
    const double x = TextOriginX() + cursor_x;
    const double f = RetFrameSize();
    ZuRect r(x, inbox.Y1() + f + 1, x + 1, inbox.Y2() - f - 1);
    if (!r.IsEmpty())
        Display(r, true, false);
}

// Gives the index between characters that lies nearest to x. Left of the text it is 0, right of it
// the length.
unsigned ZuTextLine::ComputePos(double x, double) const
{
    double r = x - inbox.X1() - RetFrameSize() - 2 - scroll_offset;
    if (r <= 0)
        return 0;
    const unsigned length = Length();
    for (unsigned i = 0; i < length; ++i) {
        const double w = RetTextIntervalWidth(i, i + 1);
        // The middle of a character decides. With characters 10 wide, a distance of 14 leaves 4
        // after the first, less than 5, and gives index 1; a distance of 16 leaves 6, goes past
        // the second and gives 2.
        if (r < w / 2)
            return i;
        r -= w;
    }
    return length;
}

// Only a space parts words. An index at or past the end is no break, and that test also keeps an
// empty text handle from being used.
bool ZuTextLine::IsBreak(unsigned pos) const
{
    return pos < Length() && text->RetCharacter(pos) == 32;
}

// Forward gives the index of the next space, which is the end of the word; backward gives the
// index just after the space before, which is the word's start. In "ab cd", forward from 0 gives 2
// and backward from 4 gives 3.
unsigned ZuTextLine::FindBreak(unsigned pos, bool forward) const
{
    const unsigned length = Length();
    if (forward) {
        for (unsigned p = pos; p < length; ++p)
            if (IsBreak(p))
                return p;
        return length;
    }
    for (unsigned p = std::min(pos, length); p > 0; --p)
        if (IsBreak(p - 1))
            return p;
    return 0;
}

// Moves over spaces to the nearest character that is none. Going forward with none left, the
// answer is the length.
unsigned ZuTextLine::SkipBreak(unsigned pos, bool forward) const
{
    const unsigned length = Length();
    if (forward) {
        for (unsigned p = pos; p < length; ++p)
            if (!IsBreak(p))
                return p;
        return length;
    }
    // The index equal to the length has no character and is passed over. Index 0 needs no test, as
    // the answer after the loop is 0 anyway.
    for (unsigned p = std::min(pos, length); p >= 1; --p)
        if (p < length && !IsBreak(p))
            return p;
    return 0;
}

// Shifts the text just far enough to bring the caret inside the margins, and answers whether it
// moved, so that the caller knows the whole line must be redrawn.
bool ZuTextLine::ScrollToCursor()
{
    const double before = scroll_offset;
    const double a = Available();
    // The caret's place within the text area. With an area of 100 and the caret at 150 in an
    // unscrolled text, the second test below gives 0 - 50 - 16 = -66, which puts the caret at 84.
    const double p = cursor_x + scroll_offset;
    if (p < kCursorMargin)
        scroll_offset = scroll_offset - p + kCursorMargin;
    if (p > a - kCursorMargin)
        scroll_offset = scroll_offset - (p - a) - kCursorMargin;
    // Keeps the text from leaving a wide gap at its right. A text of 200 in an area of 100 with
    // the caret at its end would get -116; it is raised to 100 - 200 - 4 = -104.
    if (scroll_offset < a - text_width - kEndGap)
        scroll_offset = a - text_width - kEndGap;
    // Must come last: for a text shorter than the area the limit above is positive, 56 for a text
    // of 40 in an area of 100, and would push the text away from the left edge.
    if (scroll_offset > 0)
        scroll_offset = 0;
    return scroll_offset != before;
}

void ZuTextLine::GetMinSize(double& dx, double& dy) const
{
    // Room for one "O" with a border on both sides: an "O" of 10 and a frame of 2 give 10 + 2 * 20
    // = 50.
    const double f = RetFrameSize();
    const ZuGrailFontRef& font_ref = RetFont();
    const double o = font_ref.IsValid() ? font_ref->ComputeTextWidth("O") : 0;
    dx = o + 2 * (f + 18);
    dy = RetTextAscender() - RetTextDescender() + 2 * (f + 1);
}

// ---- Cursor and selection ----

bool ZuTextLine::SetCursorPos(unsigned pos)
{
    // An unchanged index returns before anything is measured or redrawn. Code that has changed the
    // text under the caret first sets cursor_pos to some other index to get past this test.
    if (pos == cursor_pos)
        return true;
    pos = std::min(pos, Length());
    // Taken before the offsets change, because the strip to redraw below reaches from the old
    // caret to the new one.
    const double old_x = TextOriginX() + cursor_x;
    // A moved caret shows at once, whatever the phase of its blinking.
    cursor_visible = true;
    cursor_pos = pos;
    UpdateCursorGeometry();
    // A scroll moves all characters, so the whole line is redrawn; otherwise the strip between
    // both caret places is enough.
    if (ScrollToCursor()) {
        Display(true);
    } else {
        const double new_x = TextOriginX() + cursor_x;
        ZuRect r(std::min(old_x, new_x), inbox.Y1(), std::max(old_x, new_x) + 1, inbox.Y2());
        if (!r.IsEmpty())
            Display(r, true, false);
    }
    return true;
}

bool ZuTextLine::SetHiliteRange(unsigned begin, unsigned end, bool scroll)
{
    if (begin == hilite_pos_1 && end == hilite_pos_2)
        return true;
    // The indices are stored as given, and Lo and Hi limit them to the text where they are used.
    hilite_pos_1 = begin;
    hilite_pos_2 = end;
    UpdateCursorGeometry();
    // Scrolling follows the caret, not the selection, so cursor_pos must be right before the call.
    // Selecting with the pointer passes false, so the text does not jump under it.
    if (scroll)
        ScrollToCursor();
    Display(true);
    return true;
}

bool ZuTextLine::Clear()
{
    return SetText(ZuStringRef(""));
}

bool ZuTextLine::SetFullHilite()
{
    return SetHiliteRange(0, Length(), true);
}

bool ZuTextLine::SetEmptyHilite()
{
    return SetHiliteRange(0, 0, true);
}

void ZuTextLine::ReplaceSelection(const ZuStringRef& string, bool user)
{
    // The base keeps its own string: edit a copy so that a string handed
    // to SetText by a caller is never changed behind its back.
    ZuStringRef edited(text.IsValid() ? ZuStringRef(text->Clone()) : ZuStringRef(""));
    text = edited;
    // The selection goes first and leaves the caret at its start. With "bc" selected in "abcdef",
    // inserting "XY" makes "adef" with the caret at 1, then "aXYdef" with the caret at 3.
    if (Lo() != Hi()) {
        text->DeleteString(Lo(), Hi() - Lo());
        cursor_pos = Lo();
        hilite_pos_1 = 0;
        hilite_pos_2 = 0;
        UpdateCursorGeometry();
    }
    // The caret index is limited to the text before it is used as the place to insert.
    const unsigned at = std::min(cursor_pos, Length());
    const unsigned added = string.IsValid() ? string->CharacterCount() : 0;
    if (added != 0)
        text->InsertString(at, string);
    SetCursorPos(at + added);
    NotifyTextChange(user);
}

bool ZuTextLine::IsHilited() const
{
    return hilite_pos_1 != hilite_pos_2;
}

// Only stores the flag, as the next three setters do. None of them measures the text again or asks
// for a redraw, so a caller that changes a line on show has to see to that.
bool ZuTextLine::SetFramelessMode(bool on)
{
    is_frameless = on;
    return true;
}
bool ZuTextLine::SetTransparentMode(bool on)
{
    is_transparent = on;
    return true;
}
bool ZuTextLine::SetEditMode(bool on)
{
    is_edit_ok = on;
    return true;
}
bool ZuTextLine::SetSecretMode(bool on)
{
    is_secret_text = on;
    return true;
}
unsigned ZuTextLine::RetCursorPos() const
{
    return cursor_pos;
}
unsigned ZuTextLine::RetHiliteBegin() const
{
    return hilite_pos_1;
}
unsigned ZuTextLine::RetHiliteEnd() const
{
    return hilite_pos_2;
}
bool ZuTextLine::RetFramelessMode() const
{
    return is_frameless;
}
bool ZuTextLine::RetTransparentMode() const
{
    return is_transparent;
}
bool ZuTextLine::RetEditMode() const
{
    return is_edit_ok;
}
bool ZuTextLine::RetSecretMode() const
{
    return is_secret_text;
}

// ---- Drawing ----

void ZuTextLine::ShowText(const ZuGrailPortRef& port, double x, double y, unsigned first,
                          unsigned count) const
{
    if (port.IsInvalid() || count == 0)
        return;
    const ZuTextStyle style(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BASE);
    if (is_secret_text) {
        // The stars stand in a string of their own with just count characters, so it is drawn from
        // index 0 and not from first. The real text is not handed to the port.
        ZuStringRef stars("");
        for (unsigned i = 0; i < count; ++i)
            stars->AppendString("*");
        port->ShowText(x, y, stars, 0, count, style, 0);
        return;
    }
    port->ShowText(x, y, text, first, count, style, 0);
}

void ZuTextLine::DrawBack(const ZuGrailPortRef& port, const ZuRect& rect)
{
    ZuControl::DrawBack(port, rect);
    if (port.IsInvalid())
        return;
    ZuAdornerRef adorner = port->RetAdorner();
    if (adorner.IsInvalid())
        return;
    const double f = RetFrameSize();
    if (!is_transparent) {
        ZuLookColor back = ZU_COLOR_TEXTLINE_BACK;
        // A line that cannot be edited is marked as a whole while it is active. An editable one
        // takes the color of its state, and the rest keep the plain background.
        if (!is_edit_ok && state.TestBit(ZU_VIEW_IS_ACTIVE))
            back = ZU_COLOR_HILITE_SELECT;
        else if (is_edit_ok)
            MapStateToBackColor(back);
        adorner->FillRect(box, back, f);
    }
    // Also painted for a transparent line, so that a drop target can be told from the others.
    if (state.TestBit(ZU_VIEW_IS_DROP_DST))
        adorner->FillRect(box, ZU_COLOR_VIEW_DROPPING, f);
}

void ZuTextLine::DrawFront(const ZuGrailPortRef& port, const ZuRect& rect)
{
    ZuControl::DrawFront(port, rect);
    // Shown again with the focus: the cursor blinks again.
    if (has_focus && !blinking && !OffScreen())
        EnableTick();
    if (port.IsInvalid())
        return;
    ZuAdornerRef adorner = port->RetAdorner();
    if (adorner.IsInvalid())
        return;
    const double f = RetFrameSize();
    const bool active = state.TestBit(ZU_VIEW_IS_ACTIVE);
    ZuLookColor back = ZU_COLOR_TEXTLINE_BACK;
    ZuLookColor fore = ZU_COLOR_TEXTLINE_TEXT;
    // The same cases as in DrawBack, so that the text color fits the background painted there.
    if (!is_edit_ok && active) {
        back = ZU_COLOR_HILITE_SELECT;
        fore = ZU_COLOR_VIEW_HILITE;
    } else if (is_edit_ok) {
        // Called for its answer only, in a copy: the background itself was filled by DrawBack, and
        // here only the text color depends on it.
        ZuLookColor mapped = back;
        if (MapStateToBackColor(mapped))
            fore = ZU_COLOR_VIEW_HILITE;
    }
    const bool use_adorner = style.TestBit(ZU_CTRL_DRAW_ADORNER);
    if (use_adorner)
        adorner->DrawFrame(ZuAtomRef("Zuvi_TextLineFrame"), box, i_state, 0);
    else if (!is_frameless)
        adorner->DrawLineFrame(box, 0);

    port->SetFont(RetFont());
    // The port's clip is narrowed to the text area below and must be put back on each way out, the
    // early return included.
    ZuRect saved;
    port->GetClipRect(saved);
    const double ax = inbox.X1() + f + 2;
    const double ay = inbox.Y1() + f + 1;
    ZuRect area(ax, ay, ax + Available() - 1, ay + inbox.DY() - 2 * (f + 1) - 1);
    // The text area is cut down to the clip already in force, so that scrolled text neither runs
    // over the frame nor leaves the part being redrawn.
    if (!saved.IsEmpty() && !area.IsEmpty()) {
        area = ZuRect(std::max(area.X1(), saved.X1()), std::max(area.Y1(), saved.Y1()),
                      std::min(area.X2(), saved.X2()), std::min(area.Y2(), saved.Y2()));
    }
    if (area.IsEmpty()) {
        port->SetClipRect(saved, 0);
        return;
    }
    port->SetClipRect(area, 0);

    const double ox = TextOriginX();
    const double base = BaselineY();
    const unsigned length = Length();
    const unsigned lo = Lo(), hi = Hi();
    // A line that cannot be edited is drawn in one color even when it has a selection.
    if (lo == hi || !is_edit_ok) {
        adorner->SetForeColor(fore);
        ShowText(port, ox, base, 0, length);
        ZuWindowRef w = window;
        // The caret needs all of these: the lit phase of the blinking, no selecting under way, an
        // active and editable line, and an active window that accepts a main responder.
        if (cursor_visible && no_selection_motion && active && w.IsValid() &&
            w->IsMainResponderOk() && w->IsActive() && is_edit_ok) {
            adorner->SetForeColor(ZU_COLOR_VIEW_CURSOR);
            port->DrawLineDY(ox + cursor_x, base - ascender, ascender - descender);
        }
    } else {
        ZuLookColor sel_back = ZU_COLOR_HILITE_SELDIM;
        ZuLookColor sel_fore = ZU_COLOR_TEXTLINE_TEXT;
        // The selection has its strong colors while the line is active or being selected in, and
        // is dimmed otherwise.
        if (active || selecting) {
            sel_back = ZU_COLOR_HILITE_SELECT;
            sel_fore = ZU_COLOR_VIEW_HILITE;
        }
        // No drop caret means that the drop would replace the selection, so the selection itself
        // is shown in the drop color.
        if (state.TestBit(ZU_VIEW_IS_DROP_DST) && !drop_caret_shown) {
            sel_back = ZU_COLOR_VIEW_DROP_POS;
            sel_fore = ZU_COLOR_VIEW_HILITE;
        }
        ZuRect sel(ox + hilite_x1, base - ascender, ox + hilite_x2 - 1, base - descender);
        if (!sel.IsEmpty()) {
            if (use_adorner && sel_back == ZU_COLOR_HILITE_SELECT)
                adorner->DrawIcon(sel, ZuAtomRef("Zuvi_TextLineHilite"), ZU_CTRL_STATE_NORMAL);
            else
                adorner->FillRect(sel, sel_back, 0);
        }
        adorner->SetForeColor(sel_fore);
        // The line is drawn in up to three parts, each at its own offset. In "abcdef" with 2 to 4
        // selected, "cd" goes to hilite_x1, "ab" to the origin and "ef" to hilite_x2.
        ShowText(port, ox + hilite_x1, base, lo, hi - lo);
        adorner->SetForeColor(ZU_COLOR_TEXTLINE_TEXT);
        if (lo != 0)
            ShowText(port, ox, base, 0, lo);
        if (hi != length)
            ShowText(port, ox + hilite_x2, base, hi, length - hi);
    }
    if (use_adorner)
        adorner->DrawFrame(ZuAtomRef("Zuvi_TextLineCover"), inbox, i_state, 0);
    if (state.TestBit(ZU_VIEW_IS_DROP_DST) && drop_caret_shown) {
        // Two lines side by side mark where the text would go in, and a small cross marks the drop
        // point itself.
        adorner->SetForeColor(ZU_COLOR_VIEW_DROP_POS);
        port->DrawLineDY(ox + drop_caret_x, base - ascender, ascender - descender);
        port->DrawLineDY(ox + drop_caret_x + 1, base - ascender, ascender - descender);
        adorner->SetForeColor(ZU_COLOR_BLACK);
        port->DrawLineDX(drop_x - 2, drop_y, 5);
        port->DrawLineDY(drop_x, drop_y - 2, 5);
    }
    port->SetClipRect(saved, 0);
}

// ---- Focus and blinking ----

bool ZuTextLine::WouldAcceptMain() const
{
    return true;
}

void ZuTextLine::BecomeMain(bool keep)
{
    ascender = RetTextAscender();
    descender = RetTextDescender();
    // Without keep the whole text is selected with the caret at its end; with keep the selection
    // and the caret stay as they were.
    if (!keep) {
        hilite_pos_1 = 0;
        hilite_pos_2 = Length();
        cursor_pos = Length();
        UpdateCursorGeometry();
        ScrollToCursor();
        Display(true);
    }
    // Set before EnableTick, which starts the blinking only for a line that has the focus.
    has_focus = true;
    WatchPresses(true);
    EnableTick();
    if (!cursor_visible) {
        cursor_visible = true;
        RedrawCursor();
    }
    ZuView::BecomeMain(keep);
}

void ZuTextLine::ResignMain()
{
    // Cleared before DisableTick, which leaves the blinking alone while the focus is still here.
    has_focus = false;
    WatchPresses(false);
    DisableTick();
    if (cursor_visible) {
        cursor_visible = false;
        RedrawCursor();
    }
    ZuView::ResignMain();
}

void ZuTextLine::WatchPresses(bool on)
{
    // Keeps insertion and removal of the spy in pairs. ResignMain and Delete can therefore both
    // switch it off, in either order.
    if (on == watching_presses)
        return;
    watching_presses = on;
    ZuEventMask presses;
    presses.SetBit(ZU_EVENT_PRESS);
    if (on)
        ZuEvent::InsertEventSpy(ZuTextLineRef(this), ZuAtomRef("PressedElsewhere"), presses);
    else
        ZuEvent::RemoveEventSpy(ZuTextLineRef(this), ZuAtomRef("PressedElsewhere"), presses);
}

bool ZuTextLine::PressedElsewhere()
{
    const ZuEventRef& event = ZuEvent::Current();
    if (event.IsInvalid() || event->RetType() != ZU_EVENT_PRESS)
        return false;
    ZuTextLineRef self(this);
    // In the line's own window the view under the press is searched upward through its parents: a
    // press on the line or on a view inside it is not elsewhere. A press in another window is
    // reported without a search.
    if (window.IsValid() && event->RetWindow() == ZuObjectRef(window)) {
        ZuViewRef v;
        window->Detect(event->RetX(), event->RetY(), v, false);
        for (; v.IsValid(); v = v->RetParent())
            if (v.Resolve() == this)
                return false;
    }
    QuickReport(notify_pressed_elsewhere, 1);
    return true;
}

void ZuTextLine::EnableTick()
{
    ZuControl::EnableTick();
    const ZuAppRef& app = ZuApp::Current();
    if (has_focus && app.IsValid())
        blinking = app->InsertTickResponder(ZuObjectRef(this), static_cast<int>(cursor_off_time),
                                            kTickBlink, true);
}

void ZuTextLine::DisableTick()
{
    const ZuAppRef& app = ZuApp::Current();
    // While the line has the focus only the base's tick is stopped and the caret goes on blinking.
    if (!has_focus && app.IsValid()) {
        app->RemoveTickResponder(ZuObjectRef(this), kTickBlink, false);
        blinking = false;
    }
    ZuControl::DisableTick();
}

// A line without a window does not count as off screen.
bool ZuTextLine::OffScreen() const
{
    return window.IsValid() && !window->IsVisible();
}

void ZuTextLine::Tick(unsigned id)
{
    if (id == kTickBlink) {
        // The time is chosen before the flip below: a visible caret is about to go dark, so the
        // off time comes next, and a dark one gets the on time. Each tick asks for the following
        // one.
        const ZuAppRef& app = ZuApp::Current();
        // A line whose window was closed or hidden with the focus in it
        // (a dialog answered) blinks no more: the loop rests until the
        // window is shown and the line drawn again.
        blinking = app.IsValid() && !OffScreen() &&
                   app->InsertTickResponder(
                       ZuObjectRef(this),
                       static_cast<int>(cursor_visible ? cursor_off_time : cursor_on_time),
                       kTickBlink, true);
        // With a selection no caret is drawn in an editable line, so its phase is left alone and
        // nothing is redrawn.
        if (!IsHilited()) {
            cursor_visible = !cursor_visible;
            RedrawCursor();
        }
    } else if (id == kTickDrag) {
        StartDelayedDrag();
    }
    ZuControl::Tick(id);
}

// ---- Stored form ----

void ZuTextLine::StoreInstance(const ZuStorageRef& s)
{
    ZuTextTagBase::StoreInstance(s);
    s << TextLineRecord() << ZuStorageSync::begin;
    s->StoreCard(cursor_pos);
    s->StoreCard(hilite_pos_1);
    s->StoreCard(hilite_pos_2);
    s->StoreBool(is_edit_ok);
    s->StoreBool(is_secret_text);
    s << ZuStorageSync::end;
}

void ZuTextLine::RestoreInstance(const ZuStorageRef& s)
{
    ZuTextTagBase::RestoreInstance(s);
    s >> ZuStorageSync::type >> ZuStorageSync::begin;
    // The indices are taken as stored and not compared with the text. They are limited where they
    // are used, and the offsets are measured when the line awakes.
    cursor_pos = static_cast<unsigned>(s->RestoreCard(cursor_pos));
    hilite_pos_1 = static_cast<unsigned>(s->RestoreCard(hilite_pos_1));
    hilite_pos_2 = static_cast<unsigned>(s->RestoreCard(hilite_pos_2));
    is_edit_ok = s->RestoreBool(is_edit_ok);
    is_secret_text = s->RestoreBool(is_secret_text);
    s >> ZuStorageSync::end;
}

// ---- Keys ----

void ZuTextLine::KeyDown(const ZuEventRef& event)
{
    // A line that cannot be edited drops the key and does not hand it to the base.
    if (!is_edit_ok || event.IsInvalid())
        return;
    const ZuKey& key = event->RetKey();
    const unsigned length = Length();
    const bool shift = key.modifiers.TestBit(ZU_MOD_SHIFT);
    const bool control = key.modifiers.TestBit(ZU_MOD_CONTROL);
    // The keys that end a typing: an owner that applies typed text as it
    // comes may show what it holds (the key then goes on as usual).
    if (key.type == ZU_KEY_RETURN || key.type == ZU_KEY_ENTER || key.type == ZU_KEY_TAB)
        QuickReport(notify_end_key, 1);
    switch (key.type) {
    case ZU_KEY_CURSOR: {
        // A caret index past the text's end is brought back first, so that the steps below start
        // inside the text.
        const unsigned old = std::min(cursor_pos, length);
        unsigned p = old;
        switch (key.code) {
        case ZU_CURSOR_LEFT:
            if (p > 0)
                --p;
            // Goes to the start of a word. In "ab cd" with the caret at 3, the step left gives 2,
            // a space; SkipBreak moves on to 1 and FindBreak to 0.
            if (control)
                p = FindBreak(SkipBreak(p, false), false);
            break;
        case ZU_CURSOR_RIGHT:
            if (p < length)
                ++p;
            // Goes to the end of a word. In "ab cd" the caret goes from 0 to 2, and from there
            // over the space to 5.
            if (control)
                p = FindBreak(SkipBreak(p, true), true);
            break;
        case ZU_CURSOR_HOME:
            p = 0;
            break;
        case ZU_CURSOR_END:
            p = length;
            break;
        default:
            return;
        }
        if (shift) {
            unsigned a, b;
            // The end of the selection at which the caret stands moves, and the other one stays.
            // With the caret at 4 and nothing selected, Shift with left selects 3 to 4; the caret
            // is now at the lower end, so the next one gives 2 to 4.
            if (!IsHilited()) {
                a = old;
                b = p;
            } else if (old == Lo()) {
                a = p;
                b = Hi();
            } else {
                a = Lo();
                b = p;
            }
            // The moving end can pass the fixed one: from a selection of 3 to 4 with the caret at
            // 3, Shift with End in a text of 6 gives 6 and 4, which is turned into 4 to 6.
            if (a > b)
                std::swap(a, b);
            // Set directly, since SetHiliteRange measures, scrolls to the caret and redraws in one
            // go.
            cursor_pos = p;
            SetHiliteRange(a, b, true);
        } else {
            if (IsHilited()) {
                hilite_pos_1 = 0;
                hilite_pos_2 = 0;
                UpdateCursorGeometry();
            }
            SetCursorPos(p);
            // SetCursorPos may redraw only the strip between two caret places, or nothing, while a
            // dropped selection can reach further.
            Display(true);
        }
        return;
    }
    case ZU_KEY_BACKSPACE:
    case ZU_KEY_DELETE: {
        ZuStringRef edited(text.IsValid() ? ZuStringRef(text->Clone()) : ZuStringRef(""));
        unsigned at = std::min(cursor_pos, length);
        // With a selection both keys delete just that. Without one Backspace takes the character
        // before the caret and Delete the one after it.
        if (Lo() != Hi()) {
            edited->DeleteString(Lo(), Hi() - Lo());
            at = Lo();
            hilite_pos_1 = 0;
            hilite_pos_2 = 0;
        } else if (key.type == ZU_KEY_BACKSPACE) {
            // At the start there is nothing to take back, so no change is reported.
            if (at == 0)
                return;
            --at;
            edited->DeleteString(at, 1);
        } else if (at < length) {
            edited->DeleteString(at, 1);
        }
        text = edited;
        // Force the geometry and the scrolling to follow the shorter text.
        cursor_pos = at + 1;
        SetCursorPos(at);
        Display(true);
        NotifyTextChange(true);
        return;
    }
    case ZU_KEY_ALPHANUM:
        // Only printable codes of the line's one-byte character set are
        // typed: a wider character would otherwise turn into an unrelated
        // one, and a control character (Control with a letter) would end up
        // unseen in a name or a number.
        if (key.value >= 0x20 && key.value <= 0xFF && (key.value < 0x7F || key.value > 0x9F)) {
            const char one[2] = {static_cast<char>(key.value), 0};
            ReplaceSelection(ZuStringRef(one), true);
            Display(true);
        }
        return;
    default:
        ZuControl::KeyDown(event);
        return;
    }
}

// ---- Pointer ----

void ZuTextLine::ButtonPress(const ZuEventRef& event)
{
    if (!is_edit_ok) {
        ZuControl::ButtonPress(event);
        return;
    }
    // Must come before the rest: it brings over_selection up to date, which decides below between
    // a new selection and a drag.
    SelectCursor(event);
    if (event.IsInvalid() || !state.TestBit(ZU_VIEW_IS_ENABLED) ||
        state.TestBit(ZU_VIEW_IS_CLICKED) || event->RetChange() != ZU_EV_BUTTON_LEFT)
        return;
    const double x = event->RetX(), y = event->RetY();
    unsigned pos = ComputePos(x, y);
    const unsigned clicks = event->RetClickCount();
    if (clicks <= 1) {
        pointer_pos = pos;
        ActionOn();
        // A press beside the selection starts a new one at the pressed index. A press on it may be
        // a click or the start of a drag, so the selection is kept until the tick or the release
        // tells which.
        if (!over_selection) {
            selecting = true;
            if (window.IsValid())
                window->SetDraggingView(ZuViewRef(this));
            if (IsHilited())
                SetHiliteRange(0, 0, false);
            SetCursorPos(pos);
        } else {
            cursor_pos = pos;
            SetupDelayedDrag(x, y);
        }
    } else if (clicks == 2) {
        SetCursorPos(pos);
        // A double click on the space behind a word takes that word: in "ab cd" index 2 steps back
        // to 1 and selects 0 to 2. Between two spaces nothing is selected.
        if (IsBreak(pos) && pos > 0)
            --pos;
        if (pos < Length() && !IsBreak(pos))
            SetHiliteRange(FindBreak(pos, false), FindBreak(pos, true), true);
    } else {
        // Three clicks or more select the whole text.
        SetCursorPos(pos);
        SetFullHilite();
    }
}

void ZuTextLine::HandleSelectMotion()
{
    ZuControl::HandleSelectMotion();
    if (!is_edit_ok || !selecting)
        return;
    const ZuEventRef& current = ZuEvent::Current();
    if (current.IsInvalid())
        return;
    const unsigned pos = ComputePos(current->RetX(), current->RetY());
    pointer_pos = pos;
    // Until the pointer reaches another index nothing is selected, so a slight shake during a
    // click does no harm.
    if (no_selection_motion && pos == cursor_pos)
        return;
    // While the button is held cursor_pos is the fixed end of the selection: a press at 5 and the
    // pointer at 2 select 2 to 5.
    const unsigned anchor = std::min(cursor_pos, Length());
    const unsigned a = std::min(anchor, pos), b = std::max(anchor, pos);
    if (a == hilite_pos_1 && b == hilite_pos_2)
        return;
    if (drag_armed) {
        StopDelayedDrag();
        StartDelayedDrag();
        return;
    }
    no_selection_motion = false;
    // The caret stands at the pointer only while SetHiliteRange measures, so that cursor_x follows
    // the pointer. Then the fixed end is put back for the next motion.
    cursor_pos = pos;
    SetHiliteRange(a, b, false);
    cursor_pos = anchor;
}

void ZuTextLine::ButtonRelease(const ZuEventRef& event)
{
    if (!is_edit_ok) {
        ZuControl::ButtonRelease(event);
        return;
    }
    if (event.IsValid() && state.TestBit(ZU_VIEW_IS_ENABLED) && state.TestBit(ZU_VIEW_IS_CLICKED) &&
        event->RetChange() == ZU_EV_BUTTON_LEFT) {
        // A drag still waiting at the release means that the press on the selection was a plain
        // click: the selection goes and the caret moves to the pressed index.
        if (drag_armed) {
            SetHiliteRange(0, 0, false);
            // The cursor already stands at the press: move it for real.
            const unsigned target = pointer_pos;
            cursor_pos = target + 1;
            SetCursorPos(target);
            StopDelayedDrag();
        }
        if (selecting) {
            selecting = false;
            // The caret leaves the fixed end and takes the end where the pointer was last.
            cursor_pos = std::min(pointer_pos, Length());
            UpdateCursorGeometry();
            if (window.IsValid())
                window->SetDraggingView(ZuViewRef());
        }
        no_selection_motion = true;
        StopAutoScroll();
        ActionOff();
        Action(true);
    }
    SelectCursor(event);
}

// The click is reported before the window is asked to make the line its main responder.
void ZuTextLine::Action(bool on)
{
    QuickReport(notify_clicked, 1);
    if (window.IsValid())
        window->SetMainResponder(ZuResponderRef(this), on);
}

void ZuTextLine::SelectCursor(const ZuEventRef& event)
{
    if (event.IsInvalid())
        return;
    const double x = event->RetX(), y = event->RetY();
    bool inside = !inbox.IsEmpty() && inbox.IsInside(x, y);
    bool over = false;
    if (state.TestBit(ZU_VIEW_IS_ENABLED) && hilite_x1 != hilite_x2) {
        const double ox = TextOriginX(), base = BaselineY();
        // The same rectangle that DrawFront fills for the selection, so that what looks selected
        // also counts as selected for a press.
        ZuRect sel(ox + hilite_x1, base - ascender, ox + hilite_x2 - 1, base - descender);
        over = !sel.IsEmpty() && sel.IsInside(x, y);
    }
    // The pointer coming over the line is a motion too: it still shows the
    // I-beam, as a press and a release do.
    if (event->RetType() == ZU_EVENT_MOTION && NoButtonHeld(event->RetButtons()) && !selecting &&
        !entering)
        inside = false;
    // The look is asked for a pointer shape only when one of the two answers has changed.
    if (inside != pointer_inside || over != over_selection) {
        pointer_inside = inside;
        over_selection = over;
        SelectCursor();
    }
}

void ZuTextLine::SelectCursor()
{
    const ZuLookManRef& look = ZuLookMan::Current();
    if (look.IsInvalid())
        return;
    // The I-beam shows where a press would place the caret. Over the selection a press may start a
    // drag, so the normal pointer shows there.
    look->SelectCursor(ZuAtomRef(is_edit_ok && pointer_inside && !over_selection
                                     ? "Zuvi_CursorIBeam"
                                     : "Zuvi_CursorNormal"));
}

void ZuTextLine::EnterNotify(const ZuEventRef& event)
{
    ZuControl::EnterNotify(event);
    if (is_edit_ok) {
        over_selection = false;
        {
            // Holds for this one call, so that the entry is not taken for a plain motion, which
            // would give the normal pointer.
            const ZuFlagScope enter(entering, true);
            SelectCursor(event);
        }
        // The window hands the motion that entered on as a motion: it
        // must not undo the I-beam of the entry.
        just_entered = true;
    }
}

void ZuTextLine::LeaveNotify(const ZuEventRef& event)
{
    // An entry that no motion followed must not count for the next motion over the line.
    just_entered = false;
    ZuControl::LeaveNotify(event);
}

void ZuTextLine::MotionNotify(const ZuEventRef& event)
{
    // The mark of the entry is handed to the first motion after it and used up there.
    entering = just_entered;
    just_entered = false;
    if (is_edit_ok)
        SelectCursor(event);
    entering = false;
    // An editable line keeps the motion to itself; other lines pass it on.
    if (is_edit_ok)
        return;
    ZuResponder::MotionNotify(event);
}

// ---- Automatic scrolling ----

bool ZuTextLine::DetectAutoScroll(double x, double, double& angle, double& speed)
{
    angle = 0;
    speed = 0;
    const double f = RetFrameSize();
    // How far the pointer is into the margin at the left, or beyond it; a negative value means it
    // is further inside. The speed is a tenth of it, so 30 gives 3.
    const double l = (inbox.X1() + f + 2 + kCursorMargin) - x;
    const double r = x - (inbox.X2() - (f + 2) - kCursorMargin);
    if (l > 0) {
        speed = l * 0.1;
        angle = 0;
    }
    // Tested second, so in a line so narrow that both margins overlap, the right side wins.
    if (r > 0) {
        speed = r * 0.1;
        angle = 180;
    }
    // Only a wanted scroll is raised to the least speed: a pointer well
    // inside the text asks for none.
    if (speed != 0 && speed < 0.1)
        speed = 0.1;
    return speed != 0;
}

void ZuTextLine::HandleAutoScroll(double angle, double speed)
{
    if (speed != 0) {
        // Angle 0 moves the text to the right and shows more of its start, 180 moves it to the
        // left. The two limits after this are those of ScrollToCursor, in the same order for the
        // same reason.
        scroll_offset += angle == 180 ? -speed : speed;
        const double least = Available() - kEndGap - text_width;
        if (scroll_offset < least)
            scroll_offset = least;
        if (scroll_offset > 0)
            scroll_offset = 0;
    }
    ZuControl::HandleAutoScroll(angle, speed);
}

// ---- Dragging the selection out ----

void ZuTextLine::SetupDelayedDrag(double x, double y)
{
    StopDelayedDrag();
    // The drag would carry the real characters out of a line that shows stars, so none is set up.
    if (is_secret_text)
        return;
    const ZuAppRef& app = ZuApp::Current();
    const ZuLookManRef& look = ZuLookMan::Current();
    // Waiting for the double-click delay leaves time for a second click before the drag begins.
    // Without a look the delay is 0.
    if (app.IsValid())
        app->InsertTickResponder(ZuObjectRef(this),
                                 static_cast<int>(look.IsValid() ? look->RetDoubleClickDelay() : 0),
                                 kTickDrag, true);
    dragging_own_text = false;
    drag_point_x = x;
    drag_point_y = y;
    drag_armed = true;
}

void ZuTextLine::StopDelayedDrag()
{
    if (!drag_armed)
        return;
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsValid())
        app->RemoveTickResponder(ZuObjectRef(this), kTickDrag, false);
    drag_armed = false;
}

void ZuTextLine::StartDelayedDrag()
{
    drag_armed = false;
    dragging_own_text = true;
    const unsigned lo = Lo(), hi = Hi();
    // Dragging copies: the line keeps its text.
    ZuStringRef dragged(text.IsValid() ? ZuStringRef(text->Clone()) : ZuStringRef(""));
    // The end is cut before the front, because hi and lo count from the start of the full text.
    // For 2 to 5 in "abcdefgh" this gives "abcde" and then "cde".
    if (hi < Length())
        dragged->DeleteString(hi, Length() - hi);
    if (lo > 0)
        dragged->DeleteString(0, lo);
    ZuStringRef shown(dragged->Clone());
    // Of 13 selected characters the caption shows the first 10 and "..."; the dragged string keeps
    // all 13.
    if (hi - lo > kCaptionChars) {
        shown->DeleteString(kCaptionChars, hi - lo - kCaptionChars);
        shown->AppendString("...");
    }
    ZuTextCaptionRef caption(ZuNew<ZuTextCaption>(Zuvi_app_zone));
    caption->SetParent(ZuViewRef(this));
    const double f = RetFrameSize();
    const ZuGrailFontRef& font_ref = RetFont();
    const double w = font_ref.IsValid() ? font_ref->ComputeTextWidth(shown) : 0;
    // The caption starts exactly over the selected text, at the same left edge as in DrawFront.
    caption->SetOrigin(scroll_offset + inbox.X1() + hilite_x1 + f + 2, inbox.Y1() + f + 1);
    caption->SetSize(w, ascender - descender + 1);
    caption->ChangeState(ZU_VIEW_NO_DETECT, false, false);
    caption->ChangeStyle(ZU_CTRL_EFFECT_WHEN_ACTIVE, false);
    caption->ChangeStyle(ZU_CTRL_DRAW_RELIEF, false);
    // The colors of an active selection, so that the selected text seems to come off the line.
    caption->SetColor(ZuColorPixel(ZU_COLOR_VIEW_HILITE));
    caption->SetBackColor(ZuColorPixel(ZU_COLOR_HILITE_SELECT));
    caption->SetText(shown);
    // The drag view takes over from here; without one the drag ends now
    // and the text stays where it is.
    if (drag_calls.begin == nullptr || !drag_calls.begin(ZuTextLineRef(this), caption, dragged)) {
        caption->SetParent(ZuViewRef());
        caption->Delete();
        dragging_own_text = false;
    }
}

bool ZuTextLine::NotifyDragEnd()
{
    dragging_own_text = false;
    return true;
}

// ---- Dropping text in ----

bool ZuTextLine::DragAndDrop(const ZuRect& rect, const ZuObjectRef& object, ZuDragDropProtocol step)
{
    ZuStringRef dropped;
    if (object.IsValid()) {
        ZuObjectRef held;
        // The dragged string is asked for by name from the object that carries the drag, so other
        // sources that publish a string there can drop into the line too.
        if (object->QueryData(ZuAtomRef("drag_object"), held) && held.IsValid() &&
            held->IsKindOf(ZuStringRef::RetRuntime()))
            dropped = ZuStringRef(held);
    }
    // Without a string, or in a line that takes no drops or cannot be edited, each step is left to
    // the base.
    if (dropped.IsInvalid() || !state.TestBit(ZU_VIEW_OK_DROP) || !is_edit_ok)
        return ZuControl::DragAndDrop(rect, object, step);
    switch (step) {
    case ZU_DDP_DRAGnDROP_CHECK:
    case ZU_DDP_DRAGnDROP_SUBST:
        return true;
    case ZU_DDP_DRAGnDROP_ENTER:
        ChangeState(ZU_VIEW_IS_DROP_DST, true, false);
        Display(true);
        return true;
    case ZU_DDP_DRAGnDROP_LEAVE:
    case ZU_DDP_DRAGnDROP_CANCEL:
        ChangeState(ZU_VIEW_IS_DROP_DST, false, false);
        Display(true);
        StopAutoScroll();
        return true;
    case ZU_DDP_DRAGnDROP_MOTION:
        if (state.TestBit(ZU_VIEW_IS_DROP_DST)) {
            // The drop point is the middle of the left edge of the dragged rectangle.
            drop_x = rect.X1();
            drop_y = (rect.Y1() + rect.Y2()) / 2;
            HandleDropMotion();
        }
        return true;
    case ZU_DDP_DRAGnDROP_COMMIT:
        ChangeState(ZU_VIEW_IS_DROP_DST, false, false);
        StopAutoScroll();
        // With a caret shown the selection is given up first, so that ReplaceSelection only
        // inserts. Without one it stays and is replaced by the dropped text.
        if (drop_caret_shown) {
            hilite_pos_1 = 0;
            hilite_pos_2 = 0;
            cursor_pos = std::min(pointer_pos, Length());
            UpdateCursorGeometry();
        }
        ReplaceSelection(dropped, true);
        Display(true);
        return true;
    default:
        return ZuControl::DragAndDrop(rect, object, step);
    }
}

void ZuTextLine::HandleDropMotion()
{
    const unsigned pos = ComputePos(drop_x, drop_y);
    // Own text held over its own selection shows no caret, and dropping it there puts the same
    // characters back. With "cd" of "abcdef" dragged, index 3 leaves the text as it was, while
    // index 5 shows the caret and gives "abcdecdf".
    if (!IsHilited() || !dragging_own_text || pos < Lo() || pos > Hi()) {
        drop_caret_x = RetTextIntervalWidth(0, pos);
        pointer_pos = pos;
        drop_caret_shown = true;
    } else {
        drop_caret_shown = false;
    }
    ZuControl::HandleDropMotion();
}
