#pragma once
// Matching an input layout against a vertex shader, shared by the backends: every input of the
// shader must be fed by an element of the same semantic name (case-insensitive) and index;
// elements the shader does not read are left out. The attribute location of an input is its
// position in the shader's input list.

#include <cstdint>
#include <span>
#include <vector>

#include "runner/gal/Gal.h"

namespace gal {

struct MatchedAttribute {
  uint32_t location = 0;
  Format format = Format::Unknown;
  uint32_t offset = 0;
};

// kInvalidArg when an input has no element or an element has a format no vertex can hold.
[[nodiscard]] Result MatchInputLayout(std::span<const InputElementDesc> p_elements,
                                      const ShaderCode& p_vertex_code,
                                      std::vector<MatchedAttribute>* out_attributes);

}  // namespace gal
