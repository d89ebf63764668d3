# Writes the schema that the C++ classes are generated from: the gateway
# schema with its three enumeration-typed fields declared int32. The wire form
# is the same, but a number that the enumeration does not name then stays in
# the field instead of moving to the unknown fields.
file(READ "${IN}" schema)
foreach(field "required RequestMethod requestMethod"
              "optional ResponseCode responseCode"
              "optional Operation operation")
  string(REPLACE " " ";" parts "${field}")
  list(GET parts 0 label)
  list(GET parts 2 name)
  string(FIND "${schema}" "${field} " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "schema field not found: ${field}")
  endif()
  string(REPLACE "${field} " "${label} int32 ${name} " schema "${schema}")
endforeach()
file(WRITE "${OUT}" "${schema}")
