// The record kinds qm-inspect knows: one row per kind, each loading and saving through the
// player's own code. A new kind is one more row in inspect_kinds.cpp.
#pragma once
#include <memory>
#include <string>

// One file of a kind, loaded once.
class cInspected {
 public:
  virtual ~cInspected() = default;
  // False when the file does not open or its read is damaged; strFailure then says why.
  virtual bool Load(const char* szPath, std::string& strFailure) = 0;
  // Writes the loaded contents in the current version; false when the file cannot be written.
  virtual bool Save(const char* szPath) = 0;
  // The loaded contents as JSON, members by their declared names.
  virtual std::string Json() = 0;
};

struct InspectKind {
  const char* szName;
  std::unique_ptr<cInspected> (*pMake)();
};

// Null when the kind is unknown.
const InspectKind* FindInspectKind(const std::string& strName);
// The names, separated by ", ".
std::string InspectKindNames();
