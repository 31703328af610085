// A new object of a class, made through the class factory, for the tests
// that build documents by hand.
#ifndef TESTS_APP_NEWOBJECT_H
#define TESTS_APP_NEWOBJECT_H

#include "si/classfactory.h"

template <class R>
R Make()
{
    return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
}

#endif
