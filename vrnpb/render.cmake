# The JSON and text renderings and the JSON reading of a configuration.
target_sources(vrnpb PRIVATE utf8.cc json_scan.cc json_write.cc json_read.cc text.cc enum_json.cc)

vrn_add_test(vrnpb_render_test utf8_test.cc json_write_test.cc json_read_test.cc text_test.cc
             enum_json_test.cc)
target_link_libraries(vrnpb_render_test PRIVATE vrnpb)
