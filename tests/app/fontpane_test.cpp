// The font pane as a user meets it: the interpreter's fonts listed in
// order, the definition's font selected on refresh (none for an unknown
// name, which stays), a click on a line naming the font with "Modify" then
// "Quick", typed values clamped to the entries' bounds, and a sample
// redrawn only when the definition changed, a new name included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/fontpane.h"
#include "app/pendef.h"
#include "tests/app/listrows.h"
#include "tests/app/panetest.h"
#include "tests/support/scratchdir.h"
#include "sd/win32/sd_grailwdo.h"
#include "w32/headless.h"

namespace {

class FontPaneTest : public PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        pane = MakePane<CFontPane>(120);
        def = ZuNew<CFontDef>(Zuvi_app_zone);
        ASSERT_TRUE(pane->SetDef(CDefRef(ZuObjectRef(def))));
    }
    void TearDown() override
    {
        pane->Delete();
        pane = CFontPaneRef();
        def = CFontDefRef();
        PaneTest::TearDown();
    }
    void Show()
    {
        pane->SetValue(45);
        pane->Refresh();
        Pump();
    }
    std::string Name(int i)
    {
        ZuObjectRef item;
        if (!pane->RetFontNames()->Get(unsigned(i), item))
            return "";
        return Latin(ZuStringRef(item));
    }
    int Count()
    {
        int n = 0;
        ZuObjectRef item;
        while (pane->RetFontNames()->Get(unsigned(n), item))
            ++n;
        return n;
    }
    CFontPaneRef pane;
    CFontDefRef def;
};

} // namespace

TEST_F(FontPaneTest, TheInterpretersFontsAreListedInOrderAndTheDefinitionsIsSelected)
{
    const int n = Count();
    ASSERT_GT(n, 10);
    for (int i = 1; i < n; ++i)
        EXPECT_LE(Name(i - 1), Name(i)) << i;
    Show();
    // The definition's "Helvetica", a name of the face the list offers
    // under its own.
    const int selected = pane->RetFontList()->RetSelected();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(Latin(def->GetName()), "Helvetica");
    EXPECT_TRUE(selected == 0 || Name(selected - 1) != Name(selected));
    // The last font: scrolled into view.
    def->SetName(ZuStringRef(Name(n - 1).c_str()));
    Show();
    const CScrollListRef& list = pane->RetFontList();
    EXPECT_EQ(list->RetSelected(), n - 1);
    EXPECT_GE(n - 1, list->RetFirst());
    EXPECT_LT(n - 1, list->RetFirst() + list->RetVisibleRows());
    // A name the interpreter lacks: no selection, the name stays.
    def->SetName(ZuStringRef("Pas une police"));
    Show();
    EXPECT_EQ(list->RetSelected(), -1);
    EXPECT_EQ(Latin(def->GetName()), "Pas une police");
    EXPECT_EQ(Reports(), "");
}

TEST_F(FontPaneTest, AClickOnALineNamesTheFontAndReportsIt)
{
    Show();
    const CScrollListRef& list = pane->RetFontList();
    const int first = list->RetFirst();
    Click(60, 20 + 2 + 16 * 2 + 8); // the third line shown
    ASSERT_EQ(list->RetSelected(), first + 2);
    EXPECT_EQ(Latin(def->GetName()), Name(first + 2));
    EXPECT_EQ(Reports(), "Modify Quick ");
    int* codes = nullptr;
    int count = 0;
    pane->GetCodes(&codes, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(codes[0], 120);
    // No line selected: the name stays, the change is still reported.
    list->Select(-1);
    EXPECT_TRUE(pane->OnClickList(ZuObjectRef(), 0));
    EXPECT_EQ(Latin(def->GetName()), Name(first + 2));
    EXPECT_EQ(Reports(), "Modify Quick ");
}

// The interpreter's long names ("...-RegularCondensedOblique") are wider
// than the list: at every place of the list that shows one, the scroll bar
// and the frame right of the rows show what they show beside blank rows.
TEST_F(FontPaneTest, LongNamesStayLeftOfTheScrollBar)
{
    Show();
    const CScrollListRef& list = pane->RetFontList();
    auto read = [&](const ZuRect& r) {
        std::vector<std::uint32_t> pixels;
        for (int y = int(r.Y1()); y <= int(r.Y2()); ++y)
            for (int x = int(r.X1()); x <= int(r.X2()); ++x)
                pixels.push_back(PanePixel(x, y));
        return pixels;
    };
    const int n = Count();
    const int rows = list->RetVisibleRows();
    int places = 0;
    for (int at = 0; at < n; at += rows) {
        list->Select(at);
        bool wide = false;
        for (int i = list->RetFirst(); i < list->RetFirst() + rows && i < n; ++i)
            wide = wide || Name(i).size() >= 24;
        if (!wide)
            continue;
        ++places;
        EXPECT_EQ(PixelsBesideRowsChangedByNames(list, read), 0) << Name(at);
    }
    EXPECT_GT(places, 0) << "no name wider than the list";
}

TEST_F(FontPaneTest, TypedValuesAreClampedToTheEntriesBounds)
{
    def->SetWidth(0.25);
    Show();
    EXPECT_NEAR(pane->RetSizeEntry()->GetValue(), 20.0, 1e-9);
    EXPECT_NEAR(pane->RetSpacingEntry()->GetValue(), 0.25, 1e-9);
    EXPECT_EQ(Reports(), "");
    const struct {
        int y;
        const char* typed;
        double (CFontDef::*get)() const;
        double value;
    } cases[] = {{30, "250", &CFontDef::GetScale, 200.0},
                 {30, "12", &CFontDef::GetScale, 12.0},
                 {70, "150", &CFontDef::GetWidth, 1.0},
                 {110, "-40", &CFontDef::GetStretch, -0.4},
                 {150, "-300", &CFontDef::GetItalic, -1.0}};
    for (const auto& c : cases) {
        TypeInto(220, c.y, c.typed);
        EXPECT_NEAR((def.operator->()->*(c.get))(), c.value, 1e-9) << c.typed;
        EXPECT_EQ(Reports(), "Modify Quick ") << c.typed;
    }
    TypeInto(220, 30, "abc");
    EXPECT_EQ(def->GetScale(), 12.0);
    EXPECT_EQ(Reports(), "");
    CPenDefRef pen = ZuNew<CPenDef>(Zuvi_app_zone);
    EXPECT_FALSE(pane->SetDef(CDefRef(ZuObjectRef(pen))));
}

TEST_F(FontPaneTest, TheSampleIsRedrawnOnlyWhenTheDefinitionChanged)
{
    Show();
    const int drawn = pane->RetDrawCount();
    int black = 0;
    for (int y = 144; y < 190; ++y)
        for (int x = 4; x < 194; ++x)
            black += Near(PanePixel(x, y), 0) ? 1 : 0;
    EXPECT_GT(black, 50);
    pane->Refresh();
    EXPECT_EQ(pane->RetDrawCount(), drawn);
    def->SetName(ZuStringRef("Times-Roman"));
    Show();
    EXPECT_EQ(pane->RetDrawCount(), drawn + 1);
    EXPECT_TRUE(pane->OnSwitchBold(ZuObjectRef(), 0));
    EXPECT_EQ(pane->RetDrawCount(), drawn + 1);
    EXPECT_EQ(Reports(), "Modify Quick ");
}

// The sample sets "Abcdef" level on the line 13 below the sample's
// middle, from 85 left of it: its ink begins there, and the first and the
// last letters stand on the same row.
TEST_F(FontPaneTest, TheSampleSetsTheWordLevelFromLeftOfTheMiddle)
{
    Show();
    const ZuRect box = pane->RetSample()->RetBox();
    const int mid_x = int(box.X1() + (box.X2() - box.X1()) / 2);
    const int mid_y = int(box.Y1() + (box.Y2() - box.Y1()) / 2);
    // The lowest inked row of each column, -1 where none.
    std::vector<int> bottom;
    int left = -1, right = -1;
    for (int x = int(box.X1()) + 2; x < int(box.X2()) - 2; ++x) {
        int low = -1;
        for (int y = int(box.Y1()) + 2; y < int(box.Y2()) - 2; ++y)
            if (Near(PanePixel(x, y), 0))
                low = y;
        bottom.push_back(low);
        if (low >= 0) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    ASSERT_GE(left, 0) << "no ink in the sample";
    EXPECT_NEAR(left, mid_x - 85, 4);
    EXPECT_GT(right - left, 40);
    const int x0 = int(box.X1()) + 2;
    int first = -1, last = -1; // the lowest rows of the word's first and last fifths
    for (int x = left; x <= right; ++x) {
        const int low = bottom[size_t(x - x0)];
        if (x < left + (right - left) / 5)
            first = std::max(first, low);
        else if (x > right - (right - left) / 5)
            last = std::max(last, low);
    }
    EXPECT_NEAR(first, mid_y + 13, 2);
    EXPECT_NEAR(last, mid_y + 13, 2);
    EXPECT_LE(std::abs(first - last), 1);
}

namespace {

// What an interpreter of its own prints running the text given.
std::string Interpreted(const std::string& text)
{
    ScratchDir dir;
    const std::string ps = dir.Path() + "/run.ps";
    const std::string out = dir.Path() + "/run.txt";
    std::ofstream(ps) << text;
    const std::string command =
        "gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dSAFER " + ps + " >" + out + " 2>&1";
    if (std::system(command.c_str()) != 0)
        return "";
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PostScript array of the names as strings.
std::string StringArray(const std::vector<std::string>& names)
{
    std::string text = "[";
    for (const std::string& name : names) {
        text += " (";
        for (char c : name) {
            if (c == '(' || c == ')' || c == '\\')
                text += '\\';
            text += c;
        }
        text += ")";
    }
    return text + " ]";
}

} // namespace

// Each font the interpreter lists, asked for by name in an interpreter of
// its own: whether it put another font in its place ("Substituting").
std::map<std::string, bool> SubstitutedFonts()
{
    ScratchDir dir;
    const std::string ps = dir.Path() + "/fonts.ps";
    const std::string out = dir.Path() + "/fonts.txt";
    {
        std::ofstream f(ps);
        f << "[ (*) { dup length string copy } 100 string /Font resourceforall ]\n"
             "{ (\\n@@) print dup print (\\n) print flush cvn findfont pop } forall\n";
    }
    const std::string command =
        "gs -dNODISPLAY -dBATCH -dNOPAUSE -dSAFER " + ps + " >" + out + " 2>&1";
    std::map<std::string, bool> fonts;
    if (std::system(command.c_str()) != 0)
        return fonts;
    std::ifstream in(out);
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("@@", 0) == 0) {
            current = line.substr(2);
            fonts[current] = false;
        } else if (!current.empty() && line.find("Substituting") != std::string::npos) {
            fonts[current] = true;
        }
    }
    return fonts;
}

// The list offers exactly the fonts the interpreter loads as themselves:
// each listed name draws in its own face, and a name the font map gives
// without its file (drawn in another face) is left out. A definition
// naming one keeps the name, and the pane says the font is replaced.
TEST_F(FontPaneTest, TheListOffersTheFontsThatLoadAsThemselvesAndTellsAMissingOne)
{
    const std::map<std::string, bool> fonts = SubstitutedFonts();
    ASSERT_GT(fonts.size(), 10u);
    std::map<std::string, bool> listed;
    for (int i = 0; i < Count(); ++i)
        listed[Name(i)] = true;
    // Some names the map gives without a file are drawn in another face
    // without a word; those the interpreter says it substitutes at least
    // are all left out.
    std::string missing;
    for (const auto& [name, substituted] : fonts) {
        if (!substituted)
            continue;
        EXPECT_EQ(0u, listed.count(name)) << name;
        if (missing.empty())
            missing = name;
    }
    for (const auto& [name, shown] : listed)
        EXPECT_TRUE(fonts.count(name) == 0 || !fonts.at(name)) << name;
    EXPECT_FALSE(missing.empty());
    EXPECT_GT(listed.size(), 30u);

    const ZuTextTagRef& note = pane->RetMissingNote();
    ASSERT_TRUE(note.IsValid());
    const ZuRect box = note->RetBox();
    // The dark pixels of the note's place, as the window shows them.
    const auto ink = [&] {
        PanePixel(0, 0);
        const HWND hwnd = pw->RetScreenWindow()->RetPrivateWindowInfo()->hwnd;
        int dark = 0;
        for (int y = int(box.Y1()); y <= int(box.Y2()); ++y)
            for (int x = int(box.X1()); x <= int(box.X2()); ++x) {
                uint32_t p = 0xFFFFFF;
                W32_HeadlessWindowPixel(hwnd, x, y, p);
                dark += (p & 0xFF) < 0x60;
            }
        return dark;
    };
    for (const std::string& name :
         {missing.empty() ? std::string("Pas une police") : missing, std::string("Helvetica")}) {
        SCOPED_TRACE(name);
        // "Helvetica" loads a face the list offers: no note.
        const bool absent = name != "Helvetica";
        def->SetName(ZuStringRef(name.c_str()));
        Show();
        EXPECT_EQ(Latin(def->GetName()), name);
        EXPECT_EQ(absent, !note->RetState().TestBit(ZU_VIEW_NO_DISPLAY));
        EXPECT_EQ(absent, ink() > 20);
        ZuStringRef text;
        note->GetText(text);
        EXPECT_EQ(Latin(text), "Police remplac\xe9"
                               "e");
    }
    EXPECT_EQ(Reports(), "");
}

// Each line of the list is a face of its own under the name it is drawn
// and printed as: asked for by that name, an interpreter of its own loads
// the font whose file gives that name (the name an export embeds), and no
// two lines load the same font. Older names of a face ("URWPalladioL-Roma"
// is "P052-Roman" in its file) and aliases ("Helvetica") are not lines; a
// definition naming one keeps the name, draws that face, shows the face's
// line and no note.
TEST_F(FontPaneTest, EachFaceIsListedOnceUnderTheNameItIsPrintedAs)
{
    std::vector<std::string> listed;
    for (int i = 0; i < Count(); ++i)
        listed.push_back(Name(i));
    ASSERT_GT(listed.size(), 10u);
    const std::string faces = Interpreted(
        "/names " + StringArray(listed) +
        " def\n"
        "/cs names length array def\n"
        "0 1 names length 1 sub { /i exch def names i get cvn findfont\n"
        "dup /CharStrings known { /CharStrings get } { pop i } ifelse cs exch i exch put } for\n"
        "names { dup cvn findfont dup /OrigFont known { /OrigFont get } if /FontName get\n"
        "(@@) print exch print ( ) print = } forall\n"
        "0 1 names length 1 sub { /i exch def i 1 add 1 names length 1 sub { /j exch def\n"
        "cs i get cs j get eq { (SAME ) print names i get print ( ) print names j get = } if\n"
        "} for } for\n");
    ASSERT_NE(faces.find("@@"), std::string::npos) << faces;
    std::istringstream lines(faces);
    std::string line;
    size_t named = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("@@", 0) == 0) {
            const size_t space = line.find(' ');
            ASSERT_NE(space, std::string::npos) << line;
            EXPECT_EQ(line.substr(2, space - 2), line.substr(space + 1)) << "printed as another";
            ++named;
        } else {
            EXPECT_EQ(line.rfind("SAME", 0), std::string::npos) << "one face twice: " << line;
        }
    }
    EXPECT_EQ(named, listed.size());

    // The other names that load a listed face, where the interpreter has
    // them: which line's font each loads.
    const std::vector<std::string> others = {"URWPalladioL-Roma", "URWGothicL-Book",
                                             "URWChanceryL-MediItal", "Helvetica", "Times-Roman"};
    const std::string loads = Interpreted(
        "/names " + StringArray(listed) + " def /others " + StringArray(others) +
        " def\n"
        "/cs { cvn findfont dup /CharStrings known { /CharStrings get } { pop null } ifelse } def\n"
        "others { dup cs dup null ne { names { dup cs 2 index eq\n"
        "{ (@@) print 2 index print ( ) print = } { pop } ifelse } forall } if pop pop } forall\n");
    std::map<std::string, std::string> faceOf;
    std::istringstream loaded(loads);
    while (std::getline(loaded, line))
        if (line.rfind("@@", 0) == 0 && line.find(' ') != std::string::npos)
            faceOf[line.substr(2, line.find(' ') - 2)] = line.substr(line.find(' ') + 1);
    ASSERT_EQ(faceOf.count("Helvetica"), 1u) << loads;
    // The sample's pixels.
    const auto sample = [&] {
        const ZuRect box = pane->RetSample()->RetBox();
        std::vector<unsigned> pixels;
        for (int y = int(box.Y1()) + 2; y < int(box.Y2()) - 2; ++y)
            for (int x = int(box.X1()) + 2; x < int(box.X2()) - 2; ++x)
                pixels.push_back(PanePixel(x, y));
        return pixels;
    };
    const ZuTextTagRef& note = pane->RetMissingNote();
    const std::map<std::string, bool> substituted = SubstitutedFonts();
    for (const std::string& other : others) {
        // Only a name whose own font the interpreter has.
        if (faceOf.count(other) == 0 || substituted.count(other) == 0 || substituted.at(other))
            continue;
        SCOPED_TRACE(other);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), other), 0);
        const std::string face = faceOf[other];
        def->SetName(ZuStringRef(face.c_str()));
        Show();
        const std::vector<unsigned> drawn = sample();
        def->SetName(ZuStringRef(other.c_str()));
        Show();
        EXPECT_EQ(Latin(def->GetName()), other);
        const int selected = pane->RetFontList()->RetSelected();
        ASSERT_GE(selected, 0);
        EXPECT_EQ(Name(selected), face);
        EXPECT_TRUE(note->RetState().TestBit(ZU_VIEW_NO_DISPLAY));
        EXPECT_TRUE(sample() == drawn) << "drawn in another face";
    }
    EXPECT_EQ(Reports(), "");
}
