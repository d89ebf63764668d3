// Read access to every field of every gateway message. Each accessor takes a
// message that may be absent (nullptr) and yields the field's zero value when
// the message or the field is absent, so a caller can chain them from a reply
// to a field without testing anything on the way. Nothing is copied: texts,
// byte sequences, lists and nested messages are read in place.
#pragma once

#include <cstdint>
#include <string>

#include "vrnpb/vrnpb.pb.h"

namespace vrnpb {

using StringList = google::protobuf::RepeatedPtrField<std::string>;

// The zero values handed out for absent texts and lists; never destroyed, so
// references to them stay valid for the life of the process.
inline const std::string& EmptyString() {
  static const std::string* empty = new std::string();
  return *empty;
}
inline const StringList& EmptyStringList() {
  static const StringList* empty = new StringList();
  return *empty;
}

// The generated classes hold the enumeration fields as int32 so that numbers
// outside the enumeration stay in the field; the accessors give them typed.

// USBFRAME
inline USBFRAME_RequestMethod GetRequestMethod(const USBFRAME* m) {
  return static_cast<USBFRAME_RequestMethod>(m ? m->requestmethod() : 0);
}
inline USBFRAME_ResponseCode GetResponseCode(const USBFRAME* m) {
  return static_cast<USBFRAME_ResponseCode>(m ? m->responsecode() : 0);
}
inline const STATUS* GetStatus(const USBFRAME* m) {
  return m && m->has_status() ? &m->status() : nullptr;
}
inline const CONFIG* GetConfig(const USBFRAME* m) {
  return m && m->has_config() ? &m->config() : nullptr;
}
inline const FTP* GetFtp(const USBFRAME* m) { return m && m->has_ftp() ? &m->ftp() : nullptr; }
inline const CMD* GetCmd(const USBFRAME* m) { return m && m->has_cmd() ? &m->cmd() : nullptr; }
inline const GENCERT* GetGencert(const USBFRAME* m) {
  return m && m->has_gencert() ? &m->gencert() : nullptr;
}
inline const RAWCERT* GetRawcert(const USBFRAME* m) {
  return m && m->has_rawcert() ? &m->rawcert() : nullptr;
}
inline const SIGNCERT* GetSigncert(const USBFRAME* m) {
  return m && m->has_signcert() ? &m->signcert() : nullptr;
}

// STATUS
inline const std::string& GetVersion(const STATUS* m) { return m ? m->version() : EmptyString(); }
inline const std::string& GetTime(const STATUS* m) { return m ? m->time() : EmptyString(); }
inline const std::string& GetIp(const STATUS* m) { return m ? m->ip() : EmptyString(); }
inline bool GetIsNetworkConnected(const STATUS* m) { return m ? m->isnetworkconnected() : false; }
inline bool GetIsDornEmuRunning(const STATUS* m) { return m ? m->isdornemurunning() : false; }
inline bool GetIsDornEmuConnected(const STATUS* m) { return m ? m->isdornemuconnected() : false; }
inline bool GetIsVrnBridgeRunning(const STATUS* m) { return m ? m->isvrnbridgerunning() : false; }
inline bool GetIsVrnApplianceConnected(const STATUS* m) {
  return m ? m->isvrnapplianceconnected() : false;
}
inline bool GetIsVrnWirelessConnected(const STATUS* m) {
  return m ? m->isvrnwirelessconnected() : false;
}
inline bool GetIsHalvexRunning(const STATUS* m) { return m ? m->ishalvexrunning() : false; }
inline bool GetIsHalvexConnected(const STATUS* m) { return m ? m->ishalvexconnected() : false; }
inline bool GetIsWirelessConnected(const STATUS* m) { return m ? m->iswirelessconnected() : false; }
inline const std::string& GetLinkCode(const STATUS* m) { return m ? m->linkcode() : EmptyString(); }
inline uint32_t GetLinkCodeExpiration(const STATUS* m) { return m ? m->linkcodeexpiration() : 0; }
inline const std::string& GetSerialNumber(const STATUS* m) {
  return m ? m->serialnumber() : EmptyString();
}
inline const std::string& GetOsName(const STATUS* m) { return m ? m->osname() : EmptyString(); }
inline const std::string& GetOsVersion(const STATUS* m) {
  return m ? m->osversion() : EmptyString();
}
inline const std::string& GetOsPlatform(const STATUS* m) {
  return m ? m->osplatform() : EmptyString();
}
inline const std::string& GetOsTimestamp(const STATUS* m) {
  return m ? m->ostimestamp() : EmptyString();
}
inline const std::string& GetOsYoctoVersion(const STATUS* m) {
  return m ? m->osyoctoversion() : EmptyString();
}
inline const std::string& GetBootloaderName(const STATUS* m) {
  return m ? m->bootloadername() : EmptyString();
}
inline const std::string& GetBootloaderVersion(const STATUS* m) {
  return m ? m->bootloaderversion() : EmptyString();
}
inline const std::string& GetBootloaderPlatform(const STATUS* m) {
  return m ? m->bootloaderplatform() : EmptyString();
}
inline const std::string& GetBootloaderTimestamp(const STATUS* m) {
  return m ? m->bootloadertimestamp() : EmptyString();
}
inline const std::string& GetBootloaderYoctoVersion(const STATUS* m) {
  return m ? m->bootloaderyoctoversion() : EmptyString();
}

// FACTORY
inline uint32_t GetMagicKey(const FACTORY* m) { return m ? m->magickey() : 0; }
inline const std::string& GetSerialNumber(const FACTORY* m) {
  return m ? m->serialnumber() : EmptyString();
}
inline const std::string& GetMacAddress(const FACTORY* m) {
  return m ? m->macaddress() : EmptyString();
}
inline const std::string& GetEmberPort(const FACTORY* m) {
  return m ? m->emberport() : EmptyString();
}

// SETUP
inline const std::string& GetMode(const SETUP* m) { return m ? m->mode() : EmptyString(); }

// SERVICE
inline const std::string& GetIPv4Address(const SERVICE* m) {
  return m ? m->ipv4address() : EmptyString();
}
inline const std::string& GetIPv4Netmask(const SERVICE* m) {
  return m ? m->ipv4netmask() : EmptyString();
}
inline const std::string& GetIPv4Gateway(const SERVICE* m) {
  return m ? m->ipv4gateway() : EmptyString();
}
inline const std::string& GetIPv4Method(const SERVICE* m) {
  return m ? m->ipv4method() : EmptyString();
}
inline const std::string& GetIPv6Address(const SERVICE* m) {
  return m ? m->ipv6address() : EmptyString();
}
inline uint32_t GetIPv6PrefixLength(const SERVICE* m) { return m ? m->ipv6prefixlength() : 0; }
inline const std::string& GetIPv6Gateway(const SERVICE* m) {
  return m ? m->ipv6gateway() : EmptyString();
}
inline const std::string& GetIPv6Privacy(const SERVICE* m) {
  return m ? m->ipv6privacy() : EmptyString();
}
inline const std::string& GetIPv6Method(const SERVICE* m) {
  return m ? m->ipv6method() : EmptyString();
}
inline const StringList& GetNameservers(const SERVICE* m) {
  return m ? m->nameservers() : EmptyStringList();
}
inline const StringList& GetTimeservers(const SERVICE* m) {
  return m ? m->timeservers() : EmptyStringList();
}
inline const StringList& GetDomains(const SERVICE* m) {
  return m ? m->domains() : EmptyStringList();
}
inline const std::string& GetState(const SERVICE* m) { return m ? m->state() : EmptyString(); }
inline const std::string& GetError(const SERVICE* m) { return m ? m->error() : EmptyString(); }
inline const std::string& GetName(const SERVICE* m) { return m ? m->name() : EmptyString(); }
inline const StringList& GetSecurity(const SERVICE* m) {
  return m ? m->security() : EmptyStringList();
}
inline uint32_t GetStrength(const SERVICE* m) { return m ? m->strength() : 0; }

// CONFIG
inline const FACTORY* GetFactory(const CONFIG* m) {
  return m && m->has_factory() ? &m->factory() : nullptr;
}
inline const SETUP* GetSetup(const CONFIG* m) {
  return m && m->has_setup() ? &m->setup() : nullptr;
}
inline const SERVICE* GetEthernet(const CONFIG* m) {
  return m && m->has_ethernet() ? &m->ethernet() : nullptr;
}
inline const SERVICE* GetWifi(const CONFIG* m) { return m && m->has_wifi() ? &m->wifi() : nullptr; }
inline const SERVICE* GetUSB(const CONFIG* m) { return m && m->has_usb() ? &m->usb() : nullptr; }
inline const SERVICE* GetCell(const CONFIG* m) { return m && m->has_cell() ? &m->cell() : nullptr; }

// FTP
inline const std::string& GetFilename(const FTP* m) { return m ? m->filename() : EmptyString(); }
inline uint32_t GetSeqNum(const FTP* m) { return m ? m->seqnum() : 0; }
inline uint32_t GetLength(const FTP* m) { return m ? m->length() : 0; }
inline bool GetEof(const FTP* m) { return m ? m->eof() : false; }
inline const std::string& GetPayload(const FTP* m) { return m ? m->payload() : EmptyString(); }

// CMD
inline CMD_Operation GetOperation(const CMD* m) {
  return static_cast<CMD_Operation>(m ? m->operation() : 0);
}
inline const std::string& GetShellCmd(const CMD* m) { return m ? m->shellcmd() : EmptyString(); }
inline const std::string& GetShellResp(const CMD* m) { return m ? m->shellresp() : EmptyString(); }

// GENCERT
inline uint32_t GetMagicKey(const GENCERT* m) { return m ? m->magickey() : 0; }
inline uint32_t GetCertFormat(const GENCERT* m) { return m ? m->certformat() : 0; }
inline const std::string& GetIssuer(const GENCERT* m) { return m ? m->issuer() : EmptyString(); }
inline uint32_t GetStartYear(const GENCERT* m) { return m ? m->startyear() : 0; }
inline uint32_t GetEndYear(const GENCERT* m) { return m ? m->endyear() : 0; }

// RAWCERT
inline const std::string& GetCertData(const RAWCERT* m) {
  return m ? m->certdata() : EmptyString();
}
inline const std::string& GetSha256(const RAWCERT* m) { return m ? m->sha256() : EmptyString(); }

// SIGNCERT
inline uint32_t GetMagicKey(const SIGNCERT* m) { return m ? m->magickey() : 0; }
inline const std::string& GetSignature(const SIGNCERT* m) {
  return m ? m->signature() : EmptyString();
}
}  // namespace vrnpb
