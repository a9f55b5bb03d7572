// Ids the tray program expects of the model's resource library: its menu
// (801) with the status and preferences commands, and the notification icons
// 700-702.
#pragma once

#define IDM_TRAY_MENU 801
#define IDC_TRAY_STATUS 900
#define IDC_TRAY_PREFERENCES 901
#define IDI_TRAY_ICON0 700
#define IDI_TRAY_ICON1 701
#define IDI_TRAY_ICON2 702
