// The texts of a tray-program launch and of its logon entry: argument-file
// bodies, the command line, the Run value, and the names of kernel objects
// built from printer names. Windows-free, so the rules are tested natively.
#pragma once
#include <string>

// Logon entries, their argument text and the Run value hold at most 260 units
// with the terminator.
inline constexpr size_t kLaunchTextUnits = 260;

// A kernel object name of a prefix and a printer name: every "\" of the name
// (a network printer's) becomes "/", since the kernel reads "\" as a namespace
// separator and refuses the name.
std::wstring KernelObjectName(const std::wstring& sPrefix, const std::wstring& sName);

// The program path in double quotes, so that a path with blanks cannot start
// another program. A path already in quotes is taken without them. False for
// an empty path or one that holds a quote of its own.
bool QuoteProgramPath(const std::wstring& sPath, std::wstring& sOut);

// Argument file of a launch: "/P<n> \"printer\"\n/M<n> \"model\"\n", "/R\n"
// when the icon is disabled, "/I\n" (lengths in UTF-16 units).
std::wstring FormatLaunchArgText(const std::wstring& sPrinter, const std::wstring& sModel, bool fRemove);
// Argument file of a logon entry: "/P<n> \"printer\"\n/O<n> \"port\"\n/M \"model\"";
// false when it does not fit kLaunchTextUnits.
bool FormatLogonArgText(const std::wstring& sPrinter, const std::wstring& sPort, const std::wstring& sModel,
                        std::wstring& sOut);
// Run value: "\"program\" /FU \"file\" /EF \"HKCU\""; false for an unusable
// program path or a text beyond kLaunchTextUnits.
bool FormatRunText(const std::wstring& sProgram, const std::wstring& sArgFile, std::wstring& sOut);
// Launch command line: "\"program\" /FU \"file\""; false for an unusable program path.
bool FormatLaunchCommandLine(const std::wstring& sProgram, const std::wstring& sArgFile, std::wstring& sOut);

// The printer part of a "printer,port description" name: up to the first ",",
// without one trailing blank or control character.
std::wstring SplitPrinterFriendlyName(const std::wstring& sSource);

// The argument file a logon entry names: the text between the first double
// quote after the first "/F" and the next one. False when there is none.
bool ArgFileOfRunText(const std::wstring& sRunText, std::wstring& sPath);
