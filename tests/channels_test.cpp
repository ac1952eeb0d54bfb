// Channels on real files, devices and spooler commands.
#include "services/channels.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "channel_test_support.hpp"
#include "host/process/platform.hpp"
#include "services/console.hpp"
#include "services/line_reading.hpp"
#include "services/print.hpp"
#include "services/program_lifetime.hpp"
#include "services/text.hpp"
#include "small_disk.hpp"

namespace duelsort {
namespace {

using testing::error_of;
using testing::error_of_unprivileged;
using testing::read_file;
using testing::ScratchDirectory;
using testing::write_file;

// Sends the bytes one call at a time, so tests meet the buffer and column rules at each byte. The
// cast keeps a byte such as \x82 at 130 where plain char is signed. If a call raises, the rest of
// `bytes` is not sent.
void put_text(int number, const std::string& bytes) {
  for (const char c : bytes) channel_put_byte(number, static_cast<std::uint8_t>(c));
}

// `count` must not be negative: the cast to size_t would turn -1 into an enormous length.
std::string repeat(int count, char c) {
  return std::string(static_cast<size_t>(count), c);
}

// The scratch directory is a member, so it becomes the working directory before SetUp runs and
// goes only after TearDown. That is why the tests can open bare names and look for the results
// under `scratch`.
class Channels : public ::testing::Test {
 protected:
  void SetUp() override { testing::start_trapped_channels(); }

  ScratchDirectory scratch;
};

// ---- disk files

TEST_F(Channels, AReportOverOneBlockHoldsTheSameBytesAsOneWrite) {
  // The 150 lines come to 2140 bytes: 10 of 13 bytes, 90 of 14 and 50 of 15, each count including
  // its CR LF. The form feed and the high bytes in each line show that a disk channel passes them
  // on as they are.
  std::string expected;
  open_channel("DUELSORT.dat", ChannelMode::output, 1);
  for (int line = 0; line < 150; ++line) {
    const std::string text = "line " + std::to_string(line) + " \x82\xc9\x0c\t";
    put_text(1, text);
    channel_end_line(1);
    expected += text + "\r\n";
  }
  // Guards the test itself: with a larger buffer the report would no longer cross several block
  // boundaries, and the comparison below would prove little.
  ASSERT_GT(expected.size(), 3u * kChannelBufferSize);
  // The last, partly filled block reaches the file only at closing, so this must come before the
  // read.
  close_all_channels();
  EXPECT_EQ(read_file(scratch / "DUELSORT.DAT"), expected) << "no byte changed, none added";
  // The file was made under the name in capitals. On a file system that tells case apart, the name
  // as typed must not exist beside it.
  EXPECT_FALSE(std::filesystem::exists(scratch / "DUELSORT.dat"));
}

TEST_F(Channels, AnExistingFileIsCutWhenTheFirstBlockIsWritten) {
  write_file(scratch / "duelsort.dat", repeat(2000, 'o'));
  open_channel("DUELSORT.dat", ChannelMode::output, 1);
  EXPECT_EQ(read_file(scratch / "duelsort.dat").size(), 2000u) << "nothing is cut at opening";
  // One byte more than the buffer holds. A full buffer is kept until the next byte arrives, so the
  // last 'n' sends the block out and stays behind in the buffer. The file then holds exactly one
  // block, with none of the 2000 old bytes after it.
  put_text(1, repeat(kChannelBufferSize + 1, 'n'));
  EXPECT_EQ(read_file(scratch / "duelsort.dat"), repeat(kChannelBufferSize, 'n'));
  close_all_channels();
  EXPECT_EQ(read_file(scratch / "duelsort.dat"), repeat(kChannelBufferSize + 1, 'n'));
  EXPECT_FALSE(std::filesystem::exists(scratch / "DUELSORT.DAT")) << "the file found is used";

  // No byte is put here, so no block is written while the channel is open; closing must do the
  // cutting by itself.
  open_channel("duelsort.dat", ChannelMode::output, 1);
  close_all_channels();
  EXPECT_EQ(read_file(scratch / "duelsort.dat"), "") << "opened and closed: left empty";
}

TEST_F(Channels, ADiskChannelCountsItsColumnAndNeverBreaksALine) {
  open_channel("OUT.TXT", ChannelMode::output, 1);
  EXPECT_EQ(channel_width(1), 255);
  // The steps run on one channel and add up. The controls leave column 3 as it is, CR sets it to
  // 0, 300 characters wrap modulo 256 to 44, and the high byte makes 45. The width of 255 is
  // passed without a line break, as the file's bytes show at the end.
  const struct {
    std::string bytes;
    int column;
  } steps[] = {
      {"abc", 3}, {"\n\b\x0c\t\x07", 3}, {"\r", 0}, {repeat(300, 'x'), 300 % 256}, {"\x82", 45},
  };
  for (const auto& step : steps) {
    put_text(1, step.bytes);
    EXPECT_EQ(channel_column(1), step.column);
  }
  channel_end_line(1);
  EXPECT_EQ(channel_column(1), 0);
  close_all_channels();
  EXPECT_EQ(read_file(scratch / "OUT.TXT"), "abc\n\b\x0c\t\x07\r" + repeat(300, 'x') + "\x82\r\n");
}

TEST_F(Channels, OpeningChecksItsStepsInOrder) {
  write_file(scratch / "LIST.TXT", "x");
  // Several cases have two things wrong, so that the error shows which check comes first. With
  // number 0, a malformed name or an unavailable drive is reported before the number, but the
  // number is reported before a missing file.
  const struct {
    const char* name;
    ChannelMode mode;
    int number;
    int error;
  } cases[] = {
      {"", ChannelMode::input, 0, kBadFileNameOrNumber},
      {"bad*name", ChannelMode::input, 0, kBadFileName},
      {"e:list.txt", ChannelMode::input, 0, kDeviceUnavailable},
      {"missing.txt", ChannelMode::input, 0, kBadFileNameOrNumber},
      {"list.txt", ChannelMode::input, 256, kBadFileNameOrNumber},
      {"list.txt", ChannelMode::input, -1, kBadFileNameOrNumber},
      {"missing.txt", ChannelMode::input, 1, kFileNotFound},
      {"nodir\\list.txt", ChannelMode::input, 1, kPathNotFound},
      {"nodir\\new.txt", ChannelMode::output, 1, kPathNotFound},
      {"list.txt\\x", ChannelMode::input, 1, kPathNotFound},
      {".", ChannelMode::input, 1, kPathFileAccessError},
      {".", ChannelMode::output, 1, kPathFileAccessError},
      {"LPT1", ChannelMode::input, 1, kFileNotFound},  // no colon: a disk file name
      {"$(touch pwned)", ChannelMode::input, 1, kFileNotFound},
      {"|touch pwned", ChannelMode::input, 1, kBadFileName},
  };
  // The cases with a valid number share number 1, so an opening that failed but left its channel
  // behind would make the next one raise kFileAlreadyOpen.
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { open_channel(c.name, c.mode, c.number); }), c.error) << c.name;
    EXPECT_EQ(error_of([] { close_all_channels(); }), 0) << "nothing stays open: " << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "pwned")) << "a typed name is never run";
  // 255 is the highest number accepted; 256 was refused above.
  EXPECT_EQ(error_of([] { open_channel("list.txt", ChannelMode::input, 255); }), 0);
}

TEST_F(Channels, AnOpenChannelIsNotTouchedByASecondOpening) {
  write_file(scratch / "LIST.TXT", "one\r\ntwo\r\n");
  open_channel("list.txt", ChannelMode::input, 1);
  // Moves the reading position past the first line. If the refused openings below reset or
  // replaced the channel, the last read would not give "two".
  EXPECT_EQ(read_channel_line(1), Text("one"));
  EXPECT_EQ(error_of([] { open_channel("list.txt", ChannelMode::input, 1); }), kFileAlreadyOpen);
  EXPECT_EQ(error_of([] { open_channel("OTHER.TXT", ChannelMode::output, 1); }), kFileAlreadyOpen);
  // The number in use is refused before the output file is made.
  EXPECT_FALSE(std::filesystem::exists(scratch / "OTHER.TXT"));
  EXPECT_EQ(read_channel_line(1), Text("two"));
}

TEST_F(Channels, FilesThatMayNotBeUsedRaise75) {
  // The files are made first and the modes taken away afterwards, since nothing could be put into
  // CLOSED once its mode is 0. SECRET.TXT may be written but not read, READONLY.DAT the reverse,
  // and LOCKED may be searched but takes no new entry.
  write_file(scratch / "SECRET.TXT", "x");
  write_file(scratch / "READONLY.DAT", "keep");
  std::filesystem::create_directory(scratch / "LOCKED");
  ::chmod((scratch / "LOCKED").c_str(), 0555);
  std::filesystem::create_directories(scratch / "CLOSED/SUB");
  write_file(scratch / "CLOSED/LIST.TXT", "x");
  ::chmod((scratch / "CLOSED").c_str(), 0);  // not even its owner may search it
  ::chmod((scratch / "SECRET.TXT").c_str(), 0200);
  ::chmod((scratch / "READONLY.DAT").c_str(), 0444);
  // Each opening runs in its own child, because root would pass these mode checks. Whatever the
  // child opens ends with it, so number 1 is free for each check.
  EXPECT_EQ(error_of_unprivileged([] { open_channel("secret.txt", ChannelMode::input, 1); }),
            kPathFileAccessError);
  EXPECT_EQ(error_of_unprivileged([] { open_channel("readonly.dat", ChannelMode::output, 1); }),
            kPathFileAccessError);
  EXPECT_EQ(error_of_unprivileged([] { open_channel("locked\\new.dat", ChannelMode::output, 1); }),
            kPathFileAccessError)
      << "a directory that takes no new file";
  // A directory that may not be searched hides whether the file is there: access refused.
  EXPECT_EQ(error_of_unprivileged([] { open_channel("closed\\list.txt", ChannelMode::input, 1); }),
            kPathFileAccessError);
  // The lookup already stops at CLOSED, so whether SUB exists cannot be told. The error is
  // therefore refused access and not kPathNotFound.
  EXPECT_EQ(
      error_of_unprivileged([] { open_channel("closed\\sub\\x.txt", ChannelMode::input, 1); }),
      kPathFileAccessError);
  EXPECT_EQ(error_of_unprivileged([] { open_channel("closed\\new.dat", ChannelMode::output, 1); }),
            kPathFileAccessError);
  ::chmod((scratch / "CLOSED").c_str(), 0700);  // so that the scratch directory can go
  EXPECT_EQ(read_file(scratch / "READONLY.DAT"), "keep");
}

TEST_F(Channels, AliasesMayNotBeUsedWhereTheirNamesMayNot) {
  std::filesystem::create_directory(scratch / "Long Directory");
  write_file(scratch / "private-notes.txt", "x");
  ::chmod((scratch / "private-notes.txt").c_str(), 0200);
  // An alias leads to the same checks as the full name: this one stands for a directory, which is
  // refused as "." is. File modes play no part in that, so no unprivileged child is needed.
  EXPECT_EQ(error_of([] { open_channel("longdi~1", ChannelMode::input, 1); }),
            kPathFileAccessError);
  EXPECT_EQ(error_of_unprivileged([] { open_channel("privat~1.txt", ChannelMode::input, 1); }),
            kPathFileAccessError);
  // Only one file fits the pattern, so ~1 is taken and ~2 names nothing.
  EXPECT_EQ(error_of([] { open_channel("privat~2.txt", ChannelMode::input, 1); }), kFileNotFound);
}

TEST_F(Channels, AFullDiskClosesTheChannelAndRaises61) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full, the full disk, here";
  // /dev/full accepts an opening but fails each write as a full disk does. The DOS spelling, with
  // drive, backslashes and capitals, must find the same device as the plain path used further
  // down.
  open_channel("C:\\DEV\\FULL", ChannelMode::output, 1);
  // Fills the buffer exactly, which writes nothing yet. The next byte has to send the block out
  // and so meets the full disk.
  put_text(1, repeat(kChannelBufferSize, 'x'));
  EXPECT_EQ(error_of([] { channel_put_byte(1, 'y'); }), kDiskFull);
  EXPECT_EQ(error_of([] { channel_put_byte(1, 'y'); }), kBadFileNameOrNumber) << "closed";

  open_channel("/dev/full", ChannelMode::output, 1);
  // Less than a block, so the device is first written to at closing and the error comes from
  // there. The opening after it shows that number 1 was freed although closing raised.
  put_text(1, "short");
  EXPECT_EQ(error_of([] { close_all_channels(); }), kDiskFull);
  EXPECT_EQ(error_of([] { open_channel("/dev/full", ChannelMode::output, 1); }), 0) << "closed";
}

// On a small disk of its own, the bytes before a full disk stay.
TEST_F(Channels, BytesWrittenBeforeTheDiskFilledStay) {
  // The small disk is set up in a child, which reports through its exit status: 200 when no such
  // disk can be had, 1 when a check fails, otherwise the error number raised. Leaving by _exit
  // runs no destructors, so the child does not remove the scratch directory that the parent still
  // uses.
  const pid_t child = ::fork();
  if (child == 0) {
    if (testing::small_disk(scratch.path(), 8192) == 0) ::_exit(200);
    std::string report;
    const int error = error_of([&] {
      open_channel("REPORT.DAT", ChannelMode::output, 1);
      // 40000 bytes are far more than the 8192 asked for, so the loop is cut short by the error.
      // Each byte joins `report` before it is put, so `report` also covers the byte that raised.
      for (int i = 0; i < 40000; ++i) {
        report += static_cast<char>('a' + i % 26);
        channel_put_byte(1, static_cast<std::uint8_t>(report.back()));
      }
    });
    const std::string kept = read_file(scratch / "REPORT.DAT");
    // Bytes still in the buffer may be lost, so the file need not equal `report`. It must be a
    // beginning of it, and not an empty one.
    const bool prefix = !kept.empty() && report.compare(0, kept.size(), kept) == 0;
    const bool closed = error_of([] { channel_put_byte(1, 'x'); }) == kBadFileNameOrNumber;
    ::_exit(prefix && closed ? error : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status means something only if the child left normally and was not killed by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 200) GTEST_SKIP() << "no small disk can be had here";
  EXPECT_EQ(WEXITSTATUS(status), kDiskFull);
}

TEST_F(Channels, TheEndsOfTheProgramCloseWhatIsOpen) {
  open_channel("DUELSORT.dat", ChannelMode::output, 1);
  // Shorter than a block, so it can reach the file only if end_program closes the channel before
  // it throws.
  put_text(1, "unsaved");
  EXPECT_THROW(end_program(), ProgramExit);
  EXPECT_EQ(read_file(scratch / "DUELSORT.DAT"), "unsaved");
}

TEST_F(Channels, AnOpenChannelTakesItsRecordAndBufferFromTheTextStore) {
  write_file(scratch / "LIST.TXT", "x");
  const int before = text_store().used();
  open_channel("list.txt", ChannelMode::input, 1);
  // At least the record and the buffer; the check leaves room for the opening to use more. After
  // closing, the store must be back at exactly the earlier figure, or repeated openings would eat
  // it up.
  EXPECT_GE(text_store().used() - before, kChannelRecordCost + kChannelBufferSize);
  close_all_channels();
  EXPECT_EQ(text_store().used(), before);

  // Leave less room than a disk channel needs: 14, and nothing is opened.
  const Text ballast(repeat(kMaxTextLength, 'b'));
  // Takes all but 500 of what the first ballast left. Both texts must stay alive through the
  // opening below, because their room returns to the store when they go.
  const Text more_ballast(repeat(text_store().available() - 500, 'b'));
  EXPECT_EQ(error_of([] { open_channel("list.txt", ChannelMode::input, 1); }), kOutOfStringSpace);
  // The failed opening must leave number 1 unused, not half set up.
  EXPECT_EQ(error_of([] { channel_at_end(1); }), kBadFileNameOrNumber);
}

// ---- device words

TEST_F(Channels, DeviceWordsOpenByTheirRules) {
  // Case does not matter, and a word may have text after its colon. Printers and the screen refuse
  // input, the keyboard refuses output, and COM and PIPE are unavailable in either mode. LPT4: is
  // no device word, so it is refused as a file name.
  const struct {
    const char* name;
    ChannelMode mode;
    int error;
  } cases[] = {
      {"lpt1:", ChannelMode::input, kBadFileMode},
      {"LPT2:", ChannelMode::input, kBadFileMode},
      {"Lpt3:x", ChannelMode::input, kBadFileMode},
      {"SCRN:", ChannelMode::input, kBadFileMode},
      {"cons:", ChannelMode::input, kBadFileMode},
      {"KYBD:", ChannelMode::input, 0},
      {"kybd:", ChannelMode::output, kBadFileMode},
      {"SCRN:", ChannelMode::output, 0},
      {"CONS:", ChannelMode::output, 0},
      {"COM1:", ChannelMode::input, kDeviceUnavailable},
      {"com2:", ChannelMode::output, kDeviceUnavailable},
      {"PIPE:", ChannelMode::input, kDeviceUnavailable},
      {"pipe:cmd", ChannelMode::output, kDeviceUnavailable},
      {"LPT4:", ChannelMode::output, kBadFileName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { open_channel(c.name, c.mode, 1); }), c.error) << c.name;
    close_all_channels();
  }
}

TEST_F(Channels, TheScreenDevicePrintsOnTheConsole) {
  open_channel("scrn:", ChannelMode::output, 1);
  // Compares addresses: the channel hands out the console's own print target, not a copy with a
  // column of its own.
  EXPECT_EQ(&channel_target(1), &console_target());
  put_text(1, "Hi");
  EXPECT_EQ(console().cell(1, 1).code, 'H');
  EXPECT_EQ(console().cell(1, 2).code, 'i');
  EXPECT_EQ(channel_column(1), 2);
  EXPECT_EQ(channel_width(1), 80);
}

TEST_F(Channels, PrintingToAClosedOrInputChannelRaises) {
  // A closed number and one out of range, such as 0 or 256, raise the same error. A channel open
  // for input raises kBadFileMode instead.
  EXPECT_EQ(error_of([] { channel_target(1); }), kBadFileNameOrNumber);
  EXPECT_EQ(error_of([] { channel_put_byte(0, 'x'); }), kBadFileNameOrNumber);
  EXPECT_EQ(error_of([] { channel_end_line(256); }), kBadFileNameOrNumber);
  write_file(scratch / "LIST.TXT", "x");
  open_channel("list.txt", ChannelMode::input, 1);
  EXPECT_EQ(error_of([] { channel_target(1); }), kBadFileMode);
  EXPECT_EQ(error_of([] { channel_put_byte(1, 'x'); }), kBadFileMode);
  EXPECT_EQ(error_of([] { channel_column(1); }), kBadFileMode);
}

// ---- printers

class Printers : public Channels {
 protected:
  // Points the first two printers at plain files in the scratch directory. This has to happen
  // before a test opens LPT1: or LPT2:. A test may set a variable again before its own opening.
  void SetUp() override {
    Channels::SetUp();
    ::setenv("DUELSORT_LPT1", (scratch / "paper1").c_str(), 1);
    ::setenv("DUELSORT_LPT2", (scratch / "paper2").c_str(), 1);
  }
  // The environment belongs to the whole process. Left set, the variables would name paths in a
  // directory that is about to be removed.
  void TearDown() override {
    ::unsetenv("DUELSORT_LPT1");
    ::unsetenv("DUELSORT_LPT2");
    ::unsetenv("DUELSORT_LPT3");
  }
  std::string paper(int n) { return read_file(scratch / ("paper" + std::to_string(n))); }
};

TEST_F(Printers, BytesReachThePrinterWithItsLineRules) {
  // The printer breaks the line as soon as column 80 is filled. So exactly 80 characters and a
  // line end give two CR LF pairs, the first from the break. In the backspace case 79 goes back to
  // 77 and two letters bring it to 79 again, so no break comes. At column 0 a backspace leaves the
  // column at 0.
  const struct {
    const char* what;
    std::string printed;  // "\x01" stands for a line end
    std::string sent;
  } cases[] = {
      {"100 characters", repeat(100, 'a') + "\x01",
       repeat(80, 'a') + "\r\n" + repeat(20, 'a') + "\r\n"},
      {"exactly 80", repeat(80, 'b') + "\x01", repeat(80, 'b') + "\r\n\r\n"},
      {"a form feed", "\x0c\x01", "\x0c\r\n"},
      {"a CR gets its LF, an LF stays alone", "x\ry\nz\x01", "x\r\ny\nz\r\n"},
      {"backspace takes a column back", repeat(79, 'c') + "\b\bde\x01",
       repeat(79, 'c') + "\b\bde\r\n"},
      {"backspace at column 0", "\b" + repeat(80, 'd'), "\b" + repeat(80, 'd') + "\r\n"},
      {"tabs and controls leave the column", "\t\x07" + repeat(80, 'e'),
       "\t\x07" + repeat(80, 'e') + "\r\n"},
  };
  for (const auto& c : cases) {
    // Printing appends to the paper file, so the previous case's bytes must go first.
    std::filesystem::remove(scratch / "paper1");
    open_channel("LPT1:", ChannelMode::output, 1);
    EXPECT_EQ(channel_width(1), 80);
    for (const char b : c.printed) {
      if (b == '\x01') {
        channel_end_line(1);
      } else {
        channel_put_byte(1, static_cast<std::uint8_t>(b));
      }
    }
    // Also a condition for the next case: the printer keeps its column after closing, so a case
    // that ended elsewhere would shift the following one.
    EXPECT_EQ(channel_column(1), 0) << c.what;
    close_all_channels();
    EXPECT_EQ(paper(1), c.sent) << c.what;
  }
}

// Items as Linux wrote them: the text the screen showed, beside the bytes the file held.
Text linux_item(const std::string& own) {
  // The switch stays on after the return, so the printer or report channel that the caller opens
  // next works under the same conventions.
  set_linux_file_conventions(true);
  write_file("ITEM.TXT", own + "\n");
  open_channel("ITEM.TXT", ChannelMode::input, 9);
  Text item = read_channel_line(9);
  // Closes all channels, not just number 9, so an item must be made before the channel under test
  // is opened.
  close_all_channels();
  return item;
}

TEST_F(Printers, UnderTheLinuxConventionsColumnsCountCharactersAndBytesGoAsUtf8) {
  const std::string e_acute = "\xC3\xA9";
  std::string eighty, eighty_one;
  for (int i = 0; i < 80; ++i) eighty += e_acute;
  eighty_one = eighty + "\xE6\x9D\xB1";  // a character without a code page 437 byte
  // 80 accented letters are 160 bytes but 80 columns, so the break comes after the last one. In
  // the third case \xC3 has no continuation byte after it, so it counts as the 80th column and "("
  // starts a new line. The strings with NUL are given a length, since a plain literal would end at
  // the NUL.
  const struct {
    const char* what;
    std::string item;  // the list file's line, put as an item; then the bytes below
    std::string bytes;
    std::string sent;
  } cases[] = {
      {"80 accented letters are one printed line", eighty, "", eighty + "\r\n\r\n"},
      {"the 81st character begins the next line", eighty_one, "", eighty + "\r\n\xE6\x9D\xB1\r\n"},
      {"a byte that is no UTF-8 takes its column", repeat(79, 'a') + "\xC3(", "",
       repeat(79, 'a') + "\xC3\r\n(\r\n"},
      {"NUL and controls take none", std::string("\0\t", 2) + repeat(80, 'b'), "",
       std::string("\0\t", 2) + repeat(80, 'b') + "\r\n\r\n"},
      {"other bytes through the glyph table; a form feed stays", "", "\xFA\xF8\xFF\x0c",
       "\xC2\xB7\xC2\xB0\xC2\xA0\x0c\r\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(scratch / "paper1");
    const Text item = linux_item(c.item);
    open_channel("LPT1:", ChannelMode::output, 1);
    // The item goes through channel_put_text, which keeps its UTF-8, while put_text sends single
    // bytes that are turned from code page 437 into UTF-8, as \xF8 into \xC2\xB0.
    channel_put_text(1, item);
    put_text(1, c.bytes);
    channel_end_line(1);
    EXPECT_EQ(channel_column(1), 0) << c.what;
    close_all_channels();
    EXPECT_EQ(paper(1), c.sent) << c.what;
  }
}

TEST_F(Channels, UnderTheLinuxConventionsAReportFileHoldsUtf8AndLfLines) {
  const Text item = linux_item("Am\xC3\xA9lie");
  open_channel("REPORT.TXT", ChannelMode::output, 1);
  PrintTarget& file = channel_target(1);
  // \x82 and \xFA each become two bytes in the file, and the line ends in LF alone. The item after
  // it is 7 bytes but 6 characters, which is the column checked next.
  print_line(file, "\x82 \xFA");  // a text of the program's own: code page 437
  print_text(file, item);
  EXPECT_EQ(channel_column(1), 6) << "characters, not bytes";
  file.end_line();
  close_all_channels();
  EXPECT_EQ(read_file(scratch / "REPORT.TXT"), "\xC3\xA9 \xC2\xB7\nAm\xC3\xA9lie\n");
}

TEST_F(Printers, EachPrinterKeepsItsColumnForTheWholeRun) {
  // Bytes already on the paper do not count towards the column: after 30 characters it is 30, not
  // 37.
  write_file(scratch / "paper1", "before|");
  open_channel("LPT1:", ChannelMode::output, 1);
  put_text(1, repeat(30, 'a'));
  close_all_channels();
  open_channel("LPT2:", ChannelMode::output, 2);
  EXPECT_EQ(channel_column(2), 0);
  put_text(2, "x");
  // Closing and reopening, even in other letter case, finds the printer at column 30. The 50
  // characters that follow therefore fill the line to 80 and bring the CR LF.
  open_channel("lpt1:", ChannelMode::output, 1);
  EXPECT_EQ(channel_column(1), 30);
  put_text(1, repeat(50, 'b'));
  EXPECT_EQ(channel_column(1), 0);
  close_all_channels();
  EXPECT_EQ(paper(1), "before|" + repeat(30, 'a') + repeat(50, 'b') + "\r\n")
      << "appended to; nothing sent at opening or closing";
  EXPECT_EQ(paper(2), "x");
}

// A printer that fills in the middle of a line keeps the column of the first byte it did not
// take, as when each byte went out alone: a print after it starts there.
TEST_F(Printers, AFullPrinterKeepsTheColumnOfTheFirstByteItDidNotTake) {
  // A child again, with status 200 for no small disk; here 0 means that all checks held.
  const pid_t child = ::fork();
  if (child == 0) {
    if (testing::small_disk(scratch.path(), 8192) == 0) ::_exit(200);
    // Lines of 80 and their CR LF: the disk fills at a byte that is not a line's first.
    const int error = error_of([] {
      open_channel("LPT1:", ChannelMode::output, 1);
      // Each line takes 82 bytes with its CR LF. If exactly 8192 bytes fit, that is 99 whole lines
      // and 74 bytes of the next, so the column must be 74. Unlike a disk channel, the printer's
      // stays open after the error, so its column can still be asked for.
      for (int i = 0; i < 20000; ++i) channel_put_byte(1, 'x');
    });
    const std::string kept = paper(1);
    const size_t line_start = kept.rfind("\r\n") == std::string::npos ? 0 : kept.rfind("\r\n") + 2;
    // A CR taken without its LF leaves column 0; otherwise the bytes taken since the line began.
    const int column = kept.ends_with('\r') ? 0 : static_cast<int>(kept.size() - line_start);
    // A size that is a multiple of 82 means the disk filled at a line's start. Column 0 would then
    // be right even without the rule under test, so this counts as a failed setup with its own
    // status.
    const bool mid_line = kept.size() % 82 != 0;
    ::_exit(error != kOutOfPaper ? 1 : !mid_line ? 2 : channel_column(1) != column ? 3 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 200) GTEST_SKIP() << "no small disk can be had here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not out of paper, 2: filled at a line's start, "
                                       "3: another column";
}

TEST_F(Printers, PresenceAndDeviceConditions) {
  if (std::filesystem::exists("/dev/full")) {
    ::setenv("DUELSORT_LPT1", "/dev/full", 1);
    open_channel("LPT1:", ChannelMode::output, 1);  // paper is not tested at opening
    // A line goes out at its end: its first byte is held, its CR LF meets the empty tray.
    EXPECT_EQ(error_of([] { channel_put_byte(1, 'x'); }), 0);
    EXPECT_EQ(error_of([] { channel_put_byte(1, '\r'); }), kOutOfPaper);
    // Running out of paper leaves the channel open, where a full disk closes it. Closing it then
    // raises nothing more.
    EXPECT_EQ(error_of([] { open_channel("LPT1:", ChannelMode::output, 1); }), kFileAlreadyOpen);
    EXPECT_EQ(error_of([] { close_all_channels(); }), 0);
  }

  ::setenv("DUELSORT_LPT1", (scratch / "no/such/dir").c_str(), 1);
  EXPECT_EQ(error_of([] { open_channel("LPT1:", ChannelMode::output, 1); }), kDeviceUnavailable);
  ::setenv("DUELSORT_LPT1", scratch.path().c_str(), 1);
  EXPECT_EQ(error_of([] { open_channel("LPT1:", ChannelMode::output, 1); }), kDeviceUnavailable);
  // Opening a FIFO for writing normally waits until someone reads it. The printer must be opened
  // without that wait, or this test would hang.
  ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
  ::setenv("DUELSORT_LPT1", (scratch / "fifo").c_str(), 1);
  EXPECT_EQ(error_of([] { open_channel("LPT1:", ChannelMode::output, 1); }), kDeviceUnavailable)
      << "a FIFO that nobody reads";
  // LPT3 has no variable set, so the real devices are looked for, counted from 0, and then the
  // spooler.
  if (!std::filesystem::exists("/dev/lp2") && !std::filesystem::exists("/dev/usb/lp2")) {
    // No device and no spooler: a PATH without lp, so that a real one is never started.
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directory(scratch / "no-lp");
    ::setenv("PATH", (scratch / "no-lp").c_str(), 1);
    EXPECT_EQ(error_of([] { open_channel("LPT3:", ChannelMode::output, 1); }), kDeviceUnavailable);
    ::setenv("PATH", saved_path.c_str(), 1);
  }
  EXPECT_EQ(error_of([] { close_all_channels(); }), 0);
}

TEST_F(Printers, ASpoolerCommandGetsTheBytesOnItsInputOnly) {
  // The command looks at its own streams after cat has met the end of its input, which comes when
  // the channel closes. `-ef` tells whether its output is the same file as /dev/null and `-p`
  // whether its errors go to a pipe.
  const std::string out = (scratch / "spooled").string();
  const std::string where = (scratch / "streams").string();
  ::setenv("DUELSORT_LPT1",
           ("|cat > '" + out +
            "'; if [ /dev/fd/1 -ef /dev/null ] && [ -p /dev/fd/2 ]; then r=kept; "
            "else r=other; fi; echo $r > '" +
            where + "'")
               .c_str(),
           1);
  open_channel("LPT1:", ChannelMode::output, 1);
  put_text(1, "page\x0c");
  channel_end_line(1);
  close_all_channels();  // waits for the command
  EXPECT_EQ(read_file(out), "page\x0c\r\n");
  EXPECT_EQ(read_file(where), "kept\n")
      << "its output goes to /dev/null and its errors to a pipe of ours, never to the screen";
}

TEST_F(Printers, ASpoolerCommandGetsNoOtherDescriptorOfOurs) {
  const int ours = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(ours, 3);
  ASSERT_LE(ours, 9) << "the shell's redirections name one digit";
  // The redirection is tried in a subshell because a failed redirection on `:` may end the shell
  // that runs it, and then no answer would be written.
  const std::string where = (scratch / "leak").string();
  // A redirection from a descriptor that is not open fails.
  ::setenv("DUELSORT_LPT1",
           ("|cat >/dev/null; (: <&" + std::to_string(ours) +
            ") 2>/dev/null && r=leaked || r=closed; echo $r > '" + where + "'")
               .c_str(),
           1);
  open_channel("LPT1:", ChannelMode::output, 1);
  close_all_channels();
  ::close(ours);
  EXPECT_EQ(read_file(where), "closed\n");
}

TEST_F(Printers, AFailingSpoolerIsADeviceFaultReportedOnce) {
  // Exits at once with status 3: the byte either meets the closed pipe or is taken and the
  // status is reported at closing; never both, never neither.
  ::setenv("DUELSORT_LPT1", "|exit 3", 1);
  open_channel("LPT1:", ChannelMode::output, 1);
  const int printing = error_of([] { channel_put_byte(1, 'x'); });
  const int closing = error_of([] { close_all_channels(); });
  // The sum equals kDeviceFault only if one of the two is that error and the other 0. Two reports
  // would give twice the number, none would give 0.
  EXPECT_EQ(printing + closing, kDeviceFault) << printing << " " << closing;

  // A command that stops reading: EPIPE while printing, and the closing adds nothing.
  ::setenv("DUELSORT_LPT1", "|exec 0<&-; exit 4", 1);
  open_channel("LPT1:", ChannelMode::output, 1);
  int error = 0;
  // A pipe can take many bytes before its reader closes it, so the error may come late. The limit
  // keeps the loop from running on if it does not come at all.
  for (int i = 0; i < 200000 && error == 0; ++i) {
    error = error_of([] { channel_put_byte(1, 'x'); });
  }
  EXPECT_EQ(error, kDeviceFault);
  EXPECT_EQ(error_of([] { close_all_channels(); }), 0);
}

TEST_F(Printers, AFailingCommandIsToldWithItsLastLines) {
  ::setenv("DUELSORT_LPT1",
           "|cat >/dev/null; echo 'lp: the office queue does not exist' >&2; exit 1", 1);
  open_channel("LPT1:", ChannelMode::output, 1);
  put_text(1, "page");
  EXPECT_EQ(error_of([] { close_all_channels(); }), kDeviceFault);
  // The complaint quotes the command without its leading bar, and each line the command wrote to
  // its standard error follows, indented by two blanks.
  const std::vector<std::string> expected = {
      "duelsort: LPT1: the print command \"cat >/dev/null; echo 'lp: the office queue does not "
      "exist' >&2; exit 1\" failed with exit status 1; it said:",
      "  lp: the office queue does not exist"};
  EXPECT_EQ(printer_complaints(), expected);

  // A command that says a lot before it reads is never stuck on its full standard error, and
  // one that succeeds clears what the printer's earlier failure left to tell.
  ::setenv("DUELSORT_LPT1", "|head -c 1000000 /dev/zero >&2; cat > spooled", 1);
  open_channel("LPT1:", ChannelMode::output, 1);
  // Both directions carry more than a pipe usually holds. If the command's errors were not read
  // while the page is being sent, each side would wait for the other.
  put_text(1, repeat(100000, 'p'));
  EXPECT_EQ(error_of([] { close_all_channels(); }), 0);
  const std::string spooled = read_file(scratch / "spooled");
  // Counts the letters instead of comparing the text, because the printer adds a CR LF after each
  // 80 of them.
  EXPECT_EQ(std::count(spooled.begin(), spooled.end(), 'p'), 100000);
  EXPECT_EQ(printer_complaints(), std::vector<std::string>{});
}

TEST_F(Printers, EachFailureSinceThePrintersLastSuccessIsTold) {
  // (the command, whether it fails): each failure names its exit status in its first line.
  const auto print_with = [](const std::string& command) {
    ::setenv("DUELSORT_LPT2", ("|cat >/dev/null; " + command).c_str(), 1);
    // The command reads all its input before it exits, so printing succeeds and its status comes
    // out at closing, whose error is returned.
    open_channel("LPT2:", ChannelMode::output, 1);
    put_text(1, "page");
    return error_of([] { close_all_channels(); });
  };
  // Boils the complaints down to their exit statuses in order, such as "12". The 12 is the length
  // of "exit status ", and one character is taken, so the commands here must use one-digit
  // statuses.
  const auto statuses = [] {
    std::string told;
    for (const std::string& line : printer_complaints()) {
      const size_t at = line.find("exit status ");
      if (at != std::string::npos) told += line.substr(at + 12, 1);
    }
    return told;
  };
  EXPECT_EQ(print_with("exit 1"), kDeviceFault);
  EXPECT_EQ(print_with("exit 2"), kDeviceFault);
  EXPECT_EQ(statuses(), "12") << "both failures, oldest first";
  EXPECT_EQ(print_with("exit 0"), 0);
  EXPECT_EQ(print_with("exit 3"), kDeviceFault);
  EXPECT_EQ(print_with("exit 3"), kDeviceFault);
  EXPECT_EQ(statuses(), "3") << "only what came after the success, a repeated failure once";
  // Past the limit the latest are told and the earlier counted.
  for (const char* status : {"exit 4", "exit 5", "exit 6"}) print_with(status);
  // Four different failures stand since the success: 3, 4, 5 and 6. The last three are told and
  // the 3 is only counted, which also shows that asking for the complaints earlier did not clear
  // them.
  EXPECT_EQ(statuses(), "456");
  EXPECT_EQ(printer_complaints().front(),
            "duelsort: LPT2: 1 earlier failure of the print command, not told here");
}

}  // namespace
}  // namespace duelsort
