// Apache's configuration as Apache reads it, for everyone who needs to know what it says: the
// port check, the moved-bundle check and ravelto. Lines with their continuations, directives
// split into arguments, Define/UnDefine and ${X}, the IfModule/IfDefine sections, ServerRoot,
// and Include/IncludeOptional with their wildcards, inside the bundle's folder.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// One directive as Apache reads it: ${X} replaced, its arguments split as SplitApacheWords
// splits them.
struct ApacheDirective {
  std::string_view name;
  const std::vector<std::string>& args;
  const std::string& file;  // the file it stands in; empty for a text read as it is
  size_t line;              // numbered from 1; a continued line by its first

  // The argument at index, or an empty one.
  std::string_view Arg(size_t index) const {
    return index < args.size() ? std::string_view(args[index]) : std::string_view();
  }
};

// One word of a line as Apache splits a directive's arguments: at blanks, a quoted one ("..."
// or '...') taken whole; "\\" is one backslash everywhere and an escaped quote one quote
// inside its quotes. [begin, end) is where it stands in the line, its quotes included.
struct ApacheWord {
  size_t begin = 0, end = 0;
  char quote = 0;  // '"', '\'' or none
  std::string text;
};
std::vector<ApacheWord> SplitApacheWords(std::string_view line);

// Apache's shell-style match of one name, as its Include expands a pattern: "*", "?" and
// "[a-z]" ("[!...]" or "[^...]" for the other characters), letters A-Z in either case, and a
// leading full stop only where the pattern writes one.
bool MatchesPattern(std::string_view pattern, std::string_view name);

class ApacheConfigReader {
 public:
  // Obeyed: only the lines Apache obeys; a line inside <IfModule m> counts once m is built in
  // (core, the Windows MPM) or loaded by a LoadModule line above it, inside <IfDefine X> once a
  // Define gave X; "!" turns either round, and a section inside one that does not count does not
  // either. All: every line whatever its section, as for what any configuration could read.
  enum class Sections { Obeyed, All };

  // A file an Include reached. bakRead: the same Include would read "<name>.bak" beside it as
  // well (a folder read whole, a wildcard that matches that name too).
  struct IncludedFile {
    std::string path;
    bool bakRead = false;
  };

  // appDir: the bundle's folder, ending in its separator; empty to follow no Include. A relative
  // Include is taken from the bundle's folder, as Apache takes it from ServerRoot, which ravelto
  // sets to that folder; an absolute one only where it lies under the bundle's folder, under
  // ServerRoot as read so far (a bundle not yet relocated after a move: at its place in the
  // bundle) or under one of the folders AlsoTheBundle names.
  ApacheConfigReader(const std::string& appDir, Sections sections);

  // A folder whose paths stand for the bundle's (the bundle's previous folder).
  void AlsoTheBundle(const std::string& folder);
  // Called for every directive read, Include and the rest, in the order Apache reads them.
  void OnDirective(std::function<void(const ApacheDirective&)> visit) { visit_ = std::move(visit); }

  // A configuration's text, as if it stood in the file `file`.
  void ReadText(std::string_view text, const std::string& file = {});
  // A file (a full path); one that cannot be read reads as empty. A file is not read inside its
  // own reading (an Include of itself), and no deeper than Apache's nesting limit.
  void ReadFile(const std::string& path);

  // The last ServerRoot read (its ${X} replaced); empty when none was.
  const std::string& ServerRoot() const { return serverRoot_; }
  // A file's byte-order mark is passed over, as when the file is written again without one;
  // Apache itself takes it for part of the first line.
  void SkipByteOrderMark() { skipMark_ = true; }

  // A Define's value as it stands now (the name in any case, as ${NAME} finds it); nothing when
  // the name is not defined.
  std::optional<std::string> Defined(std::string_view name) const;
  // Every file an Include reached, once each, in the order first read.
  const std::vector<IncludedFile>& Included() const { return included_; }

 private:
  struct Define {
    std::string name, value;
  };
  const Define* FindDefine(std::string_view name, bool anyCase) const;
  void Directive(const std::vector<std::string>& words, const std::string& file, size_t line);
  bool SectionHolds(const std::vector<std::string>& words) const;
  void Include(std::string_view pattern);
  void Expand(std::string& path, std::string_view parts, size_t depth, bool wholeFolder);
  void ReadIncluded(const std::string& path, bool bakRead);
  std::string BundlePath(std::string_view path) const;

  Sections sections_;
  std::string bundle_;                 // with backslashes, without the final one
  std::vector<std::string> alsoBundle_;  // the same way
  std::string serverRoot_;
  std::vector<std::string> modules_;   // built in, then loaded: module and source names
  std::vector<Define> defines_;
  std::vector<std::string> reading_;   // the files open now, outermost first
  std::vector<IncludedFile> included_;
  size_t filesRead_ = 0;
  bool skipMark_ = false;
  std::function<void(const ApacheDirective&)> visit_;
};

}  // namespace tarn
