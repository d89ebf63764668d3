# The Windows build made on Linux with mingw-w64: the platform layer, the
# command-line layer, port discovery and frame stuffing, with their tests,
# which ctest runs through Wine (tools/wine-tests sets up what they need).
# What needs protobuf or OpenSSL has no mingw build here and is left out.
find_package(Threads REQUIRED)
enable_testing()

# GoogleTest from Debian's sources, built without the project's warning flags.
get_directory_property(_vrn_opts COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_vrn_opts}")
unset(_vrn_opts)

# One ctest entry per test program: every Wine start costs time.
function(vrn_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

include_directories(${PROJECT_SOURCE_DIR})

add_subdirectory(platform)
add_subdirectory(cliapp)
include(${PROJECT_SOURCE_DIR}/vrncli/discovery.cmake)

set(_usb ${PROJECT_SOURCE_DIR}/vrnconfig/vrnusb)
add_library(vrnusb_frame ${_usb}/frame.cc)
target_link_libraries(vrnusb_frame PUBLIC platform)
vrn_add_test(frame_test ${_usb}/frame_test.cc)
target_link_libraries(frame_test PRIVATE vrnusb_frame)
unset(_usb)

# Compiled only: the console needs the program, which needs protobuf.
add_library(vrncli_console OBJECT vrncli/console.cc vrncli/console_win32.cc)

# The Windows services against the real system: the registry tool, process
# start with a helper that echoes its arguments, and a COM port whose far end
# is a pseudo-terminal.
add_executable(echo_args platform/echo_args_win32.cc)
target_link_options(echo_args PRIVATE -municode)

vrn_add_test(process_win32_test platform/process_win32_test.cc)
target_link_libraries(process_win32_test PRIVATE platform_process)
add_dependencies(process_win32_test echo_args)

vrn_add_test(serial_win32_test platform/serial_win32_test.cc)
target_link_libraries(serial_win32_test PRIVATE platform_serial vrnusb_frame)

vrn_add_test(discovery_win32_test vrncli/discovery_win32_test.cc)
target_link_libraries(discovery_win32_test PRIVATE vrncli_discovery)
