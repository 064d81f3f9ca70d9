// The texts the workbench carries and writes into the current directory at
// every start: the command header, the tutorials, the samples and the forms
// designer. They are embedded at build time from src/samples/texts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xb::app {

struct SampleText {
  const char* name;    // file name; nullptr ends the table
  const char* bytes;
  size_t size;
};

// Every embedded text, ended by an entry whose name is nullptr.
const SampleText* sampleTexts();
// The fourteen file names in the order BUILDFILES writes them.
const std::vector<std::string>& sampleFileNames();
// BUILDFILES: writes each text that exists, in that order, in the document
// file form, into the current directory; a file that cannot be written is
// skipped without a message.
void buildFiles();

}  // namespace xb::app
