// The Linux answers to the platform queries.
#include "runner/host/Platform_Queries.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "runner/data/Data.h"
#include "runner/host/Window_Main.h"
#include "runner/platform/Desktop_Open.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

namespace host {

namespace {

constexpr size_t kLocalePartLimit = 15;
constexpr std::string_view kDeviceIdSalt = "tessarine-device-id:";

bool StartsWithNoCase(std::string_view p_text, std::string_view p_prefix) {
  if (p_text.size() < p_prefix.size()) return false;
  for (size_t i = 0; i < p_prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(p_text[i])) != p_prefix[i]) return false;
  return true;
}

}  // namespace

LocaleParts ParseLocaleName(std::string_view p_name) {
  const size_t end = p_name.find_first_of(".@");
  std::string_view base = p_name.substr(0, end);
  if (base.empty() || base == "C" || base == "POSIX") return {"en", "US"};
  const size_t underscore = base.find('_');
  LocaleParts parts;
  parts.language = std::string(base.substr(0, std::min(underscore, kLocalePartLimit)));
  if (underscore != std::string_view::npos)
    parts.region = std::string(base.substr(underscore + 1).substr(0, kLocalePartLimit));
  return parts;
}

LocaleParts GetOsLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return ParseLocaleName(value);
  return ParseLocaleName("");
}

double OsVersionFromRelease(std::string_view p_release) {
  size_t at = 0;
  auto number = [&](int64_t* out_value) {
    const size_t start = at;
    int64_t value = 0;
    while (at < p_release.size() && std::isdigit(static_cast<unsigned char>(p_release[at])) && value < 65536)
      value = value * 10 + (p_release[at++] - '0');
    *out_value = value;
    return at > start;
  };
  int64_t major = 0;
  int64_t minor = 0;
  if (!number(&major) || at >= p_release.size() || p_release[at++] != '.' || !number(&minor)) return -1.0;
  return double(major) * 65536.0 + double(minor);
}

double GetOsVersion() {
  utsname name{};
  if (uname(&name) != 0) return -1.0;
  return OsVersionFromRelease(name.release);
}

bool IsInternetConnected() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool connected = false;
  for (const ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next)
    connected = entry->ifa_addr && (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) &&
                !(entry->ifa_flags & IFF_LOOPBACK);
  freeifaddrs(list);
  return connected;
}

std::string GetMachineId() {
  std::ifstream file("/etc/machine-id");
  std::string id;
  if (!file || !std::getline(file, id) || id.empty()) return "NOT SUPPORTED";
  data::Sha1Context context;
  context.Update(kDeviceIdSalt.data(), kDeviceIdSalt.size());
  context.Update(id.data(), id.size());
  if (!context.Finish()) return "NOT SUPPORTED";
  char text[41];
  data::FormatSha1(context, text);
  return text;
}

double GetDisplayDpi() {
  platform::PlatformWindow* window = MainWindow();
  return window ? window->DisplayDpi() : platform::kDefaultDpi;
}

std::string NormaliseUrl(std::string_view p_address) {
  std::string url(p_address);
  for (char& c : url)
    if (c == '\\') c = '/';
  for (size_t at = 0; (at = url.find("//", at)) != std::string::npos;) {
    if (at > 0 && url[at - 1] == ':') {
      ++at;
      continue;
    }
    url.erase(at, 1);
  }
  return url;
}

UrlCheck CheckUrl(std::string_view p_address) {
  const size_t colon = p_address.find(':');
  if (colon == std::string_view::npos || colon == 1) return UrlCheck::MissingProtocol;
  for (std::string_view scheme : {"http:", "https:", "mailto:"})
    if (StartsWithNoCase(p_address, scheme)) return UrlCheck::Web;
  return UrlCheck::Unsupported;
}

double OpenURL(const std::string& p_address) {
  if (platform::OpenWithDesktop(NormaliseUrl(p_address))) return 0.0;
  platform::DebugConsole().OutputError("OpenURL: the desktop's handler could not be started.\n");
  return 1.0;
}

}  // namespace host
