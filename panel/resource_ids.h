// Resource ids of the panel's pictures; read by the resource script and the code.
#pragma once

#define IDI_TARNPANEL 100  // tray and program icon, 16 x 16 and 32 x 32
#define IDI_APACHE 101     // server icons, 32 x 32
#define IDI_MYSQL 102
#define IDI_FTPSERV 103

// Menu pictures, 16 x 16, 32-bit with premultiplied alpha.
#define IDB_MENU_MAINWINDOW 110
#define IDB_MENU_STARTALL 111
#define IDB_MENU_STOPALL 112
#define IDB_MENU_RESTARTALL 113
#define IDB_MENU_RESTOREHOSTS 114
#define IDB_MENU_TOOLS 115
#define IDB_MENU_APACHE 116
#define IDB_MENU_MYSQL 117
#define IDB_MENU_FTPSERV 118
#define IDB_MENU_CONFIG 119
#define IDB_MENU_ABOUT 120
