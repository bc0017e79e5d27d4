// What is built from a loaded table for an output option (an engine, the
// steps around the rows) is built on first use and kept; a table sized anew
// gets its own.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "app/core/dictionary_table.h"
#include "app/core/engine/passes.h"

namespace quillet {

template <typename T>
const T& BuiltFor(const DictionaryTable& table, OutputOption option) {
  static std::mutex mutex;
  static std::map<std::pair<unsigned long long, OutputOption>, std::unique_ptr<T>> built;
  std::lock_guard<std::mutex> lock(mutex);
  auto& entry = built[{table.generation, option}];
  if (!entry) entry = std::make_unique<T>(table, option);
  return *entry;
}

}  // namespace quillet
