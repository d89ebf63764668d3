/*
 * Checks the generated enumeration support against the schema. String gives a known value's schema
 * name and any other value's decimal number. The name and value tables hold the schema's pairs and
 * are found through EnumValueMap. EnumDescriptor gives each enumeration's index path into the
 * compressed file descriptor. Decompressed unpacks fileDescriptor0 and SetFields collects, by
 * reflection, every field set at any depth; with these the descriptor tests check what the reduced
 * descriptor keeps and that its message order agrees with the generated pool.
 */
#include "vrnpb/enums.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/descriptor.pb.h"
#include "google/protobuf/io/gzip_stream.h"
#include "google/protobuf/io/zero_copy_stream_impl_lite.h"
#include "gtest/gtest.h"
#include "vrnpb/message_ops.h"

namespace vrnpb {
namespace {

namespace pb = google::protobuf;

TEST(EnumTest, TextIsTheNameOrTheDecimalNumber) {
  EXPECT_EQ(String(USBFRAME_RequestMethod_FTP_UPDATE), "FTP_UPDATE");
  // 13 is one past FTP_UPDATE, so it has no name and is printed as its number.
  EXPECT_EQ(String(static_cast<USBFRAME_RequestMethod>(13)), "13");
  EXPECT_EQ(String(CMD_Operation_RESTART_APP), "RESTART_APP");
  EXPECT_EQ(String(USBFRAME_ResponseCode_ERROR_BAD_SIGNATURE), "ERROR_BAD_SIGNATURE");
  EXPECT_EQ(String(static_cast<USBFRAME_ResponseCode>(7)), "7");
  // Negative numbers keep their sign, including the int minimum on the next line, whose negation
  // does not fit in int.
  EXPECT_EQ(String(static_cast<USBFRAME_ResponseCode>(-1)), "-1");
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int; the text must
  // still be the full minimum value.
  EXPECT_EQ(String(static_cast<CMD_Operation>(-2147483647 - 1)), "-2147483648");
}

// One enumeration under test: the name it is looked up by, its two generated tables, and the
// number-to-name pairs from the schema.
struct TableCase {
  const char* registered_name;
  const EnumNameTable* names;
  const EnumValueTable* values;
  EnumNameTable want;  // the schema's numbers and names
};

// The tables hold the schema's names and numbers, each pair both ways, and
// are registered under the underscore-joined type names.
TEST(EnumTest, TablesHoldTheSchemasNamesAndNumbersAndAreRegistered) {
  const TableCase cases[] = {
      {"vrnpb.USBFRAME_RequestMethod",
       &USBFRAME_RequestMethod_name,
       &USBFRAME_RequestMethod_value,
       {{0, "UNKNOWN_METHOD"},
        {1, "STATUS_GET"},
        {2, "CONFIG_GET"},
        {3, "CONFIG_SET"},
        {4, "CONFIG_RESET"},
        {5, "FTP_GET"},
        {6, "FTP_POST"},
        {7, "FTP_DELETE"},
        {8, "CMD"},
        {9, "GENCERT"},
        {10, "SIGNCERT"},
        {11, "GETCERT"},
        {12, "FTP_UPDATE"}}},
      {"vrnpb.USBFRAME_ResponseCode",
       &USBFRAME_ResponseCode_name,
       &USBFRAME_ResponseCode_value,
       {{0, "UNKNOWN_STATUS"},
        {1, "OK"},
        {2, "ERROR_BAD_REQUEST"},
        {3, "ERROR_FILE_NOT_FOUND"},
        {4, "ERROR_BAD_SIGNATURE"}}},
      {"vrnpb.CMD_Operation",
       &CMD_Operation_name,
       &CMD_Operation_value,
       {{0, "UNKNOWN_OPERATION"}, {1, "REBOOT"}, {2, "RESTART_APP"}}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.registered_name);
    EnumValueTable want_values;
    // The expected name-to-number table is built as the inverse of want, so one list of pairs
    // checks both directions.
    for (const auto& [number, name] : c.want) want_values.emplace(name, number);
    EXPECT_EQ(*c.names, c.want);
    EXPECT_EQ(*c.values, want_values);
    // Compared by address: the lookup must return the generated table object itself, not an equal
    // one.
    EXPECT_EQ(EnumValueMap(c.registered_name), c.values);
  }
  // The dotted nested spelling of the same enumeration finds nothing and gives null.
  EXPECT_EQ(EnumValueMap("vrnpb.USBFRAME.RequestMethod"), nullptr);
}

TEST(EnumTest, EnumDescriptorGivesMessageAndEnumerationIndexes) {
  // A path is the message's index among the file's message types, then the enumeration's index
  // within that message: RequestMethod is USBFRAME's first enumeration (0, 0), ResponseCode its
  // second (0, 1), and Operation the first in CMD, message 7.
  EXPECT_EQ(EnumDescriptor(USBFRAME_RequestMethod_CMD).path, (std::vector<int>{0, 0}));
  EXPECT_EQ(EnumDescriptor(USBFRAME_ResponseCode_OK).path, (std::vector<int>{0, 1}));
  EXPECT_EQ(EnumDescriptor(CMD_Operation_REBOOT).path, (std::vector<int>{7, 0}));
  // Compares data pointers, so the descriptor must refer to the embedded bytes themselves.
  EXPECT_EQ(EnumDescriptor(CMD_Operation_REBOOT).file_descriptor.data(), fileDescriptor0.data());
}

// Gunzips fileDescriptor0 through protobuf's zero-copy streams and parses the result; a failed
// parse is recorded as a test failure and whatever was parsed is still returned.
pb::FileDescriptorProto Decompressed() {
  pb::io::ArrayInputStream raw(fileDescriptor0.data(), static_cast<int>(fileDescriptor0.size()));
  pb::io::GzipInputStream gzip(&raw, pb::io::GzipInputStream::GZIP);
  pb::FileDescriptorProto file;
  EXPECT_TRUE(file.ParseFromZeroCopyStream(&gzip));
  return file;
}

// Field names of fields set in m, at every depth, as "Type.field".
void SetFields(const pb::Message& m, std::set<std::string>* out) {
  std::vector<const pb::FieldDescriptor*> fields;
  m.GetReflection()->ListFields(m, &fields);
  for (const pb::FieldDescriptor* f : fields) {
    out->insert(m.GetDescriptor()->name() + "." + f->name());
    // Only message fields are descended into, element by element; each message field the expected
    // set below allows (message_type, field, enum_type, value) is repeated.
    if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) continue;
    for (int i = 0; i < m.GetReflection()->FieldSize(m, f); ++i)
      SetFields(m.GetReflection()->GetRepeatedMessage(m, f, i), out);
  }
}

TEST(FileDescriptorTest, HoldsOnlyTheSchemaItemsWithEnumerationTypes) {
  pb::FileDescriptorProto file = Decompressed();
  // Only the suffix is fixed, so a leading directory in the file name is accepted.
  EXPECT_TRUE(file.name().ends_with("vrnpb.proto")) << file.name();
  EXPECT_EQ(file.package(), "vrnpb");
  std::set<std::string> set;
  SetFields(file, &set);
  // Exactly these fields may be set, across all depths; any other field, such as json_name or
  // options, fails the test.
  EXPECT_EQ(
      set,
      (std::set<std::string>{
          "FileDescriptorProto.name", "FileDescriptorProto.package",
          "FileDescriptorProto.message_type", "DescriptorProto.name", "DescriptorProto.field",
          "DescriptorProto.enum_type", "FieldDescriptorProto.name", "FieldDescriptorProto.number",
          "FieldDescriptorProto.label", "FieldDescriptorProto.type",
          "FieldDescriptorProto.type_name", "EnumDescriptorProto.name", "EnumDescriptorProto.value",
          "EnumValueDescriptorProto.name", "EnumValueDescriptorProto.number"}));

  // Eleven message types in file order; index 0 is USBFRAME, 5 is CONFIG and 7 is CMD, as the next
  // test confirms.
  ASSERT_EQ(file.message_type_size(), 11);
  const pb::DescriptorProto& frame = file.message_type(0);
  // DebugString pins all kept attributes of one field at once, including the dot-led, fully
  // qualified name of the nested enumeration it uses.
  EXPECT_EQ(frame.field(0).DebugString(),
            "name: \"requestMethod\"\nnumber: 1\nlabel: LABEL_REQUIRED\ntype: TYPE_ENUM\n"
            "type_name: \".vrnpb.USBFRAME.RequestMethod\"\n");
  EXPECT_EQ(file.message_type(7).field(0).type_name(), ".vrnpb.CMD.Operation");
  // CONFIG's fifth field, uSB, refers to the SERVICE message by its qualified name.
  EXPECT_EQ(file.message_type(5).field(4).DebugString(),
            "name: \"uSB\"\nnumber: 5\nlabel: LABEL_OPTIONAL\ntype: TYPE_MESSAGE\n"
            "type_name: \".vrnpb.SERVICE\"\n");
}

// The one place that holds the order of the message types: registered by
// their package names in file order, each at its index in the compressed
// descriptor, and Descriptor gives that index.
TEST(FileDescriptorTest, MessageTypesKeepTheFileOrderEverywhere) {
  // Descriptor is called with a null message, so the path here comes from the type alone.
  const std::vector<std::pair<std::string, DescriptorPath>> types = {
      {"USBFRAME", Descriptor<USBFRAME>(nullptr)}, {"STATUS", Descriptor<STATUS>(nullptr)},
      {"FACTORY", Descriptor<FACTORY>(nullptr)},   {"SETUP", Descriptor<SETUP>(nullptr)},
      {"SERVICE", Descriptor<SERVICE>(nullptr)},   {"CONFIG", Descriptor<CONFIG>(nullptr)},
      {"FTP", Descriptor<FTP>(nullptr)},           {"CMD", Descriptor<CMD>(nullptr)},
      {"GENCERT", Descriptor<GENCERT>(nullptr)},   {"RAWCERT", Descriptor<RAWCERT>(nullptr)},
      {"SIGNCERT", Descriptor<SIGNCERT>(nullptr)},
  };
  pb::FileDescriptorProto file = Decompressed();
  ASSERT_EQ(file.message_type_size(), static_cast<int>(types.size()));
  for (int i = 0; i < file.message_type_size(); ++i) {
    const auto& [name, descriptor] = types[i];
    SCOPED_TRACE(name);
    const pb::Descriptor* registered =
        pb::DescriptorPool::generated_pool()->FindMessageTypeByName("vrnpb." + name);
    ASSERT_NE(registered, nullptr);
    // The generated pool's index must match the position in the embedded file, so both list the
    // types in the same order.
    EXPECT_EQ(registered->index(), i);
    EXPECT_EQ(file.message_type(i).name(), name);
    // A message type's path is the single index i.
    EXPECT_EQ(descriptor.path, std::vector<int>{i});
  }
}

TEST(FileDescriptorTest, IsCompressedAtTheBestLevel) {
  // The ten-byte gzip header must be present before its bytes are indexed.
  ASSERT_GT(fileDescriptor0.size(), 10u);
  // gzip magic, deflate, and XFL 2: maximum compression.
  EXPECT_EQ(static_cast<unsigned char>(fileDescriptor0[0]), 0x1F);
  EXPECT_EQ(static_cast<unsigned char>(fileDescriptor0[1]), 0x8B);
  EXPECT_EQ(fileDescriptor0[2], 8);
  EXPECT_EQ(fileDescriptor0[8], 2);
}

}  // namespace
}  // namespace vrnpb
