// The output path guard: every file the program writes for the user (exported capture, manifest, AI brief,
// recipe, review report) refuses a path that would overwrite the open capture, its index or the index's
// journal files. The checks only look at paths and file status: they never open, create or remove anything,
// so a FIFO or a write-only file at the output path cannot block or fail them.
#pragma once

#include <string>
#include <string_view>

#include "pcap/result.hpp"

namespace pcap {

// The output path made absolute with symbolic links, "." and ".." resolved: the canonical path when the
// path exists (even a folder), else the canonical parent folder joined with the final component. Fails with
// "export output path must name a file" when the path has no final name ("", ".", "..", "x/..", "/"), or
// with the OS error ("<message> (os error N)") of resolving the path or its parent (a missing parent).
Result<std::string> require_output_file_name(const std::string& output);

// Fails with "export output must not overwrite the {what}" when output is, or resolves to, the protected
// file: the same canonical path, or the same file on disk (device and inode by stat, which follows links,
// so hard and symbolic links count). Also fails with the errors of require_output_file_name, and with the
// OS error when the protected path cannot be resolved (it no longer exists). An output whose status cannot
// be read (absent, dangling link) is another file.
Result<void> check_output_not_same_file(const std::string& protected_path, const std::string& output,
                                        std::string_view what);

// check_output_not_same_file with "source capture".
Result<void> check_output_not_source(const std::string& source_path, const std::string& output);

// Refuses the index ("capture index") and its journal files, the canonical index path with "-wal", "-shm"
// and "-journal" appended: an existing one that output resolves to fails with "export output must not
// overwrite the capture index journal", and output equal to one of those paths, existing or not, with
// "export output must not overwrite a capture index journal". A missing index fails with the OS error.
Result<void> check_output_not_index(const std::string& index_path, const std::string& output);

// The guard of every output the program writes for an open capture: check_output_not_source, then
// check_output_not_index, with their texts.
Result<void> check_output_not_capture_files(const std::string& source_path, const std::string& index_path,
                                            const std::string& output);

// The guard of a document the program writes for an open capture (manifest, AI brief, recipe, review report),
// whose missing parent folders the atomic writer would make anyway: makes them first (0777 before the umask),
// so the output is judged by what its path will name, then check_output_not_capture_files. Fails with the OS
// error of making a folder or with the guard's texts; a refused output may leave made folders behind, never a
// file.
Result<void> prepare_document_output(const std::string& source_path, const std::string& index_path,
                                     const std::string& output);

// True when the extension of output's final component (text after its last "."; a name that starts with
// "." and holds no other has none) is "pcapng" in any ASCII case. The output format of an export.
bool extension_is_pcapng(std::string_view output);

}  // namespace pcap
