// Test programs and the demo only (linked into no library): a status window
// on the resource library's template 102 with a CDialogView, without the
// status window's workers, and statuses made up for it.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <memory>

#include "monitor/printerstatus.h"
#include "monitor/progressmeter.h"
#include "statuswindow/dialogview.h"

namespace viewhost {

// A status as the decoder would build it.
struct CStatusSpec {
    int nRealStatusNo = 1;
    int nButton1 = 1600;
    int nButton2 = 0;
    int nButtonValue = 0;
    int nOutlineId = 3504;
    int nStatusStrId = 3004;
    int nIconState = 1;
    DWORD dwTsType = 0;
    bool fBuffer = true;        // false: a status without a record
    int nInkCount = 4;
    int anLevels[10] = {80, 60, 70, 90};
    unsigned wInkEnd = 0;
    int nShutOffMode = 0;
};
std::unique_ptr<CPrinterStatus> MakeStatus(const CStatusSpec& spec);

// The progress copy of a job.
struct CJobSpec {
    const wchar_t* pszDocument = L"Holiday pictures.pdf";
    DWORD dwJobId = 7;
    DWORD dwDone = 3, dwTotal = 12;
    DWORD adwSheets[2] = {1, 4};
    bool fTimeLeft = true;
    DWORD dwSecondsLeft = 125;
    DWORD dwJobStatus = 0;
    WORD awPaper[3] = {1, 2, 3};
    const wchar_t* pszMediaType = L"Plain Paper";
    const wchar_t* pszPaperSize = L"A4 210 x 297 mm";
};
void MakeProgress(const CJobSpec& spec, CProgressInfo& info);

// The status window and its view. The window answers colours as the status
// window does (white behind the panes) and hands owner drawing to the view.
class CStatusWindowHost {
public:
    // hResource: the resource library (lumres.dll); also made the library's
    // current resource module, which the status strings load from.
    explicit CStatusWindowHost(HMODULE hResource, const CViewContext& context = CViewContext());
    ~CStatusWindowHost();
    CStatusWindowHost(const CStatusWindowHost&) = delete;
    CStatusWindowHost& operator=(const CStatusWindowHost&) = delete;

    HWND Window() const noexcept { return m_hWnd; }
    CDialogView& View() noexcept { return m_view; }
    int Initialized() const noexcept { return m_nInit; }
    // Status and progress into the view, then the dialog type; pumps messages.
    void Show(int nType, const CPrinterStatus* pStatus, const CProgressInfo* pProgress);
    static void Pump();

private:
    static INT_PTR CALLBACK DlgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd = nullptr;
    CDialogView m_view;
    int m_nInit = 0;
};

}  // namespace viewhost
