// The Qt shell's painting: one frame of a full table offscreen (goal: under 4 ms at
// 1024 x 768) and a picture looked up by id once it has been drawn (goal: under 5 us).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "client/client.h"
#include "scene_painter.h"
#include "support/fake_platform.h"
#include "table/image_ids.h"
#include "table_widget.h"

namespace {

using orvl::table::ElemId;
using orvl::table::ImageIds;
using orvl::table::kNoElem;
using orvl::test::TestClient;

// A table as busy as a hand makes it: the wall of 136 tiles built, the seat boxes filled,
// dice, compass, dealer and multiple marks, the wild tile, the clock, claim and follow
// bubbles with the claim word, and the action panel with its chi and gang choices.
std::unique_ptr<TestClient> FullTable(bool small) {
  auto t = std::make_unique<TestClient>();
  if (small) {
    t->fake.system.width = 800;
    t->fake.system.height = 600;
  }
  auto& c = **t;
  c.Startup(TestClient::PlayerLine());
  auto& v = c.view;
  auto& sc = c.scene;
  v.ResetTable();
  v.BuildWall();
  v.ShowCompass();
  v.RollDice(3, 4, 5, 6);

  const auto pic = [&](const std::vector<int>& ids, int i, ElemId e) {
    if (e == kNoElem) return;
    v.LoadResourceImage(ImageIds::At(ids, i), e);
    sc.Show(e);
  };
  const auto show = [&](ElemId e) {
    if (e != kNoElem) sc.Show(e);
  };
  const char* faces[] = {"m1", "w2", "m3", "w4"};
  for (int s = 0; s < 4; ++s) {
    v.ShowPortrait(s, faces[s]);
    sc.SetCaption(v.Nid[s], "玩家" + std::to_string(s + 1));
    sc.SetCaption(v.Cash[s], "金币: 12345");
    sc.SetCaption(v.Level[s], "等级: 雀圣");
    for (ElemId e : {v.OK[s], v.ImgShow[s], v.PicLocal[s]}) show(e);
    pic(v.ids.VideoIconIds, 0, v.ImgShow[s]);
  }
  for (int k = 0; k < 2; ++k) {
    pic(v.ids.SeziIds, 2 + k, v.imgsezi[k]);
    pic(v.ids.DiceIds, 3 + k, v.Sai_Image[k]);
  }
  for (ElemId e : {v.Host, v.Zhuang, v.imgBeishu, v.lblDifen, v.Time_Img, v.Number}) show(e);
  v.ShowWealth(true);
  pic(v.ids.TileIds, 27, v.QM_Image);
  for (int k = 0; k < 3; ++k) {
    show(v.Speak[k]);
    show(v.tsSpeak[k]);
  }
  pic(v.ids.WordsIds, 1, v.Words);
  for (int k = 0; k < 5; ++k) pic(v.ids.OperationIds, 3 * k + 1, v.Operation[k]);
  for (int k = 0; k < 6; ++k) pic(v.ids.TileIds, 9 + k, v.Chi[k]);
  for (int k = 0; k < 5; ++k) pic(v.ids.TileIds, 20 + k, v.Gang[k]);
  v.SetStatusLine(0, "东家 玩家1 打出 三万");
  v.SetStatusLine(1, "轮到你出牌，还剩 12 秒");
  return t;
}

int VisibleOnTable(const orvl::table::Scene& sc) {
  int n = 0;
  for (ElemId id : sc.ZOrder()) n += sc[id].form == 0 && sc[id].visible;
  return n;
}

// Arg 0: the 1024 x 768 table; arg 1: the small 800 x 600 one. A painter per frame, as
// a paint event makes one; the pictures are drawn into the cache by a first frame.
void BM_PaintFullTable(benchmark::State& state) {
  const bool small = state.range(0) == 1;
  auto t = FullTable(small);
  const auto& g = (*t)->geometry;
  orvl::shell::ScenePainter painter;
  orvl::shell::TableWidget widget((*t)->scene, painter, nullptr);
  widget.SetSmallBackground(small);
  widget.resize(g.tableW, g.tableH);
  QImage frame(g.tableW, g.tableH, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] {
    QPainter p(&frame);
    widget.PaintScene(p);
  };
  paint();
  for (auto _ : state) {
    paint();
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["elements"] = VisibleOnTable((*t)->scene);
  state.counters["width"] = g.tableW;
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // To look at what was measured: ORVL_BENCH_FRAME=table.png.
  if (const char* out = std::getenv("ORVL_BENCH_FRAME"); out && *out) frame.save(out);
}
BENCHMARK(BM_PaintFullTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every picture id in turn, each drawn once before timing starts.
void BM_PictureAfterFirstLoad(benchmark::State& state) {
  orvl::shell::ScenePainter painter;
  const auto& ids = orvl::table::ResourceIdList();
  for (int id : ids) painter.Picture(id);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(painter.Picture(ids[i]));
    i = i + 1 == ids.size() ? 0 : i + 1;
  }
  state.counters["pictures"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_PictureAfterFirstLoad);

}  // namespace

// The widgets and the font database need an application object before any benchmark.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
