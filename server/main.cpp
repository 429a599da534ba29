// orvl-server: the development game server. For now it only simulates robot hands.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/sim.h"

namespace {

struct Options {
  int simulate = -1;
  std::uint64_t seed = 1;
  bool check = false;
};

bool ParseNumber(const char* s, long long min, long long max, long long& out) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (!s[0] || *end || v < min || v > max) return false;
  out = v;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: orvl-server --simulate N [--seed S] [--check]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    long long v = 0;
    if (a == "--simulate" && i + 1 < argc && ParseNumber(argv[i + 1], 0, 100'000'000, v)) {
      o.simulate = static_cast<int>(v);
      ++i;
    } else if (a == "--seed" && i + 1 < argc && ParseNumber(argv[i + 1], 0, INT64_MAX, v)) {
      o.seed = static_cast<std::uint64_t>(v);
      ++i;
    } else if (a == "--check") {
      o.check = true;
    } else {
      return Usage();
    }
  }
  if (o.simulate < 0) return Usage();

  orvl::server::SimOptions so;
  so.hands = o.simulate;
  so.seed = o.seed;
  so.checkInvariants = o.check;
  orvl::server::SimResult r = orvl::server::Simulate(so);
  std::printf("hands: %d in %.3f s, %.0f hands per second\n", r.hands, r.seconds,
              r.seconds > 0 ? r.hands / r.seconds : 0.0);
  for (std::size_t k = 1; k < r.byEnd.size(); ++k)
    std::printf("  %-18s %d\n", orvl::server::EndKindName(static_cast<orvl::server::EndKind>(k)), r.byEnd[k]);
  std::printf("  %-18s %d\n", "seven pairs", r.sevenPairs);
  std::printf("  %-18s %d\n", "follow the dealer", r.followDealer);
  std::printf("  %-18s %lld\n", "fees", static_cast<long long>(r.fees));
  std::printf("  %-18s %.1f\n", "discards a hand", r.hands ? static_cast<double>(r.discards) / r.hands : 0.0);
  if (!r.error.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", r.error.c_str());
    return 1;
  }
  return 0;
}
