#pragma once
// The UI tests' runtime: the script runtime with the UI subsystem's owner and the flexpanel_*
// built-ins, and helpers to make nodes from struct or JSON text and read their boxes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runner/data/Data.h"
#include "runner/ui/Flex_Panel.h"
#include "runner/ui/Ui.h"
#include "tests/support/Builtin_Call.h"

namespace ui::testing_support {

template <typename Base>
class UiTestOn : public ::testing_support::BuiltinCallTestOn<Base> {
 protected:
  void SetUp() override {
    ::testing_support::BuiltinCallTestOn<Base>::SetUp();
    m_ui.emplace();
    RegisterFlexpanelBuiltins();
    data::RegisterJsonFunctions();
  }
  void TearDown() override {
    m_ui.reset();
    ::testing_support::BuiltinCallTestOn<Base>::TearDown();
  }

  // A struct value parsed from JSON text (held until tear-down).
  script::RValue Json(const char* p_text) {
    const script::RValue& value = this->Call("json_parse", {this->Str(p_text)});
    return value;
  }
  // The node a handle names.
  static FlexNodeInfo* NodeOf(const script::RValue& p_handle) {
    return FlexNodeById(int32_t(p_handle.v64 & 0xFFFFFFFF));
  }

  std::optional<UiSystem> m_ui;
};

class UiTest : public UiTestOn<script::testing_support::RuntimeTest> {};

}  // namespace ui::testing_support
