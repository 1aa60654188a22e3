// The stand-in DOS's file layer: names and aliases, handles, directories,
// searches, and that no DOS path reaches outside the drive directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "pc/dos_drives.h"
#include "pc/dos_files.h"
#include "pc/dos_names.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"
#include "pc/psp.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

TEST(DosNames, TypedNamesBecomeTheirStoredForm) {
  struct Case {
    const char* typed;
    const char* stored;  // null: not a name
  } cases[] = {
      {"readme.txt", "README.TXT"}, {"LongFileName.text", "LONGFILE.TEX"}, {"name.", "NAME"},
      {"a.b.c", nullptr},           {".txt", nullptr},                     {"a b", nullptr},
      {"a*b", nullptr},             {"x+y", nullptr},                      {"~1!#$.{}", "~1!#$.{}"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string out;
    bool ok = dos_normalise(c.typed, &out);
    EXPECT_EQ(ok, c.stored != nullptr) << c.typed;
    if (ok && c.stored) {
      EXPECT_EQ(out, c.stored) << c.typed;
    }
  }
}

TEST(DosNames, HostNamesGetStableUniqueAliases) {
  std::vector<std::string> host = {"data.txt", "DATA.TXT", "Data.txt", "Long File Name.text",
                                   ".profile", "archive.tar.gz", "ok"};
  std::vector<std::string> dos = dos_names_for(host);
  EXPECT_EQ(dos[1], "DATA.TXT");  // the upper-case writer keeps the name
  EXPECT_EQ(dos[6], "OK");
  EXPECT_EQ(dos[3].substr(0, 5), "LONG~");
  EXPECT_EQ(dos[3].substr(8), ".TEX");
  EXPECT_EQ(dos[4].substr(0, 5), "PROF~");
  EXPECT_EQ(dos[5].substr(0, 5), "ARCH~");
  EXPECT_EQ(dos[5].substr(8), ".GZ");
  EXPECT_EQ(std::set<std::string>(dos.begin(), dos.end()).size(), dos.size());
  for (const auto& d : dos) {
    std::string again;
    EXPECT_TRUE(dos_normalise(d, &again)) << d;
    EXPECT_EQ(again, d);
  }
  // The alias of a name does not depend on its neighbours.
  std::vector<std::string> alone = dos_names_for({"Long File Name.text"});
  EXPECT_EQ(alone[0], dos[3]);
  // Without an upper-case writer the first in byte order keeps the name.
  std::vector<std::string> pair = dos_names_for({"data.txt", "Data.txt"});
  EXPECT_EQ(pair[1], "DATA.TXT");
  EXPECT_NE(pair[0], "DATA.TXT");
}

TEST(DosNames, HostNamesShowInCodePage437) {
  struct Case {
    const char* host;
    const char* dos;  // null: an alias, whose start is `alias`
    const char* alias;
  } cases[] = {
      {"caf\xC3\xA9.txt", "CAF\x82.TXT", nullptr},    // é is 82h
      {"\xC3\x9C" "ber", "\x9A" "BER", nullptr},     // Ü is 9Ah
      {"\xE2\x82\xAC" "uro.txt", nullptr, "URO~"},  // the euro sign is not in the code page
      {"caf\xE9.txt", nullptr, "CAF~"},            // not UTF-8
      {"con.txt", nullptr, "CON~"},                 // a device has that name
      {"Com3", nullptr, "COM3~"},
      {"com5", "COM5", nullptr},
  };
  for (const auto& c : cases) {
    std::string dos = dos_names_for({c.host})[0];
    if (c.dos) {
      EXPECT_EQ(dos, c.dos) << c.host;
    } else {
      EXPECT_EQ(dos.substr(0, std::string(c.alias).size()), c.alias) << c.host;
    }
  }
  EXPECT_EQ(host_name_for("M\x9ALL.TXT"), "M\xC3\x9CLL.TXT");
}

TEST(DosNames, PatternsMatchTheDosWay) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true}, {"*.*", "NOEXT", true},     {"*", "NOEXT", true},
      {"*", "README.TXT", false},  {"A?.TXT", "A.TXT", true},  {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false}, {"*.T*", "X.TXT", true},   {"AB*Z.TXT", "ABQ.TXT", true},
      {"readme.txt", "README.TXT", true}, {"*.*", ".", true}, {"*.*", "..", true},
      {"?????????.???", "ABCDEFGH.IJK", true},
  };
  for (const auto& c : cases) {
    FcbName p;
    ASSERT_TRUE(fcb_pattern(c.pattern, &p)) << c.pattern;
    EXPECT_EQ(fcb_match(p, fcb_of(c.name)), c.match) << c.pattern << " " << c.name;
  }
}

// Names parsed into an FCB's drive and name fields, and where the parse
// stops; the default FCBs of a PSP from the first two arguments of a tail.
TEST(DosNames, NamesParseIntoFcbFields) {
  struct Case {
    const char* text;
    int drive;
    const char* fields;
    size_t stop;
  } cases[] = {
      {"foo.txt", 0, "FOO     TXT", 7},          {"  a:Read.Me rest", 1, "READ    ME ", 11},
      {"*.bas", 0, "????????BAS", 5},            {"ab*.t*", 0, "AB??????T??", 6},
      {"verylongname.text", 0, "VERYLONGTEX", 17}, {"a?b.c", 0, "A?B     C  ", 5},
      {",name", 0, "NAME       ", 5},            {"c:", 3, "           ", 2},
      {"/x", 0, "           ", 0},             {"file+more", 0, "FILE       ", 4},
      {"", 0, "           ", 0},
  };
  for (const auto& c : cases) {
    uint8_t fcb[kFcbNameBytes];
    EXPECT_EQ(parse_fcb_name(c.text, 0, fcb), c.stop) << c.text;
    EXPECT_EQ(fcb[0], c.drive) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 1), 11), c.fields) << c.text;
  }
  struct Tail {
    const char* tail;
    const char* first;
    const char* second;
  } tails[] = {
      {" /s a:b.c", "\000           ", "\001B       C  "},
      {" one,two three", "\000ONE        ", "\000TWO        "},
      {" only", "\000ONLY       ", "\000           "},
      {"", "\000           ", "\000           "},
  };
  pc_boot({});
  for (const auto& t : tails) {
    fill_default_fcbs(kPspSeg, kPspFcb1, kPspFcb2, t.tail);
    char first[12], second[12];
    read_block(kPspSeg, kPspFcb1, first, 12);
    read_block(kPspSeg, kPspFcb2, second, 12);
    EXPECT_EQ(std::string(first, 12), std::string(t.first, 12)) << t.tail;
    EXPECT_EQ(std::string(second, 12), std::string(t.second, 12)) << t.tail;
  }
}

// A fresh stand-in PC with C: (and D: when asked) in temporary directories.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("qel_dos_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    c_ = base_ / "c";
    d_ = base_ / "d";
    fs::create_directories(c_);
    fs::create_directories(d_);
    write_host(base_ / "secret.txt", "outside");
    ::setenv("QEL_DRIVE_C", c_.c_str(), 1);
    ::setenv("QEL_DRIVE_D", d_.c_str(), 1);
    pc_boot({});
  }
  void TearDown() override {
    pc_boot({});  // closes what a test left open
    ::unsetenv("QEL_DRIVE_C");
    ::unsetenv("QEL_DRIVE_D");
    fs::remove_all(base_);
  }

  static void write_host(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string read_host(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static constexpr uint16_t kSeg = 0x3000;
  // Puts text at kSeg:off as ASCIIZ.
  static void put(uint16_t off, const std::string& text) {
    write_block(kSeg, off, text.c_str(), text.size() + 1);
  }
  static std::string get(uint16_t off, size_t n) {
    std::string s(n, '\0');
    read_block(kSeg, off, s.data(), n);
    return s;
  }

  // Calls interrupt 21h; returns the error code, or 0 with carry clear.
  static uint16_t dos(uint16_t ax, Regs& r) {
    r.ax = ax;
    r.ds = r.es = kSeg;
    r.flags = 0;
    call_interrupt(0x21, r);
    return r.carry() ? r.ax : 0;
  }
  static uint16_t dos_name(uint16_t ax, const std::string& name, Regs& r) {
    put(0x100, name);
    r.dx = 0x100;
    return dos(ax, r);
  }
  // Opens (or creates) a file; -error on failure.
  static int open(const std::string& name, uint8_t mode = 0) {
    Regs r;
    uint16_t err = dos_name(uint16_t(0x3D00 | mode), name, r);
    return err ? -int(err) : r.ax;
  }
  static int create(const std::string& name) {
    Regs r;
    r.cx = 0;
    uint16_t err = dos_name(0x3C00, name, r);
    return err ? -int(err) : r.ax;
  }
  static void close(int h) {
    Regs r;
    r.bx = uint16_t(h);
    dos(0x3E00, r);
  }
  // Opens the file and closes it again; false if it cannot be opened.
  static bool opens(const std::string& name) {
    int h = open(name);
    if (h < 0) return false;
    close(h);
    return true;
  }
  static uint16_t write(int h, const std::string& text, uint16_t* written = nullptr) {
    Regs r;
    put(0x400, text);
    r.bx = uint16_t(h);
    r.cx = uint16_t(text.size());
    r.dx = 0x400;
    uint16_t err = dos(0x4000, r);
    if (written) *written = r.ax;
    return err;
  }
  static std::string read(int h, uint16_t n) {
    Regs r;
    r.bx = uint16_t(h);
    r.cx = n;
    r.dx = 0x800;
    if (dos(0x3F00, r)) return "<error>";
    return get(0x800, r.ax);
  }
  static uint16_t simple(uint16_t ax, const std::string& name) {
    Regs r;
    return dos_name(ax, name, r);
  }
  // Every name a search with this pattern and attribute finds.
  static std::vector<std::string> find_all(const std::string& pattern, uint16_t attr, uint16_t* first_error = nullptr) {
    Regs r;
    r.dx = 0x1000;
    dos(0x1A00, r);  // DTA at kSeg:1000
    std::vector<std::string> names;
    r.cx = attr;
    uint16_t err = dos_name(0x4E00, pattern, r);
    if (first_error) *first_error = err;
    while (!err) {
      names.push_back(get(0x1000 + 30, 13).c_str());
      err = dos(0x4F00, r);
    }
    return names;
  }

  fs::path base_, c_, d_;
};

TEST_F(DosFiles, CreateWriteReadSeekAndCaseInsensitiveNames) {
  int h = create("c:\\Test.Txt");
  ASSERT_GE(h, 5);
  EXPECT_EQ(write(h, "hello world"), 0);
  Regs r;
  r.bx = uint16_t(h);
  r.cx = 0;
  r.dx = 6;
  EXPECT_EQ(dos(0x4200, r), 0);
  EXPECT_EQ(write(h, "there"), 0);
  close(h);
  EXPECT_EQ(read_host(c_ / "TEST.TXT"), "hello there");  // DOS names are stored in upper case

  write_host(c_ / "data.txt", "host data");
  h = open("DATA.TXT");
  ASSERT_GE(h, 5);
  EXPECT_EQ(read(h, 4), "host");
  EXPECT_EQ(read(h, 100), " data");
  EXPECT_EQ(read(h, 100), "");
  r.bx = uint16_t(h);
  r.cx = 0xFFFF;  // -2 from the end
  r.dx = 0xFFFE;
  EXPECT_EQ(dos(0x4202, r), 0);
  EXPECT_EQ(r.ax, 7);
  EXPECT_EQ(read(h, 10), "ta");
  EXPECT_EQ(write(h, "x"), kDosAccessDenied);  // opened for reading
  close(h);
}

TEST_F(DosFiles, WriteOfNoBytesSetsTheFileEnd) {
  write_host(c_ / "CUT.BIN", "0123456789");
  int h = open("CUT.BIN", 2);
  Regs r;
  r.bx = uint16_t(h);
  r.cx = 0;
  r.dx = 4;
  dos(0x4200, r);
  EXPECT_EQ(write(h, ""), 0);
  close(h);
  EXPECT_EQ(read_host(c_ / "CUT.BIN"), "0123");
}

TEST_F(DosFiles, ErrorsAreDosErrorCodes) {
  fs::create_directories(c_ / "full");
  write_host(c_ / "full" / "x", "x");
  write_host(c_ / "ro.txt", "r");
  fs::permissions(c_ / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(open("MISSING.TXT"), -kDosFileNotFound);
  EXPECT_EQ(open("NODIR\\X.TXT"), -kDosPathNotFound);
  EXPECT_EQ(open("Q:\\X.TXT"), -kDosPathNotFound);
  EXPECT_EQ(open("FULL"), -kDosAccessDenied);  // a directory
  EXPECT_EQ(create("BAD*NAME"), -kDosPathNotFound);
  EXPECT_EQ(simple(0x4100, "RO.TXT"), kDosAccessDenied);
  EXPECT_EQ(simple(0x3A00, "FULL"), kDosAccessDenied);
  EXPECT_EQ(simple(0x3900, "FULL"), kDosAccessDenied);
  EXPECT_EQ(simple(0x3B00, "NOWHERE"), kDosPathNotFound);
  Regs r;
  r.bx = 19;
  EXPECT_EQ(dos(0x3E00, r), kDosInvalidHandle);
  put(0x200, "D:\\MOVED.TXT");
  r.di = 0x200;
  EXPECT_EQ(dos_name(0x5600, "FULL\\X", r), kDosNotSameDevice);
  // 15 handles after the five standard ones, then none.
  std::vector<int> open_handles;
  for (int i = 0; i < kDosHandleCount - kFirstFileHandle; i++) {
    open_handles.push_back(open("FULL\\X"));
    EXPECT_GE(open_handles.back(), 5);
  }
  EXPECT_EQ(open("FULL\\X"), -kDosTooManyFiles);
  for (int h : open_handles) close(h);
  // The current directory cannot be removed.
  fs::create_directories(c_ / "sub");
  EXPECT_EQ(simple(0x3B00, "SUB"), 0);
  EXPECT_EQ(simple(0x3A00, "\\SUB"), kDosCurrentDirectory);
  uint16_t err;
  find_all("*.XYZ", 0, &err);
  EXPECT_EQ(err, kDosNoMoreFiles);
  find_all("NODIR\\*.*", 0, &err);
  EXPECT_EQ(err, kDosPathNotFound);
}

TEST_F(DosFiles, DirectoriesAndCurrentDirectoryPerDrive) {
  EXPECT_EQ(simple(0x3900, "c:\\Work"), 0);
  EXPECT_TRUE(fs::is_directory(c_ / "WORK"));
  EXPECT_EQ(simple(0x3900, "D:TOOLS"), 0);
  EXPECT_EQ(simple(0x3B00, "D:\\TOOLS"), 0);
  EXPECT_EQ(simple(0x3B00, "work"), 0);
  Regs r;
  r.si = 0x300;
  r.dx = 0;
  EXPECT_EQ(dos(0x4700, r), 0);
  EXPECT_EQ(std::string(get(0x300, 64).c_str()), "WORK");
  r.dx = 4;  // D:
  EXPECT_EQ(dos(0x4700, r), 0);
  EXPECT_EQ(std::string(get(0x300, 64).c_str()), "TOOLS");
  r.dx = 5;  // E: is not mounted
  EXPECT_EQ(dos(0x4700, r), kDosInvalidDrive);
  // A relative name on D: uses D:'s own directory.
  int h = create("D:NOTE.TXT");
  ASSERT_GE(h, 5);
  close(h);
  EXPECT_TRUE(fs::exists(d_ / "TOOLS" / "NOTE.TXT"));
  // Select drive D:, then back to C:.
  r.dx = 3;
  dos(0x0E00, r);
  dos(0x1900, r);
  EXPECT_EQ(r.al(), 3);
  r.dx = 9;  // J: is not mounted: ignored
  dos(0x0E00, r);
  dos(0x1900, r);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(simple(0x3B00, ".."), 0);
  EXPECT_EQ(simple(0x3A00, "TOOLS\\"), kDosAccessDenied);  // not empty
  EXPECT_EQ(simple(0x4100, "TOOLS\\NOTE.TXT"), 0);
  EXPECT_EQ(simple(0x3A00, "TOOLS\\"), 0);
  EXPECT_FALSE(fs::exists(d_ / "TOOLS"));
  // Renaming a directory in place; C:'s current directory follows it.
  EXPECT_EQ(simple(0x3B00, "C:\\WORK"), 0);
  put(0x200, "C:\\PLAY");
  r.di = 0x200;
  EXPECT_EQ(dos_name(0x5600, "C:\\WORK", r), 0);
  r.si = 0x300;
  r.dx = 3;
  EXPECT_EQ(dos(0x4700, r), 0);
  EXPECT_EQ(std::string(get(0x300, 64).c_str()), "PLAY");
}

TEST_F(DosFiles, FindFirstAndNextFillTheDta) {
  write_host(c_ / "b.txt", "12345");
  write_host(c_ / "a.txt", "");
  write_host(c_ / "noext", "");
  write_host(c_ / ".hidden", "");
  write_host(c_ / "Long File Name.text", "long");
  fs::create_directories(c_ / "dir");
  write_host(c_ / "dir" / "inner.dat", "");
  EXPECT_EQ(find_all("*.TXT", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(find_all("*", 0), (std::vector<std::string>{"NOEXT"}));
  std::vector<std::string> all = find_all("*.*", 0x16);
  EXPECT_EQ(all.size(), 6u);  // the hidden file and the directory too
  std::vector<std::string> normal = find_all("*.*", 0);
  EXPECT_EQ(normal.size(), 4u);
  // In a subdirectory "." and ".." come first, as directories.
  EXPECT_EQ(find_all("DIR\\*.*", 0x10), (std::vector<std::string>{".", "..", "INNER.DAT"}));
  // The record: attribute, size, name.
  Regs r;
  r.cx = 0;
  ASSERT_EQ(dos_name(0x4E00, "B.TXT", r), 0);
  EXPECT_EQ(peek8(kSeg, 0x1000 + 21), 0x20);
  EXPECT_EQ(peek32(kSeg, 0x1000 + 26), 5u);
  EXPECT_EQ(dos(0x4F00, r), kDosNoMoreFiles);
  // The alias of a long name opens the file.
  std::string alias;
  for (const auto& n : normal)
    if (n.find('~') != std::string::npos) alias = n;
  ASSERT_FALSE(alias.empty());
  int h = open(alias);
  ASSERT_GE(h, 5);
  EXPECT_EQ(read(h, 10), "long");
  close(h);
}

TEST_F(DosFiles, DeletingDuringASearchSkipsNothing) {
  for (char c = 'a'; c <= 'f'; c++) write_host(c_ / (std::string(1, c) + ".tmp"), "");
  Regs r;
  r.dx = 0x1000;
  dos(0x1A00, r);
  r.cx = 0;
  uint16_t err = dos_name(0x4E00, "*.TMP", r);
  int deleted = 0;
  while (!err) {
    EXPECT_EQ(simple(0x4100, get(0x1000 + 30, 13).c_str()), 0);
    deleted++;
    err = dos(0x4F00, r);
  }
  EXPECT_EQ(deleted, 6);
}

TEST_F(DosFiles, NoPathLeadsOutsideTheDrives) {
  fs::create_directories(c_ / "sub");
  fs::create_symlink(base_ / "secret.txt", c_ / "link.txt");
  fs::create_symlink(base_, c_ / "out");
  fs::create_symlink(c_ / "sub", c_ / "in");
  fs::create_symlink(base_ / "none", c_ / "dangling");
  write_host(c_ / "sub" / "inside.txt", "inside");
  const char* paths[] = {
      "..\\SECRET.TXT", "..\\..\\..\\..\\SECRET.TXT", "\\..\\SECRET.TXT", "C:..\\SECRET.TXT",
      "SUB\\..\\..\\SECRET.TXT", "LINK.TXT", "OUT\\SECRET.TXT", "E:\\SECRET.TXT", "/../secret.txt",
      "....\\SECRET.TXT", "...\\SECRET.TXT",
  };
  for (const char* p : paths) EXPECT_LT(open(p), 0) << p;
  std::string host_path = (base_ / "secret.txt").string();
  EXPECT_LT(open(host_path), 0);
  // ".." at the root stays at the root.
  write_host(c_ / "top.txt", "top");
  EXPECT_TRUE(opens("..\\..\\TOP.TXT"));
  // A link inside the drive works; links out of it or nowhere are not seen.
  EXPECT_TRUE(opens("IN\\INSIDE.TXT"));
  std::vector<std::string> names = find_all("*.*", 0x16);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"IN", "SUB", "TOP.TXT"}));
  // Creating through ".." or a dangling link stays inside.
  int h = create("..\\MADE.TXT");
  ASSERT_GE(h, 5);
  close(h);
  EXPECT_TRUE(fs::exists(c_ / "MADE.TXT"));
  EXPECT_FALSE(fs::exists(base_ / "MADE.TXT"));
  fs::create_symlink(base_ / "ghost", c_ / "GHOST");
  EXPECT_EQ(create("GHOST"), -kDosAccessDenied);  // the invisible link is never followed
  h = create("DANGLING");                         // a new file beside the invisible link
  ASSERT_GE(h, 5);
  close(h);
  EXPECT_TRUE(fs::is_symlink(c_ / "dangling"));
  EXPECT_FALSE(fs::exists(base_ / "none"));
  EXPECT_FALSE(fs::exists(base_ / "ghost"));
  EXPECT_NE(simple(0x3900, "..\\..\\OUTSIDE"), 0xFFFF);
  EXPECT_FALSE(fs::exists(base_ / "OUTSIDE"));
  EXPECT_NE(simple(0x4100, "LINK.TXT"), 0);
  EXPECT_TRUE(fs::exists(base_ / "secret.txt"));
  EXPECT_NE(simple(0x3B00, "OUT"), 0);
  Regs r;
  put(0x200, "..\\STOLEN.TXT");
  r.di = 0x200;
  EXPECT_NE(dos_name(0x5600, "LINK.TXT", r), 0);
  EXPECT_EQ(read_host(base_ / "secret.txt"), "outside");
}

TEST_F(DosFiles, FileTimeStampAndClock) {
  int h = create("STAMP.TXT");
  Regs r;
  r.bx = uint16_t(h);
  r.dx = uint16_t((1992 - 1980) << 9 | 3 << 5 | 5);
  r.cx = uint16_t(14 << 11 | 7 << 5 | 15);
  EXPECT_EQ(dos(0x5701, r), 0);
  EXPECT_EQ(write(h, "late write"), 0);
  close(h);
  find_all("STAMP.TXT", 0);
  EXPECT_EQ(peek16(kSeg, 0x1000 + 24), (1992 - 1980) << 9 | 3 << 5 | 5);
  EXPECT_EQ(peek16(kSeg, 0x1000 + 22), 14 << 11 | 7 << 5 | 15);
  // The DOS clock moves; the host clock does not.
  r.cx = 1991;
  r.dx = 12 << 8 | 31;
  dos(0x2B00, r);
  EXPECT_EQ(r.al(), 0);
  dos(0x2A00, r);
  EXPECT_EQ(r.cx, 1991);
  EXPECT_EQ(r.dx, 12 << 8 | 31);
  r.cx = 1991;
  r.dx = 2 << 8 | 30;
  dos(0x2B00, r);
  EXPECT_EQ(r.al(), 0xFF);
  r.cx = 24 << 8;
  r.dx = 0;
  dos(0x2D00, r);
  EXPECT_EQ(r.al(), 0xFF);
  r.cx = 7 << 8 | 5;
  r.dx = 0;
  dos(0x2D00, r);
  dos(0x2C00, r);
  EXPECT_EQ(r.cx, 7 << 8 | 5);
  // Free space is reported in 16-bit cluster counts.
  r.dx = 0;
  dos(0x3600, r);
  EXPECT_NE(r.ax, 0xFFFF);
  EXPECT_EQ(r.cx, 512);
  r.dx = 10;
  dos(0x3600, r);
  EXPECT_EQ(r.ax, 0xFFFF);
}

TEST_F(DosFiles, NulDeviceSwallowsWrites) {
  int h = create("C:\\SUB\\NUL.TXT");
  EXPECT_LT(h, 0);  // the directory is missing
  h = create("NUL");
  ASSERT_GE(h, 5);
  uint16_t n;
  EXPECT_EQ(write(h, "gone", &n), 0);
  EXPECT_EQ(n, 4);
  close(h);
  EXPECT_TRUE(fs::is_empty(c_));
}

TEST_F(DosFiles, ConsoleAndClockDevices) {
  int h = create("..\\con.txt");
  ASSERT_GE(h, 5);
  EXPECT_EQ(write(h, "hi"), 0);
  close(h);
  EXPECT_EQ(peek8(0xB800, 0), 'h');  // through the video BIOS, at the cursor
  EXPECT_EQ(peek8(0xB800, 2), 'i');
  h = open("clock$", 2);
  ASSERT_GE(h, 5);
  // 2 January 1990, 13:45:30.50 (3654 days after 1 January 1980).
  EXPECT_EQ(write(h, std::string("\x46\x0E\x2D\x0D\x32\x1E", 6)), 0);
  std::string record = read(h, 6);
  close(h);
  DosClock c = dos_clock_now();
  EXPECT_EQ(c.year * 10000 + c.month * 100 + c.day, 19900102);
  EXPECT_EQ(c.hour * 100 + c.minute, 1345);
  EXPECT_EQ(record.substr(0, 4), std::string("\x46\x0E\x2D\x0D", 4));
  EXPECT_TRUE(fs::is_empty(c_));
}

// With the directory settled (its listing trusted to lack a name), what
// changes outside the run shows at the next look, and a link listed
// inside the drive that comes to lead out of it is not followed.
TEST_F(DosFiles, KeptListingsFollowTheHostDirectory) {
  fs::create_directories(c_ / "links");
  fs::create_directories(c_ / "real");
  write_host(c_ / "real" / "x.txt", "inside");
  write_host(base_ / "x.txt", "outside");
  fs::create_symlink("../real/x.txt", c_ / "links" / "l.txt");
  write_host(c_ / "old.txt", "old");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(opens("OLD.TXT"));
  EXPECT_TRUE(opens("LINKS\\L.TXT"));
  fs::remove(c_ / "old.txt");
  write_host(c_ / "new.txt", "new");
  EXPECT_EQ(open("OLD.TXT"), -kDosFileNotFound);
  EXPECT_TRUE(opens("NEW.TXT"));
  fs::rename(c_ / "real", c_ / "gone");
  fs::create_directory_symlink(base_, c_ / "real");
  EXPECT_EQ(open("LINKS\\L.TXT"), -kDosFileNotFound);
}

}  // namespace
}  // namespace qel
