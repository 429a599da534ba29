#pragma once
// A started client at the large (1280 x 1024 screen) or small (800 x 600) table scale.
#include <memory>
#include <string>

#include "support/fake_platform.h"

namespace orvl::test {

inline std::unique_ptr<TestClient> StartedTable(bool small) {
  auto t = std::make_unique<TestClient>();
  if (small) {
    t->fake.system.width = 800;
    t->fake.system.height = 600;
  }
  (*t)->Startup(TestClient::PlayerLine());
  t->fake.sound.played.clear();  // the start-up loop is not the table's sound
  return t;
}

inline const table::Element& Elem(TestClient& t, const std::string& name) {
  const auto id = t->scene.Find(name);
  if (id == table::kNoElem) throw std::runtime_error("no element " + name);
  return t->scene[id];
}

inline table::Rect At(TestClient& t, const std::string& name) { return Elem(t, name).rect; }

inline std::string Tile(int i) { return "MJ_Image(" + std::to_string(i) + ")"; }

}  // namespace orvl::test
