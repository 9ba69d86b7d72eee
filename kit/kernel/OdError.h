// OdError: the exception the kit raises, with a result code and a description.
#pragma once

#include <exception>
#include <string>

#include "kit/kernel/OdResult.h"
#include "kit/kernel/OdString.h"

class OdError : public std::exception {
 public:
  explicit OdError(OdResult code);
  // An error that says what went wrong in its own words (code eExtendedError).
  explicit OdError(const OdString& description);
  OdError(OdResult code, const OdString& detail);

  OdResult code() const { return m_code; }
  // The text for the code, followed by the detail when there is one ("File not found: a.dxf").
  OdString description() const { return m_description; }
  const char* what() const noexcept override { return m_utf8.c_str(); }

 private:
  OdResult m_code;
  OdString m_description;
  std::string m_utf8;
};

class OdError_FileNotFound : public OdError {
 public:
  explicit OdError_FileNotFound(const OdString& fileName) : OdError(eFileNotFound, fileName) {}
};

class OdError_CantOpenFile : public OdError {
 public:
  explicit OdError_CantOpenFile(const OdString& fileName) : OdError(eCantOpenFile, fileName) {}
};

class OdError_InvalidIndex : public OdError {
 public:
  OdError_InvalidIndex() : OdError(eInvalidIndex) {}
};

class OdError_NotThatKindOfClass : public OdError {
 public:
  OdError_NotThatKindOfClass(const OdString& actual, const OdString& wanted)
      : OdError(eNotThatKindOfClass, actual + L" is not a " + wanted) {}
};
