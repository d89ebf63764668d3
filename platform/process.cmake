# Process start: the OS calls per platform, the portable texts and quoting
# beside them.
add_library(platform_process ${CMAKE_CURRENT_LIST_DIR}/process_text.cc)
# Asking for a secret on the terminal (the smart card's PIN).
add_library(platform_terminal)
if(WIN32)
  target_sources(platform_process PRIVATE ${CMAKE_CURRENT_LIST_DIR}/process_win32.cc)
  target_sources(platform_terminal PRIVATE ${CMAKE_CURRENT_LIST_DIR}/terminal_win32.cc)
  target_link_libraries(platform_process PRIVATE platform_win32)
  target_link_libraries(platform_terminal PRIVATE platform_win32)
else()
  target_sources(platform_process PRIVATE ${CMAKE_CURRENT_LIST_DIR}/process_posix.cc)
  target_sources(platform_terminal PRIVATE ${CMAKE_CURRENT_LIST_DIR}/terminal_posix.cc)
endif()
target_link_libraries(platform_process PUBLIC platform Threads::Threads)
target_link_libraries(platform_terminal PUBLIC platform)

vrn_add_test(process_text_test ${CMAKE_CURRENT_LIST_DIR}/process_text_test.cc)
target_link_libraries(process_text_test PRIVATE platform_process)

if(NOT WIN32)
  vrn_add_test(process_posix_test ${CMAKE_CURRENT_LIST_DIR}/process_posix_test.cc)
  target_link_libraries(process_posix_test PRIVATE platform_process)
  vrn_add_test(terminal_posix_test ${CMAKE_CURRENT_LIST_DIR}/terminal_posix_test.cc)
  target_link_libraries(terminal_posix_test PRIVATE platform_terminal)
endif()
