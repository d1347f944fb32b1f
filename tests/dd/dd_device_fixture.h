// Shared by the device and surface tests: a project folder made current (mkdtemp), the report and
// the trace log inside it (the trace switched on), a main window handle, recorded boxes, the
// stand-in adapters back at their defaults, BMP files built in code, and the display opened in a
// mode and closed again.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/logs.h"
#include "base/main_window.h"
#include "base/message_box.h"
#include "dd/dd_device.h"
#include "dd/dd_surface.h"
#include "dd/dd_system_bitmaps.h"
#include "dd/dd_window_link.h"
#include "platform/core/messages.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/softdd.h"
#include "platform/window/front_buffer.h"

namespace ddtest {

// A display mode: back end, depth, windowed; DirectDraw windows run at the desktop's depth.
struct Mode {
  int bD3D = 0;
  int nBpp = 32;
  int bWindow = 0;
  const char* szName = "";
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A BMP file: 8 bits with a colour table (pixel = index) or 24 bits (pixel = 0xRRGGBB), bottom-up.
inline std::string MakeBmp(int nWidth, int nHeight, int nBits, const std::vector<plat::RGBQUAD>& table,
                           const std::function<std::uint32_t(int x, int y)>& pixel) {
  const int nStride = (nWidth * nBits + 31) / 32 * 4;
  const int nTable = nBits == 8 ? 256 * 4 : 0;
  const int nOffset = 14 + 40 + nTable;
  std::string out;
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  out += "BM";
  put(static_cast<std::uint32_t>(nOffset + nStride * nHeight), 4);
  put(0, 4);
  put(static_cast<std::uint32_t>(nOffset), 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(nWidth), 4);
  put(static_cast<std::uint32_t>(nHeight), 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(nBits), 2);
  put(0, 4);
  put(static_cast<std::uint32_t>(nStride * nHeight), 4);
  put(2835, 4);
  put(2835, 4);
  put(nBits == 8 ? 256 : 0, 4);
  put(0, 4);
  if (nBits == 8) {
    for (int i = 0; i < 256; ++i) {
      const plat::RGBQUAD q = i < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(i)] : plat::RGBQUAD{};
      put(q.rgbBlue, 1);
      put(q.rgbGreen, 1);
      put(q.rgbRed, 1);
      put(0, 1);
    }
  }
  for (int y = nHeight - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < nWidth; ++x) {
      const std::uint32_t v = pixel(x, y);
      if (nBits == 8) {
        row.push_back(static_cast<char>(v));
      } else {
        row.push_back(static_cast<char>(v));
        row.push_back(static_cast<char>(v >> 8));
        row.push_back(static_cast<char>(v >> 16));
      }
    }
    row.resize(static_cast<std::size_t>(nStride), '\0');
    out += row;
  }
  return out;
}

// 256 colours, none black: entry i = (i | 1, 255 - i / 2, (i * 37) & 0xFF | 0x40).
inline std::vector<plat::RGBQUAD> TestColourTable() {
  std::vector<plat::RGBQUAD> table(256);
  for (int i = 0; i < 256; ++i)
    table[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(((i * 37) & 0xFF) | 0x40),
                                          static_cast<std::uint8_t>(255 - i / 2), static_cast<std::uint8_t>(i | 1), 0};
  return table;
}

// The pixel value at (x, y) as the surface stores it, through the pixel lock; nullopt when the lock
// fails or the point is outside.
inline std::optional<std::uint32_t> PixelOf(DDSURFACEDATA* lpSD, int x, int y) {
  DDSURFACELOCK lock(lpSD);
  if (!lock.IsLocked() || x < 0 || y < 0 || x >= lpSD->nTexWidth || y >= lpSD->nTexHeight) return std::nullopt;
  return plat::LoadPixel(lock.Row(y) + static_cast<std::ptrdiff_t>(x) * lock.nBytesPerPixel, lock.nBytesPerPixel);
}

class DisplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    char pattern[] = "/tmp/qm-dd-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_folder = std::filesystem::canonical(pattern);
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);
    SetDebugLog(1, Program("ZI_Radi.txt").c_str());
    ASSERT_EQ(SetLogFile(Program("Report_Game.txt").c_str()), 1);
    hWnd = plat::CreateWindowHandle([](plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
      return 0;
    });
    g_hWnd = hWnd;
    m_scopedBoxes.emplace(boxes);
    plat::d3d::SetAdapterConfig(plat::d3d::AdapterConfig{});
    plat::dd::SetAdapterConfig(plat::dd::AdapterConfig{});
    plat::d3d::fault::ClearAll();
    plat::dd::fault::ClearAll();
    plat::window::ClearPresentedFrames();
    DDResetWindowLink();
  }

  void TearDown() override {
    for (DDSURFACEDATA& sd : g_SystemSurface) {
      DDReleaseSurface(&sd);
      sd.lpPartner = nullptr;
      sd.szSurfaceType.clear();
      sd.szFileName.clear();
      sd.nWidth = sd.nHeight = sd.nTexWidth = sd.nTexHeight = 0;
      sd.nMemory = sd.nMirrorWidth = sd.nMirrorHeight = 0;
    }
    DDUnInit();
    g_DDState = DDDISPLAYSTATE{};
    g_dwTransparent = 0;
    plat::d3d::fault::ClearAll();
    plat::dd::fault::ClearAll();
    m_scopedBoxes.reset();
    BoxDisplay().Install(nullptr);
    SetDebugLog(0, "");
    g_hWnd = plat::NULL_HWND;
    if (hWnd) plat::DestroyWindow(hWnd);
    std::filesystem::current_path(m_previous);
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
  }

  // The program path (backslashes) of a file in the project folder.
  std::string Program(const std::string& name) const {
    std::string path = (m_folder / name).string();
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  // Writes a file of the project (a program path relative to the folder, backslashes).
  void WriteFile(std::string name, const std::string& bytes) const {
    for (char& c : name)
      if (c == '\\') c = '/';
    const std::filesystem::path path = m_folder / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  bool Open(const Mode& mode, int bVSync = 0) {
    if (mode.bD3D == 0 && mode.bWindow) {
      plat::dd::AdapterConfig config;
      config.desktopBitsPerPixel = mode.nBpp;
      plat::dd::SetAdapterConfig(config);
    }
    return DDInit(mode.bD3D, hWnd, 640, 480, mode.nBpp, bVSync, mode.bWindow, 1, 60, bVSync, g_SystemSurface,
                  g_SystemBitmap, kSystemBitmapCount);
  }
  // The start-up's order: Direct3D first, on failure DDUnInit and DirectDraw with the same mode.
  bool OpenWithFallback(const Mode& mode) {
    if (Open(mode)) return true;
    if (!mode.bD3D) return false;
    DDUnInit();
    Mode dd = mode;
    dd.bD3D = 0;
    return Open(dd);
  }

  std::string ReportText() const { return ReadAll(m_folder / "Report_Game.txt"); }
  std::string TraceText() const { return ReadAll(m_folder / "ZI_Radi.txt"); }
  bool ReportHas(const std::string& line) const { return ReportText().find(line + "\n") != std::string::npos; }
  bool TraceHas(const std::string& line) const { return TraceText().find(line + "\n") != std::string::npos; }

  plat::HWND hWnd{};
  cRecordingBoxService boxes;

 private:
  std::filesystem::path m_folder;
  std::filesystem::path m_previous;
  std::optional<cScopedBoxService> m_scopedBoxes;
};

}  // namespace ddtest
