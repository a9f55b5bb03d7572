// Identifiers of the test resource library's strings; a LENn text holds
// n units.
#pragma once
#define IDS_TEST_LEN1 100
#define IDS_TEST_LEN510 101
#define IDS_TEST_LEN511 102
#define IDS_TEST_LEN512 103
#define IDS_TEST_LEN766 104
#define IDS_TEST_LEN767 105
#define IDS_TEST_LEN1000 106
#define IDS_TEST_LEN3000 107
#define IDS_TEST_FORMAT_I64 120
#define IDS_TEST_FORMAT_COUNT 121
#define IDS_TEST_FORMAT_PERCENT_N 122
#define IDS_TEST_PRINTER 123
#define IDS_TEST_MISSING 999
