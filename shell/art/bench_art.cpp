// Picture store timings: drawing everything once, and the lookups that the
// table does every time a tile moves (goal: under 5 us each).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "image_store.h"

using orvl::art::ImageStore;

namespace {

QGuiApplication& App() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_art";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

void BM_FirstLoadOfAllPictures(benchmark::State& state) {
  App();
  for (auto _ : state) {
    ImageStore store;
    for (int id : ImageStore::Ids()) benchmark::DoNotOptimize(store.Image(id).constBits());
  }
  state.counters["pictures"] = double(ImageStore::Ids().size());
}
BENCHMARK(BM_FirstLoadOfAllPictures)->Unit(benchmark::kMillisecond);

void BM_FirstLoadOfTableBackgrounds(benchmark::State& state) {
  App();
  for (auto _ : state) {
    ImageStore store;
    benchmark::DoNotOptimize(store.TableBackground(false).constBits());
    benchmark::DoNotOptimize(store.TableBackground(true).constBits());
  }
}
BENCHMARK(BM_FirstLoadOfTableBackgrounds)->Unit(benchmark::kMillisecond);

// A tile changing its picture: the sprite ids of a deal, already drawn once.
void BM_RepeatedLookup(benchmark::State& state) {
  App();
  ImageStore store;
  for (int id : ImageStore::Ids()) store.Image(id);
  int id = 201;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.Image(id).width());
    id = id == 380 ? 201 : id + 1;
  }
}
BENCHMARK(BM_RepeatedLookup);

}  // namespace

BENCHMARK_MAIN();
