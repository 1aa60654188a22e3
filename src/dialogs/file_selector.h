// The file selector: a modal dialog in which the user picks a file from a
// directory list, changes drive or directory, edits the mask and the name;
// it gives the chosen file's full path, or an empty string for Cancel.
#pragma once

#include <string>

namespace qel {

// Error -8 (after the screen and state are restored) when its list cannot
// be had.
std::string SelectFile(const std::string& title, const std::string& path, const std::string& name);

}  // namespace qel
