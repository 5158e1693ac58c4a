#pragma once

#include <cstddef>
#include <cstdint>
// arc4random() and arc4random_uniform(upperBound) come from the C library (glibc 2.36 and
// later): both draw from the kernel's getrandom(2), and arc4random_uniform rejects the
// values that would bias the result, giving 0 for a bound of 0 or 1.
#include <cstdlib>

#if defined(__GLIBC__) && (__GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 36))
#error "arc4random needs glibc 2.36 or later"
#endif

// Fills `bytes` from the kernel's cryptographic random source; false only when the kernel
// refuses (never on an interrupted or short read, which are retried).
bool SecRandomCopyBytes(void* bytes, size_t count);
