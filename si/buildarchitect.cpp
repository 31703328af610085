/*
 * Answers a view's questions about an item by sending prepared messages to helper objects.
 * Initialise makes the messages and remembers the helpers; GetViewSize and CreateView add the
 * arguments and send. A size comes back through CallbackViewSize, which leaves it in the answered
 * fields while the message is still being delivered, so those fields mean something only within
 * one GetViewSize call.
 */
#include "si/buildarchitect.h"

#include "si/classfactory.h"
#include "si/memzone.h"
#include "si/providerview.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"

ZU_IMPLEMENT_CLASS(ZuBuildArchitect, "si/buildarchitect", ZU_CLASS_PLAIN)

namespace {

ZuMessageRef NewMessage(const ZuTargetRef& target)
{
    ZuMessageRef message = ZuNew<ZuMessage>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    message->SetTarget(target);
    return message;
}

// A new message of the same target, without arguments.
ZuMessageRef CloneMessage(const ZuMessageRef& message)
{
    // An empty message stays empty, so copying an architect that was never initialised gives one
    // that also answers false.
    if (message.IsInvalid())
        return ZuMessageRef();
    return ZuMessageRef(message->Clone());
}

} // namespace

bool ZuBuildArchitect::Initialise(const ZuTargetRef& get, const ZuTargetRef& create)
{
    // Both targets are tested before anything is assigned, so the messages and helpers are
    // replaced together or not at all.
    if (get.IsInvalid() || create.IsInvalid())
        return false;
    do_GetViewSize = NewMessage(get);
    do_CreateView = NewMessage(create);
    helper_get = get->RetObject();
    helper_create = create->RetObject();
    return true;
}

bool ZuBuildArchitect::CallbackViewSize(double dx, double dy)
{
    answered_dx = dx;
    answered_dy = dy;
    answered = true;
    return true;
}

bool ZuBuildArchitect::GetViewSize(const ZuObjectRef& item, double& dx, double& dy)
{
    // Cleared before sending, so that an answer left from an earlier call cannot pass for this
    // one.
    answered = false;
    if (do_GetViewSize.IsInvalid())
        return false;
    ZuMessageRef message = do_GetViewSize; // the helper may let go of the architect's
    -message << ZuObjectRef(this) << item;
    message->Send(helper_get);
    // The caller's dx and dy are written only after an answer: a callback with 120 and 18 returns
    // those, while silence leaves them untouched.
    if (!answered)
        return false;
    answered = false;
    dx = answered_dx;
    dy = answered_dy;
    return true;
}

bool ZuBuildArchitect::CreateView(const ZuObjectRef& item, const ZuProviderViewRef& holder)
{
    if (do_CreateView.IsInvalid())
        return false;
    ZuMessageRef message = do_CreateView;
    -message << ZuObjectRef(this) << item << ZuObjectRef(holder);
    message->Send(helper_create);
    return true;
}

ZuObjectRef ZuBuildArchitect::Copy(const ZuObjectRef& source)
{
    if (source.IsValid() && source->IsKindOf(ZuBuildArchitectRef::RetRuntime())) {
        const ZuBuildArchitect* other = static_cast<const ZuBuildArchitect*>(source.Resolve());
        // The messages are cloned because each question puts its arguments into the message; the
        // helpers are shared.
        do_GetViewSize = CloneMessage(other->do_GetViewSize);
        do_CreateView = CloneMessage(other->do_CreateView);
        helper_get = other->helper_get;
        helper_create = other->helper_create;
    }
    return ZuViewArchitect::Copy(source);
}

void ZuBuildArchitect::Delete()
{
    // Without messages both questions return false, so the architect can still be asked after
    // this. Dropping the handles also ends its hold on the helpers.
    do_GetViewSize = ZuMessageNull;
    do_CreateView = ZuMessageNull;
    helper_get = ZuObjectNull;
    helper_create = ZuObjectNull;
    ZuViewArchitect::Delete();
}

void ZuBuildArchitect::StoreInstance(const ZuStorageRef& storage)
{
    ZuViewArchitect::StoreInstance(storage);
    static ZuStorageSync record(
        "<ZuBuildArchitect do_GetViewSize do_CreateView helper_get helper_create>");
    storage << record << ZuStorageSync::begin;
    // Messages first, then helpers; RestoreInstance reads them in this order.
    storage->StoreObject(do_GetViewSize);
    storage->StoreObject(do_CreateView);
    storage->StoreObject(helper_get);
    storage->StoreObject(helper_create);
    storage << ZuStorageSync::end;
}

void ZuBuildArchitect::RestoreInstance(const ZuStorageRef& storage)
{
    ZuViewArchitect::RestoreInstance(storage);
    storage >> ZuStorageSync::type >> ZuStorageSync::begin >> do_GetViewSize >> do_CreateView;
    // Any class of object is accepted as a helper, since the helper is reached only by message.
    storage->RestoreObject(helper_get, ZuObjectRef::RetRuntime());
    storage->RestoreObject(helper_create, ZuObjectRef::RetRuntime());
    storage >> ZuStorageSync::end;
}
