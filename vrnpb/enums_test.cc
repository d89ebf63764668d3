#include "vrnpb/enums.h"

#include <set>
#include <string>
#include <vector>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/descriptor.pb.h"
#include "google/protobuf/io/gzip_stream.h"
#include "google/protobuf/io/zero_copy_stream_impl_lite.h"
#include "gtest/gtest.h"

namespace vrnpb {
namespace {

namespace pb = google::protobuf;

TEST(EnumTest, TextIsTheNameOrTheDecimalNumber) {
  EXPECT_EQ(String(USBFRAME_RequestMethod_FTP_UPDATE), "FTP_UPDATE");
  EXPECT_EQ(String(static_cast<USBFRAME_RequestMethod>(13)), "13");
  EXPECT_EQ(String(CMD_Operation_RESTART_APP), "RESTART_APP");
  EXPECT_EQ(String(USBFRAME_ResponseCode_ERROR_BAD_SIGNATURE), "ERROR_BAD_SIGNATURE");
  EXPECT_EQ(String(static_cast<USBFRAME_ResponseCode>(7)), "7");
  EXPECT_EQ(String(static_cast<USBFRAME_ResponseCode>(-1)), "-1");
  EXPECT_EQ(String(static_cast<CMD_Operation>(-2147483647 - 1)), "-2147483648");
}

struct TableCase {
  const EnumNameTable* names;
  const EnumValueTable* values;
  const pb::EnumDescriptor* schema;
  const char* registered_name;
};

// The tables are exactly the schema's, and registered under the
// underscore-joined type names.
TEST(EnumTest, TablesMatchTheSchemaAndAreRegistered) {
  const TableCase cases[] = {
      {&USBFRAME_RequestMethod_name, &USBFRAME_RequestMethod_value,
       USBFRAME_RequestMethod_descriptor(), "vrnpb.USBFRAME_RequestMethod"},
      {&USBFRAME_ResponseCode_name, &USBFRAME_ResponseCode_value,
       USBFRAME_ResponseCode_descriptor(), "vrnpb.USBFRAME_ResponseCode"},
      {&CMD_Operation_name, &CMD_Operation_value, CMD_Operation_descriptor(),
       "vrnpb.CMD_Operation"},
  };
  for (const TableCase& c : cases) {
    EnumNameTable names;
    EnumValueTable values;
    for (int i = 0; i < c.schema->value_count(); ++i) {
      names.emplace(c.schema->value(i)->number(), c.schema->value(i)->name());
      values.emplace(c.schema->value(i)->name(), c.schema->value(i)->number());
    }
    EXPECT_EQ(*c.names, names) << c.registered_name;
    EXPECT_EQ(*c.values, values) << c.registered_name;
    EXPECT_EQ(EnumValueMap(c.registered_name), c.values);
  }
  EXPECT_EQ(USBFRAME_RequestMethod_name.size(), 13u);
  EXPECT_EQ(USBFRAME_ResponseCode_name.size(), 5u);
  EXPECT_EQ(CMD_Operation_name.size(), 3u);
  EXPECT_EQ(EnumValueMap("vrnpb.USBFRAME.RequestMethod"), nullptr);
}

TEST(EnumTest, MessageTypesAreRegisteredInFileOrder) {
  const char* names[] = {"vrnpb.USBFRAME", "vrnpb.STATUS",  "vrnpb.FACTORY", "vrnpb.SETUP",
                         "vrnpb.SERVICE",  "vrnpb.CONFIG",  "vrnpb.FTP",     "vrnpb.CMD",
                         "vrnpb.GENCERT",  "vrnpb.RAWCERT", "vrnpb.SIGNCERT"};
  for (int i = 0; i < 11; ++i) {
    const pb::Descriptor* d = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(names[i]);
    ASSERT_NE(d, nullptr) << names[i];
    EXPECT_EQ(d->index(), i) << names[i];
  }
}

TEST(EnumTest, EnumValueSetsAnEnumerationField) {
  USBFRAME frame;
  frame.set_requestmethod(Enum(USBFRAME_RequestMethod_FTP_UPDATE));
  EXPECT_EQ(frame.requestmethod(), 12);
  EXPECT_TRUE(frame.has_requestmethod());
}

TEST(EnumTest, EnumDescriptorGivesMessageAndEnumerationIndexes) {
  EXPECT_EQ(EnumDescriptor(USBFRAME_RequestMethod_CMD).path, (std::vector<int>{0, 0}));
  EXPECT_EQ(EnumDescriptor(USBFRAME_ResponseCode_OK).path, (std::vector<int>{0, 1}));
  EXPECT_EQ(EnumDescriptor(CMD_Operation_REBOOT).path, (std::vector<int>{7, 0}));
  EXPECT_EQ(EnumDescriptor(CMD_Operation_REBOOT).file_descriptor.data(), fileDescriptor0.data());
}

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
    if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) continue;
    for (int i = 0; i < m.GetReflection()->FieldSize(m, f); ++i)
      SetFields(m.GetReflection()->GetRepeatedMessage(m, f, i), out);
  }
}

TEST(FileDescriptorTest, HoldsOnlyTheSchemaItemsWithEnumerationTypes) {
  pb::FileDescriptorProto file = Decompressed();
  EXPECT_TRUE(file.name().ends_with("vrnpb.proto")) << file.name();
  EXPECT_EQ(file.package(), "vrnpb");
  std::set<std::string> set;
  SetFields(file, &set);
  EXPECT_EQ(
      set,
      (std::set<std::string>{
          "FileDescriptorProto.name", "FileDescriptorProto.package",
          "FileDescriptorProto.message_type", "DescriptorProto.name", "DescriptorProto.field",
          "DescriptorProto.enum_type", "FieldDescriptorProto.name", "FieldDescriptorProto.number",
          "FieldDescriptorProto.label", "FieldDescriptorProto.type",
          "FieldDescriptorProto.type_name", "EnumDescriptorProto.name", "EnumDescriptorProto.value",
          "EnumValueDescriptorProto.name", "EnumValueDescriptorProto.number"}));

  ASSERT_EQ(file.message_type_size(), 11);
  const pb::DescriptorProto& frame = file.message_type(0);
  EXPECT_EQ(frame.field(0).DebugString(),
            "name: \"requestMethod\"\nnumber: 1\nlabel: LABEL_REQUIRED\ntype: TYPE_ENUM\n"
            "type_name: \".vrnpb.USBFRAME.RequestMethod\"\n");
  EXPECT_EQ(file.message_type(7).field(0).type_name(), ".vrnpb.CMD.Operation");
  EXPECT_EQ(file.message_type(5).field(4).DebugString(),
            "name: \"uSB\"\nnumber: 5\nlabel: LABEL_OPTIONAL\ntype: TYPE_MESSAGE\n"
            "type_name: \".vrnpb.SERVICE\"\n");
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(file.message_type(i).name(), USBFRAME::descriptor()->file()->message_type(i)->name());
  }
}

TEST(FileDescriptorTest, IsCompressedAtTheBestLevel) {
  ASSERT_GT(fileDescriptor0.size(), 10u);
  // gzip magic, deflate, and XFL 2: maximum compression.
  EXPECT_EQ(static_cast<unsigned char>(fileDescriptor0[0]), 0x1F);
  EXPECT_EQ(static_cast<unsigned char>(fileDescriptor0[1]), 0x8B);
  EXPECT_EQ(fileDescriptor0[2], 8);
  EXPECT_EQ(fileDescriptor0[8], 2);
}

}  // namespace
}  // namespace vrnpb
