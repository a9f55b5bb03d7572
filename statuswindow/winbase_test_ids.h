// Identifiers of the window foundation tests' own templates.
#pragma once
#define IDD_TEST_PLAIN 9001
#define IDD_TEST_NINEPOINT 9002
#define IDD_TEST_OTHERFACE 9003
#define IDD_TEST_GALLERY 9004
#define IDC_TEST_BAR 9101
#define IDC_TEST_COLOR 9102
#define IDC_TEST_BOLD 9103
#define IDC_TEST_PLAINTEXT 9104
#define IDC_TEST_BUTTON 9105
#define IDC_TEST_PICTURE 9106
#define IDC_TEST_ELLIPSIS 9107
