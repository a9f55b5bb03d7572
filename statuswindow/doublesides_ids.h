// Ids the double-sided printing notice expects of the driver's resource
// library: its template (dialog 105), the controls in it, its text and its
// picture strip.
#pragma once

#define IDD_DOUBLE_SIDES 105
#define IDC_DOUBLE_SIDES_STOP 308
#define IDC_DOUBLE_SIDES_CONTINUE 309
#define IDC_DOUBLE_SIDES_TEXT 390
#define IDC_DOUBLE_SIDES_PICTURE 391
#define IDB_DOUBLE_SIDES_STEPS 30500
// The notice's text (its sixteen of the string table lies with the status
// window's strings).
#define IDS_DOUBLE_SIDES_TEXT 4000
