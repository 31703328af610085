// The depths of the interpreter's stacks, for the targets that send it
// text: whatever an input makes it run, it must be left as it was found.
#ifndef FUZZ_GSDEPTHS_H
#define FUZZ_GSDEPTHS_H

#include "fuzz/harness.h"
#include "ghost/gscontext.h"

#include <cstdio>

// The operand stack's depth, the dictionary stack's and the execution
// stack's, as the interpreter prints them; false when it did not run.
struct Depths {
    int operands = -1;
    int dictionaries = -1;
    int executions = -1;
};

inline bool Ask(const GSContextRef& context, Depths& out)
{
    context->ClearOutput();
    if (!context->ExecuteText("count =only ( ) print countdictstack =only ( ) print "
                              "countexecstack =only flush\n",
                              0))
        return false;
    char text[64] = {};
    if (!context->ReadOutput(text, int(sizeof text) - 1))
        return false;
    return std::sscanf(text, "%d %d %d", &out.operands, &out.dictionaries, &out.executions) == 3;
}

// Stops the run when the interpreter does not answer, or its stacks are
// not as deep as they were before the input.
inline void Zuvi_FuzzCheckDepths(const GSContextRef& context, const Depths& before)
{
    Depths after;
    Zuvi_FuzzCheck(Ask(context, after), "the interpreter runs text after");
    Zuvi_FuzzCheck(after.operands == before.operands, "operands left on the interpreter's stack");
    Zuvi_FuzzCheck(after.dictionaries == before.dictionaries,
                   "dictionaries left on the interpreter's stack");
    Zuvi_FuzzCheck(after.executions == before.executions, "the interpreter's execution stack grew");
}

#endif
