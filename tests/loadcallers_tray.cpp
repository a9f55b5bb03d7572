// The tray program's caller of the library loader, for the table in
// loadcallers_test.cpp: the maintenance-utility worker.
#include <string>

#include "tests/loadcallers.h"
#include "trayapp/utycall.h"

bool LinksLoadCaller(ELoadCaller eCaller) { return eCaller == ELoadCaller::TrayUtility; }

int RunLoadCaller(ELoadCaller eCaller, const std::wstring& sName) {
    if (eCaller != ELoadCaller::TrayUtility) return -1000;
    {
        CUtyCall call;
        // Utility 1 is one that is called; no install folder, so a bare name is not run at all.
        call.StartUtyCall(L"Lumen3 Load Callers", (sName + L" /U1").c_str(), L"");
    }   // the destructor waits for the worker
    return 0;
}
