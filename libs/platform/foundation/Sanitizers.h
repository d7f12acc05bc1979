#pragma once
// ZC_ADDRESS_SANITIZER is 1 in a build under the address sanitizer, else 0.
// GCC defines __SANITIZE_ADDRESS__; clang only answers __has_feature.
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
