#pragma once
// Numbers of the dialog templates of resources.dll and of their controls.

#define IDD_SCAN_PAGE 101
#define IDD_CONFIRM 102
#define IDD_RESTART 103
#define IDD_SCHEDULE_PAGE 106
#define IDD_MAIN 129
#define IDD_SETTINGS_PAGE 130
#define IDD_SHREDDER_PAGE 131
#define IDD_ABOUT_PAGE 132

// Scan page
#define IDC_SCAN_TREE_PLACE 1015
#define IDC_SCAN_START 1021
#define IDC_SCAN_PROGRESS 1022
#define IDC_SCAN_CANCEL 1023
#define IDC_SCAN_CLEAN 1027
#define IDC_SCAN_BACK_CLEANED 1028
#define IDC_SCAN_READY_LABEL 1029
#define IDC_SCAN_LABEL1 1030
#define IDC_SCAN_LABEL2 1031
#define IDC_SCAN_TREE 1033
#define IDC_SCAN_SUMMARY 1035
#define IDC_SCAN_BACK 1043
#define IDC_SCAN_HINT 1053
#define IDC_SCAN_LABEL4 1054
#define IDC_SCAN_LABEL5 1055

// Confirmation and restart
#define IDC_CONFIRM_EDIT 1034
#define IDC_CONFIRM_TEXT 1040
#define IDC_RESTART_TEXT 1041

// About page
#define IDC_ABOUT_WEBSITE 1043
#define IDC_ABOUT_UPDATE 1045
#define IDC_ABOUT_SUPPORT 1046
#define IDC_ABOUT_DEFS_VERSION 1047
#define IDC_ABOUT_VERSION 1048
#define IDC_ABOUT_LAST_CHECK 1052
#define IDC_ABOUT_UPDATE_SETTINGS 1053
#define IDC_ABOUT_AUTO_CHECK 1069
#define IDC_ABOUT_ASK_DOWNLOAD 1070
#define IDC_ABOUT_HELP 1071
#define IDC_ABOUT_TITLE 1072
#define IDC_ABOUT_GROUP1 1074
#define IDC_ABOUT_GROUP2 1075
#define IDC_ABOUT_LAST_CHECK_LABEL 1076
#define IDC_ABOUT_TEXT 1095
#define IDC_ABOUT_THEMED_GROUP1 7101
#define IDC_ABOUT_THEMED_GROUP2 7102

// Settings page (the catalogue as a tree)
#define IDC_SETTINGS_TREE_PLACE 1016
#define IDC_SETTINGS_TREE 1017

// The question about a program that runs while its traces would be cleaned
#define IDD_RUNNING_PROGRAM 2640
#define IDC_RUNNING_TEXT 2641
#define IDC_RUNNING_CLOSE 2642
#define IDC_RUNNING_SKIP 2643
#define IDC_RUNNING_ANYWAY 2644

// Main window
#define IDC_MAIN_NAVIGATION 7001  // the painted navigation bar (made by the window)
