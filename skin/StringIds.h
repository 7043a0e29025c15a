#pragma once
// Numbers of the texts in the string table of resources.dll. The program
// loads them by number; the skin supplies the texts.

#define IDS_APP_TITLE 128             // title, message box caption, mutex name
#define IDS_FOUND_STATUS 129          // "%d": traces found
#define IDS_DEFINITIONS_FAILED 130    // the definitions could not be loaded
#define IDS_CONFIRM_ERASE 131         // question before erasing or shredding
#define IDS_SHRED_OPEN_TITLE 132      // title of the file dialog of the shredder
#define IDS_CONFIRM_SYSTEM_SHRED 134  // typed confirmation before shredding system folders
#define IDS_SHRED_ADD_FILES 135       // menu: add files
#define IDS_SHRED_ADD_RECYCLE 136     // menu: add the Recycle Bin ("%s": its display name)
#define IDS_SHRED_REMOVE_SELECTED 137 // menu: remove the selected entries
#define IDS_SHRED_REMOVE_ALL 138      // menu: remove all entries
#define IDS_CONFIRM_WORD 139          // the word the user types to confirm
#define IDS_NAV_ABOUT 140
#define IDS_NAV_SCAN 141
#define IDS_NAV_SHRED 142
#define IDS_NAV_SETTINGS 143
#define IDS_HELP_CAPTION 144
#define IDS_SELECTED_STATUS 145       // "%d": traces selected for erasing
#define IDS_ERASE_METHOD_0 146        // erase methods: 0, 1, 3 and 7 passes
#define IDS_ERASE_METHOD_1 147
#define IDS_ERASE_METHOD_3 148
#define IDS_ERASE_METHOD_7 149
#define IDS_COUNT_SELECTED 151        // "%d": selected count of a row
#define IDS_COUNT_ONE_SELECTED 152
#define IDS_WINDOW_TITLE 156          // window title and scan task name stem
#define IDS_SHRED_LEFT_OVER 157       // some entries could not be shredded
#define IDS_COUNT_OF_TOTAL 159        // "%d", "%d": selected of total
#define IDS_SCANNING_SUMMARY 164
#define IDS_DO_NOT_ASK_AGAIN 171
#define IDS_NOT_ADMINISTRATOR 172
#define IDS_RESTART_WORK_SUMMARY 173
#define IDS_CLEANING_SUMMARY 174
#define IDS_SCAN_DONE_SUMMARY 175
#define IDS_FOUND_SUMMARY 177         // "%d": traces found
#define IDS_CLEAN_HINT 178
#define IDS_CLEAN_HINT_BUTTON 179
#define IDS_CLEAN_DONE_SUMMARY 180
#define IDS_CLEANED_SUMMARY 181       // "%d": traces erased
#define IDS_FAILED_SUMMARY 182        // "%d": traces left for the restart
#define IDS_SHOW_DETAILS 190
#define IDS_HIDE_DETAILS 191
#define IDS_INTRO_HEADING 192
#define IDS_INTRO_SUBHEADING 193
#define IDS_CONFIRM_RESTORE_DEFAULTS 194
#define IDS_NAV_SCHEDULE 196
#define IDS_NO_SCHEDULES 197
#define IDS_TOO_MANY_SCHEDULES 198
#define IDS_UNNAMED_ITEM 199
#define IDS_SCHEDULE_DIALOG_TITLE 200
#define IDS_LOGON_TASK_NAME 201
#define IDS_LOGON_TASK_COMMENT 202
#define IDS_ALL_FILES_FILTER 203
#define IDS_SCAN_READY 205
#define IDS_ABOUT_TEXT 206
#define IDS_VISIT_WEBSITE 207
#define IDS_USER_DEFINED_MARK 209  // after the name of the user's own definition entries
#define IDS_USER_DEFINITIONS_LEFT_OUT 208  // the user's own definition files with faults
#define IDS_RUNNING_QUESTION 270        // "%s" the application, "%s" its running programs
#define IDS_RUNNING_MARK 271            // after the name of an application whose program runs
#define IDS_RUNNING_TIP 272             // "%s": tooltip of such an application's row
#define IDS_RUNNING_WAIT 273            // "%s": status line while programs are asked to close
#define IDS_RUNNING_SKIPPED 274         // "%s": clean summary, applications left out while running
#define IDS_RUNNING_NOT_CLOSED 275      // "%s": clean summary, applications that did not close in time
#define IDS_RUNNING_UNATTENDED 276      // clean summary: why an unattended clean left them out
#define IDS_CAVEAT_HEADING 277          // clean summary: files whose old contents may survive
#define IDS_CAVEAT_COMPRESSED 278
#define IDS_CAVEAT_SPARSE 279
#define IDS_CAVEAT_ENCRYPTED 280
#define IDS_CAVEAT_OTHER_NAMES 281
#define IDS_CAVEAT_CLOUD 282
#define IDS_CAVEAT_SOLID_STATE 283      // "%d": files on a disk that may keep older copies
#define IDS_CAVEAT_DISK_UNKNOWN 284     // "%d": files on a disk that does not say
#define IDS_CAVEAT_SHADOW_COPIES 285    // "%d": files on a drive with shadow copies
#define IDS_CAVEAT_MORE 286             // "%d": files not listed
#define IDS_CAVEAT_ADVICE 287           // before the advice
#define IDS_RESTART_REPORT 288          // "%d" removed, "%d" handed to the restart

// Texts the painted controls give screen readers.
#define IDS_ACC_PRESS 300       // default action of a button
#define IDS_ACC_SELECT 301      // default action of a navigation entry
#define IDS_ACC_CHECK 302       // default action of an unticked tree row
#define IDS_ACC_UNCHECK 303     // default action of a ticked tree row
#define IDS_ACC_NAVIGATION 304  // name of the navigation list
#define IDS_ACC_TREE 305        // name of a results tree
#define IDS_ACC_SETTINGS_TREE 306  // name of the settings page's tree
// Shredder page
#define IDS_SHRED_HINT 210            // the outcome box before the first shred
#define IDS_SHRED_REPORT_SHREDDED 211 // "%d": removed now
#define IDS_SHRED_REPORT_SCHEDULED 212  // "%d": in use, removed at the restart
#define IDS_SHRED_REPORT_FAILED 213   // "%d": could not be removed, still listed
#define IDS_SHRED_REPORT_NOT_THERE 214  // "%d": gone before the shred began
#define IDS_SHRED_REPORT_CANCELLED 215
#define IDS_SHRED_REPORT_CAVEATS 216
#define IDS_SHRED_CAVEAT_FIRST 217    // 217 to 224: one per caveat, in bit order
#define IDS_SHRED_REPORT_ALL_FILES 225  // "%d": a caveat that holds for every file
#define IDS_SHRED_REPORT_ADVICE 226
#define IDS_SHRED_REPORT_MORE 227     // "%d": paths not named
#define IDS_WIPE_CONFIRM 228          // "%s": the drive, before wiping its free space
#define IDS_WIPE_DONE 229             // "%s" drive, "%s" written, "%s" unreachable
#define IDS_WIPE_CANCELLED 230
#define IDS_WIPE_FAILED 231           // "%s": the drive
#define IDS_WIPE_RUNNING 232          // "%s": the drive

// Schedule page
#define IDS_SCHEDULE_UNREADABLE 233   // a trigger the scheduler would not describe
