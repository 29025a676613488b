// The apply: php.ini, my.ini, httpd.conf and the files it includes planned afresh from the
// files as they are, every value made and every path of the bundle's previous folder moved
// before anything is written; then written, and logged.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/apply_system.h"
#include "configurator/server_paths.h"
#include "core/fileio.h"

namespace tarn {

struct ApplyPlan;

// What the apply tells its user.
class ApplyReport {
 public:
  virtual ~ApplyReport() = default;
  // Every file of the plan is written; told before the missing files and the completion.
  virtual void Written(const ApplyPlan&) {}
  virtual void MissingFile(const std::string& fullPath) = 0;
  // Nothing was written, for the reason the message gives.
  virtual void Refused(const std::string& message) = 0;
  virtual void Completed() = 0;
};

// One line the apply changes, numbered from 1 in the new text: changed in place, or added with no
// old text; or the byte-order mark dropped from the file's start, with no text at all.
struct PlannedChange {
  enum class Kind { Changed, Added, MarkDropped };
  std::string file;  // relative to the bundle's folder
  size_t line = 0;
  Kind kind = Kind::Changed;
  std::string oldText, newText;  // UTF-8
};

struct PlannedFile {
  std::string path;
  std::string name;      // relative to the bundle's folder
  bool profile = false;  // php.ini or my.ini, whose write failure has the profiles' words
  bool backup = true;    // a copy of its previous content beside it; not where Apache would read
                         // that as well
  std::string oldBytes, newBytes;
  // Where the copy goes: "<name>.bak" or the first "<name>.N.bak" that is not the user's; full
  // and relative to the bundle's folder. Empty without a copy.
  std::string backupPath, backupName;
  bool backupInPlace = false;  // the file there holds the previous content already: not written
};

struct ApplyPlan {
  std::string refusal;               // when not empty, nothing may be written
  std::vector<std::string> missing;  // php.ini, my.ini, httpd.conf that are not there, in order
  std::vector<PlannedFile> files;    // the files that change, in the order they are written,
                                     // httpd.conf last
  std::vector<PlannedChange> changes;
  std::string oldRoot, newRoot;
};

// Everything the apply will write, made from the files as they are now, with the name of each
// copy (ravelto.log of appDir tells which copies are ravelto's own). Apache's files lose a
// byte-order mark, which Apache refuses; php.ini and my.ini keep theirs. A file that cannot be
// read throws AppError.
ApplyPlan PlanConfiguration(const std::string& appDir, const std::string& baseDir,
                            PathStyle style, const ApplySystem& system);
// How WritePlan changes files: through core's file functions, or a test's that fail on cue.
class PlanWriter {
 public:
  virtual ~PlanWriter() = default;
  virtual FileResult Replace(const std::string& path, const std::string& bytes) const;
  virtual FileResult Remove(const std::string& path) const;
};

// Writes a plan that was not refused, every file or none: each after its copy. When a file or
// copy cannot be written, everything written is put back (the copies it made removed, ravelto's
// earlier ones restored) and AppError names that file, and any that could not be put back. Then
// Written, the missing files, and the completion when none was missing.
void WritePlan(const ApplyPlan& plan, ApplyReport& report,
               const PlanWriter& writer = PlanWriter());

// The changes one to a line ("file, строка N: old → new") and the copies ("file, резервная
// копия: copy"), or the words that there are none.
std::string ChangeListText(const ApplyPlan& plan);

constexpr char kLogName[] = "ravelto.log";  // in the bundle's folder
// One run of the log: the time and both folders, ChangeListText, and the fingerprint of each
// copy written, by which a later run knows that copy for ravelto's own.
std::string RunLogText(const ApplyPlan& plan, const std::string& time);
// The log with a run appended, its oldest runs (each beginning with a line "=== ") dropped
// until it holds at most cap bytes; a run bigger than cap alone is kept whole.
std::string AppendedLog(std::string_view log, const std::string& run, size_t cap);
constexpr size_t kLogCap = 1024 * 1024;
// Appends the run to appDir's log; false when it could not be written.
bool AppendToLog(const std::string& appDir, const std::string& run);

// PlanConfiguration, then WritePlan, or the refusal reported. Every file is read and every value
// made before anything is written: when one cannot be written as its server would read it, the
// apply is refused and no file changes; a file that cannot be read throws AppError with no file
// changed. A missing file is reported and skipped; a file that cannot be written throws, every
// file put back as it was (or named in the error where it could not be).
void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        const ApplySystem& system, ApplyReport& report);

}  // namespace tarn
