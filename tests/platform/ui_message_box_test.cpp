// Message boxes in scripted mode.
#include "platform/ui/message_boxes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>
#include "platform/input/keyboard.h"
#include "platform/ui/toolkit.h"

namespace plat {
namespace {

using ui::DialogDriver;
using ui::ScopedResponder;

TEST(MessageBoxScripted, ResponderSeesTheBoxAndAnswersIt) {
  std::string text;
  std::string caption;
  // Starts at a value that differs from MB_YESNO, so the check below fails if the responder never
  // runs.
  UINT type = 99;
  const ScopedResponder responder([&](DialogDriver& d) {
    EXPECT_EQ(d.Kind(), ui::ModalKind::MessageBox);
    text = d.BoxText();
    caption = d.Caption();
    type = d.BoxType();
    d.Click(IDNO);
  });
  EXPECT_EQ(MessageBox(HWND{}, "上書きしますか?", "確認", MB_YESNO), IDNO);
  EXPECT_EQ(text, "上書きしますか?");
  EXPECT_EQ(caption, "確認");
  EXPECT_EQ(type, MB_YESNO);
}

TEST(MessageBoxScripted, AnswersByButtonKeyAndCloseBox) {
  // An act that does not end the box leaves it to be answered with its first button. That is why
  // clicking the absent IDOK, or closing a box that has no close box, both give IDYES for
  // MB_YESNO.
  struct Case {
    UINT type;
    std::function<void(DialogDriver&)> act;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, [](DialogDriver&) {}, IDOK},                            // left open: the first button
      {MB_YESNO, [](DialogDriver&) {}, IDYES},
      {MB_YESNO, [](DialogDriver& d) { d.Click(IDOK); }, IDYES},       // no such button
      {MB_YESNO, [](DialogDriver& d) { d.Close(); }, IDYES},          // no close box
      {MB_OKCANCEL, [](DialogDriver& d) { d.Close(); }, IDCANCEL},
      {MB_OKCANCEL, [](DialogDriver& d) { d.Key(VK_ESCAPE); }, IDCANCEL},
      {MB_OK, [](DialogDriver& d) { d.Close(); }, IDOK},
      {MB_OKCANCEL, [](DialogDriver& d) { d.Key(VK_RETURN); }, IDOK},
  };
  for (const Case& c : cases) {
    const ScopedResponder responder(c.act);
    EXPECT_EQ(MessageBox(HWND{}, "t", "c", c.type), c.answer) << c.type;
  }
}

TEST(MessageBoxScripted, BoxesFromSeveralThreadsAreAnsweredOneAtATime) {
  // inside counts the responders running at this moment, and most keeps the highest count seen.
  // Two overlapping calls would raise inside to 2, and most would no longer be 1.
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  const ScopedResponder responder([&](DialogDriver& d) {
    const int now = ++inside;
    most = std::max(most.load(), now);
    // Gives the other threads a chance to enter while inside is still raised, so that an overlap
    // would show.
    std::this_thread::yield();
    --inside;
    d.Click(IDOK);
  });
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] { answered += MessageBox(HWND{}, "t", "c", MB_OK) == IDOK; });
  // The threads use the responder and the counters by reference, so they are joined before the
  // results are read and before those locals go away.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(answered.load(), 4);
  EXPECT_EQ(most.load(), 1);
}

}  // namespace
}  // namespace plat
