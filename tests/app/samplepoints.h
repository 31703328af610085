// Window points of the samples palette's controls ("Echantillons"), where
// a user clicks them; the list's rows and the preview's centre.
#ifndef TESTS_APP_SAMPLEPOINTS_H
#define TESTS_APP_SAMPLEPOINTS_H

namespace samplepoints {

struct Point {
    double x, y;
};
// The kind buttons: "Trait", "Intérieur", "Forme", "Ombre", "Mise en
// page", "Tout".
const double kKindX[6] = {15, 38, 61, 84, 107, 250};
const double kKindY = 15;
const Point kUse{79, 159};
const Point kExpand{165, 166};
const Point kName{70, 189};
const Point kUp{146, 183};
const Point kDown{146, 193};
const Point kUpdate{79, 215};
const Point kCreate{41, 239};
const Point kDelete{116, 239};
const Point kFile{210, 189};
const Point kOpen{210, 215};
const Point kSave{210, 239};
// The middle of a row of the list.
inline Point Row(int row)
{
    return Point{40, 35 + 4 + 16.0 * row + 8};
}
// The preview's box and its centre (the sample space's origin).
const int kPreviewX = 158, kPreviewY = 35, kPreviewSize = 104;
const int kCentreX = kPreviewX + 52;
const int kCentreY = kPreviewY + 52;

} // namespace samplepoints

#endif
