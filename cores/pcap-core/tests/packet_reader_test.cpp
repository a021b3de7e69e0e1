// The packet-byte reader: the bytes of every read whatever the order, the errors of reading a packet alone,
// and what it asks of the file: one window per run of packets in file order, one read of its own bytes for an
// isolated packet.
#include <gtest/gtest.h>

#include <cstring>

#include "pcap/capture/packet_reader.hpp"
#include "support/temp_dir.hpp"

namespace packet_reader_test {

namespace {

using pcap::PacketByteReader;

class PacketReader : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    path_ = dir_.file("source.bin");
    std::string bytes(256, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    pcaptest::write_file(path_, bytes);
  }
  std::string path_;
};

// Every read gives what the file holds at its offset, whatever the order and length of the reads, through
// both the view and the copy, and fails only where reading the bytes alone would.
TEST_F(PacketReader, GivesTheBytesOfEveryRead) {
  struct Read {
    std::uint64_t offset;
    std::size_t length;
    const char* error;
  } reads[] = {
      {0, 4, nullptr},    {4, 6, nullptr},   {14, 6, nullptr},    // following reads, then across the window's end
      {36, 8, nullptr},   {60, 0, nullptr},  {8, 4, nullptr},     // a gap, an empty read, back before the window
      {100, 40, nullptr}, {140, 16, nullptr},                     // longer than the window, then a full window
      {250, 10, "failed to fill whole buffer"}, {252, 4, nullptr}, // past the end, then the last bytes
      {240, 8, nullptr},  {256, 1, "failed to fill whole buffer"}, {300, 0, "failed to fill whole buffer"},
  };
  for (bool copy : {false, true}) {
    PacketByteReader reader(path_, 16);
    for (const Read& r : reads) {
      std::vector<std::uint8_t> got(r.length, 0xEE);
      tindral::Result<void> done;
      if (copy) {
        done = reader.read_into(r.offset, got);
      } else if (auto view = reader.view(r.offset, r.length); view) {
        got.assign(view->begin(), view->end());
      } else {
        done = tindral::fail(view.error());
      }
      if (r.error) {
        ASSERT_FALSE(done) << r.offset;
        EXPECT_EQ(done.error().message, r.error) << r.offset;
        EXPECT_EQ(done.error().kind, tindral::ErrorKind::Io);
        continue;
      }
      ASSERT_TRUE(done) << r.offset << ": " << done.error().message;
      ASSERT_EQ(got.size(), r.length);
      for (std::size_t i = 0; i < r.length; ++i) EXPECT_EQ(got[i], r.offset + i) << r.offset;
    }
  }
}

// Reading in file order costs one read per window; a sparse selection reads only its own bytes, never a window
// per packet; the first read of a reader is an isolated one.
TEST_F(PacketReader, ReadsAWindowOnlyForPacketsInFileOrder) {
  PacketByteReader sequential(path_, 64);
  for (std::uint64_t offset = 0; offset + 10 <= 256; offset += 16) ASSERT_TRUE(sequential.view(offset, 10));
  // The first read alone, then windows of 64 bytes at 16, 80, 144 and 208.
  EXPECT_EQ(sequential.stats().reads, 5u);

  // Packets far apart (more than record headers and padding between them), forwards and backwards.
  const std::string big = dir_.file("big.bin");
  pcaptest::write_file(big, std::string(40000, 'x'));
  PacketByteReader sparse(big, 64);
  for (std::uint64_t offset : {0, 10000, 3000, 30000, 20000}) ASSERT_TRUE(sparse.view(offset, 8));
  EXPECT_EQ(sparse.stats().reads, 5u);
  EXPECT_EQ(sparse.stats().bytes, 5u * 8);

  PacketByteReader single(path_, 64);
  ASSERT_TRUE(single.view(40, 10));
  EXPECT_EQ(single.stats().bytes, 10u);
}

TEST_F(PacketReader, OpensOnceAndReportsAMissingFile) {
  PacketByteReader missing(dir_.file("gone.pcap"));
  auto opened = missing.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "No such file or directory");
  EXPECT_EQ(opened.error().kind, tindral::ErrorKind::Io);
  EXPECT_FALSE(missing.view(0, 1));

  // The size is taken at the open: the file is read as it was then.
  PacketByteReader reader(path_);
  ASSERT_TRUE(reader.open());
  ASSERT_TRUE(reader.open());
  auto last = reader.view(255, 1);
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)[0], 255);
}

}  // namespace

}  // namespace packet_reader_test
