// The two list-view controls of the monitoring preferences: the on/off list
// of notification events (control 200) and the picker of the tray-icon
// picture (control 205). Texts come from the current resource library,
// images from the bitmap library the dialog loaded.
#pragma once
#include <windows.h>

#include <commctrl.h>

// Owns an image list.
class CImageList {
public:
    CImageList() noexcept = default;
    ~CImageList() { Reset(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    HIMAGELIST Get() const noexcept { return m_h; }
    void Reset(HIMAGELIST h = nullptr) noexcept {
        if (m_h) ImageList_Destroy(m_h);
        m_h = h;
    }

private:
    HIMAGELIST m_h = nullptr;
};

class CNotifyList {
public:
    static constexpr int kTextUnits = 260;

    // Prepares control hList once, before the rows are inserted.
    void Init(HWND hList, HMODULE hBitmaps) noexcept;
    // Sets both column widths once the rows exist.
    void FitColumns() noexcept;
    // Flips one row between on (image 1) and off (image 0).
    void ToggleRow(int nRow) noexcept;
    // The row toggling of NM_CLICK and LVN_KEYDOWN; other notices are ignored.
    void OnNotify(const NMHDR* pHdr) noexcept;

    // A row: the event text, the notify code as item data, on or off.
    int InsertRow(int nRow, LPCWSTR pszText, DWORD dwCode, int fOn) noexcept;
    void SetRowState(int nRow, int fOn) noexcept;
    int IsRowOn(int nRow) const noexcept;
    DWORD RowCode(int nRow) const noexcept;
    int RowCount() const noexcept;

    HWND Window() const noexcept { return m_hList; }
    LPCWSTR OnText() const noexcept { return m_szOn; }
    LPCWSTR OffText() const noexcept { return m_szOff; }

private:
    HWND m_hList = nullptr;
    CImageList m_images;
    wchar_t m_szOn[kTextUnits] = {};
    wchar_t m_szOff[kTextUnits] = {};
};

class CIconSelector {
public:
    static constexpr int kPictures = 3;   // icons 700, 701, 702
    static constexpr int kIconSize = 32;

    CIconSelector() noexcept = default;
    ~CIconSelector() { Detach(); }
    CIconSelector(const CIconSelector&) = delete;
    CIconSelector& operator=(const CIconSelector&) = delete;

    // Subclasses control hList for the selection frame.
    void Attach(HWND hList) noexcept;
    // Creates the image list and shows the pictures when enabled.
    void Build(HMODULE hBitmaps) noexcept;
    void Fill() noexcept;    // the enabled look: the three pictures, one selected
    void Empty() noexcept;   // the disabled look: no items, greyed background

    // Focus changes (NM_SETFOCUS, NM_KILLFOCUS); answers whether the notice
    // was one of them.
    bool OnFocusNotify(const NMHDR* pHdr) noexcept;
    // LVN_ITEMCHANGED that selected an item: its picture index, else -1.
    static int SelectedByNotice(const NMHDR* pHdr) noexcept;

    int fEnabled = 0;     // copy of the dialog's "TrayIconEnable"
    int nSelected = 0;    // copy of "TrayIconSelected", 0 to 2
    bool fFocus = false;

    HWND Window() const noexcept { return m_hList; }

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Paint() noexcept;
    void PlaceItems() noexcept;   // evenly, on the middle line
    void Detach() noexcept;

    HWND m_hList = nullptr;
    WNDPROC m_pfnFormer = nullptr;
    bool m_fPlacePending = false;
    CImageList m_images;
};
