// The field kernel once more, compiled for SSSE3 (see convert_kernel.h).
#include "engine/convert_kernel.h"

#if KOLT_CONV_SSSE3
#if !defined(__SSSE3__)
#error "convert_ssse3.cpp is compiled with -mssse3 on x86-64"
#endif

namespace kolt {

void FieldKernelSsse3(const KernelArgs& a) noexcept { FieldKernel<true>(a); }

}  // namespace kolt
#endif
