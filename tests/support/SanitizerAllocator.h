// Whether a sanitizer runtime (AddressSanitizer or ThreadSanitizer) takes the
// allocations over, and the runtime's entry points the tests' heap probes
// use then: glibc never sees those allocations, so its own counts read 0.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LARK_TEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LARK_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define LARK_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LARK_TEST_THREAD_SANITIZER 1
#endif
#endif

#ifdef LARK_TEST_SANITIZER_ALLOCATOR
// Declared by the sanitizer runtime; not every compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif
