// The ink gauge: a half-ellipse dial for the lowest ink level, drawn in a
// small child window that replaces a hidden placeholder control of the
// status window.
#pragma once
#include <windows.h>

#include <cstddef>
#include <mutex>

#include "statuswindow/gdiobjects.h"

// Level array shared by the ink panes and the gauge: element 0 holds the
// number of inks + 1, element 1 is not read, the levels start at element 2.
constexpr std::size_t kInkLevelArraySize = 12;
using InkLevelArray = int[kInkLevelArraySize];

// The lowest level of the array, starting from 100; the count in element 0
// comes from the printer and is held to the array's size.
int InkLevelMinimum(const int (&levels)[kInkLevelArraySize]) noexcept;

// Display states of the gauge.
enum : int {
    GAUGE_NOTSET = 0,
    GAUGE_ERROR_NOICON = 1,
    GAUGE_READY = 2,
    GAUGE_LOW = 3,
    GAUGE_OUT = 4,
    GAUGE_ERROR = 5,
    GAUGE_NOSTATUS = 6,
};

constexpr UINT IDI_GAUGE_LOW = 15110;
constexpr UINT IDI_GAUGE_OUT = 15111;

// A gauge angle v is v * pi / 360 radians from straight up, positive to the
// right: -180 is the left end (0 %), 180 the right end (100 %).
struct CGaugeAngle {
    double value;
    bool fSectorVisible;
};
CGaugeAngle GaugeLevelToAngle(int nLevel) noexcept;

struct CGaugeGeometry {
    int cx = 0, cy = 0;             // client width and height
    int xCentre = 0, yBase = 0;
    int xRadius = 0, yRadius = 0;
    POINT ptLeft{}, ptRight{}, ptLevel{};
    RECT rcBox{};                   // the full ellipse
    POINT ptNeedleStart{}, ptNeedleEnd{};
    double levelAngle = 180.0;
    bool fSectorVisible = false;
};
CGaugeGeometry ComputeGaugeGeometry(const RECT& rcClient, int nLevel) noexcept;

// A child window of its own class; the object is kept in the window's own
// data, so any number of gauges paint themselves.
class CRemainInkView {
public:
    static constexpr const wchar_t* kClassName = L"LUMRemainInkViewClass";

    CRemainInkView() noexcept;
    virtual ~CRemainInkView();
    CRemainInkView(const CRemainInkView&) = delete;
    CRemainInkView& operator=(const CRemainInkView&) = delete;

    virtual int Create(const wchar_t* pszClass, const wchar_t* pszName, DWORD dwStyle, const RECT& rc,
                       HWND hParent, UINT nId) noexcept;
    // The class is registered once per process; finding it registered
    // already is success.
    virtual int RegisterWindowClass() noexcept;
    virtual void OnRegisterFailure() noexcept {}

    int ShowView(int fShow) noexcept;
    int Invalidate() noexcept;
    int PlaceOver(HWND hParent, HWND hControl) noexcept;
    HWND GetSafeHwnd() const noexcept { return m_hWnd; }

    virtual void Paint(HDC) noexcept {}

    HWND m_hWnd = nullptr;
    HWND m_hParent = nullptr;
    HMODULE m_hModule = nullptr;
    UINT m_nId = 0;
    int m_fShown = 1;
    RECT m_rcClient{};
    RECT m_rcWindow{};

protected:
    void RefreshRects() noexcept;

private:
    static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
};

class CSectorGraph : public CRemainInkView {
public:
    CSectorGraph() noexcept = default;
    ~CSectorGraph() override;

    int Create(HWND hDialog, UINT nPlaceholderId) noexcept;
    using CRemainInkView::Create;

    void SetInkLevels(const int (&levels)[kInkLevelArraySize]) noexcept;
    void SetReady() noexcept;
    void SetNoStatus() noexcept { SetState(GAUGE_NOSTATUS); }
    void SetLow() noexcept { SetState(GAUGE_LOW); }
    void SetOut() noexcept { SetState(GAUGE_OUT); }
    void SetError() noexcept { SetState(GAUGE_ERROR); }
    void SetErrorNoIcon() noexcept { SetState(GAUGE_ERROR_NOICON); }
    void SetWarningLevel(int nLevel) noexcept;
    void Paint(HDC hDC) noexcept override;

    int State() const noexcept { return m_nState; }
    int DrawnLevel() const noexcept { return m_nDrawnLevel; }
    CGaugeGeometry Geometry() const noexcept { return m_geo; }

    COLORREF m_crOutline = 0x000000;
    COLORREF m_crBackground = 0xFFFFFF;
    COLORREF m_crNormal = 0x00FF00;
    COLORREF m_crLow = 0x00FFFF;
    COLORREF m_crDefault = 0x999999;
    COLORREF m_crHatch = 0x000000;
    COLORREF m_crNeedle = 0x000000;
    COLORREF m_crHub = 0x000000;
    // Module of the state icons: 0 takes the bitmap library, else the
    // resource library.
    HMODULE m_hIconModule = nullptr;

private:
    void SetState(int nState) noexcept;
    void Recompute(int nLevel) noexcept;
    void DrawNeedle(HDC hDC) const noexcept;
    void DrawIcon(HDC hDC, UINT nIconId) noexcept;

    std::mutex m_lock;
    int m_nState = GAUGE_NOTSET;
    int m_nDrawnLevel = 0;
    int m_nRequestedLevel = 0;
    int m_nWarningLevel = 0;
    UINT m_nLoadedIconId = 0;
    CIcon m_icon;
    CGaugeGeometry m_geo;
};
