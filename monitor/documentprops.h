// The driver's document-settings dialog for a printer of the calling host
// program, and the storing of what the user confirmed.
#pragma once
#include <windows.h>

// Shows the dialog when the printer belongs to the calling program.
void CallDocumentProperties(LPCWSTR pszPrinter) noexcept;

// Bytes of the device-mode buffer for a size the driver reported; 0 when the
// report cannot be a device mode (negative, smaller than the public part of
// one, or beyond what its two 16-bit size fields can describe).
size_t DeviceModeBytes(LONG nReported) noexcept;
