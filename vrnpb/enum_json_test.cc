/*
 * Checks that UnmarshalJSON accepts enumeration names as JSON strings, escapes included, and any
 * whole number within int32, named or not. It also checks that each failure leaves the field
 * untouched and reports an unknown name, a JSON syntax error, or a value that cannot become an
 * enumeration.
 */
#include "vrnpb/enum_json.h"

#include <gtest/gtest.h>

namespace vrnpb {
namespace {

TEST(UnmarshalJSON, ReadsNamesAndNumbers) {
  struct Case {
    std::string json;
    int32_t value;
  };
  const Case cases[] = {
      {R"("REBOOT")", 1},
      {R"("RESTART_APP")", 2},
      {R"("UNKNOWN_OPERATION")", 0},
      {R"("\u0052EBOOT" )", 1},
      {"2", 2},
      {"9", 9},
      {"-1", -1},
      {" 7\n", 7},
      {"-0", 0},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
  };
  for (const Case& c : cases) {
    // The field starts at RESTART_APP (2), so every row except those expecting 2 shows the field
    // was written.
    CMD_Operation op = CMD::RESTART_APP;
    EXPECT_FALSE(UnmarshalJSON(c.json, &op)) << c.json;
    EXPECT_EQ(op, c.value) << c.json;
  }
  // The other two enumerations go through the same reader with their own tables; 7 is accepted for
  // ResponseCode although it has no name there.
  USBFRAME_RequestMethod method = USBFRAME::UNKNOWN_METHOD;
  ASSERT_FALSE(UnmarshalJSON(R"("FTP_UPDATE")", &method));
  EXPECT_EQ(method, USBFRAME::FTP_UPDATE);
  USBFRAME_ResponseCode code = USBFRAME::OK;
  ASSERT_FALSE(UnmarshalJSON("7", &code));
  EXPECT_EQ(code, 7);
}

TEST(UnmarshalJSON, FailsAndLeavesTheFieldAsItWas) {
  struct Case {
    std::string json, error;
  };
  // An unknown name is quoted with non-printing characters escaped, while printable non-ASCII such
  // as é stays raw. Input text is shown in backquotes unless it contains a backquote or a newline,
  // in which case it is shown in double quotes.
  const Case cases[] = {
      {R"("reboot")", R"(unrecognized enum CMD_Operation value "reboot")"},
      {R"("")", R"(unrecognized enum CMD_Operation value "")"},
      {"\"\\u00e9\\n\\u0000\"", "unrecognized enum CMD_Operation value \"\xC3\xA9\\n\\x00\""},
      {R"("\u0378\u2065\ufff0\u00ad\u2028\ufeff")",
       R"(unrecognized enum CMD_Operation value "\u0378\u2065\ufff0\u00ad\u2028\ufeff")"},
      {R"("REBOOT)", "unexpected end of JSON input"},
      {R"("REBOOT"x)", "invalid character 'x' after top-level value"},
      {"\"a\tb\"", R"(invalid character '\t' in string literal)"},
      {"1.5", "cannot unmarshal `1.5` into enum CMD_Operation"},
      {"1e2", "cannot unmarshal `1e2` into enum CMD_Operation"},
      {"3000000000", "cannot unmarshal `3000000000` into enum CMD_Operation"},
      {"-2147483649", "cannot unmarshal `-2147483649` into enum CMD_Operation"},
      {"true", "cannot unmarshal `true` into enum CMD_Operation"},
      {"null", "cannot unmarshal `null` into enum CMD_Operation"},
      {R"({"a":1})", "cannot unmarshal `{\"a\":1}` into enum CMD_Operation"},
      {" \"REBOOT\"", "cannot unmarshal ` \"REBOOT\"` into enum CMD_Operation"},
      {"1 2", "cannot unmarshal `1 2` into enum CMD_Operation"},
      {"`1`", R"(cannot unmarshal "`1`" into enum CMD_Operation)"},
      {"1.5\n", R"(cannot unmarshal "1.5\n" into enum CMD_Operation)"},
      {"", "cannot unmarshal `` into enum CMD_Operation"},
  };
  for (const Case& c : cases) {
    CMD_Operation op = CMD::RESTART_APP;
    EXPECT_EQ(UnmarshalJSON(c.json, &op).text(), c.error) << c.json;
    EXPECT_EQ(op, CMD::RESTART_APP) << c.json;
  }
  // The other two overloads put their own type names in the error text.
  USBFRAME_RequestMethod method = USBFRAME::CMD;
  EXPECT_EQ(UnmarshalJSON(R"("cmd")", &method).text(),
            R"(unrecognized enum USBFRAME_RequestMethod value "cmd")");
  USBFRAME_ResponseCode code = USBFRAME::OK;
  EXPECT_EQ(UnmarshalJSON("1.0", &code).text(),
            "cannot unmarshal `1.0` into enum USBFRAME_ResponseCode");
  EXPECT_EQ(method, USBFRAME::CMD);
  EXPECT_EQ(code, USBFRAME::OK);
}

}  // namespace
}  // namespace vrnpb
