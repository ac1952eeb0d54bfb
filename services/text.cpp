/*
 * Implements text values whose bytes are counted against one fixed store. A text built from a view
 * or copied reserves its cost first, and its destructor releases the same amount. The charged flag
 * travels with the bytes through moves and swaps, so each charge is given back once. The functions
 * that build new texts end in the charging constructor, so they can fail for lack of space as well
 * as for a bad argument.
 */
#include "services/text.hpp"

#include <string>
#include <utility>

#include "host/text/ascii.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {

void TextStore::reserve(int bytes) {
  if (bytes > available()) raise_error(kOutOfStringSpace, op::kTextStore);
  used_ += bytes;
}

void TextStore::release(int bytes) noexcept {
  used_ -= bytes;
}

TextStore& text_store() {
  static TextStore store;
  return store;
}

Text::Text(const char* literal) : bytes_(literal) {
  if (bytes_.size() > static_cast<size_t>(kMaxTextLength)) {
    raise_error(kIllegalFunctionCall, op::kTextStore);
  }
}

Text::Text(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(kMaxTextLength)) {
    raise_error(kIllegalFunctionCall, op::kTextStore);
  }
  // Five bytes cost (5 + 3) & ~1 = 8. If this raises, the object was never constructed, so no
  // destructor releases a charge that was not made.
  text_store().reserve(TextStore::cost_of(static_cast<int>(bytes.size())));
  bytes_.assign(bytes);
  charged_ = true;
}

Text::Text(const Text& other) : Text(other.bytes()) {
  own_ = other.own_;
}

Text::Text(Text&& other) noexcept
    : bytes_(std::move(other.bytes_)), own_(std::move(other.own_)), charged_(other.charged_) {
  // The source is left empty and uncharged, so its destructor releases nothing.
  other.bytes_.clear();
  other.own_.reset();
  other.charged_ = false;
}

Text Text::with_own_bytes(Text shown, std::string own) {
  shown.own_ = std::move(own);
  return shown;
}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    // Old and new text are both charged until the copy goes out of scope, so the store needs room
    // for the new one beside the old.
    Text copy(other);  // may raise 14; this text is untouched until it succeeded
    swap_texts(*this, copy);
  }
  return *this;
}

Text& Text::operator=(Text&& other) {  // NOLINT(performance-noexcept-move-constructor)
  if (this != &other) {
    Text taken = other.charged_ ? std::move(other) : Text(other);
    swap_texts(*this, taken);
  }
  return *this;
}

Text::~Text() {
  // Recomputed from the current length, so the bytes must not change size while charged.
  if (charged_) text_store().release(TextStore::cost_of(length()));
}

void swap_texts(Text& a, Text& b) noexcept {
  a.bytes_.swap(b.bytes_);
  a.own_.swap(b.own_);
  std::swap(a.charged_, b.charged_);
}

Text to_upper(const Text& t) {
  return Text(ascii_upper(t.bytes()));
}

bool texts_equal(const Text& a, const Text& b) noexcept {
  // Own bytes play no part in the comparison.
  return a == b;
}

Text concat_texts(const Text& a, const Text& b) {
  if (a.length() + b.length() > kMaxTextLength) raise_error(kIllegalFunctionCall, op::kConcat);
  std::string joined;
  joined.reserve(static_cast<size_t>(a.length()) + static_cast<size_t>(b.length()));
  joined.append(a.bytes()).append(b.bytes());
  return Text(joined);
}

int text_length(const Text& t) noexcept {
  return t.length();
}

Text char_text(int code) {
  if (code < 0 || code > 255) raise_error(kIllegalFunctionCall, op::kTextBuilder);
  return Text(std::string(1, static_cast<char>(code)));
}

Text repeat_char(int count, int code) {
  if (count < 0 || count > kMaxTextLength) raise_error(kIllegalFunctionCall, op::kTextBuilder);
  return Text(std::string(static_cast<size_t>(count), static_cast<char>(code & 0xFF)));
}

Text repeat_first_char(int count, const Text& text) {
  // The empty test keeps at(0) below within range.
  if (text.empty() || count < 0 || count > kMaxTextLength) {
    raise_error(kIllegalFunctionCall, op::kTextBuilder);
  }
  return Text(std::string(static_cast<size_t>(count), static_cast<char>(text.at(0))));
}

}  // namespace duelsort
