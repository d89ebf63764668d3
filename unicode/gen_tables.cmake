# Writes the character class tables from the Unicode Character Database:
#   cmake -DUCD_DIR=/usr/share/unicode -DOUT=tables.inc -P gen_tables.cmake
# Printable: the categories L, M, N, P and S (UnicodeData.txt) and the blank
# U+0020. White space: the White_Space property (PropList.txt). Both become
# sorted lists of closed code point ranges. Runs on the build host only.
cmake_minimum_required(VERSION 3.25)

foreach(var UCD_DIR OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "gen_tables.cmake needs -D${var}=...")
  endif()
endforeach()

# Appends "{0xFIRST, 0xLAST}," for the range to the variable named by out.
function(append_range out first last)
  math(EXPR f "${first}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR l "${last}" OUTPUT_FORMAT HEXADECIMAL)
  set(${out} "${${out}}    {${f}, ${l}},\n" PARENT_SCOPE)
endfunction()

# Adds [first, last] to the ranges being built in the caller's cur_first,
# cur_last and table: a range that touches the current one extends it.
macro(add_code_points first last)
  if(DEFINED cur_first)
    math(EXPR next "${cur_last} + 1")
  endif()
  if(DEFINED cur_first AND ${first} LESS_EQUAL next)
    if(${last} GREATER cur_last)
      set(cur_last ${last})
    endif()
  else()
    if(DEFINED cur_first)
      append_range(table ${cur_first} ${cur_last})
    endif()
    set(cur_first ${first})
    set(cur_last ${last})
  endif()
endmacro()

macro(finish_table)
  if(DEFINED cur_first)
    append_range(table ${cur_first} ${cur_last})
  endif()
  unset(cur_first)
  unset(cur_last)
endmacro()

# Printable. A block given as a "<..., First>" and a "<..., Last>" line covers
# every code point between them.
file(STRINGS "${UCD_DIR}/UnicodeData.txt" lines
     REGEX "^(0020;|[0-9A-F]+;[^;]*;[LMNPS])")
set(table "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+);([^;]*);" _ "${line}")
  math(EXPR cp "0x${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_2 MATCHES ", Last>$")
    add_code_points(${cur_last} ${cp})
  else()
    add_code_points(${cp} ${cp})
  endif()
endforeach()
finish_table()
set(printable "${table}")

# White space.
file(STRINGS "${UCD_DIR}/PropList.txt" lines REGEX "^[0-9A-F.]+ *; White_Space ")
set(table "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+)(\\.\\.([0-9A-F]+))?" _ "${line}")
  set(last_hex "${CMAKE_MATCH_3}")
  if(last_hex STREQUAL "")
    set(last_hex "${CMAKE_MATCH_1}")
  endif()
  math(EXPR first "0x${CMAKE_MATCH_1}")
  math(EXPR last "0x${last_hex}")
  add_code_points(${first} ${last})
endforeach()
finish_table()
set(white_space "${table}")

# The version, from the first line of PropList.txt ("# PropList-15.0.0.txt").
file(STRINGS "${UCD_DIR}/PropList.txt" header LIMIT_COUNT 1)
if(NOT header MATCHES "PropList-([0-9.]+)\\.txt")
  message(FATAL_ERROR "no Unicode version in ${UCD_DIR}/PropList.txt")
endif()
set(version "${CMAKE_MATCH_1}")

if(printable STREQUAL "" OR white_space STREQUAL "")
  message(FATAL_ERROR "no character classes read from ${UCD_DIR}")
endif()

file(WRITE "${OUT}.tmp"
"// Generated from the Unicode Character Database ${version}; do not edit.
constexpr CodeRange kPrintableRanges[] = {
${printable}};
constexpr CodeRange kWhiteSpaceRanges[] = {
${white_space}};
")
file(RENAME "${OUT}.tmp" "${OUT}")
