/*
 * Converts between layout pixels and pixels at a given DPI, calls the per-DPI functions of newer
 * Windows with a fallback where they are absent, and produces pictures at a wanted size. For
 * pictures, ScaledPicture chooses a source, ReadPixels turns it into top-down 32-bit pixels,
 * Resample averages them and MakeBitmap writes the result. A Pixels without a size stands for
 * failure and passes down that chain until it becomes a null bitmap.
 */
#include "ui/dpi.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/system_library_win32.h"
#include "ui/gdi.h"

namespace ui {
namespace {

// Functions of DLLs the program imports (user32, comctl32); null where this Windows lacks them.
using tarn::LoadedSystemFunction;

// A null window gives the device context of the screen. When no resolution can be read, the design
// DPI makes scaling a no-op.
int ScreenDpi() {
  WindowDC screen(nullptr);
  const int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

// MulDiv multiplies in 64 bits and rounds to the nearest: 5 at 144 dpi is 7.5 and becomes 8.
int Scale(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }

// A DPI of zero or less returns the value as it is, since MulDiv would answer a division by zero
// with -1.
int Unscale(int value, int dpi) { return dpi > 0 ? MulDiv(value, kDesignDpi, dpi) : value; }

int FontHeight(int designPixels, int dpi) {
  const int points = MulDiv(designPixels, 72, kDesignDpi);
  return MulDiv(points, dpi, 72);
}

int SystemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  if (auto get = LoadedSystemFunction<GetDpiForSystemFn>("user32.dll", "GetDpiForSystem")) {
    if (const UINT dpi = get()) return static_cast<int>(dpi);
  }
  return ScreenDpi();
}

int WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  if (auto get = LoadedSystemFunction<GetDpiForWindowFn>("user32.dll", "GetDpiForWindow")) {
    // A null window, or an answer of 0, falls through to the system's DPI.
    if (const UINT dpi = window ? get(window) : 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  if (auto adjust = LoadedSystemFunction<AdjustFn>("user32.dll", "AdjustWindowRectExForDpi")) {
    if (adjust(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
  }
  // The older function knows nothing of dpi and uses the system's own frame sizes. Both calls
  // assume a window without a menu bar.
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

int SystemMetricForDpi(int index, int dpi) {
  using MetricFn = int(WINAPI*)(int, UINT);
  if (auto metric = LoadedSystemFunction<MetricFn>("user32.dll", "GetSystemMetricsForDpi"))
    return metric(index, static_cast<UINT>(dpi));
  return GetSystemMetrics(index);
}

// The first way prefers to shrink a larger image over enlarging a smaller one. Neither way returns
// a shared icon, so the caller has to destroy it.
HICON LoadIconAtSize(HINSTANCE instance, int id, int size) {
  using LoadScaledFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
  if (auto load = LoadedSystemFunction<LoadScaledFn>("comctl32.dll", "LoadIconWithScaleDown")) {
    HICON icon = nullptr;
    if (SUCCEEDED(load(instance, MAKEINTRESOURCEW(id), size, size, &icon)) && icon) return icon;
  }
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

// At 32 bits a row needs no padding, so width times height RGBQUADs hold the picture exactly.
BITMAPINFO Dib32Header(int width, int height) {
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = -height;  // negative: top-down
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  return header;
}

Pixels ReadPixels(HBITMAP bitmap, COLORREF key) {
  Pixels pixels;
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 ||
      info.bmHeight == 0)
    return pixels;
  const int width = info.bmWidth, height = std::abs(info.bmHeight);
  BITMAPINFO header = Dib32Header(width, height);
  std::vector<RGBQUAD> data(static_cast<size_t>(width) * height);
  {
    WindowDC screen(nullptr);
    // Fewer rows than asked for count as failure, and the still empty pixels are returned.
    if (GetDIBits(screen.Get(), bitmap, 0, height, data.data(), &header, DIB_RGB_COLORS) != height)
      return pixels;
  }
  // Alpha only where a 32-bit picture carries some: a keyed picture, one of fewer bits or one
  // made like the screen (all alpha 0) is opaque.
  const bool hasAlpha =
      key == CLR_INVALID && info.bmBitsPixel == 32 &&
      std::any_of(data.begin(), data.end(), [](const RGBQUAD& p) { return p.rgbReserved != 0; });
  if (!hasAlpha) {
    for (RGBQUAD& p : data) {
      const bool transparent = key != CLR_INVALID && RGB(p.rgbRed, p.rgbGreen, p.rgbBlue) == key;
      // Key pixels become zero in colour as well as alpha, so they add no tint when Resample mixes
      // them with their neighbours.
      p = transparent ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{p.rgbBlue, p.rgbGreen, p.rgbRed, 255};
    }
  }
  pixels.width = width;
  pixels.height = height;
  pixels.data = std::move(data);
  return pixels;
}

Pixels Resample(const Pixels& source, int width, int height) {
  Pixels result;
  if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return result;
  result.width = width;
  result.height = height;
  result.data.resize(static_cast<size_t>(width) * height);
  // Each target pixel covers a box of the source; the source pixels are weighted by how much
  // of them lies in it (in 1/width and 1/height steps, so everything stays in integers).
  const long long sw = source.width, sh = source.height;
  for (int ty = 0; ty < height; ++ty) {
    const long long y0 = ty * sh, y1 = (ty + 1) * sh;  // in source units times height
    for (int tx = 0; tx < width; ++tx) {
      // From 3 pixels to 2, the first target covers 0 to 3 in steps of half a source pixel. Source
      // pixel 0 fills 0 to 2 and weighs 2, pixel 1 overlaps by 1, so they are mixed two to one.
      const long long x0 = tx * sw, x1 = (tx + 1) * sw;
      long long sum[4] = {0, 0, 0, 0}, total = 0;
      for (long long sy = y0 / height; sy * height < y1 && sy < sh; ++sy) {
        const long long wy = std::min(y1, (sy + 1) * height) - std::max(y0, sy * height);
        for (long long sx = x0 / width; sx * width < x1 && sx < sw; ++sx) {
          const long long wx = std::min(x1, (sx + 1) * width) - std::max(x0, sx * width);
          const RGBQUAD& p = source.data[static_cast<size_t>(sy * sw + sx)];
          const long long w = wx * wy;
          sum[0] += p.rgbBlue * w;
          sum[1] += p.rgbGreen * w;
          sum[2] += p.rgbRed * w;
          sum[3] += p.rgbReserved * w;
          total += w;
        }
      }
      // Adding half the total rounds to the nearest instead of down.
      auto mean = [&](long long s) { return static_cast<BYTE>(total ? (s + total / 2) / total : 0); };
      result.data[static_cast<size_t>(ty) * width + tx] =
          RGBQUAD{mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])};
    }
  }
  return result;
}

// With a key, partial transparency is turned into all or nothing at alpha 128, and the transparent
// pixels take the key colour. The caller owns the bitmap returned.
HBITMAP MakeBitmap(const Pixels& pixels, COLORREF key) {
  if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
  const BITMAPINFO header = Dib32Header(pixels.width, pixels.height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  auto* out = static_cast<RGBQUAD*>(bits);
  for (size_t i = 0; i < pixels.data.size(); ++i) {
    RGBQUAD p = pixels.data[i];
    if (key != CLR_INVALID) {
      if (p.rgbReserved < 128) {
        p = RGBQUAD{GetBValue(key), GetGValue(key), GetRValue(key), 0};
      } else {
        // Mixing with transparent pixels darkened the colour, and dividing by alpha undoes it. A
        // 200 mixed evenly with a key pixel is 100 at alpha 128 and comes back as 199. Alpha is at
        // least 128 here, so it is never a zero divisor.
        auto plain = [&](BYTE c) { return static_cast<BYTE>(std::min(255, c * 255 / p.rgbReserved)); };
        p = RGBQUAD{plain(p.rgbBlue), plain(p.rgbGreen), plain(p.rgbRed), 0};
      }
    }
    out[i] = p;
  }
  GdiFlush();
  return bitmap;
}

// Chooses the narrowest source at least as wide as the target, or else the widest. Of widths 16,
// 24 and 48, a target of 20 takes 24, while 32 and 64 both take 48. Unreadable sources are
// skipped, and null is returned when none is left.
HBITMAP ScaledPicture(const std::vector<HBITMAP>& sources, int width, int height, COLORREF key) {
  HBITMAP best = nullptr;
  int bestWidth = 0;
  for (HBITMAP source : sources) {
    BITMAP info{};
    if (!source || !GetObjectW(source, sizeof info, &info)) continue;
    const bool large = info.bmWidth >= width, bestLarge = bestWidth >= width;
    if (!best || (large && (!bestLarge || info.bmWidth < bestWidth)) ||
        (!large && !bestLarge && info.bmWidth > bestWidth)) {
      best = source;
      bestWidth = info.bmWidth;
    }
  }
  if (!best) return nullptr;
  return MakeBitmap(Resample(ReadPixels(best, key), width, height), key);
}

}  // namespace ui
