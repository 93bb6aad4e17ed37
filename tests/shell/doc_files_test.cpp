// Document files: strict UTF-8 reading and atomic writing that keeps the
// target's permissions and never leaves half a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/doc_files.h"
#include "support/temp_dir.h"

using namespace tarvio;
using tarvio::testing::TempDir;
using tarvio::testing::as_unprivileged;
using tarvio::testing::mode_of;
using tarvio::testing::read_bytes;
using tarvio::testing::write_bytes;

// A NUL byte is valid UTF-8. Overlong forms, surrogates, values above U+10FFFF, stray continuation
// bytes and sequences cut short are all refused.
TEST(Utf8, AcceptsWellFormedAndRefusesTheRest) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", "# Design\n", true},
      {"two to four bytes", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", true},
      {"nul byte", std::string("a\0b", 3), true},
      {"latin-1 byte", "caf\xE9", false},
      {"lone continuation", "\x80", false},
      {"truncated sequence at end", "\xE2\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.what;
}

// The text has an em dash and no final newline, so the comparison shows that no bytes are added,
// removed or re-encoded.
TEST(ReadTextFile, ReadsTheWholeFileExactly) {
  TempDir dir;
  const std::string text = "# Tarvio design\n\n\xE2\x80\x94 no final newline";
  write_bytes(dir / "a.md", text);
  const auto r = read_text_file(dir / "a.md");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text, text);
}

// Failures from the system come back as the system's error text, and the reader's own refusals
// come back as the named constants.
TEST(ReadTextFile, FailsWithATextSayingWhy) {
  TempDir dir;
  write_bytes(dir / "latin1.md", "caf\xE9");
  std::filesystem::create_directory(dir / "folder.md");
  write_bytes(dir / "secret.md", "x");
  ::chmod((dir / "secret.md").c_str(), 0000);

  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {dir / "latin1.md", kNotUtf8Text},
      {dir / "missing.md", "No such file or directory"},
      {dir / "folder.md", kNotRegularText},
  };
  for (const auto& c : cases) {
    const auto r = read_text_file(c.path);
    EXPECT_FALSE(r.ok) << c.path;
    EXPECT_EQ(r.error, c.error) << c.path;
  }
  // This case runs without privileges, because a privileged user could read a mode 0000 file
  // anyway.
  const std::string denied = as_unprivileged([&] { return read_text_file(dir / "secret.md").error; });
  EXPECT_EQ(denied, "Permission denied");
}

// Each kind of file that cannot be a document must be refused from its metadata alone. The link to
// /dev/zero is followed and judged by its target.
TEST(ReadTextFile, OddFilesAnswerAtOnceWithoutReadingThem) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.md").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.md");
  std::filesystem::create_directory(dir / "folder.md");
  {
    // WHY: sparse, so the test writes almost nothing to disk.
    std::ofstream(dir / "huge.md") << "x";
    // This is one byte over the limit, so it must fail with kTooLargeText.
    std::filesystem::resize_file(dir / "huge.md", kMaxDocumentBytes + 1);
  }
  std::ofstream(dir / "at-limit.md").close();
  // A file of exactly kMaxDocumentBytes is accepted, which shows that the limit is inclusive.
  std::filesystem::resize_file(dir / "at-limit.md", kMaxDocumentBytes);
  write_bytes(dir / "latin1.md", "caf\xE9");
  write_bytes(dir / "ok.md", "## Bucket: Zero\n");

  struct Case {
    const char* name;
    const char* error;  // nullptr: reads the content
  };
  const Case cases[] = {
      {"fifo.md", kNotRegularText}, {"zero.md", kNotRegularText}, {"folder.md", kNotRegularText},
      {"huge.md", kTooLargeText},   {"latin1.md", kNotUtf8Text},  {"at-limit.md", nullptr},
      {"ok.md", nullptr},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const auto r = read_text_file(dir / c.name);
    // WHY: refused before reading, so at once even on a busy machine; a
    // FIFO or a device that were read would block or never end.
    if (c.error != nullptr) {
      // One second is far more than a metadata check needs. It still catches a read of the FIFO,
      // which would block, or of /dev/zero, which would never end.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
      EXPECT_FALSE(r.ok) << c.name;
      EXPECT_EQ(r.error, c.error) << c.name;
    } else {
      ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
      EXPECT_EQ(r.text, read_bytes(dir / c.name)) << c.name;
    }
  }
}

// Unlike read_text_file, which follows the /dev/zero link above, the reading that works relative
// to an open folder refuses a link and does not read through it.
TEST(ReadTextFileAt, RefusesALinkInsteadOfFollowingIt) {
  TempDir dir;
  write_bytes(dir / "real.md", "## Bucket: Zero\n");
  std::filesystem::create_symlink(dir / "real.md", dir / "link.md");
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  const auto linked = read_text_file_at(folder, "link.md");
  EXPECT_FALSE(linked.ok);
  EXPECT_EQ(linked.error, kNotRegularText);
  const auto real = read_text_file_at(folder, "real.md");
  EXPECT_TRUE(real.ok) << real.error;
  EXPECT_EQ(real.text, "## Bucket: Zero\n");
  ::close(folder);
}

// With umask 022, the usual creation mode 0666 becomes 0644. The folder must hold exactly one
// entry, which shows the temporary file did not stay behind.
TEST(WriteTextFileAtomic, CreatesAFileWithTheUsualPermissions) {
  TempDir dir;
  const mode_t old = ::umask(022);
  EXPECT_EQ(write_text_file_atomic(dir / "new.md", "hello"), "");
  ::umask(old);
  EXPECT_EQ(read_bytes(dir / "new.md"), "hello");
  EXPECT_EQ(mode_of(dir / "new.md"), 0644u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

// The new text is shorter than the old one, so a leftover tail of old bytes would show up here.
// The 0640 mode must carry over to the replacement.
TEST(WriteTextFileAtomic, ReplacesContentAndKeepsTheFilesMode) {
  TempDir dir;
  write_bytes(dir / "doc.md", "a much longer old content than the new one");
  ::chmod((dir / "doc.md").c_str(), 0640);
  EXPECT_EQ(write_text_file_atomic(dir / "doc.md", "short"), "");
  EXPECT_EQ(read_bytes(dir / "doc.md"), "short");
  EXPECT_EQ(mode_of(dir / "doc.md"), 0640u);
}

// The link must stay a link, and the new text must land in the file it points to.
TEST(WriteTextFileAtomic, WritesThroughALink) {
  TempDir dir;
  write_bytes(dir / "real.md", "old");
  std::filesystem::create_symlink(dir / "real.md", dir / "link.md");
  EXPECT_EQ(write_text_file_atomic(dir / "link.md", "new"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.md"));
  EXPECT_EQ(read_bytes(dir / "real.md"), "new");
}

// The writes run without privileges so that the permission checks apply. Each failure must leave
// the existing files unchanged and must not create the new one.
TEST(WriteTextFileAtomic, FailuresLeaveTheTargetAsItWas) {
  TempDir dir;
  std::filesystem::create_directory(dir / "locked");
  write_bytes(dir / "locked/doc.md", "kept");
  ::chmod((dir / "locked").c_str(), 0555);
  write_bytes(dir / "readonly.md", "kept too");
  ::chmod((dir / "readonly.md").c_str(), 0444);

  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {dir / "locked/doc.md", "Permission denied"},  // read-only folder
      {dir / "locked/new.md", "Permission denied"},
      {dir / "readonly.md", "Permission denied"},  // read-only file in a writable folder
      {dir / "missing/doc.md", "No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(as_unprivileged([&] { return write_text_file_atomic(c.path, "changed"); }), c.error) << c.path;
  }
  EXPECT_EQ(read_bytes(dir / "locked/doc.md"), "kept");
  EXPECT_EQ(read_bytes(dir / "readonly.md"), "kept too");
  EXPECT_FALSE(std::filesystem::exists(dir / "locked/new.md"));
  // Aiming the write at a folder fails with the system's text for that case.
  EXPECT_EQ(write_text_file_atomic(dir.path(), "x"), "Is a directory");
}
