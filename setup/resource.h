// Resource ids of the setup program, shared by the resource script, the code
// and the build step that generates the combo-box data.
#pragma once

#define IDD_REGIONSETUP_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_AREA1 1000
#define IDC_AREA2 1001
#define IDC_AREA3 1002
#define IDC_LABEL1 1003
#define IDC_LABEL2 1004
#define IDC_LABEL3 1005
