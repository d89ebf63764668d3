/*
 * Turns the gateway-sim argument list into SimFlags. ParseFlags walks argv, takes each flag's
 * value either after '=' or from the next argument, and hands the name and value to Apply, which
 * fills the simulator Options, the fault list or the timing log path. Only --expired takes no
 * value. The first error stops parsing, and its text starts with "gateway-sim: ".
 */
#include "tools/gateway-sim/sim_flags.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "vrnconfig/vrnusb/cert_key.h"

namespace gatewaysim {
namespace {

// The end of 2016: a device certificate valid 2015-2016 has expired.
constexpr Validity kExpired{1420070400, 1483228799};

// Every refusal carries this program prefix, which the tests match exactly.
vrn::Error Bad(const std::string& text) { return vrn::Error::New("gateway-sim: " + text); }

// Base 0 lets strtoll take decimal, 0x hex or leading-0 octal. It returns false on empty text, on
// overflow (errno set), on trailing characters or on a value outside [min, max]; for example
// "0x1F" gives 31, and "12a" fails because end stops at 'a'. out is left untouched on failure.
bool ParseNumber(const std::string& text, long long min, long long max, long long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

// The key in the form the program's build takes it.
vrn::Result<std::uint32_t> ParseMagic(const std::string& text) {
  // A rejected key comes back as "bad magic: " plus the exact text given.
  std::optional<std::uint32_t> key = vrnusb::ParseCertKey(text);
  if (!key) return {0, Bad("bad magic: " + text)};
  return {*key, {}};
}

// Only the first '=' splits, so kind never holds '='. "ANY" leaves method unset and NONE leaves
// code unset. The code is tried as a ResponseCode name first, then as any 32-bit signed number.
// Example: "GETCERT=9" gives method GETCERT, code 9, times kEvery.
vrn::Result<Fault> ParseFail(const std::string& arg) {
  auto eq = arg.find('=');
  if (eq == std::string::npos) return {{}, Bad("--fail wants KIND=CODE: " + arg)};
  std::string kind = arg.substr(0, eq), code = arg.substr(eq + 1);
  Fault fault{.action = Fault::kResponseCode, .times = Fault::kEvery};
  vrnpb::USBFRAME::RequestMethod method;
  if (kind != "ANY") {
    if (!vrnpb::USBFRAME::RequestMethod_Parse(kind, &method))
      return {{}, Bad("unknown request " + kind)};
    fault.method = method;
  }
  vrnpb::USBFRAME::ResponseCode named;
  long long number = 0;
  if (vrnpb::USBFRAME::ResponseCode_Parse(code, &named)) {
    fault.code = named;
  } else if (ParseNumber(code, INT32_MIN, INT32_MAX, &number)) {
    fault.code = static_cast<std::int32_t>(number);
  } else if (code != "NONE") {
    return {{}, Bad("unknown response code " + code)};
  }
  return {std::move(fault), {}};
}

// Applies the flag name with value to flags.
vrn::Error Apply(const std::string& name, const std::string& value, SimFlags* flags) {
  Options& o = flags->sim;
  long long number = 0;
  if (name == "--status-serial") {
    o.status.set_serialnumber(value);
  } else if (name == "--link-code") {
    o.status.set_linkcode(value);
  } else if (name == "--link-code-expiration") {
    // The range 0..0xFFFFFFFF keeps the cast to uint32 from truncating.
    if (!ParseNumber(value, 0, 0xFFFFFFFFLL, &number)) return Bad("bad expiration: " + value);
    o.status.set_linkcodeexpiration(static_cast<std::uint32_t>(number));
  } else if (name == "--magic") {
    auto [magic, err] = ParseMagic(value);
    if (err) return err;
    o.magic = magic;
  } else if (name == "--card-cert") {
    o.card_cert_path = value;
  } else if (name == "--files") {
    o.files_dir = value;
  } else if (name == "--cert-cn") {
    o.cert_cn = value;
  } else if (name == "--timing-log") {
    flags->timing_log = value;
  } else if (name == "--fail") {
    auto [fault, err] = ParseFail(value);
    if (err) return err;
    // Repeated --fail flags pile up in the order given; every other flag just overwrites its
    // earlier value.
    flags->faults.push_back(std::move(fault));
  } else {
    return Bad("unknown flag " + name);
  }
  return {};
}

}  // namespace

// argv[0] is skipped. "--name=value" splits at the first '=', so "--expired=x" reaches Apply and
// is refused as an unknown flag. Without '=', the next argument is taken as the value even if it
// starts with "--". A flag in last place without a value is an error.
vrn::Result<SimFlags> ParseFlags(int argc, char** argv) {
  SimFlags flags;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--expired") {
      flags.sim.validity = kExpired;
      continue;
    }
    std::string value;
    auto eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return {{}, Bad("missing value for " + arg)};
    }
    if (auto err = Apply(arg, value, &flags)) return {{}, err};
  }
  return {std::move(flags), {}};
}

}  // namespace gatewaysim
