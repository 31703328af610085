// CGridSetup: the tab "Grille" of the settings window: the magnetic grid
// of the view settings. Two steps (held equal while the link switch is
// on), the grid's origin, and whether the grid is shown and magnetic. The
// grid's origin is counted from the user origin, which the rulers' pane
// edits: the rulers and the coordinates shown stay where they are. Each
// change is written at once, redrawn on the page without rendering it
// again, and the tool and the check mark of "SwapGrid" follow. Steps
// (0 .. 100 mm) and origins (from 100 mm before the rulers' zero to 100 mm
// beyond the page's centre) are typed in the document's main unit; the
// link belongs to the pane and starts on. The origin is shown, typed and
// kept as the rulers and the status line count, from the page's lower-left
// corner (plus the user origin): 0 puts the grid on the rulers' round
// numbers, where it stays when the page changes size.
#ifndef LUMBRA_APP_GRIDSETUP_H
#define LUMBRA_APP_GRIDSETUP_H

#include "app/setuppane.h"
#include "app/textlinearrow.h"
#include "si/switch.h"

ZU_HANDLE(CGridSetup, CSetupPane)
class CGridSetup : public CSetupPane {
    ZU_CLASS(CGridSetup, CSetupPane)
public:
    CGridSetup() {}

    bool Build() override;
    void BuildContents(int x, int y) override;
    // The stored steps, origins and switches shown; nothing before the
    // pane has view settings.
    void Update(int topic, int item) override;
    void Delete() override;

    // The entry handlers do nothing and answer false while the pane
    // writes into its entries.
    bool OnEditStepX();
    bool OnEditStepY();
    bool OnSwitchLink();
    bool OnEditOriginX();
    bool OnEditOriginY();
    // The typing in an entry has ended: the entries show the settings.
    bool OnEntryCommitted();
    bool OnSwitchShow();
    bool OnSwitchActive();

    bool IsLinked() const { return linked; }
    const CTextLineArrowRef& RetStepX() const { return step_x; }
    const CTextLineArrowRef& RetStepY() const { return step_y; }
    const CTextLineArrowRef& RetOriginX() const { return origin_x; }
    const CTextLineArrowRef& RetOriginY() const { return origin_y; }
    const ZuSwitchRef& RetLinkSwitch() const { return link_switch; }
    const ZuSwitchRef& RetShowSwitch() const { return show_switch; }
    const ZuSwitchRef& RetActiveSwitch() const { return active_switch; }

private:
    // Writes a stored value into an entry without its handler acting.
    void Show(const CTextLineArrowRef& entry, double value);
    // The four entries show the stored steps and origin.
    void ShowSteps();
    // The page's centre from the rulers' zero: half the page.
    DPoint PageCentre() const;
    // The page redrawn without rendering, the tool and "SwapGrid" updated.
    void RefreshPage();

    bool ready = true;
    bool linked = true;
    CTextLineArrowRef step_x;
    CTextLineArrowRef step_y;
    CTextLineArrowRef origin_x;
    CTextLineArrowRef origin_y;
    ZuSwitchRef link_switch;
    ZuSwitchRef show_switch;
    ZuSwitchRef active_switch;
};
ZU_CLASS_END(CGridSetup)

#endif
