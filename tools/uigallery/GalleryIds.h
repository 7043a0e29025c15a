#pragma once
// Dialog templates and controls of the widget gallery (also used by the
// widget tests).

#define IDD_GALLERY 3000
#define IDD_GALLERY_PLAIN 3001

#define IDC_BTN_NORMAL 3101
#define IDC_BTN_DEFAULT 3102
#define IDC_BTN_DISABLED 3103
#define IDC_BTN_PICTURE 3104
#define IDC_BTN_LARGE 3105
#define IDC_BTN_PRESSED 3106
#define IDC_GROUP 3110
#define IDC_THEMED_GROUP 3111
#define IDC_OPTION_ONE 3112
#define IDC_OPTION_TWO 3113
#define IDC_TREE_PLACE 3120
#define IDC_TREE 3121
#define IDC_LABEL 3130
