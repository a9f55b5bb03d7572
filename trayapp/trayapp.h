// The tray program's application object: start-up from the command line and
// argument file, the message loop and teardown, and the clean-up of the
// logon entry.
#pragma once
#include <windows.h>

#include <memory>

#include "foundation/drvaux.h"
#include "trayapp/mainframe.h"

class CTrayBaseObject {
public:
    virtual ~CTrayBaseObject() = default;
};

class CTrayIconApp : public CTrayBaseObject {
public:
    CTrayIconApp() = default;
    CTrayIconApp(const CTrayIconApp&) = delete;
    CTrayIconApp& operator=(const CTrayIconApp&) = delete;
    ~CTrayIconApp() override { Teardown(); }

    // 1: run the message loop; 0: end.
    int InitInstance(LPCWSTR pszCmdLine, HINSTANCE hInstance);
    // The whole run: log frame, start-up, message loop, teardown. Returns the
    // quit message's code (0 when start-up ends the program).
    int Run(LPCWSTR pszCmdLine, HINSTANCE hInstance);
    // Deletes the main window object and unbinds the auxiliary library.
    void Teardown() noexcept;

    // Removes the logon entry: the value named by the printer, else the first
    // value whose "/FU" file is the argument file and one of the system's own.
    static void DeleteStartupReg(LPCWSTR pszPrinter, LPCWSTR pszArgFile);
    // Deletes the argument file that the logon entry of that name points to.
    static void DelOldIconRegFile(LPCWSTR pszValueName);

    CMainFrame* MainFrame() const noexcept { return m_pMainFrame.get(); }

private:
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CDrvAuxLoader> m_pAuxLoader;
    bool m_fAuxBound = false;
};

inline constexpr wchar_t kTrayRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
