/*
 * Feeds check() with hand-built dashboard and task answers and compares the notices it returns. A
 * Memory is passed from call to call and holds what was already counted or shown, so the order of
 * calls in a test matters: the first check on a fresh Memory only sets the baseline, and later
 * ones report the changes. The small builders make the answers as JSON, and time is passed in
 * rather than read from a clock. The last tests save, damage and reread that Memory.
 */
#include "velmar_core/notices.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace velmar_core::notices {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The moment the test data is built around: due and creation times are chosen relative to 10:00
// UTC. The dereference needs this text to parse.
const Clock::time_point kNow = *parse_instant("2026-12-15T10:00:00Z");

// The counts and the list are independent, so a test can raise a count without adding a lead to
// the list.
Json dashboard(long long new_leads, long long overdue, Json recent = Json::array()) {
  return {{"kpis", {{"myNewLeads", new_leads}, {"myOverdueTasks", overdue}}},
          {"recentLeads", std::move(recent)}};
}

Json lead(long long id, const char* name, const char* created) {
  return {{"id", id}, {"contactName", name}, {"createdAt", created}};
}

Json tasks(Json items) {
  return {{"items", std::move(items)}, {"total", items.size()}};
}

// The due time goes in as plain text, which lets a test pass one that is no date at all.
Json task(long long id, const char* title, const char* due, const char* status = "New") {
  return {{"id", id}, {"title", title}, {"dueAt", due}, {"status", status}};
}

// Joins title, body and route, so one comparison checks the wording, the target and the order of
// the notices.
std::vector<std::string> routes(const std::vector<Notice>& notices) {
  std::vector<std::string> out;
  for (const Notice& notice : notices) {
    out.push_back(notice.title + " | " + notice.body + " | " + notice.route);
  }
  return out;
}

// The task is due five minutes after kNow, inside the notice window, yet stays silent because the
// first check marks it as seen. One minute later it is still in the window, so only the memory
// keeps it quiet.
TEST(Notices, TheFirstCheckOnlyTakesNote) {
  Memory memory;
  const Json before = dashboard(2, 1, {lead(1, "Анна", "2026-12-15T09:00:00Z")});
  const Json mine = tasks({task(4, "Позвонить", "2026-12-15T10:05:00Z")});
  EXPECT_TRUE(check(memory, before, mine, kNow).empty());
  EXPECT_TRUE(memory.started);
  // Nothing changed: nothing to say, the due task included.
  EXPECT_TRUE(check(memory, before, mine, kNow + 1min).empty());
}

// The count going from 1 to 2 names the one unseen lead. The drop back to 1 is silent but lowers
// the baseline, so the next 2 is a rise again. Lead 2 is already seen by then, and the notice
// falls back to the total with the plain "leads" route.
TEST(Notices, ANewLeadIsNamedOnce) {
  Memory memory;
  check(memory, dashboard(1, 0, {lead(1, "Анна", "2026-12-15T09:00:00Z")}), std::nullopt, kNow);
  const Json after = dashboard(
      2, 0, {lead(2, "Борис", "2026-12-15T09:58:00Z"), lead(1, "Анна", "2026-12-15T09:00:00Z")});
  EXPECT_EQ(routes(check(memory, after, std::nullopt, kNow)),
            std::vector<std::string>{"Новая заявка | Борис | leads/2"});
  EXPECT_TRUE(check(memory, after, std::nullopt, kNow).empty());
  // Taken into work and a new one in its place: the count stays, yet the
  // lead already named is never named again.
  EXPECT_TRUE(
      check(memory, dashboard(1, 0, {lead(2, "Борис", "2026-12-15T09:58:00Z")}), std::nullopt, kNow)
          .empty());
  EXPECT_EQ(routes(check(memory, dashboard(2, 0, {lead(2, "Борис", "2026-12-15T09:58:00Z")}),
                         std::nullopt, kNow)),
            std::vector<std::string>{"Новые заявки | Новых заявок: 2 | leads"});
}

// The rise of the count, here two, limits how many of the three unseen leads are named. They are
// picked newest first by instant, not by text: "12:40+03:00" would sort above "09:50Z" as a
// string.
TEST(Notices, ARiseNamesTheNewestUnseenLeads) {
  Memory memory;
  check(memory, dashboard(0, 0), std::nullopt, kNow);
  // Two more new leads of mine; the list also shows an older one not seen before.
  // Dina's 12:40 in Moscow is 09:40 UTC, ten minutes before Gleb's.
  const Json after = dashboard(
      2, 0,
      {lead(7, "Вера", "2026-12-15T08:00:00Z"), lead(9, "Глеб", "2026-12-15T09:50:00.500Z"),
       lead(8, "Дина", "2026-12-15T12:40:00+03:00")});
  EXPECT_EQ(
      routes(check(memory, after, std::nullopt, kNow)),
      (std::vector<std::string>{"Новая заявка | Глеб | leads/9", "Новая заявка | Дина | leads/8"}));
  // Vera was shown in the list when the count rose by two: she is not named later.
  EXPECT_EQ(routes(check(memory, dashboard(3, 0, after["recentLeads"]), std::nullopt, kNow)),
            std::vector<std::string>{"Новые заявки | Новых заявок: 3 | leads"});
}

// A fall from 2 to 1 says nothing. The rise from 1 to 3 reports the total of 3, not the difference
// of 2, and an unchanged count is silent.
TEST(Notices, OverdueTasksOnARise) {
  Memory memory;
  check(memory, dashboard(0, 2), std::nullopt, kNow);
  EXPECT_TRUE(check(memory, dashboard(0, 1), std::nullopt, kNow).empty());
  EXPECT_EQ(routes(check(memory, dashboard(0, 3), std::nullopt, kNow)),
            std::vector<std::string>{"Просроченные задачи | Просрочено задач: 3 | tasks"});
  EXPECT_TRUE(check(memory, dashboard(0, 3), std::nullopt, kNow).empty());
}

// The window includes its far end: 13:15+03:00 is 10:15 UTC, exactly fifteen minutes after kNow,
// and counts. The empty list in the first check leaves these tasks unseen. At kNow + 50min it is
// 10:50, so only the 11:00 task is both ahead and not yet announced.
TEST(Notices, TasksDueWithinFifteenMinutes) {
  Memory memory;
  check(memory, dashboard(0, 0), tasks(Json::array()), kNow);
  const Json mine = tasks({
      task(1, "Показ", "2026-12-15T10:14:59Z"),
      task(2, "Через час", "2026-12-15T11:00:00Z"),
      task(3, "Уже прошла", "2026-12-15T09:59:00Z"),
      task(4, "Сделана", "2026-12-15T10:05:00Z", "Done"),
      task(5, "Отменена", "2026-12-15T10:05:00Z", "Canceled"),
      task(6, "Ровно 15", "2026-12-15T13:15:00+03:00"),
      {{"id", 7}, {"title", "Без срока"}, {"dueAt", nullptr}, {"status", "New"}},
      task(8, "Кривой срок", "завтра"),
  });
  EXPECT_EQ(routes(check(memory, dashboard(0, 0), mine, kNow)),
            (std::vector<std::string>{"Скоро срок задачи | Показ | tasks",
                                      "Скоро срок задачи | Ровно 15 | tasks"}));
  EXPECT_TRUE(check(memory, dashboard(0, 0), mine, kNow + 1min).empty());
  // The hour-away task comes due later, once.
  EXPECT_EQ(check(memory, dashboard(0, 0), mine, kNow + 50min).size(), 1u);
  EXPECT_TRUE(check(memory, dashboard(0, 0), mine, kNow + 51min).empty());
}

// Each text serves as both the dashboard and the task list. The second check matters because the
// first could be silent merely for being the baseline.
TEST(Notices, OddAnswersGiveNothing) {
  for (const char* text : {"null", "[]", "{}", R"({"kpis":null,"recentLeads":{}})",
                           R"({"kpis":{"myNewLeads":"5"},"recentLeads":[{"id":"x"}]})"}) {
    Memory memory;
    const Json odd = Json::parse(text);
    EXPECT_TRUE(check(memory, odd, odd, kNow).empty()) << text;
    EXPECT_TRUE(check(memory, odd, odd, kNow).empty()) << text;
  }
}

// The id is taken only from an entry whose isMe is true, and it must be a number: "4" as text is
// not converted.
TEST(Notices, MyMemberId) {
  EXPECT_EQ(my_member_id(Json::parse(R"([{"id":1},{"id":4,"isMe":true}])")), 4);
  EXPECT_EQ(my_member_id(Json::parse(R"([{"id":1,"isMe":false}])")), std::nullopt);
  EXPECT_EQ(my_member_id(Json::parse("null")), std::nullopt);
  EXPECT_EQ(my_member_id(Json::parse(R"([{"id":"4","isMe":true}])")), std::nullopt);
}

// The offset is subtracted: 13:30 at +03:30 and 05:00 at -05:00 are both 10:00 UTC. A zone, a "T",
// a real calendar day, digits after a dot and a colon in the offset are required.
TEST(Notices, ParseInstant) {
  EXPECT_EQ(parse_instant("2026-12-15T10:00:00.250Z"), kNow + 250ms);
  EXPECT_EQ(parse_instant("2026-12-15T13:30:00+03:30"), kNow);
  EXPECT_EQ(parse_instant("2026-12-15T05:00:00-05:00"), kNow);
  for (const char* bad :
       {"", "2026-12-15", "2026-12-15T10:00:00", "2026-02-30T10:00:00Z", "2026-12-15T25:00:00Z",
        "2026-12-15T10:00:00.Z", "2026-12-15 10:00:00Z", "2026-12-15T10:00:00+0300"}) {
    EXPECT_FALSE(parse_instant(bad)) << bad;
  }
}

// The "app" folder does not exist when save_memory runs, so saving has to create it.
TEST(NoticeMemory, SurvivesARestartAndIgnoresDamage) {
  const fs::path dir = fs::temp_directory_path() / ("notices-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string path = (dir / "app" / "notices.json").string();
  EXPECT_FALSE(load_memory(path).started);  // no file yet

  Memory memory;
  check(memory, dashboard(0, 0), std::nullopt, kNow);
  check(memory, dashboard(1, 0, {lead(5, "Анна", "2026-12-15T09:59:00Z")}), std::nullopt, kNow);
  ASSERT_TRUE(save_memory(path, memory));

  // The next start: the lead notified before is not notified again.
  Memory restarted = load_memory(path);
  EXPECT_TRUE(restarted.started);
  EXPECT_TRUE(check(restarted, dashboard(1, 0, {lead(5, "Анна", "2026-12-15T09:59:00Z")}),
                    std::nullopt, kNow)
                  .empty());

  // Missing fields or a seen entry that is not text reject the whole file. The result is a Memory
  // that has not started, so the next check would take a new baseline.
  for (const char* damaged : {"", "{", R"({"started":true})",
                              R"({"started":true,"newLeads":1,"overdueTasks":0,"seen":[5]})"}) {
    std::ofstream(path, std::ios::trunc) << damaged;
    EXPECT_FALSE(load_memory(path).started) << damaged;
  }
  fs::remove_all(dir);
}

// Ten ids over the limit push out the ten oldest, which leaves "lead:11" in front. The order must
// survive saving too, since it decides which ids are dropped next.
TEST(NoticeMemory, KeepsTheNewestIds) {
  Memory memory;
  memory.started = true;
  Json recent = Json::array();
  for (long long id = 1; id <= static_cast<long long>(kSeenLimit) + 10; ++id) {
    recent.push_back(lead(id, "x", "2026-12-15T09:00:00Z"));
  }
  check(memory, dashboard(0, 0, recent), std::nullopt, kNow);
  ASSERT_EQ(memory.seen.size(), kSeenLimit);
  EXPECT_EQ(memory.seen.back(), "lead:" + std::to_string(kSeenLimit + 10));
  EXPECT_EQ(memory.seen.front(), "lead:11");
  const auto reread = parse_memory(serialize_memory(memory));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->seen, memory.seen);
}

}  // namespace
}  // namespace velmar_core::notices
