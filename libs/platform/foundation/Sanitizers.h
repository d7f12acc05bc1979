#pragma once
// ZC_ADDRESS_SANITIZER is 1 in a build under the address sanitizer, else 0;
// ZC_SANITIZER_CHECKS_AT_EXIT is 1 where a sanitizer's check (leaks, say)
// runs in the process's exit handlers. GCC defines __SANITIZE_ADDRESS__ and
// __SANITIZE_THREAD__; clang only answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZC_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZC_ADDRESS_SANITIZER
#define ZC_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define ZC_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZC_THREAD_SANITIZER 1
#endif
#endif
#ifndef ZC_THREAD_SANITIZER
#define ZC_THREAD_SANITIZER 0
#endif

#if defined(__has_feature)
#if __has_feature(leak_sanitizer)
#define ZC_LEAK_SANITIZER 1
#endif
#endif
#ifndef ZC_LEAK_SANITIZER
#define ZC_LEAK_SANITIZER 0
#endif

#define ZC_SANITIZER_CHECKS_AT_EXIT (ZC_ADDRESS_SANITIZER || ZC_THREAD_SANITIZER || ZC_LEAK_SANITIZER)
