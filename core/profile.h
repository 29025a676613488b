// Profile (INI) files, read and written in place: every read goes to the file, every write
// changes only its own line and reaches the file before it returns.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

// One line of a profile file, as both the profile files and ravelto's in-memory writes read it.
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

class ProfileFile {
 public:
  // How values and the file's bytes relate.
  enum class Encoding {
    // The panel's own settings: values are UTF-8 text; the file is in the ANSI code page unless
    // it begins with a UTF-8 byte-order mark. A write keeps the file's encoding while it can
    // hold the change; when it cannot, the whole file becomes UTF-8 with a mark, every other
    // line's text kept. A new file is ANSI when its first value fits, UTF-8 otherwise.
    Settings,
    // Values are written and read as the very bytes of the file, whatever they encode: the
    // caller has put them in the encoding the file's reader needs.
    Bytes,
  };

  // Binds the object to a file by its full path; touches no file and cannot fail.
  explicit ProfileFile(std::string path, Encoding encoding = Encoding::Settings);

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
  // Every entry of the key in every section of the name takes the value, as servers that read
  // the last occurrence need; added as WriteString adds it when there is none.
  void WriteStringEverywhere(const std::string& section, const std::string& key,
                             const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  enum class Occurrences { First, Every };
  void Write(const std::string& section, const std::string& key, const std::string& value,
             Occurrences which);

  std::string path_;
  Encoding encoding_;
};

}  // namespace tarn
