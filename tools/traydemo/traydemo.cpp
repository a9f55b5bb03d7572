// Tray demo. Installs a printer whose driver names the stand-ins, shows the
// popup menu the tray program builds for it (as text), starts the real
// lumtray64.exe, captures the notification area with its icon into
// lumtray_area.bmp beside this program, runs the status command and a
// maintenance utility from the menu, then deletes the printer and watches
// the program end and clean up. Leaves nothing behind.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/traywindow.h"
#include "tests/waitbudget.h"
#include "trayapp/mainframe.h"
#include "trayapp/traytest_fixture.h"

namespace {

// Builds one printable line. Each newline becomes the two characters backslash and n, and each NUL
// becomes backslash and 0, so separators inside argument files stay visible. Characters above 0x7F
// become '?'; for example L"a\nb" prints as a\nb.
std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) {
        if (c == L'\n') out += "\\n";
        else if (c == L'\0') out += "\\0";
        else out += c < 0x80 ? char(c) : '?';
    }
    return out;
}

// Builds an in-process main frame for the printer's names. Create, SetNames and StartUp must all
// succeed, with StartUp returning 1, before the icon, the tip and the popup's items are printed.
void PrintMenu(const CTrayTestPrinter& printer) {
    CMainFrame frame;
    if (!frame.Create(GetModuleHandleW(nullptr)) ||
        !frame.SetNames(printer.Model().c_str(), printer.Printer().c_str(), L"FILE:", printer.Driver().c_str()) ||
        frame.StartUp() != 1) {
        std::printf("  (the menu could not be built)\n");
        return;
    }
    std::printf("  icon: picture %d of 700-702 (a printer outline), tip \"%s\"\n", 700 + frame.GetIconIndex(),
                Narrow(printer.Printer()).c_str());
    // The popup the icon offers is the first submenu of the frame's menu.
    HMENU hPopup = GetSubMenu(frame.GetMenu(), 0);
    for (int i = 0; i < GetMenuItemCount(hPopup); ++i) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        // Only type, ID and state are asked for; the text comes from the frame's extended item or,
        // failing that, from the menu string.
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE;
        GetMenuItemInfoW(hPopup, UINT(i), TRUE, &mii);
        if (mii.fType & MFT_SEPARATOR) {
            std::printf("    ------------------------------\n");
            continue;
        }
        std::wstring sText;
        bool fBitmap = false;
        // Items the frame keeps as extended items give their text and whether they carry a bitmap;
        // any other item falls back to its plain menu string, read by position.
        if (const EXMENU_ITEM* p = frame.ExItem(int(mii.wID))) {
            sText = p->szText;
            fBitmap = p->hBitmap != nullptr;
        } else {
            wchar_t sz[260] = {};
            GetMenuStringW(hPopup, UINT(i), sz, 260, MF_BYPOSITION);
            sText = sz;
        }
        // MFS_DEFAULT marks the item drawn in bold.
        std::printf("    %-4u %s%s%s\n", mii.wID, Narrow(sText).c_str(), (mii.fState & MFS_DEFAULT) ? "  (bold)" : "",
                    fBitmap ? "  [with picture]" : "");
    }
    // Destroys the frame window so that the later tray program is the only one left for this
    // printer.
    frame.DestroyWindow();
}

// The notification area Wine draws when no desktop shell has one.
bool CaptureTrayArea(const std::wstring& sPath) {
    // Finds the notification area by its window class; a missing window or an empty rectangle
    // means no capture.
    HWND hTray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    RECT rc{};
    if (!hTray || !GetWindowRect(hTray, &rc) || rc.right <= rc.left || rc.bottom <= rc.top) return false;
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    BITMAPINFO bi{};
    // The positive height makes a bottom-up DIB, which is the row order a BMP file stores. The
    // pixels can then be written out unchanged, at 32 bits and without compression.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pBits = nullptr;
    HDC hScreen = GetDC(nullptr);
    HDC hMem = CreateCompatibleDC(hScreen);
    HBITMAP hbm = CreateDIBSection(hScreen, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    bool fOk = false;
    if (hbm) {
        HGDIOBJ hOld = SelectObject(hMem, hbm);
        fOk = BitBlt(hMem, 0, 0, cx, cy, hScreen, rc.left, rc.top, SRCCOPY) != FALSE;
        // GdiFlush makes sure the BitBlt has finished before the pixel memory behind pBits is
        // read.
        GdiFlush();
        SelectObject(hMem, hOld);
        if (fOk) {
            // At 4 bytes per pixel no row ever needs padding; for example 120x24 gives 11520
            // bytes.
            const DWORD cbBits = DWORD(cx) * DWORD(cy) * 4;
            // The pixels start right after both headers, 14 + 40 = 54 bytes, and the file size
            // adds cbBits to that.
            BITMAPFILEHEADER bf{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + cbBits), 0, 0,
                                DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
            FILE* f = _wfopen(sPath.c_str(), L"wb");
            // The && chain stops at the first failed open or write and leaves fOk false.
            fOk = f && fwrite(&bf, sizeof bf, 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
                  fwrite(pBits, cbBits, 1, f) == 1;
            if (f) fclose(f);
        }
        DeleteObject(hbm);
    }
    DeleteDC(hMem);
    ReleaseDC(nullptr, hScreen);
    if (fOk) std::printf("  notification area %dx%d at (%ld,%ld) captured to lumtray_area.bmp\n", cx, cy, rc.left,
                         rc.top);
    return fOk;
}

// Carries the process id in and the found window out of the EnumWindows callback.
struct CFindTray {
    DWORD dwPid;
    HWND h;
};

// Returning FALSE ends the enumeration at the first tray window of that process.
BOOL CALLBACK OnTopWindow(HWND h, LPARAM l) {
    auto* p = reinterpret_cast<CFindTray*>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == p->dwPid && IsTrayWindow(h)) {
        p->h = h;
        return FALSE;
    }
    return TRUE;
}

HWND FindTrayOf(DWORD dwPid) {
    CFindTray find{dwPid, nullptr};
    EnumWindows(&OnTopWindow, reinterpret_cast<LPARAM>(&find));
    return find.h;
}

}  // namespace

int main() {
    std::printf("Tray program demo\n");
    EnableTrayLineLog();
    CTrayTestPrinter printer;
    CTrayTestOptions opt;
    opt.sBase = L"Lumen Tray Demo";
    opt.sSeparators = L"2,4";
    if (!printer.Install(opt)) {
        std::printf("could not install the demo printer\n");
        return 1;
    }
    std::printf("printer \"%s\" installed; the popup menu its icon offers:\n", Narrow(printer.Printer()).c_str());
    PrintMenu(printer);

    // Both paths are quoted because the program directory and the printer name may contain spaces.
    std::wstring sCmd = L"\"" + CPrinterFixture::ProgramDir() + L"\\lumtray64.exe\" /P \"" + printer.Printer() +
                        L"\" /M \"" + printer.Model() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const unsigned long long nLogFrom = TrayLogSize();   // an earlier program's lines under a reused id do not count
    // CreateProcessW may write into the command line, so it gets the string's writable buffer.
    if (!CreateProcessW(nullptr, sCmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("lumtray64.exe did not start\n");
        return 1;
    }
    // Only the process handle is needed later, to wait for the program to end.
    CloseHandle(pi.hThread);
    HWND hTray = nullptr;
    // Waits for both the window and the log line that reports a successful StartUp. The result is
    // not checked, so hTray may still be null afterwards.
    lumtest::WaitUntil([&] {
        hTray = FindTrayOf(pi.dwProcessId);
        return hTray && TrayLogOf(pi.dwProcessId, nLogFrom).find("StartUp() : Result : 1") != std::string::npos;
    }, TrayStartMs());
    std::printf("lumtray64.exe runs (process %lu, window %s)\n", pi.dwProcessId, hTray ? "found" : "missing");
    lumtest::Pause(lumtest::kPictureSettleMs);   // let the notification area draw the new icon
    if (!CaptureTrayArea(CPrinterFixture::ProgramDir() + L"\\lumtray_area.bmp"))
        std::printf("  (no notification area to capture)\n");

    if (hTray) {
        // Posting rather than sending keeps this thread free while the tray program handles the
        // menu command.
        PostMessageW(hTray, WM_COMMAND, 900, 0);
        CHostRecCall call;
        // Waits for the first recorded start and then reads it. The argument file's bytes are read
        // as UTF-16, so its size is halved.
        if (lumtest::WaitUntil([] { return HostRecCalls() >= 1; }, lumtest::WindowMs()) && HostRecCall(1, call)) {
            std::printf("menu \"%s\" started the status window host program:\n  %s\n  argument file: %s\n",
                        Narrow(printer.Printer()).c_str(), Narrow(call.sCommandLine).c_str(),
                        Narrow(std::wstring(reinterpret_cast<const wchar_t*>(call.argFile.data()),
                                            call.argFile.size() / sizeof(wchar_t)))
                            .c_str());
            // Removes the argument file that the recorded start left behind.
            DeleteFileW(call.sArgFileName.c_str());
        }
        PostMessageW(hTray, WM_COMMAND, 932, 0);
        if (lumtest::WaitUntil([] { return HostRecCalls() >= 2; }, lumtest::WindowMs()) && HostRecCall(2, call)) {
            std::printf("menu \"Photo Companion\" started a dependent program:\n  %s\n  argument file: %s\n",
                        Narrow(call.sCommandLine).c_str(),
                        Narrow(std::wstring(reinterpret_cast<const wchar_t*>(call.argFile.data()),
                                            call.argFile.size() / sizeof(wchar_t)))
                            .c_str());
            DeleteFileW(call.sArgFileName.c_str());
        }
    }
    std::printf("deleting the printer...\n");
    const ULONGLONG t0 = GetTickCount64();
    // Only the printer is deleted; the tray program is expected to notice this and end by itself.
    printer.Fixture().DeletePrinterOnly();
    const bool fEnded = WaitForSingleObject(pi.hProcess, lumtest::WindowMs()) == WAIT_OBJECT_0;
    // A program still running after WindowMs is terminated, so that nothing is left behind, and
    // the demo fails.
    if (!fEnded) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    std::wstring sCalled;
    // The elapsed time runs from the deletion. An empty target key counts as removed.
    std::printf("lumtray64.exe %s after %.1f s; target key %s; ink-shop module told: %s\n",
                fEnded ? "ended" : "did NOT end", double(GetTickCount64() - t0) / 1000.0,
                TargetKeyOf(printer.Printer()).empty() ? "removed" : "still there",
                TavrimCalls(&sCalled) ? Narrow(sCalled).c_str() : "no");
    return fEnded ? 0 : 1;
}
