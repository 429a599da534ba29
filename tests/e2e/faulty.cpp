// A program with a chosen fault, for the tests of the end-to-end fixture itself: each kind
// of sanitizer report in a started program must fail the test, and nothing it starts may
// outlive it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int* volatile kept;
volatile int big = INT_MAX;
}  // namespace

int main(int argc, char** argv) {
  const char* fault = argc > 1 ? argv[1] : "";
  if (!std::strcmp(fault, "overflow")) {
    int* a = new int[4];
    a[big & 4] = 1;  // one past the end, unseen by the compiler
    delete[] a;
  } else if (!std::strcmp(fault, "use-after-free")) {
    int* a = new int[4];
    delete[] a;
    a[big & 1] = 1;
  } else if (!std::strcmp(fault, "leak")) {
    kept = new int[64];
    kept = nullptr;
  } else if (!std::strcmp(fault, "signed-overflow")) {
    std::printf("%d\n", big + 1);
  } else if (!std::strcmp(fault, "child")) {
    // A child that stays behind when this program ends.
    if (const pid_t child = ::fork(); child == 0) {
      ::sleep(600);
      ::_exit(0);
    } else {
      std::printf("child %d\n", child);
    }
  }
  std::fflush(stdout);
  return 0;
}
