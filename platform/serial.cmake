# The gateway's serial port, and the local files of transfers beside it.
include(${CMAKE_CURRENT_LIST_DIR}/file.cmake)

if(WIN32)
  add_library(platform_serial ${CMAKE_CURRENT_LIST_DIR}/serial_win32.cc)
else()
  add_library(platform_serial ${CMAKE_CURRENT_LIST_DIR}/serial_posix.cc)
  vrn_add_test(serial_posix_test ${CMAKE_CURRENT_LIST_DIR}/serial_posix_test.cc)
  target_link_libraries(serial_posix_test PRIVATE platform_serial)
endif()
target_link_libraries(platform_serial PUBLIC platform)
if(WIN32)
  target_link_libraries(platform_serial PRIVATE platform_win32)
endif()
