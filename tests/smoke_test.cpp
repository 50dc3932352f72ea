// The first check the build ran: the stream's block-size rule at its two smallest steps, a
// quick sign that the markup library links and behaves.
#include <gtest/gtest.h>

#include "markup/ob_stream.h"

TEST(Smoke, BlockSizeRule) {
  EXPECT_EQ(ob_block_size(1024), 8092);
  EXPECT_EQ(ob_block_size(8192), 16184);
}
