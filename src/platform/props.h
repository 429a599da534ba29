#pragma once
// The outside props plug-in (items, bank, treasure boxes), late-bound through the abstract
// class of its interface header.
#include <memory>

#include "varnel.h"

namespace orvl {

// Finds and creates the plug-in object from the plug-in folder.
class PropsLoader {
 public:
  virtual ~PropsLoader() = default;
  // The plug-in's files are present (stands in for registering them).
  virtual bool FilesPresent() = 0;
  // Null when the plug-in cannot be created.
  virtual std::unique_ptr<Varnel> Create() = 0;
};

}  // namespace orvl
