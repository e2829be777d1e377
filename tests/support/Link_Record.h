#pragma once
// A link record of compiled functions for tests: Install makes the given call sites (code index =
// position; the caller keeps them alive and may change them) the runtime's link record; the record
// is taken away again when the owner goes, after the fixture's TearDown.

#include <cstdint>
#include <span>

#include "runner/script/Script.h"

namespace testing_support {

class TestLinkRecord {
 public:
  TestLinkRecord() = default;
  ~TestLinkRecord() { script::SetLinkRecord(nullptr); }
  TestLinkRecord(const TestLinkRecord&) = delete;
  TestLinkRecord& operator=(const TestLinkRecord&) = delete;

  void Install(std::span<script::CallSite> p_sites) {
    m_link.code_count = static_cast<int32_t>(p_sites.size());
    m_link.call_sites = p_sites.data();
    script::SetLinkRecord(&m_link);
  }

 private:
  script::CompiledCodeLinkRecord m_link{};
};

}  // namespace testing_support
