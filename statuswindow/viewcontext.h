// What the status window's panes learn of their printer at initialisation
// (the context of CBaseView::Initialize).
#pragma once
#include <windows.h>

struct CViewContext {
    LPCWSTR pszProfile = nullptr;      // model profile path
    LPCWSTR pszModel = nullptr;        // model identifier: the profile's model section
    LPCWSTR pszPrinter = nullptr;      // empty when the port names the printer
    LPCWSTR pszPort = nullptr;
    LPCWSTR pszPrinterKey = nullptr;   // HKCU path of the per-printer key; may be empty
};

// The context's model profile values the ink panes read, with their defaults.
int ContextInkColorCount(const void* pContext) noexcept;   // INKCOLORNUM
int ContextShutOffDefault(const void* pContext) noexcept;  // 1 when "ShutOffDefON" is 1
// The per-printer DWORD "DisplayTips" (1 when missing).
int ContextDisplayTips(const void* pContext) noexcept;
