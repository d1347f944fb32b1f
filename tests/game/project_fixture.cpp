/*
 * Generates one project for the whole test program on first use, hands out its path or copies its
 * content, and deletes it when the program exits.
 */
#include "project_fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

namespace gametest {

namespace {

// Removed at the end of the test program.
class cGeneratedProject {
 public:
  cGeneratedProject() {
    char pattern[] = "/tmp/qm-project-XXXXXX";
    // mkdtemp writes the final name into pattern; on failure both strings stay empty.
    if (!::mkdtemp(pattern)) return;
    m_strRoot = pattern;
    const std::string strFolder = m_strRoot + "/project";
    const std::string strCommand =
        "'" QM_BINARY_DIR "/tools/make-project/make-project' '" + strFolder + "' > /dev/null";
    // The folder is published on exit status 0 alone, while m_strRoot is already set, so the
    // destructor also removes a half-written project.
    if (std::system(strCommand.c_str()) == 0) m_strFolder = strFolder;
  }
  ~cGeneratedProject() {
    std::error_code ec;
    if (!m_strRoot.empty()) std::filesystem::remove_all(m_strRoot, ec);
  }
  cGeneratedProject(const cGeneratedProject&) = delete;
  cGeneratedProject& operator=(const cGeneratedProject&) = delete;

  const std::string& Folder() const { return m_strFolder; }

 private:
  std::string m_strRoot;
  std::string m_strFolder;
};

}  // namespace

const std::string& GeneratedProject() {
  // The static local runs the generator once, and a failure is not retried.
  static const cGeneratedProject project;
  return project.Folder();
}

bool CopyProjectInto(const std::string& strFolder) {
  if (GeneratedProject().empty()) return false;
  std::error_code ec;
  std::filesystem::copy(GeneratedProject(), strFolder, std::filesystem::copy_options::recursive, ec);
  return !ec;
}

}  // namespace gametest
