#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/wall_clock.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/key_value_store.h"

namespace tellomi {

// Every case starts from a fresh install: an empty store, no services, the real clock.
// Warnings and errors are collected so a case can tell a guarded path from a silent one.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    WallClock::Reset();
    SetLogObserver([this](LogLevel level, std::string_view text) {
      if (level >= LogLevel::Warn) problems_.emplace_back(text);
    });
  }
  void TearDown() override {
    SetLogObserver({});
    WallClock::Reset();
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }

  KeyValueStore& Store() { return ActiveStore(); }

  std::vector<std::string> problems_;
};

}  // namespace tellomi
