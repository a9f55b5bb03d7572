// The version-information dialog of the status window and the product
// version of a file.
#pragma once
#include <windows.h>

#include "statuswindow/dialogbase.h"
#include "statuswindow/dlgitem.h"

// 1 with the file's ProductVersion text (at most 259 units), or 0 with an
// empty buffer of 260 units.
int GetFileProductVersion(LPCWSTR pszPath, LPWSTR pszOut) noexcept;

class CVersionDlg : public CModelessDialog {
public:
    static constexpr UINT kTemplate = 104;
    enum : int { IDC_VER_DRIVER = 289, IDC_VER_HOST, IDC_VER_OWN, IDC_VER_COMM, IDC_VER_RECEIVER,
                 IDC_VER_ENVNOTE1, IDC_VER_ENVNOTE2, IDC_VER_COMMLABEL, IDC_VER_RECEIVERLABEL };

    CVersionDlg() noexcept : CModelessDialog(nullptr, kTemplate) {}

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;
    virtual BOOL OnInitDialog() noexcept;

    // Whether the communication library's version is shown for library
    // name N and generation G; sets the flag when shown without the agent rule.
    bool IsVuZidVersionShown(LPCWSTR pszLibrary, int nGeneration) noexcept;

    CDlgItem m_items[9];      // controls 289 to 297
    int m_fShowBaseVersion = 0;

private:
    CDlgItem& Item(int nId) noexcept { return m_items[nId - IDC_VER_DRIVER]; }
    void Hide(int nId) noexcept;
    void SetVersionText(int nId, LPCWSTR pszVersion) noexcept;
    void ShowCommunicationVersion(LPCWSTR pszLibrary, int nGeneration) noexcept;
    CRefString DriverKey() const;
    CRefString DriverValue(LPCWSTR pszName) const;   // a string of the driver key
};
