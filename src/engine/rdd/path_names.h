// File names as the table and index drivers use them: whether a file is
// there, the parts of a name, and finding a data file under SET DEFAULT and
// SET PATH. Both '/' and '\' end a folder part, as scripts write either.
#pragma once

#include <string>

namespace xb::rdd {

bool pathExists(const std::string& p);
std::string joinPath(const std::string& dir, const std::string& name);
std::string baseName(const std::string& p);     // without the folder part
std::string stemOf(const std::string& p);       // base name without the extension
bool hasExt(const std::string& p);              // an extension in the base name
std::string withoutExt(const std::string& p);   // the whole path, extension dropped
// `name` with `defaultExt` added when it has no extension, under SET DEFAULT
// when relative; with `mustExist` and not found there, SET PATH (a list
// separated by ';' or ',') is searched for a bare name.
std::string dataFilePath(const std::string& name, const std::string& defaultExt, bool mustExist);

}  // namespace xb::rdd
