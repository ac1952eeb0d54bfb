#include "host/keys/key_decoder.hpp"

#include <array>

#include "host/keys/pc_keys.hpp"
#include "host/keys/terminfo_keys.hpp"
#include "host/terminal/terminal.hpp"
#include "host/text/cp437.hpp"
#include "host/text/utf8.hpp"

namespace duelsort {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// kitty's numbers for keys that have no character.
constexpr long kKittyPrintScreen = 57361;
constexpr long kKittyPause = 57362;

// --- the built-in sequences ----------------------------------------------------------------

struct LetterForm {
  char final;
  TermKey key;
  bool csi_plain;  // also sent as CSI final without modifiers
};
constexpr std::array<LetterForm, 11> kLetterKeys{{
    {'A', TermKey::up, true},
    {'B', TermKey::down, true},
    {'C', TermKey::right, true},
    {'D', TermKey::left, true},
    {'H', TermKey::home, true},
    {'F', TermKey::end, true},
    {'E', TermKey::begin, true},
    {'P', TermKey::f1, false},
    {'Q', TermKey::f2, false},
    {'R', TermKey::f3, false},
    {'S', TermKey::f4, false},
}};

struct TildeForm {
  int number;
  TermKey key;
};
constexpr std::array<TildeForm, 20> kTildeKeys{{
    {1, TermKey::home},    {2, TermKey::insert},    {3, TermKey::del},  {4, TermKey::end},
    {5, TermKey::page_up}, {6, TermKey::page_down}, {7, TermKey::home}, {8, TermKey::end},
    {11, TermKey::f1},     {12, TermKey::f2},       {13, TermKey::f3},  {14, TermKey::f4},
    {15, TermKey::f5},     {17, TermKey::f6},       {18, TermKey::f7},  {19, TermKey::f8},
    {20, TermKey::f9},     {21, TermKey::f10},      {23, TermKey::f11}, {24, TermKey::f12},
}};

struct FixedForm {
  std::string_view sequence;
  TermInput input;
};
// rxvt's shifted and controlled arrows, st's Insert and Delete outside the keypad's application
// mode, the keypad's application forms, kitty's keys without a character.
constexpr std::array<FixedForm, 35> kFixedKeys{{
    {"\x1b[P", key_input(TermKey::del)},
    {"\x1b[4h", key_input(TermKey::insert)},
    {"\x1b[Z", key_input(TermKey::back_tab)},
    {"\x1b[G", key_input(TermKey::begin)},
    {"\x1bOu", key_input(TermKey::begin)},
    {"\x1b[a", key_input(TermKey::up, kShift)},
    {"\x1b[b", key_input(TermKey::down, kShift)},
    {"\x1b[c", key_input(TermKey::right, kShift)},
    {"\x1b[d", key_input(TermKey::left, kShift)},
    {"\x1bOa", key_input(TermKey::up, kCtrl)},
    {"\x1bOb", key_input(TermKey::down, kCtrl)},
    {"\x1bOc", key_input(TermKey::right, kCtrl)},
    {"\x1bOd", key_input(TermKey::left, kCtrl)},
    {"\x1bOM", char_input('\r')},
    {"\x1bOo", char_input('/')},
    {"\x1bOj", char_input('*')},
    {"\x1bOk", char_input('+')},
    {"\x1bOm", char_input('-')},
    {"\x1bOl", char_input(',')},
    {"\x1bOn", char_input('.')},
    {"\x1bOX", char_input('=')},
    {"\x1bOp", char_input('0')},
    {"\x1bOq", char_input('1')},
    {"\x1bOr", char_input('2')},
    {"\x1bOs", char_input('3')},
    {"\x1bOt", char_input('4')},
    {"\x1bOv", char_input('6')},
    {"\x1bOw", char_input('7')},
    {"\x1bOx", char_input('8')},
    {"\x1bOy", char_input('9')},
    {"\x1b[57361u", key_input(TermKey::print_screen)},
    {"\x1b[57362u", key_input(TermKey::pause)},
    {"\x1b[57427u", key_input(TermKey::begin)},
    {"\x1b[27u", char_input('\x1b')},
    {"\x1b[13u", char_input('\r')},
}};

// The Linux console's own F1-F5 and Pause: elsewhere ESC [ P is Delete.
constexpr std::array<FixedForm, 6> kLinuxConsoleKeys{{
    {"\x1b[[A", key_input(TermKey::f1)},
    {"\x1b[[B", key_input(TermKey::f2)},
    {"\x1b[[C", key_input(TermKey::f3)},
    {"\x1b[[D", key_input(TermKey::f4)},
    {"\x1b[[E", key_input(TermKey::f5)},
    {"\x1b[P", key_input(TermKey::pause)},
}};

// The keypad's keys with NumLock off in the keypad's application mode, as st (the arrows only)
// and rxvt and mlterm (all of them) send them. None sends its keypad digits so (st's and mlterm's
// come as digits with NumLock on, and NumLock on turns rxvt's application mode off), so these are
// no digits there.
constexpr std::array<FixedForm, 11> kKeypadNavigation{{
    {"\x1bOx", key_input(TermKey::up)},
    {"\x1bOr", key_input(TermKey::down)},
    {"\x1bOt", key_input(TermKey::left)},
    {"\x1bOv", key_input(TermKey::right)},
    {"\x1bOw", key_input(TermKey::home)},
    {"\x1bOq", key_input(TermKey::end)},
    {"\x1bOy", key_input(TermKey::page_up)},
    {"\x1bOs", key_input(TermKey::page_down)},
    {"\x1bOp", key_input(TermKey::insert)},
    {"\x1bOn", key_input(TermKey::del)},
    {"\x1bOu", key_input(TermKey::begin)},
}};
constexpr size_t kKeypadArrows = 4;

bool is_st(std::string_view term) {
  return term == "st" || term.starts_with("st-") || term == "stterm" || term.starts_with("stterm-");
}

void add_letter_forms(KeyTable& table) {
  for (const LetterForm& f : kLetterKeys) {
    if (f.csi_plain) table.add(std::string("\x1b[") + f.final, key_input(f.key));
    table.add(std::string("\x1bO") + f.final, key_input(f.key));
    for (int m = 2; m <= kLastModifierNumber; ++m) {
      const auto mods = static_cast<std::uint8_t>(m - 1);
      table.add("\x1b[1;" + std::to_string(m) + f.final, key_input(f.key, mods));
    }
  }
}

void add_tilde_forms(KeyTable& table) {
  for (const TildeForm& f : kTildeKeys) {
    const std::string base = "\x1b[" + std::to_string(f.number);
    table.add(base + "~", key_input(f.key));
    for (int m = 2; m <= kLastModifierNumber; ++m) {
      table.add(base + ";" + std::to_string(m) + "~",
                key_input(f.key, static_cast<std::uint8_t>(m - 1)));
    }
    // rxvt marks Shift, Ctrl and both with the final byte.
    table.add(base + "$", key_input(f.key, kShift));
    table.add(base + "^", key_input(f.key, kCtrl));
    table.add(base + "@", key_input(f.key, kCtrl | kShift));
  }
}

}  // namespace

KeyTable KeyTable::built_in() {
  KeyTable table;
  add_letter_forms(table);
  add_tilde_forms(table);
  for (const FixedForm& f : kFixedKeys) table.add(std::string(f.sequence), f.input);
  return table;
}

KeyTable KeyTable::for_terminal(const TerminfoEntry& entry) {
  KeyTable table = built_in();
  const std::string_view name = entry.name();
  if (name.empty()) return table;
  if (is_linux_console(name)) {
    for (const FixedForm& f : kLinuxConsoleKeys) table.add(std::string(f.sequence), f.input);
  }
  for (auto& [sequence, input] : terminfo_keys(entry)) table.add(sequence, input);
  // What these terminals send wins over their entries: mlterm's has kb2 as ESC O r, its Down.
  const bool all_keys = name.starts_with("rxvt") || name.starts_with("mlterm");
  const size_t navigation = all_keys ? kKeypadNavigation.size() : is_st(name) ? kKeypadArrows : 0;
  for (size_t i = 0; i < navigation; ++i) {
    table.add(std::string(kKeypadNavigation[i].sequence), kKeypadNavigation[i].input);
  }
  return table;
}

// --- the default foreground's answer ---------------------------------------------------------

// How the bytes after ESC ] stand while the answer is awaited. other: no answer at all, the
// bytes are keys; malformed: an OSC 10 string that is no colour, dropped whole; cut: the string
// was cut short by its last byte (or the last two, ESC and one more), which start anew.
enum class ReplyShape { partial, colour, malformed, cut, other };
constexpr std::string_view kReplyStart = "\x1b]10;";

// rgb:R/G/B, each of R, G and B one to four hex digits.
bool is_rgb_colour(std::string_view text) {
  if (!text.starts_with("rgb:")) return false;
  int groups = 1;
  int digits = 0;
  for (const char c : text.substr(4)) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
      if (++digits > 4) return false;
    } else if (c == '/' && digits > 0 && groups < 3) {
      ++groups;
      digits = 0;
    } else {
      return false;
    }
  }
  return groups == 3 && digits > 0;
}

// ESC ] 10 ; and a colour, ended by BEL or ESC \: the only answer taken, so that what the end
// writes back can only ever be a colour. The string runs to its end however it reads.
ReplyShape colour_reply_shape(std::string_view bytes, std::string& colour) {
  constexpr size_t kLongestAnswer = 64;
  if (bytes.size() <= kReplyStart.size()) {
    return kReplyStart.starts_with(bytes) ? ReplyShape::partial : ReplyShape::other;
  }
  if (!bytes.starts_with(kReplyStart)) return ReplyShape::other;
  const std::string_view body = bytes.substr(kReplyStart.size());
  const std::string_view text = body.substr(0, body.size() - 1);
  const char last = body.back();
  if (text.ends_with('\x1b')) {
    if (last != '\\') return ReplyShape::cut;
    if (!is_rgb_colour(text.substr(0, text.size() - 1))) return ReplyShape::malformed;
    colour = std::string(text.substr(0, text.size() - 1));
    return ReplyShape::colour;
  }
  if (last == '\a') {
    if (!is_rgb_colour(text)) return ReplyShape::malformed;
    colour = std::string(text);
    return ReplyShape::colour;
  }
  if (last == '\x1b') return ReplyShape::partial;
  if (static_cast<std::uint8_t>(last) < 0x20 || last == 0x7F) return ReplyShape::cut;
  return body.size() > kLongestAnswer ? ReplyShape::malformed : ReplyShape::partial;
}

// --- the decoder ---------------------------------------------------------------------------

KeyDecoder::KeyDecoder(KeyTable&& table, std::chrono::milliseconds esc_timeout)
    : table_(std::move(table).take_sequences()), esc_timeout_(esc_timeout) {}

std::vector<KeyPress> KeyDecoder::take_keys() {
  std::vector<KeyPress> keys;
  keys.swap(ready_);
  return keys;
}

std::optional<std::string> KeyDecoder::take_colour_reply() {
  std::optional<std::string> reply;
  reply.swap(reply_);
  return reply;
}

void KeyDecoder::reset() {
  pending_.clear();
  alt_prefix_ = false;
  overlong_ = false;
  ready_.clear();
}

DecodeResult KeyDecoder::emit(TermInput input) {
  if (alt_prefix_) input.modifiers |= kAlt;
  ready_.push_back(pc_key(input));
  pending_.clear();
  alt_prefix_ = false;
  return DecodeResult::complete;
}

DecodeResult KeyDecoder::drop() {
  pending_.clear();
  alt_prefix_ = false;
  overlong_ = false;
  return ready_.empty() ? DecodeResult::no_match : DecodeResult::complete;
}

DecodeResult KeyDecoder::feed(std::uint8_t byte) {
  if (!pending_.empty()) {
    return static_cast<std::uint8_t>(pending_[0]) == kEsc ? feed_escape(byte) : feed_utf8(byte);
  }
  if (byte == kEsc) {
    pending_.push_back(static_cast<char>(byte));
    return DecodeResult::partial;
  }
  if (byte >= 0x80) return feed_utf8(byte);
  if (alt_prefix_) return emit(TermInput{TermKey::character, 0, byte});
  ready_.push_back(terminal_byte_key(byte));
  return DecodeResult::complete;
}

DecodeResult KeyDecoder::feed_escape(std::uint8_t byte) {
  if (awaiting_reply_ && (pending_.size() == 1 ? byte == ']' : pending_[1] == ']')) {
    return feed_reply(byte);
  }
  if (pending_.size() == 1 && (byte == kEsc || byte >= 0x80)) {
    // ESC ESC ... is rxvt's Alt with a sequence; ESC and a UTF-8 character is Alt with it.
    alt_prefix_ = true;
    pending_.clear();
    return feed(byte);
  }
  if (pending_.size() > 1 && (byte < 0x20 || byte == 0x7F)) {
    // A control byte cuts the sequence short: the part before it is dropped whole.
    const auto exact = table_.find(pending_);
    if (exact != table_.end()) emit(exact->second);
    drop();
    feed(byte);
    return ready_.empty() ? DecodeResult::no_match : DecodeResult::complete;
  }
  pending_.push_back(static_cast<char>(byte));
  const auto at = table_.lower_bound(pending_);
  const bool exact = at != table_.end() && at->first == pending_;
  const auto after = exact ? std::next(at) : at;
  const bool longer = after != table_.end() && after->first.starts_with(pending_);
  if (exact && !longer) return emit(at->second);
  if (longer) return DecodeResult::partial;
  // Not the start of any known sequence.
  pending_.pop_back();
  const auto shorter = table_.find(pending_);
  if (pending_.size() > 1 && shorter != table_.end()) {
    emit(shorter->second);
    feed(byte);
    return DecodeResult::complete;
  }
  pending_.push_back(static_cast<char>(byte));
  if (pending_.size() == 2) return emit(TermInput{TermKey::character, kAlt, byte});
  return settle_structured();
}

DecodeResult KeyDecoder::feed_reply(std::uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  std::string colour;
  const ReplyShape shape = colour_reply_shape(pending_, colour);
  if (shape == ReplyShape::partial) return DecodeResult::partial;
  if (shape == ReplyShape::other) return replay_as_keys();
  answered();
  if (shape == ReplyShape::colour) reply_ = std::move(colour);
  if (shape != ReplyShape::cut) return drop();
  const bool after_esc = pending_.size() >= 2 && pending_[pending_.size() - 2] == '\x1b';
  std::string again = pending_.substr(pending_.size() - (after_esc ? 2 : 1));
  drop();
  return feed_anew(again);
}

// The terminal has answered, a colour or not: no other answer is awaited. An ESC just before the
// answer, which its own ESC made look like Alt, was the Esc key.
void KeyDecoder::answered() {
  awaiting_reply_ = false;
  if (!alt_prefix_) return;
  alt_prefix_ = false;
  ready_.push_back(pc_key(TermInput{TermKey::character, 0, kEsc}));
}

// Bytes after ESC ] that are no answer are keys, as they would be with no answer awaited: Alt+]
// and what follows.
DecodeResult KeyDecoder::replay_as_keys() {
  std::string bytes;
  bytes.swap(pending_);
  awaiting_reply_ = false;
  const DecodeResult result = feed_anew(bytes);
  awaiting_reply_ = true;
  return result;
}

// Bytes taken back from an answer that was none, fed as if they came now.
DecodeResult KeyDecoder::feed_anew(std::string_view bytes) {
  for (const char c : bytes) feed(static_cast<std::uint8_t>(c));
  return ready_.empty() ? (waiting() ? DecodeResult::partial : DecodeResult::no_match)
                        : DecodeResult::complete;
}

// An unknown CSI or SS3 sequence runs to its final byte and is dropped whole; kitty's CSI u
// and xterm's CSI 27 ; m ; c ~ report a character key with its modifiers.
DecodeResult KeyDecoder::settle_structured() {
  constexpr size_t kLongestSequence = 32;
  const std::uint8_t last = static_cast<std::uint8_t>(pending_.back());
  const bool parameter = last >= 0x20 && last <= 0x3F;
  if (parameter) {
    // A runaway sequence is kept short and swallowed up to its final byte.
    if (pending_.size() > kLongestSequence) {
      pending_.pop_back();
      overlong_ = true;
    }
    return DecodeResult::partial;
  }
  if (overlong_ || pending_[1] != '[') return drop();
  std::array<long, 3> p{0, 1, 0};
  size_t count = 0;
  const std::string_view body = std::string_view(pending_).substr(2, pending_.size() - 3);
  for (size_t i = 0; i <= body.size(); ++i) {
    if (i == body.size() || body[i] == ';') {
      if (++count > p.size()) return drop();
    } else if (body[i] >= '0' && body[i] <= '9' && count < p.size()) {
      long& v = p[count];
      v = (count == 1 && i > 0 && body[i - 1] == ';' ? 0 : v) * 10 + (body[i] - '0');
      if (v > 0xFFFFF) return drop();
    } else {
      return drop();
    }
  }
  long code = -1, modifier = p[1];
  if (last == 'u' && count <= 2) code = p[0];
  if (last == '~' && count == 3 && p[0] == 27) code = p[2];
  if (modifier < 1) return drop();
  const auto mods = static_cast<std::uint8_t>((modifier - 1) & kAllModifiers);
  if (code == kKittyPrintScreen) return emit(key_input(TermKey::print_screen, mods));
  if (code == kKittyPause) return emit(key_input(TermKey::pause, mods));
  if (code < 0 || code > 255) return drop();
  return emit(TermInput{TermKey::character, mods, static_cast<std::uint8_t>(code)});
}

DecodeResult KeyDecoder::feed_utf8(std::uint8_t byte) {
  const auto lead = static_cast<std::uint8_t>(pending_.empty() ? byte : pending_[0]);
  const Utf8Lead form = utf8_lead(lead);
  if (pending_.empty()) {
    if (form.length == 0) return drop();  // a stray continuation or an overlong lead
    pending_.push_back(static_cast<char>(byte));
    return DecodeResult::partial;
  }
  if (!utf8_fits(form, pending_.size(), byte)) {
    drop();
    feed(byte);
    return ready_.empty() ? DecodeResult::no_match : DecodeResult::complete;
  }
  pending_.push_back(static_cast<char>(byte));
  if (pending_.size() < form.length) return DecodeResult::partial;
  char32_t cp = lead & (form.length == 2 ? 0x1F : form.length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < form.length; ++i) cp = (cp << 6) | (pending_[i] & 0x3F);
  const std::uint8_t code = cp437_from_unicode(cp);
  // No code page 437 byte, or the glyph of a control code (☺ ← ♪ ⌂): typed or pasted it must not
  // act as Ctrl-A, Esc, Enter or Backspace.
  if (code < 0x20 || code == 0x7F) return drop();
  return emit(TermInput{TermKey::character, 0, code});
}

DecodeResult KeyDecoder::tick(std::chrono::milliseconds quiet) {
  if (pending_.empty()) {
    if (alt_prefix_) return emit(TermInput{TermKey::character, 0, kEsc});
    return ready_.empty() ? DecodeResult::no_match : DecodeResult::complete;
  }
  if (quiet < esc_timeout_) return DecodeResult::partial;
  if (static_cast<std::uint8_t>(pending_[0]) != kEsc) return drop();  // cut-short UTF-8
  // Quiet in the middle of an answer: dropped whole, no key; before its start is whole, keys.
  if (awaiting_reply_ && pending_.size() > 2 && pending_[1] == ']') {
    if (pending_.size() <= kReplyStart.size()) return replay_as_keys();
    answered();
    return drop();
  }
  const auto exact = table_.find(pending_);
  if (exact != table_.end()) return emit(exact->second);
  if (pending_.size() == 1) return emit(TermInput{TermKey::character, 0, kEsc});
  if (pending_.size() == 2) {
    return emit(TermInput{TermKey::character, kAlt, static_cast<std::uint8_t>(pending_[1])});
  }
  return drop();
}

}  // namespace duelsort
