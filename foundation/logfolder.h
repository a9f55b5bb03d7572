// Where the trace logs lie: "<common app data>\NORVA\LUM3\<file>", or
// "C:\<file>" when the platform cannot name that folder.
#pragma once
#ifdef _WIN32
#include "foundation/refstring.h"

CRefString LumLogFilePath(LPCWSTR pszFileName) noexcept;
// Test seam: a non-null folder replaces "<common app data>\NORVA\LUM3".
void SetLumLogFolderOverride(LPCWSTR pszFolder) noexcept;
#endif
