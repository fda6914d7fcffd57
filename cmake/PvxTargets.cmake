# pvx_library(NAME folder SOURCES ... DEPS ...): one static library per floor, includes rooted at the
# project top so that every include names its folder ("engine/core/pdf_object.h").
function(pvx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()
