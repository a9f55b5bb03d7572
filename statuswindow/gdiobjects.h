// Owners for the GDI objects the windows make while painting: every pen,
// brush, font, bitmap, palette and memory DC has one holder, and a selection
// into a DC is undone by a scope object before the DC goes.
#pragma once
#include <windows.h>

#include "foundation/handles.h"

struct CGdiObjectTraits {
    using Type = HGDIOBJ;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteObject(h); }
};
struct CBrushTraits {
    using Type = HBRUSH;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteObject(h); }
};
struct CFontTraits {
    using Type = HFONT;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteObject(h); }
};
struct CBitmapTraits {
    using Type = HBITMAP;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteObject(h); }
};
struct CPaletteTraits {
    using Type = HPALETTE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteObject(h); }
};
struct CPenTraits {
    using Type = HPEN;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteObject(h); }
};
// A DC made with CreateCompatibleDC.
struct CMemoryDCTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DeleteDC(h); }
};
struct CIconTraits {
    using Type = HICON;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { DestroyIcon(h); }
};

using CBrush = CUniqueHandle<CBrushTraits>;
using CFont = CUniqueHandle<CFontTraits>;
using CBitmap = CUniqueHandle<CBitmapTraits>;
using CPalette = CUniqueHandle<CPaletteTraits>;
using CPen = CUniqueHandle<CPenTraits>;
using CMemoryDC = CUniqueHandle<CMemoryDCTraits>;
using CIcon = CUniqueHandle<CIconTraits>;

// A DC from GetDC, released to its window.
class CWindowDC {
public:
    explicit CWindowDC(HWND hWnd) noexcept : m_hWnd(hWnd), m_hDC(GetDC(hWnd)) {}
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;
    ~CWindowDC() { if (m_hDC) ReleaseDC(m_hWnd, m_hDC); }
    HDC Get() const noexcept { return m_hDC; }

private:
    HWND m_hWnd;
    HDC m_hDC;
};

// BeginPaint .. EndPaint.
class CPaintScope {
public:
    explicit CPaintScope(HWND hWnd) noexcept : m_hWnd(hWnd) { m_hDC = BeginPaint(hWnd, &m_ps); }
    CPaintScope(const CPaintScope&) = delete;
    CPaintScope& operator=(const CPaintScope&) = delete;
    ~CPaintScope() { EndPaint(m_hWnd, &m_ps); }
    HDC Get() const noexcept { return m_hDC; }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps{};
    HDC m_hDC = nullptr;
};

// Selects an object into a DC for one scope and puts the previous one back.
class CSelectScope {
public:
    CSelectScope(HDC hDC, HGDIOBJ hObj) noexcept : m_hDC(hDC) {
        if (hDC && hObj) m_hOld = SelectObject(hDC, hObj);
    }
    CSelectScope(const CSelectScope&) = delete;
    CSelectScope& operator=(const CSelectScope&) = delete;
    ~CSelectScope() { if (m_hOld && m_hOld != HGDI_ERROR) SelectObject(m_hDC, m_hOld); }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld = nullptr;
};

// Selects a palette for one scope (foreground) and puts the previous one back.
class CPaletteScope {
public:
    CPaletteScope(HDC hDC, HPALETTE hPal) noexcept : m_hDC(hDC) {
        if (hDC && hPal) m_hOld = SelectPalette(hDC, hPal, FALSE);
    }
    CPaletteScope(const CPaletteScope&) = delete;
    CPaletteScope& operator=(const CPaletteScope&) = delete;
    ~CPaletteScope() { if (m_hOld) SelectPalette(m_hDC, m_hOld, FALSE); }

private:
    HDC m_hDC;
    HPALETTE m_hOld = nullptr;
};
