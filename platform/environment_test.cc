#include "platform/environment.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace vrn {
namespace {

// Sets the variable the way the platform stores it: UTF-16 on Windows.
void Set(const char* name, const char* utf8_value, const wchar_t* wide_value) {
#ifdef _WIN32
  (void)utf8_value;
  std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  ASSERT_TRUE(SetEnvironmentVariableW(wide_name.c_str(), wide_value));
#else
  (void)wide_value;
  ASSERT_EQ(setenv(name, utf8_value, 1), 0);
#endif
}

TEST(EnvironmentValueTest, UnsetEmptyAndNonAsciiValues) {
  EXPECT_EQ(EnvironmentValue("VRN_TEST_SURELY_UNSET_VARIABLE"), std::nullopt);

  Set("VRN_TEST_EMPTY", "", L"");
  EXPECT_EQ(EnvironmentValue("VRN_TEST_EMPTY"), std::optional<std::string>(""));

  // Outside every ANSI code page at once: the value must arrive as UTF-8.
  Set("VRN_TEST_PIN", "\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5", L"\u00E9\u20AC\u65E5");
  EXPECT_EQ(EnvironmentValue("VRN_TEST_PIN"),
            std::optional<std::string>("\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5"));
}

}  // namespace
}  // namespace vrn
