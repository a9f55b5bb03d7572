// Test helper: a real printer in the Wine prefix's spooler (Wine's own
// PostScript driver on the FILE: port), removed again by the destructor or
// on demand, for the tests that must see the spooler's own answers.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <string>

class CKeysTestPrinter {
public:
    // Driver and data file are named per process, so that test programs
    // running side by side do not change each other's driver.
    explicit CKeysTestPrinter(const std::wstring& sName)
        : m_sName(sName), m_sDriver(L"LumKeys Test Driver " + std::to_wstring(GetCurrentProcessId())) {
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        const std::wstring sData =
            std::wstring(szTemp) + L"lumkeys_test" + std::to_wstring(GetCurrentProcessId()) + L".dat";
        HANDLE hFile = CreateFileW(sData.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const char szIni[] = "[User Mode Printer Driver Information]\r\n";
        DWORD cb = 0;
        WriteFile(hFile, szIni, sizeof szIni - 1, &cb, nullptr);
        CloseHandle(hFile);

        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        di.pName = const_cast<LPWSTR>(m_sDriver.c_str());
        di.pDriverPath = const_cast<LPWSTR>(L"wineps.drv");
        di.pConfigFile = const_cast<LPWSTR>(L"wineps.drv");
        di.pDataFile = const_cast<LPWSTR>(sData.c_str());
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES);

        PRINTER_INFO_2W pi{};
        pi.pPrinterName = const_cast<LPWSTR>(m_sName.c_str());
        pi.pDriverName = const_cast<LPWSTR>(m_sDriver.c_str());
        pi.pPortName = const_cast<LPWSTR>(L"FILE:");
        pi.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
        pi.pDatatype = const_cast<LPWSTR>(L"RAW");
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
        m_fOk = h != nullptr;
        if (h) ClosePrinter(h);
        DeleteFileW(sData.c_str());   // the spooler keeps its own copy
    }
    ~CKeysTestPrinter() {
        Delete();
        DeletePrinterDriverW(nullptr, nullptr, const_cast<LPWSTR>(m_sDriver.c_str()));
    }
    CKeysTestPrinter(const CKeysTestPrinter&) = delete;
    CKeysTestPrinter& operator=(const CKeysTestPrinter&) = delete;

    bool IsOk() const { return m_fOk; }
    const wchar_t* Name() const { return m_sName.c_str(); }
    const wchar_t* DriverName() const { return m_sDriver.c_str(); }
    bool Delete() {
        if (!m_fOk) return false;
        PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(m_sName.c_str()), &h, &pd)) return false;
        const BOOL f = DeletePrinter(h);
        ClosePrinter(h);
        m_fOk = false;
        return f != FALSE;
    }

private:
    std::wstring m_sName;
    std::wstring m_sDriver;
    bool m_fOk = false;
};
