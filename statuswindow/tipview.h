// The tips pane: short tips that change every fifteen seconds, with a help
// button for the tip shown, and a button that folds the tips away.
#pragma once
#include <windows.h>

#include <vector>

#include "foundation/refstring.h"
#include "statuswindow/viewbase.h"

struct CTipPair {
    UINT nTip;    // string id of the tip
    UINT nHelp;   // string id of its help topic
};

class CTipView : public CBaseView {
public:
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerPeriod = 3000;   // ms; five ticks change the tip
    static constexpr int kTicks = 5;

    CTipView() noexcept = default;
    ~CTipView() override;

    int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept override;
    void EndProc() noexcept override;
    int EnableWindow(int fEnable) noexcept override;
    int ShowWindow(int fShow) noexcept override;
    void GetViewSize(int& cx, int& cy) const noexcept override;
    void SetViewPos(int x, int y) noexcept override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept override;

    void ShowTips(int fShow) noexcept;
    int ChangeNextTip() noexcept;
    void GetTipString(CRefString& strTip) const noexcept;
    // The help string id of the tip shown; 0 before the first tip.
    UINT CurrentHelpId() const noexcept;

    // One tick of the tip timer.
    void OnTipTimer() noexcept;

    int m_fTipsShown = 0;
    std::vector<CTipPair> m_tips;
    int m_nNowIndex = -1;
    int m_nTicks = kTicks;
    UINT_PTR m_uTimer = 0;
    bool m_fSpecialPair = false;    // strings 2201 and 2202 both exist
    bool m_fSpecialAdded = false;
    int m_fTimeLeft = 0;
    DWORD m_dwSecondsLeft = 0;
    DWORD m_dwLastJobId = 0;
    int m_fStatusSeen = 0;
    int m_nTipsTop = 0;             // window top of the tip text: the folded pane's bottom
    WNDPROC m_pfnSaved = nullptr;

private:
    void AddSpecialTip() noexcept;
    void RemoveSpecialTip() noexcept;
    void ShowCurrentTip() noexcept;
    void StartTimer() noexcept;
    void StopTimer() noexcept;
    static LRESULT CALLBACK TipTextProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};
