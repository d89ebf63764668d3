# The codec, the enumerations and the compressed schema descriptor.

# fileDescriptor0 is made at build time from the schema as written (with its
# enumeration-typed fields), not from the int32 wire copy.
add_executable(vrnpb_file_descriptor_gen file_descriptor_gen.cc)
target_link_libraries(vrnpb_file_descriptor_gen PRIVATE protobuf::libprotobuf)

set(descriptor_set ${CMAKE_CURRENT_BINARY_DIR}/vrnpb.desc)
set(descriptor_cc ${CMAKE_CURRENT_BINARY_DIR}/file_descriptor0.cc)
add_custom_command(
  OUTPUT ${descriptor_set}
  COMMAND protobuf::protoc -I${PROJECT_SOURCE_DIR} --descriptor_set_out=${descriptor_set}
          ${CMAKE_CURRENT_SOURCE_DIR}/vrnpb.proto
  DEPENDS vrnpb.proto protobuf::protoc
  COMMENT "Writing the schema descriptor")
add_custom_command(
  OUTPUT ${descriptor_cc}
  COMMAND vrnpb_file_descriptor_gen ${descriptor_set} ${descriptor_cc}
  DEPENDS ${descriptor_set} vrnpb_file_descriptor_gen
  COMMENT "Compressing the schema descriptor")

target_sources(vrnpb PRIVATE enums.cc required.cc wire_check.cc ${descriptor_cc})

vrn_add_test(vrnpb_codec_test codec_test.cc)
target_link_libraries(vrnpb_codec_test PRIVATE vrnpb)
vrn_add_test(vrnpb_message_ops_test message_ops_test.cc enums_test.cc)
target_link_libraries(vrnpb_message_ops_test PRIVATE vrnpb)
