// What rewriting a very large configuration file costs in memory: ravelto's key writes into
// php.ini, its rewrite of httpd.conf, its whole plan with the list of changes, and the settings
// read, each on a file of the largest size that is read at all (kMaxFileBytes, 64 MiB). Run by hand after a build, in the project's Wine
// prefix:
//
//   scripts/wine-run build/win64/bench_rewrite_memory.exe [MiB]
//
// Every allocation of the program passes through the counting operator new below, so the peak
// is exact and can be taken afresh for each step. For two shapes of file, nothing but empty
// lines (the most lines a file of that size can hold) and lines of text like php.ini's, it
// prints the peak of each step and its ratios against the file's size and against the least any
// rewrite in memory can cost, reading the file whole (the reference, measured in the same run).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "configurator/apply_system.h"
#include "configurator/ravelto_logic.h"
#include "configurator/relocation.h"
#include "configurator/server_paths.h"
#include "core/fileio.h"
#include "core/ini_key.h"
#include "core/profile.h"
#include "core/wide_win32.h"

namespace {

size_t g_current = 0;
size_t g_peak = 0;

// Each block carries its size in front, so that delete can count it off.
constexpr size_t kHeader = 16;

void* Allocate(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  g_current += size;
  if (g_current > g_peak) g_peak = g_current;
  return block + kHeader;
}

void Free(void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  g_current -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }

namespace {

struct Step {
  double peakMiB = 0;
  double ms = 0;
  bool ok = true;
};

// The peak of heap memory above what was in use before, while run() runs.
template <typename Run>
Step Measure(Run run) {
  const size_t before = g_current;
  g_peak = g_current;
  const auto start = std::chrono::steady_clock::now();
  Step step;
  try {
    run();
  } catch (const std::exception& e) {
    std::printf("    failed: %s\n", e.what());
    step.ok = false;
  }
  step.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  step.peakMiB = static_cast<double>(g_peak - before) / (1024.0 * 1024.0);
  return step;
}

std::string TempFolder() {
  wchar_t base[MAX_PATH + 1];
  GetTempPathW(ARRAYSIZE(base), base);
  std::string dir =
      tarn::Utf8(base) + "tarn-bench-rewrite-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryW(tarn::Wide(dir).c_str(), nullptr);
  return dir;
}

// A file of exactly size bytes: a head of real entries, then filler lines.
std::string MakeFile(const std::string& head, const std::string& filler, size_t size) {
  std::string bytes = head;
  bytes.reserve(size);
  while (bytes.size() + filler.size() <= size) bytes += filler;
  bytes.append(size - bytes.size(), '\n');
  return bytes;
}

// A bundle whose facts ask for nothing: UTF-8 everywhere, no short names.
class PlainSystem : public tarn::ApplySystem {
 public:
  tarn::ServerFacts FactsOf(const std::string&) const override {
    return tarn::ServerFacts{tarn::FileVersion{8, 2}, true, 19045};
  }
  std::string ShortPathOf(const std::string&) const override { return {}; }
};

void Report(const char* name, const Step& step, double fileMiB, const Step& reference) {
  std::printf("  %-34s %8.1f MiB  %5.2f x file  %5.2f x read  %8.0f ms%s\n", name, step.peakMiB,
              step.peakMiB / fileMiB, step.peakMiB / reference.peakMiB, step.ms,
              step.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 64;
  const size_t size = mib * 1024 * 1024;
  const std::string dir = TempFolder();
  const std::string php = dir + "php.ini", httpd = dir + "httpd.conf";
  // The plan reads php.ini from the bundle's own place, which holds nothing else.
  const std::string bundle = dir + "bundle\\", bundlePhp = bundle + "php\\php.ini";
  CreateDirectoryW(tarn::Wide(bundle).c_str(), nullptr);
  CreateDirectoryW(tarn::Wide(bundle + "php").c_str(), nullptr);
  const double fileMiB = static_cast<double>(size) / (1024.0 * 1024.0);

  struct Shape {
    const char* name;
    const char* filler;
  };
  const Shape shapes[] = {
      {"empty lines (LF)", "\n"},
      {"lines of text (CRLF, 40 bytes)", "; Maximum allowed size for uploads.  \r\n"},
  };
  std::printf("file of %.0f MiB (bigger than %.0f MiB is refused)\n", fileMiB,
              static_cast<double>(tarn::kMaxFileBytes) / (1024.0 * 1024.0));
  bool ok = true;
  for (const Shape& shape : shapes) {
    std::printf("%s\n", shape.name);
    {
      // The old value is as long as the new one, so the file stays within the limit.
      const std::string bytes =
          MakeFile("[PHP]\nupload_tmp_dir = \"C:\\old\"\n", shape.filler, size);
      ok &= static_cast<bool>(tarn::ReplaceFileContents(php, bytes));
      ok &= static_cast<bool>(tarn::ReplaceFileContents(bundlePhp, bytes));
      ok &= static_cast<bool>(tarn::ReplaceFileContents(
          httpd,
          MakeFile("Define SRVROOT \"c:/old\"\nServerRoot \"${SRVROOT}\"\n", shape.filler, size)));
    }
    const Step read = Measure([&] {
      std::string bytes;
      if (!tarn::ReadWholeFile(php, bytes)) throw std::runtime_error("cannot read");
    });
    Report("read whole (reference)", read, fileMiB, read);
    Report("php.ini: read a key",
           Measure([&] { tarn::ProfileFile(php).ReadString("PHP", "upload_tmp_dir", ""); }),
           fileMiB, read);
    // What ravelto's apply does to each file since it relocates every path: the file's whole
    // text, the old root replaced everywhere, then its keys written in memory, then written back
    // (the same length, so the file stays within the limit for the steps after it).
    Report("php.ini: relocate, write a key", Measure([&] {
             std::string text;
             if (!tarn::ReadWholeFile(php, text)) throw std::runtime_error("cannot read");
             const std::string out = tarn::WritePhpIniKey(
                 tarn::RelocateRoot(text, "C:\\old", "C:\\new"), "PHP", "upload_tmp_dir",
                 "\"C:\\new\"");
             if (!tarn::ReplaceFileContents(php, out)) throw std::runtime_error("cannot write");
           }),
           fileMiB, read);
    Report("php.ini: write a key in memory", Measure([&] {
             std::string text;
             if (!tarn::ReadWholeFile(php, text)) throw std::runtime_error("cannot read");
             const std::string out =
                 tarn::WritePhpIniKey(text, "PHP", "upload_tmp_dir", "\"/srv/t\"");
             if (!tarn::ReplaceFileContents(php, out)) throw std::runtime_error("cannot write");
           }),
           fileMiB, read);
    // The value is written in place and the session's key added in a section at the end (behind
    // a blank line unless the file ends in one): the list of changes walks both texts.
    Report("php.ini: plan and list the changes", Measure([&] {
             const tarn::ApplyPlan plan = tarn::PlanConfiguration(
                 bundle, "/srv", tarn::PathStyle::Unix, PlainSystem());
             if (plan.changes.size() < 3 || tarn::ChangeListText(plan).empty())
               throw std::runtime_error("unexpected plan");
           }),
           fileMiB, read);
    Report("php.ini: add a key", Measure([&] {
             tarn::ProfileFile(php).WriteString("Session", "session.save_path", "/srv/s");
           }),
           fileMiB, read);
    Report("httpd.conf: rewrite", Measure([&] {
             std::string text;
             if (!tarn::ReadWholeFile(httpd, text)) throw std::runtime_error("cannot read");
             const std::string out = tarn::RewriteHttpdConf(text, "/srv", tarn::PathStyle::Unix);
             if (!tarn::ReplaceFileContents(httpd, out)) throw std::runtime_error("cannot write");
           }),
           fileMiB, read);
  }
  DeleteFileW(tarn::Wide(bundlePhp).c_str());
  RemoveDirectoryW(tarn::Wide(bundle + "php").c_str());
  RemoveDirectoryW(tarn::Wide(bundle).c_str());
  DeleteFileW(tarn::Wide(php).c_str());
  DeleteFileW(tarn::Wide(httpd).c_str());
  RemoveDirectoryW(tarn::Wide(dir).c_str());
  return ok ? 0 : 1;
}
