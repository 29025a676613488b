// A file opened to be read and rewritten in place while another process appends to it
// (internal to core: the split files open it, log_tail.cpp moves its bytes).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarn {

class RewritableFile {
 public:
  virtual ~RewritableFile() = default;
  virtual std::optional<uint64_t> Size() = 0;
  // Up to count bytes from offset; fewer where the file ends sooner.
  virtual bool Read(uint64_t offset, uint64_t count, std::string& bytes) = 0;
  virtual bool Write(uint64_t offset, const std::string& bytes) = 0;
  virtual bool Truncate(uint64_t size) = 0;
};

// nullptr when the file cannot be opened so, with every sharing allowed.
std::unique_ptr<RewritableFile> OpenRewritable(const std::string& path);

}  // namespace tarn
