/*
 * Turns the words of a convert command into the input files. A word that is not a folder is taken
 * as a file as it stands; with -r a folder is walked through all its subfolders, keeping regular
 * files with a RealMedia name, each with its folder relative to the walked root so the outputs can
 * mirror the tree.
 */
#include "ConvertInputs.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "InputTypes.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

bool FindInFolder(const std::string& folder, std::vector<TInputFile>& files, std::string& error) {
  std::vector<TInputFile> found;
  const fs::path root(folder);
  std::error_code failure;
  // Subfolders that cannot be opened are passed over; any other error ends the walk and fails the
  // folder.
  const auto options = fs::directory_options::skip_permission_denied;
  fs::recursive_directory_iterator it(root, options, failure), end;
  for (; !failure && it != end; it.increment(failure)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || !IsRealMediaName(it->path().filename().string())) continue;
    const fs::path relative = it->path().parent_path().lexically_relative(root);
    // The root's own files give "." here, turned into "" so their outputs go straight into the
    // output folder.
    const std::string folderText = relative == "." ? "" : relative.string();
    found.push_back({it->path().string(), folderText});
  }
  if (failure) {
    error = folder + ": " + failure.message();
    return false;
  }
  // Sorting covers only this folder's files, which go after those of earlier words, so the order
  // of the words is kept.
  std::sort(found.begin(), found.end(),
            [](const TInputFile& a, const TInputFile& b) { return a.Path < b.Path; });
  // Files are added only after a full walk, so a folder that fails adds none.
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

}  // namespace

bool IsRealMediaName(const std::string& path) {
  return presets::IsAcceptedInputName(path);
}

bool CollectInputs(const std::vector<std::string>& names, bool recursive,
                   std::vector<TInputFile>& files, std::string& error,
                   std::vector<std::string>* skippedFolders) {
  for (const std::string& name : names) {
    std::error_code ignored;
    if (!fs::is_directory(name, ignored)) {
      files.push_back({name, ""});
      continue;
    }
    if (!recursive && skippedFolders) {
      skippedFolders->push_back(name);
      continue;
    }
    if (!recursive) {
      error = name + " is a folder; -r converts the RealMedia files inside it";
      return false;
    }
    if (!FindInFolder(name, files, error)) return false;
  }
  return true;
}

}  // namespace cli
