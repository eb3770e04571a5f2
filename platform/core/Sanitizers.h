#pragma once
// Which sanitizer this file is compiled under, asked the same way of GCC (which defines
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__) and of clang (which answers __has_feature).

#if defined(__SANITIZE_ADDRESS__)
#define QB_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define QB_THREAD_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(QB_ADDRESS_SANITIZER)
#define QB_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer) && !defined(QB_THREAD_SANITIZER)
#define QB_THREAD_SANITIZER 1
#endif
#if __has_feature(memory_sanitizer)
#define QB_MEMORY_SANITIZER 1
#endif
#endif
