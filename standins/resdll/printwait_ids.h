// Identifiers of the print-wait dialog of the resource library: the manual
// double-sided printing notice (dialog 105), its controls and its picture.
#pragma once
#define IDD_DOUBLE_SIDES 105
#define IDC_DOUBLE_SIDES_STOP 308
#define IDC_DOUBLE_SIDES_CONTINUE 309
#define IDC_DOUBLE_SIDES_TEXT 390
#define IDC_DOUBLE_SIDES_PICTURE 391
#define IDB_DOUBLE_SIDES_STEPS 30500
// The notice's text lives in status.rc (its sixteen of the string table).
#define IDS_DOUBLE_SIDES_TEXT 4000
