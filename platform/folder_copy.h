#pragma once

// Copying a folder with everything in it, for extracting the work folder to a place the person
// names.

#include <string>

namespace quob {

// Creates destination (with missing parents) when needed and copies every regular file and
// subfolder of source into it, replacing files of the same name, then flushes destination to
// disk. Symbolic links and special files are skipped. Fails, before copying anything, when
// source is missing, when destination is source or lies inside it, and when the files would not
// fit into destination's file system. A failure part-way leaves the files copied so far.
void CopyFolderTree(const std::string& source, const std::string& destination);

}  // namespace quob
