// Pictures: in-process capture of a window, pixel probes and PNG output.
#include "tests/winharness/winharness.h"

#include <wincodec.h>

namespace winharness {
namespace {

// Owns one COM pointer and releases it at scope end; operator& hands out the raw slot for a
// creating call, and copying is deleted so each pointer is released once.
template <class T>
struct CCom {
    T* p = nullptr;
    CCom() = default;
    CCom(const CCom&) = delete;
    CCom& operator=(const CCom&) = delete;
    ~CCom() { if (p) p->Release(); }
    T** operator&() noexcept { return &p; }
    T* operator->() const noexcept { return p; }
};

}  // namespace

// A pixel is held as 0x00RRGGBB and turned into COLORREF order, e.g. 0x00FF8000 gives
// RGB(255,128,0); an outside point gives CLR_INVALID, which equals no stored color.
COLORREF CPicture::At(int x, int y) const noexcept {
    if (x < 0 || y < 0 || x >= m_cx || y >= m_cy) return CLR_INVALID;
    const uint32_t v = m_px[static_cast<size_t>(y) * m_cx + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// rc is half-open (right and bottom excluded); its parts outside the picture count nothing, since
// At returns CLR_INVALID there.
int CPicture::Count(const RECT& rc, COLORREF cr) const noexcept {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (At(x, y) == cr) ++n;
    return n;
}

// rc may reach past the picture; uncovered pixels stay 0 (black). E.g. a 10x10 picture cropped to
// {8,8,12,12} gives 4x4 with only its top-left 2x2 copied; an empty or inverted rc gives an empty
// picture.
CPicture CPicture::Crop(const RECT& rc) const {
    CPicture out;
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx <= 0 || cy <= 0) return out;
    std::vector<uint32_t> px(static_cast<size_t>(cx) * cy, 0);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            const int sx = rc.left + x, sy = rc.top + y;
            if (sx >= 0 && sy >= 0 && sx < m_cx && sy < m_cy) px[static_cast<size_t>(y) * cx + x] = m_px[static_cast<size_t>(sy) * m_cx + sx];
        }
    out.Assign(cx, cy, std::move(px));
    return out;
}

bool CPicture::SavePng(const std::wstring& sPath) const {
    if (IsEmpty()) return false;
    // When the thread already has another apartment this fails and COM is not uninitialized at the
    // end; S_FALSE counts as success and is balanced.
    const HRESULT hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool fOk = false;
    {
        // The block ends before CoUninitialize, so every CCom releases while COM is still
        // initialized.
        CCom<IWICImagingFactory> factory;
        CCom<IWICStream> stream;
        CCom<IWICBitmapEncoder> encoder;
        CCom<IWICBitmapFrameEncode> frame;
        CCom<IPropertyBag2> props;
        // PNG keeps alpha: every pixel is written opaque (a capture reads alpha 0).
        std::vector<uint32_t> px(m_px);
        for (auto& v : px) v |= 0xFF000000u;
        // SetPixelFormat may replace the format with the nearest one the encoder takes; the
        // IsEqualGUID check makes the save fail then rather than write bytes in another layout.
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        // The && chain stops at the first failing step and leaves fOk false; the stride is m_cx *
        // 4 bytes per row.
        fOk = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                         reinterpret_cast<void**>(&factory))) &&
              SUCCEEDED(factory->CreateStream(&stream)) &&
              SUCCEEDED(stream->InitializeFromFilename(sPath.c_str(), GENERIC_WRITE)) &&
              SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
              SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
              SUCCEEDED(encoder->CreateNewFrame(&frame, &props)) && SUCCEEDED(frame->Initialize(nullptr)) &&
              SUCCEEDED(frame->SetSize(static_cast<UINT>(m_cx), static_cast<UINT>(m_cy))) &&
              SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) &&
              SUCCEEDED(frame->WritePixels(static_cast<UINT>(m_cy), static_cast<UINT>(m_cx) * 4,
                                           static_cast<UINT>(px.size() * 4), reinterpret_cast<BYTE*>(px.data()))) &&
              SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    }
    if (SUCCEEDED(hrInit)) CoUninitialize();
    return fOk;
}

bool CaptureWindow(HWND hWnd, CPicture& pic, bool fClientOnly) {
    // Reset first, so every failure leaves an empty picture.
    pic = CPicture();
    if (!IsWindow(hWnd)) return false;
    // Forces a synchronous repaint of frame, client and children so the copy shows the current
    // state.
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rc{};
    if (fClientOnly) GetClientRect(hWnd, &rc);
    else {
        GetWindowRect(hWnd, &rc);
        // Shifted to the origin so that right and bottom are the width and height.
        OffsetRect(&rc, -rc.left, -rc.top);
    }
    const int cx = rc.right, cy = rc.bottom;
    if (cx <= 0 || cy <= 0) return false;

    // The window DC includes the frame and has its origin at the window's top-left corner; the
    // client DC starts at the client area.
    HDC hSrc = fClientOnly ? GetDC(hWnd) : GetWindowDC(hWnd);
    if (!hSrc) return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = -cy;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HDC hMem = CreateCompatibleDC(hSrc);
    HBITMAP hDib = CreateDIBSection(hSrc, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    bool fOk = false;
    if (hMem && hDib && pBits) {
        HGDIOBJ hOld = SelectObject(hMem, hDib);
        fOk = BitBlt(hMem, 0, 0, cx, cy, hSrc, 0, 0, SRCCOPY) != FALSE;
        // Makes sure the BitBlt has reached the DIB bits before they are read through pBits.
        GdiFlush();
        // The DIB is selected out before DeleteObject below.
        SelectObject(hMem, hOld);
        if (fOk) {
            const auto* p = static_cast<const uint32_t*>(pBits);
            std::vector<uint32_t> px(p, p + static_cast<size_t>(cx) * cy);
            // The alpha byte is cleared so every pixel compares as 0x00RRGGBB; SavePng sets it
            // opaque again.
            for (auto& v : px) v &= 0x00FFFFFFu;
            pic.Assign(cx, cy, std::move(px));
        }
    }
    // The GDI objects and the source DC are released on both success and failure.
    if (hDib) DeleteObject(hDib);
    if (hMem) DeleteDC(hMem);
    ReleaseDC(hWnd, hSrc);
    return fOk;
}

// Gives hChild's rectangle in the coordinates of a CaptureWindow of hTop with the same
// fClientOnly, so it can be passed to Count or Crop.
RECT ChildRectIn(HWND hTop, HWND hChild, bool fClientOnly) {
    RECT rcChild{}, rcTop{};
    GetWindowRect(hChild, &rcChild);
    if (fClientOnly) {
        POINT pt{0, 0};
        // The client area's top-left corner in screen coordinates serves as the origin.
        ClientToScreen(hTop, &pt);
        rcTop = RECT{pt.x, pt.y, pt.x, pt.y};
    } else {
        GetWindowRect(hTop, &rcTop);
    }
    OffsetRect(&rcChild, -rcTop.left, -rcTop.top);
    return rcChild;
}

std::wstring PictureDir() {
    wchar_t sz[MAX_PATH] = {};
    std::wstring sDir;
    const DWORD n = GetEnvironmentVariableW(L"LUM_PICTURE_DIR", sz, MAX_PATH);
    // 0 means the variable is unset, and MAX_PATH or more means the buffer was too small; both use
    // the program's folder.
    if (n > 0 && n < MAX_PATH) {
        sDir = sz;
    } else {
        GetModuleFileNameW(nullptr, sz, MAX_PATH);
        sDir = sz;
        // The folder of the running program plus "pictures".
        sDir = sDir.substr(0, sDir.find_last_of(L"\\/") + 1) + L"pictures";
    }
    // An already existing folder makes this fail, which is ignored.
    CreateDirectoryW(sDir.c_str(), nullptr);
    return sDir;
}

std::wstring SavePicture(const CPicture& pic, const std::wstring& sName) {
    // The returned path is empty when the save failed.
    const std::wstring sPath = PictureDir() + L"\\" + sName + L".png";
    return pic.SavePng(sPath) ? sPath : std::wstring();
}

}  // namespace winharness
