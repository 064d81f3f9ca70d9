# Embeds every file of src/samples/texts/ into the program as data: at build
# time a generated .cpp holds each file's name and bytes (lk_sample_texts.cpp),
# and LK_SAMPLE_SRCS names it for the workbench library.
set(LK_SAMPLE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/samples/texts)
file(GLOB LK_SAMPLE_FILES CONFIGURE_DEPENDS ${LK_SAMPLE_DIR}/*)
list(SORT LK_SAMPLE_FILES)
set(LK_SAMPLE_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/lk_sample_texts.cpp)
add_custom_command(
  OUTPUT ${LK_SAMPLE_OUT}
  COMMAND ${CMAKE_COMMAND} -DOUT=${LK_SAMPLE_OUT} "-DFILES=${LK_SAMPLE_FILES}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/src/samples/embed_texts.cmake
  DEPENDS ${LK_SAMPLE_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/src/samples/embed_texts.cmake
  COMMENT "Embedding the sample texts"
  VERBATIM)
set(LK_SAMPLE_SRCS ${LK_SAMPLE_OUT})
