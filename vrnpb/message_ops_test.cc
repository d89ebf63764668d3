/*
 * Tests the accessor functions, Reset, Descriptor and the MergeFrom copy on gateway messages,
 * built directly or decoded with Unmarshal from hex byte strings. Encoded marshals a message back
 * to hex so that results compare as text. The accessor tests check that reads through absent
 * messages give zero values and that results are references into the message. The copy tests check
 * that a merged copy keeps unknown data and present empty values, and shares no storage with its
 * source.
 */
#include "vrnpb/message_ops.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testsupport/bytes.h"
#include "vrnpb/accessors.h"
#include "vrnpb/codec.h"
#include "vrnpb/enums.h"

namespace vrnpb {
namespace {

using testsupport::Bytes;
using testsupport::Hex;

// Copies the list into a vector so that EXPECT_EQ can compare it with a literal list.
std::vector<std::string> List(const StringList& list) { return {list.begin(), list.end()}; }

std::string Encoded(const google::protobuf::Message& m) {
  auto [bytes, err] = Marshal(m);
  // A marshal failure is reported with its text, and the hex of whatever bytes came back is still
  // returned.
  EXPECT_FALSE(err) << err.text();
  return Hex(bytes);
}

TEST(AccessorsTest, AbsentMessagesAndFieldsReadAsZeroValues) {
  const USBFRAME* absent = nullptr;
  USBFRAME reply;
  reply.set_requestmethod(Enum(USBFRAME_RequestMethod_FTP_GET));
  // The same zero values must come from a null frame and from a frame whose sub-messages are all
  // absent. The accessors are chained, so each must accept the null the previous one returned.
  for (const USBFRAME* frame : {absent, static_cast<const USBFRAME*>(&reply)}) {
    EXPECT_EQ(GetResponseCode(frame), USBFRAME_ResponseCode_UNKNOWN_STATUS);
    EXPECT_EQ(GetFtp(frame), nullptr);
    EXPECT_EQ(GetSeqNum(GetFtp(frame)), 0u);
    EXPECT_FALSE(GetEof(GetFtp(frame)));
    EXPECT_EQ(GetPayload(GetFtp(frame)), "");
    EXPECT_EQ(GetFilename(GetFtp(frame)), "");
    EXPECT_EQ(GetSha256(GetRawcert(frame)), "");
    EXPECT_EQ(GetSerialNumber(GetFactory(GetConfig(frame))), "");
    EXPECT_TRUE(GetNameservers(GetWifi(GetConfig(frame))).empty());
    EXPECT_EQ(GetOperation(GetCmd(frame)), CMD_Operation_UNKNOWN_OPERATION);
  }
  // Only the absent frame is checked here, since reply has requestMethod set.
  EXPECT_EQ(GetRequestMethod(absent), USBFRAME_RequestMethod_UNKNOWN_METHOD);

  reply.mutable_rawcert()->set_certdata("der");
  // Setting certdata leaves sha256 empty, because each accessor reads only its own field.
  EXPECT_EQ(GetSha256(GetRawcert(&reply)), "");
  STATUS status;
  status.set_serialnumber("");
  EXPECT_EQ(GetSerialNumber(&status), "");
  EXPECT_EQ(GetLinkCodeExpiration(&status), 0u);
}

TEST(AccessorsTest, ReadInPlaceWithoutCopying) {
  USBFRAME reply;
  ASSERT_FALSE(Unmarshal(Bytes("08 05 10 07 2A 07 0A 01 66 2A 02 61 62"), &reply));
  EXPECT_EQ(GetResponseCode(&reply), 7);
  // Pointer equality shows that the accessor returns the message's own sub-message and string, not
  // a copy.
  EXPECT_EQ(GetFtp(&reply), &reply.ftp());
  EXPECT_EQ(&GetPayload(GetFtp(&reply)), &reply.ftp().payload());
  EXPECT_EQ(GetPayload(GetFtp(&reply)), "ab");

  SERVICE wifi;
  for (const char* server : {"1.1.1.1", "8.8.8.8", "9.9.9.9"}) wifi.add_nameservers(server);
  EXPECT_EQ(&GetNameservers(&wifi), &wifi.nameservers());
  EXPECT_EQ(List(GetNameservers(&wifi)),
            (std::vector<std::string>{"1.1.1.1", "8.8.8.8", "9.9.9.9"}));
}

TEST(ResetTest, EmptiesFieldsListsNestedMessagesAndUnknownData) {
  USBFRAME frame;
  ASSERT_FALSE(Unmarshal(Bytes("08 02 10 01 22 08 2A 06 52 01 61 88 01 00 F8 01 85 00"), &frame));
  Reset(&frame);
  EXPECT_EQ(GetRequestMethod(&frame), USBFRAME_RequestMethod_UNKNOWN_METHOD);
  EXPECT_EQ(GetResponseCode(&frame), USBFRAME_ResponseCode_UNKNOWN_STATUS);
  EXPECT_EQ(GetConfig(&frame), nullptr);
  // Unknown fields are cleared as well, so after Reset there is nothing left to serialize.
  EXPECT_EQ(frame.GetReflection()->GetUnknownFields(frame).field_count(), 0);
  EXPECT_EQ(frame.SerializePartialAsString(), "");
  // Still usable afterwards.
  frame.set_requestmethod(1);
  EXPECT_EQ(Encoded(frame), "08 01");
}

// Every type's index is checked with the file order (enums_test.cc); here the
// form that takes a message.
TEST(DescriptorTest, AMessageGivesTheCompressedDescriptorAndItsTypesIndex) {
  CONFIG config;
  DescriptorPath d = Descriptor(&config);
  // CONFIG's index in the file is 5, so the path holds that one entry.
  EXPECT_EQ(d.path, std::vector<int>{5});
  // Comparing data pointers checks that the descriptor refers to fileDescriptor0's own bytes
  // rather than a copy of them.
  EXPECT_EQ(d.file_descriptor.data(), fileDescriptor0.data());
  EXPECT_EQ(d.file_descriptor.size(), fileDescriptor0.size());
}

// The client hands out payloads as copies made by merging into a new message.
TEST(CopyTest, MergeIntoNewMessageIsAnIndependentDeepCopy) {
  USBFRAME reply;
  // STATUS with serialNumber "S", present empty linkCode, unknown field 31.
  ASSERT_FALSE(Unmarshal(Bytes("08 01 10 01 1A 08 7A 01 53 6A 00 F8 01 05"), &reply));
  STATUS copy;
  copy.MergeFrom(*GetStatus(&reply));
  EXPECT_EQ(Encoded(copy), "6A 00 7A 01 53 F8 01 05");
  // Clearing the source after the merge must leave the copy's value and encoding unchanged.
  reply.Clear();
  EXPECT_EQ(GetSerialNumber(&copy), "S");
  EXPECT_EQ(Encoded(copy), "6A 00 7A 01 53 F8 01 05");
}

TEST(CopyTest, NestedListsPresentZeroValuesAndEmptyBytesSurvive) {
  USBFRAME reply;
  ASSERT_FALSE(Unmarshal(
      Bytes("08 02 10 01 22 12 22 0C 52 01 61 52 01 62 88 01 00 F8 01 01 2A 00 12 00"), &reply));
  CONFIG copy;
  copy.MergeFrom(*GetConfig(&reply));
  const std::string before = Encoded(copy);
  EXPECT_EQ(before, "12 00 22 0C 52 01 61 52 01 62 88 01 00 F8 01 01 2A 00");
  // The copy owns its own wifi message instead of pointing into reply.
  EXPECT_NE(GetWifi(&copy), GetWifi(GetConfig(&reply)));
  EXPECT_TRUE(copy.wifi().has_strength());

  // Later changes to the source, a list element and new unknown data, must not show in the copy's
  // encoding. An element added to the copy must not show in the source either.
  reply.mutable_config()->mutable_wifi()->mutable_nameservers(0)->assign("z");
  reply.mutable_config()->mutable_wifi()->mutable_unknown_fields()->AddVarint(40, 1);
  EXPECT_EQ(Encoded(copy), before);
  copy.mutable_wifi()->add_nameservers("c");
  EXPECT_EQ(List(GetNameservers(GetWifi(GetConfig(&reply)))), (std::vector<std::string>{"z", "b"}));
}

}  // namespace
}  // namespace vrnpb
