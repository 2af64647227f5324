/*
 * Gives the movie code one exception family under std::exception, so a handler can catch a single
 * kind of file error, every tgt::Exception, or any standard exception. The text is built once in
 * the constructor and stored, and what() only hands it out. The file exceptions also keep the file
 * name apart from the text.
 */
#pragma once
// The exceptions of the movie encoders: the base that a recorder throws when it
// cannot start, and the file exceptions that carry a file name besides.

#include <exception>
#include <string>

namespace tgt {

class Exception : public std::exception {
 public:
  explicit Exception(const std::string& message = std::string()) : message_(message) {}
  // The pointer is into the stored text and is valid only while the exception lives and is not
  // changed.
  const char* what() const noexcept override { return message_.c_str(); }

 protected:
  std::string message_;
};

class FileException : public Exception {
 public:
  // Leaves what() as the bare message; the file name is then found only through getFileName.
  FileException(const std::string& message, const std::string& fileName = std::string())
      : Exception(message), fileName_(fileName) {}
  const std::string& getFileName() const { return fileName_; }
  // "<class>[: <message>][ (<file>)]".
  static std::string getErrorMessage(const std::string& className, const std::string& message,
                                     const std::string& fileName);

 protected:
  // Sets what() from the class name, keeping the file name.
  FileException(const std::string& className, const std::string& message, const std::string& fileName, bool)
      : Exception(getErrorMessage(className, message, fileName)), fileName_(fileName) {}

 private:
  std::string fileName_;
};

class FileNotFoundException : public FileException {
 public:
  // A message "gone" with file "a.mpg" gives "FileNotFoundException: gone (a.mpg)". The value of
  // the final true is not read; it only belongs to the protected constructor's signature.
  FileNotFoundException(const std::string& message, const std::string& fileName = std::string())
      : FileException("FileNotFoundException", message, fileName, true) {}
};

class FileAccessException : public FileException {
 public:
  FileAccessException(const std::string& message, const std::string& fileName = std::string())
      : FileException("FileAccessException", message, fileName, true) {}
};

class CorruptedFileException : public FileException {
 public:
  CorruptedFileException(const std::string& message, const std::string& fileName = std::string())
      : FileException("CorruptedFileException", message, fileName, true) {}
};

class IOException : public FileException {
 public:
  IOException(const std::string& message, const std::string& fileName = std::string())
      : FileException("IOException", message, fileName, true) {}
};

class UnsupportedFormatException : public FileException {
 public:
  // Takes the extension in place of a message: "xyz" gives "UnsupportedFormatException:
  // unsupported extension: xyz".
  UnsupportedFormatException(const std::string& extension, const std::string& fileName = std::string())
      : FileException("UnsupportedFormatException", "unsupported extension: " + extension, fileName, true) {}
};

}  // namespace tgt
