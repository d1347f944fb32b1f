// The generated test project: written once per test program by tools/make-project, copied into a
// test's scratch folder as the project the player starts in.
#pragma once
#include <string>

namespace gametest {

// The project folder (an OS path); empty when make-project failed.
const std::string& GeneratedProject();
// Copies the project's content into the folder (an OS path); false on failure.
bool CopyProjectInto(const std::string& strFolder);

}  // namespace gametest
