// Build tool: from the descriptor set that protoc writes for the schema as
// written (with its enumeration-typed fields), writes two files.
//
// OUTPUT_CC, the C++ source of fileDescriptor0. Only the file name, the
// package and the message types are kept, and of each field only name,
// number, label, type and type name (protoc also fills in json_name, which is
// dropped). The result is serialised and gzip-compressed at the best level.
//
// OUTPUT_H, the accessor of every field of every message type, which
// vrnpb/accessors.h includes after the zero values it uses. Each is named
// "Get" and the field's schema name with its first letter in upper case,
// takes a message that may be absent, and yields the field's zero value when
// the message or the field is absent.
//
// Usage: vrnpb_schema_gen DESCRIPTOR_SET OUTPUT_CC OUTPUT_H
#include <algorithm>
#include <cctype>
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
using Field = pb::FieldDescriptorProto;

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

// ".vrnpb.USBFRAME.RequestMethod" is the C++ type USBFRAME_RequestMethod.
std::string CppTypeName(const std::string& package, std::string type_name) {
  type_name.erase(0, package.size() + 2);
  for (char& c : type_name) {
    if (c == '.') c = '_';
  }
  return type_name;
}

// The generated class's member functions carry the field's name in lower case.
std::string Lower(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

struct Kind {
  std::string type;  // what the accessor yields
  std::string zero;  // its value for an absent message
};

// The kind of a field read by value or reference; false for a kind that the
// schema does not use.
bool ValueKind(const Field& f, Kind* kind) {
  if (f.label() == Field::LABEL_REPEATED) {
    if (f.type() != Field::TYPE_STRING) return false;
    *kind = {"const StringList&", "EmptyStringList()"};
    return true;
  }
  switch (f.type()) {
    case Field::TYPE_STRING:
    case Field::TYPE_BYTES:
      *kind = {"const std::string&", "EmptyString()"};
      return true;
    case Field::TYPE_BOOL:
      *kind = {"bool", "false"};
      return true;
    case Field::TYPE_UINT32:
      *kind = {"uint32_t", "0"};
      return true;
    case Field::TYPE_INT32:
      *kind = {"int32_t", "0"};
      return true;
    default:
      return false;
  }
}

// The result type and the expression of one accessor, or false for a kind of
// field that the schema does not use.
bool Accessor(const std::string& package, const Field& f, std::string* type, std::string* expr) {
  const std::string read = "m->" + Lower(f.name()) + "()";
  if (f.label() != Field::LABEL_REPEATED && f.type() == Field::TYPE_ENUM) {
    // The wire schema holds it as int32, so that any number stays in it.
    *type = CppTypeName(package, f.type_name());
    *expr = "static_cast<" + *type + ">(m ? " + read + " : 0)";
    return true;
  }
  if (f.label() != Field::LABEL_REPEATED && f.type() == Field::TYPE_MESSAGE) {
    *type = "const " + CppTypeName(package, f.type_name()) + "*";
    *expr = "m && m->has_" + Lower(f.name()) + "() ? &" + read + " : nullptr";
    return true;
  }
  Kind kind;
  if (!ValueKind(f, &kind)) return false;
  *type = kind.type;
  *expr = "m ? " + read + " : " + kind.zero;
  return true;
}

bool WriteAccessors(const pb::FileDescriptorProto& file, std::ostream& h) {
  h << "// Generated from the schema at build time; do not edit. Included by\n"
    << "// vrnpb/accessors.h.\n#pragma once\n\nnamespace vrnpb {\n";
  for (const pb::DescriptorProto& message : file.message_type()) {
    h << "\n// " << message.name() << "\n";
    for (const Field& f : message.field()) {
      std::string type, expr;
      if (!Accessor(file.package(), f, &type, &expr)) {
        std::cerr << message.name() << "." << f.name() << ": a kind of field with no accessor\n";
        return false;
      }
      std::string name = f.name();
      name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      h << "inline " << type << " Get" << name << "(const " << message.name() << "* m) {\n"
        << "  return " << expr << ";\n}\n";
    }
  }
  h << "\n}  // namespace vrnpb\n";
  return true;
}

bool WriteFile(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (out.flush()) return true;
  std::cerr << path << ": cannot write\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vrnpb_schema_gen DESCRIPTOR_SET OUTPUT_CC OUTPUT_H\n";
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
  std::ostringstream accessors;
  if (!WriteAccessors(set.file(0), accessors)) return 1;
  if (!WriteFile(argv[2], CppSource(compressed)) || !WriteFile(argv[3], accessors.str())) return 1;
  return 0;
}
