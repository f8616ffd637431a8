#pragma once

namespace rt::cpu {

// Whether this processor runs AVX2 (checked once); false off x86, where the callers' paths
// are SSE2 or scalar anyway.
inline bool hasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

}  // namespace rt::cpu
