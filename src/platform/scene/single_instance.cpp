/*
 * Keeps one process-wide list of reset callbacks, built on first use so static initialisers can
 * register in any order.
 */
#include "platform/scene/single_instance.h"

namespace tellomi {

namespace single_instance_detail {
std::vector<void (*)()>& Resetters() {
  static std::vector<void (*)()> resetters;
  return resetters;
}
}  // namespace single_instance_detail

void ResetAllSingleInstances() {
  for (auto* reset : single_instance_detail::Resetters()) reset();
}

}  // namespace tellomi
