// The text architect: item texts, sizes from the model's font and margins
// (cached until invalidated), the views it makes, copies and stored forms.
#include <gtest/gtest.h>

#include <string>

#include "si/array.h"
#include "si/classfactory.h"
#include "si/memzone.h"
#include "si/providerview.h"
#include "si/textarchitect.h"
#include "si/texttag.h"
#include "si/values.h"
#include "si/viewprovider.h"
#include "tests/support/looks.h"
#include "tests/support/storagetest.h"
#include "tests/support/text.h"

namespace {

// SetUp gives the model a font but leaves the architect without a model. Each test hands the model
// over itself, after setting the margins or text it needs, and one test relies on there being
// none.
class TextArchitectTest : public LookTest {
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        font = NewFont("arial.ttf", 12);
        model = ZuNew<ZuTextTag>(Zuvi_app_zone);
        model->SetFont(font);
        architect = ZuNew<ZuTextArchitect>(Zuvi_app_zone);
        pv = ZuNew<ZuProviderView>(Zuvi_app_zone);
        // No provider is given; the architect is called directly, with pv only as the parent and
        // box for the views it makes.
        pv->Initialise(ZuViewProviderRef(), 0, 0, ZuRect(10, 20, 89, 39));
    }
    void TearDown() override
    {
        pv->Delete();
        pv = ZuProviderViewRef();
        architect->Delete();
        architect = ZuTextArchitectRef();
        model->Delete();
        model = ZuTextTagRef();
        font = ZuGrailFontRef();
        // Runs after the handles are dropped and before the base class tears down, so that no
        // deletion is still pending by then.
        ZuObjectRef::RealiseDeletions();
        LookTest::TearDown();
    }
    // The text of the view the architect made for the item.
    std::string MadeText(const ZuObjectRef& item)
    {
        EXPECT_TRUE(architect->CreateView(item, pv));
        ZuViewRef child;
        // The answer differs from an empty text on purpose, so a missing view cannot pass for an
        // item that shows nothing.
        if (!pv->GetFirstChild(child) || !child->IsKindOf(ZuTextTagBaseRef::RetRuntime()))
            return "<no view>";
        ZuTextTagBaseRef view(child);
        // The made view fills the provider view exactly.
        EXPECT_TRUE(view->RetBox() == pv->RetBox());
        const std::string text = Latin(view->RetText());
        // Taken out again, since the next call looks at the first child of pv and could otherwise
        // find this view.
        view->SetParent(ZuViewRef());
        view->Delete();
        return text;
    }

    ZuGrailFontRef font;
    ZuTextTagRef model;
    ZuTextArchitectRef architect;
    ZuProviderViewRef pv;
};

TEST_F(TextArchitectTest, ItemsShowTheirTextsAndOtherItemsAnEmptyText)
{
    ASSERT_TRUE(architect->Initialise(ZuTextTagBaseRef(model)));
    EXPECT_EQ(architect->RetTotalAttributes(), 1u);
    struct Case {
        // The flag known is what MakeText must answer. An array or a null item gives false, yet a
        // view with empty text is still made. A value holding a string gives that string.
        ZuObjectRef item;
        bool known;
        const char* text;
    } cases[] = {
        {ZuObjectRef(ZuStringRef("cha\xEEne")), true, "cha\xEEne"},
        {ZuObjectRef(ZuValueRef(ZuObjectRef(ZuStringRef("valeur")))), true, "valeur"},
        {ZuObjectRef(ZuNew<ZuArray>(Zuvi_app_zone)), false, ""},
        {ZuObjectRef(), false, ""},
    };
    for (const Case& c : cases) {
        ZuStringRef text;
        EXPECT_EQ(architect->MakeText(c.item, text), c.known) << c.text;
        EXPECT_EQ(Latin(text), c.text);
        EXPECT_EQ(MadeText(c.item), c.text);
    }
}

TEST_F(TextArchitectTest, SizesComeFromTheFontAndTheModelsMargins)
{
    model->SetLeftSpace(4);
    model->SetRightSpace(6);
    ASSERT_TRUE(architect->Initialise(ZuTextTagBaseRef(model)));
    const ZuObjectRef item(ZuStringRef("Texte"));
    double dx = 0, dy = 0;
    ASSERT_TRUE(architect->GetViewSize(item, dx, dy));
    // Both margins count: 4 + 6 = 10 on top of the text width.
    EXPECT_DOUBLE_EQ(dx, font->ComputeTextWidth("Texte") + 10);
    // The descent is subtracted as a signed number: an ascent of 11 and a descent of -3 would give
    // 11 + 3 + 2 = 16.
    EXPECT_DOUBLE_EQ(dy, font->RetAscent() - font->RetDescent() + 2);
    // Disabled margins add nothing.
    model->EnableSpace(false);
    // The same model is set again so that the changed margins are taken up. As the font below
    // shows, a change to the model alone can go unnoticed.
    architect->SetModel(ZuTextTagBaseRef(model));
    architect->GetViewSize(item, dx, dy);
    EXPECT_DOUBLE_EQ(dx, font->ComputeTextWidth("Texte"));

    // A new font counts only after the cache is invalidated.
    ZuGrailFontRef big = NewFont("arial.ttf", 24);
    model->SetFont(big);
    architect->GetViewSize(item, dx, dy);
    // Still the width in the 12 point font, from the cache.
    EXPECT_DOUBLE_EQ(dx, font->ComputeTextWidth("Texte"));
    architect->InvalidateCache();
    architect->GetViewSize(item, dx, dy);
    EXPECT_DOUBLE_EQ(dx, big->ComputeTextWidth("Texte"));
}

TEST_F(TextArchitectTest, WithoutAModelItTellsNoSizesAndMakesNoViews)
{
    double dx = 1, dy = 1;
    EXPECT_FALSE(architect->GetViewSize(ZuObjectRef(ZuStringRef("a")), dx, dy));
    EXPECT_FALSE(architect->CreateView(ZuObjectRef(ZuStringRef("a")), pv));
    ZuViewRef child;
    // The failed call must not leave a half-made view behind.
    EXPECT_FALSE(pv->GetFirstChild(child));
}

TEST_F(TextArchitectTest, CopiesAndStoredFormsKeepTheModel)
{
    model->SetText(ZuStringRef("mod\xE8le"));
    architect->Initialise(ZuTextTagBaseRef(model));
    ZuTextArchitectRef copy = ZuNew<ZuTextArchitect>(Zuvi_app_zone);
    copy->Copy(architect);
    // The copy shares the very same model object. The architect is stored and restored after the
    // copy is deleted, so that deletion must leave the shared model whole.
    EXPECT_TRUE(copy->RetModel() == model);
    EXPECT_EQ(copy->RetTotalAttributes(), 1u);
    copy->Delete();

    ZuTestStorageRef s = ZuTestStorage::Make();
    s->StartStoring();
    s->StoreObject(architect);
    const std::vector<unsigned char> bytes = s->Bytes();
    s->StartRestoring(bytes);
    ZuObjectRef out;
    s->RestoreObject(out, ZuTextArchitectRef::RetRuntime());
    ASSERT_TRUE(out.IsValid() && out->IsKindOf(ZuTextArchitectRef::RetRuntime()));
    ZuTextArchitectRef back(out);
    ASSERT_TRUE(back->RetModel().IsValid());
    EXPECT_EQ(Latin(back->RetModel()->RetText()), "mod\xE8le");
    double dx = 0, dy = 0;
    // Sizes work without calling Initialise again, so the font came back with the model.
    EXPECT_TRUE(back->GetViewSize(ZuObjectRef(ZuStringRef("x")), dx, dy));
    EXPECT_GT(dx, 0);
    // The restored model is an object of its own and is deleted here, while back can still be
    // asked for it.
    back->RetModel()->Delete();
    back->Delete();
    s->Delete();
}

} // namespace
