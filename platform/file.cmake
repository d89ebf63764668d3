# Local files of the transfers: open, create, read, write, close, size.
if(WIN32)
  add_library(platform_file ${CMAKE_CURRENT_LIST_DIR}/file_win32.cc)
else()
  add_library(platform_file ${CMAKE_CURRENT_LIST_DIR}/file_posix.cc)
  vrn_add_test(file_posix_test ${CMAKE_CURRENT_LIST_DIR}/file_posix_test.cc)
  target_link_libraries(file_posix_test PRIVATE platform_file)
endif()
target_link_libraries(platform_file PUBLIC platform)
