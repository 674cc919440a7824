#pragma once
// The BMP header check of the snapshot files, on a file: GDI's loader takes a file cut short for a
// whole one and shows the missing rows as black, and takes a compression it cannot decode for none at
// all, so a broken slot file would show as a black picture instead of the placeholder.

// False for a file that cannot be read, whose headers fail BmpHeadIsWhole, or whose rows are stored
// top-down, which GDI's loader cannot take either.
bool BmpFileIsWhole(const char* pszPath);
