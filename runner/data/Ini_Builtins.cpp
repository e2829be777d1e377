// The ini built-ins: scripts work on one open ini file at a time, read and written in memory and
// saved whole into the save area when closed, replaced by another open, or flushed by command.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runner/data/File_State.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;

namespace {

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kWriteError = "Trying to write to undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";

// The open ini, or null after raising p_error.
IniFile* OpenIni(const char* p_error) {
  std::optional<IniFile>& ini = Files().ini;
  if (!ini) script::ReportRuntimeError("%s", p_error);
  return ini ? &*ini : nullptr;
}

// Closes the open ini (saving it when changed and named); its text, or "" when none is open.
std::string CloseIni() {
  std::optional<IniFile>& ini = Files().ini;
  if (!ini) return {};
  std::string text = ini->ToText();
  ini.reset();
  return text;
}

void ReturnIniText(RValue& r_result, const std::string& p_text) {
  script::RValueSetStringCopy(&r_result, p_text.c_str());
}

DS_BUILTIN(IniOpen) {
  const char* name = script::ArgumentToString(p_args, 0);
  if (!name || !*name) return;
  (void)CloseIni();
  Files().ini = IniFile::OpenNamed(name);
}

DS_BUILTIN(IniOpenFromString) {
  (void)CloseIni();
  IniFile ini;
  if (script::IsKind(p_args[0], script::ValueKind::String))
    ini.OpenFromText(script::ArgumentToString(p_args, 0));
  Files().ini = std::move(ini);
}

DS_BUILTIN(IniClose) {
  ReturnIniText(r_result, CloseIni());
}

// The value under p_args[0], p_args[1] of the open ini, or null (an error when none is open).
const char* ReadIniValue(const RValue* p_args) {
  IniFile* ini = OpenIni(kReadError);
  if (!ini) return nullptr;
  std::string section = script::ArgumentToString(p_args, 0);
  return ini->ReadValue(section, script::ArgumentToString(p_args, 1));
}

DS_BUILTIN(IniReadString) {
  const char* value = ReadIniValue(p_args);
  if (value) return ReturnIniText(r_result, value);
  script::TextTriple text(64);
  text.AppendValue(p_args[2]);
  script::RValueSetStringCopy(&r_result, text.Text());
}

DS_BUILTIN(IniReadReal) {
  const char* value = ReadIniValue(p_args);
  script::RValueSetReal(&r_result, value ? std::atof(value) : script::ArgumentToReal(p_args, 2));
}

void WriteIniValue(const RValue* p_args, const char* p_value) {
  IniFile* ini = OpenIni(kWriteError);
  if (!ini) return;
  std::string section = script::ArgumentToString(p_args, 0);
  std::string key = script::ArgumentToString(p_args, 1);
  (void)ini->WriteValue(section.c_str(), key.c_str(), p_value);
}

DS_BUILTIN(IniWriteString) {
  WriteIniValue(p_args, script::ArgumentToString(p_args, 2));
}

DS_BUILTIN(IniWriteReal) {
  char number[64];
  std::snprintf(number, sizeof number, "%f", script::ArgumentToReal(p_args, 2));
  WriteIniValue(p_args, number);
}

DS_BUILTIN(IniKeyExists) {
  script::RValueSetReal(&r_result, ReadIniValue(p_args) ? 1 : 0);
}

DS_BUILTIN(IniSectionExists) {
  IniFile* ini = OpenIni(kReadError);
  script::RValueSetReal(&r_result, ini && ini->FindSection(script::ArgumentToString(p_args, 0)) ? 1 : 0);
}

DS_BUILTIN(IniKeyDelete) {
  IniFile* ini = OpenIni(kChangeError);
  if (!ini) return;
  std::string section = script::ArgumentToString(p_args, 0);
  (void)ini->DeleteKey(section, script::ArgumentToString(p_args, 1));
}

DS_BUILTIN(IniSectionDelete) {
  IniFile* ini = OpenIni(kChangeError);
  if (ini) (void)ini->DeleteSection(script::ArgumentToString(p_args, 0));
}

const DsBuiltinRow kIniRows[] = {
    {"ini_open_from_string", 1, IniOpenFromString},
    {"ini_open", 1, IniOpen},
    {"ini_close", 0, IniClose},
    {"ini_read_string", 3, IniReadString},
    {"ini_read_real", 3, IniReadReal},
    {"ini_write_string", 3, IniWriteString},
    {"ini_write_real", 3, IniWriteReal},
    {"ini_key_exists", 2, IniKeyExists},
    {"ini_section_exists", 1, IniSectionExists},
    {"ini_key_delete", 2, IniKeyDelete},
    {"ini_section_delete", 1, IniSectionDelete},
};

}  // namespace

std::span<const DsBuiltinRow> IniBuiltins() {
  return kIniRows;
}

}  // namespace data
