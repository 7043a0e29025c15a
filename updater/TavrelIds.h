#pragma once
// Resource numbers of tavrel.exe: the update window's template, its controls
// and the string table.

#define IDD_UPDATE 129
#define IDI_UPDATE 107

#define IDC_START_STOP 1003
#define IDC_OPTIONS 1007
#define IDC_CLOSE_WHEN_DONE 1013
#define IDC_PRODUCT_LIST 1014
#define IDC_LOGO 1017
#define IDC_HTML_VIEW 1
#define ID_HELP_COMMAND 57670
#define ID_PROMOTION_CLICK 1131

#define IDS_UPDATE_TITLE 103
#define IDS_ASK_RESTART 104
#define IDS_ASK_STOP 105
#define IDS_STOP 107
#define IDS_START 110
#define IDS_RESTART_REQUIRED 114
#define IDS_UPDATE_CAPTION 116
#define IDS_CLOSING 128
#define IDS_COLUMN_PRODUCT 131
#define IDS_COLUMN_STATUS 132
#define IDS_COLUMN_PROGRESS 133
#define IDS_OPTIONS_TITLE 5050
#define IDS_PROXY_PORT_DIGITS 5052
// Status texts 118-127, 130 and 134-140: see UpdateRows.h.
