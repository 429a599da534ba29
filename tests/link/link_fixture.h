#pragma once
// A logged-in client on the fake platform whose login frame has gone out.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "support/fake_platform.h"
#include "support/frames.h"

namespace orvl::test {

// A frame whose tag numbers it: the router copies the tag of each dispatched frame into
// LinkTag, so frames tagged 1, 2, 3... show how many have been dispatched.
inline wire::Frame Tagged(int number, int tag) {
  return FrameOf(number).Tag(static_cast<std::uint8_t>(tag >> 8),
                             static_cast<std::uint8_t>(tag & 0xFF));
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    t.Ticks(4);  // the login task's first run sends the login frame
    ASSERT_EQ(t.fake.socket.Frames().size(), 1u);
    t.fake.socket.raw.clear();
  }

  Link& link() { return t->link; }
  int LastDispatched() { return link().LinkTag[0] * 256 + link().LinkTag[1]; }
  std::vector<wire::Frame> Sent() { return t.fake.socket.Frames(); }
  // Decodes a frame at once, without the pump and without dispatching it.
  wire::Received ParseNow(const wire::Frame& f) {
    link().OnData(f);
    return link().ParseFrame().value();
  }
  // Decodes a frame and routes it at once, without the pump.
  void DispatchNow(const wire::Frame& f) { t->router.Dispatch(ParseNow(f)); }

  TestClient t;
};

}  // namespace orvl::test
