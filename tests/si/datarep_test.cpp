/*
 * Tests a data report, which observes a source object: on an event it reads a datum of the source
 * by name or path, writes it to a datum of a target and then runs an action there. Two small
 * classes play source and target, and their data are published through plain getter and setter
 * functions. The target counts writes and actions, so a test can tell a skipped copy from one that
 * wrote the same value again. The fixture makes a fresh source, target and report for each test
 * and deletes the report first at the end.
 */
#include "si/datarep.h"

#include <string>

#include <gtest/gtest.h>

#include "si/atom.h"
#include "si/classfactory.h"
#include "si/memzone.h"
#include "si/pubdata.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/string.h"
#include "si/typeinfo.h"
#include "si/values.h"
#include "tests/support/objmodel.h"
#include "tests/support/storagetest.h"
#include "tests/support/text.h"

// A source publishing a number "level" and another source "next"; a target
// publishing a value "shown" and an action "Refresh".
ZU_HANDLE(TRepSource, ZuObject)
class TRepSource : public ZuObject {
    ZU_CLASS(TRepSource, ZuObject)
public:
    TRepSource() {}
    int level = 0;
    // Set only in the path test, where it lets the path "next.level" reach a second source.
    ZuObjectRef next;
};
ZU_CLASS_END(TRepSource)
ZU_IMPLEMENT_CLASS(TRepSource, "tests/datarep", ZU_CLASS_PLAIN)

ZU_HANDLE(TRepTarget, ZuObject)
class TRepTarget : public ZuObject {
    ZU_CLASS(TRepTarget, ZuObject)
public:
    TRepTarget() {}
    bool Refresh()
    {
        ++refreshes;
        return true;
    }
    ZuValueRef shown;
    // Raised by SetShown, not by assigning shown directly, so it counts the writes that went
    // through the published datum.
    int defines = 0;
    int refreshes = 0;
};
ZU_CLASS_END(TRepTarget)
ZU_IMPLEMENT_CLASS(TRepTarget, "tests/datarep", ZU_CLASS_PLAIN)
ZU_EXPORT_ACTOR(TRepTarget, Refresh)

namespace {

// The unchecked cast relies on this getter being published for the runtime of TRepSource and no
// other; the other getters and the setter follow the same rule for their class.
void GetSourceLevel(ZuValueRef& v, ZuObject* o)
{
    v = ZuValueRef(static_cast<TRepSource*>(o)->level);
}
void GetNext(ZuValueRef& v, ZuObject* o)
{
    v = ZuValueRef(static_cast<TRepSource*>(o)->next);
}
void GetShown(ZuValueRef& v, ZuObject* o)
{
    v = static_cast<TRepTarget*>(o)->shown;
}
bool SetShown(const ZuValueRef& v, ZuObject* o)
{
    static_cast<TRepTarget*>(o)->shown = v;
    ++static_cast<TRepTarget*>(o)->defines;
    return true;
}

// Publishes only the data that belong to the runtime passed in; a runtime that matches neither
// class is left alone. The definitions are static, so they live on after the call.
void DeclareReportData(ZuRuntime* rt)
{
    static Zuvi_PubDataDef level = {&TRepSourceRef::RetRuntime(),
                                    "level",
                                    "a level",
                                    &Int32_type,
                                    true,
                                    false,
                                    &GetSourceLevel,
                                    nullptr};
    static Zuvi_PubDataDef next = {&TRepSourceRef::RetRuntime(),
                                   "next",
                                   "the next source",
                                   &ZuObject_type,
                                   true,
                                   false,
                                   &GetNext,
                                   nullptr};
    // Unlike level and next, shown has a setter and true as its second flag, since the report
    // writes here and only reads the other two.
    static Zuvi_PubDataDef shown = {&TRepTargetRef::RetRuntime(),
                                    "shown",
                                    "what is shown",
                                    &ZuValue_type,
                                    true,
                                    true,
                                    &GetShown,
                                    &SetShown};
    if (rt == TRepSourceRef::RetRuntime().RetRawObject()) {
        rt->PublishData(level);
        rt->PublishData(next);
    } else if (rt == TRepTargetRef::RetRuntime().RetRawObject()) {
        rt->PublishData(shown);
    }
}
// A namespace-scope object, so its constructor hands over the function before main starts any
// test.
Zuvi_PubDataExport declare_report_data(&DeclareReportData);

class DataReportTest : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        source = TRepSourceRef(ZuNew<TRepSource>());
        target = TRepTargetRef(ZuNew<TRepTarget>());
        report =
            ZuDataReportRef(ZuClassFactory::New("ZuDataReport", Zuvi_app_zone, __LINE__, __FILE__));
        // A fatal failure in SetUp keeps the test body from running, so the tests use report
        // without checking it again.
        ASSERT_TRUE(report.IsValid());
    }
    void TearDown() override
    {
        // The report is deleted while source and target are still held, and all three references
        // are dropped before the base fixture is torn down.
        report->Delete();
        source = TRepSourceRef();
        target = TRepTargetRef();
        report = ZuDataReportRef();
        ZuviRuntimeTest::TearDown();
    }
    TRepSourceRef source;
    TRepTargetRef target;
    ZuDataReportRef report;
};

} // namespace

TEST_F(DataReportTest, CopiesTheDatumAndActsOnEveryChange)
{
    // The last argument is the visibility. It is false here, and the report still copies and acts
    // while invisible.
    report->Initialise(source, ZuObject::notify_changed, ZuAtomRef("level"), target,
                       ZuAtomRef("shown"), ZuAtomRef("Refresh"), false);
    EXPECT_FALSE(report->IsVisible());
    source->level = 5;
    source->ReportChange(1);
    ASSERT_TRUE(target->shown.IsValid());
    EXPECT_EQ(target->shown->RetInt32(), 5);
    EXPECT_EQ(target->refreshes, 1);
    source->level = 6;
    // A second round with a new value: 6 replaces 5, and both counters of the target now stand at
    // 2, the base for the checks below.
    source->ReportChange(1);
    EXPECT_EQ(target->shown->RetInt32(), 6);
    EXPECT_EQ(target->refreshes, 2);

    // A failed query neither defines nor acts.
    report->DefineQuery(ZuAtomRef("missing"), ZuStringRef());
    // The source publishes only "level" and "next", so "missing" has nothing to read, and both
    // counters must keep the 2 they had.
    source->ReportChange(1);
    EXPECT_EQ(target->defines, 2);
    EXPECT_EQ(target->refreshes, 2);

    // No query: the action still runs, the datum gets an empty value with
    // the format.
    report->DefineQuery(ZuAtomRef(), ZuStringRef("%d"));
    // An invalid query name is not the same as a name that cannot be found: it means that there is
    // nothing to ask, so the write goes ahead and both counters go from 2 to 3.
    source->ReportChange(1);
    EXPECT_EQ(target->refreshes, 3);
    EXPECT_EQ(target->defines, 3);
    ASSERT_TRUE(target->shown.IsValid());
    // The datum holds a valid value without a type, so the earlier 6 is gone.
    EXPECT_EQ(target->shown->RetType(), ZU_TYPE_NONE);
    EXPECT_EQ(Text(target->shown->RetAutoFormat()), "%d");
}

TEST_F(DataReportTest, NothingIsCopiedBackIntoAReportingTarget)
{
    report->Initialise(source, ZuObject::notify_changed, ZuAtomRef("level"), target,
                       ZuAtomRef("shown"), ZuAtomRef("Refresh"), true);
    // The target starts a report; the source passes the same report on.
    target->SetCurrentReportID(1);
    // With 0 the source goes on under the current report, whose number the target already carries,
    // so the target counts as having taken part and is left alone. The 1 used below starts a
    // report of its own, and defines goes from 0 to 1.
    source->ReportChange(0);
    EXPECT_EQ(target->defines, 0);
    EXPECT_EQ(target->refreshes, 0);
    // A new report reaches it.
    source->ReportChange(1);
    EXPECT_EQ(target->defines, 1);

    // No target, or no source: nothing happens.
    report->DefineTarget(ZuObjectNull, ZuAtomRef("shown"));
    source->ReportChange(1);
    // Called directly, because a null source cannot send a change itself. The target is still null
    // here as well.
    report->Changed(ZuObjectNull, 0);
    EXPECT_EQ(target->defines, 1);
}

TEST_F(DataReportTest, PathsAndNamesExcludeEachOther)
{
    // The path leads from source over next to this object, so 9 is expected. The level of source
    // itself stays 0, which would expose a query that stopped at the first object.
    TRepSourceRef second(ZuNew<TRepSource>());
    second->level = 9;
    source->next = second;
    report->DefineQuery(ZuAtomRef("level"), ZuStringRef("a"));
    report->DefineQueryPath(ZuStringRef("next.level"), ZuStringRef("b"));
    // Setting a path clears the name set before it, and the format given with the path replaces
    // the old one, "a" by "b".
    EXPECT_TRUE(report->RetQueryName().IsInvalid());
    EXPECT_EQ(Text(report->RetQueryFormat()), "b");
    report->DefineTarget(target, ZuAtomRef("shown"));
    report->DefineTargetPath(target, ZuStringRef("shown"));
    EXPECT_TRUE(report->RetTargetName().IsInvalid());
    report->DefineAction(ZuAtomRef("Refresh"));
    report->DefineActionPath(ZuStringRef("Refresh"));
    EXPECT_TRUE(report->RetActionName().IsInvalid());
    // This test never calls Initialise, so the link that calls Changed has to be attached by hand.
    ZuObject::AttachObserver(source, report, ZuObject::notify_changed, ZuAtomRef("Changed"), 0);

    source->ReportChange(1);
    ASSERT_TRUE(target->shown.IsValid());
    EXPECT_EQ(target->shown->RetInt32(), 9);
    EXPECT_EQ(target->refreshes, 1);

    // And back to names.
    report->DefineQuery(ZuAtomRef("level"), ZuStringRef());
    EXPECT_TRUE(report->RetQueryPath().IsInvalid());
    // DefineQuery replaces the format on each call, so an invalid string reference removes the "b"
    // left by the path.
    EXPECT_TRUE(report->RetQueryFormat().IsInvalid());
    report->DefineAction(ZuAtomRef("Refresh"));
    EXPECT_TRUE(report->RetActionPath().IsInvalid());
    report->DefineTarget(target, ZuAtomRef("shown"));
    EXPECT_TRUE(report->RetTargetPath().IsInvalid());
}

TEST_F(DataReportTest, TargetRegistrationFollowsTheTarget)
{
    report->DefineTarget(target, ZuAtomRef("shown"));
    TRepTargetRef other(ZuNew<TRepTarget>());
    report->DefineTarget(other, ZuAtomRef("shown"));
    // False means that no registration was left to remove: moving the report to other had already
    // taken it off target.
    EXPECT_FALSE(target->UnregisterAsTargetOf(report));
    report->Delete();
    // Delete lets go of the target and also withdraws the registration with other, so the next
    // call finds nothing to remove.
    EXPECT_TRUE(report->RetTargetObject().IsInvalid());
    EXPECT_FALSE(other->UnregisterAsTargetOf(report));
}

TEST_F(DataReportTest, VolatileObserversPassTheAttributeOn)
{
    // Must be set before Initialise, which is the call that passes the attribute on to the report.
    source->SetAttribute("Zuvi.volatile.observer");
    report->Initialise(source, ZuObject::notify_changed, ZuAtomRef("level"), target,
                       ZuAtomRef("shown"), ZuAtomRef(), true);
    EXPECT_TRUE(report->GetAttribute("Zuvi.volatile.observer", 0));
    // A volatile report is never registered with its target.
    EXPECT_FALSE(target->UnregisterAsTargetOf(report));
}

TEST_F(DataReportTest, StoreAndRestoreKeepAllFields)
{
    // Names and paths clear each other, so one report cannot hold both; a second one carries the
    // paths.
    ZuDataReportRef by_path(ZuClassFactory::New("ZuDataReport", Zuvi_app_zone, __LINE__, __FILE__));
    by_path->DefineQueryPath(ZuStringRef("next.level"), ZuStringRef("%d"));
    by_path->DefineTargetPath(target, ZuStringRef("a.b"));
    by_path->DefineActionPath(ZuStringRef("c.d"));
    by_path->SetVisible(false);
    report->DefineQuery(ZuAtomRef("level"), ZuStringRef("%x"));
    report->DefineTarget(target, ZuAtomRef("shown"));
    report->DefineAction(ZuAtomRef("Refresh"));

    ZuTestStorageRef store = ZuTestStorage::Make();
    for (const ZuDataReportRef& r : {report, by_path}) {
        store->StartStoring();
        ZuStorageRef(store) << r;
        store->StartRestoring(store->Bytes());
        ZuDataReportRef back;
        ZuStorageRef(store) >> back;
        ASSERT_TRUE(back.IsValid());
        // Name and path are both compared, though only one of them is set in each report, so a
        // restore that filled the wrong one would fail.
        EXPECT_EQ(back->RetQueryName(), r->RetQueryName());
        EXPECT_EQ(Text(back->RetQueryPath()), Text(r->RetQueryPath()));
        EXPECT_EQ(Text(back->RetQueryFormat()), Text(r->RetQueryFormat()));
        ASSERT_TRUE(back->RetTargetObject().IsValid());
        // Only the class of the restored target is checked, not whether it is the same object as
        // target.
        EXPECT_TRUE(back->RetTargetObject()->IsKindOf(TRepTargetRef::RetRuntime()));
        EXPECT_EQ(back->RetTargetName(), r->RetTargetName());
        EXPECT_EQ(Text(back->RetTargetPath()), Text(r->RetTargetPath()));
        EXPECT_EQ(back->RetActionName(), r->RetActionName());
        EXPECT_EQ(Text(back->RetActionPath()), Text(r->RetActionPath()));
        EXPECT_EQ(back->IsVisible(), r->IsVisible());
        back->Delete();
    }
    by_path->Delete();
}
