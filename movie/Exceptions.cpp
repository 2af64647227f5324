/*
 * Builds the one-line text that the file exceptions give to what(), leaving out a message or file
 * name that is empty.
 */
#include "movie/Exceptions.h"

namespace tgt {

std::string FileException::getErrorMessage(const std::string& className, const std::string& message,
                                           const std::string& fileName) {
  std::string text = className;
  if (!message.empty()) text += ": " + message;
  if (!fileName.empty()) text += " (" + fileName + ")";
  return text;
}

}  // namespace tgt
