/*
 * Edits one CColorDef through a hue bar, a colour field, rows of name, entry and slider, and a
 * transparency switch. User handlers write to def, bring the other controls in line through the
 * Update methods and end in NotifyChange; Refresh goes from def to the controls. While built is
 * false, the row and switch handlers ignore changes the code itself makes; while ready is false,
 * nothing is reported. The model shown may differ from the one stored: Model and Shown serve the
 * view, and AdoptModel converts def only when a handler is about to write to it.
 */
#include "app/colorcompopane.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "app/commands.h"
#include "app/iindexbuttons.h"
#include "app/idefdlg.h"
#include "app/misc.h"
#include "app/separator.h"
#include "app/textlinearrow.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"
#include "si/textstyle.h"

ZU_IMPLEMENT_CLASS(CColorCompoPane, "app/colorcompopane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnChangePane1)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnChangePane2)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnClickStyle1)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnClickStyle2)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnClickStyle3)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnClickStyle4)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnClickStyle5)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnClickStyle6)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnValueChanged1)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnValueChanged2)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnValueChanged3)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnValueChanged4)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnValueChanged5)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnChangeSlider1)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnChangeSlider2)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnChangeSlider3)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnChangeSlider4)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnChangeSlider5)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnTransparency)
ZU_EXPORT_OBSERVER(CColorCompoPane, OnEntryDone)

const Zuvi_Interface IIndexButtons::interface("IIndexButtons");

namespace {

const char* const kFile = "colorcompopane";

// The rows' names and scales by model (row 4, the transparency, has no
// name: the switch stands in its place).
struct ModelRows {
    int model;
    const char* names[4];
    // Factor from a component, held as 0 to 1, to the whole number in the entry: a hue of 0.5
    // shows as 180, a red of 0.5 as 128 (127.5 rounded).
    double scales[5];
};
// An empty name marks a row the model does not use; its scale of 1 is a filler. Model 54 has no
// table, though KnownModel accepts it.
const ModelRows kModels[] = {
    {50, {"Rouge", "Vert", "Bleu", ""}, {255, 255, 255, 1, 100}},
    {52, {"Teinte", "Saturation", "Intensit\xe9", ""}, {360, 100, 100, 1, 100}},
    {51, {"Cyan", "Magenta", "Jaune", "Noir"}, {100, 100, 100, 100, 100}},
    {53, {"Gris", "", "", ""}, {100, 1, 1, 1, 100}},
};

// Returns null for a model without a table, so callers must test the result.
const ModelRows* FindModel(int model)
{
    for (const ModelRows& m : kModels)
        if (m.model == model)
            return &m;
    return nullptr;
}

// Components are held to 0 to 1 before they reach the pixel's setters, since a definition may
// carry values outside that range.
ZuColorPixel Rgb(double r, double g, double b)
{
    ZuColorPixel c(0u);
    c.SetRed(Clamp01(r));
    c.SetGreen(Clamp01(g));
    c.SetBlue(Clamp01(b));
    return c;
}

// Converts through a temporary CColorDef, so the field's corners follow the same HSB rules as the
// colour being edited. The model is set before the components.
ZuColorPixel Hsb(double h, double s, double b)
{
    CColorDefRef temp = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
    temp->SetValue(CColorDef::MODEL_HSB);
    temp->SetHSB(h, s, b);
    double r, g, bl;
    temp->GetRGB(r, g, bl);
    return Rgb(r, g, bl);
}

// The plain mean of the three components: pure red becomes a grey of one third.
ZuColorPixel Grey(const ZuColorPixel& c)
{
    const double v = (c.RealRed() + c.RealGreen() + c.RealBlue()) * 0.3333333333333333;
    return Rgb(v, v, v);
}

// Moves a hue round the circle: 0.1 shifted by -0.25 gives -0.15, which wraps to 0.85. One turn at
// most is corrected, so h must lie in 0 to 1 and d in -1 to 1.
double Shift(double h, double d)
{
    h += d;
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    return h;
}

// A null handler makes a slider that nobody observes, as for the sample, which only displays.
CColorSliderRef NewColorSlider(const ZuViewRef& parent, const ZuObjectRef& pane, double x, double y,
                               double dx, double dy, const char* handler)
{
    CColorSliderRef slider = ZuNew<CColorSlider>(Zuvi_app_zone, __LINE__, kFile);
    slider->SetOrigin(x, y);
    slider->SetSize(dx, dy);
    slider->SetParent(parent);
    if (handler != nullptr)
        slider->AttachObserver(pane, CColorSlider::notify_Modify, ZuAtomRef(handler), 0);
    return slider;
}

} // namespace

bool CColorCompoPane::Create(int new_kind)
{
    // Both flags are off while the controls are built, so changes sent during construction are
    // neither taken as edits nor reported.
    const ZuFlagScope built_off(built, false), ready_off(ready, false);
    def = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
    kind = new_kind;
    BuildControls(0, 0);
    return true;
}

void CColorCompoPane::BuildControls(int x, int y)
{
    const ZuViewRef self(this);
    const ZuObjectRef pane(this);
    hue_bar = NewColorSlider(self, pane, x + 4, y + 4, 24, 140, "OnChangePane1");
    field = NewColorSlider(self, pane, x + 32, y + 4, 140, 140, "OnChangePane2");
    sample = NewColorSlider(self, pane, x + 4, y + 148, 168, 24, nullptr);
    sample->SetToolTip(ZuStringRef("Echantillon"));
    CSeparatorRef separator = ZuNew<CSeparator>(Zuvi_app_zone, __LINE__, kFile);
    separator->SetStyle(49u);
    separator->SetOrigin(x + 182, y + 4);
    separator->SetSize(12, 25);
    separator->SetParent(self);
    char name[32];
    for (int i = 0; i < kStyles; ++i) {
        // The buttons stand in pairs with 3 extra between pairs: the offsets from x are 201, 226,
        // 254, 279, 307 and 332.
        NewIconButton(style_buttons[i], self, x + 201 + 25 * i + 3 * (i / 2), y + 4, 25, 25, -1,
                      160 + i);
        // Handler names count from 1 while the arrays count from 0. Each name must match an
        // observer exported above, so raising kStyles or kRows also needs new exports and methods.
        std::snprintf(name, sizeof name, "OnClickStyle%d", i + 1);
        if (style_buttons[i].IsValid())
            style_buttons[i]->AttachObserver(pane, ZuControl::notify_clicked, ZuAtomRef(name), 0);
    }
    // The rows stand on whole pixels: a box at a half pixel is drawn from
    // the pixel above it, outside the box.
    for (int n = 0; n < kRows; ++n) {
        const double row = y + 41 + 20 * n;
        labels[n] = ZuNew<ZuTextTag>(Zuvi_app_zone, __LINE__, kFile);
        labels[n]->SetOrigin(x + 178, row);
        labels[n]->SetSize(78, 20);
        labels[n]->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_RIGHT, ZU_TEXT_VPOS_CENTER));
        labels[n]->SetParent(self);
        entries[n] = ZuNew<ZuTextLine>(Zuvi_app_zone, __LINE__, kFile);
        entries[n]->SetOrigin(x + 258, row);
        entries[n]->SetSize(36, 20);
        entries[n]->ChangeStyle(ZU_CTRL_DRAW_ADORNER, true);
        entries[n]->SetParent(self);
        std::snprintf(name, sizeof name, "OnValueChanged%d", n + 1);
        // This handler follows the text while it is typed; the three OnEntryDone observers below
        // cover the ways of finishing, when the row is rewritten from def.
        entries[n]->AttachObserver(pane, ZuTextLine::notify_user_text_changed, ZuAtomRef(name), 0);
        entries[n]->AttachObserver(pane, ZuResponder::notify_resigned_main,
                                   ZuAtomRef("OnEntryDone"), 0);
        entries[n]->AttachObserver(pane, ZuTextLine::notify_pressed_elsewhere,
                                   ZuAtomRef("OnEntryDone"), 0);
        entries[n]->AttachObserver(pane, ZuTextLine::notify_end_key, ZuAtomRef("OnEntryDone"), 0);
        std::snprintf(name, sizeof name, "OnChangeSlider%d", n + 1);
        sliders[n] = NewColorSlider(self, pane, x + 294, row, 72, 20, name);
    }
    transparency = ZuNew<ZuSwitch>(Zuvi_app_zone, __LINE__, kFile);
    transparency->InitAsCheckBox();
    transparency->SetTitle(ZuStringRef("Transparent"));
    // This is the height of row 4 (41 + 20 * 4 = 121). UpdateNames gives that row an empty name
    // and hides its entry and slider, which leaves the place to the check box.
    transparency->SetOrigin(x + 258, y + 121);
    transparency->SetSize(108, 20);
    transparency->SetParent(self);
    transparency->AttachObserver(pane, ZuControl::notify_clicked, ZuAtomRef("OnTransparency"), 0);
    UpdateStyleButtons();
    // The pane stands 20 lower in its view: its close button 20 higher
    // lands where every other pane has it.
    CDefPane::BuildControls(x, y - 20);
}

bool CColorCompoPane::SetValue(int model)
{
    if (!def.IsValid())
        return true;
    // Looking at the colour in another model converts nothing: converted
    // and back, a colour would come out a little different, and grey would
    // lose its hue.
    if (model == def->GetValue()) {
        shown_model = shown_index = -1;
    } else {
        shown_model = model;
        // The index ties the view to the colour it was chosen for; Model drops the view once def
        // has another index.
        shown_index = def->GetIndex();
    }
    return true;
}

int CColorCompoPane::GetValue()
{
    // Model reads def without a test, so the check comes first; -1 stands for no definition.
    return def.IsValid() ? Model() : -1;
}

bool CColorCompoPane::SetDef(const CDefRef& other)
{
    // A refused definition leaves both def and the current view as they were.
    if (!TakeDef(other, def))
        return false;
    // A new definition is first looked at in its own model.
    shown_model = shown_index = -1;
    return true;
}

bool CColorCompoPane::IsColorPane()
{
    return true;
}

void CColorCompoPane::Update()
{
    Refresh();
}

void CColorCompoPane::NotifyChange(bool property_update, bool full)
{
    // Refresh runs with ready off, so bringing the controls in line with def is not reported as an
    // edit.
    if (!ready)
        return;
    AddCode(kind);
    CDefPane::NotifyChange(property_update, full);
}

int CColorCompoPane::Model() const
{
    // The chosen view holds only while def keeps the index recorded by SetValue; otherwise the
    // stored model counts.
    if (shown_model >= 0 && shown_index == def->GetIndex())
        return shown_model;
    return def->GetValue();
}

// Also false when there is no definition, so handlers use it as their test of def before writing.
bool CColorCompoPane::KnownModel() const
{
    if (!def.IsValid())
        return false;
    const int model = Model();
    return model >= 50 && model <= 54;
}

// Called before a handler writes, because a component number has meaning only within a model. If
// an RGB colour is being viewed as CMYK, moving slider 0 must set cyan; without the conversion the
// value would land in red. Afterwards the stored model is the one shown, so the separate view is
// cleared.
void CColorCompoPane::AdoptModel()
{
    const int model = Model();
    if (model != def->GetValue())
        def->SetValue(model);
    shown_model = shown_index = -1;
}

// Gives def itself when no conversion is needed, otherwise a converted copy. Callers must only
// read the result, since writing would change the held colour in one case and be lost in the
// other.
CColorDefRef CColorCompoPane::Shown() const
{
    const int model = Model();
    if (model == def->GetValue())
        return def;
    CColorDefRef copy = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
    copy->CopyFrom(CDefRef(ZuObjectRef(def)));
    copy->SetValue(model);
    return copy;
}

ZuColorPixel CColorCompoPane::HeldPixel() const
{
    // Each component to its nearest byte, as the page renders it: a
    // colour taken from the field comes back from another model a hair
    // below its byte, and the pixel's setters, which cut, would show the
    // swatch a shade off the object on the page.
    double r = 0, g = 0, b = 0;
    def->GetRGB(r, g, b);
    // A component of 0.78431 times 255 is 199.999: rounding gives 200 where cutting would give
    // 199. The three bytes are then packed with red highest and blue lowest.
    auto byte = [](double v) { return unsigned(std::lround(Clamp01(v) * 255.0)); };
    return ZuColorPixel((byte(r) << 16) | (byte(g) << 8) | byte(b));
}

double CColorCompoPane::Component(int n) const
{
    double v = 0;
    if (def.IsValid())
        Shown()->GetComponent(n, v);
    // An infinite or undefined component counts as 0, so the entries and sliders get a finite
    // number.
    return std::isfinite(v) ? v : 0.0;
}

int CColorCompoPane::ShownComponent(int n) const
{
    // The nearest whole number: a typed 29 is held as 29 / 100, which times
    // 100 comes back a hair below 29. A component read from a file may lie
    // anywhere; it stops at the ends of an int.
    const double v = std::round(Component(n) * scales[n]);
    // Converting a double outside the range of int is undefined in C++, so both ends are tested
    // first. Written as a negation, the test would catch a NaN as well; a huge component whose
    // product overflows to infinity stops at INT_MAX.
    if (!(v > double(INT_MIN)))
        return INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    return int(v);
}

void CColorCompoPane::Refresh()
{
    const ZuFlagScope ready_off(ready, false);
    if (def.IsValid()) {
        // The order matters. UpdateNames fills used, which the entries, sliders and gradients
        // consult; the scales must be set before the entries are computed. The hue bar comes
        // before the field, which takes a corner colour from it, and the slider positions come
        // before the gradients, which read a colour at the hue slider's position.
        UpdateNames();
        UpdateScales();
        UpdateEntries();
        UpdateSliderPositions();
        UpdateTransparency();
        UpdateHueBar();
        UpdateField();
        UpdateSample();
        UpdateGradients();
        UpdateIndexButtons();
        Display(true);
    }
}

void CColorCompoPane::UpdateNames()
{
    const int model = Model();
    // Model 54 keeps the names of the model shown before it. Another model without a table gets
    // empty names, which hides all its rows.
    if (model != 54) {
        const ModelRows* rows = FindModel(model);
        for (int n = 0; n < kRows; ++n)
            names[n] = (rows != nullptr && n < 4) ? rows->names[n] : "";
    }
    for (int n = 0; n < kRows; ++n) {
        if (labels[n].IsValid())
            labels[n]->SetText(ZuStringRef(names[n]));
        used[n] = names[n][0] != 0;
        const bool hide = !used[n];
        if (entries[n].IsValid()) {
            entries[n]->ChangeState(ZU_VIEW_NO_DISPLAY, hide, false);
            if (hide) {
                // Blanking the entry must not be taken for typing, so ValueChanged is held off.
                const ZuFlagScope built_off(built, false);
                entries[n]->SetText(ZuStringRef(""));
            }
            entries[n]->Display(true);
        }
        if (sliders[n].IsValid()) {
            sliders[n]->ChangeState(ZU_VIEW_NO_DISPLAY, hide, false);
            if (hide) {
                // If moving the slider sends a change, ChangeSlider ignores it while built is
                // false. Otherwise the 0 could be written to def, for row 4 as the transparency.
                const ZuFlagScope built_off(built, false);
                sliders[n]->SetPositionX(0);
            }
            sliders[n]->Display(true);
        }
    }
}

void CColorCompoPane::UpdateScales()
{
    // A model without a table keeps the earlier scales, which for 54 match the names kept by
    // UpdateNames.
    if (const ModelRows* rows = FindModel(Model()))
        for (int n = 0; n < kRows; ++n)
            scales[n] = rows->scales[n];
    char tip[32];
    for (int n = 0; n < kRows; ++n) {
        std::snprintf(tip, sizeof tip, "De 0 \xe0 %d", int(scales[n]));
        if (entries[n].IsValid())
            entries[n]->SetToolTip(ZuStringRef(tip));
    }
}

void CColorCompoPane::UpdateEntries()
{
    // Without this, a change sent by the entry would come back through ValueChanged and write the
    // rounded number: 0.123 on a scale of 100 shows as 12 and would be stored as 0.12.
    const ZuFlagScope built_off(built, false);
    for (int n = 0; n < kRows; ++n)
        if (used[n] && entries[n].IsValid())
            SetTextLineInt(entries[n], ShownComponent(n));
}

void CColorCompoPane::UpdateSliderPositions()
{
    const ZuFlagScope built_off(built, false);
    for (int n = 0; n < kRows; ++n)
        if (used[n] && sliders[n].IsValid())
            sliders[n]->SetPositionX(Component(n));
}

void CColorCompoPane::UpdateTransparency()
{
    if (!transparency.IsValid())
        return;
    const ZuFlagScope built_off(built, false);
    // The box is ticked only at exactly 1.0; a partly transparent colour shows it clear.
    transparency->SetSwitchState(Component(4) == 1.0);
    transparency->Display(true);
}

void CColorCompoPane::UpdateHueBar()
{
    if (!hue_bar.IsValid())
        return;
    double position;
    if (Model() == CColorDef::MODEL_GRAY) {
        hue_bar->SetStyle(0x10001);
        hue_bar->SetColorUL(Rgb(1, 1, 1));
        hue_bar->SetColorDL(Rgb(0, 0, 0));
        double grey = 0;
        Shown()->GetGray(grey);
        // For grey the bar runs from white to black, so the position is the complement: a grey of
        // 0.75 stands at 0.25. In the other models the position is the hue itself.
        position = 1 - grey;
    } else {
        hue_bar->SetStyle(0x10101);
        hue_bar->SetColorUL(Rgb(0, 0, 0));
        hue_bar->SetColorDL(Rgb(1, 1, 1));
        double h = 0, s = 0, b = 0;
        def->GetHSB(h, s, b);
        position = h;
    }
    hue_bar->SetPositionX(position);
    hue_bar->SetPositionY(position);
    hue_bar->Display(true);
}

void CColorCompoPane::UpdateField()
{
    if (!field.IsValid() || !hue_bar.IsValid())
        return;
    field->SetStyle(0x10003);
    ZuColorPixel top;
    // The upper left corner is the colour at the hue bar's point, so the bar must be up to date
    // before this runs. The palette style supplies the other three corners.
    hue_bar->RetColor(top);
    field->SetColorUL(top);
    double h = 0, s = 0, b = 0;
    def->GetHSB(h, s, b);
    const ZuColorPixel white = Rgb(1, 1, 1), black = Rgb(0, 0, 0);
    switch (palette_style) {
    case 0:
        corners[0] = black;
        corners[1] = white;
        corners[2] = black;
        break;
    case 1:
        corners[0] = white;
        corners[1] = black;
        corners[2] = white;
        break;
    case 2:
        // The neighbouring hues, an eighth of a turn to each side: a hue of 0.05 gives 0.925 and
        // 0.175. The last corner has no saturation and full brightness.
        corners[0] = Hsb(Shift(h, -0.125), s, b);
        corners[1] = Hsb(Shift(h, 0.125), s, b);
        corners[2] = Hsb(h, 0, 1);
        break;
    case 3:
        // A quarter turn to each side, with the opposite hue in the last corner.
        corners[0] = Hsb(Shift(h, -0.25), s, b);
        corners[1] = Hsb(Shift(h, 0.25), s, b);
        corners[2] = Hsb(Shift(h, -0.5), s, b);
        break;
    case 4:
        corners[0] = Rgb(1, 0, 0);
        corners[1] = Rgb(0, 1, 0);
        corners[2] = Rgb(0, 0, 1);
        break;
    // Takes the last button's style, 5: cyan, magenta and yellow.
    default:
        corners[0] = Rgb(0, 1, 1);
        corners[1] = Rgb(1, 0, 1);
        corners[2] = Rgb(1, 1, 0);
        break;
    }
    // In the grey model the corners are reduced to greys, to match the bar, which then holds only
    // greys.
    if (Model() == CColorDef::MODEL_GRAY)
        for (ZuColorPixel& c : corners)
            c = Grey(c);
    field->SetColorUR(corners[0]);
    field->SetColorDL(corners[1]);
    field->SetColorDR(corners[2]);
    double r = 0, g = 0, bl = 0;
    def->GetRGB(r, g, bl);
    // Done after all four corners are set, since the point is placed on the nearest colour of the
    // field as it now stands.
    field->ApplyRGB(r, g, bl);
    field->Display(true);
}

void CColorCompoPane::UpdateSample()
{
    if (!sample.IsValid())
        return;
    // The colour held, not the one under the field's point: the field
    // finds the nearest colour it has, which may not be the same.
    const ZuColorPixel c = HeldPixel();
    sample->SetStyle(0x20000);
    // With the same colour in all four corners the sample comes out flat.
    sample->SetColorUL(c);
    sample->SetColorUR(c);
    sample->SetColorDL(c);
    sample->SetColorDR(c);
    sample->Display(true);
}

void CColorCompoPane::UpdateGradients()
{
    // The helper below uses the sliders without testing them, so one missing slider stops the
    // whole update.
    for (const CColorSliderRef& s : sliders)
        if (!s.IsValid())
            return;
    const ZuColorPixel white = Rgb(1, 1, 1), black = Rgb(0, 0, 0);
    auto set = [this](int n, const ZuColorPixel& from, const ZuColorPixel& to, unsigned style) {
        sliders[n]->SetStyle(style);
        sliders[n]->SetColorUL(from);
        sliders[n]->SetColorUR(to);
    };
    switch (Model()) {
    case CColorDef::MODEL_RGB:
        set(0, black, Rgb(1, 0, 0), 0x10002);
        set(1, black, Rgb(0, 1, 0), 0x10002);
        set(2, black, Rgb(0, 0, 1), 0x10002);
        break;
    case CColorDef::MODEL_HSB: {
        set(0, black, white, 0x10102);
        ZuColorPixel c;
        // The hue slider's colour at its present point becomes the far end of the saturation and
        // brightness gradients. Its style and colours are therefore set first, and its position
        // must already be right.
        sliders[0]->RetColor(c);
        set(1, white, c, 0x10002);
        set(2, black, c, 0x10002);
        break;
    }
    case CColorDef::MODEL_CMYK:
        set(0, white, Rgb(0, 1, 1), 0x10002);
        set(1, white, Rgb(1, 0, 1), 0x10002);
        set(2, white, Rgb(1, 1, 0), 0x10002);
        set(3, white, black, 0x10002);
        break;
    case CColorDef::MODEL_GRAY:
        set(0, black, white, 0x10002);
        break;
    }
    set(4, HeldPixel(), Rgb(0.75, 0.75, 0.75), 0x10002);
    // Row 4 has its gradient set in every model, but only rows in use are displayed.
    for (int n = 0; n < kRows; ++n)
        if (used[n])
            sliders[n]->Display(true);
}

void CColorCompoPane::UpdateStyleButtons()
{
    for (int i = 0; i < kStyles; ++i)
        if (style_buttons[i].IsValid())
            SetViewOn(ZuViewRef(style_buttons[i]), i == palette_style ? 1 : 0);
}

void CColorCompoPane::UpdateIndexButtons()
{
    IDefDlg* dialog = RetDefDlg();
    // The pane may stand without a dialog, in which case there are no index buttons to update.
    if (dialog == nullptr)
        return;
    ZuObject* o = dialog->RetSelfAsObject();
    // The cast below is unchecked, so the dialog's object must first confirm that it supports the
    // interface.
    if (o == nullptr || !o->SupportsInterface(&IIndexButtons::interface))
        return;
    static_cast<IIndexButtons*>(o->CastToInterface(&IIndexButtons::interface))
        ->UpdateIndexButtons(kind);
}

bool CColorCompoPane::ValueChanged(int n)
{
    // While the code fills the entries built is false, and nothing is written back.
    if (!built || !KnownModel() || !entries[n].IsValid())
        return false;
    // Text that is not a number is refused: nothing written or reported.
    if (!CTextLineArrow::IsNumberText(entries[n]->RetText()))
        return false;
    const int v = GetTextLineInt(entries[n]);
    AdoptModel();
    // Turns the typed number back into a component: 128 on a scale of 255 is stored as about
    // 0.502. A scale of 0 gives 0 instead of a division by zero.
    def->SetComponent(n, scales[n] != 0 ? v / scales[n] : 0.0);
    UpdateHueBar();
    UpdateField();
    UpdateSample();
    // The entries are left alone here so that the text is not rewritten while the user types;
    // OnEntryDone does that later.
    UpdateSliderPositions();
    UpdateGradients();
    UpdateIndexButtons();
    NotifyChange(false, false);
    return true;
}

bool CColorCompoPane::ChangeSlider(int n)
{
    if (!built)
        return true;
    if (!def.IsValid() || !sliders[n].IsValid() || !KnownModel())
        return false;
    // The position is the component itself and needs no scale, unlike the number in the entry.
    const double p = sliders[n]->GetPositionX();
    AdoptModel();
    def->SetComponent(n, p);
    if (entries[n].IsValid()) {
        {
            // The inner block limits this to the rewriting of the entry, so the rounded number
            // does not return through ValueChanged and replace the slider's finer value.
            const ZuFlagScope built_off(built, false);
            SetTextLineInt(entries[n], ShownComponent(n));
        }
        entries[n]->Display(true);
    }
    UpdateHueBar();
    UpdateField();
    UpdateSample();
    UpdateGradients();
    UpdateIndexButtons();
    NotifyChange(false, false);
    return true;
}

bool CColorCompoPane::OnTransparency(const ZuObjectRef&, unsigned)
{
    if (!built)
        return true;
    if (!KnownModel() || !transparency.IsValid())
        return false;
    AdoptModel();
    // The switch knows only all or nothing: ticking and then clearing it on a colour of
    // transparency 0.3 leaves 0, not 0.3.
    def->SetComponent(4, transparency->RetSwitchState() ? 1.0 : 0.0);
    UpdateHueBar();
    UpdateField();
    UpdateSample();
    UpdateGradients();
    UpdateIndexButtons();
    NotifyChange(false, false);
    return true;
}

void CColorCompoPane::TakeFieldColor()
{
    ZuColorPixel c;
    field->RetColor(c);
    // The definition takes on the model being viewed before it receives the colour, so the user's
    // choice of model lasts through the edit.
    AdoptModel();
    def->SetRGB(c.RealRed(), c.RealGreen(), c.RealBlue());
    // The bar and the field are not updated: the user has just set the field's point, and redoing
    // the corners would change the colours under it.
    UpdateSample();
    UpdateEntries();
    UpdateScales();
    UpdateSliderPositions();
    UpdateGradients();
    UpdateIndexButtons();
    NotifyChange(false, false);
}

bool CColorCompoPane::OnChangePane1(const ZuObjectRef&, unsigned)
{
    if (!KnownModel() || !hue_bar.IsValid() || !field.IsValid())
        return false;
    ZuColorPixel top;
    hue_bar->RetColor(top);
    // Changing this corner changes the colour under the field's unmoved point, and that colour is
    // the one taken below, not the bar's own.
    field->SetColorUL(top);
    ZuColorPixel c;
    field->RetColor(c);
    AdoptModel();
    def->SetRGB(c.RealRed(), c.RealGreen(), c.RealBlue());
    // The corners of some palettes depend on the hue, so the field is rebuilt from the new colour.
    // The bar stays where the user put it, even if the colour taken has another hue.
    UpdateField();
    UpdateSample();
    UpdateEntries();
    UpdateScales();
    UpdateSliderPositions();
    UpdateGradients();
    UpdateIndexButtons();
    NotifyChange(false, false);
    return true;
}

bool CColorCompoPane::OnChangePane2(const ZuObjectRef&, unsigned)
{
    if (!KnownModel() || !field.IsValid())
        return false;
    TakeFieldColor();
    return true;
}

bool CColorCompoPane::ClickStyle(int style)
{
    palette_style = style;
    // Done before the test of def, so the buttons follow the click even when there is no colour to
    // show.
    UpdateStyleButtons();
    if (!def.IsValid())
        return false;
    // Another palette is another way of looking at the colour: the point
    // moves to the nearest colour the new field has, and the colour held
    // stays (taking the colour under the point would drift it at every
    // click).
    UpdateHueBar();
    UpdateField();
    // Nothing is reported, since def has not changed.
    UpdateSample();
    UpdateGradients();
    return KnownModel() && field.IsValid();
}

// Each style button has its own observer method, numbered one above the style it selects.
bool CColorCompoPane::OnClickStyle1(const ZuObjectRef&, unsigned)
{
    return ClickStyle(0);
}
bool CColorCompoPane::OnClickStyle2(const ZuObjectRef&, unsigned)
{
    return ClickStyle(1);
}
bool CColorCompoPane::OnClickStyle3(const ZuObjectRef&, unsigned)
{
    return ClickStyle(2);
}
bool CColorCompoPane::OnClickStyle4(const ZuObjectRef&, unsigned)
{
    return ClickStyle(3);
}
bool CColorCompoPane::OnClickStyle5(const ZuObjectRef&, unsigned)
{
    return ClickStyle(4);
}
bool CColorCompoPane::OnClickStyle6(const ZuObjectRef&, unsigned)
{
    return ClickStyle(5);
}
bool CColorCompoPane::OnEntryDone(const ZuObjectRef& source, unsigned)
{
    // What was typed may have been refused or held within its range: the
    // row shows what the definition holds once the user is done with it.
    for (int n = 0; n < kRows; ++n) {
        // The row is found by comparing the sender with each entry; a sender that is none of them
        // ends in false.
        if (entries[n].IsInvalid() || ZuObjectRef(entries[n]) != source)
            continue;
        if (!used[n] || !def.IsValid() || !KnownModel())
            return false;
        {
            // Text refused by ValueChanged, such as 12a, gives way to the number def still holds.
            // With built off, the rewriting is not taken for a new edit.
            const ZuFlagScope built_off(built, false);
            SetTextLineInt(entries[n], ShownComponent(n));
        }
        entries[n]->Display(true);
        return true;
    }
    return false;
}

// These observers, and those of the sliders below, only supply the row, counted from 0, to the
// common method.
bool CColorCompoPane::OnValueChanged1(const ZuObjectRef&, unsigned)
{
    return ValueChanged(0);
}
bool CColorCompoPane::OnValueChanged2(const ZuObjectRef&, unsigned)
{
    return ValueChanged(1);
}
bool CColorCompoPane::OnValueChanged3(const ZuObjectRef&, unsigned)
{
    return ValueChanged(2);
}
bool CColorCompoPane::OnValueChanged4(const ZuObjectRef&, unsigned)
{
    return ValueChanged(3);
}
bool CColorCompoPane::OnValueChanged5(const ZuObjectRef&, unsigned)
{
    return ValueChanged(4);
}
bool CColorCompoPane::OnChangeSlider1(const ZuObjectRef&, unsigned)
{
    return ChangeSlider(0);
}
bool CColorCompoPane::OnChangeSlider2(const ZuObjectRef&, unsigned)
{
    return ChangeSlider(1);
}
bool CColorCompoPane::OnChangeSlider3(const ZuObjectRef&, unsigned)
{
    return ChangeSlider(2);
}
bool CColorCompoPane::OnChangeSlider4(const ZuObjectRef&, unsigned)
{
    return ChangeSlider(3);
}
// Row 4 is the transparency, the same component that OnTransparency writes.
bool CColorCompoPane::OnChangeSlider5(const ZuObjectRef&, unsigned)
{
    return ChangeSlider(4);
}
