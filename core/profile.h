// Profile (INI) files, read and written in place: every read goes to the file, every write
// changes only its own line and reaches the file before it returns.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

// One line of a profile file, as both the settings (ProfileFile) and the servers' files written in
// memory (core/ini_key.h) read it.
struct ProfileLine {
  enum class Kind { Blank, Comment, Section, Entry, Other };
  Kind kind = Kind::Other;
  std::string_view name;  // section name or key, blanks around it removed
  size_t valueAt = 0;     // Entry: offset of the value's first non-blank character in the line
  size_t equalsEnd = 0;   // Entry: offset just behind its "="
};
ProfileLine ParseProfileLine(std::string_view text);

// Where the first line begins: behind a UTF-8 byte-order mark, which is no part of its text. The
// servers skip it in their files too (php.ini, my.ini, httpd.conf saved by Notepad as UTF-8).
size_t FirstLineStart(std::string_view bytes);

// The panel's own settings. Values are UTF-8 text; the file is UTF-8 when it begins with a UTF-8
// byte-order mark, or when without one its bytes are valid UTF-8 and not all ASCII (Notepad's
// default since Windows 10 1903); otherwise it is in the ANSI code page. A write keeps the file's
// encoding, mark or none, while it can hold the change; when it cannot, the whole file becomes
// UTF-8 with a mark, every other line's text kept. A new file is ANSI when its first value fits,
// UTF-8 with a mark otherwise.
class ProfileFile {
 public:
  // Binds the object to a file by its full path; touches no file and cannot fail.
  explicit ProfileFile(std::string path);

  const std::string& Path() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // A write that cannot be carried out throws AppError("Unable to write to " + path).
  // The first entry of the key in the first section of the name takes the value; a missing key
  // is added below the last entry of that section, a missing section at the end of the file.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  std::string path_;
};

}  // namespace tarn
