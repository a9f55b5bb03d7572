// lumfixture: installs or removes the Lumen fixture printer from the command
// line, for the demo and for trying things by hand.
//   lumfixture install "<printer name>"   driver "<name> Driver" with all stand-ins
//   lumfixture remove "<printer name>"
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "tests/printerfixture/lumenfixture.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 || (wcscmp(argv[1], L"install") != 0 && wcscmp(argv[1], L"remove") != 0)) {
        std::fwprintf(stderr, L"usage: lumfixture install|remove \"<printer name>\"\n");
        return 2;
    }
    CLumenFixtureOptions opt;
    opt.sBase = argv[2];
    const CLumenFixtureSpec lumen(opt);
    if (wcscmp(argv[1], L"remove") == 0) {
        CPrinterFixture::RemoveInstalled(lumen.spec);
        std::wprintf(L"removed %ls\n", lumen.spec.sPrinterName.c_str());
        return 0;
    }
    CPrinterFixture fx;
    if (!fx.Install(lumen.spec)) {
        std::fwprintf(stderr, L"lumfixture: installing %ls failed\n", lumen.spec.sPrinterName.c_str());
        return 1;
    }
    fx.Detach();
    std::wprintf(L"printer %ls\ndriver %ls\nmodel %ls\ndriver dir %ls\ninstall dir %ls\nprofile %ls\n",
                 fx.PrinterName().c_str(), fx.DriverName().c_str(), lumen.sModel.c_str(), fx.DriverDir().c_str(),
                 lumen.sInstallDir.c_str(), lumen.sProfile.c_str());
    return 0;
}
