// Ids the troubleshooting guide window expects of the driver's resource
// library: its template (dialog 103) and the controls in it.
#pragma once

#define IDD_GUIDE 103
#define IDC_GUIDE_PICTURE 230
#define IDC_GUIDE_TEXT 231
#define IDC_GUIDE_BACK 232
#define IDC_GUIDE_NEXT 233
#define IDC_GUIDE_SKIP 234
