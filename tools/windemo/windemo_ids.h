// Identifiers of the window demo's own sample dialog.
#pragma once
#define IDD_DEMO_PARTS 9501
#define IDC_DEMO_LOGO 9510
#define IDC_DEMO_PRINTER 9511
#define IDC_DEMO_HEADING 9512
#define IDC_DEMO_STATUS 9513
#define IDC_DEMO_DOCUMENT 9514
#define IDC_DEMO_BAR 9515
#define IDC_DEMO_ORDER 9516
#define IDC_DEMO_PAGES 9517
