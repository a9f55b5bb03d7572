/*
 * Turns the lowest ink level into a half-ellipse dial and paints it in a child window.
 * InkLevelMinimum reduces the level array to one percentage, GaugeLevelToAngle maps that to an
 * angle, and ComputeGaugeGeometry turns the client size and angle into points. CRemainInkView
 * registers the window class and keeps its object in the window's user data, so WndProc routes
 * WM_PAINT to the virtual Paint. CSectorGraph takes a placeholder control's place, recomputes the
 * geometry under m_lock when the level changes, and paints the outline, dial, sector, needle and
 * state icon in that order.
 */
#include "statuswindow/inkgauge.h"

#include <algorithm>
#include <cmath>

#include "monitor/globalinfo.h"

namespace {

// Pi is taken as four times atan(1).
const double kPi = 4.0 * std::atan(1.0);
// In gauge units, 180 is pi/2 radians from straight up, so both ends of the dial lie level with
// yBase.
constexpr double kStartAngle = 180.0;

// Finds the module holding this code from a function address inside it. The reference count is not
// raised, so nothing has to free it. On failure, the result is null.
HMODULE CodeModule() noexcept {
    HMODULE h = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CodeModule), &h);
    return h;
}

// Rounds to the nearest integer, with halves going away from zero.
int Round(double v) noexcept { return static_cast<int>(std::lround(v)); }

}  // namespace

// Element 0 is the number of inks plus 1, so the loop reads elements 2 through levels[0], capped
// at 11. For example, levels[0] = 4 reads elements 2, 3 and 4. A count below 2 reads nothing and
// returns 100. A negative minimum becomes 0 only when at least one level was read.
int InkLevelMinimum(const int (&levels)[kInkLevelArraySize]) noexcept {
    int nMin = 100;
    const int nLast = std::min<int>(levels[0], static_cast<int>(kInkLevelArraySize) - 1);
    for (int i = 2; i <= nLast; ++i) nMin = std::min(nMin, levels[i]);
    if (nLast >= 2 && nMin < 0) nMin = 0;
    return nMin;
}

// Otherwise the angle is level×3.6−180: 50 gives 0 (straight up) and 25 gives −90. Level 1 would
// give −176.4, which fails the visibility test, so it is fixed at −175.5 to keep a sliver visible.
// Level 0 and negative levels show no sector, and a negative level points the needle straight up.
CGaugeAngle GaugeLevelToAngle(int nLevel) noexcept {
    // A level past full would swing the needle below the right end.
    if (nLevel >= 100) return {180.0, true};
    if (nLevel == 0) return {-180.0, false};
    if (nLevel == 1) return {-175.5, true};
    if (nLevel < 0) return {0.0, false};
    const double v = nLevel * 3.6 - 180.0;
    return {v, v > -176.4};
}

// Worked example with rc {0,0,100,80}: cx 100, cy 80, xCentre 50, yBase 70, xRadius 35, yRadius
// 64, rcBox {15,6,85,134}. That gives ptLeft (15,70) and ptRight (85,70). At level 50, ptLevel is
// (50,6) and the needle ends at (50,16), using the integer radii 29 and 54.
CGaugeGeometry ComputeGaugeGeometry(const RECT& rc, int nLevel) noexcept {
    CGaugeGeometry g;
    g.cx = rc.right - rc.left;
    g.cy = rc.bottom - rc.top;
    g.xCentre = (rc.right + rc.left) / 2;
    g.yBase = rc.bottom - g.cy / 8;
    g.xRadius = g.cx * 35 / 100;
    g.yRadius = g.cy * 80 / 100;
    g.rcBox = {g.xCentre - g.xRadius, g.yBase - g.yRadius, g.xCentre + g.xRadius, g.yBase + g.yRadius};

    const double a = kStartAngle * kPi / 360.0;
    g.ptLeft = {Round(g.xCentre - std::sin(a) * g.xRadius), Round(g.yBase - std::cos(a) * g.yRadius)};
    g.ptRight = {Round(g.xCentre + std::sin(a) * g.xRadius), g.ptLeft.y};

    const CGaugeAngle angle = GaugeLevelToAngle(nLevel);
    g.levelAngle = angle.value;
    g.fSectorVisible = angle.fSectorVisible;
    const double v = angle.value * kPi / 360.0;
    g.ptLevel = {Round(g.xCentre + std::sin(v) * g.xRadius), Round(g.yBase - std::cos(v) * g.yRadius)};
    // With a zero radius, ptNeedleEnd stays {0,0}, which DrawNeedle takes as "no needle".
    if (g.xRadius != 0 && g.yRadius != 0) {
        g.ptNeedleStart = {g.xCentre, g.yBase};
        g.ptNeedleEnd = {Round(g.xCentre + std::sin(v) * (g.xRadius * 85 / 100)),
                         Round(g.yBase - std::cos(v) * (g.yRadius * 85 / 100))};
    }
    return g;
}

// ------------------------------------------------------------ CRemainInkView

CRemainInkView::CRemainInkView() noexcept : m_hModule(CodeModule()) {}

// The user data is cleared first, so messages sent during DestroyWindow find no object while this
// one is being destroyed.
CRemainInkView::~CRemainInkView() {
    // The class stays registered: other gauges of the process may use it.
    if (m_hWnd) {
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

// Returns 1 when the class is registered by this call or was registered already, and 0 when
// registration fails.
int CRemainInkView::RegisterWindowClass() noexcept {
    WNDCLASSW wc{};
    if (GetClassInfoW(m_hModule, kClassName, &wc)) return 1;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CRemainInkView::WndProc;
    wc.hInstance = m_hModule;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    // A system colour index plus 1 stands for that colour's brush in a window class.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kClassName;
    if (RegisterClassW(&wc)) return 1;
    // Another thread may have registered it between the look and the call.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

// A null class name means this object's own class, registered on demand. WS_CHILD is always added.
// This object is passed as the creation parameter, which WndProc stores at WM_NCCREATE. m_hParent
// and m_nId are set only when the window exists.
int CRemainInkView::Create(const wchar_t* pszClass, const wchar_t* pszName, DWORD dwStyle, const RECT& rc,
                           HWND hParent, UINT nId) noexcept {
    if (!pszClass) {
        if (!RegisterWindowClass()) {
            OnRegisterFailure();
            return 0;
        }
        pszClass = kClassName;
    }
    m_hWnd = CreateWindowExW(WS_EX_LEFT, pszClass, pszName, dwStyle | WS_CHILD, rc.left, rc.top,
                             rc.right - rc.left, rc.bottom - rc.top, hParent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nId)), m_hModule, this);
    if (!m_hWnd) return 0;
    m_hParent = hParent;
    m_nId = nId;
    RefreshRects();
    return 1;
}

// Returns the previous shown flag. The window is shown or hidden only when the flag actually
// changes.
int CRemainInkView::ShowView(int fShow) noexcept {
    if (!m_hWnd) return 0;
    const int fOld = m_fShown;
    m_fShown = fShow;
    if (fOld != fShow) {
        ShowWindow(m_hWnd, fShow ? SW_SHOW : SW_HIDE);
        InvalidateRect(m_hWnd, &m_rcClient, TRUE);
    }
    return fOld;
}

int CRemainInkView::Invalidate() noexcept {
    if (!m_hWnd) return 0;
    InvalidateRect(m_hWnd, &m_rcClient, TRUE);
    return 1;
}

// Moves this window onto the control's top-left corner and keeps its own size.
int CRemainInkView::PlaceOver(HWND hParent, HWND hControl) noexcept {
    if (!m_hWnd) return 0;
    // The control's place in the parent's client area, whatever frame the
    // parent has.
    RECT rc{};
    GetWindowRect(hControl, &rc);
    // Mapping the two corners turns the control's screen rectangle into the parent's client
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, hParent, reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RefreshRects();
    return 1;
}

// The client rectangle starts at 0,0. The window rectangle is in screen coordinates.
void CRemainInkView::RefreshRects() noexcept {
    GetClientRect(m_hWnd, &m_rcClient);
    GetWindowRect(m_hWnd, &m_rcWindow);
}

// Messages that arrive before WM_NCCREATE find no object. BeginPaint runs even without an object,
// so the update region is validated and WM_PAINT does not keep coming back.
LRESULT CALLBACK CRemainInkView::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_NCCREATE: {
        const auto* pcs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pcs->lpCreateParams));
        break;
    }
    case WM_NCDESTROY:
        // The dialog usually goes before its panes: the object must not
        // reach for a window that is gone.
        if (auto* pView = reinterpret_cast<CRemainInkView*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA)))
            pView->m_hWnd = nullptr;
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        break;
    case WM_PAINT: {
        CPaintScope paint(hWnd);
        if (auto* pView = reinterpret_cast<CRemainInkView*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA)))
            pView->Paint(paint.Get());
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// ------------------------------------------------------------ CSectorGraph

CSectorGraph::~CSectorGraph() = default;

// The placeholder's client rectangle gives only the size: the window is created at the dialog's
// 0,0 and then moved over the placeholder. The gauge takes the placeholder's id. Without a
// placeholder, the gauge is 0×0.
int CSectorGraph::Create(HWND hDialog, UINT nPlaceholderId) noexcept {
    HWND hPlaceholder = GetDlgItem(hDialog, static_cast<int>(nPlaceholderId));
    RECT rc{};
    if (hPlaceholder) {
        GetClientRect(hPlaceholder, &rc);
        ShowWindow(hPlaceholder, SW_HIDE);
    }
    const int nResult = CRemainInkView::Create(nullptr, L"CSectorGraph", WS_CHILD, rc, hDialog, nPlaceholderId);
    if (!nResult) {
        m_rcClient = {};
        m_rcWindow = {};
        m_hParent = nullptr;
        m_nId = 0;
        return 0;
    }
    if (hPlaceholder) PlaceOver(hDialog, hPlaceholder);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Any level passed to SetInkLevels before the window existed is drawn now, using the real
        // client size.
        Recompute(m_nRequestedLevel);
    }
    // Clearing the flag makes ShowView(1) actually show the window, which was created without
    // WS_VISIBLE.
    m_fShown = 0;
    ShowView(1);
    return nResult;
}

// Both callers hold m_lock around this call.
void CSectorGraph::Recompute(int nLevel) noexcept {
    m_geo = ComputeGaugeGeometry(m_rcClient, nLevel);
    m_nDrawnLevel = nLevel;
}

// The requested level is stored even when unchanged, so a later Create can draw it. An unchanged
// level causes no recompute or repaint.
void CSectorGraph::SetInkLevels(const int (&levels)[kInkLevelArraySize]) noexcept {
    const int nLevel = InkLevelMinimum(levels);
    m_nRequestedLevel = nLevel;
    if (nLevel == m_nDrawnLevel) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Recompute(nLevel);
    }
    Invalidate();
}

void CSectorGraph::SetState(int nState) noexcept {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nState == nState) return;
    m_nState = nState;
    Invalidate();
}

// The cached icon is dropped even when the state is already ready.
void CSectorGraph::SetReady() noexcept {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nLoadedIconId = 0;
    m_icon.Reset();
    if (m_nState == GAUGE_READY) return;
    m_nState = GAUGE_READY;
    Invalidate();
}

// No repaint happens here: the new level takes effect at the next paint.
void CSectorGraph::SetWarningLevel(int nLevel) noexcept {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nWarningLevel = nLevel;
}

void CSectorGraph::DrawNeedle(HDC hDC) const noexcept {
    // A zero coordinate is the sign left by ComputeGaugeGeometry when a radius is 0.
    if (m_geo.ptNeedleEnd.x == 0 || m_geo.ptNeedleEnd.y == 0) return;
    {
        CPen pen(CreatePen(PS_SOLID, 4, m_crNeedle));
        CSelectScope sel(hDC, pen.Get());
        MoveToEx(hDC, m_geo.ptNeedleStart.x, m_geo.ptNeedleStart.y, nullptr);
        LineTo(hDC, m_geo.ptNeedleEnd.x, m_geo.ptNeedleEnd.y);
    }
    // The hub is a filled 14-pixel circle on the needle's base point. The selections are undone
    // before the pen and brush are deleted, because locals are destroyed in reverse order.
    CPen pen(CreatePen(PS_SOLID, 1, m_crHub));
    CBrush brush(CreateSolidBrush(m_crHub));
    CSelectScope selPen(hDC, pen.Get());
    CSelectScope selBrush(hDC, brush.Get());
    Ellipse(hDC, m_geo.xCentre - 7, m_geo.yBase - 7, m_geo.xCentre + 7, m_geo.yBase + 7);
}

void CSectorGraph::DrawIcon(HDC hDC, UINT nIconId) noexcept {
    if (nIconId == 0) {
        m_icon.Reset();
        m_nLoadedIconId = 0;
        return;
    }
    // A failed load leaves the id set but the icon empty, so each paint tries the load again.
    if (nIconId != m_nLoadedIconId || !m_icon) {
        m_icon.Reset();
        m_nLoadedIconId = nIconId;
        HMODULE hModule = m_hIconModule;
        // The modules are tried in order: m_hIconModule, then LumBitmapModule, then
        // LumDialogModule.
        if (!hModule) hModule = LumBitmapModule();
        if (!hModule) hModule = LumDialogModule();
        if (hModule)
            m_icon.Reset(static_cast<HICON>(
                LoadImageW(hModule, MAKEINTRESOURCEW(nIconId), IMAGE_ICON, 32, 32, 0)));
    }
    // The 32-pixel icon is centred across the window and raised a little. For example, with cy 80,
    // y is (40−16)×90/100 = 21.
    if (m_icon)
        DrawIconEx(hDC, m_geo.cx / 2 - 16, (m_geo.cy / 2 - 16) * 90 / 100, m_icon.Get(), 0, 0, 0, nullptr,
                   DI_NORMAL);
}

void CSectorGraph::Paint(HDC hDC) noexcept {
    if (!hDC) return;
    const CGaugeGeometry& g = m_geo;
    FillRect(hDC, &m_rcClient, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    CPen outline(CreatePen(PS_SOLID, 0, m_crOutline));
    CSelectScope selOutline(hDC, outline.Get());
    const RECT& b = g.rcBox;
    auto halfPie = [&] {
        // Pie runs counter-clockwise from ptRight to ptLeft, which covers the upper half of the
        // ellipse. The +1 on the box matches the outline to the pen-less sector drawn later.
        Pie(hDC, b.left, b.top, b.right + 1, b.bottom + 1, g.ptRight.x, g.ptRight.y, g.ptLeft.x, g.ptLeft.y);
    };
    {
        CSelectScope selNull(hDC, GetStockObject(NULL_BRUSH));
        halfPie();
    }

    COLORREF crDial = m_crBackground;
    COLORREF crSector = m_crNormal;
    UINT nIcon = 0;
    bool fNoSector = false;
    bool fHatch = false;
    // GAUGE_NOTSET and any unknown state fall to the default case: a grey dial with no sector,
    // while the needle is still drawn.
    switch (m_nState) {
    case GAUGE_READY: break;
    case GAUGE_LOW: nIcon = IDI_GAUGE_LOW; break;
    case GAUGE_OUT: nIcon = IDI_GAUGE_OUT; break;
    case GAUGE_ERROR: nIcon = IDI_GAUGE_OUT; fNoSector = true; break;
    case GAUGE_ERROR_NOICON: fNoSector = true; break;
    case GAUGE_NOSTATUS: crSector = m_crHatch; fHatch = true; fNoSector = true; break;
    default: crDial = m_crDefault; fNoSector = true; break;
    }

    {
        CBrush dial(CreateSolidBrush(crDial));
        CSelectScope sel(hDC, dial.Get());
        Pie(hDC, b.left, b.top, b.right, b.bottom, g.ptRight.x, g.ptRight.y, g.ptLeft.x, g.ptLeft.y);
    }

    if (!g.fSectorVisible || fNoSector) {
        if (fHatch) {
            // This is a monochrome pattern; the brush takes its two colours from the DC's text and
            // background colours, which are set just below and restored afterwards.
            static const WORD kRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
            CBitmap pattern(CreateBitmap(8, 8, 1, 1, kRows));
            CBrush hatch(CreatePatternBrush(pattern.Get()));
            const COLORREF crOldText = SetTextColor(hDC, crSector);
            const COLORREF crOldBk = SetBkColor(hDC, m_crBackground);
            {
                CSelectScope sel(hDC, hatch.Get());
                halfPie();
            }
            SetTextColor(hDC, crOldText);
            SetBkColor(hDC, crOldBk);
        } else if (m_nState != GAUGE_ERROR && m_nState != GAUGE_ERROR_NOICON) {
            DrawNeedle(hDC);
        }
        DrawIcon(hDC, nIcon);
        return;
    }

    // For example, with a warning level of 20 and a drawn level of 15, the sector takes the low
    // colour.
    if (m_nWarningLevel >= m_nDrawnLevel) crSector = m_crLow;
    // When the start and end points are the same, Pie draws a full ellipse, so a sector that ends
    // at the left end is skipped.
    if (g.ptLevel.x != g.ptLeft.x || g.ptLevel.y != g.ptLeft.y) {
        // R2_MASKPEN ANDs the brush with the screen. The sector colour shows over the white dial,
        // while the black outline stays black.
        const int nOldRop = SetROP2(hDC, R2_MASKPEN);
        CBrush sector(CreateSolidBrush(crSector));
        {
            CSelectScope selPen(hDC, GetStockObject(NULL_PEN));
            CSelectScope selBrush(hDC, sector.Get());
            Pie(hDC, b.left, b.top, b.right + 1, b.bottom + 1, g.ptLevel.x, g.ptLevel.y, g.ptLeft.x, g.ptLeft.y);
        }
        SetROP2(hDC, nOldRop);
    }
    // The needle is drawn only for the ready, low and out states. The icon is drawn after it so it
    // stays on top.
    if (m_nState == GAUGE_READY || m_nState == GAUGE_LOW || m_nState == GAUGE_OUT) DrawNeedle(hDC);
    DrawIcon(hDC, nIcon);
}
