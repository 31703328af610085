// Text tags: the text and font of the base, the label's size, drawing (its
// colours, margins and the doubled text of an "on" tag), copies and stored
// forms.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "si/message.h"
#include "si/texttag.h"
#include "si/values.h"
#include "tests/support/looks.h"
#include "tests/support/storagetest.h"
#include "tests/support/text.h"
#include "tests/support/views.h"

namespace {

// Each test starts with a tag that fills an 80 by 30 window whose drawing goes to a pixmap of the
// same size, so a pixel of the tag has the same coordinates in the pixmap and can be read there.
class TextTagTest : public LookTest {
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        w = NewTestWindow(80, 30);
        pixmap = NewPixmap(32, 80, 30);
        w->SetGrailPort(pixmap);
        font = NewFont("arial.ttf", 12);
        tag = ZuNew<ZuTextTag>(Zuvi_app_zone);
        // The box names its first and last pixels: 0 to 79 covers the 80 columns, 0 to 29 the 30
        // rows.
        tag->SetBox(ZuRect(0, 0, 79, 29));
        tag->SetFont(font);
        tag->SetText(ZuStringRef("Mm"));
        tag->SetParent(w);
    }
    // The window goes first, while the pixmap it draws into still exists. The tag was placed in
    // the window, so only its handle is emptied here. All handles are empty before the base class
    // takes its own set-up down.
    void TearDown() override
    {
        w->Delete();
        w = ZuWindowRef();
        tag = ZuTextTagRef();
        font = ZuGrailFontRef();
        pixmap->Delete();
        pixmap = ZuGrailPixmapRef();
        LookTest::TearDown();
    }
    // The top byte is masked off so that the result compares with the plain RGB values read from
    // the pixmap.
    static unsigned LookColor(ZuLookColor c)
    {
        unsigned rgb = 0;
        EXPECT_TRUE(ZuLookMan::Current()->GetColorCompactRGB(c, rgb));
        return rgb & 0xFFFFFFu;
    }
    // The pixels of the text after a redraw: those that differ from the
    // window's background (read in a corner the text does not reach).
    std::set<std::pair<int, int>> Ink()
    {
        w->Redraw(ZuRect(0, 0, 79, 29), false);
        // The background is read after the redraw. Were this corner covered by text, the set would
        // be inverted and hold the background instead.
        const unsigned back = Pixel(pixmap, 79, 29);
        std::set<std::pair<int, int>> ink;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x)
                if (Pixel(pixmap, x, y) != back)
                    ink.insert({x, y});
        return ink;
    }
    // Ink redraws first, so the colours belong to the tag's present state. A set of one colour
    // also proves that no blended shades were drawn at the edges of the letters.
    std::set<unsigned> InkColors()
    {
        std::set<unsigned> colors;
        for (const auto& p : Ink())
            colors.insert(Pixel(pixmap, p.first, p.second));
        return colors;
    }
    // Sends an object through storage and back. A second storage reads the bytes, so nothing but
    // those bytes can carry the state over. The result is a new tag with no parent, which the
    // caller must delete.
    ZuTextTagRef Restore(const ZuObjectRef& object)
    {
        ZuTestStorageRef s = ZuTestStorage::Make();
        s->StartStoring();
        s->StoreObject(object);
        const std::vector<unsigned char> bytes = s->Bytes();
        ZuTestStorageRef r = ZuTestStorage::Make();
        r->StartRestoring(bytes);
        ZuObjectRef out;
        r->RestoreObject(out, ZuTextTagRef::RetRuntime());
        EXPECT_TRUE(out.IsValid() && out->IsKindOf(ZuTextTagRef::RetRuntime()));
        return ZuTextTagRef(out);
    }

    ZuWindowRef w;
    ZuGrailPixmapRef pixmap;
    ZuGrailFontRef font;
    ZuTextTagRef tag;
};

TEST_F(TextTagTest, ANewTagIsACentredBlackLabelWithAnEmptyValidText)
{
    ZuTextTagRef fresh = ZuNew<ZuTextTag>(Zuvi_app_zone);
    ZuStringRef out;
    // An empty text still counts as success, so the return value does not tell an empty label from
    // a filled one.
    EXPECT_TRUE(fresh->GetText(out));
    EXPECT_EQ(Latin(out), "");
    // An empty handle is the empty string, still a valid text.
    fresh->SetText(ZuStringRef("abc"));
    EXPECT_TRUE(fresh->SetText(ZuTextRef()));
    EXPECT_TRUE(fresh->GetText(out));
    EXPECT_EQ(Latin(out), "");
    // GetText hands out a copy.
    fresh->SetText(ZuStringRef("abc"));
    fresh->GetText(out);
    EXPECT_EQ(Latin(out), "abc");
    // Handles compare by object: the characters are equal, yet the two strings are different
    // objects.
    EXPECT_TRUE(out != fresh->RetText());
    // No font: the look's default font, for GetFont too.
    ZuGrailFontRef f;
    EXPECT_TRUE(fresh->GetFont(f));
    EXPECT_TRUE(f == ZuLookMan::Current()->RetSysFont());
    EXPECT_TRUE(fresh->RetTextStyle() == ZuTextStyle(ZU_TEXT_HPOS_CENTER, ZU_TEXT_VPOS_CENTER));
    // Neither part can be negative, so a sum of zero means that both are zero.
    EXPECT_EQ(fresh->RetColor().RealRed() + fresh->RetColor().RealTransparency(), 0.0);
    EXPECT_TRUE(fresh->RetAutomaticColor());
    EXPECT_FALSE(fresh->RetSpaceEnabled());
    // Never detected, never the main responder.
    EXPECT_TRUE(fresh->RetState().TestBit(ZU_VIEW_NO_DETECT));
    EXPECT_FALSE(fresh->RetState().TestBit(ZU_VIEW_OK_ACTIVE));
    fresh->Delete();
}

TEST_F(TextTagTest, MinimumSizeIsTheTextLineTurnedWithTheAngle)
{
    const double width = font->ComputeTextWidth(ZuStringRef("Mm"));
    const double height = font->RetAscent() - font->RetDescent();
    // With empty measures the rows below would match without showing that width and height change
    // places.
    ASSERT_GT(width, 2);
    ASSERT_GT(height, width / 2);
    // A quarter turn, 90 or 270, swaps the two measures. 90.7 counts as 90, while 45 keeps the
    // unturned size. The margins, 3 + 4 = 7, follow the direction of the text: they add to the
    // width at 0 degrees and to the height at 90.
    struct Case {
        double angle;
        bool spaces;
        double dx, dy;
    } cases[] = {
        {0, false, width, height},    {180, false, width, height},   {90, false, height, width},
        {270, false, height, width},  {90.7, false, height, width},  {45, false, width, height},
        {0, true, width + 7, height}, {90, true, height, width + 7},
    };
    for (const Case& c : cases) {
        ZuTextStyle style(ZU_TEXT_HPOS_CENTER, ZU_TEXT_VPOS_CENTER);
        style.SetAngle(c.angle);
        tag->SetTextStyle(style);
        tag->SetLeftSpace(3);
        tag->SetRightSpace(4);
        // This must come after the margins are set, because setting a margin switches margins on.
        // The other way round, the rows without spaces would measure 7 too much.
        tag->EnableSpace(c.spaces);
        double dx = 0, dy = 0;
        tag->GetMinSize(dx, dy);
        EXPECT_EQ(dx, c.dx) << c.angle << " " << c.spaces;
        EXPECT_EQ(dy, c.dy) << c.angle << " " << c.spaces;
    }
    // The control's desired minimum wins where it is larger.
    tag->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_CENTER, ZU_TEXT_VPOS_CENTER));
    tag->EnableSpace(false);
    // Each direction is decided by itself: 200 beats the width of the text, and 1 loses to its
    // height.
    tag->SetDesiredMinSize(200, 1);
    double dx = 0, dy = 0;
    tag->GetMinSize(dx, dy);
    EXPECT_EQ(dx, 200);
    EXPECT_EQ(dy, height);
}

TEST_F(TextTagTest, ColourSettersAndMarginSwitches)
{
    tag->SetColor(ZuColorPixel(0x00FF0000u));
    EXPECT_FALSE(tag->RetAutomaticColor());
    // SetColor has just switched the automatic colour off. Switching it on again keeps the colour
    // that was set, as the next check shows.
    tag->SetAutomaticColor(true);
    EXPECT_EQ(static_cast<unsigned>(tag->RetColor()) & 0xFFFFFFu, 0xFF0000u);
    // Even a margin of zero switches the margins on.
    tag->SetLeftSpace(0);
    EXPECT_TRUE(tag->RetSpaceEnabled());
    tag->SetRightSpace(5);
    // Switching the margins off does not clear their widths: the right one still reads 5.
    tag->EnableSpace(false);
    EXPECT_FALSE(tag->RetSpaceEnabled());
    EXPECT_EQ(tag->RetRightSpace(), 5);
}

TEST_F(TextTagTest, ADisabledTagDrawsDimmedWhateverItsColour)
{
    tag->SetColor(ZuColorPixel(0x00FF0000u));
    EXPECT_EQ(InkColors(), std::set<unsigned>{0xFF0000u});
    // SetColor left the automatic colour off, so the dimming is shown to depend on neither the
    // chosen colour nor that switch.
    tag->SetEnable(false);
    EXPECT_EQ(InkColors(), std::set<unsigned>{LookColor(ZU_COLOR_VIEW_DIM)});
}

TEST_F(TextTagTest, AnOnTagDrawsItsTextTwiceOnePixelApart)
{
    // The far edge is pulled in by one pixel, then the text is shown again
    // one pixel further along its direction. At 0 degrees the text starts
    // at the left edge and its first copy stays; at 90 degrees it starts
    // at the bottom edge, and the first copy moves up with it.
    struct Case {
        // dx and dy are the step from the first copy to the second.
        double angle;
        int dx, dy;
        // How many steps the first copy lies from the text of the "off" tag. At 0 degrees a pixel
        // at (10, 20) becomes (10, 20) and (11, 20); at 90 degrees, with -1, it becomes (10, 19)
        // and (10, 20).
        int first;
    } cases[] = {{0, 1, 0, 0}, {90, 0, 1, -1}};
    for (const Case& c : cases) {
        ZuTextStyle style(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_TOP);
        style.SetAngle(c.angle);
        tag->SetTextStyle(style);
        // The tag is still on from the previous round, so it is switched off before the reference
        // is taken.
        tag->ChangeState(ZU_VIEW_IS_ON, false, false);
        const auto off = Ink();
        // Without ink the expected set would be empty too, and a tag that draws nothing would
        // pass.
        ASSERT_FALSE(off.empty()) << c.angle;
        tag->ChangeState(ZU_VIEW_IS_ON, true, false);
        const auto on = Ink();
        // Pixels where the two copies overlap fall together in the set, as they do on the pixmap.
        std::set<std::pair<int, int>> doubled;
        for (const auto& p : off) {
            const int x = p.first + c.first * c.dx, y = p.second + c.first * c.dy;
            doubled.insert({x, y});
            doubled.insert({x + c.dx, y + c.dy});
        }
        EXPECT_EQ(on, doubled) << c.angle;
    }
}

TEST_F(TextTagTest, MarginsNarrowTheTextBoxOnTheirSides)
{
    // Left alignment passes the whole margin on to the text. Centred text would move by only 5 for
    // a margin of 10, since the middle of the box moves by half.
    ZuTextStyle style(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_CENTER);
    tag->SetTextStyle(style);
    const auto plain = Ink();
    tag->SetLeftSpace(10);
    const auto spaced = Ink();
    std::set<std::pair<int, int>> moved;
    for (const auto& p : plain)
        moved.insert({p.first + 10, p.second});
    EXPECT_EQ(spaced, moved);
}

TEST_F(TextTagTest, TextByValueByNameAndByMessage)
{
    ZuTextTagRef t = ZuNew<ZuTextTag>(Zuvi_app_zone);
    ZuiValue* value = static_cast<ZuiValue*>(t->CastToInterface(&ZuiValue::interface));
    ASSERT_NE(value, nullptr);
    // The number is turned into its decimal text.
    EXPECT_TRUE(value->SetValue(ZuValueRef(42)));
    EXPECT_EQ(Latin(t->RetText()), "42");
    // An empty value is refused and leaves the text as it was.
    EXPECT_FALSE(value->SetValue(ZuValueRef()));
    EXPECT_EQ(Latin(Zuvi_ValueToZuString(value->RetValue())), "42");

    EXPECT_TRUE(t->DefineData(ZuAtomRef("text"), ZuValueRef(ZuObjectRef(ZuStringRef("nom")))));
    ZuValueRef read;
    EXPECT_TRUE(t->QueryData(ZuAtomRef("text"), read));
    EXPECT_EQ(Latin(Zuvi_ValueToZuString(read)), "nom");

    ZuMessageRef msg =
        ZuObjectRef(ZuClassFactory::New("ZuMessage", Zuvi_app_zone, __LINE__, __FILE__));
    // The method is named first, then the argument is added, and Send calls the method on the tag.
    msg->SetMethod("SetText");
    msg << ZuObjectRef(ZuStringRef("message"));
    EXPECT_TRUE(msg->Send(t));
    EXPECT_EQ(Latin(t->RetText()), "message");

    ZuiTitleWidget* title =
        static_cast<ZuiTitleWidget*>(t->CastToInterface(&ZuiTitleWidget::interface));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->SetTitle(ZuStringRef("titre")));
    EXPECT_EQ(Latin(t->RetText()), "titre");
    msg->Delete();
    t->Delete();
}

TEST_F(TextTagTest, CopiesAndStoredTagsKeepTheLabel)
{
    // Alignment and colour differ from those of a new tag, so a copy that lost them would be
    // noticed.
    ZuTextStyle style(ZU_TEXT_HPOS_RIGHT, ZU_TEXT_VPOS_BOTTOM);
    style.SetAngle(90);
    tag->SetTextStyle(style);
    tag->SetColor(ZuColorPixel(0x00112233u));
    // Has to follow SetColor, which switches the automatic colour off.
    tag->SetAutomaticColor(true);
    tag->SetLeftSpace(2);
    tag->SetRightSpace(3);
    // Has to follow the two margins, which switch spacing on. The widths 2 and 3 must survive
    // although they are not in use.
    tag->EnableSpace(false);

    ZuTextTagRef copy = ZuNew<ZuTextTag>(Zuvi_app_zone);
    copy->Copy(tag);
    ZuTextTagRef back = Restore(tag);
    for (const ZuTextTagRef& t : {copy, back}) {
        EXPECT_EQ(Latin(t->RetText()), "Mm");
        EXPECT_TRUE(t->RetTextStyle() == style);
        EXPECT_EQ(static_cast<unsigned>(t->RetColor()) & 0xFFFFFFu, 0x112233u);
        EXPECT_TRUE(t->RetAutomaticColor());
        EXPECT_FALSE(t->RetSpaceEnabled());
        EXPECT_EQ(t->RetLeftSpace(), 2);
        EXPECT_EQ(t->RetRightSpace(), 3);
        // A font the tag was given itself goes along with the copy and into storage, unlike the
        // look's font in the next test.
        EXPECT_TRUE(t->RetFont().IsValid());
        EXPECT_EQ(t->RetFont()->RetSize(), 12);
    }
    copy->Delete();
    back->Delete();
}

// A copy of a tag that has no font of its own takes the look's font, which
// cannot be stored itself: the stored tag goes without it and reads back
// with the look's font again.
TEST_F(TextTagTest, ATagHoldingTheLooksFontIsStoredWithoutIt)
{
    ZuTextTagRef plain = ZuNew<ZuTextTag>(Zuvi_app_zone);
    plain->SetText(ZuStringRef("Astuce"));
    ZuTextTagRef copy = ZuNew<ZuTextTag>(Zuvi_app_zone);
    copy->Copy(plain);
    // The rest proves something only if the copy really holds the look's font, so the test stops
    // here otherwise.
    ASSERT_TRUE(copy->RetFont() == ZuLookMan::Current()->RetSysFont());
    ZuTextTagRef back = Restore(copy);
    EXPECT_EQ(Latin(back->RetText()), "Astuce");
    EXPECT_TRUE(back->RetFont() == ZuLookMan::Current()->RetSysFont());
    for (ZuTextTagRef t : {plain, copy, back})
        t->Delete();
}

} // namespace
