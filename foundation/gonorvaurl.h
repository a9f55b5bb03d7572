// Web addresses for a model, from the driver's URL module.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

// The URL module's entries. GN_GetURLW hands out its own copy of the URL
// and returns its length in units; GN_freeW releases that copy.
using PFN_GN_GetURLW = int(WINAPI*)(int nCategory, LPCWSTR pszModel, LPVOID pExtra, LPWSTR* ppszUrl);
using PFN_GN_freeW = void(WINAPI*)(LPWSTR pszUrl);

enum : int { GNURL_OK = 0, GNURL_FAILED = 1, GNURL_TOO_SMALL = 2 };

class CGoNorvaUrl {
public:
    explicit CGoNorvaUrl(LPCWSTR pszPrinter);
    CGoNorvaUrl(const CGoNorvaUrl&) = delete;
    CGoNorvaUrl& operator=(const CGoNorvaUrl&) = delete;
    virtual ~CGoNorvaUrl();

    int ReadDriverInfo();
    CRefString GetDataFilePath() const { return m_strDataFile; }
    CRefString GetModelName() const { return m_strModel; }
    // Empty when the data file names no URL module.
    CRefString GetUrlModulePath() const;
    // pcbSize: in, the caller's buffer size in bytes; out, the bytes needed.
    int GetGoNorvaUrl(LPWSTR pszOut, LPVOID pExtra, int nCategory, DWORD* pcbSize);

private:
    CRefString m_strPrinter;
    CRefString m_strModel;
    CRefString m_strDataFile;
    HGLOBAL m_hUrl = nullptr;   // the last URL copied out of the module
};
