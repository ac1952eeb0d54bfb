// Text values: the program's one string type, charged to one store of fixed size.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duelsort {

inline constexpr int kMaxTextLength = 32767;

// The pool that every live text and every open channel's buffer and record are charged to.
// A text of length L costs L + 2 bytes rounded up to even; "" costs nothing. Space is
// counted rather than laid out, so compaction is implicit: the free space is always one area.
class TextStore {
 public:
  static constexpr int kCapacity = 58634;
  static constexpr int cost_of(int length) { return length == 0 ? 0 : (length + 3) & ~1; }

  void reserve(int bytes);  // raises 14 when the bytes do not fit
  void release(int bytes) noexcept;
  int used() const noexcept { return used_; }
  int available() const noexcept { return kCapacity - used_; }

 private:
  int used_ = 0;
};

TextStore& text_store();

class Text {
 public:
  Text() noexcept = default;
  // The program's literal texts are constants of the program: they cost the store nothing.
  Text(const char* literal);  // NOLINT: literals stand for texts everywhere in the logic
  explicit Text(std::string_view bytes);
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);  // on error 14 the variable keeps its old text
  // A literal assigned is copied into the store (14 when it does not fit); any other text is
  // taken over. Copying a literal can raise 14, so this move is not noexcept.
  Text& operator=(Text&& other);  // NOLINT(performance-noexcept-move-constructor)
  ~Text();

  // An item read from a file as Linux writes it: `shown` is its code page 437 text, `own` the
  // bytes the file held, which the report and the printers get. Only `shown` costs the store.
  static Text with_own_bytes(Text shown, std::string own);

  int length() const noexcept { return static_cast<int>(bytes_.size()); }
  bool empty() const noexcept { return bytes_.empty(); }
  std::string_view bytes() const noexcept { return bytes_; }
  // Whether the text came from a file as Linux writes it, and the bytes the file held.
  bool has_own_bytes() const noexcept { return own_.has_value(); }
  std::string_view own_bytes() const noexcept { return own_ ? std::string_view(*own_) : bytes_; }
  unsigned char at(int index) const {
    return static_cast<unsigned char>(bytes_.at(static_cast<size_t>(index)));
  }

  friend void swap_texts(Text& a, Text& b) noexcept;
  friend bool operator==(const Text& a, const Text& b) noexcept { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
  std::optional<std::string> own_;  // every text built from other texts has none
  bool charged_ = false;            // held in the store (every text but a literal)
};

Text to_upper(const Text& t);
bool texts_equal(const Text& a, const Text& b) noexcept;
Text concat_texts(const Text& a, const Text& b);  // 5 past 32,767 characters, 14 when full
int text_length(const Text& t) noexcept;
void swap_texts(Text& a, Text& b) noexcept;  // exchanges without copying; cannot fail

// A text of one character, and of `count` copies of one: 5 for a code outside 0 to 255, a count
// outside 0 to 32,767 or an empty text to copy from.
Text char_text(int code);
Text repeat_char(int count, int code);
Text repeat_first_char(int count, const Text& text);

}  // namespace duelsort
