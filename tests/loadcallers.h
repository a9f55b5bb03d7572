// One table over the product's callers of the library loader: each caller is
// given a library name whose file is planted in the current directory (and a
// folder below it, which is also first on PATH), and must neither load the
// planted file nor report anything but its own "did not load" result. A name
// that depends on the current directory and reaches the loader is refused
// there, which says so in the trace the program switches on (lummon's scope
// log, lumtray's line log).
//
// The programs of this table live one folder below the built files, so that
// the program's folder holds no library of the looked-for names (the built
// stand-in "VUZID.DLL" among them).
// Each program links the callers of one build of the foundation: the table is
// run by two programs, each for the callers it links.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

enum class ELoadCaller {
    VersionNote,       // version dialog: "VUZID.DLL" decides the environment note
    OneShotStatus,     // one-shot status read: the driver's "VUZID32" file
    CommLibrary,       // the communication-library wrapper: the driver's file, then "VUZID.DLL"
    Troubleshooting,   // the status's troubleshooting help: the driver's utility library
    TrayUtility,       // the tray program's maintenance utility: the file before " /U"
};

enum class ENameForm {
    Bare,            // "X.DLL"
    Relative,        // "sub\X.DLL"
    DriveRelative,   // "C:X.DLL", the current directory's drive
};

struct CLoadCallerCase {
    ELoadCaller eCaller;
    ENameForm eForm;
    const wchar_t* pszFile;   // planted file name; the caller is given it in the form above
    int nDidNotLoad;          // the caller's result when its library did not load
    bool fLoaderRefuses;      // the name reaches the loader, which refuses and logs it
    const char* pszWhy;
};

// The caller's result for a library name. Each program defines it for its callers.
int RunLoadCaller(ELoadCaller eCaller, const std::wstring& sName);
// Whether this program links the caller.
bool LinksLoadCaller(ELoadCaller eCaller);

// A file of the built files, one folder above the program.
std::wstring BuiltFile(const wchar_t* pszName);
