// The raster engine demo: a test page (text, gradients, solid areas) is
// halftoned here into four dot planes and driven through kolteng, which
// fetches its model tables from kolttab's resources; the printer command
// stream goes to a file. Prints the stream's size, the passes written and the
// time per page.
//
// Usage: kolt_demo [mode key in hex, default 70] [output file, default kolt_demo.prn]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "engine/kolt_api.h"
#include "foundation/handles.h"

namespace {

#if defined(_WIN64)
const wchar_t kEngineDll[] = L"kolteng64.dll";
const wchar_t kTableDll[] = L"kolttab64.dll";
#else
const wchar_t kEngineDll[] = L"kolteng32.dll";
const wchar_t kTableDll[] = L"kolttab32.dll";
#endif
constexpr WORD kTableType = 4000;   // resource type of the model tables

struct CGdiTraits {
    using Type = HGDIOBJ;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteObject(h); }
};
struct CDcTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteDC(h); }
};

// The engine's entry points, looked up by name.
struct CEngine {
    decltype(&KOLT_StartJob) StartJob = nullptr;
    decltype(&KOLT_EndJob) EndJob = nullptr;
    decltype(&KOLT_StartPage) StartPage = nullptr;
    decltype(&KOLT_EndPage) EndPage = nullptr;
    decltype(&KOLT_DrawData) DrawData = nullptr;
    bool Bind(HMODULE h) {
        StartJob = reinterpret_cast<decltype(StartJob)>(reinterpret_cast<void*>(GetProcAddress(h, "KOLT_StartJob")));
        EndJob = reinterpret_cast<decltype(EndJob)>(reinterpret_cast<void*>(GetProcAddress(h, "KOLT_EndJob")));
        StartPage = reinterpret_cast<decltype(StartPage)>(reinterpret_cast<void*>(GetProcAddress(h, "KOLT_StartPage")));
        EndPage = reinterpret_cast<decltype(EndPage)>(reinterpret_cast<void*>(GetProcAddress(h, "KOLT_EndPage")));
        DrawData = reinterpret_cast<decltype(DrawData)>(reinterpret_cast<void*>(GetProcAddress(h, "KOLT_DrawData")));
        return StartJob && EndJob && StartPage && EndPage && DrawData;
    }
};

// The output file and what went into it.
struct COutput {
    HANDLE hFile = INVALID_HANDLE_VALUE;
    uint64_t bytes = 0;
    uint64_t bands = 0;
};

void* KOLT_CALL DemoAlloc(uint32_t cb) { return HeapAlloc(GetProcessHeap(), 0, cb ? cb : 1); }
void KOLT_CALL DemoReserved() {}
void KOLT_CALL DemoFree(void* p) { HeapFree(GetProcessHeap(), 0, p); }
void KOLT_CALL DemoCopy(void* d, const void* s, uint32_t n) { std::memcpy(d, s, n); }
void KOLT_CALL DemoFill(void* p, int32_t v, uint32_t n) { std::memset(p, v, n); }
int32_t KOLT_CALL DemoFindFirst(const uint8_t* b, int32_t n) {
    int32_t i = 0;
    while (i < n && b[i] == 0) ++i;
    return i;
}
int32_t KOLT_CALL DemoFindLast(const uint8_t* b, int32_t n) {
    int32_t i = 0;
    while (i < n && b[n - 1 - i] == 0) ++i;
    return i;
}
uint8_t KOLT_CALL DemoWrite(void* ctx, const uint8_t* b, uint32_t n, int32_t endOfBand) {
    auto* out = static_cast<COutput*>(ctx);
    DWORD written = 0;
    if (!WriteFile(out->hFile, b, n, &written, nullptr) || written != n) return 0;
    out->bytes += n;
    if (endOfBand && n == 1 && b[0] == 0x0D) ++out->bands;   // the feed start also ends with endOfBand
    return 1;
}
// Tables are kolttab's resources of type 4000, the resource id being the table id.
HRSRC FindTable(HMODULE h, uint32_t id) {
    return id > 0xFFFF ? nullptr : FindResourceW(h, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kTableType));
}
const uint8_t* KOLT_CALL DemoGetTable(void* ctx, uint32_t id) {
    HMODULE h = static_cast<HMODULE>(ctx);
    HRSRC r = FindTable(h, id);
    HGLOBAL g = r ? LoadResource(h, r) : nullptr;
    return g ? static_cast<const uint8_t*>(LockResource(g)) : nullptr;
}
void KOLT_CALL DemoReleaseTable(void*, const uint8_t*) {}   // resources live as long as the library

// The test page: ink coverage 0..255 per plane (C, M, Y, K) at a pixel.
struct CTestPage {
    int width = 0, height = 0;         // dots (1440 or 2880 per inch) x lines (720 per inch)
    int textWidth = 0, textHeight = 0; // the text strip rendered by GDI
    std::vector<uint8_t> text;         // coverage of the text strip
    void Coverage(int x, int y, uint8_t out[4]) const {
        out[0] = out[1] = out[2] = out[3] = 0;
        const int band = y * 8 / height;
        const int ramp = int(int64_t(x) * 255 / width);
        switch (band) {
        case 1: out[0] = uint8_t(ramp); break;                       // cyan ramp
        case 2: out[1] = uint8_t(ramp); break;                       // magenta ramp
        case 3: out[2] = uint8_t(ramp); break;                       // yellow ramp
        case 4: out[3] = uint8_t(ramp); break;                       // black ramp
        case 5:                                                      // solid areas
            if (x < width / 3) out[3] = 255;
            else if (x < 2 * width / 3) out[0] = out[1] = 255;
            else out[1] = out[2] = 200;
            break;
        default: break;
        }
        const int tx = x - width / 16, ty = y - height / 32;
        if ((band == 0 || band == 6) && tx >= 0 && ty >= 0) {
            const int row = band == 0 ? ty : ty - height * 6 / 8;
            if (row >= 0 && row < textHeight && tx < textWidth) out[3] = text[size_t(row) * textWidth + tx];
        }
    }
};

// Renders the demo's text with GDI into a coverage strip (wide glyphs: the
// page's dots are twice as dense across as down at 1440 x 720).
bool RenderText(CTestPage& page, int xScale) {
    page.textWidth = page.width * 7 / 8;
    page.textHeight = page.height / 12;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = page.textWidth;
    bi.bmiHeader.biHeight = -page.textHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    CUniqueHandle<CDcTraits> dc(CreateCompatibleDC(nullptr));
    CUniqueHandle<CGdiTraits> bmp(CreateDIBSection(dc.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc.IsValid() || !bmp.IsValid() || !bits) return false;
    const int h = page.textHeight / 3;
    CUniqueHandle<CGdiTraits> font(CreateFontW(-h, h * xScale / 2, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                               ANTIALIASED_QUALITY, 0, L"Arial"));
    HGDIOBJ oldBmp = SelectObject(dc.Get(), bmp.Get());
    HGDIOBJ oldFont = font.IsValid() ? SelectObject(dc.Get(), font.Get()) : nullptr;
    std::memset(bits, 0xFF, size_t(page.textWidth) * page.textHeight * 4);
    SetTextColor(dc.Get(), RGB(0, 0, 0));
    SetBkMode(dc.Get(), TRANSPARENT);
    const wchar_t line1[] = L"NORVA Lumen 3 raster engine";
    const wchar_t line2[] = L"The quick brown fox jumps over the lazy dog 0123456789";
    TextOutW(dc.Get(), 0, 0, line1, int(wcslen(line1)));
    TextOutW(dc.Get(), 0, h + h / 2, line2, int(wcslen(line2)));
    GdiFlush();
    page.text.resize(size_t(page.textWidth) * page.textHeight);
    const auto* px = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < page.text.size(); ++i) page.text[i] = uint8_t(255 - px[i * 4 + 1]);
    if (oldFont) SelectObject(dc.Get(), oldFont);
    SelectObject(dc.Get(), oldBmp);
    return true;
}

// 4 x 4 ordered dither into three dot sizes (2 bits per dot, first dot in the high bits).
void HalftoneLine(const CTestPage& page, int y, int bytesPerLine, uint8_t* planes) {
    static const uint8_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::memset(planes, 0, size_t(bytesPerLine) * 4);
    for (int x = 0; x < page.width && x / 4 < bytesPerLine; ++x) {
        uint8_t cov[4];
        page.Coverage(x, y, cov);
        const int t = bayer[y & 3][x & 3];
        for (int p = 0; p < 4; ++p) {
            if (!cov[p]) continue;
            const int level = std::min(3, (cov[p] * 3 * 16 / 255 + t) / 16);
            if (level) planes[size_t(p) * bytesPerLine + x / 4] |= uint8_t(level << (6 - 2 * (x % 4)));
        }
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const uint8_t key = argc > 1 ? uint8_t(wcstoul(argv[1], nullptr, 16)) : 0x70;
    const wchar_t* outName = argc > 2 ? argv[2] : L"kolt_demo.prn";
    CLibrary engine(LoadLibraryW(kEngineDll));
    CLibrary tables(LoadLibraryExW(kTableDll, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    CEngine e;
    if (!engine.IsValid() || !tables.IsValid() || !e.Bind(engine.Get())) {
        std::fwprintf(stderr, L"cannot load %ls and %ls\n", kEngineDll, kTableDll);
        return 2;
    }
    CFileHandle file(CreateFileW(outName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) {
        std::fwprintf(stderr, L"cannot create %ls\n", outName);
        return 2;
    }
    COutput out;
    out.hFile = file.Get();

    KOLT_Callbacks cb{};
    cb.Alloc = DemoAlloc;
    cb.Reserved1 = DemoReserved;
    cb.Free = DemoFree;
    cb.Copy = DemoCopy;
    cb.Reserved2 = DemoReserved;
    cb.Fill = DemoFill;
    cb.FindFirstData = DemoFindFirst;
    cb.FindLastData = DemoFindLast;
    cb.Write = DemoWrite;
    cb.WriteContext = &out;
    cb.GetTable = DemoGetTable;
    cb.TableContext = tables.Get();
    cb.ReleaseTable = DemoReleaseTable;

    const bool fine = key == 0xD0;   // the 2880-dpi mode
    CTestPage page;
    page.width = fine ? 23812 : 11906;   // A4: 8.27 in across
    page.height = 8417;                  // 11.69 in at 720 lines per inch
    const int bytesPerLine = (page.width + 3) / 4;
    if (!RenderText(page, fine ? 4 : 2)) std::fwprintf(stderr, L"(no text: GDI unavailable)\n");

    KOLT_Mode mode{key, 0};
    KOLT_Page kp{bytesPerLine, page.height, 4};
    int8_t planeAdjust[4] = {};
    KOLT_Adjust adjust{0, planeAdjust, 0};
    KOLT_Resolution res{};
    KOLT_Job* job = nullptr;
    int rc = e.StartJob(&job, &mode, &kp, &adjust, &res, &cb);
    if (rc) {
        std::fwprintf(stderr, L"KOLT_StartJob failed with %d\n", rc);
        return 1;
    }
    std::vector<uint8_t> line(size_t(bytesPerLine) * 4);
    const char ids[4] = {1, 2, 3, 0};   // cyan, magenta, yellow, black planes
    double engineSeconds = 0;
    const auto t0 = std::chrono::steady_clock::now();
    rc = e.StartPage(job, 0, ids);
    for (int y = 0; y < page.height && rc == 0; ++y) {
        HalftoneLine(page, y, bytesPerLine, line.data());
        const uint8_t* ptr[1] = {line.data()};
        KOLT_DrawRecord rec{ptr, uint32_t(bytesPerLine), 1, y};
        const auto d0 = std::chrono::steady_clock::now();
        rc = e.DrawData(job, &rec);
        engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - d0).count();
    }
    const auto d0 = std::chrono::steady_clock::now();
    const int end = e.EndPage(job);
    engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - d0).count();
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    e.EndJob(job);
    if (rc || end) {
        std::fwprintf(stderr, L"page failed with %d\n", rc ? rc : end);
        return 1;
    }
    std::wprintf(L"mode %02X: A4 page %d x %d dots, 4 planes -> %ls\n", key, page.width, page.height, outName);
    std::wprintf(L"  command stream %llu bytes, %llu passes\n", static_cast<unsigned long long>(out.bytes),
                 static_cast<unsigned long long>(out.bands));
    std::wprintf(L"  %.0f ms per page in the engine (%.0f ms with halftoning), %.0f MB/s of dot data\n",
                 engineSeconds * 1000, total * 1000,
                 double(bytesPerLine) * 4 * page.height / engineSeconds / 1e6);
    return 0;
}
