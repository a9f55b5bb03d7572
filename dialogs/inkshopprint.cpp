// The popup's picture: drawn in the owner-drawn control from the bitmap
// library, and printed as a sample on the popup's printer through the
// spooler.
#include <windows.h>

#include <winspool.h>

#include <cstring>
#include <new>
#include <vector>

#include "dialogs/inkshop.h"
#include "dialogs/inkshoprules.h"
#include "foundation/handles.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"
#include "statuswindow/gdiobjects.h"

namespace {

// Handle traits for a printer device context: null counts as no handle, and closing deletes the DC
// with DeleteDC, which is how a DC from CreateDCW is freed, so each return path of the sample
// print releases it.
struct CPrinterDCTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteDC(h); }
};
using CPrinterDC = CUniqueHandle<CPrinterDCTraits>;

// A palette of the bitmap's colour table; null when it has none.
HPALETTE CreateTablePalette(const CBitmapResourceInfo& bmp) {
    if (bmp.nColours <= 0) return nullptr;
    // Raw bytes so that the variable-length palPalEntry array holds nColours entries after the
    // LOGPALETTE header; the vector frees them on return, after CreatePalette has used them.
    std::vector<BYTE> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(bmp.nColours));
    auto* pPal = reinterpret_cast<LOGPALETTE*>(buf.data());
    pPal->palVersion = 0x300;
    pPal->palNumEntries = static_cast<WORD>(bmp.nColours);
    // ReadBitmapResource placed the whole table inside the resource.
    const BYTE* pTable = reinterpret_cast<const BYTE*>(bmp.pInfo) + bmp.pInfo->bmiHeader.biSize;
    // Core headers store 3-byte RGBTRIPLE entries and info headers 4-byte RGBQUAD entries, so
    // entry 2 starts at byte 6 of a core table and at byte 8 of an info table.
    const size_t cbEntry = bmp.fCore ? 3 : 4;
    for (int i = 0; i < bmp.nColours; ++i) {
        const BYTE* p = pTable + cbEntry * static_cast<size_t>(i);   // blue, green, red
        // The table's blue-green-red byte order is reversed into PALETTEENTRY's red, green, blue,
        // with no flags.
        pPal->palPalEntry[i] = PALETTEENTRY{p[2], p[1], p[0], 0};
    }
    return CreatePalette(pPal);
}

// The device mode inside a printer information buffer, when it lies wholly
// inside it (the spooler's copy is read no further than it reaches).
const DEVMODEW* DevModeIn(const PrinterInfoBuffer& buf, const DEVMODEW* pDevMode) noexcept {
    if (!pDevMode || !buf.pData) return nullptr;
    const BYTE* pStart = buf.pData.get();
    const BYTE* pEnd = pStart + buf.cbSize;
    const BYTE* p = reinterpret_cast<const BYTE*>(pDevMode);
    // The pointer must start inside the buffer and leave room to read dmSize and dmDriverExtra,
    // which lie before dmFields.
    if (p < pStart || p > pEnd || static_cast<size_t>(pEnd - p) < offsetof(DEVMODEW, dmFields)) return nullptr;
    const size_t cbAll = static_cast<size_t>(pDevMode->dmSize) + pDevMode->dmDriverExtra;
    // The public part plus the driver's extra bytes must end inside the buffer: with a 1000-byte
    // buffer and the device mode at offset 900, a dmSize of 220 exceeds the 100 bytes left and
    // gives null.
    if (pDevMode->dmSize < offsetof(DEVMODEW, dmFields) || cbAll > static_cast<size_t>(pEnd - p)) return nullptr;
    return pDevMode;
}

}  // namespace

bool LoadPopupBitmap(HMODULE hModule, WORD wId, CBitmapResourceInfo& info) noexcept {
    info = CBitmapResourceInfo{};
    if (!hModule || !wId) return false;
    const HRSRC hInfo = FindResourceW(hModule, MAKEINTRESOURCEW(wId), RT_BITMAP);
    if (!hInfo) return false;
    const HGLOBAL hData = LoadResource(hModule, hInfo);
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData) return false;
    // SizeofResource gives the bound that the header, colour table and bits are checked against.
    return ReadBitmapResource(pData, SizeofResource(hModule, hInfo), info);
}

void CMainFrameBase::OnDrawItem(int nControl, const DRAWITEMSTRUCT* pItem) noexcept {
    // Only the picture control is drawn, and only once a bitmap id has been chosen and the window
    // exists.
    if (nControl != IDC_POPUP_PICTURE || !m_wBitmapId || !pItem || !m_hWnd) return;
    try {
        CBitmapResourceInfo bmp;
        // Header, colour table and bits are checked against the resource's size first.
        if (!LoadPopupBitmap(LumBitmapModule(), m_wBitmapId, bmp)) return;
        const int cxArea = pItem->rcItem.right - pItem->rcItem.left;
        const int cyArea = pItem->rcItem.bottom - pItem->rcItem.top;
        // The picture is centred in the control: a 120 x 100 area with a 96 x 96 picture gives x
        // 12 and y 2, and a picture larger than the area starts at 0. The offsets stay in the
        // members after drawing.
        m_nPictureX = cxArea > bmp.cx ? (cxArea - bmp.cx) / 2 : 0;
        m_nPictureY = cyArea > bmp.cy ? (cyArea - bmp.cy) / 2 : 0;

        const HWND hPicture = GetDlgItem(m_hWnd, IDC_POPUP_PICTURE);
        // The drawing goes through a DC of the control's own window rather than the one in pItem.
        CWindowDC dc(hPicture);
        if (!dc.Get()) return;
        CPalette palette(CreateTablePalette(bmp));
        CPaletteScope selected(dc.Get(), palette.Get());
        if (palette) RealizePalette(dc.Get());
        // An odd width loses its last column, as the picture always has.
        const int cxDraw = bmp.cx & ~1;
        // Copies cxDraw columns and all cy scan lines, starting from the first: a picture 97
        // pixels wide draws 96 columns.
        SetDIBitsToDevice(dc.Get(), m_nPictureX, m_nPictureY, static_cast<DWORD>(cxDraw), static_cast<DWORD>(bmp.cy), 0,
                          0, 0, static_cast<UINT>(bmp.cy), bmp.pBits, bmp.pInfo, DIB_RGB_COLORS);
    } catch (...) {
    }
}

int GetPrinterInfo(HANDLE hPrinter, DWORD dwLevel, PrinterInfoBuffer& buffer) noexcept {
    buffer = PrinterInfoBuffer{};
    DWORD cbNeeded = 0;
    // The first call passes no buffer and only learns the size the level needs; its own failure is
    // expected.
    GetPrinterW(hPrinter, dwLevel, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) return 0;
    std::unique_ptr<BYTE[]> pData(new (std::nothrow) BYTE[cbNeeded]);
    if (!pData) return 0;
    DWORD cbRead = 0;
    if (!GetPrinterW(hPrinter, dwLevel, pData.get(), cbNeeded, &cbRead)) return 0;
    buffer.dwLevel = dwLevel;
    // The requested size is kept as the buffer's bound, and DevModeIn checks pointers against it.
    buffer.cbSize = cbNeeded;
    buffer.pData = std::move(pData);
    return 1;
}

void CMainFrameBase::OnPrintImageType1_2() noexcept {
    CTraceLog log(L"CMainFrameBase::OnPrintImageType1_2() : start");
    try {
        const HMODULE hBitmaps = LumBitmapModule();
        if (!hBitmaps) {
            log.Print(L"error : hInst == NULL\n");
            return;
        }
        if (!m_wBitmapId) {
            log.Print(L"error : BMP ID == 0\n");
            return;
        }
        log.Print(L"lpDriverName = %s\n", static_cast<LPCWSTR>(m_strDriverName));
        log.Print(L"lpPrinterName = %s\n", static_cast<LPCWSTR>(m_strPrinterName));
        log.Print(L"lpPortName = %s\n", static_cast<LPCWSTR>(m_strPortName));
        log.Print(L"Target Bitmap ID = %d\n", int(m_wBitmapId));

        // The user's own default device mode, else the printer's, else the
        // one of its general information.
        PrinterInfoBuffer info;
        const DEVMODEW* pDevMode = nullptr;
        {
            PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
            // The printer handle closes at the end of this block; pDevMode points into info, which
            // outlives it.
            CPrinterHandle hPrinter;
            if (OpenPrinterW(const_cast<LPWSTR>(m_strPrinterName.GetString()), hPrinter.Put(), &defaults)) {
                if (GetPrinterInfo(hPrinter.Get(), 9, info))
                    pDevMode = DevModeIn(info, reinterpret_cast<PRINTER_INFO_9W*>(info.pData.get())->pDevMode);
                // Each GetPrinterInfo call resets info and frees the previous level's data, so a
                // level is read only when the earlier one gave no usable device mode.
                if (!pDevMode && GetPrinterInfo(hPrinter.Get(), 8, info))
                    pDevMode = DevModeIn(info, reinterpret_cast<PRINTER_INFO_8W*>(info.pData.get())->pDevMode);
                if (!pDevMode && GetPrinterInfo(hPrinter.Get(), 2, info))
                    pDevMode = DevModeIn(info, reinterpret_cast<PRINTER_INFO_2W*>(info.pData.get())->pDevMode);
            }
        }
        if (!pDevMode) {
            log.Print(L"Failed to get DEVMODE\n");
            return;
        }
        // The device context is made with the chosen device mode, and hdc deletes it on every
        // return below.
        CPrinterDC hdc(CreateDCW(nullptr, m_strPrinterName, nullptr, pDevMode));
        if (!hdc) {
            log.Print(L"::CreateDC failed\n");
            return;
        }

        wchar_t szDocName[129] = {};
        // The document name is the popup's caption, at most 128 characters; it stays empty when
        // there is no window.
        if (m_hWnd) GetWindowTextW(m_hWnd, szDocName, 129);
        DOCINFOW doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = szDocName;
        // Each spooler call's result is logged but does not stop the steps after it.
        int nRet = StartDocW(hdc.Get(), &doc);
        log.Print(L"StartDoc : ret = %d, lasterror = %d\n", nRet, int(GetLastError()));
        nRet = StartPage(hdc.Get());
        log.Print(L"StartPage : ret = %d, lasterror = %d\n", nRet, int(GetLastError()));

        // The screen resolutions stay 0 when the picture control has no DC; ComputeSamplePlacement
        // then refuses, and the page goes out empty.
        int sx = 0, sy = 0;
        {
            CWindowDC screen(m_hWnd ? GetDlgItem(m_hWnd, IDC_POPUP_PICTURE) : nullptr);
            if (screen.Get()) {
                sx = GetDeviceCaps(screen.Get(), LOGPIXELSX);
                sy = GetDeviceCaps(screen.Get(), LOGPIXELSY);
            }
        }
        const int px = GetDeviceCaps(hdc.Get(), LOGPIXELSX);
        const int py = GetDeviceCaps(hdc.Get(), LOGPIXELSY);
        CBitmapResourceInfo bmp;
        SamplePlacement place;
        // The bitmap is checked against its resource's size; a device without
        // a resolution gets no picture rather than a division by zero.
        if (LoadPopupBitmap(hBitmaps, m_wBitmapId, bmp) &&
            ComputeSamplePlacement(bmp.cx, bmp.cy, sx, sy, px, py, place)) {
            // The whole bitmap is stretched to the computed size in printer dots, which keeps its
            // on-screen physical size.
            StretchDIBits(hdc.Get(), place.x, place.y, place.cx, place.cy, 0, 0, bmp.cx, bmp.cy, bmp.pBits, bmp.pInfo,
                          DIB_RGB_COLORS, SRCCOPY);
        }
        // The page and the document are ended even when no picture was drawn, so the job StartDoc
        // opened is closed.
        nRet = EndPage(hdc.Get());
        log.Print(L"EndPage : ret = %d, lasterror = %d\n", nRet, int(GetLastError()));
        nRet = EndDoc(hdc.Get());
        log.Print(L"EndDoc : ret = %d, lasterror = %d\n", nRet, int(GetLastError()));
    } catch (...) {
    }
}
