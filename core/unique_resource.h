// Owner of one system resource (a kernel handle, a GDI object, a descriptor): released exactly
// once, by Close, when the holder goes. Move-only; Release() hands the resource on.
#pragma once
#include <utility>

namespace tarn {

// The value that means "no resource": by default the type's null value.
template <typename T>
struct NullIsNone {
  static constexpr T None() { return T{}; }
  static constexpr bool IsNone(T value) { return value == T{}; }
};

template <typename T, auto Close, typename Empty = NullIsNone<T>>
class UniqueResource {
 public:
  UniqueResource() = default;
  explicit UniqueResource(T value) : value_(value) {}
  ~UniqueResource() { Reset(); }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept : value_(other.Release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  T Get() const { return value_; }
  explicit operator bool() const { return !Empty::IsNone(value_); }

  // For handing the resource to the system, or for closing it where the result counts.
  T Release() { return std::exchange(value_, Empty::None()); }
  void Reset(T value = Empty::None()) {
    if (*this) Close(value_);
    value_ = value;
  }

 private:
  T value_ = Empty::None();
};

}  // namespace tarn
