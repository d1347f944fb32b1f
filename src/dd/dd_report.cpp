/*
 * Builds the display description as one string and passes it to the log writer. The text opens
 * with window mode and colour depth, then follows one back end: DirectDraw memory and refresh
 * figures when g_lpDD exists, otherwise the Direct3D adapter and capability lines. Nothing is
 * stored between calls, so the report shows the device globals as they stand at that moment.
 */
#include "dd/dd_report.h"

#include <cstdarg>
#include <cstdio>

#include "base/logs.h"
#include "dd/dd_types.h"

namespace {

constexpr double kMegabyte = 1048576.0;
// The stand-in adapter implements the Direct3D 9 driver interface.
constexpr int kDdiVersion = 9;

// Declared apart from its definition because GCC does not accept the attribute there. It has the
// compiler check the arguments against the format.
void AppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 1024-byte stack buffer, so a line is cut after 1023 characters.
void AppendF(std::string& out, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

}  // namespace

int GetDdiVersion() { return kDdiVersion; }

int WriteDxDiagReport(std::string& out) {
  using namespace plat::d3d;
  // Device data and the D3D object are required; lpDevice may be null, which merely drops the
  // texture memory line.
  if (!g_lpDeviceData || !g_lpD3D) return 0;
  if (lpDevice) AppendF(out, "TextureMem : %dMB\n", static_cast<int>(lpDevice->GetAvailableTextureMem() / 1048576u));

  // One display device: the adapter.
  const int i = 0;
  AppendF(out, "---デバイス%d\n", i);
  D3DADAPTER_IDENTIFIER9 id;
  // A failed query is replaced by a default record, so no half-filled one is printed.
  if (FAILED(g_lpD3D->GetAdapterIdentifier(static_cast<plat::UINT>(i), 0, &id))) id = D3DADAPTER_IDENTIFIER9{};
  if (!id.Description.empty()) AppendF(out, "Destination : %s\n", id.Description.c_str());
  AppendF(out, "VRAM : %.1f MB\n", GetAdapterConfig().textureMemory / kMegabyte);
  // The stand-in's driver has no version number of its own.
  AppendF(out, "Driver : %s %1d.%02d.%04d.%04d\n", id.Driver.c_str(), 0, 0, 0, 0);
  AppendF(out, "DDI : %d\n", kDdiVersion);
  D3DCAPS9 caps;
  if (FAILED(g_lpD3D->GetDeviceCaps(static_cast<plat::UINT>(i), g_lpDeviceData->DeviceType, &caps))) caps = D3DCAPS9{};
  AppendF(out, "TextureMaxSize : (%d,%d)\n", static_cast<int>(caps.MaxTextureWidth),
          static_cast<int>(caps.MaxTextureHeight));
  // Texture stage 0 with one texture is all the stand-in's pipeline has.
  AppendF(out, "TextureMaxBlend : (%d,%d)\n", 1, 1);
  if ((caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) != 0) out += "D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD\n";
  if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0) out += "D3DPTEXTURECAPS_POW2\n";
  if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) out += "D3DPTEXTURECAPS_SQUAREONLY\n";
  return 1;
}

std::string FormatDisplayReport() {
  std::string out;
  if (!g_lpDD && !g_lpDeviceData) return out;
  out += g_DDState.bWindow ? "Mode : Window\n" : "Mode : Fullscreen\n";
  AppendF(out, "Bpp : %d\n", g_DDState.nBpp);
  if (g_lpDD) {
    plat::dd::DDSCAPS2 caps;
    caps.dwCaps = plat::dd::DDSCAPS_VIDEOMEMORY;
    DWORD dwTotal = 0, dwFree = 0;
    g_lpDD->GetAvailableVidMem(&caps, &dwTotal, &dwFree);
    // Dividing by a double keeps the fraction: 1572864 bytes print as 1.500MB.
    AppendF(out, "VRAM Total : %.3fMB\n", dwTotal / kMegabyte);
    AppendF(out, "VRAM Free : %.3fMB\n", dwFree / kMegabyte);
    DWORD dwRate = 0;
    g_lpDD->GetMonitorFrequency(&dwRate);
    AppendF(out, "RR : %u\n", static_cast<unsigned>(dwRate));
  } else {
    WriteDxDiagReport(out);
  }
  return out;
}

int WriteDisplayReport() { return WriteLogText(FormatDisplayReport()); }
