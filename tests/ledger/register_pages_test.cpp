// The paged register must list exactly what the whole-period read lists, from
// any starting line, in either mode, and find through the index alone.
#include "ledger/ledger_fixture.h"

namespace tallyvane::ledger {
namespace {

// Compares each field the register shows. `where` names the mode and line in any failure message.
void ExpectSameLine(const RegisterRow& paged, const RegisterRow& whole, const std::string& where) {
  EXPECT_EQ(paged.row.key, whole.row.key) << where;
  EXPECT_EQ(paged.splitLine, whole.splitLine) << where;
  EXPECT_EQ(paged.payeeText, whole.payeeText) << where;
  EXPECT_EQ(paged.categoryText, whole.categoryText) << where;
  EXPECT_EQ(paged.note, whole.note) << where;
  EXPECT_EQ(paged.payment, whole.payment) << where;
  EXPECT_EQ(paged.deposit, whole.deposit) << where;
  EXPECT_EQ(paged.balance, whole.balance) << where;
}

class RegisterPagesTest : public LedgerTest {
 protected:
  // Several rows a day over three months, with void rows, transfers and
  // splits of three lines, so pages start on shared dates and inside splits.
  void SetUp() override {
    // 500.00 opens Checking, so every running balance in the book starts from 50000 minor units.
    SetStarting(kChecking, 50000);
    int n = 0;
    // Three months, ten days each (1, 4, ..., 28) and three rows a day make 90 rows, with n
    // running from 0 to 89.
    for (int month = 9; month <= 11; ++month) {
      for (int day = 1; day <= 28; day += 3) {
        const std::string date = store::FormatSql("2026-%.2d-%.2d", {month, day});
        for (int k = 0; k < 3; ++k, ++n) {
          // Cents stay two digits, from 10 to 89. For example, n = 4 gives "9.14" and n = 20 gives
          // "8.30".
          const std::string amount = std::to_string(5 + n % 17) + "." + std::to_string(10 + n % 80);
          // Every eleventh row (n = 0, 11, 22, ...) is a transfer to Savings with no payee or
          // category. Of the rest, multiples of five are deposits and the others are purchases.
          const bool transfer = n % 11 == 0;
          const TransactionType type = transfer     ? TransactionType::Transfer
                                       : n % 5 == 0 ? TransactionType::Deposit
                                                    : TransactionType::Purchase;
          // Payees cycle through seven names, and every fourth row that is not a transfer gets the
          // category "Bills".
          const TransactionKey key = Add(kChecking, amount, date, type, transfer ? "" : "Payee " + std::to_string(n % 7),
                                         n % 4 == 0 && !transfer ? "Bills" : "", transfer ? kSavings : 0);
          // The third split line takes whatever the first two leave. For n = 4 the purchase "9.14"
          // is stored as -914, so c.payment is 914 - 300 = "6.14", and 1.00 + 2.00 + 6.14 matches
          // the parent.
          if (n % 9 == 4 && type == TransactionType::Purchase) {
            SplitLineInput a;
            a.category = "Food | Groceries";
            a.payment = "1.00";
            a.note = "first";
            SplitLineInput b;
            b.category = "Bills";
            b.payment = "2.00";
            SplitLineInput c;
            c.payment = store::FormatMoneyPlain(data().regional(), Money(-Row(key).amount.minorUnits() - 300));
            ASSERT_TRUE(SaveSplitLines(data(), key, {a, b, c}, {}).ok()) << n;
          }
          // Rows with n = 6, 19, 32, 45, 58, 71 and 84 get their Void flag written straight into
          // the table after entry.
          if (n % 13 == 6) {
            ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Transactions SET Void = 1 WHERE ID = %d", {key})));
          }
        }
      }
    }
    // Rebuilds the cached months from September, after the Void flags were written directly to the
    // table.
    RecomputeMonthlyBalances(data(), kChecking, "2026-09-01");
  }
};

TEST_F(RegisterPagesTest, EveryPageMatchesTheWholeReadInBothModes) {
  // Split mode must list more than four lines beyond plain mode, which proves the book has split
  // lines for pages to start inside.
  ASSERT_GT(RegisterRows(data(), kChecking, "2026-09-05", "2026-11-30", true).size(),
            RegisterRows(data(), kChecking, "2026-09-05", "2026-11-30", false).size() + 4)
      << "the book has split lines to page through";
  for (const bool splits : {false, true}) {
    const auto whole = RegisterRows(data(), kChecking, "2026-09-05", "2026-11-30", splits);
    ASSERT_GT(whole.size(), 40u);
    // Size 1 pages every single line. Size 7 starts pages on shared dates and inside splits. Size
    // 500 is larger than the whole period, which holds more than 40 lines.
    for (const std::int64_t size : {1, 7, 500}) {
      // A fresh pager per start shows each walk from the nearest end; one
      // pager for all shows the walks from earlier anchors.
      RegisterPages shared(data(), kChecking, "2026-09-05", "2026-11-30", splits);
      ASSERT_EQ(shared.lineCount(), static_cast<std::int64_t>(whole.size()));
      // Single-line pages start at every line, and larger pages start at every third line.
      for (std::int64_t first = 0; first < static_cast<std::int64_t>(whole.size()); first += (size == 1 ? 1 : 3)) {
        RegisterPages fresh(data(), kChecking, "2026-09-05", "2026-11-30", splits);
        for (RegisterPages* pages : {&fresh, &shared}) {
          const auto lines = pages->lines(first, size);
          // The last page is short. With 50 lines, first 48 and size 7, two lines are expected.
          const std::size_t expected = std::min<std::size_t>(size, whole.size() - first);
          ASSERT_EQ(lines.size(), expected) << "splits " << splits << " first " << first << " size " << size;
          for (std::size_t i = 0; i < lines.size(); ++i) {
            ExpectSameLine(lines[i], whole[first + i],
                           "splits " + std::to_string(splits) + " line " + std::to_string(first + i));
          }
        }
      }
      // Walking backwards from the bottom, as a view opened on the last row does.
      RegisterPages backwards(data(), kChecking, "2026-09-05", "2026-11-30", splits);
      // Steps back a page at a time and clamps the last start at 0. With 50 lines and size 7,
      // starts run 43, 36, ..., 1, then -6 becomes 0 and the loop stops.
      for (std::int64_t first = static_cast<std::int64_t>(whole.size()) - size; first > -size; first -= size) {
        const std::int64_t from = std::max<std::int64_t>(first, 0);
        const auto lines = backwards.lines(from, size);
        ASSERT_FALSE(lines.empty());
        ExpectSameLine(lines.front(), whole[from], "backwards from " + std::to_string(from));
      }
    }
    RegisterPages pages(data(), kChecking, "2026-09-05", "2026-11-30", splits);
    for (std::size_t i = 0; i < whole.size(); ++i) {
      // Split lines share their row's key, so only the first line of each row is checked for its
      // position.
      if (i > 0 && whole[i - 1].row.key == whole[i].row.key) continue;
      EXPECT_EQ(pages.positionOf(whole[i].row.key), static_cast<std::int64_t>(i)) << whole[i].row.key;
    }
    // Both rows are added after the pager was built. Neither another account's row nor a row dated
    // after the period gets a position.
    EXPECT_FALSE(pages.positionOf(Add(kSavings, "1.00", "2026-10-01")).has_value()) << "another account's row";
    EXPECT_FALSE(pages.positionOf(Add(kChecking, "1.00", "2026-12-01")).has_value()) << "a row after the period";
  }
}

TEST_F(RegisterPagesTest, AnEmptyPeriodHasNoLines) {
  // The book's rows all fall in 2026, so this period holds none.
  RegisterPages pages(data(), kChecking, "2027-01-01", "2027-12-31", false);
  EXPECT_EQ(pages.lineCount(), 0);
  EXPECT_TRUE(pages.lines(0, 500).empty());
}

TEST_F(RegisterPagesTest, FindOverThePeriodMatchesTheListFind) {
  const auto rows = RegisterRows(data(), kChecking, "2026-09-05", "2026-11-30", false);
  struct Case {
    const char* text;
  } cases[] = {{"Payee 3"}, {"payee 6"}, {"zzz"}, {"5.1"}};
  for (const Case& c : cases) {
    std::optional<TransactionKey> after;
    // Walks up to 40 matches in turn, passing each found key as `after` to find the next, and
    // stops once nothing more is found.
    for (int step = 0; step < 40; ++step) {
      const auto listed = RegisterFind(data(), rows, c.text, after);
      const auto stored = RegisterFind(data(), kChecking, "2026-09-05", "2026-11-30", c.text, after);
      ASSERT_EQ(stored.key, listed.key) << c.text << " step " << step;
      // The period's search says where it looked.
      EXPECT_EQ(stored.status.message,
                listed.status.message.empty() ? "" : listed.status.message + " Only the period shown was searched.")
          << c.text;
      // A find with no key has ended, so the walk stops.
      if (!stored.key) break;
      after = stored.key;
    }
  }
  // A row outside the period starts from the top.
  const TransactionKey outside = Add(kChecking, "1.00", "2026-12-05");
  // After a key outside the period, the period find starts again from the top, like a list find
  // given no starting key.
  EXPECT_EQ(RegisterFind(data(), kChecking, "2026-09-05", "2026-11-30", "Payee", outside).key,
            RegisterFind(data(), rows, "Payee", std::nullopt).key);
}

TEST_F(RegisterPagesTest, FindReadsTheLinesOfASplitRow) {
  const TransactionKey split = Add(kChecking, "30.00", "2026-10-02");
  // The row is marked split and its lines are added through SplitLineAdd; one of them is then
  // deleted. The search must match a live line's note and its category name, but not the deleted
  // line's note.
  ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Transactions SET SplitTransaction = 1 WHERE ID = %d", {split})));
  const auto groceries = FindCategoryId(data(), "Groceries");
  ASSERT_TRUE(groceries.has_value());
  ASSERT_TRUE(SplitLineAdd(data(), {0, split, Money(-2000), *groceries, "Birthday cake"}));
  const SplitLineKey gone = SplitLineAdd(data(), {0, split, Money(-1000), 0, "Returned lamp"}).value_or(0);
  ASSERT_TRUE(SplitLineDelete(data(), gone));
  struct Case {
    const char* text;
    bool found;
  } cases[] = {{"birthday", true}, {"groceries", true}, {"returned lamp", false}};
  for (const Case& c : cases) {
    const auto found = RegisterFind(data(), kChecking, "2026-10-02", "2026-10-02", c.text, std::nullopt);
    EXPECT_EQ(found.key == std::optional<TransactionKey>(split), c.found) << c.text;
  }
}

TEST_F(RegisterPagesTest, PagesAreReadThroughTheAccountIndexWithoutSorting) {
  // A keyset lower bound on (date, ID): any later date, or 2026-10-01 itself with ID 5 or above,
  // as a page continuing from an anchor would ask.
  const std::string from = " AND t.TransactionDate >= '2026-10-01' AND (t.TransactionDate > '2026-10-01' OR t.ID >= 5)";
  for (const char* order : {"", " DESC"}) {
    std::string plan;
    // SQLite's EXPLAIN QUERY PLAN returns one row per step, with the detail text in its fourth
    // column.
    for (store::Query q(db(), store::FormatSql("EXPLAIN QUERY PLAN SELECT t.TransactionDate, t.ID, 0 FROM Transactions t "
                                              "WHERE t.Account = 1 AND t.Deleted = 0 AND t.TransactionDate <= "
                                              "DATE('2026-11-30')%s ORDER "
                                              "BY t.TransactionDate%s, t.ID%s LIMIT 1 OFFSET 20",
                                              {from, order, order}));
         q.hasRow(); q.next()) {
      plan += q.string(3) + "\n";
    }
    // In both directions the rows must come straight from a covering index, with no temporary
    // B-tree built to sort them.
    EXPECT_NE(plan.find("USING COVERING INDEX"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
}

}  // namespace
}  // namespace tallyvane::ledger
