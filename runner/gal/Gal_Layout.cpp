/*
 * Walks the shader's inputs, finds the element feeding each, and records where its data lies in a
 * vertex. Results gather in a local list, so a refusal leaves the caller's vector untouched.
 */
#include "runner/gal/Gal_Layout.h"

#include <strings.h>

namespace gal {

namespace {

bool IsVertexFormat(Format p_format) {
  switch (p_format) {
    case Format::R32Float:
    case Format::R32G32Float:
    case Format::R32G32B32Float:
    case Format::R32G32B32A32Float:
    case Format::R8G8B8A8Unorm:
    case Format::R8G8B8A8Uint:
      return true;
    default:
      return false;
  }
}

const InputElementDesc* FindElement(std::span<const InputElementDesc> p_elements,
                                    const ShaderInput& p_input) {
  for (const InputElementDesc& element : p_elements) {
    // strcasecmp needs two real strings, so a null name matches nothing.
    if (element.semantic_name == nullptr || p_input.semantic == nullptr) continue;
    if (element.semantic_index != p_input.semantic_index) continue;
    // With duplicate elements the first one wins.
    if (strcasecmp(element.semantic_name, p_input.semantic) == 0) return &element;
  }
  return nullptr;
}

}  // namespace

Result MatchInputLayout(std::span<const InputElementDesc> p_elements, const ShaderCode& p_vertex_code,
                        std::vector<MatchedAttribute>* out_attributes) {
  std::vector<MatchedAttribute> attributes;
  for (uint32_t i = 0; i < p_vertex_code.inputs.size(); ++i) {
    const InputElementDesc* element = FindElement(p_elements, p_vertex_code.inputs[i]);
    // Only slot 0 passes, as the device binds a single vertex buffer.
    if (element == nullptr || element->input_slot != 0 || !IsVertexFormat(element->format))
      return kInvalidArg;
    // Location follows the shader's list: an input at index 1 gets location 1 even if its element
    // comes first.
    attributes.push_back({.location = i, .format = element->format, .offset = element->byte_offset});
  }
  *out_attributes = std::move(attributes);
  return kOk;
}

}  // namespace gal
