// The support pane: the button that opens the printer maker's support page.
#pragma once
#include <windows.h>

#include "statuswindow/viewbase.h"

class CSupportView : public CBaseView {
public:
    CSupportView() noexcept = default;

    int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept override;
    int EnableWindow(int fEnable) noexcept override;
    int ShowWindow(int fShow) noexcept override;
    void GetViewSize(int& cx, int& cy) const noexcept override;
    void SetViewPos(int x, int y) noexcept override;
    void SetViewStatus(const CPrinterStatus*, const CProgressInfo*) noexcept override {}

    int m_fHtmlAssoc = 0;    // HKEY_CLASSES_ROOT\.HTM exists
    int m_fSupportUrl = 0;   // a support address was found
};
