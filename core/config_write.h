// A change to the bundle's configuration files planned whole, then written every file or none,
// each after a copy of its previous content, and recorded in ravelto.log: ravelto's relocation
// and the panel's move of a server to another port.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  // The log's heading of the run instead of "oldRoot → newRoot" (a server moved to another
  // port).
  std::string heading;
};

// A file's new text and what made it: the lines added, numbered in the newest text, and whether
// its byte-order mark went. Every other change is in place, so the lines not added stand in the
// order of the old ones they came from.
struct Rewrite {
  std::string text;
  std::vector<size_t> added;  // ascending; a few per file, however long the file
  bool markDropped = false;
};

// Adds the file path (under appDir) to the plan with its changes, when its text changes.
// backup: a copy of its previous content goes beside it.
void AddPlannedFile(ApplyPlan& plan, const std::string& appDir, const std::string& path,
                    bool profile, std::string before, Rewrite after, bool backup = true);

// Names each planned file's copy; ravelto.log of appDir tells which copies are ravelto's own.
void NameBackups(ApplyPlan& plan, const std::string& appDir);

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

}  // namespace tarn
