# The configure-time check of VRNCLI_CERT_MAGIC over a table of texts, the
# same texts as the C++ parser's test (vrnconfig/vrnusb/vrnusbclient_cert_test.cc):
#   cmake -P cmake/cert_key_test.cmake
cmake_minimum_required(VERSION 3.25)
set(accepted 0 42 4294967295 0xDEADbeef 0X10 0xffffffff 007 00000000004294967295
             0x00000000ffffffff)
set(refused "" 4294967296 0x100000000 0x x10 -1 +1 " 1" 12a 0xg 0b101
            99999999999999999999)
set(failures "")
foreach(kind accepted refused)
  foreach(text IN LISTS ${kind})
    execute_process(
      COMMAND ${CMAKE_COMMAND} "-DVRNCLI_CERT_MAGIC=${text}" -P ${CMAKE_CURRENT_LIST_DIR}/cert_key.cmake
      RESULT_VARIABLE status ERROR_VARIABLE err)
    if(kind STREQUAL "accepted" AND NOT status EQUAL 0)
      string(APPEND failures "refused \"${text}\": ${err}\n")
    elseif(kind STREQUAL "refused" AND
           (status EQUAL 0 OR NOT err MATCHES "VRNCLI_CERT_MAGIC must be an unsigned 32-bit number"))
      string(APPEND failures "accepted \"${text}\" (status ${status}) ${err}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
