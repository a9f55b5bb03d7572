// Ids the status window expects of the driver's resource library: its
// template (dialog 102) and the controls in it. The template holds every
// control of every layout; the view splits them into panes and
// shows the panes a dialog type needs. The hidden marker controls give the
// panes' top and bottom edges.
#pragma once

#define IDD_STATUS_WINDOW 102

// status pane
#define IDC_STATUS_BANNER 377
#define IDC_STATUS_PRINTER 210
#define IDC_STATUS_TEXT 212
#define IDC_STATUS_OUTLINE 384
#define IDC_STATUS_ICON 241
#define IDC_TROUBLE_SHOOT_BTN 215
#define IDC_STATUS_DOCUMENT 307

// progress pane
#define IDC_PROGRESS_BANNER 378
#define IDC_PROGRESS_DOCUMENT 300
#define IDC_PROGRESS_PAGES 301
#define IDC_PROGRESS_TIMELEFT 302
#define IDC_PROGRESS_PICTURE 304
#define IDC_PROGRESS_BAR 305
#define IDC_PROGRESS_PAPER 306
#define IDC_PRNSTOP_BTN 308
#define IDC_PRNPAUSE_BTN 309
#define IDC_PRNCANCEL_BTN 310
#define IDC_PROGRESS_INKORDER 389

// support pane
#define IDC_SUPPORT_BTN 386

// tips pane
#define IDC_TIPS_BTN 317
#define IDC_TIPS_TEXT 318
#define IDC_TIPS_ICON 319
#define IDC_TIPS_HELP 320
#define IDC_TIPS_RULE 216

// button pane (the first button is IDOK)
#define IDC_SUB_BTN 325
#define IDC_BUTTON_INKORDER 388

// ink pane, gauge form
#define IDC_INK_GAUGE 370
#define IDC_INK_LABEL1 371
#define IDC_INK_LABEL2 372
#define IDC_INK_CAPTION 359
#define IDC_INK_FRAME 311
#define IDC_INK_FRAME_DETAIL 30602
#define IDC_INK_LEVELTEXT 313
#define IDC_INK_LEVELNOTE 30605
#define IDC_VREXINFO_BTN 30600
#define IDC_INK_REMAINCOUNT 30601

// ink pane, bar form
#define IDC_INK_BAR 373
#define IDC_INK_BARFRAME 30607
#define IDC_INK_BARFRAME_DETAIL 30609

// pane markers: bottom of the status, support, ink, button, tips panes
#define IDC_MARK_STATUS_END 380
#define IDC_MARK_SUPPORT_END 385
#define IDC_MARK_INK_END 381
#define IDC_MARK_INK_DETAIL_END 30603
#define IDC_MARK_BUTTON_END 379
#define IDC_MARK_TIPS_END 382
