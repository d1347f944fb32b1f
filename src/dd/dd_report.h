// The display description of the environment report and the driver interface version.
//
// The Windows diagnostic provider (a COM service) does not exist here: the Direct3D lines are
// filled from what the stand-in adapter and device answer, and the lines nothing can answer (the
// DirectX version, the acceleration and AGP switches) are left out.
#pragma once
#include <string>

// The display driver interface version of the first display device. The stand-in's Direct3D
// adapter implements the version-9 interface: always 9.
int GetDdiVersion();

// The display description as WriteDisplayReport appends it (empty before DDInit).
std::string FormatDisplayReport();
// The Direct3D part: appended to `out` while the Direct3D back end is in use; 0 otherwise, else 1.
int WriteDxDiagReport(std::string& out);
// Appends FormatDisplayReport to "Report_Game.txt"; 1, or 0 when the report cannot be opened.
int WriteDisplayReport();
