// Decodes outside bytes as a reply frame. Whatever decodes must encode again,
// and that encoding must decode to the same message and encode to the same
// bytes. libprotobuf's own parser, on the schema as written, is the second
// opinion: where both accept the bytes, every known field must agree (an
// enumeration number that the enumeration does not name stays in the field
// here and is set aside there).
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/message_differencer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "vrnpb/codec.h"
#include "vrnpb/descriptor.h"

namespace {

namespace pb = google::protobuf;

// USBFRAME as libprotobuf builds it from the schema file's descriptor.
class Reference {
 public:
  Reference() {
    // The library's complaints about texts that are not UTF-8 are no failure.
    pb::SetLogHandler([](pb::LogLevel, const char*, int, const std::string&) {});
    pb::io::ArrayInputStream raw(vrnpb::fileDescriptor0.data(),
                                 static_cast<int>(vrnpb::fileDescriptor0.size()));
    pb::io::GzipInputStream gzip(&raw, pb::io::GzipInputStream::GZIP);
    pb::FileDescriptorProto file;
    FUZZ_CHECK(file.ParseFromZeroCopyStream(&gzip), "the schema descriptor does not parse");
    FUZZ_CHECK(pool_.BuildFile(file) != nullptr, "the schema descriptor does not build");
    const pb::Descriptor* frame = pool_.FindMessageTypeByName("vrnpb.USBFRAME");
    FUZZ_CHECK(frame != nullptr, "the schema has no USBFRAME");
    prototype_ = factory_.GetPrototype(frame);
  }

  std::unique_ptr<pb::Message> New() const {
    return std::unique_ptr<pb::Message>(prototype_->New());
  }

 private:
  pb::DescriptorPool pool_;
  pb::DynamicMessageFactory factory_{&pool_};
  const pb::Message* prototype_ = nullptr;
};

// A scalar value as text, for comparison across the two message classes.
std::string Scalar(const pb::Message& m, const pb::FieldDescriptor* f, int index) {
  const pb::Reflection* r = m.GetReflection();
  bool rep = f->is_repeated();
  switch (f->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_STRING:
      return rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f);
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
    case pb::FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
    case pb::FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
    case pb::FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      return (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
    case pb::FieldDescriptor::CPPTYPE_ENUM:
      return std::to_string(rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f));
    default:
      FUZZ_CHECK(false, "a field of an unexpected type: " + f->full_name());
      return "";
  }
}

void CompareKnown(const pb::Message& ours, const pb::Message& ref, const std::string& path);

// An enumeration-typed field of the schema: an int32 field here.
void CompareEnum(const pb::Message& ours, const pb::FieldDescriptor* mine, const pb::Message& ref,
                 const pb::FieldDescriptor* theirs, const std::string& where) {
  bool ours_has = ours.GetReflection()->HasField(ours, mine);
  bool ref_has = ref.GetReflection()->HasField(ref, theirs);
  FUZZ_CHECK(ours_has || !ref_has, where + " is set only by the library's parser");
  if (!ours_has) return;
  int value = ours.GetReflection()->GetInt32(ours, mine);
  if (theirs->enum_type()->FindValueByNumber(value) == nullptr) return;  // set aside there
  FUZZ_CHECK(ref_has && ref.GetReflection()->GetEnumValue(ref, theirs) == value,
             where + " is " + std::to_string(value) + " here and not there");
}

void CompareField(const pb::Message& ours, const pb::FieldDescriptor* mine, const pb::Message& ref,
                  const pb::FieldDescriptor* theirs, const std::string& where) {
  const pb::Reflection* o = ours.GetReflection();
  const pb::Reflection* r = ref.GetReflection();
  if (theirs->is_repeated()) {
    FUZZ_CHECK(o->FieldSize(ours, mine) == r->FieldSize(ref, theirs), where + ": counts differ");
    for (int i = 0; i < r->FieldSize(ref, theirs); ++i) {
      FUZZ_CHECK(theirs->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE,
                 "a repeated message field: " + where);
      FUZZ_CHECK(Scalar(ours, mine, i) == Scalar(ref, theirs, i), where + ": elements differ");
    }
    return;
  }
  FUZZ_CHECK(o->HasField(ours, mine) == r->HasField(ref, theirs), where + ": presence differs");
  if (!r->HasField(ref, theirs)) return;
  if (theirs->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
    CompareKnown(o->GetMessage(ours, mine), r->GetMessage(ref, theirs), where);
  } else {
    FUZZ_CHECK(Scalar(ours, mine, 0) == Scalar(ref, theirs, 0), where + ": values differ");
  }
}

void CompareKnown(const pb::Message& ours, const pb::Message& ref, const std::string& path) {
  const pb::Descriptor* type = ref.GetDescriptor();
  FUZZ_CHECK(ours.GetDescriptor()->full_name() == type->full_name(), path + ": types differ");
  for (int i = 0; i < type->field_count(); ++i) {
    const pb::FieldDescriptor* theirs = type->field(i);
    const pb::FieldDescriptor* mine = ours.GetDescriptor()->FindFieldByNumber(theirs->number());
    std::string where = path + "." + theirs->name();
    FUZZ_CHECK(mine != nullptr && mine->name() == theirs->name(), where + " is missing here");
    if (theirs->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      CompareEnum(ours, mine, ref, theirs, where);
    } else {
      CompareField(ours, mine, ref, theirs, where);
    }
  }
}

void CheckRoundTrip(const vrnpb::USBFRAME& frame) {
  auto [encoded, err] = vrnpb::Marshal(frame);
  FUZZ_CHECK(!err, "a decoded frame does not encode: " + err.text());
  vrnpb::USBFRAME again;
  vrn::Error again_err = vrnpb::Unmarshal(encoded, &again);
  FUZZ_CHECK(!again_err, "an encoded frame does not decode: " + again_err.text());
  FUZZ_CHECK(google::protobuf::util::MessageDifferencer::Equals(frame, again),
             "decode(encode(frame)) differs from frame");
  auto [reencoded, reerr] = vrnpb::Marshal(again);
  FUZZ_CHECK(!reerr && reencoded == encoded, "encoding is not stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Reference reference;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vrnpb::USBFRAME frame;
  bool decoded = !vrnpb::Unmarshal(bytes, &frame);

  std::unique_ptr<pb::Message> ref = reference.New();
  // The library sets narrower limits than the decoder's (a length or key in
  // at most five bytes, for instance), so it only judges bytes both accept.
  bool library_accepts = ref->ParsePartialFromArray(data, static_cast<int>(size));
  if (!decoded) return 0;
  CheckRoundTrip(frame);
  if (library_accepts) CompareKnown(frame, *ref, "USBFRAME");
  return 0;
}
