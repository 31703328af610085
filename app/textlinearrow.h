// CTextLineArrow: the numeric entry of the panes, setups and dialogs: a
// one-line text that shows a value in a unit, followed on its right by a
// unit button, a pair of small plus and minus arrows and, when asked, a
// slider. The parts are siblings of the entry in its parent, placed by
// Build and following the entry's parent and geometry.
//
// The value lives between a minimum and a maximum, in the base quantity
// of the unit (millimetres for lengths, a fraction for per cent, radians
// for degrees); the text is only its display. The user types, steps with
// the arrows or Page Up / Page Down, or slides; the entry then reports
// "notify_user_text_changed". SetValue, SetUnit and the unit button never
// report.
//
// SetValue shows the value as it is held, also beyond the bounds (the
// text never shows a bound in place of the value); what the entry reads
// back (GetValue) and what it takes from typing, steps and the slider is
// kept within the bounds. A number wider than the box shows its start.
//
// Typed text is read for the number that leads it ("12x" reads 12, an
// empty text 0). Text that begins with no number (letters, a lone sign or
// point) is refused: it is not reported, and value and slider stay. A
// number beyond a double's range is refused too: the value goes back to
// the one held before the typing began (reported when the numbers typed
// on the way had changed it).
//
// Return (or Enter), Tab, leaving the entry, a press anywhere off it and a
// step of the arrows or page keys end the typing: the entry shows the
// value it took (clamped, in its unit's format; the last value again for
// refused text) and reports "notify_committed". The owner then shows what
// it holds, which may differ from what was typed when it refused or
// limited the value. A step starts from the value shown, so an owner that
// shows what it holds after each one has every step start from there; a
// value held beyond a bound steps only towards the bounds.
#ifndef LUMBRA_APP_TEXTLINEARROW_H
#define LUMBRA_APP_TEXTLINEARROW_H

#include <cstddef>

#include "app/ichangeunit.h"
#include "app/slider.h"
#include "si/icon.h"
#include "si/textline.h"

ZU_HANDLE(CTextLineArrow, ZuTextLine)

class CTextLineArrow : public ZuTextLine, public IChangeUnit {
    ZU_CLASS(CTextLineArrow, ZuTextLine)
public:
    CTextLineArrow() {}

    void Delete() override;

    // Lays the entry and its parts out in the parent's coordinates and
    // binds them; unit 0 is the document's main unit.
    bool Build(double x, double y, double width, double height, int unit, bool with_slider,
               unsigned slider_style);

    bool SetValue(double value);
    double GetValue() const;
    bool SetUnit(int unit);
    int GetUnit() const { return unit; }
    bool SetStep(double v);
    double GetStep() const { return step; }
    bool SetMax(double v);
    double GetMax() const { return maximum; }
    bool SetMin(double v);
    double GetMin() const { return minimum; }
    bool SetSliderLog(double v);
    double GetSliderLog() const;
    bool SetSliderGrad(unsigned count);
    unsigned GetSliderGrad() const;
    bool SetSliderSubdiv(unsigned count);
    unsigned GetSliderSubdiv() const;

    const ZuIconRef& RetUnitButton() const { return unit_button; }
    const ZuIconRef& RetPlusArrow() const { return plus_arrow; }
    const ZuIconRef& RetMinusArrow() const { return minus_arrow; }
    const CSliderRef& RetSlider() const { return slider; }
    // The icon that shows a unit.
    static const char* UnitIconName(int unit);

    // The tool tip T of the entry: the arrows "[+] " T and "[-] " T, the
    // slider T, the entry T with the range of its bounds at this moment.
    bool SetToolTip(const ZuStringRef& text) override;
    bool SetEnable(bool on) override;
    virtual bool SetVisible(bool visible);
    virtual void DisplayAll();

    void KeyDown(const ZuEventRef& event) override;
    void DragNotify(const ZuEventRef& event) override;
    void NotifyGeometryChange(const ZuRect& old_box) override;
    bool SetWindow(const ZuWindowRef& window) override;
    bool SetParent(const ZuViewRef& parent) override;
    void ResignMain() override;
    bool PressedElsewhere() override;
    void NotifyTextChange(bool user) override;

    // Handlers bound by name.
    bool OnClickUnit(const ZuObjectRef& source, unsigned id);
    bool OnClickPlus(const ZuObjectRef& source, unsigned id);
    bool OnClickMinus(const ZuObjectRef& source, unsigned id);
    bool OnTextChange(const ZuObjectRef& source, unsigned id);
    bool OnSliderChange(const ZuObjectRef& source, unsigned id);

    // IChangeUnit: the document's unit changed.
    void ChangeUnit(int new_unit) override;

    static ZuAtomRef notify_committed;

    // Whether a text reads as a number: ReadNumberText's answer.
    static bool IsNumberText(const ZuStringRef& text);
    // The number that leads a text, after blanks and an optional sign
    // (digits with an optional point and exponent; "12x" reads 12), 0 for
    // an empty or blank text. False, leaving value, for a text that begins
    // with no number (letters, a lone sign or point) or one beyond a
    // double's range.
    static bool ReadNumberText(const ZuStringRef& text, double& value);

    // Whether the text is the user's typing, not yet ended.
    bool IsTyped() const { return typed; }

private:
    enum Reading { NUMBER, NO_NUMBER, BEYOND_RANGE };
    static Reading ReadNumber(const ZuStringRef& text, double& value);
    // The text SetValue writes for a value.
    void FormatValue(char* out, std::size_t room, double value) const;
    // Scrolls a text that does not show whole back to its start.
    void ShowStart();
    bool IsWholeUnit() const { return unit == 10 || unit == 14; }
    // Into [minimum, maximum] (the minimum wins when they cross); what is
    // not a number gives the minimum.
    double Clamp(double v) const;
    // The value the text stands for: the exact value last set or typed
    // while the text still shows it, else what the text reads. A change of
    // unit writes that, so that a value is rounded once, never its rounded
    // text again.
    double ShownValue() const;
    void Step(double direction);
    void UpdateSlider();
    void SetUnitIcon();
    void PlaceParts();
    // Ends the typing: shows the value taken, reports "notify_committed".
    void Commit();

    int unit = 11;
    ZuIconRef unit_button;
    ZuIconRef plus_arrow;
    ZuIconRef minus_arrow;
    CSliderRef slider;
    double step = 1.0;
    double minimum = -10000.0;
    double maximum = 10000.0;
    // The last value shown or typed as a number.
    double last_value = 0.0;
    // Whether the text is the user's typing, not yet committed.
    bool typed = false;
    // The value held when the typing began.
    double typing_start = 0.0;
};
ZU_CLASS_END(CTextLineArrow)

#endif
