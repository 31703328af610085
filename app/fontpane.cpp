/*
 * Builds the controls that edit one font definition and keeps the definition, the controls and the
 * sample in step. Create makes the definition and then the controls, fetching the interpreter's
 * font names along the way. An edit runs from a control's handler through ReadEntry into def, then
 * through Changed to the sample and the report. In the other direction Refresh writes def into the
 * controls, with the flags built and ready off, so that filling an entry neither edits the
 * definition nor reports a change.
 */
#include "app/fontpane.h"

#include <string>

#include "app/graport.h"
#include "app/gralinetext.h"
#include "app/misc.h"
#include "ghost/gscontext.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CFontPane, "app/fontpane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CFontPane, OnClickList)
ZU_EXPORT_OBSERVER(CFontPane, OnEditScale)
ZU_EXPORT_OBSERVER(CFontPane, OnEditWidth)
ZU_EXPORT_OBSERVER(CFontPane, OnEditStretch)
ZU_EXPORT_OBSERVER(CFontPane, OnEditItalic)
ZU_EXPORT_OBSERVER(CFontPane, OnSwitchBold)
ZU_EXPORT_OBSERVER(CFontPane, OnSwitchItalic)

namespace {

const char* const kFile = "fontpane";

// These entries hold fractions, not percents: 0.05 is a step of 5 %, which makes 40 steps from -1
// to 1.
void SetPercentRange(const CTextLineArrowRef& entry)
{
    entry->SetMin(-1);
    entry->SetMax(1);
    entry->SetStep(0.05);
    entry->SetSliderGrad(8);
    entry->SetSliderSubdiv(2);
}

} // namespace

bool CFontPane::Create(int new_kind)
{
    // Setting ranges and values can call the handlers while the controls are half built. With both
    // flags off they neither write into def nor report; the flags come back when the scopes end.
    const ZuFlagScope built_off(built, false), ready_off(ready, false);
    def = ZuNew<CFontDef>(Zuvi_app_zone, __LINE__, kFile);
    kind = new_kind;
    BuildControls(0, 0);
    return true;
}

void CFontPane::BuildControls(int x, int y)
{
    const ZuViewRef self(this);
    NewLabel(self, x + 4, y + 4, 190, 16, "Liste des polices disponibles :");
    font_list = ZuNew<CScrollList>(Zuvi_app_zone, __LINE__, kFile);
    font_list->SetParent(self);
    font_list->CreateScroller(x + 4, y + 20, 190, 120);
    // Handlers are found by name, so the text here and in the NewEntry calls must match a
    // ZU_EXPORT_OBSERVER line above.
    font_list->AttachObserver(self, CScrollList::notify_Modify, ZuAtomRef("OnClickList"), 0);
    // The labels on the right stop one pixel above their entries: the
    // sliders rise that far above the entries for their upper ticks.
    NewLabel(self, x + 202, y + 4, 160, 15, "Taille :");
    size_entry = NewEntry(self, x + 202, y + 20, 57, 20, 0, true, 98, "OnEditScale");
    size_entry->SetMin(0);
    size_entry->SetMax(200);
    size_entry->SetStep(1);
    size_entry->SetSliderGrad(10);
    size_entry->SetSliderSubdiv(2);
    NewLabel(self, x + 202, y + 44, 160, 15, "Espacement :");
    spacing_entry = NewEntry(self, x + 202, y + 60, 57, 20, 12, true, 98, "OnEditWidth");
    SetPercentRange(spacing_entry);
    NewLabel(self, x + 202, y + 84, 160, 15, "Etirement :");
    stretch_entry = NewEntry(self, x + 202, y + 100, 57, 20, 12, true, 98, "OnEditStretch");
    SetPercentRange(stretch_entry);
    NewLabel(self, x + 202, y + 124, 160, 15,
             "Pench\xe9"
             " :");
    slant_entry = NewEntry(self, x + 202, y + 140, 57, 20, 12, true, 98, "OnEditItalic");
    SetPercentRange(slant_entry);
    sample = ZuNew<CSampleView>(Zuvi_app_zone, __LINE__, kFile);
    sample->Build(x + 4, y + 144, 190, 46, false);
    sample->SetParent(self);
    // Left of the close button, below the entries; hidden until the
    // definition names a font that is not there.
    missing_note = ZuTextTagRef(NewLabel(self, x + 202, y + 172, 100, 16,
                                         "Police remplac\xe9"
                                         "e"));
    missing_note->ChangeState(ZU_VIEW_NO_DISPLAY, true, false);
    FillFontList();
    CDefPane::BuildControls(x, y);
}

void CFontPane::FillFontList()
{
    // A context of its own, one pixel, only to ask the interpreter.
    GSContextRef context(ZuObjectRef(ZuClassFactory::New("GSContext", nullptr, __LINE__, kFile)));
    CGraPortRef port = ZuNew<CGraPort>(Zuvi_app_zone, __LINE__, kFile);
    if (context.IsValid())
        context->CreateContext(1, 1, 1);
    port->InitBinaryMode();
    port->SetTarget(context);
    ZuListRef names;
    // The map is a member and may hold the aliases of an earlier fill, so it is emptied before the
    // port adds to it.
    font_aliases.clear();
    port->GetFontList(names, &font_aliases);
    // No interpreter, or one without fonts: an empty list, the pane works.
    if (!names.IsValid())
        names = ZuNew<ZuList>(Zuvi_app_zone, __LINE__, kFile);
    // The list shown and font_names must stay the same list: OnClickList uses the selected row as
    // an index into font_names, and SelectFont does the reverse.
    font_names = names;
    font_list->UpdateScroller(font_names);
    port->Delete();
}

bool CFontPane::SetValue(int value)
{
    if (def.IsValid())
        def->SetValue(value);
    return true;
}

// Without a definition the answer is -1, whereas SetValue ignores the value and still returns
// true.
int CFontPane::GetValue()
{
    return def.IsValid() ? def->GetValue() : -1;
}

bool CFontPane::SetDef(const CDefRef& other)
{
    return TakeDef(other, def);
}

void CFontPane::Update() {}

void CFontPane::NotifyChange(bool property_update, bool full)
{
    // Checked before AddCode, so that a silent refill leaves no code behind for a later report.
    if (!ready)
        return;
    AddCode(kind);
    CDefPane::NotifyChange(property_update, full);
}

void CFontPane::Refresh()
{
    const ZuFlagScope ready_off(ready, false);
    if (def.IsValid()) {
        SelectFont();
        WriteEntry(size_entry, def->GetScale());
        WriteEntry(stretch_entry, def->GetStretch());
        WriteEntry(slant_entry, def->GetItalic());
        WriteEntry(spacing_entry, def->GetWidth());
        UpdateSample();
    }
}

// Rewrites the four entries alone; unlike Refresh it leaves the list's selection, the note and the
// sample as they are. It needs no ready scope of its own for the handlers, since WriteEntry holds
// them back.
void CFontPane::ShowHeldValues()
{
    if (!def.IsValid())
        return;
    WriteEntry(size_entry, def->GetScale());
    WriteEntry(stretch_entry, def->GetStretch());
    WriteEntry(slant_entry, def->GetItalic());
    WriteEntry(spacing_entry, def->GetWidth());
}

void CFontPane::SelectFont()
{
    if (!font_list.IsValid() || !font_names.IsValid())
        return;
    const ZuStringRef name = def->GetName();
    // Gives the row of the first listed name that matches, or -1 for an invalid name or one not
    // found. Items that are not strings are skipped but still counted, so the result stays a valid
    // row of the list.
    const auto line_of = [this](const ZuStringRef& font) {
        ZuObjectRef item;
        for (unsigned i = 0; font.IsValid() && font_names->Get(i, item); ++i)
            if (item.IsValid() && item->IsKindOf(ZuStringRef::RetRuntime()) &&
                ZuStringRef(item)->CompareWith(font, true) == 0)
                return int(i);
        return -1;
    };
    int index = line_of(name);
    // Another name of a listed face shows the face's line; the definition
    // keeps the name it has (stored documents name their fonts so).
    if (index < 0 && name.IsValid() && name->AccessLatin() != nullptr) {
        const auto alias = font_aliases.find(name->AccessLatin());
        if (alias != font_aliases.end())
            index = line_of(ZuStringRef(alias->second.c_str()));
    }
    font_list->Select(index);
    font_list->Display(true);
    // The interpreter draws another font for a name it lacks: the name is
    // kept (the document may go where the font is), and the pane says so.
    // An empty list (no interpreter) tells nothing.
    ZuObjectRef first;
    const bool missing = index < 0 && name.IsValid() && font_names->Get(0, first);
    if (missing_note.IsValid()) {
        if (missing) {
            std::string tip = "La police \xab ";
            tip += name->AccessLatin() != nullptr ? name->AccessLatin() : "";
            tip += " \xbb n'est pas install\xe9"
                   "e : une autre police la remplace.";
            missing_note->SetToolTip(ZuStringRef(tip.c_str()));
        }
        // True when the note's state is the wrong one: hidden although the font is missing, or
        // shown although it is there. In the other two cases nothing is redrawn.
        if (missing_note->RetState().TestBit(ZU_VIEW_NO_DISPLAY) == missing) {
            missing_note->ChangeState(ZU_VIEW_NO_DISPLAY, !missing, true);
            // Hidden, it leaves its place to the pane's ground.
            if (missing)
                missing_note->Display(true);
            else
                Display(true);
        }
    }
}

void CFontPane::WriteEntry(const CTextLineArrowRef& entry, double value)
{
    if (!entry.IsValid())
        return;
    // Writing the value can call the entry's handler. Were built still on, a stored size of 300
    // would come back through ReadEntry as 200, the entry's maximum, and replace the definition's
    // own value merely by being shown.
    const ZuFlagScope built_off(built, false);
    entry->SetValue(value);
}

bool CFontPane::ReadEntry(const CTextLineArrowRef& entry, double& value) const
{
    if (!built || !def.IsValid() || !entry.IsValid())
        return false;
    value = entry->GetValue();
    // Written as a negated comparison so that a value that is not a number, which fails every
    // comparison, also ends at the minimum.
    if (!(value >= entry->GetMin()))
        value = entry->GetMin();
    if (value > entry->GetMax())
        value = entry->GetMax();
    return true;
}

// The common end of each edit: the sample is brought up to date before observers hear of the
// change.
void CFontPane::Changed()
{
    UpdateSample();
    NotifyChange(true, false);
}

void CFontPane::UpdateSample()
{
    if (!def.IsValid() || !sample.IsValid())
        return;
    // drawn is a copy of the definition as last drawn. An equal one needs no new drawing, which
    // spares the interpreter when an edit leaves the values as they were.
    if (drawn.IsValid() && drawn->IsEqualCurrent(CDefRef(ZuObjectRef(def))))
        return;
    // On failure drawn stays as it was, so the next call tries again instead of taking the sample
    // for current.
    if (!sample->Render())
        return;
    sample->SetZoom(1.0);
    CGraPortRef port = sample->RetPort();
    CGraLineTextRef text = ZuNew<CGraLineText>(Zuvi_app_zone, __LINE__, kFile);
    text->SetDefinition(CGraLineText::FONT, ZuObjectRef(def));
    // The line starts where it is placed; the drag gives it its direction.
    const DPoint start[2] = {{-85.0, -13.0}, {-85.0, -13.0}};
    text->SetPoints(start, 2);
    text->DragPoint(DPoint{85.0, -13.0}, 0);
    text->SetText(ZuStringRef("Abcdef"));
    text->Draw(port, 7);
    sample->Display();
    ++draw_count;
    if (!drawn.IsValid())
        drawn = ZuNew<CFontDef>(Zuvi_app_zone, __LINE__, kFile);
    // The values are copied into a separate object. If drawn referred to def itself, later edits
    // would change both and the comparison above would find no difference.
    drawn->CopyFrom(CDefRef(ZuObjectRef(def)));
}

bool CFontPane::OnClickList(const ZuObjectRef&, unsigned)
{
    if (!def.IsValid() || !font_list.IsValid())
        return true;
    const int index = font_list->RetSelected();
    ZuObjectRef item;
    // A row of -1, or one that holds no string, leaves the definition's name alone; the change is
    // still reported below.
    if (index >= 0 && font_names.IsValid() && font_names->Get(unsigned(index), item) &&
        item.IsValid() && item->IsKindOf(ZuStringRef::RetRuntime()))
        def->SetName(ZuStringRef(item));
    Changed();
    return true;
}

// The pattern of the four entry handlers: ReadEntry refuses while the pane fills its own entries,
// otherwise the bounded value goes into def. The handler returns true in both cases.
bool CFontPane::OnEditScale(const ZuObjectRef&, unsigned)
{
    double value = 0;
    if (ReadEntry(size_entry, value)) {
        def->SetScale(value);
        Changed();
    }
    return true;
}

bool CFontPane::OnEditWidth(const ZuObjectRef&, unsigned)
{
    double value = 0;
    if (ReadEntry(spacing_entry, value)) {
        def->SetWidth(value);
        Changed();
    }
    return true;
}

bool CFontPane::OnEditStretch(const ZuObjectRef&, unsigned)
{
    double value = 0;
    if (ReadEntry(stretch_entry, value)) {
        def->SetStretch(value);
        Changed();
    }
    return true;
}

bool CFontPane::OnEditItalic(const ZuObjectRef&, unsigned)
{
    double value = 0;
    if (ReadEntry(slant_entry, value)) {
        def->SetItalic(value);
        Changed();
    }
    return true;
}

bool CFontPane::OnSwitchBold(const ZuObjectRef&, unsigned)
{
    Changed();
    return true;
}

bool CFontPane::OnSwitchItalic(const ZuObjectRef&, unsigned)
{
    Changed();
    return true;
}
