// The tray program's caller of the library loader, for the table in
// loadcallers_test.cpp: the maintenance-utility worker.
#include <memory>
#include <string>

#include "tests/loadcallers.h"
#include "tests/waitbudget.h"
#include "trayapp/utycall.h"

bool LinksLoadCaller(ELoadCaller eCaller) { return eCaller == ELoadCaller::TrayUtility; }

int RunLoadCaller(ELoadCaller eCaller, const std::wstring& sName) {
    constexpr int kNoFixture = -1000;     // the test's own set-up failed
    constexpr int kWorkerStuck = -1001;   // the worker never gave the semaphore back
    if (eCaller != ELoadCaller::TrayUtility) return kNoFixture;
    auto pCall = std::make_unique<CUtyCall>();
    // Utility 1 is one that is called; no install folder, so a bare name is not run at all.
    pCall->StartUtyCall(L"Lumen3 Load Callers", (sName + L" /U1").c_str(), L"");
    // The worker's last act is giving the semaphore back; the destructor then
    // joins it at once.
    if (!lumtest::WaitUntil([&] { return !pCall->CheckUtyCall(); }, lumtest::QuickMs())) {
        pCall.release();   // the worker still uses it, and the destructor would wait for ever
        return kWorkerStuck;
    }
    return 0;
}
