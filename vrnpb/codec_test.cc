/*
 * Checks Marshal and Unmarshal against exact wire bytes written as spaced hex. Encoding tables
 * build each message through a factory and compare the hex or the error text. Decoding tables
 * parse hex into a message and compare the error text, the fields read or the bytes of a
 * re-encoding. Together they pin field order, written zero values, required-field paths,
 * malformed-input errors, how unknown data is kept and how repeated occurrences combine.
 */
#include "vrnpb/codec.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testsupport/bytes.h"
#include "vrnpb/accessors.h"
#include "vrnpb/enums.h"
#include "vrnpb/text.h"

namespace vrnpb {
namespace {

using google::protobuf::Message;
using testsupport::Bytes;
using testsupport::Hex;

// One table row. make builds a fresh message each time it runs, and hex holds the expected
// encoding, or, in the missing-required table, the expected error text.
struct EncodeCase {
  const char* name;
  std::function<std::unique_ptr<Message>()> make;
  const char* hex;
};

// Lets each row build a different message type behind the common Message pointer, filling it
// through a typed lambda.
template <typename T>
std::unique_ptr<Message> Make(std::function<void(T*)> fill) {
  auto m = std::make_unique<T>();
  fill(m.get());
  return m;
}

TEST(MarshalTest, WritesFieldsInNumberOrderWithPresentZeroValues) {
  // A key is the field number times eight plus the wire type, written as a varint: 08 is field 1
  // as a varint, 0A is field 1 length-delimited, and 82 01 is 130, field 16 length-delimited,
  // which needs a second byte.
  const EncodeCase cases[] = {
      {"status request",
       [] { return Make<USBFRAME>([](USBFRAME* f) { f->set_requestmethod(1); }); }, "08 01"},
      {"reboot request",
       [] {
         return Make<USBFRAME>([](USBFRAME* f) {
           // Set after cmd, yet requestMethod (field 1, value 8) comes first in the output,
           // followed by cmd as field 6 (key 32) holding 08 01.
           f->mutable_cmd()->set_operation(Enum(CMD_Operation_REBOOT));
           f->set_requestmethod(Enum(USBFRAME_RequestMethod_CMD));
         });
       },
       "08 08 32 02 08 01"},
      {"present zero numbers and bool",
       [] {
         return Make<FTP>([](FTP* f) {
           // Set zeros and false are still written because presence, not value, decides: 10 00, 18
           // 00 and 20 00 are fields 2, 3 and 4, each a varint 0.
           f->set_eof(false);
           f->set_length(0);
           f->set_seqnum(0);
           f->set_filename("a");
         });
       },
       "0A 01 61 10 00 18 00 20 00"},
      {"present empty bytes",
       [] {
         return Make<FTP>([](FTP* f) {
           // An empty but set payload still writes its key 2A (field 5) and length 00; the next
           // row leaves it unset and nothing is written.
           f->set_filename("a");
           f->set_payload("");
         });
       },
       "0A 01 61 2A 00"},
      {"absent bytes", [] { return Make<FTP>([](FTP* f) { f->set_filename("a"); }); }, "0A 01 61"},
      {"present empty nested message",
       [] { return Make<CONFIG>([](CONFIG* c) { c->mutable_setup(); }); }, "12 00"},
      {"empty message", [] { return Make<CONFIG>([](CONFIG*) {}); }, ""},
      {"list order kept",
       [] {
         return Make<SERVICE>([](SERVICE* s) {
           s->add_nameservers("a");
           s->add_nameservers("b");
         });
       },
       "52 01 61 52 01 62"},
      {"two-byte key, string", [] { return Make<STATUS>([](STATUS* s) { s->set_osname("x"); }); },
       "82 01 01 78"},
      {"two-byte key, number",
       [] { return Make<SERVICE>([](SERVICE* s) { s->set_strength(70); }); }, "88 01 46"},
      {"negative enumeration number sign-extended",
       [] {
         // -1 is sign-extended to 64 bits, so its varint takes ten bytes: nine FF and a final 01.
         return Make<USBFRAME>([](USBFRAME* f) {
           f->set_requestmethod(1);
           f->set_responsecode(-1);
         });
       },
       "08 01 10 FF FF FF FF FF FF FF FF FF 01"},
      {"number outside the enumeration",
       [] {
         return Make<USBFRAME>([](USBFRAME* f) {
           // 7 is written as is although the enumeration has no name for it, and field 1 still
           // comes first although it is set second.
           f->set_responsecode(7);
           f->set_requestmethod(1);
         });
       },
       "08 01 10 07"},
  };
  for (const EncodeCase& c : cases) {
    auto [bytes, err] = Marshal(*c.make());
    EXPECT_FALSE(err) << c.name << ": " << err.text();
    EXPECT_EQ(Hex(bytes), c.hex) << c.name;
  }
}

TEST(MarshalTest, MissingRequiredFieldNamesFirstInNumberOrderAndGivesNoBytes) {
  // The error path starts at the outermost message and joins field names with dots down to the
  // first unset required field.
  const EncodeCase cases[] = {
      {"configuration without magic key",
       [] {
         return Make<USBFRAME>([](USBFRAME* f) {
           f->set_requestmethod(Enum(USBFRAME_RequestMethod_CONFIG_SET));
           f->mutable_config()->mutable_factory()->set_serialnumber("SN1");
         });
       },
       "proto: required field \"Config.Factory.MagicKey\" not set"},
      {"own field before any nested one",
       [] { return Make<USBFRAME>([](USBFRAME* f) { f->mutable_ftp(); }); },
       "proto: required field \"RequestMethod\" not set"},
      {"nested messages in number order",
       [] {
         // Both nested messages lack a required field. Ftp (field 5) is named rather than Signcert
         // (field 9) because fields are checked in number order.
         return Make<USBFRAME>([](USBFRAME* f) {
           f->set_requestmethod(1);
           f->mutable_signcert()->set_magickey(1);
           f->mutable_ftp();
         });
       },
       "proto: required field \"Ftp.Filename\" not set"},
      {"second required field",
       [] { return Make<SIGNCERT>([](SIGNCERT* s) { s->set_magickey(1); }); },
       "proto: required field \"Signature\" not set"},
      {"field named as in the schema, first letter raised",
       [] {
         return Make<USBFRAME>([](USBFRAME* f) {
           f->set_requestmethod(9);
           f->mutable_rawcert()->set_sha256("x");
         });
       },
       "proto: required field \"Rawcert.CertData\" not set"},
  };
  for (const EncodeCase& c : cases) {
    auto [bytes, err] = Marshal(*c.make());
    // Here the hex member carries the expected error text.
    EXPECT_EQ(err.text(), c.hex) << c.name;
    EXPECT_EQ(bytes, "") << c.name;
  }
}

struct DecodeFailure {
  const char* hex;
  const char* text;
};

TEST(UnmarshalTest, MissingRequiredFieldPaths) {
  // Decoding reports the path to the incomplete message but not the field, and puts {Unknown} in
  // its place. Empty input leaves the frame itself incomplete. 2A 00 is an empty ftp (field 5), so
  // the report is Ftp.{Unknown}.
  const DecodeFailure cases[] = {
      {"", "proto: required field \"{Unknown}\" not set"},
      {"2A 00", "proto: required field \"Ftp.{Unknown}\" not set"},
      {"08 0B 42 02 12 00", "proto: required field \"Rawcert.{Unknown}\" not set"},
      {"08 02 22 02 0A 00", "proto: required field \"Config.Factory.{Unknown}\" not set"},
      {"08 09 3A 02 10 00", "proto: required field \"Gencert.{Unknown}\" not set"},
      {"08 0A 4A 02 08 01", "proto: required field \"Signcert.{Unknown}\" not set"},
      // Nested reports in input order, before the frame's own field.
      {"42 00 2A 00", "proto: required field \"Rawcert.{Unknown}\" not set"},
      {"2A 00 42 00", "proto: required field \"Ftp.{Unknown}\" not set"},
  };
  for (const DecodeFailure& c : cases) {
    USBFRAME frame;
    EXPECT_EQ(Unmarshal(Bytes(c.hex), &frame).text(), c.text) << c.hex;
  }
}

TEST(UnmarshalTest, RefusesMalformedInput) {
  // Key examples: an F8 with its continuation bit set and nothing after it ends the data inside a
  // key. 00 is field 0. 0A sends field 1, a varint field, length-delimited. FC 01 is 252, field 31
  // with wire type 4 (end group) while no group is open. FB 01 opens group 31, and 84 02 (260)
  // tries to close group 32.
  const DecodeFailure cases[] = {
      {"08", "proto: malformed input: unexpected end of data"},
      {"08 01 F8", "proto: malformed input: unexpected end of data"},
      {"08 01 2A 05 0A 01 61", "proto: malformed input: unexpected end of data"},
      {"08 01 2A", "proto: malformed input: unexpected end of data"},
      {"08 01 F9 01 00 00", "proto: malformed input: unexpected end of data"},
      {"08 FF FF FF FF FF FF FF FF FF FF 01",
       "proto: malformed input: varint longer than ten bytes"},
      {"08 01 00 01", "proto: malformed input: invalid field number 0"},
      {"0A 01 01",
       "proto: malformed input: field vrnpb.USBFRAME.requestMethod arrived with wire type 2"},
      {"08 01 1D 00 00 00 00",
       "proto: malformed input: field vrnpb.USBFRAME.status arrived with wire type 5"},
      {"08 01 2A 05 0A 05 61 62 63", "proto: malformed input: unexpected end of data"},
      {"08 01 2A 0C 0A 01 61 11 00 00 00 00 00 00 00 00",
       "proto: malformed input: field vrnpb.FTP.seqNum arrived with wire type 1"},
      {"08 01 FC 01", "proto: malformed input: end-group marker outside a group"},
      {"08 01 0C", "proto: malformed input: end-group marker outside a group"},
      {"08 01 FE 01", "proto: malformed input: invalid wire type 6"},
      {"08 01 FF 01", "proto: malformed input: invalid wire type 7"},
      {"08 01 FB 01 08 01", "proto: malformed input: unexpected end of data in a group"},
      {"08 01 FB 01 84 02",
       "proto: malformed input: end-group marker of field 32 inside the group of field 31"},
      // Malformed anywhere wins over missing required fields.
      {"2A 02 10 80", "proto: malformed input: unexpected end of data"},
  };
  for (const DecodeFailure& c : cases) {
    USBFRAME frame;
    EXPECT_EQ(Unmarshal(Bytes(c.hex), &frame).text(), c.text) << c.hex;
  }
}

TEST(UnmarshalTest, KeepsNumbersOutsideTheEnumerationInTheField) {
  USBFRAME frame;
  ASSERT_FALSE(Unmarshal(Bytes("08 01 10 07"), &frame));
  EXPECT_TRUE(frame.has_responsecode());
  EXPECT_EQ(GetResponseCode(&frame), 7);
  EXPECT_EQ(String(GetResponseCode(&frame)), "7");
  // No unknown fields means the 7 is kept in the typed field itself rather than set aside as
  // unknown data.
  EXPECT_EQ(frame.GetReflection()->GetUnknownFields(frame).field_count(), 0);

  ASSERT_FALSE(Unmarshal(Bytes("08 01 10 FF FF FF FF FF FF FF FF FF 01"), &frame));
  EXPECT_EQ(GetResponseCode(&frame), -1);
  EXPECT_EQ(String(GetResponseCode(&frame)), "-1");
}

TEST(UnmarshalTest, UnknownFieldsOfEveryWireTypeTravelAfterTheKnownOnes) {
  // F8 01 is field 31 as a varint. A1 01 (161) is field 20 fixed64 with eight bytes, and AD 01
  // (173) is field 21 fixed32 with four. B2 01 is field 22 length-delimited. BB 01 through BC 01
  // is a group of field 23 holding a varint and an empty byte string.
  const char* cases[][2] = {
      {"08 01 F8 01 05", "08 01 F8 01 05"},
      // Arrival order kept; known fields move in front of them.
      {"F8 01 05 08 01 A1 01 01 02 03 04 05 06 07 08 AD 01 0A 0B 0C 0D",
       "08 01 F8 01 05 A1 01 01 02 03 04 05 06 07 08 AD 01 0A 0B 0C 0D"},
      {"08 01 B2 01 02 61 62 BB 01 08 05 C2 01 00 BC 01",
       "08 01 B2 01 02 61 62 BB 01 08 05 C2 01 00 BC 01"},
      // Also inside a nested message.
      {"08 01 1A 05 0A 00 F8 01 05", "08 01 1A 05 0A 00 F8 01 05"},
  };
  for (const auto& [in, out] : cases) {
    USBFRAME frame;
    ASSERT_FALSE(Unmarshal(Bytes(in), &frame)) << in;
    auto [bytes, err] = Marshal(frame);
    EXPECT_FALSE(err);
    EXPECT_EQ(Hex(bytes), out) << in;
  }
}

// Unknown data is kept as it arrived: keys rewritten in their shortest form,
// value bytes (lengths and group contents included) unchanged. Its rendering,
// its re-encoding and a copy's re-encoding all come from those bytes.
TEST(UnmarshalTest, UnknownDataKeepsItsValueBytesAsTheyArrived) {
  struct Case {
    const char* in;
    const char* encoded;
    std::string text;
  };
  // 85 00 is a two-byte form of 5 and comes back unchanged, while the key F8 81 00 shrinks to F8
  // 01. In a group, the outer start key F3 81 80 00 shrinks, but the inner key 88 80 00 and the
  // end key F4 81 00 are group contents and stay: nine bytes in all.
  const Case cases[] = {
      {"08 01 F8 01 85 00", "08 01 F8 01 85 00",
       "requestMethod: STATUS_GET\n/* 4 unknown bytes */\n31: 5\n"},
      {"08 01 F8 81 00 05", "08 01 F8 01 05",
       "requestMethod: STATUS_GET\n/* 3 unknown bytes */\n31: 5\n"},
      {"08 01 FA 01 81 00 61", "08 01 FA 01 81 00 61",
       "requestMethod: STATUS_GET\n/* 5 unknown bytes */\n31: \"a\"\n"},
      {"08 01 F3 01 88 80 00 01 F4 01", "08 01 F3 01 88 80 00 01 F4 01",
       "requestMethod: STATUS_GET\n/* 8 unknown bytes */\n30 {\n  1: 1\n}\n"},
      {"08 01 F3 81 80 00 88 80 00 01 F4 81 00", "08 01 F3 01 88 80 00 01 F4 81 00",
       "requestMethod: STATUS_GET\n/* 9 unknown bytes */\n30 {\n  1: 1\n}\n"},
      // Inside a nested message; its length is counted anew.
      {"08 01 1A 07 0A 00 F8 81 00 85 00", "08 01 1A 06 0A 00 F8 01 85 00",
       "requestMethod: STATUS_GET\nstatus: <\n  version: \"\"\n  /* 4 unknown bytes */\n"
       "  31: 5\n>\n"},
      // Two occurrences of a nested message: their unknown data in arrival order.
      {"08 01 1A 03 F8 01 05 1A 04 F8 01 85 00", "08 01 1A 07 F8 01 05 F8 01 85 00",
       "requestMethod: STATUS_GET\nstatus: <\n  /* 7 unknown bytes */\n  31: 5\n  31: 5\n>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    USBFRAME frame;
    ASSERT_FALSE(Unmarshal(Bytes(c.in), &frame));
    EXPECT_EQ(Hex(Marshal(frame).value), c.encoded);
    vrn::StringWriter text;
    ASSERT_FALSE(writeText(frame, text));
    EXPECT_EQ(text.text(), c.text);

    USBFRAME copy;
    // The copy is encoded after the original is cleared, so matching bytes show that the copy
    // holds its own unknown data.
    copy.MergeFrom(frame);
    frame.Clear();
    EXPECT_EQ(Hex(Marshal(copy).value), c.encoded);
  }
}

TEST(UnmarshalTest, LastOccurrenceWinsNestedMessagesMergeListsAppend) {
  USBFRAME frame;
  // Status (1A, field 3) arrives twice, with requestMethod 2 in between. The second status's empty
  // version replaces v, the ip i from the first stays, and its flag (field 4) is added.
  // requestMethod 2 replaces the earlier 1.
  ASSERT_FALSE(Unmarshal(Bytes("08 01 1A 06 0A 01 76 1A 01 69 08 02 1A 04 0A 00 20 01"), &frame));
  EXPECT_EQ(GetRequestMethod(&frame), USBFRAME_RequestMethod_CONFIG_GET);
  EXPECT_EQ(GetVersion(GetStatus(&frame)), "");
  EXPECT_TRUE(frame.status().has_version());
  EXPECT_EQ(GetIp(GetStatus(&frame)), "i");
  EXPECT_TRUE(GetIsNetworkConnected(GetStatus(&frame)));

  SERVICE service;
  // Two nameservers elements (52) with a field-15 element (7A) between them still collect into one
  // list in arrival order.
  ASSERT_FALSE(Unmarshal(Bytes("52 01 61 7A 01 6E 52 01 62"), &service));
  EXPECT_EQ(std::vector<std::string>(service.nameservers().begin(), service.nameservers().end()),
            (std::vector<std::string>{"a", "b"}));
}

TEST(UnmarshalTest, EmptiesTheTargetFirst) {
  USBFRAME frame;
  frame.mutable_status()->set_ip("10.0.0.1");
  frame.set_responsecode(1);
  // The status and responseCode set above do not survive; only the decoded requestMethod 2 is
  // re-encoded.
  ASSERT_FALSE(Unmarshal(Bytes("08 02"), &frame));
  auto [bytes, err] = Marshal(frame);
  EXPECT_EQ(Hex(bytes), "08 02");
}

TEST(UnmarshalTest, NumbersAndBoolsFromWideVarints) {
  FTP ftp;
  // seqNum 2^32 + 5 keeps its low 32 bits; eof 256 reads as true.
  ASSERT_FALSE(Unmarshal(Bytes("0A 00 10 85 80 80 80 10 20 80 02"), &ftp));
  EXPECT_EQ(GetSeqNum(&ftp), 5u);
  EXPECT_TRUE(GetEof(&ftp));
}

TEST(UnmarshalTest, TextsAreBytesAndTheLibraryStaysSilent) {
  ::testing::internal::CaptureStderr();
  STATUS status;
  ASSERT_FALSE(Unmarshal(Bytes("0A 02 FF FE"), &status));
  auto [bytes, err] = Marshal(status);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(GetVersion(&status), "\xFF\xFE");
  EXPECT_EQ(Hex(bytes), "0A 02 FF FE");
}

}  // namespace
}  // namespace vrnpb
