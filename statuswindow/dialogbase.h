// The two bases of every window of lummon that comes from a dialog template:
// CModelessDialog runs its own message loop on the caller's thread until the
// dialog posts a quit message; CModalDialog runs through DialogBoxParamW.
// Both hand every message to the object's WindowProc, centre the dialog on
// the screen, and on double-byte systems replace the template fonts
// "MS Sans Serif" and "Helv".
#pragma once
#include <windows.h>

#include "monitor/globalinfo.h"

// The font that replaces a dialog's "MS Sans Serif" or "Helv" on a
// double-byte system; 0 when nothing changes. The caller owns the font.
HFONT ReplaceDialogFont(HWND hDlg) noexcept;
// The replacement as a double-byte system builds it (ReplaceDialogFont
// without its system check).
HFONT BuildReplacementDialogFont(HWND hDlg) noexcept;

class CModelessDialog : public CBaseObject {
public:
    CModelessDialog() noexcept = default;
    CModelessDialog(HMODULE hModule, UINT uTemplate) noexcept : m_hModule(hModule), m_uTemplate(uTemplate) {}
    CModelessDialog(const CModelessDialog&) = delete;
    CModelessDialog& operator=(const CModelessDialog&) = delete;
    ~CModelessDialog() override;

    // The exit code of the quit message that ended the loop; -1 when no
    // window could be made.
    virtual int DoModal() noexcept;
    virtual INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
    virtual void AttachControls(HWND hWnd) noexcept;
    virtual BOOL PreTranslateMessage(MSG* pMsg) noexcept;

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    HMODULE m_hModule = nullptr;
    HWND m_hOwner = nullptr;
    UINT m_uTemplate = 0;       // low 16 bits: integer resource identifier
    HFONT m_hReplacedFont = nullptr;

    // Set once the dialog has begun to end: worker-message handlers drop
    // their message then.
    bool IsEnding() const noexcept { return m_fEnding; }

protected:
    // The one way a modeless dialog ends: EndDialog and a quit message with
    // the same code. The loop knows the quit as its own by the end flag.
    void EndModeless(int nCode) noexcept;

private:
    bool m_fEnding = false;
};

class CModalDialog : public CBaseObject {
public:
    CModalDialog() noexcept = default;
    CModalDialog(HMODULE hModule, UINT uTemplate) noexcept : m_hModule(hModule), m_uTemplate(uTemplate) {}
    CModalDialog(const CModalDialog&) = delete;
    CModalDialog& operator=(const CModalDialog&) = delete;
    ~CModalDialog() override;

    // DialogBoxParamW's result; -1 when no template or module is known.
    virtual INT_PTR DoModal() noexcept;
    virtual INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
    virtual void AttachControls(HWND hWnd) noexcept;

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    HMODULE m_hModule = nullptr;
    HWND m_hOwner = nullptr;
    UINT m_uTemplate = 0;
    HFONT m_hReplacedFont = nullptr;
};
