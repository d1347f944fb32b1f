/*
 * Checks that a handle table numbers its entries upward from a given first number, and that Take
 * hands the object out and retires its number for good.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include "platform/core/handle_table.h"

namespace plat {
namespace {

struct TestHandle {
  std::uint32_t id = 0;
};

TEST(HandleTable, NumbersCountUpFromTheFirstAndAFreedOneStaysInvalid) {
  for (const std::uint32_t first : {1u, 2u}) {
    SCOPED_TRACE(first);
    HandleTable<int, TestHandle> table(first);
    const TestHandle a = table.Add(std::make_shared<int>(10));
    const TestHandle b = table.Add(std::make_shared<int>(20));
    EXPECT_EQ(a.id, first);
    EXPECT_EQ(b.id, first + 1);
    EXPECT_FALSE(table.Find(TestHandle{}));
    // The number just below the first: 0 when counting starts at 1, and 1 when it starts at 2.
    EXPECT_FALSE(table.Find(TestHandle{first - 1}));

    const std::shared_ptr<int> taken = table.Take(a);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 10);
    EXPECT_FALSE(table.Find(a));
    EXPECT_FALSE(table.Take(a));
    EXPECT_EQ(table.Add(std::make_shared<int>(30)).id, first + 2) << "the freed number is not given again";
    EXPECT_FALSE(table.Find(a));
    ASSERT_TRUE(table.Find(b));
    EXPECT_EQ(*table.Find(b), 20);
  }
}

}  // namespace
}  // namespace plat
