// Rules of the cartridge-chip warnings that need no window: the country
// table that picks a warning design, check type and help flag, and whether
// the print-time check is due again. Windows-free (built natively too).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct ChipCountryRow {
    int32_t nCountry;     // Windows geographical nation identifier
    int32_t nDesign;      // warning design 0-3
    int32_t nCheckType;   // 1 weekly, 2 daily, 3 always, other: by the RC code
    int32_t nHelp;        // 1: look for a help file
};

// The first row of the country, else the end row (0, 0, 0).
ChipCountryRow LookupChipCountry(int32_t nCountry) noexcept;
// Every listed row (the end row not included), for tables and tests.
const ChipCountryRow* ChipCountryRows(int& nCount) noexcept;

// The dialog template of a design (132-135); 0 for an unknown design.
int WarningDesignTemplate(int nDesign) noexcept;

struct ChipDate {
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
};
// "%04d,%04d,%04d" (year, month, day); false unless three decimal numbers
// with a month of 1-12 and a day of 1-31.
bool ParseChipDate(const std::wstring& text, ChipDate& out) noexcept;
std::wstring FormatChipDate(const ChipDate& d);
// Day of the month plus the days of the months before (no leap days).
int ChipDayOfYear(const ChipDate& d) noexcept;
// 1 when the check is due: weekly (1) after 7 days, daily (2) on a later
// date, 3 always; any other type by the RC code (0, or not -1 with bit 0 or
// 1 set). No stored date, or one after today, makes types 1 and 2 due.
int IsCheckDue(int nCheckType, int32_t nRC, const std::optional<ChipDate>& last, const ChipDate& today) noexcept;

// The model text of a device identifier: from 4 characters after "MDL:"
// (absent: from the fourth character) up to the next ";"; empty when there
// is no ";" or the start lies past the end. Never reads past the text.
std::wstring DeviceIdModelText(const std::wstring& strDeviceId);
