/*
 * Both options share the annotation range; their symbol and document ranges differ and never
 * overlap.
 */
#include "app/core/engine/passes.h"

namespace quillet {

std::array<PassRange, 3> PassRanges(OutputOption option) {
  if (option == OutputOption::PinyinFont) return {{{1, 351}, {10002, 62750}, {70000, 93353}}};
  return {{{800, 1073}, {10002, 62750}, {101201, 167264}}};
}

}  // namespace quillet
