# cmake -DOUT=file.cpp -DFILES=a;b;c -P embed_texts.cmake
# Writes a C++ file with one { name, bytes, size } entry per input file.
set(body "")
set(table "")
set(i 0)
foreach(f ${FILES})
  get_filename_component(name ${f} NAME)
  file(READ ${f} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "static const char kText${i}[] = {${bytes} 0};\n")
  string(APPEND table "  {\"${name}\", kText${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from src/samples/texts by embed_texts.cmake; do not edit.
#include \"samples/samples.h\"
namespace xb::app {
${body}
static const SampleText kTexts[] = {
${table}  {nullptr, nullptr, 0},
};
const SampleText* sampleTexts() { return kTexts; }
}  // namespace xb::app
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
