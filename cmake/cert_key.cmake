# The check of the certificate-command key VRNCLI_CERT_MAGIC, made when the
# build is configured: an unsigned 32-bit number, decimal or hexadecimal after
# 0x, as the program's own parser (vrnconfig/vrnusb/cert_key.h) takes it.
# Also runs as a script, for the tests:
#   cmake -DVRNCLI_CERT_MAGIC=<text> -P cmake/cert_key.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(vrn_check_cert_key text)
  set(fits FALSE)
  if(text MATCHES "^0[xX]([0-9A-Fa-f]+)$")
    string(REGEX REPLACE "^0+" "" digits "${CMAKE_MATCH_1}")
    string(LENGTH "${digits}" length)
    if(length LESS_EQUAL 8)
      set(fits TRUE)
    endif()
  elseif(text MATCHES "^[0-9]+$")
    string(REGEX REPLACE "^0+" "" digits "${text}")
    string(LENGTH "${digits}" length)
    # Digit strings of one length compare as their numbers do.
    if(length LESS 10 OR (length EQUAL 10 AND NOT digits STRGREATER "4294967295"))
      set(fits TRUE)
    endif()
  endif()
  if(NOT fits)
    message(FATAL_ERROR "VRNCLI_CERT_MAGIC must be an unsigned 32-bit number, decimal or "
                        "hexadecimal after 0x (for example 0x5EC0DE42), not \"${text}\"")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  vrn_check_cert_key("${VRNCLI_CERT_MAGIC}")
endif()
