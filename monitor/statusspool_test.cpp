// The status model against Wine's own spooler: a real printer whose driver
// data file names its cartridge, switched offline and back.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>

#include "foundation/registrykey.h"
#include "monitor/prninkinfoex.h"
#include "monitor/statusinfo.h"
#include "monitor/statusplatform.h"

namespace {

// Names of the driver and printer that the fixture installs for each test and removes again.
constexpr wchar_t kDriver[] = L"LumStatus Test Driver";
constexpr wchar_t kPrinter[] = L"LumStatus Test Printer";
// HKLM key whose "001" value replaces the cartridge number text. It is deleted before and after
// each test, so no value carries over.
constexpr wchar_t kIoUrlKey[] = L"software\\NORVA\\LumStatus Test Driver IO_URL";

// A printer on Wine's PostScript driver with our own data file, deleted again
// by the destructor.
class CStatusTestPrinter {
public:
    // Writes the data file, registers a version-3 driver on wineps.drv, and adds a printer on
    // FILE:. Only AddPrinterW decides IsOk.
    CStatusTestPrinter() {
        // Wine's spooler does not copy a driver's files: the data file is
        // written where the spooler looks for it.
        wchar_t szDir[MAX_PATH] = {};
        DWORD cbDir = 0;
        // The buffer size is passed in bytes, as this call counts it.
        GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(szDir), sizeof szDir, &cbDir);
        // The "\3" subdirectory matches the version-3 driver registered below.
        m_sData = std::wstring(szDir) + L"\\3\\lumstatus_test.dat";
        const std::wstring& sData = m_sData;
        HANDLE hFile = CreateFileW(sData.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // The InkInfo value "T-44/T-45" is the source of every caption that
        // CaptionsNameTheCartridgeOfTheDataFile expects. sizeof minus one leaves out the
        // terminating NUL.
        const char szIni[] = "[User Mode Printer Driver Information]\r\n[InkInfo]\r\nCL=T-44/T-45\r\n";
        DWORD cb = 0;
        WriteFile(hFile, szIni, sizeof szIni - 1, &cb, nullptr);
        CloseHandle(hFile);

        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        di.pName = const_cast<LPWSTR>(kDriver);
        di.pDriverPath = const_cast<LPWSTR>(L"wineps.drv");
        di.pConfigFile = const_cast<LPWSTR>(L"wineps.drv");
        di.pDataFile = const_cast<LPWSTR>(sData.c_str());
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES);

        PRINTER_INFO_2W pi{};
        pi.pPrinterName = const_cast<LPWSTR>(kPrinter);
        pi.pDriverName = const_cast<LPWSTR>(kDriver);
        pi.pPortName = const_cast<LPWSTR>(L"FILE:");
        pi.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
        pi.pDatatype = const_cast<LPWSTR>(L"RAW");
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
        m_bOk = h != nullptr;
        if (h) ClosePrinter(h);
    }
    // The printer is deleted only if it was added. The driver and data file are removed either
    // way.
    ~CStatusTestPrinter() {
        PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        if (m_bOk && OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &pd)) {
            DeletePrinter(h);
            ClosePrinter(h);
        }
        DeletePrinterDriverW(nullptr, nullptr, const_cast<LPWSTR>(kDriver));
        DeleteFileW(m_sData.c_str());
    }
    CStatusTestPrinter(const CStatusTestPrinter&) = delete;
    CStatusTestPrinter& operator=(const CStatusTestPrinter&) = delete;
    bool IsOk() const { return m_bOk; }

    // Sets or clears the "work offline" attribute.
    bool SetOffline(bool bOffline) {
        PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &pd)) return false;
        DWORD cb = 0;
        // The first call, with no buffer, only reports the needed byte count in cb; the second
        // call fills a buffer of that size.
        GetPrinterW(h, 2, nullptr, 0, &cb);
        std::string buf(cb, '\0');
        bool bOk = GetPrinterW(h, 2, reinterpret_cast<BYTE*>(buf.data()), cb, &cb) != FALSE;
        if (bOk) {
            auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
            // A null security descriptor at level 2 leaves the printer's security unchanged, so
            // only the attribute is written.
            p->pSecurityDescriptor = nullptr;
            if (bOffline) p->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
            else p->Attributes &= ~DWORD(PRINTER_ATTRIBUTE_WORK_OFFLINE);
            bOk = SetPrinterW(h, 2, reinterpret_cast<BYTE*>(p), 0) != FALSE;
        }
        ClosePrinter(h);
        return bOk;
    }

private:
    bool m_bOk = false;
    std::wstring m_sData;
};

// The member printer is built before SetUp runs, so SetUp can refuse to run a test whose printer
// could not be added.
class CStatusSpoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_printer.IsOk());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kIoUrlKey);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kIoUrlKey); }
    CStatusTestPrinter m_printer;
};

TEST_F(CStatusSpoolTest, OfflineAttributeIsSeen) {
    ASSERT_TRUE(m_printer.SetOffline(true));
    // The offline check must follow the attribute both ways, set and then cleared.
    EXPECT_TRUE(CStatusInfo::CheckPrinterOffline(kPrinter));
    ASSERT_TRUE(m_printer.SetOffline(false));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(kPrinter));
}

TEST_F(CStatusSpoolTest, EmptyQueueHasNoJobs) {
    EXPECT_FALSE(DefaultStatusPlatform().pfnPrinterHasJobs(kPrinter));
    CRefString strType;
    // No job with id 12345 exists in the empty queue, so no data type is returned.
    EXPECT_FALSE(DefaultStatusPlatform().pfnGetJobDataType(12345, kPrinter, L"FILE:", strType));
}

TEST_F(CStatusSpoolTest, CaptionsNameTheCartridgeOfTheDataFile) {
    // String resources come from the test executable's own module.
    CPrnInkInfoEx info(kPrinter, GetModuleHandleW(nullptr));
    CRefString s, s2;
    // The four forms of one value: with a colon, with a space, and split on "/" into lines joined
    // by CR LF. With no registry value, the number text falls back to the split form and the
    // second string stays empty.
    EXPECT_EQ(info.GetInkCartridge(s), 1);
    EXPECT_STREQ(s, L"Cartridge: T-44/T-45");
    EXPECT_EQ(info.GetVrexCartridge(s), 1);
    EXPECT_STREQ(s, L"Cartridge T-44/T-45");
    EXPECT_EQ(info.GetInkCartVertical(s), 1);
    EXPECT_STREQ(s, L"Cartridge\r\nT-44\r\nT-45");
    EXPECT_EQ(info.GetCartridgeNumberText(s, s2), 0);
    EXPECT_STREQ(s, L"Cartridge\r\nT-44\r\nT-45");
    EXPECT_TRUE(s2.IsEmpty());

    CRefString strDefault;
    // The platform's default cartridge text matches the colon form of GetInkCartridge.
    ASSERT_TRUE(DefaultStatusPlatform().pfnGetInkCartridgeText(kPrinter, GetModuleHandleW(nullptr), strDefault));
    EXPECT_STREQ(strDefault, L"Cartridge: T-44/T-45");
}

TEST_F(CStatusSpoolTest, DriverIoUrlValueReplacesTheNumberText) {
    CRegistryKey key;
    // Create reports success as zero or more, and SetString reports it as 1.
    ASSERT_GE(key.Create(HKEY_LOCAL_MACHINE, kIoUrlKey), 0);
    ASSERT_TRUE(key.IsOpen());
    ASSERT_EQ(key.SetString(L"001", L"T-44 %s / T-45"), 1);
    CPrnInkInfoEx info(kPrinter, GetModuleHandleW(nullptr));
    // s2 starts non-empty to show that the call clears it.
    CRefString s, s2 = L"x";
    EXPECT_EQ(info.GetCartridgeNumberText(s, s2), 0);
    EXPECT_STREQ(s, L"T-44 %s / T-45") << "the value comes back unchanged";
    EXPECT_TRUE(s2.IsEmpty());

    // An empty value counts as no value, so the text falls back to the split form from the data
    // file.
    ASSERT_EQ(key.SetString(L"001", L""), 1);
    EXPECT_EQ(info.GetCartridgeNumberText(s, s2), 0);
    EXPECT_STREQ(s, L"Cartridge\r\nT-44\r\nT-45") << "an empty value changes nothing";
}

}  // namespace
