// Arbitrary bytes from the server side: arrival in chunks, pump ticks, held departures.
//
// Input: one control byte, then the bytes that arrive.
//   bit 0      InHand on (the receive watchdog counts)
//   bit 1      HoldDepartures on until the stream has arrived
//   bit 2      a spectator's command line
//   bit 3      the proxy ring takes the bytes (DirectMode off)
//   bits 4..6  chunk size: 1, 7, 271, 272, 273, 545, 1000 or everything at once
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/fake_platform.h"

namespace {

constexpr std::size_t kChunks[] = {1, 7, 271, 272, 273, 545, 1000, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  std::span<const std::uint8_t> bytes(data + 1, size - 1);

  orvl::test::TestClient t;
  t.StartConnected((control & 4) ? "bob$tk$127.0.0.1$4000$Room$77"
                                 : orvl::test::TestClient::PlayerLine());
  t.Ticks(4);  // login sent, link watched
  t->st.InHand = (control & 1) != 0;
  t->HoldDepartures = (control & 2) != 0;
  t->link.DirectMode = (control & 8) == 0;

  std::size_t chunk = kChunks[(control >> 4) & 7];
  if (chunk == 0) chunk = bytes.size() ? bytes.size() : 1;
  for (std::size_t at = 0; at < bytes.size() && !t->Ended(); at += chunk) {
    t->OnSocketData(bytes.subspan(at, std::min(chunk, bytes.size() - at)));
    t.Ticks(1);
  }
  if (!t->Ended()) t->HoldDepartures = false;
  // Enough ticks for every whole frame to be dispatched, one per tick.
  const int frames = static_cast<int>(bytes.size() / orvl::wire::kFrameSize);
  for (int i = 0; i < 2 * frames + 8 && !t->Ended(); ++i) t.Ticks(1);
  return 0;
}
