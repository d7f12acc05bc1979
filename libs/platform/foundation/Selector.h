#pragma once
// Selectors: a callback is a target object plus a member-function pointer of
// one of these shapes. Two callbacks are the same when both target and member
// pointer compare equal, which is what "unschedule this selector of this
// target" needs. Members of derived classes are converted with the macros.
//
// Optional protocol methods: a protocol gives each optional method a default
// body. Where a caller's behaviour depends on whether an object answers an
// optional method, that method is its own small interface and the caller asks
// with dynamic_cast.
class NSObject;

using SEL_SCHEDULE = void (NSObject::*)(float);
using SEL_CallFunc = void (NSObject::*)();
using SEL_CallFuncO = void (NSObject::*)(NSObject*);

#define schedule_selector(M) static_cast<SEL_SCHEDULE>(&M)
#define callfunc_selector(M) static_cast<SEL_CallFunc>(&M)
#define callfuncO_selector(M) static_cast<SEL_CallFuncO>(&M)
