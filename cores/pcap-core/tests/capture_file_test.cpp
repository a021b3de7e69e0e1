// The buffered capture file: every view, position and end of file equals reading the file byte range by byte
// range, across buffer refills, reads longer than the buffer, skips and seeks in both directions.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pcap/capture/capture_file.hpp"
#include "support/pcap_writer.hpp"
#include "support/temp_dir.hpp"

namespace capture_file_test {

namespace {

TEST(CaptureFile, ViewsAndPositionsMatchTheFileUnderRandomReadsSkipsAndSeeks) {
  pcaptest::TempDir dir;
  const std::size_t buffer = pcap::CaptureFile::kBufferSize;
  std::string content(buffer * 4 + 1234, '\0');
  std::mt19937 rng(7);
  for (char& c : content) c = static_cast<char>(rng());
  const std::string path = dir.file("f.bin");
  pcaptest::write_file(path, content);

  auto file = pcap::CaptureFile::open(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size().value(), content.size());
  std::uint64_t pos = 0;
  for (int step = 0; step < 3000; ++step) {
    const unsigned op = rng() % 10;
    if (op < 6) {
      // Mostly small reads, now and then one longer than the buffer.
      const std::size_t n = rng() % 20 == 0 ? buffer + rng() % buffer : rng() % 2000;
      auto got = file->read_up_to(n);
      ASSERT_TRUE(got);
      const std::size_t want = pos >= content.size() ? 0 : std::min<std::size_t>(n, content.size() - pos);
      ASSERT_EQ(got->size(), want) << "step " << step;
      ASSERT_EQ(pcaptest::bytes_text(*got), content.substr(std::min<std::size_t>(pos, content.size()), want));
      pos += want;
    } else if (op < 8) {
      const std::uint64_t n = rng() % 5000;
      ASSERT_TRUE(file->skip(n));
      pos += n;
    } else {
      pos = rng() % (content.size() + 100);
      ASSERT_TRUE(file->seek(pos));
    }
    ASSERT_EQ(file->position(), pos) << "step " << step;
  }

  ASSERT_TRUE(file->seek(content.size() - 3));
  auto short_read = file->read_exact(10);
  ASSERT_FALSE(short_read);
  EXPECT_EQ(short_read.error(), pcap::CaptureReadError::io("failed to fill whole buffer"));
  EXPECT_EQ(file->position(), content.size());
  EXPECT_TRUE(file->reserve(buffer * 8));
  EXPECT_FALSE(file->reserve(SIZE_MAX));
}

}  // namespace

}  // namespace capture_file_test
