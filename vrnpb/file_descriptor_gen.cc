// Build tool: turns the descriptor set that protoc writes for the schema into
// the C++ source of fileDescriptor0. Only the file name, the package and the
// message types are kept, and of each field only name, number, label, type
// and type name (protoc also fills in json_name, which is dropped). The
// result is serialised and gzip-compressed at the best level.
//
// Usage: vrnpb_file_descriptor_gen DESCRIPTOR_SET OUTPUT_CC
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "google/protobuf/descriptor.pb.h"
#include "google/protobuf/io/gzip_stream.h"
#include "google/protobuf/io/zero_copy_stream_impl_lite.h"

namespace {

namespace pb = google::protobuf;

void StripFields(pb::DescriptorProto* message) {
  for (pb::FieldDescriptorProto& field : *message->mutable_field()) {
    pb::FieldDescriptorProto kept;
    kept.set_name(field.name());
    kept.set_number(field.number());
    kept.set_label(field.label());
    kept.set_type(field.type());
    if (field.has_type_name()) kept.set_type_name(field.type_name());
    field = kept;
  }
  for (pb::DescriptorProto& nested : *message->mutable_nested_type()) StripFields(&nested);
}

pb::FileDescriptorProto Reduce(const pb::FileDescriptorProto& file) {
  pb::FileDescriptorProto out;
  out.set_name(file.name());
  out.set_package(file.package());
  *out.mutable_message_type() = file.message_type();
  for (pb::DescriptorProto& message : *out.mutable_message_type()) StripFields(&message);
  return out;
}

bool Gzip(const std::string& in, std::string* out) {
  pb::io::StringOutputStream sink(out);
  pb::io::GzipOutputStream::Options options;
  options.format = pb::io::GzipOutputStream::GZIP;
  options.compression_level = 9;
  pb::io::GzipOutputStream gzip(&sink, options);
  void* buffer;
  int size;
  size_t done = 0;
  while (done < in.size()) {
    if (!gzip.Next(&buffer, &size)) return false;
    size_t n = std::min(static_cast<size_t>(size), in.size() - done);
    in.copy(static_cast<char*>(buffer), n, done);
    done += n;
    if (n < static_cast<size_t>(size)) gzip.BackUp(size - static_cast<int>(n));
  }
  return gzip.Close();
}

std::string CppSource(const std::string& bytes) {
  std::ostringstream cc;
  cc << "// Generated from the schema at build time; do not edit.\n"
     << "#include \"vrnpb/descriptor.h\"\n\nnamespace vrnpb {\nnamespace {\n"
     << "constexpr char kFileDescriptor0[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "'\\x%02x'", static_cast<unsigned char>(bytes[i]));
    cc << (i % 12 == 0 ? "\n    " : " ") << hex << ",";
  }
  cc << "\n};\n}  // namespace\n\n"
     << "const std::string_view fileDescriptor0(kFileDescriptor0, sizeof kFileDescriptor0);\n\n"
     << "}  // namespace vrnpb\n";
  return cc.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vrnpb_file_descriptor_gen DESCRIPTOR_SET OUTPUT_CC\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  pb::FileDescriptorSet set;
  if (!in || !set.ParseFromIstream(&in) || set.file_size() != 1) {
    std::cerr << argv[1] << ": not a descriptor set of one file\n";
    return 1;
  }
  std::string serialised, compressed;
  if (!Reduce(set.file(0)).SerializeToString(&serialised) || !Gzip(serialised, &compressed)) {
    std::cerr << "cannot serialise or compress the descriptor\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << CppSource(compressed);
  if (!out.flush()) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
