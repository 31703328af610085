/*
 * Holds one row of numbers per index and converts it between RGB, CMYK, HSB and grey. The free
 * functions do the arithmetic on plain doubles; getters feed them the current row, while setters
 * clamp, convert and write back. RGB is the meeting point between models, with direct routes for
 * some pairs. Reads go through Row and writes through WritableRow, which makes the memory for the
 * later indexes when first needed. Comparison, copying and storage work on the raw rows.
 */
#include "app/colordef.h"

#include "si/memzone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "si/rtclass.h"
#include "si/storage.h"

ZU_IMPLEMENT_CLASS(CColorDef, "app/colordef", ZU_CLASS_PLAIN)

namespace {

// A value that is not a number fails both comparisons and becomes 0.
double Clamp01(double v)
{
    if (!(v >= 0.0))
        return 0.0;
    if (v > 1.0)
        return 1.0;
    return v;
}

double Min2(double a, double b)
{
    return a < b ? a : b;
}
double Max2(double a, double b)
{
    return a > b ? a : b;
}

double RgbToGray(double r, double g, double b)
{
    return 0.3 * r + 0.59 * g + 0.11 * b;
}

void CmykToRgb(double c, double m, double y, double k, double& r, double& g, double& b)
{
    r = 1.0 - Min2(1.0, c + k);
    g = 1.0 - Min2(1.0, m + k);
    b = 1.0 - Min2(1.0, y + k);
}

// Weighs the inks as RgbToGray weighs the light, but caps once, after adding up. With c 1 and k
// 0.5 this gives 1 - 0.8 = 0.2, where a route through RGB would cap red first and give 0.35.
double CmykToGray(double c, double m, double y, double k)
{
    return 1.0 - Min2(1.0, k + 0.3 * c + 0.59 * m + 0.11 * y);
}

// Takes the part common to all three inks out as black, so at least one of c, m and y ends at 0.
// For 0.5, 0.25, 0.25 the complements are 0.5, 0.75, 0.75; k becomes 0.5 and leaves 0, 0.25, 0.25.
void RgbToCmyk(double r, double g, double b, double& c, double& m, double& y, double& k)
{
    c = 1.0 - r;
    m = 1.0 - g;
    y = 1.0 - b;
    k = Min2(c, Min2(m, y));
    c = Clamp01(c - k);
    m = Clamp01(m - k);
    y = Clamp01(y - k);
}

// Gives h as a fraction of the full circle, not in degrees. For 0, 0.5, 1 both v and d are 1 and
// blue is largest, so h = 4 + 0.5 - 1 = 3.5 sixths, or 210 degrees, returned as about 0.583.
void RgbToHsb(double r, double g, double b, double& h, double& s, double& v)
{
    v = Max2(r, Max2(g, b));
    const double d = v - Min2(r, Min2(g, b));
    if (v == 0.0) {
        s = 0.0;
        h = 0.0;
        return;
    }
    s = d / v;
    if (d == 0.0) {
        // No hue to speak of: it reads back as 0.
        h = 0.0;
        return;
    }
    const double rc = (v - r) / d;
    const double gc = (v - g) / d;
    const double bc = (v - b) / d;
    // The largest component picks the part of the circle and the other two place the hue within
    // it. A tie gives the same hue by either branch: yellow (1, 1, 0) comes to 1 sixth from both.
    if (r == v)
        h = bc - gc;
    else if (g == v)
        h = 2.0 + rc - bc;
    else
        h = 4.0 + gc - rc;
    h *= 60.0;
    // Reds leaning to blue come out negative: 1, 0, 0.5 gives -30 degrees, which becomes 330.
    if (h < 0.0)
        h += 360.0;
    h /= 360.0;
}

// h, s and v in 0..1.
void HsbToRgb(double h, double s, double v, double& r, double& g, double& b)
{
    double hue = 360.0 * h;
    if (hue >= 360.0)
        hue = 0.0;
    if (s == 0.0) {
        r = g = b = v;
        return;
    }
    const double x = hue / 60.0;
    int i = int(std::floor(x));
    if (i > 5)
        i = 5;
    // f is how far the hue lies into its 60 degree sector; p is the lowest component, q falls and
    // t rises across the sector. With h at 210 degrees and s and v at 1, x is 3.5, so sector 3
    // gives 0, 0.5, 1.
    const double f = x - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (i) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
}

} // namespace

const double CColorDef::kZeroRow[CColorDef::ROW] = {};

CColorDef::CColorDef()
{
    SetAllValues(MODEL_RGB);
}

CColorDef::~CColorDef()
{
    if (more != nullptr)
        ZuMemZone::FreeAnyZone(more, __LINE__, ZU_SRC_FILE);
}

// Gives a row for writing and makes the zeroed block for rows 1 to 9 if it is missing. A pointer
// taken earlier from Row may still lead to the shared zero row, so fetch it again after this call.
double* CColorDef::WritableRow(int i)
{
    if (i == 0)
        return first;
    if (more == nullptr) {
        // In the colour's zone: a zone that goes takes it along, as it
        // takes the colour, whether the colour's destructor runs or not.
        const size_t bytes = sizeof(double) * (MAX_VALUES - 1) * ROW;
        void* block = AllocPart(unsigned(bytes), "CColorDef rows", __LINE__, ZU_SRC_FILE);
        std::memset(block, 0, bytes);
        more = static_cast<double(*)[ROW]>(block);
    }
    return more[i - 1];
}

// ---------------------------------------------------------------- comparison and copy

bool CColorDef::IsEqualCurrent(const CDefRef& other) const
{
    CColorDefRef ref(other);
    const CColorDef* o = ref.CheckAndResolve();
    // Each side uses its own current index, so the two may differ. The models have to match too:
    // the same grey held as RGB and as model 53 counts as unequal, as does another transparency.
    const int i = index, j = o->index;
    if (values[i] != o->values[j])
        return false;
    const double *a = Row(i), *b = o->Row(j);
    for (int n = 0; n < ROW; n++)
        if (a[n] != b[n])
            return false;
    return true;
}

bool CColorDef::IsEqualAll(const CDefRef& other) const
{
    CColorDefRef ref(other);
    const CColorDef* o = ref.CheckAndResolve();
    if (count != o->count)
        return false;
    for (int i = 0; i < count; i++) {
        if (values[i] != o->values[i])
            return false;
        const double *a = Row(i), *b = o->Row(i);
        for (int n = 0; n < ROW; n++)
            if (a[n] != b[n])
                return false;
    }
    return true;
}

void CColorDef::CopyFrom(const CDefRef& other)
{
    CColorDefRef ref(other);
    const CColorDef* o = ref.CheckAndResolve();
    CDef::CopyFrom(other);
    if (o == this)
        return;
    std::memcpy(first, o->first, sizeof first);
    // A source without the block stands for nine zero rows, so a block already present here is
    // cleared, not freed, to match.
    if (o->more != nullptr)
        std::memcpy(WritableRow(1), o->more, sizeof(double) * (MAX_VALUES - 1) * ROW);
    else if (more != nullptr)
        std::memset(more, 0, sizeof(double) * (MAX_VALUES - 1) * ROW);
}

void CColorDef::CloneTo(CDefRef& out) const
{
    CloneSelf(out);
}

int CColorDef::GetType() const
{
    return 20;
}

// ---------------------------------------------------------------- models

bool CColorDef::SetValue(int model)
{
    if (model == values[index])
        return CDef::SetValue(model);
    // The getters below still read this row under the old model, so their results wait in locals
    // and values[index] changes last. Changing either earlier would convert from a half-changed
    // colour. The transparency, element 4, stays as it is.
    double* c = WritableRow(index);
    double a = 0.0, b = 0.0, d = 0.0, e = 0.0;
    switch (model) {
    case MODEL_CMYK:
        GetCMYK(a, b, d, e);
        break;
    case MODEL_HSB:
        GetHSB(a, b, d);
        break;
    case MODEL_GRAY:
        GetGray(a);
        break;
    default:
        GetRGB(a, b, d);
        break;
    }
    c[0] = a;
    c[1] = b;
    c[2] = d;
    c[3] = e;
    values[index] = model;
    return true;
}

void CColorDef::GetRGB(double& r, double& g, double& b) const
{
    const double* c = Row(index);
    // Clamped on reading because RestoreInstance takes rows from storage without a range check.
    const double c0 = Clamp01(c[0]), c1 = Clamp01(c[1]), c2 = Clamp01(c[2]), c3 = Clamp01(c[3]);
    switch (values[index]) {
    case MODEL_CMYK:
        CmykToRgb(c0, c1, c2, c3, r, g, b);
        break;
    case MODEL_HSB:
        HsbToRgb(c0, c1, c2, r, g, b);
        break;
    case MODEL_GRAY:
        r = g = b = c0;
        break;
    default:
        r = c0;
        g = c1;
        b = c2;
        break;
    }
    r = Clamp01(r);
    g = Clamp01(g);
    b = Clamp01(b);
}

void CColorDef::GetGray(double& gray) const
{
    const double* c = Row(index);
    switch (values[index]) {
    case MODEL_CMYK:
        gray = CmykToGray(Clamp01(c[0]), Clamp01(c[1]), Clamp01(c[2]), Clamp01(c[3]));
        break;
    case MODEL_GRAY:
        gray = c[0];
        break;
    default: {
        double r, g, b;
        GetRGB(r, g, b);
        gray = RgbToGray(r, g, b);
        break;
    }
    }
    gray = Clamp01(gray);
}

void CColorDef::GetHSB(double& h, double& s, double& v) const
{
    const double* c = Row(index);
    // Read straight from the row, so an HSB colour keeps its hue even at zero saturation or
    // brightness; by way of RGB the hue would come back as 0.
    if (values[index] == MODEL_HSB) {
        h = c[0];
        s = c[1];
        v = c[2];
    } else {
        double r, g, b;
        GetRGB(r, g, b);
        RgbToHsb(r, g, b, h, s, v);
    }
    h = Clamp01(h);
    s = Clamp01(s);
    v = Clamp01(v);
}

void CColorDef::GetCMYK(double& c, double& m, double& y, double& k) const
{
    const double* p = Row(index);
    switch (values[index]) {
    case MODEL_CMYK:
        c = p[0];
        m = p[1];
        y = p[2];
        k = p[3];
        break;
    case MODEL_GRAY:
        c = m = y = 0.0;
        k = 1.0 - Clamp01(p[0]);
        break;
    default: {
        double r, g, b;
        GetRGB(r, g, b);
        RgbToCmyk(r, g, b, c, m, y, k);
        break;
    }
    }
    c = Clamp01(c);
    m = Clamp01(m);
    y = Clamp01(y);
    k = Clamp01(k);
}

// Writes the colour into the current row in the index's own model and leaves the transparency
// alone. Callers clamp first, as the RGB branch stores its inputs unchecked. Components the model
// does not use become 0, because the comparisons look at the whole row.
void CColorDef::StoreFromRGB(double r, double g, double b)
{
    double* c = WritableRow(index);
    switch (values[index]) {
    case MODEL_CMYK:
        RgbToCmyk(r, g, b, c[0], c[1], c[2], c[3]);
        return;
    case MODEL_HSB:
        RgbToHsb(r, g, b, c[0], c[1], c[2]);
        c[3] = 0.0;
        return;
    case MODEL_GRAY:
        c[0] = Clamp01(RgbToGray(r, g, b));
        c[1] = c[2] = c[3] = 0.0;
        return;
    default:
        c[0] = r;
        c[1] = g;
        c[2] = b;
        c[3] = 0.0;
        return;
    }
}

void CColorDef::SetRGB(double r, double g, double b)
{
    StoreFromRGB(Clamp01(r), Clamp01(g), Clamp01(b));
}

void CColorDef::SetGray(double gray)
{
    gray = Clamp01(gray);
    double* c = WritableRow(index);
    switch (values[index]) {
    case MODEL_GRAY:
        c[0] = gray;
        c[1] = c[2] = c[3] = 0.0;
        break;
    case MODEL_CMYK:
        c[0] = c[1] = c[2] = 0.0;
        c[3] = 1.0 - gray;
        break;
    default:
        StoreFromRGB(gray, gray, gray);
        break;
    }
}

void CColorDef::SetHSB(double h, double s, double v)
{
    h = Clamp01(h);
    s = Clamp01(s);
    v = Clamp01(v);
    if (values[index] == MODEL_HSB) {
        double* c = WritableRow(index);
        c[0] = h;
        c[1] = s;
        c[2] = v;
        c[3] = 0.0;
        return;
    }
    double r, g, b;
    HsbToRgb(h, s, v, r, g, b);
    StoreFromRGB(Clamp01(r), Clamp01(g), Clamp01(b));
}

void CColorDef::SetCMYK(double c, double m, double y, double k)
{
    c = Clamp01(c);
    m = Clamp01(m);
    y = Clamp01(y);
    k = Clamp01(k);
    double* p = WritableRow(index);
    switch (values[index]) {
    case MODEL_CMYK:
        p[0] = c;
        p[1] = m;
        p[2] = y;
        p[3] = k;
        break;
    case MODEL_GRAY:
        p[0] = Clamp01(CmykToGray(c, m, y, k));
        p[1] = p[2] = p[3] = 0.0;
        break;
    default: {
        double r, g, b;
        CmykToRgb(c, m, y, k, r, g, b);
        StoreFromRGB(Clamp01(r), Clamp01(g), Clamp01(b));
        break;
    }
    }
}

void CColorDef::GetComponent(int n, double& value) const
{
    value = n >= 0 && n < ROW ? Row(index)[n] : 0.0;
}

// Writes one number without converting it, so the caller has to know the model: 0.5 in component 0
// is half red under RGB but a hue of 180 degrees under HSB.
void CColorDef::SetComponent(int n, double value)
{
    if (n >= 0 && n < ROW)
        WritableRow(index)[n] = Clamp01(value);
}

double CColorDef::GetTransparency() const
{
    return Row(index)[4];
}

void CColorDef::SetTransparency(double t)
{
    WritableRow(index)[4] = t;
}

// ---------------------------------------------------------------- name

ZuStringRef CColorDef::GetDisplayName() const
{
    double h, s, v;
    GetHSB(h, s, v);
    const double H = 360.0 * h, S = 100.0 * s, B = 100.0 * v;
    // The texts are ISO 8859-1, as the library's strings keep them.
    char text[32];
    if (S < 10.0 || B < 20.0) {
        std::strcpy(text, B >= 75.0 ? "Gris clair" : B >= 50.0 ? "Gris" : "Gris fonc\xE9");
    } else {
        // The bounds are upper limits in degrees tried in rising order, and red sits at both ends
        // of the circle. RGB 0.5, 0.25, 0 has H 30, S 100 and B 50, which gives orange with the
        // dark suffix.
        const char* hue = H < 25.0    ? "Rouge"
                          : H < 50.0  ? "Orange"
                          : H < 67.0  ? "Jaune"
                          : H < 157.0 ? "Vert"
                          : H < 171.0 ? "Turquoise"
                          : H < 198.0 ? "Cyan"
                          : H < 274.0 ? "Bleu"
                          : H < 294.0 ? "Violet"
                          : H < 333.0 ? "Magenta"
                                      : "Rouge";
        const char* suffix =
            B < 70.0 ? (S >= 50.0 ? " fonc\xE9" : " gris") : (S < 50.0 ? " clair" : "");
        std::strcpy(text, hue);
        std::strcat(text, suffix);
    }
    // These exact cases replace the name built above, and full transparency comes last so that it
    // wins over black and white.
    if (S == 0.0 && B == 0.0)
        std::strcpy(text, "Noir");
    else if (S == 0.0 && B == 100.0)
        std::strcpy(text, "Blanc");
    if (Row(index)[4] == 1.0)
        std::strcpy(text, "Transparent");
    return ZuStringRef(text);
}

// ---------------------------------------------------------------- storage

void CColorDef::StoreInstance(const ZuStorageRef& s)
{
    CDef::StoreInstance(s);
    s << ZuStorageSync::begin << int(MAX_VALUES) << ZuStorageSync::repeat;
    ZuStorage* const storage = Zuvi_StorageOf(s);
    for (int i = 0; i < MAX_VALUES; i++)
        storage->StoreRealBlock(Row(i), ROW);
    s << ZuStorageSync::end_repeat << ZuStorageSync::end;
}

void CColorDef::RestoreInstance(const ZuStorageRef& s)
{
    CDef::RestoreInstance(s);
    s >> ZuStorageSync::begin;
    // Groups beyond the ten indexes are read and dropped.
    const long long stored = s->RestoreInt(0);
    s >> ZuStorageSync::repeat;
    ZuStorage* const storage = Zuvi_StorageOf(s);
    // Mostly the rows lie plainly written in the input, taken at once;
    // from the first that does not, one at a time.
    double rows[MAX_VALUES][ROW];
    // The count comes from the input, so it is clamped to the size of the local array before it
    // serves as a length. The next loop reads only the rows reported as taken, since the array
    // starts uninitialised.
    long long i = storage->RestoreRealBlocksAtHand(
        &rows[0][0], ROW, unsigned(std::clamp<long long>(stored, 0, MAX_VALUES)));
    for (int k = 0; k < i; ++k)
        if (std::memcmp(rows[k], Row(k), sizeof rows[k]) != 0)
            std::memcpy(WritableRow(k), rows[k], sizeof rows[k]);
    for (; i < stored && storage->CheckForBegin(); ++i) {
        // Starts from what the row holds now, so a number that RestoreRealBlock leaves alone keeps
        // its value. Rows past the tenth land in c only to move on through the input.
        double c[ROW] = {};
        if (i < MAX_VALUES)
            std::memcpy(c, Row(int(i)), sizeof c);
        storage->RestoreRealBlock(c, ROW);
        // A row of zeros beyond the first takes no memory.
        if (i < MAX_VALUES && std::memcmp(c, Row(int(i)), sizeof c) != 0)
            std::memcpy(WritableRow(int(i)), c, sizeof c);
    }
    s >> ZuStorageSync::end_repeat >> ZuStorageSync::end;
}
