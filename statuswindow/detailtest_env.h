// Set-up shared by the status window's test programs (test code only, in no
// DLL): a crash ends the program instead of waiting in a debugger, the trace
// log is written on request (LUM_DETAIL_TRACE), and a fixture printer of the
// program's own is installed once for all its tests.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "foundation/tracelog.h"
#include "monitor/monfixture.h"
#include "tests/winharness/endoncrash.h"

namespace detailtest {

inline const bool g_fProcessSetUp = [] {
    winharness::EndProcessOnCrash();
    if (GetEnvironmentVariableW(L"LUM_DETAIL_TRACE", nullptr, 0)) {
        TraceLogOverrideFolder(L"C:\\lumtrace");
        TraceLogSetSwitch(true);
    }
    return true;
}();

inline std::unique_ptr<CLumMonPrinter> g_pPrinter;
inline bool g_fInstalled = false;

// Installs the program's printer (or a further one) under a name of its own
// (and with the options a program asks for).
class CPrinterEnvironment : public ::testing::Environment {
public:
    explicit CPrinterEnvironment(const wchar_t* pszBase, std::unique_ptr<CLumMonPrinter>* ppPrinter = &g_pPrinter,
                                 bool* pfInstalled = &g_fInstalled)
        : m_ppPrinter(ppPrinter), m_pfInstalled(pfInstalled) {
        m_options.sBase = pszBase;
    }
    explicit CPrinterEnvironment(CLumMonPrinterOptions options) : m_options(std::move(options)) {}
    void SetUp() override {
        *m_ppPrinter = std::make_unique<CLumMonPrinter>();
        *m_pfInstalled = (*m_ppPrinter)->Install(m_options);
    }
    void TearDown() override { m_ppPrinter->reset(); }

private:
    CLumMonPrinterOptions m_options;
    std::unique_ptr<CLumMonPrinter>* m_ppPrinter = &g_pPrinter;
    bool* m_pfInstalled = &g_fInstalled;
};

inline const wchar_t* Printer() { return g_pPrinter->Printer().c_str(); }

}  // namespace detailtest
