// Counting the GDI objects one module makes, through its import table.
#include "tests/winharness/winharness.h"

#include <mutex>
#include <set>

namespace winharness {
namespace {

// g_lock guards g_pLive, because the counting wrappers run on whatever thread of the patched
// module makes or deletes an object, while Live and the destructor read or replace the set.
std::mutex g_lock;
// The set holds handle values, so a handle value that comes back twice is counted once; while it
// is null, Made and Gone record nothing.
std::set<void*>* g_pLive = nullptr;   // objects made and not deleted while a counter lives

// Records a handle that a counted create call returned; a null result (a failed call) is not
// recorded.
void Made(void* h) {
    if (!h) return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_pLive) g_pLive->insert(h);
}
// Forgets a handle only when the real delete reported success; erasing a handle never recorded
// (made before the counter, or outside the patched module) changes nothing, so Live cannot drop
// below zero.
void Gone(void* h, BOOL bOk) {
    if (!h || !bOk) return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_pLive) g_pLive->erase(h);
}

// One original entry per counted import, filled when the import is patched.
#define LUM_COUNTED(name, ret, params, args)                                  \
    using PFN_##name = ret(WINAPI*) params;                                   \
    PFN_##name g_pfn##name = nullptr;                                         \
    ret WINAPI Count##name params {                                           \
        ret r = g_pfn##name args;                                             \
        Made(reinterpret_cast<void*>(r));                                     \
        return r;                                                             \
    }

// Each expansion gives a function pointer type, a slot for the real gdi32 entry, and a wrapper
// Count<name> that calls through that slot and records the result; the constructor fills the slot
// when it patches the import, so the wrapper is reached only through a patched import.
LUM_COUNTED(CreateSolidBrush, HBRUSH, (COLORREF c), (c))
LUM_COUNTED(CreateHatchBrush, HBRUSH, (int s, COLORREF c), (s, c))
LUM_COUNTED(CreatePatternBrush, HBRUSH, (HBITMAP b), (b))
LUM_COUNTED(CreatePen, HPEN, (int s, int w, COLORREF c), (s, w, c))
LUM_COUNTED(CreateFontIndirectW, HFONT, (const LOGFONTW* p), (p))
LUM_COUNTED(CreateFontW, HFONT,
            (int a, int b, int c, int d, int e, DWORD f, DWORD g, DWORD h, DWORD i, DWORD j, DWORD k, DWORD l, DWORD m, LPCWSTR n),
            (a, b, c, d, e, f, g, h, i, j, k, l, m, n))
LUM_COUNTED(CreateCompatibleBitmap, HBITMAP, (HDC d, int x, int y), (d, x, y))
LUM_COUNTED(CreateBitmap, HBITMAP, (int x, int y, UINT p, UINT b, const void* v), (x, y, p, b, v))
LUM_COUNTED(CreateDIBitmap, HBITMAP, (HDC d, const BITMAPINFOHEADER* h, DWORD f, const void* v, const BITMAPINFO* i, UINT u),
            (d, h, f, v, i, u))
LUM_COUNTED(CreateDIBSection, HBITMAP, (HDC d, const BITMAPINFO* i, UINT u, void** v, HANDLE s, DWORD o), (d, i, u, v, s, o))
LUM_COUNTED(CreatePalette, HPALETTE, (const LOGPALETTE* p), (p))
LUM_COUNTED(CreateCompatibleDC, HDC, (HDC d), (d))
LUM_COUNTED(CreateRectRgn, HRGN, (int a, int b, int c, int d), (a, b, c, d))
#undef LUM_COUNTED

using PFN_DeleteObject = BOOL(WINAPI*)(HGDIOBJ);
PFN_DeleteObject g_pfnDeleteObject = nullptr;
// The real delete runs first, so Gone sees its result and keeps a handle whose delete failed.
BOOL WINAPI CountDeleteObject(HGDIOBJ h) {
    const BOOL b = g_pfnDeleteObject(h);
    Gone(h, b);
    return b;
}
using PFN_DeleteDC = BOOL(WINAPI*)(HDC);
PFN_DeleteDC g_pfnDeleteDC = nullptr;
// A DC from CreateCompatibleDC is released with DeleteDC rather than DeleteObject, so this call
// needs its own wrapper to balance the count.
BOOL WINAPI CountDeleteDC(HDC h) {
    const BOOL b = g_pfnDeleteDC(h);
    Gone(h, b);
    return b;
}

// Pairs an import name with its wrapper and with the address of the slot that receives the real
// entry.
struct CCounted { const char* pszName; void* pCounter; void** ppOriginal; };
#define LUM_ENTRY(name) {#name, reinterpret_cast<void*>(&Count##name), reinterpret_cast<void**>(&g_pfn##name)}
// Names are matched exactly, case included, against the module's import names.
const CCounted kCounted[] = {
    LUM_ENTRY(CreateSolidBrush), LUM_ENTRY(CreateHatchBrush), LUM_ENTRY(CreatePatternBrush), LUM_ENTRY(CreatePen),
    LUM_ENTRY(CreateFontIndirectW), LUM_ENTRY(CreateFontW), LUM_ENTRY(CreateCompatibleBitmap), LUM_ENTRY(CreateBitmap),
    LUM_ENTRY(CreateDIBitmap), LUM_ENTRY(CreateDIBSection), LUM_ENTRY(CreatePalette), LUM_ENTRY(CreateCompatibleDC),
    LUM_ENTRY(CreateRectRgn), LUM_ENTRY(DeleteObject), LUM_ENTRY(DeleteDC),
};
#undef LUM_ENTRY

}  // namespace

CGdiObjectCounter::CGdiObjectCounter(HMODULE hModule) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The live set exists before any slot is patched, so the first counted call is already
        // recorded.
        g_pLive = new std::set<void*>();
    }
    auto* pBase = reinterpret_cast<BYTE*>(hModule);
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    // The NT headers lie at e_lfanew bytes from the module base; every RVA below is likewise added
    // to pBase.
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without an import directory gets no patches, and Live then stays 0.
    if (!dir.VirtualAddress) return;
    // The descriptor array ends at an entry whose Name is 0.
    for (auto* pDesc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + dir.VirtualAddress); pDesc->Name; ++pDesc) {
        // Only gdi32's imports are looked at; the module name is compared case-insensitively.
        if (lstrcmpiA(reinterpret_cast<const char*>(pBase + pDesc->Name), "gdi32.dll") != 0) continue;
        // Names come from the lookup table OriginalFirstThunk when it is present, else from
        // FirstThunk; pSlots walks the address table in step with it, one entry each.
        auto* pNames = reinterpret_cast<const IMAGE_THUNK_DATA*>(pBase + (pDesc->OriginalFirstThunk ? pDesc->OriginalFirstThunk : pDesc->FirstThunk));
        auto* pSlots = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pDesc->FirstThunk);
        for (; pNames->u1.AddressOfData; ++pNames, ++pSlots) {
            // An import by ordinal has no name to match, so it is skipped.
            if (IMAGE_SNAP_BY_ORDINAL(pNames->u1.Ordinal)) continue;
            const auto* pByName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(pBase + pNames->u1.AddressOfData);
            for (const CCounted& c : kCounted) {
                if (strcmp(reinterpret_cast<const char*>(pByName->Name), c.pszName) != 0) continue;
                void** ppSlot = reinterpret_cast<void**>(&pSlots->u1.Function);
                DWORD dwOld = 0;
                // Address table pages may be read-only; when they cannot be made writable this
                // import is left unpatched.
                if (!VirtualProtect(ppSlot, sizeof(void*), PAGE_READWRITE, &dwOld)) break;
                *c.ppOriginal = *ppSlot;
                // Slot and real entry are kept so the destructor can put the real entry back.
                m_patches.push_back(CPatch{ppSlot, *ppSlot});
                *ppSlot = c.pCounter;
                VirtualProtect(ppSlot, sizeof(void*), dwOld, &dwOld);
                // One table match per import, then the next import.
                break;
            }
        }
    }
}

CGdiObjectCounter::~CGdiObjectCounter() {
    for (const CPatch& p : m_patches) {
        DWORD dwOld = 0;
        if (!VirtualProtect(p.ppSlot, sizeof(void*), PAGE_READWRITE, &dwOld)) continue;
        *p.ppSlot = p.pOriginal;
        VirtualProtect(p.ppSlot, sizeof(void*), dwOld, &dwOld);
    }
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_pLive;
    g_pLive = nullptr;
}

// Counts distinct handles made through patched imports and not yet successfully deleted since
// construction; 0 when there is no set.
long CGdiObjectCounter::Live() const noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_pLive ? static_cast<long>(g_pLive->size()) : 0;
}

}  // namespace winharness
