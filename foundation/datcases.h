// Install-script cases shared by the grammar test (parser alone) and the
// reader test (through a printer and a driver installed in the spooler).
// Expectations: the text read, "<missing>", or the number as decimal text;
// "<DRV>" and "<SYS>" stand for the driver and system directories.
#pragma once

// One script case: the script text, the key and value name to look up, the kind of lookup, and the
// expected result for each of the two readers, which differ only in which comment marker they
// honour.
struct CDatCase {
    // One sentence naming the rule the case pins down.
    const char* pszWhy;
    // The whole script with CRLF line endings; most cases start it with LUM_DAT_PATH and append
    // REGENTER lines using path id 1.
    const wchar_t* pszScript;
    // The key below the machine root, without the HKEY_LOCAL_MACHINE prefix; cases show it matched
    // ignoring case, as Software\x and SOFTWARE\X both find Software\X.
    const wchar_t* pszKey;
    // The value name; lookup ignores its case (timer finds Timer), whereas a later line replaces
    // an earlier one only when the names match case-sensitively.
    const wchar_t* pszName;
    // Integer results are compared as decimal text, and a missing integer reads as -1, so a stored
    // -1 is indistinguishable from no value.
    bool bInt;                     // GetPrivateRegInt instead of GetPrivateRegString
    // For example the value "a;b" is cut inside its quotes by this reader, giving <missing>, while
    // a trailing // note leaves a line this reader also drops.
    const wchar_t* pszExpectMon;   // ";" comments
    const wchar_t* pszExpectTray;  // "//" comments; null: as pszExpectMon
};

// An [Install] header and one REGPATH line tying id 1 to HKEY_LOCAL_MACHINE\Software\X, so
// appended REGENTER lines with id 1 are found under key Software\X; it is undefined after the
// table so it does not leak into including files.
#define LUM_DAT_PATH L"[Install]\r\nREGPATH = 1, \"HKEY_LOCAL_MACHINE\\Software\\X\"\r\n"

// inline, so every test including this header shares one definition. Worked rules: 0x1F reads 31;
// 4294967295 clamps to 2147483647; consecutive lines for N replace each other, but an M line
// between leaves the first N winning; DRIVERDIR alone expands in any case, yet with a tail only in
// upper case; a value line may precede its path line; and the first path carrying the key decides
// the id, so id 1 wins over id 2.
inline const CDatCase kDatCases[] = {
    {"section header in lower case, key and name compared ignoring case",
     L"[install]\r\nREGPATH = 1, \"HKEY_LOCAL_MACHINE\\Software\\X\"\r\nREGENTER = 1, \"Timer\", 10\r\n",
     L"Software\\x", L"timer", true, L"10", nullptr},
    {"lines after the next section header are not read",
     LUM_DAT_PATH L"[Other]\r\nREGENTER = 1, \"Timer\", 10\r\n", L"Software\\X", L"Timer", true, L"-1", nullptr},
    {"the section ends at a header in any case",
     L"[Before]\r\nREGENTER = 1, \"A\", 1\r\n" LUM_DAT_PATH L"REGENTER = 1, \"A\", 2\r\n[after]\r\nREGENTER = 1, \"B\", 3\r\n",
     L"Software\\X", L"A", true, L"2", nullptr},
    {"hexadecimal after 0x", LUM_DAT_PATH L"REGENTER = 1, \"N\", 0x1F\r\n", L"Software\\X", L"N", true, L"31", nullptr},
    {"hexadecimal after 0X", LUM_DAT_PATH L"REGENTER = 1, \"N\", 0XfF\r\n", L"Software\\X", L"N", true, L"255", nullptr},
    {"numbers above the signed range are clamped",
     LUM_DAT_PATH L"REGENTER = 1, \"N\", 4294967295\r\n", L"Software\\X", L"N", true, L"2147483647", nullptr},
    {"numbers below the signed range are clamped",
     LUM_DAT_PATH L"REGENTER = 1, \"N\", -9999999999\r\n", L"Software\\X", L"N", true, L"-2147483648", nullptr},
    {"a bare word is the number 0", LUM_DAT_PATH L"REGENTER = 1, \"N\", abc\r\n", L"Software\\X", L"N", true, L"0", nullptr},
    {"leading digits only", LUM_DAT_PATH L"REGENTER = 1, \"N\", 12abc\r\n", L"Software\\X", L"N", true, L"12", nullptr},
    {"negative decimal", LUM_DAT_PATH L"REGENTER = 1, \"N\", -12\r\n", L"Software\\X", L"N", true, L"-12", nullptr},
    {"a stored -1 reads like a missing value", LUM_DAT_PATH L"REGENTER = 1, \"N\", -1\r\n", L"Software\\X", L"N", true,
     L"-1", nullptr},
    {"two consecutive lines: the second wins",
     LUM_DAT_PATH L"REGENTER = 1, \"N\", 1\r\nREGENTER = 1, \"N\", 2\r\n", L"Software\\X", L"N", true, L"2", nullptr},
    {"another entry between: the first wins at lookup",
     LUM_DAT_PATH L"REGENTER = 1, \"N\", 1\r\nREGENTER = 1, \"M\", 5\r\nREGENTER = 1, \"N\", 2\r\n", L"Software\\X", L"N",
     true, L"1", nullptr},
    {"replacement compares the name case-sensitively",
     LUM_DAT_PATH L"REGENTER = 1, \"N\", 1\r\nREGENTER = 1, \"n\", 2\r\n", L"Software\\X", L"N", true, L"1", nullptr},
    {"quoted text", LUM_DAT_PATH L"REGENTER = 1, \"S\", \"hello world\"\r\n", L"Software\\X", L"S", false,
     L"hello world", nullptr},
    {"doubled quotes become one", LUM_DAT_PATH L"REGENTER = 1, \"S\", \"say \"\"hi\"\"\"\r\n", L"Software\\X", L"S",
     false, L"say \"hi\"", nullptr},
    {"a comma inside quotes does not split the field",
     LUM_DAT_PATH L"REGENTER = 1, \"S\", \"a,b\", ALL\r\n", L"Software\\X", L"S", false, L"a,b", nullptr},
    {"an unquoted value name drops the line", LUM_DAT_PATH L"REGENTER = 1, S, \"x\"\r\n", L"Software\\X", L"S", false,
     L"<missing>", nullptr},
    {"a string lookup of a number is missing", LUM_DAT_PATH L"REGENTER = 1, \"N\", 7\r\n", L"Software\\X", L"N", false,
     L"<missing>", nullptr},
    {"a number lookup of a string is -1", LUM_DAT_PATH L"REGENTER = 1, \"S\", \"7\"\r\n", L"Software\\X", L"S", true,
     L"-1", nullptr},
    {"a semicolon cuts the line in lummon only",
     LUM_DAT_PATH L"REGENTER = 1, \"S\", \"a;b\"\r\n", L"Software\\X", L"S", false, L"<missing>", L"a;b"},
    {"a double slash cuts the line in lumtray only",
     LUM_DAT_PATH L"REGENTER = 1, \"S\", \"http://x\"\r\n", L"Software\\X", L"S", false, L"http://x", L"<missing>"},
    {"a trailing semicolon comment", LUM_DAT_PATH L"REGENTER = 1, \"S\", \"x\" ; note\r\n", L"Software\\X", L"S", false,
     L"x", L"<missing>"},
    {"a trailing slash comment", LUM_DAT_PATH L"REGENTER = 1, \"S\", \"x\" // note\r\n", L"Software\\X", L"S", false,
     L"<missing>", L"x"},
    {"a commented-out line", LUM_DAT_PATH L"REGENTER = 1, \"N\", 1\r\n;REGENTER = 1, \"M\", 2\r\n//REGENTER = 1, \"M\", 3\r\n",
     L"Software\\X", L"M", true, L"-1", nullptr},
    {"WINNT40 alone is dropped on NT 5 or later", LUM_DAT_PATH L"REGENTER = 1, \"N\", 4, WINNT40\r\n", L"Software\\X",
     L"N", true, L"-1", nullptr},
    {"any holding condition applies the line", LUM_DAT_PATH L"REGENTER = 1, \"N\", 4, WIN9X, winnt\r\n", L"Software\\X",
     L"N", true, L"4", nullptr},
    {"WIN2000 and WIN2KLATER hold on 6.1", LUM_DAT_PATH L"REGENTER = 1, \"N\", 5, WIN2000\r\nREGENTER = 1, \"M\", 6, WIN2KLATER\r\n",
     L"Software\\X", L"M", true, L"6", nullptr},
    {"an unknown condition never holds", LUM_DAT_PATH L"REGENTER = 1, \"N\", 4, FOO\r\n", L"Software\\X", L"N", true,
     L"-1", nullptr},
    {"ALL holds", LUM_DAT_PATH L"REGENTER = 1, \"N\", 4, ALL\r\n", L"Software\\X", L"N", true, L"4", nullptr},
    {"DRIVERDIR alone in any case", LUM_DAT_PATH L"REGENTER = 1, \"D\", driverdir\r\n", L"Software\\X", L"D", false,
     L"<DRV>", nullptr},
    {"SYSTEMDIR alone", LUM_DAT_PATH L"REGENTER = 1, \"D\", SYSTEMDIR\r\n", L"Software\\X", L"D", false, L"<SYS>", nullptr},
    {"DRIVERDIR with a tail", LUM_DAT_PATH L"REGENTER = 1, \"D\", DRIVERDIR+\"\\a.dll\"\r\n", L"Software\\X", L"D", false,
     L"<DRV>\\a.dll", nullptr},
    {"SYSTEMDIR with a blank-padded tail", LUM_DAT_PATH L"REGENTER = 1, \"D\", SYSTEMDIR+\" \\b.dll \"\r\n",
     L"Software\\X", L"D", false, L"<SYS>\\b.dll", nullptr},
    {"text before the macro word is ignored", LUM_DAT_PATH L"REGENTER = 1, \"D\", xx DRIVERDIR+\"\\c\"\r\n",
     L"Software\\X", L"D", false, L"<DRV>\\c", nullptr},
    {"a lower-case macro with a tail expands to nothing",
     LUM_DAT_PATH L"REGENTER = 1, \"D\", driverdir+\"\\a\"\r\n", L"Software\\X", L"D", false, L"<missing>", nullptr},
    {"a path outside the machine root is dropped",
     L"[Install]\r\nREGPATH = 1, \"HKEY_CURRENT_USER\\Software\\X\"\r\nREGENTER = 1, \"N\", 1\r\n", L"Software\\X", L"N",
     true, L"-1", nullptr},
    {"path lines without applying value lines: all missing", LUM_DAT_PATH L"REGENTER = 1, \"N\", 1, FOO\r\n",
     L"Software\\X", L"N", true, L"-1", nullptr},
    {"a value line above its path line", L"[Install]\r\nREGENTER = 2, \"N\", 8\r\nREGPATH = 2, \"HKEY_LOCAL_MACHINE\\Software\\Y\"\r\n",
     L"Software\\Y", L"N", true, L"8", nullptr},
    {"the first path with the key gives the id",
     LUM_DAT_PATH L"REGPATH = 2, \"HKEY_LOCAL_MACHINE\\Software\\X\"\r\nREGENTER = 2, \"N\", 2\r\nREGENTER = 1, \"N\", 1\r\n",
     L"SOFTWARE\\X", L"N", true, L"1", nullptr},
    {"no install section", L"[Setup]\r\nREGPATH = 1, \"HKEY_LOCAL_MACHINE\\Software\\X\"\r\nREGENTER = 1, \"N\", 1\r\n",
     L"Software\\X", L"N", true, L"-1", nullptr},
    {"keys of lines are read ignoring case and blanks", LUM_DAT_PATH L"  regenter=1,\"N\",9  \r\n", L"Software\\X", L"N",
     true, L"9", nullptr},
};

#undef LUM_DAT_PATH
