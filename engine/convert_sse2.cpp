// The field kernel compiled for SSE2 in the i686 build (see convert_kernel.h),
// which compiles this file with -msse2 -mstackrealign; elsewhere it is empty.
// Win32 callers keep the stack aligned to 4 bytes only, so the kernel
// realigns its frame before it spills a 16-byte register.
#include "engine/convert_kernel.h"

#if KOLT_CONV_SSE2_FILE
#if !defined(__SSE2__) || defined(__SSSE3__)
#error "convert_sse2.cpp must be compiled with -msse2 and without SSSE3"
#endif

namespace kolt {

void FieldKernelSse2(const KernelArgs& a) noexcept { FieldKernel<false>(a); }

}  // namespace kolt
#endif
