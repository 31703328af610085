// Restores one object from arbitrary bytes through a carbon copy (remote
// mode) and, when it is a message, sends it to a receiver whose method
// reads an integer, a string and an object. Whatever the bytes, this must
// end in a delivery, a false answer or a ZuExcStream, never in a crash or
// an abort.
#include "fuzz/foundinputs.h"
#include "fuzz/harness.h"
#include "si/atom.h"
#include "si/carbon.h"
#include "si/classfactory.h"
#include "si/except.h"
#include "si/memzone.h"
#include "si/message.h"
#include "si/rtclass.h"
#include "si/string.h"
#include "si/target.h"
#include "si/maininit.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A receiver with two callable methods stands at the end of the path: Take is reached through
// TakeThunk, which unpacks a message's arguments, and Poke through the actor export. Start builds
// one receiver and one carbon copy, which the seed writer and the inputs share. Each input is
// loaded into the copy, restored as an object of whatever class it names and, if that is a
// message, sent to the receiver. What the receiver kept is then dropped, so that no input's object
// is held into the next.
ZU_HANDLE(ZuFuzzReceiver, ZuObject)
class ZuFuzzReceiver : public ZuObject {
    ZU_CLASS(ZuFuzzReceiver, ZuObject)
public:
    ZuFuzzReceiver() {}
    bool Take(int n, const ZuObjectRef& text, const ZuObjectRef& object)
    {
        // Unsigned addition wraps, so an arbitrary n, negative ones included, cannot cause signed
        // overflow.
        sum += unsigned(n);
        if (text.IsValid() && text->IsKindOf(ZuStringRef::RetRuntime()))
            sum += ZuStringRef(text)->CharacterCount();
        last = object;
        return true;
    }
    bool Poke()
    {
        ++sum;
        return true;
    }
    void Delete() override
    {
        // The held object may refer back to this receiver, as the seeds' object argument does, so
        // it is let go before the base class deletes.
        last = ZuObjectNull;
        ZuObject::Delete();
    }
    unsigned sum = 0;
    ZuObjectRef last;
};
ZU_CLASS_END(ZuFuzzReceiver)
ZU_IMPLEMENT_CLASS(ZuFuzzReceiver, "fuzz/message_fuzz", ZU_CLASS_PLAIN)
ZU_EXPORT_ACTOR(ZuFuzzReceiver, Poke)

static bool TakeThunk(const ZuMessageRef& msg, ZuObject* obj, Zuvi_TargetExport* exp)
{
    // A null object asks for the method's description instead of a call: the signature and its
    // three arguments are filled in and the message is left unread.
    if (obj == nullptr) {
        exp->SetCall("Take (int n, ZuString text, ZuObject object)");
        exp->SetArg("Int32", "n", "");
        exp->SetArg("ZuString", "text", "");
        exp->SetArg("ZuObject", "object", "");
        return true;
    }
    int n = 0;
    ZuStringRef text;
    ZuObjectRef object;
    // The order must match Take's parameters and the order in which WriteSeeds puts the values in.
    msg >> n >> text >> object;
    return static_cast<ZuFuzzReceiver*>(obj)->Take(n, text, object);
}
static Zuvi_TargetExport take_export(&TakeThunk, ZuFuzzReceiverRef::RetRuntime());

namespace {

// Pointers to handles, so that the handles are destroyed by the exit handler while the services
// still run, not by static destruction at a time of its own.
struct Runtime {
    ZuCarbonCopyRef* copy;
    ZuFuzzReceiverRef* receiver;
};

Runtime& Start()
{
    static Runtime rt = [] {
        Zuvi_StartServices();
        Runtime r;
        r.copy = new ZuCarbonCopyRef(ZuNew<ZuCarbonCopy>(nullptr, __LINE__, "fuzz/message_fuzz"));
        r.receiver =
            new ZuFuzzReceiverRef(ZuNew<ZuFuzzReceiver>(nullptr, __LINE__, "fuzz/message_fuzz"));
        // Start is safe to call again here, as rt is complete by the time the handler runs. The
        // receiver and both handles go before the services stop.
        std::atexit([] {
            Runtime& me = Start();
            (*me.receiver)->Delete();
            delete me.receiver;
            delete me.copy;
            Zuvi_StopServices();
        });
        return r;
    }();
    return rt;
}

// Seeds: a message by method and one by target, both in remote mode, as
// the carbon copy stores them.
void WriteSeeds(const char* dir)
{
    Runtime& rt = Start();
    // Kind 0 names the method Take directly, kind 1 reaches Take through a message target, and
    // kind 2 reaches Poke through an actor target.
    for (int kind = 0; kind < 3; ++kind) {
        ZuMessageRef msg(
            ZuObjectRef(ZuClassFactory::New("ZuMessage", nullptr, __LINE__, "fuzz/message_fuzz")));
        msg->SetRemoteMode(true);
        if (kind == 0) {
            msg->SetMethod("Take");
        } else {
            ZuTargetRef t(ZuNew<ZuTarget>(nullptr, __LINE__, "fuzz/message_fuzz"));
            t->SetTarget(ZuAtomRef(kind == 1 ? "Take" : "Poke"), *rt.receiver,
                         kind == 1 ? ZU_TARGET_MESSAGE : ZU_TARGET_ACTOR);
            msg->SetTarget(t);
        }
        // All three kinds carry the same arguments, Poke's included, with the receiver itself as
        // the object.
        msg << 12 << ZuObjectRef(ZuStringRef("seed")) << ZuObjectRef(*rt.receiver);
        (*rt.copy)->StartStoring();
        (*rt.copy)->StoreObject(msg);
        std::vector<unsigned char> bytes((*rt.copy)->RetRawDataSize());
        (*rt.copy)->ExtractRawData(bytes.data(), unsigned(bytes.size()));
        std::string name = std::string(dir) + "/seed" + std::to_string(kind);
        if (FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        (*rt.copy)->StartStoring();
    }
    for (const auto& found : Zuvi_FoundObjectInputs()) {
        std::string name = std::string(dir) + "/" + found.first;
        if (FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fwrite(found.second.data(), 1, found.second.size(), f);
            std::fclose(f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Seeds are written before the warm-up; whichever comes first brings up the runtime through
    // Start.
    if (const char* dir = std::getenv("MESSAGE_FUZZ_SEED_DIR"))
        WriteSeeds(dir);
    return Zuvi_FuzzWarmUp();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Runtime& rt = Start();
    ZuCarbonCopyRef& copy = *rt.copy;
    // Inputs of up to 1048576 bytes pass, which also keeps the cast to unsigned below from losing
    // anything.
    if (size > 1u << 20)
        return 0;
    copy->SetRawData(data, unsigned(size));
    {
        ZuObjectRef object;
        try {
            // The empty runtime names no expected class, so the object's kind has to be tested
            // before it is used as a message.
            copy->RestoreObject(object, ZuRuntimeRef());
        } catch (const ZuExcStream&) {}
        if (object.IsValid() && object->IsKindOf(ZuMessageRef::RetRuntime())) {
            ZuMessageRef msg(object);
            // The second send meets the message as the first one left it. Each has its own try, so
            // a stream error in the first does not skip the second.
            for (int i = 0; i < 2; ++i) {
                try {
                    msg->Send(*rt.receiver);
                } catch (const ZuExcStream&) {}
            }
            msg->Delete();
        }
        (*rt.receiver)->last = ZuObjectNull;
        copy->StartStoring();
        if (object.IsValid())
            object->Delete();
    }
    // Runs after the block has closed, when the local handles to the object and message are
    // already gone.
    ZuObjectRef::RealiseDeletions();
    return 0;
}
