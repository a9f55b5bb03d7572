// Driver values of the printer-sharing agent, read from the driver's install
// script on behalf of the printer (of the driver when no printer is named).
#pragma once
#include <windows.h>

#include <string>

std::wstring AgentDriverString(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszValue);
// -1 when the value is missing.
int AgentDriverInt(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszValue);
// The driver's install folder with one trailing backslash; empty when unknown.
std::wstring AgentDriverFolder(LPCWSTR pszDriver, LPCWSTR pszPrinter);
