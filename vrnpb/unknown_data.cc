/*
 * Keeps a message's unknown bytes in its UnknownFieldSet. AppendUnknownData stores raw bytes in
 * length-delimited entries numbered 0. UnknownData rebuilds the bytes in entry order, appending
 * raw entries verbatim and encoding each other entry on its own.
 */
#include "vrnpb/unknown_data.h"

#include "google/protobuf/unknown_field_set.h"

namespace vrnpb {
namespace {

using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

// Zero is not a valid protobuf field number, so an entry with it stands apart from real fields.
constexpr int kRawEntryNumber = 0;

bool IsRawEntry(const UnknownField& f) {
  return f.number() == kRawEntryNumber && f.type() == UnknownField::TYPE_LENGTH_DELIMITED;
}

}  // namespace

std::string UnknownData(const google::protobuf::Message& m) {
  const UnknownFieldSet& set = m.GetReflection()->GetUnknownFields(m);
  std::string data;
  for (int i = 0; i < set.field_count(); ++i) {
    const UnknownField& f = set.field(i);
    if (IsRawEntry(f)) {
      data.append(f.length_delimited());
    } else {
      UnknownFieldSet one;
      one.AddField(f);
      std::string encoded;
      one.SerializeToString(&encoded);
      data.append(encoded);
    }
  }
  return data;
}

void AppendUnknownData(google::protobuf::Message* m, std::string_view bytes) {
  if (bytes.empty()) return;
  UnknownFieldSet* set = m->GetReflection()->MutableUnknownFields(m);
  int last = set->field_count() - 1;
  // Consecutive appends extend the last raw entry instead of adding another; empty input has
  // already returned.
  if (last >= 0 && IsRawEntry(set->field(last))) {
    set->mutable_field(last)->mutable_length_delimited()->append(bytes);
  } else {
    set->AddLengthDelimited(kRawEntryNumber)->assign(bytes);
  }
}

}  // namespace vrnpb
