// A fresh folder for one test, deleted with everything in it when the object goes, and the
// deletion of a folder tree that the Windows tests and the benchmark share.
#pragma once
#include <string>

namespace tarn::test {

// Deletes the folder (its name ending in a separator) with everything in it, read-only entries
// included; true when all of it went.
bool DeleteTree(const std::string& dir);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder as the code under test names it, ending in a separator ("\" on Windows).
  const std::string& Dir() const { return dir_; }
  // relative uses backslashes, as the code under test does; natively they become slashes.
  std::string Path(const std::string& relative) const;

  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;  // throws when the file cannot be read
  bool Exists(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;
  void MakeReadOnly(const std::string& relative) const;  // what Windows calls read-only
  int CountEntries() const;                              // files and folders directly inside
  void Extend(const std::string& relative, long long size) const;  // sparse, without writing
  // Sets the time of the file's last write, in seconds after 1970.
  void SetWriteTime(const std::string& relative, long long seconds) const;

 private:
  std::string dir_;
};

}  // namespace tarn::test
