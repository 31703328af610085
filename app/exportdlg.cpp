/*
 * Runs the dialog that chooses the name, size, resolution, format and smoothing of an exported
 * image. It writes no image: OnFile and OnClose close the window and report notify_button1 or
 * notify_button2 to whoever observes the dialog. Sizes are held in image points; millimetres are
 * worked out from them and the resolution. Each edit handler stores the bounded value and
 * refreshes the entries that depend on it, while the flag updating is lowered so that the dialog's
 * own writes are not taken for typing. Build must run before Open.
 */
#include "app/exportdlg.h"

#include <cmath>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "si/app.h"
#include "si/atom.h"
#include "si/classfactory.h"
#include "si/control.h"
#include "si/flagscope.h"
#include "si/key.h"
#include "si/list.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/texttag.h"
#include "si/textstyle.h"
#include "si/values.h"
#include "w32/debug.h"

// Build attaches the handlers by name, so the strings given to AttachObserver there must match the
// names exported here.
ZU_IMPLEMENT_CLASS(CExportDlg, "app/exportdlg", ZU_CLASS_NOT_STORED)

ZuAtomRef CExportDlg::notify_button1;
ZuAtomRef CExportDlg::notify_button2;

ZU_EXPORT_NOTIFY(CExportDlg, button1, "notify_button1", &CExportDlg::notify_button1)
ZU_EXPORT_NOTIFY(CExportDlg, button2, "notify_button2", &CExportDlg::notify_button2)
ZU_EXPORT_ACTOR(CExportDlg, OnEditName)
ZU_EXPORT_ACTOR(CExportDlg, OnEditWidthPT)
ZU_EXPORT_ACTOR(CExportDlg, OnEditHeightPT)
ZU_EXPORT_ACTOR(CExportDlg, OnEditWidthMM)
ZU_EXPORT_ACTOR(CExportDlg, OnEditHeightMM)
ZU_EXPORT_ACTOR(CExportDlg, OnEditResol)
ZU_EXPORT_ACTOR(CExportDlg, OnEntryCommitted)
ZU_EXPORT_ACTOR(CExportDlg, OnClickList)
ZU_EXPORT_OBSERVER(CExportDlg, OnRadioAA)
ZU_EXPORT_ACTOR(CExportDlg, OnFile)
ZU_EXPORT_ACTOR(CExportDlg, OnClose)
ZU_EXPORT_NOTIFY(CExportDlg, OnEditName, "OnEditName", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnEditWidthPT, "OnEditWidthPT", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnEditHeightPT, "OnEditHeightPT", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnEditWidthMM, "OnEditWidthMM", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnEditHeightMM, "OnEditHeightMM", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnEditResol, "OnEditResol", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnEntryCommitted, "OnEntryCommitted", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnClickList, "OnClickList", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnRadioAA, "OnRadioAA", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnFile, "OnFile", nullptr)
ZU_EXPORT_NOTIFY(CExportDlg, OnClose, "OnClose", nullptr)

// The 16-colour devices write 4 bits a pixel and refuse any other depth.
const ExportFormat ExportFormatTable[] = {
    {1, "gifmono", "gif", "GIF monochrome"},
    {8, "gifgray", "gif", "GIF niveaux de gris"},
    {8, "gif8", "gif", "GIF 256 couleurs"},
    {1, "bmpmono", "bmp", "BMP monochrome"},
    {8, "bmpgray", "bmp", "BMP niveaux de gris"},
    {4, "bmp16", "bmp", "BMP 16 couleurs"},
    {8, "bmp256", "bmp", "BMP 256 couleurs"},
    {24, "bmp16m", "bmp", "BMP 16 milllions"},
    {1, "pngmono", "png", "PNG monochrome"},
    {8, "pnggray", "png", "PNG niveaux de gris"},
    {4, "png16", "png", "PNG 16 couleurs"},
    {8, "png256", "png", "PNG 256 couleurs"},
    {24, "png16m", "png", "PNG 16 milllions"},
    {1, "tifflzw", "tif", "TIFF monochrome (LZW)"},
    {24, "tiff24nc", "tif", "TIFF 16 milllions (NC)"},
    {8, "jpeggray", "jpg", "JPEG niveaux de gris"},
    {24, "jpeg", "jpg", "JPEG 16 milllions"},
    {-1, "", "", ""},
};

// The row number is the anti-aliasing setting itself, 0 to 2, and also the index of its switch.
const ExportAntiAliasing ExportAntiAliasingTable[3] = {
    {"Non", "Aucun anticr\xe9nelage"},
    {"Oui", "Anticr\xe9nelage \xe0 3 niveaux"},
    {"Super", "Anticr\xe9nelage \xe0 15 niveaux"},
};

// These bounds apply to each side of the image, both in the point entries and in ClampPoints.
const double CExportDlg::kMinPoints = 1.0;
const double CExportDlg::kMaxPoints = 10000.0;

namespace {

const double kMillimetresPerInch = 25.4;
// The reciprocal of 25.4. The two factors must stay in step, as one turns points into millimetres
// and the other turns them back.
const double kInchesPerMillimetre = 0.03937007874015748;
// The lower bound also keeps the resolution from being 0, by which UpdateWidthMM and
// UpdateHeightMM would divide.
const int kMinResolution = 1;
const int kMaxResolution = 6000;

ZuKey KeyOfKind(ZuKeyType type)
{
    ZuKey key;
    key.type = type;
    return key;
}

// Refuses zero, negative values, infinities and NaN, so a ratio of two accepted sides is not
// divided by zero.
bool IsPositive(double v)
{
    return std::isfinite(v) && v > 0;
}

double ClampPoints(double v)
{
    // Only NaN differs from itself. Both comparisons below are false for it, so without this test
    // it would come out unchanged.
    if (!(v == v))
        return CExportDlg::kMinPoints;
    return v < CExportDlg::kMinPoints   ? CExportDlg::kMinPoints
           : v > CExportDlg::kMaxPoints ? CExportDlg::kMaxPoints
                                        : v;
}

int ClampResolution(int r)
{
    return r < kMinResolution ? kMinResolution : r > kMaxResolution ? kMaxResolution : r;
}

int CountFormats()
{
    int n = 0;
    // The row with -1 bits ends the table, so a new format must go before it. The 17 rows now
    // there give valid indices 0 to 16.
    while (ExportFormatTable[n].bits_per_pixel != -1)
        ++n;
    return n;
}

} // namespace

CExportDlg::CExportDlg()
{
    // UpdateFormatList looks for this name together with bits_per_pixel, so it has to be spelled
    // as in ExportFormatTable.
    std::strcpy(device, "gifgray");
    filename = ZuNew<ZuString>(RetMemZone(), __LINE__, ZU_SRC_FILE);
}

// Builds once: while a window exists, a further call changes nothing and answers false. The
// controls are created first and filled from the held settings at the end.
bool CExportDlg::Build(int x, int y)
{
    if (window.IsValid())
        return false;
    ZuMemZone* zone = Zuvi_app_zone;
    window = ZuNew<ZuWindow>(zone, __LINE__, ZU_SRC_FILE);
    ZuWinStyle style;
    style.SetBit(0);
    style.SetBit(ZU_WINSTYLE_CLOSE_BUTTON);
    style.SetBit(ZU_WINSTYLE_TOOL);
    window->SetStyle(style);
    window->SetTitle(ZuStringRef("Exporter"));
    window->SetWindowBox(ZuRect(x, y, x + 355, y + 215));
    user_name = ZuStringRef("export");

    const ZuObjectRef self(this);
    auto tag = [&](double tx, double ty, double dx, double dy, const char* text) {
        ZuTextTagRef t = ZuNew<ZuTextTag>(zone, __LINE__, ZU_SRC_FILE);
        t->SetOrigin(tx, ty);
        t->SetSize(dx, dy);
        t->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_CENTER));
        t->SetText(ZuStringRef(text));
        t->SetParent(window);
    };
    auto box = [&](int i, double bx, double by, double dx, double dy, const char* title) {
        boxes[i] = NewBoxView(window, bx, by, dx, dy);
        if (boxes[i].IsValid()) {
            boxes[i]->DefineData(ZuAtomRef("title"), ZuValueRef(ZuObjectRef(ZuStringRef(title))));
            boxes[i]->DefineData(ZuAtomRef("enable_title"), ZuValueRef(true));
        }
    };
    auto entry = [&](Entry e, double ex, double ey, int unit, double lo, double hi, const char* tip,
                     const char* handler) {
        // A reference into entries, so the new entry is stored in its slot at once and the edit
        // handlers can find it by its index.
        CTextLineArrowRef& t = entries[e];
        t = ZuNew<CTextLineArrow>(zone, __LINE__, ZU_SRC_FILE);
        t->SetParent(window);
        t->Build(ex, ey, 57, 20, unit, false, 0x62);
        t->SetMin(lo);
        t->SetMax(hi);
        t->SetStep(10);
        t->SetToolTip(ZuStringRef(tip));
        t->AttachObserver(self, ZuTextLine::notify_user_text_changed, ZuAtomRef(handler), 0);
        t->AttachObserver(self, CTextLineArrow::notify_committed, ZuAtomRef("OnEntryCommitted"), 0);
    };

    tag(6, 6, 344, 24, "Nom de l'image \xe0 exporter :");
    name_field = ZuNew<ZuTextLine>(zone, __LINE__, ZU_SRC_FILE);
    name_field->SetOrigin(6, 30);
    name_field->SetSize(344, 24);
    name_field->ChangeStyle(ZU_CTRL_DRAW_ADORNER, true);
    name_field->SetParent(window);
    name_field->AttachObserver(self, ZuTextLine::notify_user_text_changed, ZuAtomRef("OnEditName"),
                               0);

    box(0, 6, 54, 170, 64, "Dimensions en points");
    tag(12, 72, 70, 20, "Largeur");
    entry(WIDTH_PT, 82, 72, 10, kMinPoints, kMaxPoints, "Largeur de l'image en points",
          "OnEditWidthPT");
    tag(12, 92, 70, 20, "Hauteur");
    entry(HEIGHT_PT, 82, 92, 10, kMinPoints, kMaxPoints, "Hauteur de l'image en points",
          "OnEditHeightPT");

    // The literal is cut after \xe9 because the escape would otherwise take in the e that follows,
    // itself a hexadecimal digit.
    box(1, 6, 120, 170, 90,
        "Dimensions r\xe9"
        "elles");
    tag(12, 138, 70, 20, "Largeur");
    entry(WIDTH_MM, 82, 138, 0, 1, 1000, "Largeur de l'image en millim\xe8tres", "OnEditWidthMM");
    tag(12, 158, 70, 20, "Hauteur");
    entry(HEIGHT_MM, 82, 158, 0, 1, 1000, "Hauteur de l'image en millim\xe8tres", "OnEditHeightMM");
    tag(12, 184, 70, 20, "R\xe9solution");
    entry(RESOLUTION, 82, 184, 10, kMinResolution, kMaxResolution,
          "R\xe9solution en DPI (points par pouce)", "OnEditResol");

    format_list = ZuNew<CScrollList>(zone, __LINE__, ZU_SRC_FILE);
    format_list->CreateScroller(182, 60, 167, 72);
    format_list->SetParent(window);
    // The labels go in table order, so a row of the list is also an index into ExportFormatTable.
    // UpdateName, UpdateFormatList and OnClickList rely on this; sorting the list would break
    // them.
    ZuListRef labels = ZuNew<ZuList>(zone, __LINE__, ZU_SRC_FILE);
    for (int i = 0; ExportFormatTable[i].bits_per_pixel != -1; ++i)
        labels->PushTail(ZuStringRef(ExportFormatTable[i].label));
    format_list->UpdateScroller(labels);
    format_list->AttachObserver(self, CScrollList::notify_Modify, ZuAtomRef("OnClickList"), 0);

    box(2, 182, 138, 167, 42, "Anticr\xe9nelage");
    const double switch_x[3] = {188, 236, 284};
    const double switch_dx[3] = {48, 48, 58};
    for (int i = 0; i < 3; ++i) {
        ZuSwitchRef s = ZuNew<ZuSwitch>(zone, __LINE__, ZU_SRC_FILE);
        s->SetRadioButtonMode(true);
        s->SetOrigin(switch_x[i], 156);
        s->SetSize(switch_dx[i], 16);
        s->SetTitle(ZuStringRef(ExportAntiAliasingTable[i].label));
        s->SetToolTip(ZuStringRef(ExportAntiAliasingTable[i].tool_tip));
        // The three switches share one handler, which tells them apart by this tag: 101 is the
        // middle one, setting 1. OnRadioAA subtracts the same 100.
        s->SetUserTag(100 + i);
        s->SetParent(window);
        s->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnRadioAA"), 0);
        switches[i] = s;
    }

    CButtonRef confirm;
    NewIconButton(confirm, window, 184, 186, 80, 24, -1, -1);
    if (confirm.IsValid()) {
        confirm->SetText(ZuStringRef("Exporter"), ZuTextStyle::none, true);
        confirm->SetKeyAlt(KeyOfKind(ZU_KEY_RETURN));
        SetViewOn(confirm, 1);
        confirm->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnFile"), 0);
    }
    CButtonRef cancel;
    NewIconButton(cancel, window, 270, 186, 80, 24, -1, -1);
    if (cancel.IsValid()) {
        cancel->SetText(ZuStringRef("Annuler"), ZuTextStyle::none, true);
        cancel->SetKeyAlt(KeyOfKind(ZU_KEY_ESCAPE));
        cancel->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnClose"), 0);
    }

    // UpdateFormatList has to come before UpdateName, which takes the extension from the selected
    // row.
    UpdateWidthPT();
    UpdateHeightPT();
    UpdateWidthMM();
    UpdateHeightMM();
    UpdateResol();
    UpdateFormatList();
    UpdateAntiAliasing();
    UpdateName();
    return true;
}

void CExportDlg::Open(ZuWindowRef parent)
{
    // Nothing to open before Build or after Delete. The name field needs no test of its own, since
    // Build creates it along with the window and Delete drops both.
    if (window.IsInvalid())
        return;
    name_field->SetFirstActive();
    window->SetMainResponder(name_field, false);
    window->Open();
    window->Display(false);
    window->ShowNormal();
    window->ActivateAsFrontWindow(true);
    window->SetModalWindowParent(parent);
}

bool CExportDlg::SetSize(const double size[2])
{
    if (size == nullptr || !IsPositive(size[0]) || !IsPositive(size[1]))
        return false;
    // The ratio is taken from the size as given, before any shrinking or clamping, and later edits
    // follow it through FollowWidth and FollowHeight.
    ratio = size[0] / size[1];
    double w = size[0], h = size[1];
    // Beyond the bounds both shrink by the same factor, so the image keeps
    // the page's proportions as far as the bounds allow.
    const double larger = w > h ? w : h;
    // For example 20000 by 10000 is halved to 10000 by 5000. With 20000 by 1 the short side
    // becomes 0.5, which ClampPoints then raises to 1, and the proportions give way.
    if (larger > kMaxPoints) {
        w *= kMaxPoints / larger;
        h *= kMaxPoints / larger;
    }
    width = ClampPoints(w);
    height = ClampPoints(h);
    UpdateWidthPT();
    UpdateHeightPT();
    UpdateWidthMM();
    UpdateHeightMM();
    return true;
}

bool CExportDlg::SetRatio(double new_ratio)
{
    // A ratio of 0 means that the sides are independent, and an unusable value selects just that.
    // Otherwise the width stays and the height follows: width 1000 with ratio 2 gives height 500.
    ratio = IsPositive(new_ratio) ? new_ratio : 0;
    if (ratio != 0) {
        height = ClampPoints(width / ratio);
        UpdateHeightPT();
        UpdateHeightMM();
    }
    return true;
}

bool CExportDlg::SetSettings(const double size[2], int new_resolution, int new_bits,
                             const char* new_device, int new_anti_aliasing)
{
    // Everything is checked before anything is stored, so a refused call leaves the settings as
    // they were. The memchr test demands a terminator within DEVICE_SIZE characters, which bounds
    // the strcpy below.
    if (size == nullptr || new_device == nullptr ||
        std::memchr(new_device, 0, DEVICE_SIZE) == nullptr || new_anti_aliasing < 0 ||
        new_anti_aliasing > 2)
        return false;
    // Each side is clamped by itself and the ratio is left alone; unlike SetSize, this does not
    // tie the sides to the given proportions.
    width = ClampPoints(size[0]);
    height = ClampPoints(size[1]);
    resolution = ClampResolution(new_resolution);
    bits_per_pixel = new_bits;
    std::strcpy(device, new_device);
    anti_aliasing = new_anti_aliasing;
    UpdateWidthPT();
    UpdateHeightPT();
    UpdateWidthMM();
    UpdateHeightMM();
    UpdateResol();
    UpdateFormatList();
    // This may still change the setting just stored: with 1 bit per pixel, a requested 2 ends as
    // 0.
    UpdateAntiAliasing();
    return true;
}

// Any pointer may be null, and that value is then left out.
bool CExportDlg::GetSettings(double size[2], int* out_resolution, int* out_bits, char* out_device,
                             int* out_anti_aliasing) const
{
    if (size != nullptr) {
        size[0] = width;
        size[1] = height;
    }
    if (out_resolution != nullptr)
        *out_resolution = resolution;
    if (out_bits != nullptr)
        *out_bits = bits_per_pixel;
    if (out_device != nullptr) {
        // The caller's buffer must hold DEVICE_SIZE characters whatever the length of the name,
        // because strncpy fills the unused rest with zeros.
        std::strncpy(out_device, device, DEVICE_SIZE - 1);
        out_device[DEVICE_SIZE - 1] = '\0';
    }
    if (out_anti_aliasing != nullptr)
        *out_anti_aliasing = anti_aliasing;
    return true;
}

bool CExportDlg::SetFilename(const ZuStringRef& name)
{
    // An empty handle becomes an empty string. UpdateName then gives the name the extension of the
    // selected format: "photo.png" becomes "photo.gif" when a GIF row is selected.
    filename = name.IsValid() ? name : ZuStringRef("");
    UpdateName();
    return true;
}

ZuAtomRef CExportDlg::RetUserName()
{
    // The fallback answers before Build has set the name and after Delete has dropped it.
    return ZuAtomRef(user_name.IsValid() ? user_name : ZuStringRef("export"));
}

void CExportDlg::Delete()
{
    // The switches are deleted one by one before the window is killed. Once the handles are empty,
    // Open returns at once and the refreshing methods skip their controls.
    for (ZuSwitchRef& s : switches) {
        if (s.IsValid())
            s->Delete();
        s = ZuSwitchRef();
    }
    if (window.IsValid())
        window->Kill();
    window = ZuWindowRef();
    user_name = ZuStringRef();
    filename = ZuStringRef();
    name_field = ZuTextLineRef();
    for (CTextLineArrowRef& e : entries)
        e = CTextLineArrowRef();
    format_list = CScrollListRef();
    for (ZuViewRef& b : boxes)
        b = ZuViewRef();
    ZuObject::Delete();
}

// ------------------------------------------------------------- refreshing

void CExportDlg::SetEntry(Entry e, double value)
{
    if (entries[e].IsInvalid())
        return;
    // Without this, a notification from SetValue would reach the edit handler, which would store
    // the value again and refresh the other side, whose handler would in turn do the same to this
    // one.
    const ZuFlagScope updating_off(updating, false);
    entries[e]->SetValue(value);
}

void CExportDlg::UpdateWidthPT()
{
    SetEntry(WIDTH_PT, width);
}

void CExportDlg::UpdateHeightPT()
{
    SetEntry(HEIGHT_PT, height);
}

void CExportDlg::UpdateWidthMM()
{
    // Points divided by points per inch give inches: 600 points at 300 DPI are 2 inches, shown as
    // 50.8 mm.
    SetEntry(WIDTH_MM, width * kMillimetresPerInch / resolution);
}

void CExportDlg::UpdateHeightMM()
{
    SetEntry(HEIGHT_MM, height * kMillimetresPerInch / resolution);
}

void CExportDlg::UpdateResol()
{
    SetEntry(RESOLUTION, resolution);
}

void CExportDlg::UpdateName()
{
    // The extension is edited on a new string, so the one handed to SetFilename is not altered.
    ZuStringRef name = ZuNew<ZuString>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    if (filename.IsValid())
        name->SetString(filename, 0);
    // Without a list or a selected row the name is shown as it stands, with no extension added or
    // replaced.
    const int row = format_list.IsValid() ? format_list->RetSelected() : -1;
    if (row >= 0 && row < CountFormats()) {
        // Only a dot after the last "/" starts an extension: a dot in a
        // folder's name is part of the folder.
        const unsigned length = name->CharacterCount();
        unsigned dot = length, slash = length;
        const bool has_dot = name->Find(ZuStringRef("."), dot, -1);
        const bool has_slash = name->Find(ZuStringRef("/"), slash, -1);
        // "sol.png" is cut to "sol" before the new extension is added. In "plans.v2/sol" the last
        // dot comes before the slash, so nothing is cut and the result is "plans.v2/sol.gif".
        if (has_dot && (!has_slash || dot > slash)) {
            ZuStringRef cut;
            name->MakeLeft(dot, cut);
            name = cut;
        }
        name->AppendString(".");
        name->AppendString(ExportFormatTable[row].extension);
        // The completed name becomes the held one, so what the field shows is what will be
        // reported. An empty name turns into a bare extension such as ".gif", which OnFile tests
        // for.
        filename = name;
    }
    if (name_field.IsValid()) {
        // Keeps OnEditName from taking this text for the user's typing.
        const ZuFlagScope updating_off(updating, false);
        name_field->SetText(filename.IsValid() ? filename : ZuStringRef(""));
        name_field->Display(true);
    }
}

void CExportDlg::UpdateFormatList()
{
    if (format_list.IsInvalid())
        return;
    // Both the depth and the device must match. A pair that the table lacks selects row 0.
    int found = 0;
    for (int i = 0; ExportFormatTable[i].bits_per_pixel != -1; ++i)
        if (ExportFormatTable[i].bits_per_pixel == bits_per_pixel &&
            std::strcmp(ExportFormatTable[i].device, device) == 0) {
            found = i;
            break;
        }
    format_list->Select(found);
    format_list->Display(true);
}

void CExportDlg::UpdateAntiAliasing()
{
    const bool monochrome = bits_per_pixel == 1;
    // One bit per pixel has no intermediate shades to smooth with. The earlier choice is not
    // remembered: going back to a colour format leaves the setting at 0.
    if (monochrome)
        anti_aliasing = 0;
    // Switch 0, no smoothing, stays enabled because it is the one setting open to a monochrome
    // format.
    for (int i = 1; i < 3; ++i)
        if (switches[i].IsValid())
            SetViewEnabled(switches[i], !monochrome);
    for (int i = 0; i < 3; ++i)
        if (switches[i].IsValid()) {
            switches[i]->SetSwitchState(i == anti_aliasing);
            switches[i]->Display(true);
        }
}

void CExportDlg::FollowWidth()
{
    if (ratio == 0)
        return;
    // The ratio is width over height. The bounds win over it: with ratio 0.5, a width of 8000 asks
    // for a height of 16000 and gets 10000, and the width is not corrected in return.
    height = ClampPoints(width / ratio);
    UpdateHeightPT();
    UpdateHeightMM();
}

void CExportDlg::FollowHeight()
{
    if (ratio == 0)
        return;
    // The inverse of FollowWidth: height 500 with ratio 2 gives width 1000. Only the other side's
    // entries are refreshed, so the one being typed in is left alone.
    width = ClampPoints(height * ratio);
    UpdateWidthPT();
    UpdateWidthMM();
}

// ------------------------------------------------------------- handlers

bool CExportDlg::OnEditName()
{
    if (!updating || name_field.IsInvalid())
        return false;
    // The text is copied into a string of the dialog's own. The extension is not touched during
    // typing; OnFile completes it through UpdateName.
    ZuStringRef typed = ZuNew<ZuString>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    const ZuStringRef text = name_field->RetText();
    if (text.IsValid())
        typed->SetString(text, 0);
    filename = typed;
    return true;
}

bool CExportDlg::OnEditWidthPT()
{
    if (!updating)
        return false;
    // The entry being typed in is not rewritten here, so the held width may differ from the text
    // until OnEntryCommitted shows it.
    width = ClampPoints(entries[WIDTH_PT]->GetValue());
    // The millimetres of this side are refreshed here, since FollowWidth deals only with the
    // height and does nothing when the ratio is 0.
    UpdateWidthMM();
    FollowWidth();
    return true;
}

bool CExportDlg::OnEditHeightPT()
{
    if (!updating)
        return false;
    height = ClampPoints(entries[HEIGHT_PT]->GetValue());
    UpdateHeightMM();
    FollowHeight();
    return true;
}

bool CExportDlg::OnEditWidthMM()
{
    if (!updating)
        return false;
    // For example 50.8 mm at 300 DPI gives 600 points. The resolution must be the current one, as
    // the size is kept in points only.
    width = ClampPoints(entries[WIDTH_MM]->GetValue() * resolution * kInchesPerMillimetre);
    UpdateWidthPT();
    FollowWidth();
    return true;
}

bool CExportDlg::OnEditHeightMM()
{
    if (!updating)
        return false;
    height = ClampPoints(entries[HEIGHT_MM]->GetValue() * resolution * kInchesPerMillimetre);
    UpdateHeightPT();
    FollowHeight();
    return true;
}

bool CExportDlg::OnEditResol()
{
    if (!updating)
        return false;
    // The conversion drops the fraction before clamping: 72.9 becomes 72, and 0.5 becomes 0 and
    // then 1.
    resolution = ClampResolution(int(entries[RESOLUTION]->GetValue()));
    // The points stay and the real size gives way: 3000 points measure 254 mm at 300 DPI and 127
    // mm at 600.
    UpdateWidthMM();
    UpdateHeightMM();
    return true;
}

bool CExportDlg::OnEntryCommitted()
{
    // The settings may differ from what was typed: sizes and resolution
    // are held within their bounds, the resolution in whole dots, and a
    // size typed in millimetres is held in points.
    UpdateWidthPT();
    UpdateHeightPT();
    UpdateWidthMM();
    UpdateHeightMM();
    UpdateResol();
    return true;
}

bool CExportDlg::OnClickList()
{
    if (format_list.IsInvalid())
        return false;
    const int row = format_list->RetSelected();
    // Covers a list with no selected row as well as an index past the table, and leaves the format
    // as it was.
    if (row < 0 || row >= CountFormats())
        return false;
    // The depth has to be stored before UpdateAntiAliasing, which reads it to decide whether
    // smoothing is allowed.
    bits_per_pixel = ExportFormatTable[row].bits_per_pixel;
    std::strcpy(device, ExportFormatTable[row].device);
    UpdateName();
    UpdateAntiAliasing();
    return true;
}

bool CExportDlg::OnRadioAA(const ZuObjectRef& source, unsigned)
{
    // The tag is read through a view handle, so a source of another kind is turned away first.
    if (source.IsInvalid() || !source->IsKindOf(ZuViewRef::RetRuntime()))
        return false;
    const int setting = ZuViewRef(source)->RetUserTag() - 100;
    if (setting < 0 || setting > 2)
        return false;
    // With a monochrome format the call below puts the setting back to 0.
    anti_aliasing = setting;
    // Exactly the chosen switch is on, whatever the switches did by
    // themselves.
    UpdateAntiAliasing();
    return true;
}

bool CExportDlg::OnFile()
{
    // Return, the button's key, reaches no entry: a typing there ends
    // here, and the entries show the settings held.
    OnEntryCommitted();
    UpdateName();
    // UpdateName has just added the extension, and every extension in the table has three letters,
    // so an empty name is now four characters long, as in ".gif". Anything longer has at least one
    // character of its own.
    if (filename.IsInvalid() || filename->CharacterCount() <= 4) {
        // The dialog stays open for a name; the user is told why nothing
        // was written.
        std::string text = "Impossible de cr\xe9"
                           "er l'image \xab ";
        // AccessLatin may give null, which must not be appended to a std::string, so an empty text
        // takes its place.
        text += filename.IsValid() && filename->AccessLatin() ? filename->AccessLatin() : "";
        text += " \xbb :\nle nom du fichier est vide.";
        MessageBoxA(nullptr, text.c_str(), "Lumbra", MB_OK | MB_ICONWARNING);
        return false;
    }
    // The window is closed before the report is sent, and the export itself is left to the
    // observer, which can fetch the choices with GetSettings.
    if (window.IsValid())
        window->Close();
    ZuApp::Current()->ReportAsync(ZuObjectRef(this), notify_button1);
    return true;
}

bool CExportDlg::OnClose()
{
    // The entries show the settings kept for the next opening.
    OnEntryCommitted();
    if (window.IsValid())
        window->Close();
    // Cancelling differs from confirming only in this notification and in skipping the name check,
    // so an empty name does not keep the dialog open.
    ZuApp::Current()->ReportAsync(ZuObjectRef(this), notify_button2);
    return true;
}
