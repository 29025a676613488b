// Resource ids of the floating toolbar's pictures; read by the resource script and the code.
#pragma once

// Glyphs, 16 x 16, 24-bit; magenta is left out when drawn.
#define IDB_TOOLBAR_STARTALL 201
#define IDB_TOOLBAR_STOPALL 202
#define IDB_TOOLBAR_RESTARTALL 203
#define IDB_TOOLBAR_HOMEFOLDER 204
#define IDB_TOOLBAR_WEBADMIN 205
#define IDB_TOOLBAR_EXIT 206
// The same glyphs at 150 % (24 x 24) and 200 % (32 x 32), 8-bit run-length encoded, in the
// order above.
#define IDB_TOOLBAR_GLYPHS_150 211
#define IDB_TOOLBAR_GLYPHS_200 221
