// File streams over the stand-in DOS: buffering across its 512-byte
// buffer, switching between reading and writing, append mode, push-back
// and positioning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/data_segment.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"
#include "system/streams.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh host directory that serves as drive C. Files can so be prepared and
// checked with plain host calls, while open, write and read go through the streams under test.
class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("qel_streams_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv("QEL_DRIVE_C", dir_.c_str(), 1);
    pc_boot({});
    streams_forget();
  }
  void TearDown() override {
    // Closes what a test left open, such as the stream of the push-back test, while its directory
    // still exists.
    stream_close_all();
    ::unsetenv("QEL_DRIVE_C");
    fs::remove_all(dir_);
  }

  static constexpr uint16_t kSeg = 0x3000;
  // The name goes into machine memory with its closing zero, because stream_open takes a far
  // pointer. A result of 0 means the file was not opened.
  Stream open(const std::string& name, const char* mode) {
    write_block(kSeg, 0, name.c_str(), name.size() + 1);
    return stream_open(far_ptr(kSeg, 0), mode);
  }
  bool write(Stream s, const std::string& text) {
    return stream_write(s, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  std::string read(Stream s, size_t n) {
    // The data lands at 0x1000, clear of the file name at offset 0. The text is cut to the bytes
    // that really arrived, so a short read shows as a short string.
    size_t got = stream_read(s, far_ptr(kSeg, 0x1000), n);
    std::string text(got, '\0');
    read_block(kSeg, 0x1000, text.data(), got);
    return text;
  }
  // Reads past the stream layer, so the tests call it after stream_close, when buffered bytes have
  // gone out. A missing file reads as an empty string.
  std::string host(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(Streams, WritesCrossTheBufferAndReachTheFileAtClose) {
  Stream s = open("BIG.DAT", "wb");
  ASSERT_NE(s, 0);
  std::string text;
  // 1500 bytes fill the 512-byte buffer twice and leave 476. The alphabet does not divide 512
  // evenly, so a repeated or shifted buffer would show in the comparison.
  for (int i = 0; i < 1500; i++) text += char('a' + i % 26);
  EXPECT_TRUE(write(s, text));
  EXPECT_EQ(stream_tell(s), 1500u);
  EXPECT_TRUE(stream_close(s));
  EXPECT_EQ(host("BIG.DAT"), text);
  // Read back in pieces that straddle the buffer, and in one large block.
  s = open("big.dat", "rb");
  EXPECT_EQ(read(s, 10), text.substr(0, 10));
  // Covers bytes 10 to 1009 and so crosses the buffer's edge at 512. The single byte at 1010
  // follows, and the last read asks for 1000 but gets the remaining 489.
  EXPECT_EQ(read(s, 1000), text.substr(10, 1000));
  EXPECT_EQ(stream_getc(s), uint8_t(text[1010]));
  EXPECT_EQ(read(s, 1000), text.substr(1011));
  EXPECT_EQ(stream_getc(s), -1);
  // Reading up to the end is no failure, unlike reading a stream opened for writing, as the append
  // test shows.
  EXPECT_FALSE(stream_failed(s));
}

TEST_F(Streams, ReadingAndWritingShareOnePosition) {
  std::ofstream(dir_ / "RW.DAT") << "0123456789";
  Stream s = open("RW.DAT", "rb+");
  EXPECT_EQ(read(s, 3), "012");
  EXPECT_TRUE(write(s, "ab"));  // at position 3, although 512 bytes were read ahead
  EXPECT_EQ(stream_tell(s), 5u);
  EXPECT_EQ(stream_getc(s), '5');  // the write went out before the read
  EXPECT_TRUE(stream_close(s));
  EXPECT_EQ(host("RW.DAT"), "012ab56789");
}

TEST_F(Streams, PushBackAndTheEndOfTheFile) {
  std::ofstream(dir_ / "P.DAT") << "xy";
  Stream s = open("P.DAT", "rb");
  EXPECT_FALSE(stream_has_buffered_input(s));
  int c = stream_getc(s);
  EXPECT_EQ(c, 'x');
  stream_ungetc(s, uint8_t(c));
  EXPECT_EQ(stream_tell(s), 0u);
  EXPECT_TRUE(stream_has_buffered_input(s));
  // Five bytes are asked for and two come: the pushed-back x first, then the y that was still
  // buffered.
  EXPECT_EQ(read(s, 5), "xy");
  EXPECT_FALSE(stream_has_buffered_input(s));
  EXPECT_EQ(stream_getc(s), -1);
}

TEST_F(Streams, AppendWritesAtTheEndWhereverTheStreamStands) {
  std::ofstream(dir_ / "A.DAT") << "start";
  Stream s = open("A.DAT", "ab+");
  ASSERT_NE(s, 0);
  EXPECT_TRUE(stream_seek(s, 0, 0));
  EXPECT_EQ(stream_getc(s), 's');
  EXPECT_TRUE(write(s, "+end"));
  // The read left the stream at position 1, but the write goes to the end: 5 + 4 = 9.
  EXPECT_EQ(stream_tell(s), 9u);
  EXPECT_TRUE(stream_close(s));
  EXPECT_EQ(host("A.DAT"), "start+end");
  // "ab" makes a missing file.
  s = open("NEW.DAT", "ab");
  ASSERT_NE(s, 0);
  EXPECT_EQ(stream_getc(s), -1);  // not for reading
  EXPECT_TRUE(stream_failed(s));
  stream_close(s);
  EXPECT_TRUE(fs::exists(dir_ / "NEW.DAT"));
}

TEST_F(Streams, SeeksBeforeTheStartFailAndKeepThePosition) {
  std::ofstream(dir_ / "S.DAT") << "abcdef";
  Stream s = open("S.DAT", "rb");
  // The last argument is the origin: 0 the start, 1 the current position, 2 the end. Here 6 - 2
  // gives 4; the two refused seeks below would land at -4 and -1.
  EXPECT_TRUE(stream_seek(s, -2, 2));
  EXPECT_EQ(stream_tell(s), 4u);
  EXPECT_FALSE(stream_seek(s, -10, 2));
  EXPECT_FALSE(stream_seek(s, -5, 1));
  EXPECT_EQ(stream_tell(s), 4u);
  EXPECT_EQ(stream_getc(s), 'e');
  // Beyond the end: reads find the end, a write extends the file.
  stream_close(s);
  s = open("S.DAT", "rb+");
  EXPECT_TRUE(stream_seek(s, 8, 0));
  EXPECT_EQ(stream_getc(s), -1);
  EXPECT_TRUE(write(s, "Z"));
  stream_close(s);
  // Bytes 6 and 7 were skipped by the seek to 8 and read as zeros. The explicit length 9 keeps
  // them in the expected string.
  EXPECT_EQ(host("S.DAT"), std::string("abcdef\0\0Z", 9));
}

TEST_F(Streams, FailuresGiveDosErrorNumbers) {
  EXPECT_EQ(open("MISSING.DAT", "rb"), 0);
  // DOS numbers: 2 is file not found, 3 path not found and 5 access denied.
  EXPECT_EQ(stream_error(), 2);
  EXPECT_EQ(open("NODIR\\X.DAT", "wb"), 0);
  EXPECT_EQ(stream_error(), 3);
  Stream s = open("R.DAT", "wb");
  stream_close(s);
  s = open("R.DAT", "rb");
  EXPECT_FALSE(write(s, "x"));
  EXPECT_EQ(stream_error(), 5);
}

}  // namespace
}  // namespace qel
