/*
 * Writes the tree of packages, files, functions and options into one shared payload, from the top
 * down. Each level makes labels for its children, writes a count and a table of references to
 * them, then binds each label as that child's record begins. The payload becomes a chunk after the
 * last package, when every label referred to has been bound.
 */
#include "tools/wad/Wad_Extensions.h"

#include <utility>

namespace wad {

namespace {

// The argument count goes before the types because the record has no fixed length; a function
// without arguments ends with a count of 0.
void AddFunction(Blob& r_payload, const ExtensionFunctionDesc& p_function, Label p_label) {
  r_payload.Bind(p_label);
  r_payload.Text(p_function.name);
  r_payload.I32(p_function.id);
  r_payload.I32(p_function.kind);
  r_payload.I32(p_function.return_type);
  r_payload.Text(p_function.external_name);
  r_payload.U32(uint32_t(p_function.argument_types.size()));
  for (int32_t type : p_function.argument_types) r_payload.I32(type);
}

void AddFile(WadWriter& p_writer, Blob& r_payload, const ExtensionFileDesc& p_file, Label p_label) {
  std::vector<Label> functions;
  for (size_t i = 0; i < p_file.functions.size(); ++i) functions.push_back(p_writer.NewLabel());
  r_payload.Bind(p_label);
  r_payload.Text(p_file.file_name);
  // The final function goes before the init function, the reverse of their order in the struct;
  // swapping these two lines would exchange their roles for a reader of the chunk.
  r_payload.OptionalText(p_file.final_function);
  r_payload.OptionalText(p_file.init_function);
  r_payload.I32(p_file.kind);
  r_payload.U32(uint32_t(functions.size()));
  for (Label label : functions) r_payload.Ref(Offset::At(label));
  for (size_t i = 0; i < p_file.functions.size(); ++i)
    AddFunction(r_payload, p_file.functions[i], functions[i]);
}

void AddPackage(WadWriter& p_writer, Blob& r_payload, const ExtensionPackageDesc& p_package, Label p_label) {
  // Both lists get a label even when they have no entries: the package record then points to a
  // list whose count is 0, not to offset 0.
  Label file_list = p_writer.NewLabel();
  Label option_list = p_writer.NewLabel();
  r_payload.Bind(p_label);
  r_payload.Text(p_package.origin_name);
  r_payload.Text(p_package.name);
  r_payload.OptionalText(p_package.version);
  r_payload.OptionalText(p_package.extra_text);
  r_payload.Ref(Offset::At(file_list));
  r_payload.Ref(Offset::At(option_list));
  std::vector<Label> files;
  for (size_t i = 0; i < p_package.files.size(); ++i) files.push_back(p_writer.NewLabel());
  r_payload.Bind(file_list);
  r_payload.U32(uint32_t(files.size()));
  for (Label label : files) r_payload.Ref(Offset::At(label));
  for (size_t i = 0; i < p_package.files.size(); ++i)
    AddFile(p_writer, r_payload, p_package.files[i], files[i]);
  std::vector<Label> options;
  for (size_t i = 0; i < p_package.options.size(); ++i) options.push_back(p_writer.NewLabel());
  r_payload.Bind(option_list);
  r_payload.U32(uint32_t(options.size()));
  for (Label label : options) r_payload.Ref(Offset::At(label));
  for (size_t i = 0; i < p_package.options.size(); ++i) {
    r_payload.Bind(options[i]);
    r_payload.Text(p_package.options[i].name);
    r_payload.Text(p_package.options[i].value_base64);
    r_payload.I32(p_package.options[i].type);
  }
}

}  // namespace

void AddExtensions(WadWriter& p_writer, const std::vector<std::optional<ExtensionPackageDesc>>& p_packages) {
  Blob payload;
  std::vector<std::optional<Label>> labels;
  payload.U32(uint32_t(p_packages.size()));
  for (const std::optional<ExtensionPackageDesc>& package : p_packages) {
    // A missing package keeps a place in labels, so the index matches p_packages in the loop
    // below. For packages A, none, B the count is 3 and the table holds A's offset, 0 and B's
    // offset, which leaves B at index 2.
    labels.push_back(package ? std::optional<Label>(p_writer.NewLabel()) : std::nullopt);
    payload.Ref(labels.back() ? Offset::At(*labels.back()) : Offset::None());
  }
  for (size_t i = 0; i < p_packages.size(); ++i)
    if (p_packages[i]) AddPackage(p_writer, payload, *p_packages[i], *labels[i]);
  p_writer.AddChunk("EXTN", std::move(payload));
}

}  // namespace wad
