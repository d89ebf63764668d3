# Gateway port discovery. The registry parsing is portable and tested here on
# canned output; Windows runs it over reg.exe, other systems use VRNCLI_PORT
# or sysfs.
set(_disc ${CMAKE_CURRENT_LIST_DIR})

add_library(vrncli_discovery ${_disc}/discovery.cc ${_disc}/discover_serial_windows.cc)
if(WIN32)
  target_sources(vrncli_discovery PRIVATE ${_disc}/discovery_win32.cc)
  target_link_libraries(vrncli_discovery PRIVATE platform_process platform_win32)
else()
  target_sources(vrncli_discovery PRIVATE ${_disc}/discover_serial_posix.cc
                                          ${_disc}/discovery_posix.cc)
endif()
target_link_libraries(vrncli_discovery PUBLIC platform)
target_compile_definitions(vrncli_discovery
                           PRIVATE VRNCLI_USB_VENDOR_ID="${VRNCLI_USB_VENDOR_ID}")

vrn_add_test(discover_serial_windows_test ${_disc}/discover_serial_windows_test.cc)
target_link_libraries(discover_serial_windows_test PRIVATE vrncli_discovery)

if(NOT WIN32)
  vrn_add_test(discover_serial_posix_test ${_disc}/discover_serial_posix_test.cc)
  target_link_libraries(discover_serial_posix_test PRIVATE vrncli_discovery)
endif()
unset(_disc)
