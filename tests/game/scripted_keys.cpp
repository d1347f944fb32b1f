/*
 * Turns short lists of key words into frame-by-frame input for a cSceneDriver: a released frame
 * follows each press, and the driver is then stepped through the whole list. The longer meadow
 * input is parsed from a text file in the test data.
 */
#include "scripted_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace gametest {

std::vector<cInputWords> Presses(const std::vector<cInputWords>& presses) {
  std::vector<cInputWords> script;
  for (const cInputWords& w : presses) {
    script.push_back(w);
    script.push_back({});
  }
  return script;
}

void Press(cSceneDriver& driver, const std::vector<cInputWords>& presses) {
  const std::vector<cInputWords> script = Presses(presses);
  driver.SetScript(script);
  // Two presses make four words and so four steps, ending on a released frame.
  driver.StepN(static_cast<int>(script.size()));
}

std::vector<cInputWords> MeadowScript() {
  const std::filesystem::path script = std::filesystem::path(QM_FIXTURES).parent_path() / "data" / "meadow_clear.txt";
  std::ifstream in(script, std::ios::binary);
  EXPECT_TRUE(in) << script;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<cInputWords> words;
  int nBadLine = 0;
  EXPECT_TRUE(ParseInputScript(text, words, nBadLine)) << script << " line " << nBadLine;
  EXPECT_FALSE(words.empty());
  return words;
}

}  // namespace gametest
