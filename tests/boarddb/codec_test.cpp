// The little-endian codec: byte order, sign and bounds.
#include <gtest/gtest.h>

#include "boarddb/core/codec.h"

namespace {

TEST(Codec, FixedOffsetRoundTrip) {
  uint8_t b[8] = {};
  codec::PutI32(b, -2);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(codec::GetI32(b), -2);
  codec::PutU16(b, 0x1234);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  EXPECT_EQ(codec::GetI16(b), 0x1234);
  codec::PutF64(b, 1.0 / 60000);
  EXPECT_EQ(codec::GetF64(b), 1.0 / 60000);
  EXPECT_EQ(b[7], 0x3E); // sign and exponent byte of a small positive double
}

TEST(Codec, ReaderStopsAtItsEnd) {
  const uint8_t b[3] = {1, 0, 9};
  codec::ByteReader r{b, sizeof b};
  EXPECT_EQ(r.U16(), 1);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.U16(), 0);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.U8(), 0); // stays failed
}

TEST(Codec, WriterStopsAtItsEnd) {
  uint8_t b[3] = {};
  codec::ByteWriter w{b, sizeof b};
  w.U16(0xBEEF);
  w.U16(0x1111);
  EXPECT_TRUE(w.failed);
  EXPECT_EQ(b[2], 0);
}

} // namespace
