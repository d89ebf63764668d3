/*
 * Finds name with LookPath and runs the result with RunProgram. When no path is found, it fails
 * with NotAtPathText's error instead.
 */
#include "platform/process.h"

namespace vrn {

Result<std::string> RunFromPath(std::string_view name, const std::vector<std::string>& args,
                                std::string_view input) {
  std::string path = LookPath(name);
  if (path.empty()) return {"", Error::New(NotAtPathText(name))};
  return RunProgram(path, args, input);
}

}  // namespace vrn
