// Resource ids of the serial number program.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_VEKTESSARYSERIENUMMER_DIALOG 102
#define IDC_SERIAL 1000
#define IDM_ABOUTBOX 0x0010
