// Identifiers shared by the resource script and the code.
#pragma once

#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDD_ABOUT 106
#define IDI_APP 107
#define IDI_APP_ALT 108
#define IDR_TRAYMENU 109
#define IDC_ABOUT_TEXT 110
#define IDC_ABOUT_LINK 1000
#define IDC_ABOUT_ICON 1001
