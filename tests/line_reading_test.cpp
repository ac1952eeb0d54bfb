// Lines and the end test on an input channel, read from real files, FIFOs and devices.
#include "services/line_reading.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "channel_test_support.hpp"
#include "services/answer_journal.hpp"
#include "services/channels.hpp"
#include "services/runtime_errors.hpp"
#include "services/text.hpp"

namespace duelsort {
namespace {

using testing::error_of;
using testing::ScratchDirectory;
using testing::write_file;

// These tests put chosen bytes in a file, FIFO or device, open it on a numbered channel and check
// the lines, errors and notes that come back. The usual path is the program's own loop, which asks
// for the end of the data before each line it reads. The base fixture reads by the PC rules, where
// a CR ends a line; the derived one switches to the Linux conventions, where an LF does too and
// each text also carries the bytes it came from. Tests that fail a read on purpose also check that
// the target or the text store is as it was.
class LineReading : public ::testing::Test {
 protected:
  void SetUp() override { testing::start_trapped_channels(); }

  // The lines the program's item loop gets: the end test before every read.
  std::vector<std::string> lines_of(const std::string& bytes) {
    write_file(scratch / "LIST.TXT", bytes);
    // The file was written as LIST.TXT, so each case also needs the open to find a name whose case
    // differs.
    open_channel("list.txt", ChannelMode::input, 1);
    std::vector<std::string> lines;
    while (!channel_at_end(1)) lines.emplace_back(read_channel_line(1).bytes());
    EXPECT_TRUE(channel_at_end(1)) << "the end stays";
    close_all_channels();
    return lines;
  }

  // Channels are opened by bare names, so those names must resolve inside this directory. Each
  // test gets a fixture object of its own, and with it its own scratch member.
  ScratchDirectory scratch;
};

// The count must not be negative: the cast would turn -1 into a huge size.
std::string repeat(int count, char c) {
  return std::string(static_cast<size_t>(count), c);
}

// A CR ends a line and takes one following LF with it, but a CR straight after an LF is data. In
// "a\n\r\nb\r\n" the first CR follows an LF, so it and the LF after it stay in the line; only the
// CR after b ends it, giving one line. The block cases put the critical byte around offset 512:
// 511 letters and a CR fill a block, so the reader must look into the next one to see whether an
// LF follows.
TEST_F(LineReading, BytesBecomeLines) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    // Rows holding a NUL need the s suffix, since a plain literal would stop at the first NUL.
    // Where a hex escape is followed by a letter such as c, the literal is split so that the
    // letter is not read as another hex digit.
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF line ends", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without a line end", "one\r\ntwo", {"one", "two"}},
      {"LF alone does not end a line", "one\ntwo\n", {"one\ntwo\n"}},
      {"a lone CR ends a line and gives the next byte back", "a\rb", {"a", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"Ctrl-Z ends the data", "one\r\n\x1amore\r\n", {"one"}},
      {"Ctrl-Z inside a line",
       "ab\x1a"
       "cd",
       {"ab"}},
      {"CR LF then Ctrl-Z", "one\r\n\x1a", {"one"}},
      {"empty file", "", {}},
      {"NUL is dropped", "a\0b\r\n"s, {"ab"}},
      {"a line of NULs is empty", "\0\0\r\nx"s, {"", "x"}},
      {"LF run then CR keeps the CR", "a\n\n\rb\r\nc", {"a\n\n\rb", "c"}},
      {"LF then CR LF: the CR is kept, the LF after it is data", "a\n\r\nb\r\n", {"a\n\r\nb"}},
      {"CR CR gives an empty line", "a\r\rb", {"a", "", "b"}},
      {"LF at the very end", "a\n", {"a\n"}},
      {"commas and quotes are ordinary", "\"x\", y \r\n", {"\"x\", y "}},
      {"every other byte value passes", "\x01\x7f\x80\xff\r\n", {"\x01\x7f\x80\xff"}},
      {"CR at the end of a block, LF at the start of the next",
       repeat(511, 'a') + "\r\nb",
       {repeat(511, 'a'), "b"}},
      {"lone CR at the end of a block", repeat(511, 'a') + "\rb", {repeat(511, 'a'), "b"}},
      {"LF run across a block", repeat(510, 'a') + "\n\n\rz", {repeat(510, 'a') + "\n\n\rz"}},
      {"Ctrl-Z first in the second block", repeat(510, 'a') + "\r\n\x1az", {repeat(510, 'a')}},
      {"a 600-character line is whole", repeat(600, 'x') + "\r\n", {repeat(600, 'x')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_of(c.bytes), c.lines) << c.what;
  }
}

class LinuxLineReading : public LineReading {
 protected:
  // This override hides the base version, so without the explicit call the channels would not be
  // started for these tests.
  void SetUp() override {
    LineReading::SetUp();
    set_linux_file_conventions(true);
  }

  // One line read both ways, without its line end. For the UTF-8 bytes C3 A9, shown holds the
  // single code page 437 byte 82 and own holds C3 A9.
  struct Item {
    std::string shown;
    std::string own;
    bool operator==(const Item&) const = default;
  };
  std::vector<Item> items_of(const std::string& bytes) {
    write_file(scratch / "LIST.TXT", bytes);
    open_channel("list.txt", ChannelMode::input, 1);
    std::vector<Item> items;
    while (!channel_at_end(1)) {
      const Text line = read_channel_line(1);
      // Own bytes are expected on every line, even where they equal the text, as in plain ASCII.
      EXPECT_TRUE(line.has_own_bytes());
      items.push_back({std::string(line.bytes()), std::string(line.own_bytes())});
    }
    close_all_channels();
    return items;
  }
};

// Valid UTF-8 becomes its code page 437 byte, or ? where there is none; invalid bytes pass
// unchanged. In C3 ( E2 82 C3 A9 the first C3 and the pair E2 82 lack their continuation bytes and
// stay, while C3 A9 becomes 82, so the text ends in 82 82: one raw byte and one converted. Glyphs
// that the code page draws for control codes give ? too, so a list cannot bring a control code in
// by that way.
TEST_F(LinuxLineReading, Utf8BecomesCodePage437AndEachItemKeepsItsBytes) {
  using namespace std::string_literals;
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Item> items;
  } cases[] = {
      {"LF, CR LF and a lone CR end lines",
       "a\nb\r\nc\rd",
       {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}},
      {"the last line end gives no item", "a\n", {{"a", "a"}}},
      {"an empty last line is an item", "a\n\n", {{"a", "a"}, {"", ""}}},
      {"LF CR is two line ends", "a\n\rb", {{"a", "a"}, {"", ""}, {"b", "b"}}},
      {"Ctrl-Z ends the data",
       "a\n\x1a"
       "b\n",
       {{"a", "a"}}},
      {"a starting byte-order mark is dropped", bom + "a\n", {{"a", "a"}}},
      {"a lone byte-order mark is an empty file", bom, {}},
      {"a byte-order mark inside is a character without a byte",
       "a" + bom + "\n" + bom,
       {{"a?", "a" + bom}, {"?", bom}}},
      {"two-byte characters",
       "Am\xC3\xA9lie WALL\xC2\xB7"
       "E\xC2\xA0\n",
       {{"Am\x82lie WALL\xFA"
         "E\xFF",
         "Am\xC3\xA9lie WALL\xC2\xB7"
         "E\xC2\xA0"}}},
      {"three-byte box line and a character without a byte",
       "\xE2\x95\x90\xE6\x9D\xB1\n",
       {{"\xCD?", "\xE2\x95\x90\xE6\x9D\xB1"}}},
      {"an emoji", "\xF0\x9F\x8E\x89!", {{"?!", "\xF0\x9F\x8E\x89!"}}},
      {"the glyph of a control code is no control",
       "\xE2\x98\xBA\xE2\x86\x90\n",
       {{"??", "\xE2\x98\xBA\xE2\x86\x90"}}},
      {"an overlong form stays as its bytes",
       "\xC0\xAF\xE0\x80\xAF",
       {{"\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"}}},
      {"a surrogate stays as its bytes", "\xED\xA0\x80", {{"\xED\xA0\x80", "\xED\xA0\x80"}}},
      {"past U+10FFFF stays", "\xF4\x90\x80\x80", {{"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"}}},
      {"a character cut by the line end", "\xC3\n\xA9", {{"\xC3", "\xC3"}, {"\xA9", "\xA9"}}},
      {"a lead byte then another character",
       "\xC3(\xE2\x82\xC3\xA9",
       {{"\xC3(\xE2\x82\x82", "\xC3(\xE2\x82\xC3\xA9"}}},
      {"a code page 437 file reads as it did",
       "Caf\x82 \xFA\r\n",
       {{"Caf\x82 \xFA", "Caf\x82 \xFA"}}},
      {"NUL leaves the text, not the item's bytes", "a\0b\n\0\n"s, {{"ab", "a\0b"s}, {"", "\0"s}}},
      {"a character across two blocks",
       repeat(511, 'a') + "\xC3\xA9\n",
       {{repeat(511, 'a') + "\x82", repeat(511, 'a') + "\xC3\xA9"}}},
      {"a byte-order mark cut short is data", "\xEF\xBB", {{"\xEF\xBB", "\xEF\xBB"}}},
  };
  for (const auto& c : cases) {
    const std::vector<Item> items = items_of(c.bytes);
    EXPECT_EQ(items.size(), c.items.size()) << c.what;
    // The smaller size bounds the loop, so a wrong number of items is reported above without
    // indexing past either vector.
    for (size_t i = 0; i < std::min(items.size(), c.items.size()); ++i) {
      EXPECT_EQ(items[i].shown, c.items[i].shown) << c.what << ", item " << i;
      EXPECT_EQ(items[i].own, c.items[i].own) << c.what << ", item " << i;
    }
  }
}

TEST_F(LinuxLineReading, AByteOrderMarkTrickledThroughAFifoIsStillDropped) {
  ASSERT_EQ(::mkfifo((scratch / "PIPED.TXT").c_str(), 0600), 0);
  // Opening a FIFO waits for the other end, so the writer needs its own thread; on one thread the
  // first open would never return.
  std::thread writer([&] {
    std::ofstream out(scratch / "PIPED.TXT", std::ios::binary);
    for (const char b : std::string("\xEF\xBB\xBFok\n")) {
      out.put(b);
      // Flushing after each byte lets the reader receive the three-byte mark in pieces, so it
      // cannot decide from its first read alone.
      out.flush();
    }
  });
  open_channel("piped.txt", ChannelMode::input, 1);
  std::vector<std::string> lines;
  while (!channel_at_end(1)) lines.emplace_back(read_channel_line(1).own_bytes());
  // The thread must be joined before it goes out of scope, or its destructor ends the program.
  writer.join();
  EXPECT_EQ(lines, (std::vector<std::string>{"ok"}));
}

TEST_F(LinuxLineReading, ALongLineMeetsTheStoresLimitAsUnderThePcRules) {
  write_file(scratch / "LIST.TXT", repeat(kMaxTextLength + 1, 'y') + "\nnext\n");
  const int before = text_store().used();
  open_channel("LIST.TXT", ChannelMode::input, 1);
  // The line is one character over a text's limit, yet the error is the store running out, the
  // same number the PC rules give.
  EXPECT_EQ(error_of([] { read_channel_line(1); }), kOutOfStringSpace);
  close_all_channels();
  EXPECT_EQ(text_store().used(), before);
}

// A UTF-8 character has at most four bytes, so a full text of 32,767 characters can stand for at
// most 131,068. The line here has 131,069 NULs, one more than that.
TEST_F(LinuxLineReading, ALineOfBytesNoTextCouldHoldRaises5) {
  // NUL bytes leave the text empty; their own bytes are still kept, so they are bounded too.
  write_file(scratch / "LIST.TXT", std::string(4 * kMaxTextLength + 1, '\0') + "\nnext\n");
  const int before = text_store().used();
  open_channel("LIST.TXT", ChannelMode::input, 1);
  EXPECT_EQ(error_of([] { read_channel_line(1); }), kIllegalFunctionCall);
  close_all_channels();
  EXPECT_EQ(text_store().used(), before);
}

TEST_F(LinuxLineReading, TheJournalNamesAListByTheBytesItsFileHeld) {
  // The same text on the screen from two files: one in UTF-8, one in code page 437.
  const std::vector<Item> utf8 = items_of("Caf\xC3\xA9\n");
  const Text linux_item = Text::with_own_bytes(Text(utf8[0].shown), utf8[0].own);
  set_linux_file_conventions(false);
  const std::vector<std::string> pc = lines_of("Caf\x82\r\n");
  // This has to hold for the hash comparison to mean anything: with equal texts on the screen,
  // only the own bytes can make the hashes differ.
  ASSERT_EQ(pc, std::vector<std::string>{utf8[0].shown});
  const Text pc_item(pc[0]);
  EXPECT_NE(list_hash(std::span<const Text>(&linux_item, 1)),
            list_hash(std::span<const Text>(&pc_item, 1)));
  // A list whose bytes both readings keep is the same list either way.
  const Text ascii = Text::with_own_bytes(Text("plain"), "plain");
  EXPECT_EQ(list_hash(std::span<const Text>(&ascii, 1)),
            list_hash(std::span<const Text>(std::vector<Text>{Text("plain")})));
}

TEST_F(LineReading, WhatTheLinesHeldIsNotedForTheEnd) {
  const struct {
    const char* what;
    std::string bytes;
    // The notes record bytes met, not lines ended: a lone LF is noted although it ends no line
    // under these rules. The byte 82 alone is not valid UTF-8, so it leaves the last flag false.
    bool line_feed, carriage_return, multibyte_utf8;
  } cases[] = {
      {"LF alone", "a\nb\n", true, false, false},
      {"CR LF", "a\r\nb\r\n", true, true, false},
      {"CR alone", "a\rb", false, true, false},
      {"UTF-8", "Am\xC3\xA9lie\r\n", true, true, true},
      {"code page 437", "Caf\x82\r", false, true, false},
  };
  for (const auto& c : cases) {
    write_file(scratch / "LIST.TXT", c.bytes);
    open_channel("list.txt", ChannelMode::input, 1);
    while (!channel_at_end(1)) read_channel_line(1);
    const PcLinesSeen seen = pc_lines_seen(1);
    close_all_channels();
    EXPECT_EQ(seen.line_feed, c.line_feed) << c.what;
    EXPECT_EQ(seen.carriage_return, c.carriage_return) << c.what;
    EXPECT_EQ(seen.multibyte_utf8, c.multibyte_utf8) << c.what;
  }
}

TEST_F(LineReading, ReadingPastTheEndRaises62AndKeepsTheTarget) {
  write_file(scratch / "LIST.TXT", "only\r\n\x1atrailing");
  open_channel("LIST.TXT", ChannelMode::input, 1);
  Text item = read_channel_line(1);
  EXPECT_EQ(item, Text("only"));
  // The error leaves the call before the assignment happens, so item keeps its earlier value.
  EXPECT_EQ(error_of([&] { item = read_channel_line(1); }), kInputPastEnd);
  EXPECT_EQ(item, Text("only"));
  EXPECT_TRUE(channel_at_end(1));
  // Reading single bytes stops at the Ctrl-Z as well; the bytes after it are not handed out.
  EXPECT_EQ(channel_get_byte(1), kEndOfData);
}

TEST_F(LineReading, GetAndUngetStepThroughTheBuffer) {
  write_file(scratch / "LIST.TXT", "ab");
  open_channel("LIST.TXT", ChannelMode::input, 1);
  EXPECT_EQ(channel_get_byte(1), 'a');
  // Without this step back the next get would give b.
  channel_unget_byte(1);
  EXPECT_EQ(channel_get_byte(1), 'a');
  EXPECT_EQ(channel_get_byte(1), 'b');
  EXPECT_EQ(channel_get_byte(1), kEndOfData);
}

// A number that is unopened, zero or above 255 gives the same error. On an open output channel the
// two calls differ: a read reports the end of input, the end test a wrong mode.
TEST_F(LineReading, WrongChannelsRaiseTheirNumbers) {
  EXPECT_EQ(error_of([] { read_channel_line(1); }), kBadFileNameOrNumber);
  EXPECT_EQ(error_of([] { channel_at_end(1); }), kBadFileNameOrNumber);
  EXPECT_EQ(error_of([] { channel_at_end(0); }), kBadFileNameOrNumber);
  EXPECT_EQ(error_of([] { channel_at_end(256); }), kBadFileNameOrNumber);
  open_channel("OUT.TXT", ChannelMode::output, 2);
  EXPECT_EQ(error_of([] { read_channel_line(2); }), kInputPastEnd);
  EXPECT_EQ(error_of([] { channel_at_end(2); }), kBadFileMode);
  open_channel("kybd:", ChannelMode::input, 3);
  EXPECT_EQ(error_of([] { channel_at_end(3); }), kIllegalFunctionCall);
}

TEST_F(LineReading, ALineLongerThanTheStoreCanJoinRaises14) {
  // Each join holds the old text and the joined copy at once, so the store runs out before
  // the 32,767-character limit of a text is reached.
  write_file(scratch / "LIST.TXT", repeat(kMaxTextLength + 1, 'y') + "\r\nnext\r\n");
  const int before = text_store().used();
  open_channel("LIST.TXT", ChannelMode::input, 1);
  EXPECT_EQ(error_of([] { read_channel_line(1); }), kOutOfStringSpace);
  close_all_channels();
  EXPECT_EQ(text_store().used(), before) << "nothing of the failed line stays in the store";
}

TEST_F(LineReading, ALineThatDoesNotFitInTheStoreRaises14) {
  // Joining needs the old text and the joined copy at once: a 20,000-byte line needs ~40,000.
  write_file(scratch / "LIST.TXT", repeat(20000, 'x') + "\r\n");
  open_channel("LIST.TXT", ChannelMode::input, 1);
  // This text stays alive through the read and holds 20,000 bytes of the store, leaving less room
  // for the joins.
  const Text ballast(repeat(20000, 'b'));
  Text item = "kept";
  EXPECT_EQ(error_of([&] { item = read_channel_line(1); }), kOutOfStringSpace);
  EXPECT_EQ(item, Text("kept"));
}

TEST_F(LineReading, AFifoIsReadAsAStreamWithTheSameRules) {
  ASSERT_EQ(::mkfifo((scratch / "PIPED.TXT").c_str(), 0600), 0);
  std::thread writer([&] {
    // The LF after three is data, and the Ctrl-Z then ends that line and the input, so "after" is
    // not read.
    write_file(scratch / "PIPED.TXT",
               "one\r\ntwo\rthree\n\x1a"
               "after");
  });
  open_channel("piped.txt", ChannelMode::input, 1);
  std::vector<std::string> lines;
  while (!channel_at_end(1)) lines.emplace_back(read_channel_line(1).bytes());
  writer.join();
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\n"}));
}

TEST_F(LineReading, ACharacterDeviceIsReadAsAStream) {
  open_channel("C:\\DEV\\NULL", ChannelMode::input, 1);
  // The null device gives no bytes at all, so the end shows at the first test.
  EXPECT_TRUE(channel_at_end(1));
  close_all_channels();
  open_channel("C:/dev/zero", ChannelMode::input, 1);
  EXPECT_FALSE(channel_at_end(1));  // an endless run of NULs never ends a line, so stop here
}

}  // namespace
}  // namespace duelsort
